#pragma once

#include "data/connection.h"
#include "data/connectionsettings.h"
#include "data/threads.h"

#include <QObject>
#include <QTimer>
#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace halvreton::data {

class QueryObject;
class QuerySet;

// How the program uses its connections, apart from what a connection is made with: changing these
// makes no new login.
struct ConnectionPolicy {
    // Seconds a connection may stay unused before the program closes it: well below the idle time
    // after which firewalls and NAT forget a connection without telling either end (4 minutes and
    // more), and long enough for the lookups that follow one another while an operator works on a
    // call to find their connections.
    int idleTimeout = 30;
    // How many connections a report keeps statements in flight on, 1 to 4 (one per query object).
    int reportConnections = 4;

    static constexpr int mostReportConnections = 4;
    static constexpr int longestIdleTimeout = 24 * 60 * 60;

    friend bool operator==(const ConnectionPolicy&, const ConnectionPolicy&) = default;
};

// The connections lent for one operation; they go back to the set when it ends.
class Lease {
public:
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&&) = delete;
    ~Lease();

    // How many connections of their own the query objects got: fewer than asked where the server had
    // no more for the account, none only when the operation was asked to stop while it waited.
    int connections() const { return int(m_lent.size()); }

private:
    friend class QuerySet;
    Lease(QuerySet* owner, std::vector<std::shared_ptr<Connection>> lent, bool gaveWay);

    QuerySet* m_owner;
    std::vector<std::shared_ptr<Connection>> m_lent;
    bool m_gaveWay; // a login gave way to others because the server was full
    int m_exceptions = std::uncaught_exceptions(); // in flight when it was lent
};

// The program's four query objects and the connections they send on: the one owner of the
// connections. An operation borrows connections for its query objects (logged in side by side where
// closed; a login that the server refuses as full is tried again after a growing random pause while
// the operation has no connection at all, and otherwise left out, so that the operation runs on
// fewer), and gets them back when it ends. A connection left unused for the idle interval is closed.
// Lives on the window's thread; operations borrow from the thread they run on, one at a time.
class QuerySet : public QObject {
    Q_OBJECT

public:
    QuerySet(Backend& backend, const ConnectionSettings& settings, const ConnectionPolicy& policy = {},
        QObject* parent = nullptr);
    ~QuerySet() override;

    QueryObject& aux() const { return *m_queries[0]; }
    QueryObject& histLine() const { return *m_queries[1]; }
    QueryObject& histPara() const { return *m_queries[2]; }
    QueryObject& histInicFirm() const { return *m_queries[3]; }
    // QryAux, QryHistLine, QryHistPara, QryHistInicFirm, in this order.
    const std::array<QueryObject*, 4>& all() const { return m_queries; }

    ConnectionSettings settings() const;
    const ConnectionPolicy& policy() const { return m_policy; }
    // New settings (a password that came late): every connection logs in with them from now on.
    // Not while an operation runs.
    void setSettings(const ConnectionSettings& settings);

    // Lends connections to `queries` for one operation: the first `distinct` of them each get one of
    // their own, the others share theirs in turn. Throws DataError, naming the query object, when a
    // login fails, or when the server had no free connection for the account until the connect bound
    // was used up. A stop request ends a wait for a full server.
    Lease lend(const QList<QueryObject*>& queries, int distinct, StopToken stop = {});

    // Closes every connection, unless an operation has borrowed them meanwhile, on the housekeeping
    // thread: nobody works now, and nobody waits for it (a login not yet described is described
    // first, which may cost a round trip).
    void closeConnectionsInBackground();
    // How many connections are logged in.
    int openConnections() const;

private:
    friend class Lease;
    struct Round;

    std::unique_ptr<BackendConnection> login(Round& round);
    void returned(const Lease& lease, bool failed);
    void closeIdleConnections();
    void startChore(std::function<void()> chore);

    Backend& m_backend;
    mutable std::mutex m_settingsMutex;
    ConnectionSettings m_settings;
    const ConnectionPolicy m_policy;
    std::array<QueryObject*, 4> m_queries;
    // Each query object's own connection, by the same place.
    std::array<std::shared_ptr<Connection>, 4> m_connections;
    std::mutex m_lending; // a lending begins, or the idle clock closes connections
    std::atomic_int m_leases = 0;
    // Housekeeping tasks that use this object and are not done yet: it waits for them as it goes.
    std::mutex m_choresMutex;
    std::condition_variable m_choresDone;
    int m_chores = 0;
    std::atomic<StopToken> m_stop;
    QTimer m_idleTimer;
};

} // namespace halvreton::data
