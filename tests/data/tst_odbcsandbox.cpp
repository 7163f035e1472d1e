// The query objects against the sandbox server, through ODBC and the data source "Orvik".

#include "data/connectionsettings.h"
#include "data/dataerror.h"
#include "data/odbcbackend.h"
#include "data/queryobject.h"
#include "support/sandbox.h"

#include <QTest>
#include <chrono>

using namespace halvreton;
using data::DataError;
using data::QueryObject;
namespace sandbox = test::sandbox;

class TestOdbcSandbox : public QObject {
    Q_OBJECT

    data::OdbcBackend m_backend;
    QueryObject* m_query = nullptr;

    void issue(const QStringList& lines) { data::issueStatement(*m_query, lines); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(sandbox::start(), "the sandbox server does not start");
        // Tables of the test's own, written by the server's root: the program's account only reads.
        QCOMPARE(sandbox::rootQuery(
                     "USE orvik; DROP TABLE IF EXISTS ValuesAsStored, BinaryRows;"
                     "CREATE TABLE ValuesAsStored (a DATETIME(3), b DATE, c DATETIME(3), d DATETIME(6),"
                     " e DATETIME(6), f TIME, g TIME, h TIME, i TIME(3), j BIT(1), k BIT(10), l BIT(64),"
                     " m VARBINARY(8), n DATETIME, o DATETIME(3), z DATE);"
                     "INSERT INTO ValuesAsStored VALUES ('2012-00-00 00:00:00.000', '2012-00-10',"
                     " '2012-03-05 14:07:09.750', '2012-01-02 03:04:05.123456', '2012-01-02 03:04:05.1',"
                     " '838:59:59', '-01:00:00', '25:00:00', '12:34:56.789', b'1', b'1000000001',"
                     " b'1111111111111111111111111111111111111111111111111111111111111111', UNHEX('00FF41'),"
                     " '2013-03-31 02:30:00', '2012-03-05 14:07:09', '0000-00-00');"
                     "CREATE TABLE BinaryRows (id INT, b BLOB, big MEDIUMTEXT);"
                     "INSERT INTO BinaryRows VALUES (1, UNHEX('0102'), REPEAT('x', 100000)),"
                     " (2, UNHEX(REPEAT('AB', 3000)), 'y'), (3, UNHEX('CDEF'), REPEAT('z', 70000));"
                     "SELECT 1"),
            QStringList { "1" });
    }
    void cleanupTestCase()
    {
        sandbox::rootQuery("DROP TABLE IF EXISTS orvik.ValuesAsStored, orvik.BinaryRows");
    }

    void init()
    {
        m_query = new QueryObject(m_backend, "QryAux", this);
        data::resetConnection(*m_query, sandbox::account());
    }
    void cleanup() { delete m_query; }

    void theStatementReachesTheServerAsOneTextWithCrLfLineEnds()
    {
        const qint64 logStart = sandbox::generalLogSize();
        issue({ "SELECT IDE, IMEI, SIM, FechHora, Obse FROM HistInicFirm", "WHERE IDE=0000123",
            "ORDER BY FechHora DESC" });
        QCOMPARE(m_query->recordCount(), 2);
        // The server writes its log a moment later, and drops the blanks at the end of a statement
        // (the final CR LF) before it logs and parses it.
        const QString expected
            = "SELECT IDE, IMEI, SIM, FechHora, Obse FROM HistInicFirm\r\nWHERE IDE=0000123\r\n"
              "ORDER BY FechHora DESC\n";
        QTRY_VERIFY_WITH_TIMEOUT(sandbox::generalLog(logStart).contains(expected), 5000);
    }

    void aSelectListSplitAfterACommaIsOneList()
    {
        issue({ "SELECT IDE,", "Line FROM HistLine", "WHERE IDE=0000042" });
        QCOMPARE(m_query->result().columns, (QStringList { "IDE", "Line" }));
        QCOMPARE(m_query->fieldAsText("Line"), "42");
    }

