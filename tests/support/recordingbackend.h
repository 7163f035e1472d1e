#pragma once

#include "data/backend.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <limits>
#include <mutex>

namespace halvreton::test {

// A backend without a server: it keeps every statement text it is sent and answers from rules.
// A placeholder row (a SELECT of "literal" AS Name pairs without FROM) is answered as the server
// would: one row of those texts under those names. Its connections may be used from several threads
// at once, as a report does.
class RecordingBackend : public data::Backend {
public:
    struct Statement {
        int connection; // serial number of the connection it was sent on, from 1
        QString text;
    };

    // Statements whose text contains `fragment` are answered with `result`; the first matching rule
    // wins, later rules for the same fragment replace earlier ones.
    void answer(const QString& fragment, const data::QueryResult& result);
    // The statements whose text contains `fragment` fail, from the `skip`+1-th such statement on.
    void failOn(const QString& fragment, int skip = 0);
    void refuseConnections(bool refuse) { m_refuseConnections = refuse; }
    // A server with room for `most` connections: a login beyond them is refused as full (1040).
    void limitConnections(int most);
    // Every connection made so far is closed by the server, as after its wait_timeout: its next
    // statement fails at once with ConnectionGone, without reaching the server.
    void closeConnections() { m_closedUpTo = m_connectCount; }

    std::unique_ptr<data::BackendConnection> connect(const data::ConnectionSettings& settings) override;

    const QList<Statement>& statements() const { return m_statements; }
    QStringList texts() const;
    void clearStatements() { m_statements.clear(); }
    int connectCount() const { return m_connectCount; }
    int liveConnections() const { return m_liveConnections; }
    const QList<data::ConnectionSettings>& connectionSettings() const { return m_settings; }

    data::QueryResult respond(const QString& statement);

private:
    friend class RecordingConnection;

    QList<QPair<QString, data::QueryResult>> m_rules;
    QList<QPair<QString, int>> m_failures;
    QList<Statement> m_statements;
    QList<data::ConnectionSettings> m_settings;
    bool m_refuseConnections = false;
    int m_connectCount = 0;
    int m_liveConnections = 0;
    int m_closedUpTo = 0; // connections with serial numbers up to this one are closed
    int m_mostConnections = std::numeric_limits<int>::max();
    std::recursive_mutex m_mutex; // the connections' statements and counts
};

// A result with the given columns and rows of texts; "\\N" stands for an absent value.
data::QueryResult table(const QStringList& columns, const QList<QStringList>& rows);

} // namespace halvreton::test
