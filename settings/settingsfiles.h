#pragma once

#include "data/connectionsettings.h"
#include "data/queryset.h"

#include <QString>
#include <QStringList>

namespace halvreton::settings {

// The settings files, the most important first: the user's (Halvreton/Halvreton.conf in the user's
// configuration folder), then the machine's (the same in each system configuration folder, such as
// /etc/xdg). Named after the program itself, whatever the running application calls itself.
QStringList settingsFilePaths();

// The settings of a settings file's text (INI layout, group [database]: dataSource, userName,
// password, connectTimeout, statementTimeout, and the encryption's tlsCaFile, tlsFingerprint and
// tlsRequired). A value is read as written, up to the end of its line
// with the blanks at both ends dropped, commas and semicolons included; between double quotes it may
// hold any character, with \" for a quote and \\ for a backslash. A missing key, or a time-out that
// is not a whole number of seconds from 1 on, keeps its default; so does an empty password, which
// sets none, and so does an empty tlsCaFile or tlsFingerprint. tlsRequired is on for anything but
// false, no, off or 0, which leave it as another file set it.
data::ConnectionSettings connectionSettingsFromText(const QString& text);

// How the program uses its connections, from the same group: idleTimeout (whole seconds, 1 to a
// day) and reportConnections (1 to 4). A missing key, or a value outside its range, keeps its default.
data::ConnectionPolicy connectionPolicyFromText(const QString& text);

// The settings of several files, the most important first: each key of a file overrides the same key
// of the files after it (the user's file over the machine's). A missing file counts as empty.
struct SettingsFromFiles {
    data::ConnectionSettings settings;
    data::ConnectionPolicy policy;
    QString passwordFile; // the file whose password counts; empty when none sets one
    // What the user should hear of the files: one that exists but cannot be read, an empty password
    // setting, a password that others can read. One line each, naming the file.
    QStringList warnings;
};
// `usersOwn` is how many of the paths, from the first, are the user's own rather than the machine's.
SettingsFromFiles connectionSettingsFromFiles(const QStringList& paths, qsizetype usersOwn = 1);

} // namespace halvreton::settings
