#pragma once

#include "lookup/lookupkind.h"

#include <QString>
#include <QStringList>

namespace halvreton::lookup {

// The SQL lines of every statement the lookup sends. Values go in through data::sqlValue, so each
// function throws data::DataError for a value that is neither digits nor the dash marker.

// The IDE of the latest parameter record with the typed IMEI or SIM, for those two kinds alone.
QStringList ideResolutionStatement(LookupKind kind, const QString& value);
QStringList lineHistoryByLineStatement(const QString& line);
QStringList lineHistoryByIdeStatement(const QString& ide);
QStringList lineHistoryPlaceholder(const IdentifierSet& ids);
QStringList parameterHistoryStatement(const QString& ide);
QStringList parameterHistoryPlaceholder(const IdentifierSet& ids);
QStringList firmwareHistoryStatement(const QString& ide);
QStringList firmwareHistoryPlaceholder(const IdentifierSet& ids);

} // namespace halvreton::lookup