    void paddedIdeExpression_data()
    {
        QTest::addColumn<QString>("ide");
        QTest::addColumn<QString>("padded");
        QTest::newRow("123") << "123"
                             << "0000123";
        QTest::newRow("0") << "0"
                           << "0000000";
        QTest::newRow("9999999") << "9999999"
                                 << "9999999";
        QTest::newRow("12345678 loses its first digit") << "12345678"
                                                        << "2345678";
    }
    void paddedIdeExpression()
    {
        QFETCH(QString, ide);
        QFETCH(QString, padded);
        issue({ "SELECT RIGHT(CONCAT(\"0000000\", CAST(" + ide + " AS CHAR)), 7) AS IDE" });
        QCOMPARE(m_query->fieldAsText("IDE"), padded);
    }

    void comparisons_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("rows");
        QTest::newRow("padded IDE matches the number")
            << "SELECT IDE FROM HistLine\r\nWHERE IDE=0000123" << 1;
        QTest::newRow("line with leading zeros matches")
            << "SELECT IDE FROM HistLine\r\nWHERE Line=00042" << 1;
        QTest::newRow("line of 19 digits")
            << "SELECT IDE FROM HistLine\r\nWHERE Line=1234567890123456789" << 1;
        QTest::newRow("largest 19-digit line")
            << "SELECT IDE FROM HistLine\r\nWHERE Line=9999999999999999999" << 0;
        QTest::newRow("IMEI compares as text") << "SELECT IDE FROM HistPara\r\nWHERE IMEI=\"0123\"" << 0;
        QTest::newRow("IMEI matches itself") << "SELECT IDE FROM HistPara\r\nWHERE IMEI=\"123\"" << 1;
        QTest::newRow("latest firmware records")
            << "SELECT IDE FROM HistInicFirm\r\nWHERE IDE=0000501 AND FechHora=(SELECT MAX(FechHora) FROM "
               "HistInicFirm WHERE IDE=0000501)"
            << 2;
    }
    void comparisons()
    {
        QFETCH(QString, statement);
        QFETCH(int, rows);
        issue(statement.split("\r\n"));
        QCOMPARE(m_query->recordCount(), rows);
    }

    void placeholderRowReturnsItsLiterals()
    {
        issue({ "SELECT \"-\" AS IDE, \"00042\" AS Line" });
        QCOMPARE(m_query->result().columns, (QStringList { "IDE", "Line" }));
        QCOMPARE(m_query->recordCount(), 1);
        QCOMPARE(m_query->fieldAsText("IDE"), "-");
        QCOMPARE(m_query->fieldAsText("Line"), "00042");
    }

    void readsValuesAsTheProgramNeedsThem()
    {
        issue({ "SELECT IDE, IMEI, SIM, FechHora, Obse FROM HistInicFirm", "WHERE IDE=0000123",
            "ORDER BY FechHora DESC" });
        QCOMPARE(m_query->fieldAsText("IDE"), "123");
        QCOMPARE(m_query->fieldAsText("Obse"), "Inicialización correcta, reintento 1, señal débil");
        const data::DateTime stamp { QDate(2012, 3, 5), QTime(14, 7, 9, 750) };
        QCOMPARE(m_query->fieldAsDateTime("FechHora"), stamp);
        QVERIFY_THROWS_EXCEPTION(DataError, m_query->fieldAsText("Missing"));
        QVERIFY_THROWS_EXCEPTION(DataError, m_query->fieldAsDateTime("Obse"));

        issue({ "SELECT IDE, IMEI, SIM, FechHora, Obse FROM HistInicFirm", "WHERE IDE=0000403" });
        QCOMPARE(m_query->fieldAsText("IMEI"), "");
        QCOMPARE(m_query->fieldAsText("Obse"), "");
        issue({ "SELECT IDE, IMEI, SIM, FechHora, Obse FROM HistInicFirm", "WHERE IDE=0000404" });
        QCOMPARE(m_query->fieldAsDateTime("FechHora"), data::zeroDateTime());
        QCOMPARE(m_query->fieldAsText("FechHora"), "");
        issue({ "SELECT Line FROM HistLine", "WHERE IDE=0000700" });
        QCOMPARE(m_query->fieldAsText("Line"), "1234567890123456789");
    }

    void longValuesArriveWhole_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<int>("count");
        // Several read pieces, and characters of two and three bytes cut at a piece's end.
        QTest::newRow("ASCII") << "x" << 9000;
        QTest::newRow("two-byte characters") << "ñ" << 5000;
        QTest::newRow("three-byte characters") << "€" << 4099;
    }
    void longValuesArriveWhole()
    {
        QFETCH(QString, character);
        QFETCH(int, count);
        issue({ "SELECT REPEAT(\"" + character + "\", " + QString::number(count) + ") AS ConsSaldText,",
            "\"fin\" AS Obse" });
        QCOMPARE(m_query->fieldAsText("ConsSaldText"), character.repeated(count));
        QCOMPARE(m_query->fieldAsText("Obse"), "fin");
    }

    // Short values come in the columns' own buffers, long ones and values of no declared size piece by
    // piece, in any order within one row; every kind keeps its absent and empty values apart.
    void valuesOfEveryKindAndLengthArriveInTheirColumns()
    {
        issue({ "SELECT REPEAT(\"é\", 3000) AS a, \"ñandú\" AS b, CAST(NULL AS CHAR(5)) AS c, \"\" AS d,",
            "CAST(\"2013-03-31\" AS DATE) AS e, CAST(\"12:34:56\" AS TIME) AS f, UNHEX(\"00FF41\") AS g,",
            "CAST(NULL AS DATETIME) AS h, REPEAT(\"x\", 2000) AS i, 42 AS j, CAST(NULL AS DATE) AS k,",
            "CAST(\"2012-03-05 14:07:09.750\" AS DATETIME(3)) AS l, REPEAT(UNHEX(\"AB\"), 3000) AS m" });
        const QVariantList row = m_query->result().rows.first();
        QCOMPARE(row.size(), 13);
        QCOMPARE(row.at(0), QVariant(QString("é").repeated(3000)));
        QCOMPARE(row.at(1), QVariant(QString("ñandú")));
        QVERIFY(row.at(2).isNull());
        QCOMPARE(row.at(3), QVariant(QString("")));
        QVERIFY(!row.at(3).isNull());
        QCOMPARE(data::valueText(row.at(4)), "2013-03-31");
        QCOMPARE(row.at(5), QVariant(QString("12:34:56")));
        QCOMPARE(row.at(6), QVariant(QByteArray("\x00\xff\x41", 3)));
        QVERIFY(row.at(7).isNull());
        QCOMPARE(row.at(8), QVariant(QString("x").repeated(2000)));
        QCOMPARE(m_query->fieldAsText("j"), "42");
        QVERIFY(row.at(10).isNull());
        QCOMPARE(m_query->fieldAsDateTime("l"), (data::DateTime { QDate(2012, 3, 5), QTime(14, 7, 9, 750) }));
        QCOMPARE(row.at(12), QVariant(QByteArray(3000, '\xab')));
    }

    // One statement handle serves every statement: each reads its own columns, row after row.
    void eachStatementReadsItsOwnColumns()
    {
        issue({ "SELECT CAST(\"2001-02-03\" AS DATE) AS y, \"dos\" AS x, \"tres\" AS z" });
        const QVariantList first = m_query->result().rows.first();
        QCOMPARE(data::valueText(first.at(0)), "2001-02-03");
        QCOMPARE(first.mid(1), (QVariantList { "dos", "tres" }));
        issue({ "SELECT REPEAT(\"q\", 5000) AS only" });
        QCOMPARE(m_query->result().rows.first(), (QVariantList { QString("q").repeated(5000) }));
        issue({ "SELECT IDE, Obse FROM HistInicFirm", "WHERE IDE=0000123", "ORDER BY FechHora DESC" });
        QCOMPARE(m_query->recordCount(), 2);
        const QList<QVariantList> rows = m_query->result().rows;
        QCOMPARE(rows.at(0).at(1), QVariant(QString("Inicialización correcta, reintento 1, señal débil")));
        QCOMPARE(rows.at(1).at(1), QVariant(QString("Primera inicialización")));
        issue({ "SELECT 7 AS n" });
        QCOMPARE(m_query->fieldAsText("n"), "7");
        issue({ "SELECT 8 AS n" });
        QCOMPARE(m_query->fieldAsText("n"), "8");
        issue({ "SELECT IDE, Obse FROM HistInicFirm", "WHERE IDE=0000401" });
        QCOMPARE(m_query->result().rows, (QList<QVariantList> { { "401", "SIM sin número" } }));
        // The same shape under other names, and names in other characters.
        issue({ "SELECT 1 AS IDE, 2 AS Obse" });
        QCOMPARE(m_query->result().columns, (QStringList { "IDE", "Obse" }));
        issue({ "SELECT 1 AS IDE, 2 AS `Año de alta`" });
        QCOMPARE(m_query->result().columns, (QStringList { "IDE", "Año de alta" }));
        issue({ "SELECT 1 AS Ide, 2 AS `Año`" });
        QCOMPARE(m_query->result().columns, (QStringList { "Ide", "Año" }));
    }

    void dateTimesShowAsStored()
    {
        issue({ "SELECT FechHora FROM HistInicFirm", "WHERE IDE=0000123", "ORDER BY FechHora DESC" });
        QCOMPARE(m_query->fieldAsText("FechHora"), "2012-03-05 14:07:09.750");
        issue({ "SELECT CAST(\"2013-03-31 02:30:00\" AS DATETIME) AS a, CAST(\"2013-03-31\" AS DATE) AS b" });
        // A time that a local daylight-saving change skips is still read as stored.
        QCOMPARE(m_query->fieldAsDateTime("a"), (data::DateTime { QDate(2013, 3, 31), QTime(2, 30) }));
        QCOMPARE(m_query->fieldAsText("a"), "2013-03-31 02:30:00");
        QCOMPARE(m_query->fieldAsDateTime("b"), (data::DateTime { QDate(2013, 3, 31), QTime(0, 0) }));
    }

    // Rows a MySQL-dialect server keeps though no calendar or clock has them, and values of other
    // kinds than text, each shown as stored.
    void valuesShowAsStored_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dateTime");
        QTest::newRow("partial date-time") << "a"
                                           << "2012-00-00 00:00:00.000" << false;
        QTest::newRow("partial date") << "b"
                                      << "2012-00-10" << false;
        QTest::newRow("milliseconds") << "c"
                                      << "2012-03-05 14:07:09.750" << true;
        QTest::newRow("microseconds") << "d"
                                      << "2012-01-02 03:04:05.123456" << true;
        QTest::newRow("microseconds with zeros") << "e"
                                                 << "2012-01-02 03:04:05.100000" << true;
        QTest::newRow("time beyond a day") << "f"
                                           << "838:59:59" << false;
        QTest::newRow("negative time") << "g"
                                       << "-01:00:00" << false;
        QTest::newRow("time of 25 hours") << "h"
                                          << "25:00:00" << false;
        QTest::newRow("time with fraction") << "i"
                                            << "12:34:56.789" << false;
        QTest::newRow("bit") << "j"
                             << "1" << false;
        QTest::newRow("bits") << "k"
                              << "513" << false;
        QTest::newRow("64 bits") << "l"
                                 << "18446744073709551615" << false;
        QTest::newRow("binary") << "m"
                                << "0x00FF41" << false;
        QTest::newRow("whole second") << "n"
                                      << "2013-03-31 02:30:00" << true;
        // As the server writes it: beside .750 in the same column, not a shorter text.
        QTest::newRow("whole second of a column with milliseconds") << "o"
                                                                    << "2012-03-05 14:07:09.000" << true;
    }
    void valuesShowAsStored()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(bool, dateTime);
        issue({ "SELECT * FROM ValuesAsStored" });
        QCOMPARE(m_query->fieldAsText(column), text);
        if (dateTime)
            QCOMPARE(m_query->fieldAsDateTime(column).date, QDate::fromString(text.left(10), Qt::ISODate));
        else
            QVERIFY_THROWS_EXCEPTION(DataError, m_query->fieldAsDateTime(column));
    }

    // A zero date, which MariaDB's driver gives as absent.
    void aZeroDateReadsAsAbsent()
    {
        issue({ "SELECT z FROM ValuesAsStored" });
        QCOMPARE(m_query->fieldAsText("z"), "");
        QCOMPARE(m_query->fieldAsDateTime("z"), data::zeroDateTime());
    }

    // Binary values in consecutive rows, each followed by a long text read into the same buffer.
    void binaryValuesKeepTheirOwnBytes()
    {
        issue({ "SELECT b, big FROM BinaryRows", "ORDER BY id" });
        QCOMPARE(m_query->recordCount(), 3);
        const QList<QVariantList>& rows = m_query->result().rows;
        QCOMPARE(rows.at(0).at(0), QVariant(QByteArray("\x01\x02", 2)));
        QCOMPARE(rows.at(1).at(0), QVariant(QByteArray(3000, '\xab')));
        QCOMPARE(rows.at(2).at(0), QVariant(QByteArray("\xcd\xef", 2)));
        QCOMPARE(rows.at(0).at(1), QVariant(QString(100000, u'x')));
        QCOMPARE(rows.at(2).at(1), QVariant(QString(70000, u'z')));
        QCOMPARE(data::valueText(rows.at(2).at(0)), "0xCDEF");
    }

    // Accounts whose name or password hold what a text template or the connection text could read
    // as its own: each logs in as written.
    void accountsAsWrittenConnect_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("place markers") << "lector%1"
                                       << "x%1y%5z%2";
        QTest::newRow("localised markers") << "lector%L1"
                                           << "a%L1b";
        QTest::newRow("blank inside") << "lector uno"
                                      << "dos tres";
        QTest::newRow("braces and semicolons") << "lector}{;"
                                               << "a;b}c{d,e=f\"g";
    }
    void accountsAsWrittenConnect()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        const QString account = "'" + user + "'@'localhost'";
        sandbox::rootQuery("DROP USER IF EXISTS " + account);
        QString quotedPassword = password;
        quotedPassword.replace("\"", "\\\"");
        QCOMPARE(sandbox::rootQuery("CREATE USER " + account + " IDENTIFIED BY \"" + quotedPassword
                     + "\"; GRANT SELECT ON orvik.* TO " + account + "; SELECT 1"),
            QStringList { "1" });
        data::ConnectionSettings settings = sandbox::account();
        settings.userName = user;
        settings.password = password;
        // A short bound: a password taken as a place marker once left the statement bound unset.
        settings.statementTimeout = 1;
        data::resetConnection(*m_query, settings);
        issue({ "SELECT CURRENT_USER() AS a" });
        QCOMPARE(m_query->fieldAsText("a"), user + "@localhost");
        QVERIFY_THROWS_EXCEPTION(DataError, issue({ "SELECT SLEEP(3) AS b" }));
        sandbox::rootQuery("DROP USER " + account);
    }

    void aBlankAtAnEndOfTheAccountIsRefused_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("setting");
        QTest::newRow("password begins with a blank") << "Belvora-v3.0.0"
                                                      << " clave"
                                                      << "database/password";
        QTest::newRow("password ends with a tab") << "Belvora-v3.0.0"
                                                  << "clave\t"
                                                  << "database/password";
        QTest::newRow("user name ends with a blank") << "lector "
                                                     << "clave"
                                                     << "database/userName";
    }
    void aBlankAtAnEndOfTheAccountIsRefused()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, setting);
        data::ConnectionSettings settings = sandbox::account();
        settings.userName = user;
        settings.password = password;
        const qint64 logStart = sandbox::generalLogSize();
        data::resetConnection(*m_query, settings);
        m_query->addSql("SELECT \"1\" AS a");
        try {
            m_query->open();
            QFAIL("an account with a blank at an end was tried");
        } catch (const DataError& error) {
            QVERIFY2(error.message().contains(setting), qPrintable(error.message()));
        }
        QVERIFY(!m_query->hasConnection());
        // Nothing reached the server: no login was tried.
        QTest::qWait(200);
        QVERIFY(!sandbox::generalLog(logStart).contains("Connect"));
    }

    void theAccountCannotWrite()
    {
        QVERIFY_THROWS_EXCEPTION(DataError, issue({ "DELETE FROM HistLine WHERE IDE=0000123" }));
        issue({ "SELECT IDE FROM HistLine", "WHERE IDE=0000123" });
        QCOMPARE(m_query->recordCount(), 1);
    }

    void aRefusedStatementFails()
    {
        QVERIFY_THROWS_EXCEPTION(DataError, issue({ "SELECT Nothing FROM Nowhere" }));
        QVERIFY(!m_query->isOpen());
        QVERIFY(m_query->hasConnection());
    }

    void aStoppedServerFailsTheNextOpenAndTheResetRecovers()
    {
        sandbox::RunningOnExit restart;
        issue({ "SELECT \"1\" AS a" });
        QVERIFY(sandbox::stop());
        QVERIFY_THROWS_EXCEPTION(DataError, issue({ "SELECT \"2\" AS a" }));
        QVERIFY(!m_query->isOpen());

        data::resetConnection(*m_query, sandbox::account());
        QVERIFY(!m_query->hasConnection());
        QVERIFY_THROWS_EXCEPTION(DataError, issue({ "SELECT \"3\" AS a" })); // still down: connecting fails

        data::resetConnection(*m_query, sandbox::account());
        QVERIFY(sandbox::start());
        issue({ "SELECT \"4\" AS a" });
        QCOMPARE(m_query->fieldAsText("a"), "4");
    }

    // Only a connection found dropped before any answer could arrive lets a statement go again: not a
    // statement the server refused, nor one that waited its bound, however the driver words it.
    void aStatementGoesAgainOnlyWhenItsConnectionWasDroppedBeforeAnyAnswer_data()
    {
        QTest::addColumn<int>("nativeError");
        QTest::addColumn<int>("waitedMs");
        QTest::addColumn<bool>("again");
        QTest::newRow("server has gone away, at once") << 2006 << 0 << true;
        QTest::newRow("write error, at once") << 5014 << 0 << true;
        QTest::newRow("connection lost, a round trip later") << 2013 << 300 << true;
        QTest::newRow("connection lost, after the shortest bound") << 2013 << 1000 << false;
        QTest::newRow("write error, after the shortest bound") << 5014 << 1000 << false;
        QTest::newRow("server has gone away, after the default bound") << 2006 << 30000 << false;
        QTest::newRow("a refused statement, at once") << 1146 << 0 << false;
        QTest::newRow("no native error") << 0 << 0 << false;
    }
    void aStatementGoesAgainOnlyWhenItsConnectionWasDroppedBeforeAnyAnswer()
    {
        QFETCH(int, nativeError);
        QFETCH(int, waitedMs);
        QFETCH(bool, again);
        QCOMPARE(data::droppedBeforeAnyAnswer(nativeError, std::chrono::milliseconds(waitedMs)), again);
    }

    void aDataSourceNameThatOdbcForbidsIsRefused()
    {
        data::resetConnection(*m_query, { "Orvik;DRIVER=x", "u", "x" });
        QVERIFY_THROWS_EXCEPTION(DataError, issue({ "SELECT \"1\" AS a" }));
        QVERIFY(!m_query->hasConnection());
    }

    void aWrongPasswordIsRefusedWithoutShowingIt()
    {
        data::ConnectionSettings wrong = sandbox::account();
        wrong.password = "clave-erronea-42";
        data::resetConnection(*m_query, wrong);
        m_query->addSql("SELECT \"1\" AS a");
        try {
            m_query->open();
            QFAIL("a wrong password connected");
        } catch (const DataError& error) {
            QVERIFY(!error.message().contains("clave-erronea-42"));
        }
    }
};

QTEST_GUILESS_MAIN(TestOdbcSandbox)
#include "tst_odbcsandbox.moc"
