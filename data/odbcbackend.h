#pragma once

#include "data/backend.h"

#include <chrono>

namespace halvreton::data {

class OdbcEnvironment;

// The ODBC API itself, through the driver manager. The data source names the driver, the server and
// the database; the account and the time-outs come from the settings. Each connection keeps one
// statement handle, and reads every value as UTF-8 text, except dates and times, which it reads as
// such: short values in buffers bound to their columns, long ones by SQLGetData in pieces.
class OdbcBackend : public Backend {
public:
    OdbcBackend();
    ~OdbcBackend() override;
    std::unique_ptr<BackendConnection> connect(const ConnectionSettings& settings) override;

private:
    std::shared_ptr<OdbcEnvironment> m_environment;
};

// Whether a statement that failed with the driver's native error after waiting that long found its
// connection already dropped by the server, before any answer could arrive: then it never ran, and it
// may go once more on a new connection.
bool droppedBeforeAnyAnswer(int nativeError, std::chrono::steady_clock::duration waited);

// The text the driver gets to connect with: the data source, the account between braces, the UTF-8
// character set the values are read in, and the time-outs as MariaDB's and MySQL's drivers take them
// (they ignore the driver manager's own login time-out).
QString driverConnectionString(const ConnectionSettings& settings);

} // namespace halvreton::data
