#pragma once

namespace halvreton::settings {

// The process holds the database password from start-up to its end (in its settings, in the ODBC
// driver's connections): a crash must not leave it in a core file for anyone who reads the file
// later. Done first thing, before any password is read.
void keepSecretsOutOfCoreFiles();

} // namespace halvreton::settings
