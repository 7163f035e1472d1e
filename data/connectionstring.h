#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QSettings;

namespace halvreton::data {

// The program's connection string as it has always been written. The data source, the account and its
// password are read from the user settings (below), which default to the values written here.
inline const QString defaultConnectionString = QStringLiteral(
    "Provider=MSDASQL.1;Password=hmr7tazq5nk-w2.6.1e;Persist Security Info=True;User ID=Belvora-v3.0.0;"
    "Data Source=Orvik");

// Keys and values in their order; a value may stand between double or single quotes when it holds
// a ";" (a doubled quote inside stands for one).
using ConnectionStringKeys = QList<QPair<QString, QString>>;

ConnectionStringKeys parseConnectionString(const QString& connectionString);
QString composeConnectionString(const ConnectionStringKeys& keys);

// The value of a key, compared without regard to case; the empty text when the string lacks it.
QString connectionStringValue(const QString& connectionString, const QString& key);

// The settings behind the connection string: keys "database/dataSource", "database/userName" and
// "database/password" of the settings given (organisation and application "Halvreton" in the program).
// Each missing key keeps the default string's value, so with no settings the result is that string.
QString connectionStringFromSettings(QSettings& settings);

// The text with every occurrence of the connection string's password replaced, for error texts that a
// driver may have built from it.
QString withoutPassword(const QString& text, const QString& connectionString);

} // namespace halvreton::data
