#pragma once

#include <QString>

namespace halvreton::data {

// What a query object connects with: the ODBC data source, the account, and how long it waits for the
// server. Read once at start-up; the defaults are the values the program has always used. The
// program holds no password of its own: it comes from a settings file or the desktop's keyring.
struct ConnectionSettings {
    QString dataSource = QStringLiteral("Orvik");
    QString userName = QStringLiteral("Belvora-v3.0.0");
    QString password;
    // Seconds until connecting gives up, and until a statement whose answer does not come fails.
    int connectTimeout = 15;
    int statementTimeout = 30;

    friend bool operator==(const ConnectionSettings&, const ConnectionSettings&) = default;
};

// The settings of a settings file's text (INI layout, group [database]: dataSource, userName,
// password, connectTimeout, statementTimeout). A value is read as written, up to the end of its line
// with the blanks at both ends dropped, commas and semicolons included; between double quotes it may
// hold any character, with \" for a quote and \\ for a backslash. A missing key, or a time-out that
// is not a whole number of seconds from 1 on, keeps its default.
ConnectionSettings connectionSettingsFromText(const QString& text);

// The same from the file at `path`; a missing or unreadable file gives the defaults.
ConnectionSettings connectionSettingsFromFile(const QString& path);

// The settings of several files, the most important first: each key of a file overrides the same key
// of the files after it (the user's file over the machine's). Missing files count as empty.
struct SettingsFromFiles {
    ConnectionSettings settings;
    QString passwordFile; // the file whose password counts; empty when none sets one
};
SettingsFromFiles connectionSettingsFromFiles(const QStringList& paths);

// Why the account of these settings cannot log in as written, naming the setting; empty when it
// can. MariaDB's driver drops the blanks at either end of every value, even between braces, and
// has no escape for them: such a name or password would reach the server as another one.
QString credentialsProblem(const ConnectionSettings& settings);

// The text with the password replaced wherever it stands as a whole value (not inside a longer word
// or number), as written or as the driver's connection text escapes it, for error texts that a
// driver may have built from it.
QString withoutPassword(const QString& text, const ConnectionSettings& settings);

} // namespace halvreton::data
