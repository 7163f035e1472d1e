#include "data/queryset.h"

#include "data/dataerror.h"
#include "data/queryobject.h"
#include "data/threads.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <vector>

namespace halvreton::data {

using Clock = Connection::Clock;
using namespace std::chrono_literals;

namespace {

// The pauses between logins that a full server refused: random, so that desktops refused together
// do not come back together, and growing, so that a server that stays full is asked less and less.
constexpr auto firstPause = 100ms;
constexpr auto longestPause = 2000ms;

std::chrono::milliseconds randomPause(std::chrono::milliseconds base)
{
    // Between half and one and a half times the base.
    return base / 2
        + std::chrono::milliseconds(QRandomGenerator::global()->bounded(qint64(base.count()) + 1));
}

} // namespace

// The logins of one operation, made side by side.
struct QuerySet::Round {
    Clock::time_point deadline;
    StopToken stop;
    std::mutex mutex;
    std::condition_variable changed; // a login of the operation is in
    int open = 0; // the operation's connections that are logged in
    bool gaveWay = false;

    bool isCancelled() const { return stop.stopRequested(); }
};

Lease::Lease(QuerySet* owner, std::vector<std::shared_ptr<Connection>> lent, bool gaveWay)
    : m_owner(owner)
    , m_lent(std::move(lent))
    , m_gaveWay(gaveWay)
{
}

Lease::Lease(Lease&& other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr))
    , m_lent(std::move(other.m_lent))
    , m_gaveWay(other.m_gaveWay)
    , m_exceptions(other.m_exceptions)
{
}

Lease::~Lease()
{
    // An operation that fails gets its lease back while its failure is on the way out.
    if (m_owner)
        m_owner->returned(*this, std::uncaught_exceptions() > m_exceptions);
}

QuerySet::QuerySet(
    Backend& backend, const ConnectionSettings& settings, const ConnectionPolicy& policy, QObject* parent)
    : QObject(parent)
    , m_backend(backend)
    , m_settings(settings)
    , m_policy(policy)
{
    const char* const names[] = { "QryAux", "QryHistLine", "QryHistPara", "QryHistInicFirm" };
    for (std::size_t i = 0; i < m_queries.size(); ++i) {
        m_queries[i] = new QueryObject(backend, QString::fromLatin1(names[i]), this);
        m_queries[i]->assignConnectionSettings(settings);
        // A connection that the server had dropped logs in again alone: waiting out a full server,
        // since the operation has nothing else to go on.
        m_connections[i] = std::make_shared<Connection>([this] {
            Round round;
            round.deadline = Clock::now() + std::chrono::seconds(this->settings().connectTimeout);
            round.stop = m_stop.load();
            std::unique_ptr<BackendConnection> live = login(round);
            if (!live)
                throw DataError(QStringLiteral("cancelled while waiting for a free connection"));
            return live;
        });
    }
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, &QuerySet::closeIdleConnections);
}

QuerySet::~QuerySet()
{
    {
        std::unique_lock lock(m_choresMutex);
        m_choresDone.wait(lock, [this] { return m_chores == 0; });
    }
    // The query objects go before the connections they share.
    for (QueryObject*& query : m_queries)
        delete std::exchange(query, nullptr);
}

ConnectionSettings QuerySet::settings() const
{
    const std::lock_guard lock(m_settingsMutex);
    return m_settings;
}

void QuerySet::setSettings(const ConnectionSettings& settings)
{
    {
        const std::lock_guard lock(m_settingsMutex);
        if (m_settings == settings)
            return;
        m_settings = settings;
    }
    for (const std::shared_ptr<Connection>& connection : m_connections)
        connection->close();
    for (QueryObject* query : m_queries)
        query->assignConnectionSettings(settings);
}

std::unique_ptr<BackendConnection> QuerySet::login(Round& round)
{
    const ConnectionSettings settings = this->settings();
    std::chrono::milliseconds base = firstPause;
    for (;;) {
        try {
            std::unique_ptr<BackendConnection> live = m_backend.connect(settings);
            {
                const std::lock_guard lock(round.mutex);
                ++round.open;
            }
            round.changed.notify_all();
            return live;
        } catch (const ServerFull& full) {
            std::unique_lock lock(round.mutex);
            if (round.open == 0 && Clock::now() >= round.deadline) {
                throw NoFreeConnection(QStringLiteral("the server had no free connection for the account ")
                    + settings.userName + QStringLiteral(" within %1 s (").arg(settings.connectTimeout)
                    + full.message() + u')');
            }
            // Woken by another login of the operation, to give way at once; the window's closing is
            // looked at every tenth of a second. The last try comes at the bound itself.
            const Clock::time_point until = std::min(Clock::now() + randomPause(base), round.deadline);
            while (round.open == 0 && !round.isCancelled() && Clock::now() < until)
                round.changed.wait_until(lock, std::min(until, Clock::now() + 100ms));
            if (round.open > 0) {
                // The operation runs on the connections it got.
                round.gaveWay = true;
                return nullptr;
            }
            if (round.isCancelled())
                return nullptr;
            base = std::min(base * 2, longestPause);
        }
    }
}

