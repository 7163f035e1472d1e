#pragma once

#include <QString>

namespace halvreton {

// The program's name, which also names its settings folder and file and its keyring service.
inline const QString programName = QStringLiteral("Halvreton");

// The name, organisation and version of the running program, for the window and the command line
// alike.
void setApplicationIdentity();

} // namespace halvreton
