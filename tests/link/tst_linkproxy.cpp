// The site-link proxy the link tests and the benchmark measure with, against the sandbox through ODBC:
// its count of round trips for a statement, for statements one after another and side by side, and
// for a login.

#include "data/odbcbackend.h"
#include "support/linkedsandbox.h"
#include "support/sandbox.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>
#include <sql.h>
#include <sqlext.h>

using namespace halvreton;
using namespace std::chrono_literals;
namespace sandbox = halvreton::test::sandbox;

namespace {

const QString statement = QStringLiteral("SELECT IDE FROM HistLine WHERE IDE=0000123\r\n");

} // namespace

class TestLinkProxy : public QObject {
    Q_OBJECT

    test::LinkedSandbox m_link;
    data::OdbcBackend m_backend;

    data::ConnectionSettings linked() const { return m_link.settings(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_link.start());
        // Well above what the machine takes between two answers, also under a sanitizer and load.
        m_link.proxy().setRoundTrip(60ms);
    }

    void aLoginTakesItsRoundTripsAndAStatementOne()
    {
        m_link.proxy().resetCount();
        auto connection = m_backend.connect(linked());
        const int login = m_link.proxy().roundTrips();
        qInfo("a login: %d round trips", login);
        QVERIFY(login >= 3);
        QVERIFY(login <= 8);

        m_link.proxy().resetCount();
        QCOMPARE(connection->execute(statement).rows.size(), 1);
        QCOMPARE(m_link.proxy().roundTrips(), 1);
        QCOMPARE(connection->execute(statement).rows.size(), 1);
        QCOMPARE(m_link.proxy().roundTrips(), 2);
        QCOMPARE(m_link.proxy().requests(), 2);
    }

    void statementsSideBySideCountOnce()
    {
        auto first = m_backend.connect(linked());
        auto second = m_backend.connect(linked());
        m_link.proxy().resetCount();
        // Both go out before either answer can come back.
        QFuture<int> one = QtConcurrent::run([&] { return int(first->execute(statement).rows.size()); });
        QFuture<int> other = QtConcurrent::run([&] { return int(second->execute(statement).rows.size()); });
        QCOMPARE(one.result() + other.result(), 2);
        QCOMPARE(m_link.proxy().roundTrips(), 1);
        QCOMPARE(m_link.proxy().requests(), 2);
        // One that needed an answer counts after it.
        QCOMPARE(first->execute(statement).rows.size(), 1);
        QCOMPARE(m_link.proxy().roundTrips(), 2);
    }

    // Whether MariaDB's driver carries several statements in one round trip: a text of two statements
    // sent by SQLExecDirect, its results taken one after the other with SQLMoreResults. As the program
    // connects, the server refuses the text; with the driver's MULTI_STATEMENTS option (3.1.15) both
    // results come, but in more round trips than the two statements one after the other. Should a
    // driver carry them in one, this fails, and a report could send several IDEs' statements at once.
    void severalStatementsInOneText_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("as the program connects") << QString() << false;
        QTest::newRow("MULTI_STATEMENTS") << QStringLiteral(";OPTION=67108864") << true;
    }
    void severalStatementsInOneText()
    {
        QFETCH(QString, option);
        QFETCH(bool, accepted);
#ifdef HALVRETON_SANITIZED
        QSKIP("MariaDB's driver loses a buffer on a text of several statements, which LeakSanitizer "
              "reports; the plain build runs this");
#endif
        SQLHENV environment = SQL_NULL_HENV;
        SQLHDBC connection = SQL_NULL_HDBC;
        SQLHSTMT statementHandle = SQL_NULL_HSTMT;
        QVERIFY(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)));
        SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        QVERIFY(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection)));
        QByteArray connectionText = (data::driverConnectionString(linked()) + option).toUtf8();
        QVERIFY(SQL_SUCCEEDED(
            SQLDriverConnect(connection, nullptr, reinterpret_cast<SQLCHAR*>(connectionText.data()), SQL_NTS,
                nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)));
        QVERIFY(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statementHandle)));
        const auto freed = qScopeGuard([&] {
            SQLFreeHandle(SQL_HANDLE_STMT, statementHandle);
            SQLDisconnect(connection);
            SQLFreeHandle(SQL_HANDLE_DBC, connection);
            SQLFreeHandle(SQL_HANDLE_ENV, environment);
        });

        m_link.proxy().resetCount();
        QByteArray twoStatements = (statement + QStringLiteral(";") + statement).toUtf8();
        const SQLRETURN sent
            = SQLExecDirect(statementHandle, reinterpret_cast<SQLCHAR*>(twoStatements.data()), SQL_NTS);
        QCOMPARE(SQL_SUCCEEDED(sent), accepted);
        if (!accepted)
            return;
        int results = 0;
        do {
            ++results;
            while (SQL_SUCCEEDED(SQLFetch(statementHandle))) { }
        } while (SQL_SUCCEEDED(SQLMoreResults(statementHandle)));
        QCOMPARE(results, 2);
        qInfo("two statements in one text: %d round trips", m_link.proxy().roundTrips());
        QVERIFY(m_link.proxy().roundTrips() > 1);
    }

    void theDelayIsTaken()
    {
        auto connection = m_backend.connect(linked());
        QElapsedTimer clock;
        clock.start();
        connection->execute(statement);
        QVERIFY(clock.elapsed() >= 55);
    }
};

QTEST_GUILESS_MAIN(TestLinkProxy)
#include "tst_linkproxy.moc"
