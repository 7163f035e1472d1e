// The owner of the program's connections: what an operation borrows, a full server waited out or
// shared, connections closed when left idle.

#include "data/connectionsettings.h"
#include "data/dataerror.h"
#include "data/queryobject.h"
#include "data/queryset.h"
#include "support/recordingbackend.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTest>
#include <atomic>
#include <thread>

using namespace halvreton;
using namespace std::chrono_literals;
using data::QueryObject;
using data::QuerySet;
using test::RecordingBackend;

namespace {

const data::ConnectionSettings connection { "d", "u", "p", 2, 30 };

// The serial numbers of the connections the query objects sent on, in the order given.
QList<int> connectionsUsed(RecordingBackend& backend, const QList<QueryObject*>& queries)
{
    backend.clearStatements();
    for (QueryObject* query : queries)
        data::issueStatement(*query, { QStringLiteral("SELECT \"%1\" AS Name").arg(query->objectName()) });
    QList<int> used;
    for (const RecordingBackend::Statement& statement : backend.statements())
        used.append(statement.connection);
    return used;
}

// The same, numbered in the order they first appear: which login came first, and so which serial
// number a connection got, depends on the threads that made them side by side.
QList<int> inTurn(const QList<int>& used)
{
    QHash<int, int> renumbered;
    QList<int> numbers;
    for (int serial : used) {
        if (!renumbered.contains(serial))
            renumbered.insert(serial, int(renumbered.size()) + 1);
        numbers.append(renumbered.value(serial));
    }
    return numbers;
}

// A server that refuses every login as full but the first, which gets in only after `delay`.
class LateRoomBackend : public data::Backend {
public:
    explicit LateRoomBackend(std::chrono::milliseconds delay)
        : m_delay(delay)
    {
    }
    std::unique_ptr<data::BackendConnection> connect(const data::ConnectionSettings& settings) override
    {
        if (!m_first.exchange(false))
            throw data::ServerFull(QStringLiteral("[08004] 1040 Too many connections"));
        std::this_thread::sleep_for(m_delay);
        return m_real.connect(settings);
    }

private:
    std::chrono::milliseconds m_delay;
    std::atomic_bool m_first = true;
    RecordingBackend m_real;
};

// The lookup's way of borrowing: the three views each on one of their own, QryAux on the first's.
data::Lease lendAsALookup(QuerySet& queries, data::StopToken stop = {})
{
    return queries.lend(
        { &queries.histLine(), &queries.histPara(), &queries.histInicFirm(), &queries.aux() }, 3, stop);
}

} // namespace

