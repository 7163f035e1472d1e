#pragma once

#include "data/backend.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace halvreton::data {

// How a connection logs in: when it has no login yet, and once more when the server had dropped it.
using Login = std::function<std::unique_ptr<BackendConnection>()>;

// One connection to the server as query objects use it: it logs in when it is used while closed, is
// used by one thread at a time (statements of query objects that share it wait for each other), goes
// once more on a new login when the server had dropped it before any answer came, and is closed by
// its owner once it has been left unused for a while.
class Connection {
public:
    using Clock = std::chrono::steady_clock;

    explicit Connection(Login login);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Sends the statement and returns its whole result. `user` names the query object in the line
    // that tells of a renewed login.
    QueryResult execute(const QString& statement, const QString& user);

    bool isOpen() const;
    // Takes a login made elsewhere, side by side with others; a login it holds is closed first.
    void open(std::unique_ptr<BackendConnection> login);
    // Ends the login, if any: the next statement logs in afresh. What the login became is said first,
    // where it has not been yet, without asking the server.
    void close();
    // Says what the login became, where it has not been yet, asking the server where it must (see
    // BackendConnection::describeLogin). Waits for a statement under way.
    void describeLogin();
    // Closes the login when no statement is under way and none has gone for `idle`; returns how long
    // the login may still stay, or none when it is closed (or was).
    std::optional<Clock::duration> closeIfIdle(Clock::duration idle);

private:
    QueryResult send(const QString& statement);

    Login m_login;
    mutable std::mutex m_mutex; // held while a statement is under way
    std::unique_ptr<BackendConnection> m_live;
    Clock::time_point m_lastUsed;
};

} // namespace halvreton::data
