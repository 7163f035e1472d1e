#pragma once

#include <QString>
#include <QStringList>

namespace halvreton::lookup {

// The members of one lookup's identifier set, each a value or the dash marker.
struct IdentifierSet;

// The SQL lines of every statement the lookup sends. Values go in through data::sqlValue, so each
// function throws data::DataError for a value that is neither digits nor the dash marker.

// The IDE of the latest parameter record with that IMEI (or SIM): column "IMEI" or "SIM".
QStringList ideResolutionStatement(const QString& column, const QString& value);
QStringList lineHistoryByLineStatement(const QString& line);
QStringList lineHistoryByIdeStatement(const QString& ide);
QStringList lineHistoryPlaceholder(const IdentifierSet& ids);
QStringList parameterHistoryStatement(const QString& ide);
QStringList parameterHistoryPlaceholder(const IdentifierSet& ids);
QStringList firmwareHistoryStatement(const QString& ide);
QStringList firmwareHistoryPlaceholder(const IdentifierSet& ids);

} // namespace halvreton::lookup
