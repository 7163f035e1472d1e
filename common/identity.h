#pragma once

#include <QString>

namespace halvreton {

// The program's name, which also names its settings folder and file and its keyring service.
inline const QString programName = QStringLiteral("Halvreton");

// The name, organisation and version of the running program, for the window and the command line
// alike.
void setApplicationIdentity();

// The command that stores the account's password, as a user types it: on Windows the console
// program by its full path (the installer puts no folder on the PATH) and where it runs as written,
// elsewhere the program's name.
QString setPasswordCommand();

} // namespace halvreton