Lease QuerySet::lend(const QList<QueryObject*>& queries, int distinct, StopToken stop)
{
    {
        // Not while the idle clock closes connections: one it is about to close would be counted here.
        const std::lock_guard lock(m_lending);
        ++m_leases;
    }
    m_stop = stop;
    auto giveBack = qScopeGuard([this] { returned(Lease(nullptr, {}, false), true); });

    const int own = std::clamp(distinct, 1, int(queries.size()));
    std::vector<std::shared_ptr<Connection>> connections;
    for (int i = 0; i < own; ++i) {
        const auto place = std::find(m_queries.begin(), m_queries.end(), queries.at(i));
        Q_ASSERT(place != m_queries.end());
        connections.push_back(m_connections[std::size_t(place - m_queries.begin())]);
    }

    // A connection left idle past the interval is not used: where the idle timer could not close it
    // in time (a machine that slept), a firewall may have forgotten it meanwhile.
    Round round;
    round.deadline = Clock::now() + std::chrono::seconds(settings().connectTimeout);
    round.stop = stop;
    std::vector<std::size_t> closed;
    for (std::size_t i = 0; i < connections.size(); ++i) {
        connections[i]->closeIfIdle(std::chrono::seconds(m_policy.idleTimeout));
        if (connections[i]->isOpen())
            ++round.open;
        else
            closed.push_back(i);
    }

    // The missing logins side by side: each takes its round trips, and the operation waits for one.
    std::vector<std::unique_ptr<BackendConnection>> logins(connections.size());
    std::vector<std::exception_ptr> failures(connections.size());
    std::vector<std::function<void()>> tasks;
    for (const std::size_t i : closed) {
        tasks.push_back([&, i] {
            // Which query object's connection, for the diagnostic line.
            const auto named = [&](const DataError& failure) {
                return queries.at(qsizetype(i))->objectName() + QStringLiteral(": ") + failure.message();
            };
            try {
                logins[i] = login(round);
            } catch (const NoFreeConnection& full) {
                failures[i] = std::make_exception_ptr(NoFreeConnection(named(full)));
            } catch (const DataError& failure) {
                failures[i] = std::make_exception_ptr(DataError(named(failure)));
            } catch (...) {
                failures[i] = std::current_exception();
            }
        });
    }
    runSideBySide(tasks);
    std::vector<std::shared_ptr<Connection>> usable;
    for (std::size_t i = 0; i < connections.size(); ++i) {
        if (logins[i])
            connections[i]->open(std::move(logins[i]));
        if (connections[i]->isOpen())
            usable.push_back(connections[i]);
    }
    // The first failure in the order of the query objects, as if they had logged in one by one; a
    // full server counts only where no connection came at all (another login may have got in just
    // as this one's wait ran out).
    for (const std::exception_ptr& failure : failures) {
        if (!failure)
            continue;
        try {
            std::rethrow_exception(failure);
        } catch (const NoFreeConnection&) {
            if (usable.empty())
                throw;
        }
    }

    giveBack.dismiss();
    for (qsizetype i = 0; i < queries.size() && !usable.empty(); ++i)
        queries.at(i)->useConnection(usable[std::size_t(i) % usable.size()]);
    // None only when asked to stop while it waited.
    return Lease(this, std::move(usable), round.gaveWay);
}

void QuerySet::returned(const Lease& lease, bool failed)
{
    // A server found full gets back what this program can do without at once: one connection of
    // the operation serves the next one as well, more slowly.
    if (lease.m_gaveWay) {
        const std::shared_ptr<Connection> kept = lease.m_lent.empty() ? nullptr : lease.m_lent.front();
        for (const std::shared_ptr<Connection>& connection : m_connections) {
            if (connection != kept)
                connection->close();
        }
    }
    m_stop = StopToken();
    --m_leases;
    // What the operation's new logins became is said now that nobody waits for them: for an
    // encrypted one the server is asked its protocol and cipher, a round trip the operation's own
    // statements would otherwise have waited for. Not after a failure: a server that stopped
    // answering would hold the connection, and the failure's reset behind it, for a statement's bound.
    if (!failed && !lease.m_lent.empty()) {
        startChore([lent = lease.m_lent] {
            for (const std::shared_ptr<Connection>& connection : lent)
                connection->describeLogin();
        });
    }
    // The idle clock is the window's: this may run on the operation's thread.
    QMetaObject::invokeMethod(this, &QuerySet::closeIdleConnections, Qt::QueuedConnection);
}

void QuerySet::closeIdleConnections()
{
    const std::unique_lock lock(m_lending, std::try_to_lock);
    // The end of the operation asks again.
    if (!lock.owns_lock() || m_leases > 0)
        return;
    std::optional<Clock::duration> next;
    for (const std::shared_ptr<Connection>& connection : m_connections) {
        if (const auto left = connection->closeIfIdle(std::chrono::seconds(m_policy.idleTimeout)))
            next = next ? std::min(*next, *left) : *left;
    }
    if (next)
        m_idleTimer.start(std::chrono::ceil<std::chrono::milliseconds>(*next));
    else
        m_idleTimer.stop();
}

void QuerySet::closeConnectionsInBackground()
{
    m_idleTimer.stop();
    startChore([this] {
        const std::lock_guard lock(m_lending);
        if (m_leases > 0)
            return; // an operation has begun: the idle clock closes them after it
        // A close sends the server its goodbye without waiting for an answer.
        for (const std::shared_ptr<Connection>& connection : m_connections)
            connection->close();
    });
}

void QuerySet::startChore(std::function<void()> chore)
{
    {
        const std::lock_guard lock(m_choresMutex);
        ++m_chores;
    }
    startHousekeeping([this, chore = std::move(chore)]() mutable {
        chore();
        // What the chore holds (connections, and through them the backend's) goes before this
        // object may.
        chore = nullptr;
        const std::lock_guard lock(m_choresMutex);
        if (--m_chores == 0)
            m_choresDone.notify_all();
    });
}

int QuerySet::openConnections() const
{
    return int(std::count_if(m_connections.begin(), m_connections.end(),
        [](const std::shared_ptr<Connection>& connection) { return connection->isOpen(); }));
}

} // namespace halvreton::data
