// The settings files as a person writes them in an editor, in the order they count, and what in them
// the user is told about.

#include "settings/settingsfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using halvreton::data::ConnectionSettings;
using namespace halvreton::settings;

Q_DECLARE_METATYPE(halvreton::data::ConnectionSettings)

namespace {

bool writeFile(const QString& path, const QByteArray& text, QFileDevice::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return false;
    file.close();
    return !permissions || file.setPermissions(permissions);
}

constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto groupToo = ownerOnly | QFileDevice::ReadGroup;
constexpr auto everybody = groupToo | QFileDevice::ReadOther;

} // namespace

class TestSettingsFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Named after the program, also before (or without) an application name: the benchmark and the
    // command line ask before any application object exists.
    void thePathsNameTheProgram()
    {
        QVERIFY(QCoreApplication::applicationName() != "Halvreton");
        const QStringList paths = settingsFilePaths();
        QVERIFY(!paths.isEmpty());
        const QString file = QDir::toNativeSeparators("/Halvreton/Halvreton.conf");
        for (const QString& path : paths)
            QVERIFY2(path.endsWith(file) && !path.contains(QDir::toNativeSeparators("//")), qPrintable(path));
    }

    void noFileGivesTheProgramsOwnValues()
    {
        const ConnectionSettings settings
            = connectionSettingsFromFiles({ "/nonexistent/Halvreton.conf" }).settings;
        QCOMPARE(settings.dataSource, "Orvik");
        QCOMPARE(settings.userName, "Belvora-v3.0.0");
        // The program holds no password of its own.
        QCOMPARE(settings.password, "");
        QCOMPARE(settings.connectTimeout, 15);
        QCOMPARE(settings.statementTimeout, 30);
        QCOMPARE(connectionSettingsFromText(""), settings);
    }

#ifndef Q_OS_WIN
    // The user's file is where Qt's own settings keep the program's (Windows keeps those in the
    // registry instead).
    void theUsersFileIsWhereQtKeepsSettings()
    {
        QCOMPARE(settingsFilePaths().value(0), QSettings("Halvreton", "Halvreton").fileName());
    }
