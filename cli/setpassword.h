#pragma once

#include <QStringList>

namespace halvreton::cli {

// halvreton --set-password: reads the password from standard input and stores it in the desktop's
// keyring for the account the settings files name. `arguments` are the positional ones, which it
// refuses: a password typed on the command line stays in the process list and the shell's history.
// Returns the exit status: 0 stored, 1 not stored (or not confirmed), 2 nothing to store.
int setPassword(const QStringList& arguments);

} // namespace halvreton::cli
