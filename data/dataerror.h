#pragma once

#include <QString>
#include <stdexcept>

namespace halvreton::data {

// Any failure of the data access: a refused connection or statement, a missing column, a value in a
// form that cannot be read, a query object used in the wrong state.
class DataError : public std::runtime_error {
public:
    explicit DataError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The connection was found dropped before any answer to a statement could arrive (it was idle past
// the server's wait_timeout, the server restarted, a host or a firewall forgot it): nothing was
// answered, so the statement may go again on a new connection.
class ConnectionGone : public DataError {
public:
    using DataError::DataError;
};

// The server refused a login because it had no free connection: none at all (MariaDB's 1040, SQLSTATE
// 08004) or none for the account (1203 and 1226, its max_user_connections). Another login may get one
// later.
class ServerFull : public DataError {
public:
    using DataError::DataError;
};

// The server stayed full until the connect bound was used up.
class NoFreeConnection : public DataError {
public:
    using DataError::DataError;
};

} // namespace halvreton::data