#endif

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

    // How the program uses its connections: each setting within its range, or its default.
    void connectionPolicy_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("idleTimeout");
        QTest::addColumn<int>("reportConnections");
        QTest::newRow("none") << "[database]\n" << 30 << 4;
        QTest::newRow("both") << "[database]\nidleTimeout=120\nreportConnections=2\n" << 120 << 2;
        QTest::newRow("one connection") << "[database]\nreportConnections=1\n" << 30 << 1;
        QTest::newRow("a day") << "[database]\nidleTimeout=86400\n" << 86400 << 4;
        QTest::newRow("beyond their ranges") << "[database]\nidleTimeout=86401\nreportConnections=5\n"
                                             << 30 << 4;
        QTest::newRow("zero") << "[database]\nidleTimeout=0\nreportConnections=0\n" << 30 << 4;
        QTest::newRow("words") << "[database]\nidleTimeout=un minuto\nreportConnections=cuatro\n" << 30 << 4;
        QTest::newRow("another group") << "[other]\nidleTimeout=5\n" << 30 << 4;
    }
    void connectionPolicy()
    {
        QFETCH(QString, text);
        QFETCH(int, idleTimeout);
        QFETCH(int, reportConnections);
        const halvreton::data::ConnectionPolicy policy = connectionPolicyFromText(text);
        QCOMPARE(policy.idleTimeout, idleTimeout);
        QCOMPARE(policy.reportConnections, reportConnections);
        // None of them is what a connection is made with.
        QCOMPARE(connectionSettingsFromText(text), connectionSettingsFromText(""));
    }

    // The user's file over the machine's, key by key, as for the connection.
    void connectionPolicyFromTheFiles()
    {
        QTemporaryDir dir;
        const QString user = dir.filePath("user.conf");
        const QString machine = dir.filePath("machine.conf");
        QVERIFY(writeFile(user, "[database]\nreportConnections=1\n", ownerOnly));
        QVERIFY(writeFile(machine, "[database]\nidleTimeout=90\nreportConnections=3\n", ownerOnly));
        const halvreton::data::ConnectionPolicy policy
            = connectionSettingsFromFiles({ user, machine }).policy;
        QCOMPARE(policy.idleTimeout, 90);
        QCOMPARE(policy.reportConnections, 1);
    }

    // The encryption's settings; a switch mistyped by hand requires encryption, and says so.
    void encryption_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<bool>("required");
        QTest::addColumn<bool>("warned");
        QTest::newRow("none") << QByteArray("[database]\n") << ""
                              << "" << false << false;
        QTest::newRow("a file with blanks and a semicolon")
            << QByteArray("[database]\ntlsCaFile=C:\\Sites\\Norte; CA\\ca.pem\n")
            << "C:\\Sites\\Norte; CA\\ca.pem"
            << "" << false << false;
        QTest::newRow("fingerprint") << QByteArray("[database]\ntlsFingerprint = FD:41:96\n") << ""
                                     << "FD:41:96" << false << false;
        QTest::newRow("required") << QByteArray("[database]\ntlsRequired=true\n") << ""
                                  << "" << true << false;
        QTest::newRow("required, yes") << QByteArray("[database]\ntlsRequired=Yes\n") << ""
                                       << "" << true << false;
        QTest::newRow("not required") << QByteArray("[database]\ntlsRequired=false\n") << ""
                                      << "" << false << false;
        QTest::newRow("off") << QByteArray("[database]\ntlsRequired=0\n") << ""
                             << "" << false << false;
        QTest::newRow("mistyped") << QByteArray("[database]\ntlsRequired=flase\n") << ""
                                  << "" << true << true;
        QTest::newRow("empty") << QByteArray("[database]\ntlsRequired=\n") << ""
                               << "" << true << true;
    }
    void encryption()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, caFile);
        QFETCH(QString, fingerprint);
        QFETCH(bool, required);
        QFETCH(bool, warned);
        QTemporaryDir dir;
        const QString path = dir.filePath("user.conf");
        QVERIFY(writeFile(path, text, ownerOnly));
        const SettingsFromFiles read = connectionSettingsFromFiles({ path });
        QCOMPARE(read.settings.tlsCaFile, caFile);
        QCOMPARE(read.settings.tlsFingerprint, fingerprint);
        QCOMPARE(read.settings.tlsRequired, required);
        QCOMPARE(read.warnings.size(), warned ? 1 : 0);
        if (warned)
            QVERIFY2(read.warnings.first().startsWith(path + ": the setting database/tlsRequired="),
                qPrintable(read.warnings.first()));
    }

    // A user's file cannot take away what the machine's file asks for; it can name its own authority.
    void encryptionOverTwoFiles()
    {
        QTemporaryDir dir;
        const QString user = dir.filePath("user.conf");
        const QString machine = dir.filePath("machine.conf");
        QVERIFY(writeFile(machine,
            "[database]\ntlsCaFile=/etc/orvik/ca.pem\ntlsFingerprint=AB\ntlsRequired=true\n", ownerOnly));
        QVERIFY(writeFile(user, "[database]\ntlsCaFile=\ntlsFingerprint=\ntlsRequired=false\n", ownerOnly));
        ConnectionSettings read = connectionSettingsFromFiles({ user, machine }).settings;
        QCOMPARE(read.tlsCaFile, "/etc/orvik/ca.pem");
        QCOMPARE(read.tlsFingerprint, "AB");
        QVERIFY(read.tlsRequired);
        QVERIFY(writeFile(user, "[database]\ntlsCaFile=/home/ana/ca.pem\n", ownerOnly));
        read = connectionSettingsFromFiles({ user, machine }).settings;
        QCOMPARE(read.tlsCaFile, "/home/ana/ca.pem");
        QVERIFY(read.asksForTls());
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
        const ConnectionSettings read = connectionSettingsFromFiles({ path }).settings;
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
        ConnectionSettings machineOnlyPassword = defaults;
        machineOnlyPassword.password = "clave-maquina";
        ConnectionSettings userOnly = defaults;
        userOnly.password = "clave-usuario";
        QTest::newRow("no machine's file") << "[database]\npassword=clave-usuario\n"
                                           << QString() << userOnly << "user";
        QTest::newRow("an empty password in the user's file sets none")
            << "[database]\npassword=\n"
            << "[database]\npassword=clave-maquina\n"
            << machineOnlyPassword << "machine";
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

    // A file that exists but cannot be read is named, not taken for a missing one.
    void anUnreadableFileIsNamed_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("no permission to read") << false;
        QTest::newRow("a folder in its place") << true;
    }
    void anUnreadableFileIsNamed()
    {
        QFETCH(bool, folder);
        QTemporaryDir dir;
        const QString user = dir.filePath("user.conf");
        const QString machine = dir.filePath("machine.conf");
        QVERIFY(writeFile(user, "[database]\nuserName=propio\n", ownerOnly));
        if (folder) {
            QVERIFY(QDir().mkpath(machine));
        } else {
            QVERIFY(writeFile(machine, "[database]\npassword=clave\n", QFileDevice::WriteOwner));
            if (QFile(machine).open(QIODevice::ReadOnly))
                QSKIP("this user reads every file (root)");
        }
        const SettingsFromFiles read = connectionSettingsFromFiles({ user, machine });
        QCOMPARE(read.settings.userName, "propio");
        QCOMPARE(read.settings.password, "");
        QCOMPARE(read.warnings.size(), 1);
        QVERIFY2(
            read.warnings.first().startsWith(machine + " cannot be read"), qPrintable(read.warnings.first()));
    }

    // Every file that holds a password is checked, also one whose password another file overrides; a
    // file without one, or the machine's file readable by its group, is not named. An empty password
    // setting is named as well, since it counts as none.
    void whatTheUserIsTold_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<int>("userPermissions");
        QTest::addColumn<QByteArray>("machine");
        QTest::addColumn<int>("machinePermissions");
        QTest::addColumn<QStringList>("told"); // the start of each line: "user:" or "machine:" and its words
        const QByteArray password = "[database]\npassword=x\n";
        const QByteArray none = "[database]\nuserName=y\n";
        const QByteArray empty = "[database]\npassword=\n";
        QTest::newRow("user's, owner only")
            << password << int(ownerOnly) << none << int(everybody) << QStringList {};
