#pragma once

#include "data/connectionsettings.h"
#include "data/queryresult.h"

#include <QString>
#include <memory>

namespace halvreton::data {

// One live connection to the server. Every failure is a DataError.
class BackendConnection {
public:
    virtual ~BackendConnection() = default;
    // Sends the text as one statement, unprepared, and returns its whole result.
    virtual QueryResult execute(const QString& statement) = 0;
    // Says once in the diagnostics what the login became (where it went, whether it is encrypted),
    // where that was left for a moment when nobody waits for the connection: asking the server costs
    // a round trip, which a connection about to close does not spend.
    virtual void describeLogin(bool askServer) { Q_UNUSED(askServer); }
};

// What the query objects reach the server through: the ODBC backend in the program, a recording fake
// in the tests.
class Backend {
public:
    virtual ~Backend() = default;
    virtual std::unique_ptr<BackendConnection> connect(const ConnectionSettings& settings) = 0;
};

} // namespace halvreton::data
