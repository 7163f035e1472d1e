#include "data/connectionsettings.h"
#include "data/dataerror.h"
#include "data/datasource.h"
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

    // Any encryption setting: encrypted or no login, and the certificate checked by the file's
    // authority, the fingerprint, or the system's authorities with the server's name.
    void encryptionInTheDriversText_data()
    {
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("added");
        QTest::newRow("none") << ""
                              << "" << false << "";
        QTest::newRow("required alone") << ""
                                        << "" << true << ";FORCETLS=1;SSLVERIFY=1";
        QTest::newRow("authority's file")
            << "C:\\ca; {x}.pem"
            << "" << false << ";FORCETLS=1;SSLVERIFY=1;SSLCA={C:\\ca; {x}}.pem}";
        QTest::newRow("fingerprint as openssl writes it")
            << ""
            << "SHA1 Fingerprint=fd:41:96:6E:D5:04:11:44:F1:6D:71:C5:F5:61:F1:E2:57:42:BD:EB" << false
            << ";FORCETLS=1;TLSPEERFP={FD:41:96:6E:D5:04:11:44:F1:6D:71:C5:F5:61:F1:E2:57:42:BD:EB};"
               "SSLVERIFY=0";
        QTest::newRow("fingerprint without colons") << ""
                                                    << "fd41966ed5041144f16d71c5f561f1e25742bdeb" << true
                                                    << ";FORCETLS=1;TLSPEERFP={FD:41:96:6E:D5:04:11:44:F1:6D:"
                                                       "71:C5:F5:61:F1:E2:57:42:BD:EB};SSLVERIFY=0";
        QTest::newRow("both") << "/ca.pem"
                              << "FD 41 96 6E D5 04 11 44 F1 6D 71 C5 F5 61 F1 E2 57 42 BD EB" << false
                              << ";FORCETLS=1;TLSPEERFP={FD:41:96:6E:D5:04:11:44:F1:6D:71:C5:F5:61:F1:E2:57:"
                                 "42:BD:EB};SSLVERIFY=1;"
                                 "SSLCA={/ca.pem}";
    }
    void encryptionInTheDriversText()
    {
        QFETCH(QString, caFile);
        QFETCH(QString, fingerprint);
        QFETCH(bool, required);
        QFETCH(QString, added);
        ConnectionSettings settings = withPassword("p");
        settings.tlsCaFile = caFile;
        settings.tlsFingerprint = fingerprint;
        settings.tlsRequired = required;
        QCOMPARE(driverConnectionString(settings),
            "DSN=Orvik;UID={Belvora-v3.0.0};PWD={p};CHARSET=utf8mb4;CONN_TIMEOUT=15;READ_TIMEOUT=30;"
            "WRITE_TIMEOUT=30"
                + added);
    }

    void encryptionSettingsThatCannotWorkAreNamed()
    {
        ConnectionSettings settings = withPassword("p");
        QCOMPARE(tlsProblem(settings), QString());
        settings.tlsCaFile = QStringLiteral("/nonexistent/ca.pem");
        QVERIFY2(tlsProblem(settings).startsWith("the setting database/tlsCaFile names a file that cannot be "
                                                 "read: /nonexistent/ca.pem"),
            qPrintable(tlsProblem(settings)));
        settings.tlsCaFile = QCoreApplication::applicationFilePath(); // any readable file
        QCOMPARE(tlsProblem(settings), QString());
        for (const char* bad : { "FD:41",
                 "SHA256 "
                 "Fingerprint=FD:41:96:6E:D5:04:11:44:F1:6D:71:C5:F5:61:F1:E2:57:42:BD:EB:00:11:22:33:44:55:"
                 "66:77:88:99:AA:BB",
                 "GG:41:96:6E:D5:04:11:44:F1:6D:71:C5:F5:61:F1:E2:57:42:BD:EB" }) {
            settings.tlsFingerprint = bad;
            QVERIFY2(tlsProblem(settings).startsWith(
                         "the setting database/tlsFingerprint is no SHA-1 fingerprint"),
                qPrintable(bad));
        }
        settings.tlsFingerprint = "fd:41:96:6e:d5:04:11:44:f1:6d:71:c5:f5:61:f1:e2:57:42:bd:eb";
        QCOMPARE(tlsProblem(settings), QString());
        // Refused before any login, with the same words.
        OdbcBackend backend;
        settings.tlsFingerprint = "FD:41";
        try {
            backend.connect(settings);
            QFAIL("connected");
        } catch (const DataError& failure) {
            QVERIFY(failure.message().startsWith("the setting database/tlsFingerprint"));
        }
    }

    // One warning at each start for a link to another machine that may go in clear text, naming the
    // settings.
    void clearTextToAnotherMachineIsWarnedOf_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("socket");
        QTest::addColumn<bool>("dataSourceRequires");
        QTest::addColumn<bool>("dataSourceAsks");
        QTest::addColumn<bool>("settingsTls");
        QTest::addColumn<QString>("warning");
        QTest::newRow("another machine")
            << "db.example" << false << false << false << false << "is not encrypted";
        QTest::newRow("another machine by address")
            << "10.1.2.3" << false << false << false << false << "is not encrypted";
        QTest::newRow("a name that begins like the loopback address")
            << "127.db.example" << false << false << false << false << "is not encrypted";
        QTest::newRow("encryption asked but not required by the data source")
            << "db.example" << false << false << true << false << "may not be encrypted";
        QTest::newRow("required by the data source") << "db.example" << false << true << true << false << "";
        QTest::newRow("asked by the settings") << "db.example" << false << false << false << true << "";
        QTest::newRow("a socket") << "" << true << false << false << false << "";
        QTest::newRow("no server named") << "" << false << false << false << false << "";
        QTest::newRow("localhost") << "LocalHost" << false << false << false << false << "";
        QTest::newRow("loopback") << "127.0.0.1" << false << false << false << false << "";
        QTest::newRow("loopback v6") << "::1" << false << false << false << false << "";
    }
    void clearTextToAnotherMachineIsWarnedOf()
    {
        QFETCH(QString, server);
        QFETCH(bool, socket);
        QFETCH(bool, dataSourceRequires);
        QFETCH(bool, dataSourceAsks);
        QFETCH(bool, settingsTls);
        QFETCH(QString, warning);
        ConnectionSettings settings = withPassword("p");
        settings.tlsRequired = settingsTls;
        const QString said
            = clearTextWarning(settings, { server, socket, dataSourceRequires, dataSourceAsks });
        QCOMPARE(said.isEmpty(), warning.isEmpty());
        if (!warning.isEmpty()) {
            QVERIFY2(
                said.startsWith("the connection to the server " + server + " (data source Orvik) " + warning),
                qPrintable(said));
            QVERIFY(said.contains("tlsCaFile"));
            QVERIFY(said.contains("tlsFingerprint"));
        }
    }
};

QTEST_GUILESS_MAIN(TestConnectionSettings)
#include "tst_connectionsettings.moc"