#ifdef Q_OS_UNIX
        QTest::newRow("user's, group can read")
            << password << int(groupToo) << none << int(everybody) << QStringList { "user: chmod 600" };
        QTest::newRow("user's, everybody can read")
            << password << int(everybody) << none << int(everybody) << QStringList { "user: chmod 600" };
        QTest::newRow("user's, no password in it")
            << none << int(everybody) << none << int(everybody) << QStringList {};
        QTest::newRow("machine's, its group can read")
            << none << int(ownerOnly) << password << int(groupToo) << QStringList {};
        QTest::newRow("machine's, everybody can read")
            << none << int(ownerOnly) << password << int(everybody) << QStringList { "machine: chmod 640" };
        QTest::newRow("both hold one, both readable")
            << password << int(groupToo) << password << int(everybody)
            << QStringList { "user: chmod 600", "machine: chmod 640" };
#endif
#ifdef Q_OS_WIN
        // Every user of the computer can read the machine's folder under ProgramData.
        QTest::newRow("machine's on Windows") << none << int(ownerOnly) << password << int(ownerOnly)
                                              << QStringList { "machine: each user's Credential Manager" };
        QTest::newRow("an empty password")
            << empty << int(ownerOnly) << password << int(groupToo)
            << QStringList { "user: sets an empty password", "machine: each user's Credential Manager" };
#else
        QTest::newRow("an empty password") << empty << int(ownerOnly) << password << int(groupToo)
                                           << QStringList { "user: sets an empty password" };
#endif
    }
    void whatTheUserIsTold()
    {
        QFETCH(QByteArray, user);
        QFETCH(int, userPermissions);
        QFETCH(QByteArray, machine);
        QFETCH(int, machinePermissions);
        QFETCH(QStringList, told);
        QTemporaryDir dir;
        const QString userPath = dir.filePath("user.conf");
        const QString machinePath = dir.filePath("machine.conf");
        QVERIFY(writeFile(userPath, user, QFileDevice::Permissions(userPermissions)));
        QVERIFY(writeFile(machinePath, machine, QFileDevice::Permissions(machinePermissions)));
        const QStringList warnings = connectionSettingsFromFiles({ userPath, machinePath }).warnings;
        QCOMPARE(warnings.size(), told.size());
        for (qsizetype i = 0; i < told.size(); ++i) {
            const QString path = told.at(i).startsWith("user:") ? userPath : machinePath;
            const QString words = told.at(i).section(": ", 1);
            QVERIFY2(warnings.at(i).startsWith(path) && warnings.at(i).contains(words),
                qPrintable(warnings.at(i)));
            if (words.startsWith("chmod"))
                QVERIFY2(warnings.at(i).contains(words + " " + path), qPrintable(warnings.at(i)));
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsFiles)
#include "tst_settingsfiles.moc"
