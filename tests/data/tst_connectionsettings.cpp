#include "data/connectionsettings.h"
#include "data/odbcbackend.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace halvreton::data;

Q_DECLARE_METATYPE(halvreton::data::ConnectionSettings)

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
    void noFileGivesTheProgramsOwnValues()
    {
        const ConnectionSettings settings = connectionSettingsFromFile("/nonexistent/Halvreton.conf");
        QCOMPARE(settings.dataSource, "Orvik");
        QCOMPARE(settings.userName, "Belvora-v3.0.0");
        // The program holds no password of its own.
        QCOMPARE(settings.password, "");
        QCOMPARE(settings.connectTimeout, 15);
        QCOMPARE(settings.statementTimeout, 30);
        QCOMPARE(connectionSettingsFromText(""), settings);
    }

    // Files as a person writes them in an editor.
    void valuesAsWritten_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("password");
        QTest::newRow("comma") << "password=ab,cd"
                               << "ab,cd";
        QTest::newRow("semicolon") << "password=ab;cd"
                                   << "ab;cd";
        QTest::newRow("comma and blank") << "password = ab, cd  "
                                         << "ab, cd";
        QTest::newRow("equals and hash") << "password=a=b#c"
                                         << "a=b#c";
        QTest::newRow("backslash") << "password=x\\y"
                                   << "x\\y";
        QTest::newRow("braces") << "password=x}y{z"
                                << "x}y{z";
        QTest::newRow("accents") << "password=contraseña€"
                                 << "contraseña€";
        QTest::newRow("quoted blanks") << "password=\"  ab \""
                                       << "  ab ";
        QTest::newRow("quoted escapes") << "password=\"a\\\"b\\\\c\""
                                        << "a\"b\\c";
        QTest::newRow("a lone quote") << "password=\"ab"
                                      << "\"ab";
        QTest::newRow("empty") << "password="
                               << "";
    }
    void valuesAsWritten()
    {
        QFETCH(QString, line);
        QFETCH(QString, password);
        QCOMPARE(connectionSettingsFromText("[database]\n" + line + "\n").password, password);
        // Windows line ends and a byte-order mark, as some editors save.
        QCOMPARE(
            connectionSettingsFromText(QChar(0xfeff) + QString("[database]\r\n") + line + "\r\n").password,
            password);
    }

    void onlyTheDatabaseGroupCounts()
    {
        const ConnectionSettings settings = connectionSettingsFromText("password=top\n"
                                                                       "[other]\n"
                                                                       "password=other\n"
                                                                       "; password=comment\n"
                                                                       "[ database ]\n"
                                                                       "# userName=comment\n"
                                                                       "dataSource=Otra\n"
                                                                       "userName=lector\n"
                                                                       "[after]\n"
                                                                       "dataSource=after\n");
        QCOMPARE(settings.dataSource, "Otra");
        QCOMPARE(settings.userName, "lector");
        QCOMPARE(settings.password, ConnectionSettings {}.password);
    }

    void timeouts_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("seconds");
        QTest::newRow("a number") << "5" << 5;
        QTest::newRow("blanks around") << " 120 " << 120;
        QTest::newRow("zero keeps the default") << "0" << -1;
        QTest::newRow("negative keeps the default") << "-3" << -1;
        QTest::newRow("a word keeps the default") << "ten" << -1;
        QTest::newRow("a unit keeps the default") << "10s" << -1;
        QTest::newRow("empty keeps the default") << "" << -1;
    }
    void timeouts()
    {
        QFETCH(QString, written);
        QFETCH(int, seconds);
        const ConnectionSettings settings = connectionSettingsFromText(
            "[database]\nconnectTimeout=" + written + "\nstatementTimeout=" + written + "\n");
        QCOMPARE(settings.connectTimeout, seconds < 0 ? 15 : seconds);
        QCOMPARE(settings.statementTimeout, seconds < 0 ? 30 : seconds);
    }

    // Files that Qt's own settings writer made read back the same, but for a backslash or a control
    // character, which that writer escapes even outside quotes, or a leading "@", which it doubles:
    // by hand, both stand as written.
    void filesWrittenByQt_data()
    {
        QTest::addColumn<QString>("password");
        for (const char* value : { "Secreto;De{Prueba}-91", "a,b", "a;b\"c", "  lead", "ñandú" })
            QTest::newRow(value) << QString::fromUtf8(value);
    }
    void filesWrittenByQt()
    {
        QFETCH(QString, password);
        QTemporaryDir dir;
        const QString path = dir.filePath("Halvreton.conf");
        {
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue("database/password", password);
            settings.setValue("database/statementTimeout", 7);
        }
        const ConnectionSettings read = connectionSettingsFromFile(path);
        QCOMPARE(read.password, password);
        QCOMPARE(read.statementTimeout, 7);
    }

    // The user's file over the machine's, key by key; a missing file counts as empty.
    void settingsFilesInTheirOrder_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<ConnectionSettings>("expected");
        QTest::addColumn<QString>("passwordFile"); // "user", "machine" or ""
        const ConnectionSettings defaults;
        ConnectionSettings both = defaults;
        both.userName = "operador";
        both.password = "clave-usuario";
        both.dataSource = "Central";
        both.statementTimeout = 9;
        QTest::newRow("no file") << QString() << QString() << defaults << "";
        QTest::newRow("each key from where it is set")
            << "[database]\nuserName=operador\npassword=clave-usuario\nstatementTimeout=9\n"
            << "[database]\ndataSource=Central\nuserName=comun\npassword=clave-maquina\n"
            << both << "user";
        ConnectionSettings machineOnly = defaults;
        machineOnly.dataSource = "Central";
        machineOnly.password = "clave-maquina";
        QTest::newRow("the machine's password") << "[database]\n"
                                                << "[database]\ndataSource=Central\npassword=clave-maquina\n"
                                                << machineOnly << "machine";
        ConnectionSettings userOnly = defaults;
        userOnly.password = "clave-usuario";
        QTest::newRow("no machine's file") << "[database]\npassword=clave-usuario\n"
                                           << QString() << userOnly << "user";
        ConnectionSettings emptied = defaults;
        QTest::newRow("an empty password in the user's file still counts")
            << "[database]\npassword=\n"
            << "[database]\npassword=clave-maquina\n"
            << emptied << "user";
        ConnectionSettings badTimeout = defaults;
        badTimeout.statementTimeout = 12;
        QTest::newRow("a time-out the user's file spoils keeps the machine's")
            << "[database]\nstatementTimeout=ya\n"
            << "[database]\nstatementTimeout=12\n"
            << badTimeout << "";
    }
    void settingsFilesInTheirOrder()
    {
        QFETCH(QString, user);
        QFETCH(QString, machine);
        QFETCH(ConnectionSettings, expected);
        QFETCH(QString, passwordFile);
        QTemporaryDir dir;
        const QString userPath = dir.filePath("user.conf");
        const QString machinePath = dir.filePath("machine.conf");
        for (const auto& [path, text] :
            { std::pair { userPath, user }, std::pair { machinePath, machine } }) {
            if (text.isNull())
                continue;
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text.toUtf8());
        }
        const SettingsFromFiles read = connectionSettingsFromFiles({ userPath, machinePath });
        QCOMPARE(read.settings, expected);
        const QString expectedFile = passwordFile == "user" ? userPath
            : passwordFile == "machine"                     ? machinePath
                                                            : QString();
        QCOMPARE(read.passwordFile, expectedFile);
    }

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
                                     << "";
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