class TestQuerySet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void anOperationBorrowsTheConnectionsItWantsAndKeepsThemForTheNext()
    {
        RecordingBackend backend;
        QuerySet queries(backend, connection);
        QCOMPARE(backend.connectCount(), 0); // made with nothing logged in
        const QList<QueryObject*> lookupOrder
            = { &queries.histLine(), &queries.histPara(), &queries.histInicFirm(), &queries.aux() };
        {
            const data::Lease lease = lendAsALookup(queries);
            QCOMPARE(lease.connections(), 3);
            QCOMPARE(backend.connectCount(), 3);
            QCOMPARE(inTurn(connectionsUsed(backend, lookupOrder)), (QList<int> { 1, 2, 3, 1 }));
        }
        QCOMPARE(queries.openConnections(), 3);
        {
            // The next operation finds them: a report on all four logs in QryAux's alone.
            const data::Lease lease = queries.lend(
                { &queries.aux(), &queries.histLine(), &queries.histPara(), &queries.histInicFirm() }, 4);
            QCOMPARE(lease.connections(), 4);
            QCOMPARE(backend.connectCount(), 4);
            // Each on one of its own, the three made before among them.
            const QList<int> used = connectionsUsed(backend,
                { &queries.aux(), &queries.histLine(), &queries.histPara(), &queries.histInicFirm() });
            QCOMPARE(inTurn(used), (QList<int> { 1, 2, 3, 4 }));
            QCOMPARE(int(used.count(4)), 1); // the new login
        }
    }

    // Where the server has room for fewer connections than the operation would use, it runs on those
    // it got, the query objects sharing them in turn; the server then gets back all but one.
    void aServerWithLittleRoomIsShared_data()
    {
        QTest::addColumn<int>("room");
        QTest::addColumn<QList<int>>("used"); // QryHistLine, QryHistPara, QryHistInicFirm, QryAux
        QTest::addColumn<int>("keptAfter");
        QTest::newRow("one") << 1 << QList<int> { 1, 1, 1, 1 } << 1;
        QTest::newRow("two") << 2 << QList<int> { 1, 2, 1, 2 } << 1;
        QTest::newRow("three") << 3 << QList<int> { 1, 2, 3, 1 } << 3;
    }
    void aServerWithLittleRoomIsShared()
    {
        QFETCH(int, room);
        QFETCH(QList<int>, used);
        QFETCH(int, keptAfter);
        RecordingBackend backend;
        backend.limitConnections(room);
        QuerySet queries(backend, connection);
        {
            const data::Lease lease = lendAsALookup(queries);
            QCOMPARE(lease.connections(), room);
            const QList<int> sent = connectionsUsed(backend,
                { &queries.histLine(), &queries.histPara(), &queries.histInicFirm(), &queries.aux() });
            QCOMPARE(inTurn(sent), used);
        }
        QCOMPARE(backend.liveConnections(), keptAfter);
    }

    // A server with no room at all: the operation waits, with pauses, until one comes.
    void aFullServerIsWaitedOut()
    {
        RecordingBackend backend;
        backend.limitConnections(0);
        QuerySet queries(backend, connection);
        std::thread roomComes([&] {
            std::this_thread::sleep_for(600ms);
            backend.limitConnections(4);
        });
        const data::Lease lease = lendAsALookup(queries);
        roomComes.join();
        QVERIFY(lease.connections() >= 1);
        // Tried again and again, not in a loop without pause: a few tries each, in 0.6 s.
        QVERIFY2(backend.connectionSettings().size() < 40,
            qPrintable(QString::number(backend.connectionSettings().size())));
        data::issueStatement(queries.histLine(), { "SELECT \"-\" AS IDE" });
        QCOMPARE(queries.histLine().recordCount(), 1);
    }

    void aServerFullPastTheConnectBoundFailsNamingWhy()
    {
        RecordingBackend backend;
        backend.limitConnections(0);
        QuerySet queries(backend, connection); // a connect bound of 2 s
        try {
            lendAsALookup(queries);
            QFAIL("no failure");
        } catch (const data::DataError& failure) {
            QCOMPARE(failure.message(),
                "QryHistLine: the server had no free connection for the account u within 2 s ([08004] 1040 "
                "Too "
                "many connections)");
        }
        QCOMPARE(backend.liveConnections(), 0);
        // The next operation tries again.
        backend.limitConnections(4);
        QCOMPARE(lendAsALookup(queries).connections(), 3);
    }

    // A login that gets in after the others' wait for room ran out: the operation runs on it.
    void aLoginThatGetsInLateServesTheOperation()
    {
        LateRoomBackend backend(2500ms);
        QuerySet queries(backend, connection); // a connect bound of 2 s
        const data::Lease lease = lendAsALookup(queries);
        QCOMPARE(lease.connections(), 1);
        QCOMPARE(queries.openConnections(), 1);
    }

    // The window closing while the operation waits for room ends the wait at once.
    void closingEndsTheWait()
    {
        RecordingBackend backend;
        backend.limitConnections(0);
        QuerySet queries(backend, { "d", "u", "p", 60, 30 });
        data::StopSource closing;
        std::thread closes([&] {
            std::this_thread::sleep_for(300ms);
            closing.requestStop();
        });
        QElapsedTimer waited;
        waited.start();
        const data::Lease lease = lendAsALookup(queries, closing.token());
        closes.join();
        QCOMPARE(lease.connections(), 0);
        // A guard, far from the connect bound of a minute.
        QVERIFY2(waited.elapsed() < 10000, qPrintable(QString::number(waited.elapsed())));
    }

    // An operation that gave way keeps one of the connections it ran on, not another it did not use.
    void anOperationThatGaveWayKeepsOneOfItsOwn()
    {
        RecordingBackend backend;
        backend.limitConnections(2);
        QuerySet queries(backend, connection);
        {
            // A report of one IDE leaves QryAux's connection open.
            const data::Lease lease = queries.lend({ &queries.aux() }, 1);
            QCOMPARE(lease.connections(), 1);
        }
        {
            const data::Lease lease = lendAsALookup(queries);
            QCOMPARE(lease.connections(), 1);
        }
        QCOMPARE(backend.liveConnections(), 1);
        // The lookup's own, which its query objects share now, and not QryAux's of the report.
        QVERIFY(queries.histLine().hasConnection());
        QCOMPARE(queries.histLine().connection(), queries.histPara().connection());
    }

    // A failure other than a full server is the operation's failure, naming the first query object
    // whose login failed.
    void aRefusedLoginFails()
    {
        RecordingBackend backend;
        backend.refuseConnections(true);
        QuerySet queries(backend, connection);
        try {
            lendAsALookup(queries);
            QFAIL("no failure");
        } catch (const data::DataError& failure) {
            QCOMPARE(failure.message(), "QryHistLine: connection refused");
        }
        QCOMPARE(backend.connectionSettings().size(), 3); // each tried once
    }

    void aConnectionLeftIdleIsClosed()
    {
        RecordingBackend backend;
        QuerySet queries(backend, connection, { .idleTimeout = 1 });
        {
            const data::Lease lease = lendAsALookup(queries);
            data::issueStatement(queries.histLine(), { "SELECT \"-\" AS IDE" });
        }
        QCOMPARE(backend.liveConnections(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(backend.liveConnections(), 0, 5000);
        QCOMPARE(queries.openConnections(), 0);
        // The query objects keep their results; the next operation logs in afresh.
        QCOMPARE(queries.histLine().recordCount(), 1);
        QCOMPARE(lendAsALookup(queries).connections(), 3);
        QCOMPARE(backend.connectCount(), 6);
    }

    // A connection that the idle clock could not close in time (a machine that slept) is not lent.
    void aConnectionIdlePastTheIntervalIsNotLent()
    {
        RecordingBackend backend;
        QuerySet queries(backend, connection, { .idleTimeout = 1 });
        lendAsALookup(queries);
        std::this_thread::sleep_for(1100ms); // no event loop: the idle clock does not run
        QCOMPARE(backend.liveConnections(), 3);
        const data::Lease lease = lendAsALookup(queries);
        QCOMPARE(backend.connectCount(), 6);
        QCOMPARE(backend.liveConnections(), 3);
    }

    void newSettingsCloseEveryConnection()
    {
        RecordingBackend backend;
        QuerySet queries(backend, connection);
        lendAsALookup(queries);
        queries.setSettings({ "d", "u", "other", 2, 30 });
        QCOMPARE(backend.liveConnections(), 0);
        lendAsALookup(queries);
        QCOMPARE(backend.connectionSettings().last().password, "other");
        for (QueryObject* query : queries.all())
            QCOMPARE(query->connectionSettings()->password, "other");
    }
};

QTEST_GUILESS_MAIN(TestQuerySet)
#include "tst_queryset.moc"
