#include "data/connectionsettings.h"
#include "data/dataerror.h"
#include "data/queryobject.h"
#include "data/resulttablemodel.h"
#include "data/sqltext.h"
#include "support/recordingbackend.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace halvreton;
using data::DataError;
using data::QueryObject;
using test::RecordingBackend;

namespace {
const data::ConnectionSettings connection { "d", "u", "p" };

// A query object and the table model that links it to a grid, which Qt's model tester watches.
struct LinkedQuery {
    RecordingBackend backend;
    QueryObject query { backend, "QryHistLine" };
    data::ResultTableModel model { &query };
    QAbstractItemModelTester tester { &model, QAbstractItemModelTester::FailureReportingMode::QtTest };

    LinkedQuery() { query.assignConnectionSettings(connection); }

    // The query object opened on `select` and its result shown.
    void show(const QString& select)
    {
        data::issueStatement(query, { select });
        model.refresh();
    }
};
} // namespace

class TestQueryObject : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linesReachTheServerEachEndedByCrLf()
    {
        RecordingBackend backend;
        QueryObject query(backend, "QryAux");
        query.assignConnectionSettings(connection);
        data::issueStatement(query,
            { "SELECT IDE, IMEI, SIM, FechHora, Obse FROM HistInicFirm", "WHERE IDE=0000042",
                "ORDER BY FechHora DESC" });
        QCOMPARE(backend.texts(),
            QStringList { "SELECT IDE, IMEI, SIM, FechHora, Obse FROM HistInicFirm\r\nWHERE IDE=0000042\r\n"
                          "ORDER BY FechHora DESC\r\n" });
    }

    void connectsOnFirstOpenAndKeepsTheConnection()
    {
        RecordingBackend backend;
        QueryObject query(backend, "QryHistLine");
        query.assignConnectionSettings(connection);
        QCOMPARE(backend.connectCount(), 0); // assigning does not connect
        data::issueStatement(query, { "SELECT \"-\" AS IDE" });
        data::issueStatement(query, { "SELECT \"-\" AS Line" });
        query.close();
        QCOMPARE(backend.connectCount(), 1);
        QCOMPARE(backend.connectionSettings(), QList { connection });
        QVERIFY(query.hasConnection());

        // The same settings again leave the connection in place.
        query.assignConnectionSettings(connection);
        data::issueStatement(query, { "SELECT \"-\" AS IDE" });
        QCOMPARE(backend.connectCount(), 1);
    }

    void resetDropsTheConnectionAndTheNextOpenConnectsAfresh()
    {
        RecordingBackend backend;
        QueryObject query(backend, "QryAux");
        query.assignConnectionSettings(connection);
        data::issueStatement(query, { "SELECT \"1\" AS a" });
        data::resetConnection(query, connection);
        QVERIFY(!query.isOpen());
        QVERIFY(!query.hasConnection());
        QCOMPARE(backend.liveConnections(), 0);
        QCOMPARE(query.connectionSettings(), connection);
        data::issueStatement(query, { "SELECT \"1\" AS a" });
        QCOMPARE(backend.connectCount(), 2);
        QCOMPARE(backend.statements().last().connection, 2);
    }

    void eachQueryObjectHasItsOwnConnection()
    {
        RecordingBackend backend;
        QueryObject first(backend, "QryHistPara");
        QueryObject second(backend, "QryHistInicFirm");
        first.assignConnectionSettings(connection);
        second.assignConnectionSettings(connection);
        data::issueStatement(first, { "SELECT \"1\" AS a" });
        data::issueStatement(second, { "SELECT \"1\" AS a" });
        QCOMPARE(backend.liveConnections(), 2);
    }

    void closingAClosedQueryAndResettingANeverConnectedOneDoNothing()
    {
        RecordingBackend backend;
        QueryObject query(backend, "QryAux");
        query.close();
        query.clearConnectionSettings();
        data::resetConnection(query, connection);
        QVERIFY(!query.isOpen());
        QCOMPARE(backend.connectCount(), 0);
        QVERIFY(backend.statements().isEmpty());
    }

    void failedOpenLeavesItClosedAndKeepsTheConnection()
    {
        RecordingBackend backend;
        backend.failOn("FROM Nowhere");
        QueryObject query(backend, "QryAux");
        query.assignConnectionSettings(connection);
        query.addSql("SELECT x FROM Nowhere");
        QVERIFY_THROWS_EXCEPTION(DataError, query.open());
        QVERIFY(!query.isOpen());
        QVERIFY(query.hasConnection());
        QCOMPARE(query.sqlLines(), QStringList { "SELECT x FROM Nowhere" }); // lines stay until cleared
        QVERIFY_THROWS_EXCEPTION(DataError, query.recordCount());
    }

    // The server closed the connection while the query object sat idle: the statement, which never
    // reached it, goes once more on a new connection.
    void aClosedConnectionIsRenewedOnce()
    {
        RecordingBackend backend;
        QueryObject query(backend, "QryHistPara");
        query.assignConnectionSettings(connection);
        data::issueStatement(query, { "SELECT \"1\" AS a" });
        backend.closeConnections();
        data::issueStatement(query, { "SELECT \"2\" AS a" });
        QCOMPARE(query.fieldAsText("a"), "2");
        QCOMPARE(backend.connectCount(), 2);
        QCOMPARE(backend.liveConnections(), 1);
        QCOMPARE(backend.statements().size(), 2);
        QCOMPARE(backend.statements().last().connection, 2);
        QCOMPARE(backend.statements().last().text, "SELECT \"2\" AS a\r\n");
    }

    void aClosedConnectionThatCannotBeRenewedFailsOnce()
    {
        RecordingBackend backend;
        QueryObject query(backend, "QryHistPara");
        query.assignConnectionSettings(connection);
        data::issueStatement(query, { "SELECT \"1\" AS a" });
        backend.closeConnections();
        backend.refuseConnections(true);
        try {
            data::issueStatement(query, { "SELECT \"2\" AS a" });
            QFAIL("a refused connection was taken for a renewed one");
        } catch (const DataError& failure) {
            QCOMPARE(failure.message(), "QryHistPara: connection refused");
        }
        QCOMPARE(backend.connectCount(), 1);
        QCOMPARE(backend.connectionSettings().size(), 2); // one try to connect again, no more
        QVERIFY(!query.isOpen());
        QVERIFY(!query.hasConnection());
    }

    void aFailureNamesItsQueryObject()
    {
        RecordingBackend backend;
        backend.failOn("FROM Nowhere");
        QueryObject query(backend, "QryHistInicFirm");
        query.assignConnectionSettings(connection);
        try {
            data::issueStatement(query, { "SELECT x FROM Nowhere" });
            QFAIL("a refused statement opened");
        } catch (const DataError& failure) {
            QCOMPARE(failure.message(), "QryHistInicFirm: statement refused");
        }
    }

    void openWithoutConnectionSettingsOrWithARefusedLoginFails()
    {
        RecordingBackend backend;
        QueryObject query(backend, "QryAux");
        query.addSql("SELECT \"1\" AS a");
        QVERIFY_THROWS_EXCEPTION(DataError, query.open());
        backend.refuseConnections(true);
        query.assignConnectionSettings(connection);
        QVERIFY_THROWS_EXCEPTION(DataError, query.open());
        QVERIFY(!query.isOpen());
        QVERIFY(!query.hasConnection());
    }

    void readsFieldsOfTheFirstRow()
    {
        RecordingBackend backend;
        data::QueryResult result;
        result.columns = { "IDE", "IMEI", "Obse", "FechHora", "Nada" };
        result.rows = {
            { 42, QVariant(QMetaType(QMetaType::QString)), "primera",
                data::storedDateTime(2012, 3, 5, 14, 7, 9, 750000000, 3), QVariant() },
            { 43, "x", "segunda", QVariant(), QVariant() },
        };
        backend.answer("HistInicFirm", result);
        QueryObject query(backend, "QryAux");
        query.assignConnectionSettings(connection);
        data::issueStatement(query, { "SELECT * FROM HistInicFirm" });
        QCOMPARE(query.recordCount(), 2);
        QCOMPARE(query.fieldAsText("IDE"), "42");
        QCOMPARE(query.fieldAsText("ide"), "42"); // names compare without regard to case
        QCOMPARE(query.fieldAsText("IMEI"), ""); // absent
        QCOMPARE(query.fieldAsText("Obse"), "primera");
        const data::DateTime stamp { QDate(2012, 3, 5), QTime(14, 7, 9, 750) };
        QCOMPARE(query.fieldAsDateTime("FechHora"), stamp);
        QCOMPARE(query.fieldAsDateTime("Nada"), data::zeroDateTime());
        QCOMPARE(data::zeroDateTime(), (data::DateTime { QDate(1899, 12, 30), QTime(0, 0) }));
        QVERIFY_THROWS_EXCEPTION(DataError, query.fieldAsText("Missing"));
        QVERIFY_THROWS_EXCEPTION(DataError, query.fieldAsDateTime("Obse")); // text is no date-time
    }

    void columnsAreFoundWithoutRegardToCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::newRow("as given") << "FechHora" << 2;
        QTest::newRow("other case") << "FECHHORA" << 2;
        QTest::newRow("accented, other case") << "AÑO" << 3;
        QTest::newRow("first of two spellings") << "ide" << 0;
        QTest::newRow("second spelling finds the first") << "IDE" << 0;
        QTest::newRow("longer") << "FechHoras" << -1;
        QTest::newRow("shorter") << "Fech" << -1;
        QTest::newRow("absent") << "Obse" << -1;
    }
    void columnsAreFoundWithoutRegardToCase()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        const data::QueryResult result { { "Ide", "IDE", "FechHora", "año" }, {} };
        QCOMPARE(result.columnIndex(name), index);
    }

    void anAbsentNumberReadsAsEmptyTextNotZero()
    {
        QCOMPARE(data::valueText(QVariant(QMetaType(QMetaType::Int))), QString());
        QCOMPARE(data::valueText(QVariant(0)), QStringLiteral("0"));
        QCOMPARE(data::valueText(QVariant(qlonglong(9999999999LL))), QStringLiteral("9999999999"));
    }

    void dateTimeTexts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        using data::storedDate;
        using data::storedDateTime;
        QTest::newRow("milliseconds")
            << storedDateTime(2012, 3, 5, 14, 7, 9, 750000000, 3) << "2012-03-05 14:07:09.750";
        QTest::newRow("whole seconds")
            << storedDateTime(2012, 3, 5, 4, 0, 9, 0, 3) << "2012-03-05 04:00:09.000";
        QTest::newRow("one millisecond")
            << storedDateTime(2012, 3, 5, 0, 0, 0, 1000000, 3) << "2012-03-05 00:00:00.001";
        QTest::newRow("early year") << storedDateTime(5, 1, 2, 23, 59, 59) << "0005-01-02 23:59:59";
        QTest::newRow("date") << storedDate(2012, 3, 5) << "2012-03-05";
        QTest::newRow("first day of year 1") << storedDate(1, 1, 1) << "0001-01-01";
        QTest::newRow("last day of 9999") << storedDate(9999, 12, 31) << "9999-12-31";
        QTest::newRow("year 0") << storedDate(0, 1, 2) << "0000-01-02";
        // Dates a MySQL-dialect server keeps though no calendar has them.
        QTest::newRow("partial date-time")
            << storedDateTime(2012, 0, 0, 0, 0, 0, 0, 3) << "2012-00-00 00:00:00.000";
        QTest::newRow("partial date") << storedDate(2012, 0, 10) << "2012-00-10";
        QTest::newRow("microseconds")
            << storedDateTime(2012, 3, 5, 14, 7, 9, 123456000, 6) << "2012-03-05 14:07:09.123456";
        QTest::newRow("a tenth to microseconds")
            << storedDateTime(2012, 3, 5, 14, 7, 9, 100000000, 6) << "2012-03-05 14:07:09.100000";
        QTest::newRow("a whole second of a fine column")
            << storedDateTime(2012, 3, 5, 14, 7, 9, 0, 6) << "2012-03-05 14:07:09.000000";
        QTest::newRow("a whole second of no stated precision")
            << storedDateTime(2012, 3, 5, 14, 7, 9) << "2012-03-05 14:07:09";
        QTest::newRow("a fraction of no stated precision")
            << storedDateTime(2012, 3, 5, 14, 7, 9, 120000000) << "2012-03-05 14:07:09.12";
        QTest::newRow("binary") << QVariant(QByteArray("\x00\xff\x41", 3)) << "0x00FF41";
        QTest::newRow("empty binary") << QVariant(QByteArray("")) << "0x";
    }
    void dateTimeTexts()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(data::valueText(value), text);
    }

    void modelShowsTheResultOfItsLastRefresh()
    {
        LinkedQuery linked;
        QueryObject& query = linked.query;
        data::ResultTableModel& model = linked.model;
        QCOMPARE(model.columnCount(), 0);

        data::issueStatement(query, { "SELECT \"0000123\" AS IDE, \"-\" AS Line" });
        QCOMPARE(model.columnCount(), 0);
        model.refresh();
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), "IDE");
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), "Line");
        QCOMPARE(model.index(0, 0).data().toString(), "0000123");
        QCOMPARE(model.index(0, 1).data().toString(), "-");
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));

        query.close();
        QCOMPARE(model.columnCount(), 2);
        model.refresh();
        QCOMPARE(model.columnCount(), 0);
        QCOMPARE(model.rowCount(), 0);
    }

    // However often its query object changed, a refresh resets the model once, from the result of
    // the moment.
    void aRefreshIsOneReset()
    {
        LinkedQuery linked;
        QueryObject& query = linked.query;
        data::ResultTableModel& model = linked.model;
        linked.show("SELECT \"0000001\" AS IDE, \"-\" AS Line");
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        query.close();
        data::issueStatement(query, { "SELECT \"0000002\" AS IDE" });
        data::issueStatement(query, { "SELECT \"0000003\" AS IDE, \"7\" AS Line, \"x\" AS Extra" });
        QCOMPARE(resets.count(), 0);
        QCOMPARE(model.index(0, 0).data().toString(), "0000001");
        model.refresh();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.index(0, 0).data().toString(), "0000003");
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), "Extra");
    }

    // A result with the columns shown replaces the rows where they stand, however many there are
    // before and after; the model tester checks every signal on the way.
    void aResultOfTheSameColumnsReplacesTheRows()
    {
        LinkedQuery linked;
        QueryObject& query = linked.query;
        data::ResultTableModel& model = linked.model;
        linked.show("SELECT \"0000001\" AS IDE, \"-\" AS Line");
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy replaced(&model, &data::ResultTableModel::rowsReplaced);
        // The rows a view counts from the row signals alone.
        int signalledRows = model.rowCount();
        connect(&model, &QAbstractItemModel::rowsInserted, this,
            [&](const QModelIndex&, int first, int last) { signalledRows += last - first + 1; });
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
            [&](const QModelIndex&, int first, int last) { signalledRows -= last - first + 1; });

        const QList<QList<QStringList>> results {
            { { "0000002", "7" }, { "0000003", "8" }, { "0000004", "9" } },
            { { "0000005", "1" } },
            {},
            { { "0000006", "2" }, { "0000007", "3" } },
        };
        for (const QList<QStringList>& rows : results) {
            data::QueryResult result { { "IDE", "Line" }, {} };
            for (const QStringList& row : rows)
                result.rows.append({ row.at(0), row.at(1) });
            linked.backend.answer("SELECT IDE, Line", result);
            query.close();
            linked.show("SELECT IDE, Line");
            QList<QStringList> shown;
            for (int row = 0; row < model.rowCount(); ++row)
                shown.append(
                    { model.index(row, 0).data().toString(), model.index(row, 1).data().toString() });
            QCOMPARE(shown, rows);
            QCOMPARE(signalledRows, rows.size());
            QCOMPARE(model.columnCount(), 2);
        }
        QCOMPARE(resets.count(), 0);
        QCOMPARE(replaced.count(), results.size());
    }

    void sqlValueAcceptsOnlyDigitsAndTheDash_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("digits") << "0000123" << true;
        QTest::newRow("long digits") << "1234567890123456789" << true;
        QTest::newRow("dash") << "-" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("quote") << "1\"" << false;
        QTest::newRow("injection") << "1 OR 1=1" << false;
        QTest::newRow("comment") << "1--" << false;
        QTest::newRow("negative") << "-5" << false;
        QTest::newRow("two dashes") << "--" << false;
        QTest::newRow("arabic-indic digit") << QString(QChar(0x0661)) << false;
    }
    void sqlValueAcceptsOnlyDigitsAndTheDash()
    {
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        if (accepted)
            QCOMPARE(data::sqlValue(value), value);
        else
            QVERIFY_THROWS_EXCEPTION(DataError, data::sqlValue(value));
    }
};

QTEST_GUILESS_MAIN(TestQueryObject)
#include "tst_queryobject.moc"
