#pragma once

#include "data/backend.h"

namespace halvreton::data {

// Qt SQL's ODBC driver. The connection string's "Data Source", "User ID" and "Password" name the ODBC
// data source and the account; which server and database that is, and the driver's options, come
// from the data source's own configuration.
class OdbcBackend : public Backend {
public:
    std::unique_ptr<BackendConnection> connect(const QString& connectionString) override;
};

} // namespace halvreton::data
