#include "data/connectionsettings.h"
#include "data/dataerror.h"
#include "data/odbcbackend.h"

#include <QTest>

using namespace halvreton::data;

namespace {

ConnectionSettings withPassword(const QString& password)
{
    ConnectionSettings settings;
    settings.password = password;
    return settings;
}

} // namespace

class TestConnectionSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void errorTextsLoseThePassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("in a sentence") << "k7-w2.6.1e"
                                       << "login failed for k7-w2.6.1e at Orvik"
                                       << "login failed for ******** at Orvik";
        QTest::newRow("in the connection text") << "a;b}c"
                                                << "DSN=Orvik;PWD={a;b}}c};UID=x"
                                                << "DSN=Orvik;PWD={********};UID=x";
        QTest::newRow("as written and escaped") << "x}"
                                                << "PWD={x}}} or x}"
                                                << "PWD={********} or ********";
        QTest::newRow("a short one inside words stays") << "or"
                                                        << "Access denied for user (using password: YES)"
                                                        << "Access denied for user (using password: YES)";
        QTest::newRow("a short one standing alone goes") << "or"
                                                         << "the password 'or' is wrong"
                                                         << "the password '********' is wrong";
        QTest::newRow("inside a longer number") << "42"
                                                << "error 1042: 42"
                                                << "error 1042: ********";
        QTest::newRow("none set") << ""
                                  << "login failed"
                                  << "login failed";
    }
    void errorTextsLoseThePassword()
    {
        QFETCH(QString, password);
        QFETCH(QString, text);
        QFETCH(QString, cleaned);
        QCOMPARE(withoutPassword(text, withPassword(password)), cleaned);
    }

    void blanksAtTheEndsOfTheAccountAreNamed_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("setting");
        QTest::newRow("as usual") << "lector"
                                  << "clave"
                                  << "";
        QTest::newRow("blanks inside") << "lector uno"
                                       << "cla ve"
                                       << "";
        QTest::newRow("no password") << "lector"
                                     << ""
                                     << "no password is set";
        QTest::newRow("password begins with a blank") << "lector"
                                                      << " clave"
                                                      << "database/password";
        QTest::newRow("password ends with a tab") << "lector"
                                                  << "clave\t"
                                                  << "database/password";
        QTest::newRow("password of blanks") << "lector"
                                            << "  "
                                            << "database/password";
        QTest::newRow("user name begins with a blank") << " lector"
                                                       << "clave"
                                                       << "database/userName";
        QTest::newRow("user name ends with a no-break space") << "lector\u00a0"
                                                              << "clave"
                                                              << "database/userName";
    }
    void blanksAtTheEndsOfTheAccountAreNamed()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, setting);
        ConnectionSettings settings = withPassword(password);
        settings.userName = user;
        const QString problem = credentialsProblem(settings);
        QCOMPARE(problem.isEmpty(), setting.isEmpty());
        QVERIFY(problem.contains(setting));
    }

    // Without a password the backend sends no login at all: a server that counts failed logins would
    // lock the shared account for every desktop. The data source does not exist here, so any attempt
    // would fail with the driver manager's words instead.
    void noLoginWithoutAPassword()
    {
        ConnectionSettings settings = withPassword("");
        settings.dataSource = "NoSuchDataSource";
        OdbcBackend backend;
        try {
            backend.connect(settings);
            QFAIL("connected without a password");
        } catch (const DataError& refused) {
            QVERIFY2(refused.message().startsWith("no password is set for the account "
                                                  "Belvora-v3.0.0@NoSuchDataSource"),
                qPrintable(refused.message()));
        }
    }

    void theDriverGetsTheValuesBetweenBraces()
    {
        QCOMPARE(driverConnectionString(withPassword("k7-w2.6.1e")),
            "DSN=Orvik;UID={Belvora-v3.0.0};PWD={k7-w2.6.1e};CHARSET=utf8mb4;CONN_TIMEOUT=15;"
            "READ_TIMEOUT=30;WRITE_TIMEOUT=30");
        ConnectionSettings odd = withPassword("a;b}c{d");
        odd.userName = "x}";
        odd.connectTimeout = 2;
        odd.statementTimeout = 3;
        QCOMPARE(driverConnectionString(odd),
            "DSN=Orvik;UID={x}}};PWD={a;b}}c{d};CHARSET=utf8mb4;CONN_TIMEOUT=2;READ_TIMEOUT=3;WRITE_TIMEOUT="
            "3");
        // Place markers of a text template stay as written, and take no value meant for another key.
        ConnectionSettings marked = withPassword("x%1y%5%L2");
        marked.userName = "u%3";
        QCOMPARE(driverConnectionString(marked),
            "DSN=Orvik;UID={u%3};PWD={x%1y%5%L2};CHARSET=utf8mb4;CONN_TIMEOUT=15;READ_TIMEOUT=30;"
            "WRITE_TIMEOUT=30");
    }
};

QTEST_GUILESS_MAIN(TestConnectionSettings)
#include "tst_connectionsettings.moc"
