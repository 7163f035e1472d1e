// Where start-up finds the account's password: the user's settings file, the machine's, then the
// desktop's keyring, a real Secret Service (gnome-keyring) on a private session bus that the test
// runs on (dbus-run-session); and "halvreton --set-password", the real program, storing it there.

#include "app/application.h"
#include "app/passwordstore.h"
#include "app/startup.h"
#include "data/connectionsettings.h"
#include "support/diagnosticrecorder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace halvreton;
using namespace std::chrono_literals;
using test::DiagnosticRecorder;

namespace {

const QString keyringPassword = QStringLiteral("llavero-de-prueba");
// What a slow machine may add to a bound before the wait counts as a hang.
constexpr qint64 marginMs = 2000;

bool secretServiceOnTheBus()
{
    QProcess ask;
    ask.start(QStringLiteral("dbus-send"),
        { "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
            "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets" });
    return ask.waitForFinished(5000) && ask.readAllStandardOutput().contains("boolean true");
}

void writeFile(const QString& path, const QByteArray& text, QFileDevice::Permissions permissions)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    QVERIFY(file.setPermissions(permissions));
}

// What start-up read, how long it took and what it said, the keyring asked with a bound.
struct StartUp {
    data::ConnectionSettings settings;
    qint64 ms;
    QStringList warnings;

    bool withinBound(std::chrono::milliseconds bound) const { return ms < bound.count() + marginMs; }
};

StartUp startUp(std::chrono::milliseconds bound)
{
    DiagnosticRecorder diagnostics;
    QElapsedTimer timer;
    timer.start();
    const data::ConnectionSettings settings = app::loadConnectionSettings(bound);
    return { settings, timer.elapsed(), diagnostics.warnings() };
}

constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto groupToo = ownerOnly | QFileDevice::ReadGroup;
constexpr auto everybody = groupToo | QFileDevice::ReadOther;

} // namespace

class TestCredentials : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QProcess m_keyring;

    QString userFile() const { return m_home.filePath("config/Halvreton/Halvreton.conf"); }
    QString machineFile() const { return m_home.filePath("etc-xdg/Halvreton/Halvreton.conf"); }

    // The Secret Service with a keyring of its own, unlocked with its password on standard input.
    bool startKeyring()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", m_home.filePath("data"));
        environment.insert("XDG_RUNTIME_DIR", m_home.filePath("run"));
        QDir().mkpath(m_home.filePath("run"));
        m_keyring.setProcessEnvironment(environment);
        m_keyring.start(
            QStringLiteral("gnome-keyring-daemon"), { "--foreground", "--unlock", "--components=secrets" });
        if (!m_keyring.waitForStarted())
            return false;
        m_keyring.write(keyringPassword.toUtf8());
        m_keyring.closeWriteChannel();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            if (secretServiceOnTheBus())
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    struct Command {
        int exitCode;
        QString output;
        QString errors;
    };
    // The real program with the test's settings folders, its standard input given.
    Command runProgram(const QStringList& arguments, const QByteArray& input)
    {
        QProcess program;
        program.start(qEnvironmentVariable("HALVRETON_PROGRAM"), arguments);
        if (!program.waitForStarted())
            return { -1, {}, {} };
        program.write(input);
        program.closeWriteChannel();
        if (!program.waitForFinished(30000))
            program.kill();
        return { program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromUtf8(program.readAllStandardOutput()),
            QString::fromUtf8(program.readAllStandardError()) };
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", m_home.filePath("etc-xdg").toLocal8Bit());
        QCOMPARE(app::settingsFilePaths(), (QStringList { userFile(), machineFile() }));
        QVERIFY2(!secretServiceOnTheBus(), "the test needs a session bus of its own (dbus-run-session)");
    }
    void cleanup()
    {
        QFile::remove(userFile());
        QFile::remove(machineFile());
        if (m_keyring.state() == QProcess::Running)
            ::kill(pid_t(m_keyring.processId()), SIGCONT);
    }
    void cleanupTestCase()
    {
        if (m_keyring.state() == QProcess::Running) {
            m_keyring.terminate();
            m_keyring.waitForFinished();
        }
    }

    // Runs first: nothing answers for the keyring on this bus yet.
    void withNoKeyringOnTheBusStartUpFallsThrough()
    {
        const StartUp started = startUp(3s);
        QVERIFY(started.withinBound(3s));
        QCOMPARE(started.settings.password, "");
        QCOMPARE(started.warnings.size(), 1);
        QVERIFY2(
            started.warnings.first().startsWith("no password is set for the account Belvora-v3.0.0@Orvik"),
            qPrintable(started.warnings.first()));
        QVERIFY(started.warnings.first().contains("halvreton --set-password"));
    }

    void setPasswordWithNoKeyringSaysSo()
    {
        const Command stored = runProgram({ "--set-password" }, "clave-nueva\n");
        QVERIFY(stored.exitCode != 0);
        QVERIFY2(stored.errors.contains("keyring did not store the password"), qPrintable(stored.errors));
        QVERIFY(!(stored.output + stored.errors).contains("clave-nueva"));
    }

    void setPasswordStoresItInTheKeyring()
    {
        QVERIFY(startKeyring());
        writeFile(machineFile(), "[database]\nuserName=operador\ndataSource=Central\n", everybody);
        const QString password = QStringLiteral("Clave de prueba;1}%1ñ");
        const Command stored = runProgram({ "--set-password" }, password.toUtf8() + "\n");
        QVERIFY2(stored.exitCode == 0, qPrintable(stored.errors));
        QVERIFY2(stored.output.contains("operador@Central") && stored.output.contains("keyring"),
            qPrintable(stored.output));
        QVERIFY(!(stored.output + stored.errors).contains(password));

        data::ConnectionSettings account;
        account.userName = "operador";
        account.dataSource = "Central";
        const app::KeyringAnswer answer = app::readStoredPassword(account, 3s);
        QCOMPARE(answer.password, std::optional<QString>(password));

        // Start-up finds it there when no file sets a password, under the account of the files.
        DiagnosticRecorder diagnostics;
        const data::ConnectionSettings settings = app::loadConnectionSettings(3s);
        QCOMPARE(settings.password, password);
        QCOMPARE(settings.userName, "operador");
        QVERIFY(diagnostics.warnings().isEmpty());

        // Another account of the same data source has none of it.
        writeFile(userFile(), "[database]\nuserName=otro\n", ownerOnly);
        QCOMPARE(app::loadConnectionSettings(3s).password, "");
    }

    // First found wins: the user's file, the machine's file, the keyring.
    void theSourcesInTheirOrder_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("machine");
        QTest::addColumn<QString>("password");
        QTest::newRow("the user's file") << QByteArray("[database]\npassword=de-usuario\n")
                                         << QByteArray("[database]\npassword=de-maquina\n") << "de-usuario";
        QTest::newRow("the machine's file")
            << QByteArray("[database]\nstatementTimeout=5\n")
            << QByteArray("[database]\npassword=de-maquina\n") << "de-maquina";
        QTest::newRow("the keyring") << QByteArray("[database]\nstatementTimeout=5\n") << QByteArray()
                                     << "del-llavero";
    }
    void theSourcesInTheirOrder()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, machine);
        QFETCH(QString, password);
        if (m_keyring.state() != QProcess::Running)
            QVERIFY(startKeyring());
        QVERIFY(app::storePassword(data::ConnectionSettings {}, "del-llavero", 5s).isEmpty());
        writeFile(userFile(), user, ownerOnly);
        if (!machine.isNull())
            writeFile(machineFile(), machine, groupToo);
        DiagnosticRecorder diagnostics;
        QCOMPARE(app::loadConnectionSettings(3s).password, password);
        QVERIFY(diagnostics.warnings().isEmpty());
    }

    void aKeyringThatDoesNotAnswerFallsThroughWithinTheBound()
    {
        if (m_keyring.state() != QProcess::Running)
            QVERIFY(startKeyring());
        QVERIFY(::kill(pid_t(m_keyring.processId()), SIGSTOP) == 0);
        const StartUp started = startUp(1s);
        QVERIFY(started.withinBound(1s));
        QCOMPARE(started.settings.password, "");
        QCOMPARE(started.warnings.size(), 1);
        QVERIFY2(started.warnings.first().contains("did not answer"), qPrintable(started.warnings.first()));
    }

    // A file that holds the password and can be read by others gets one warning; the program goes on.
    void aReadablePasswordFileIsNamed_data()
    {
        QTest::addColumn<bool>("usersOwn");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("permissions");
        QTest::addColumn<QString>("fix"); // empty when no warning is due
        const QByteArray withPassword = "[database]\npassword=x\n";
        QTest::newRow("user's, owner only") << true << withPassword << int(ownerOnly) << "";
        QTest::newRow("user's, group can read") << true << withPassword << int(groupToo) << "chmod 600";
        QTest::newRow("user's, everybody can read") << true << withPassword << int(everybody) << "chmod 600";
        QTest::newRow("user's, no password in it")
            << true << QByteArray("[database]\nuserName=y\n") << int(everybody) << "";
        QTest::newRow("machine's, its group can read") << false << withPassword << int(groupToo) << "";
        QTest::newRow("machine's, everybody can read")
            << false << withPassword << int(everybody) << "chmod 640";
    }
    void aReadablePasswordFileIsNamed()
    {
        QFETCH(bool, usersOwn);
        QFETCH(QByteArray, text);
        QFETCH(int, permissions);
        QFETCH(QString, fix);
        const QString path = usersOwn ? userFile() : machineFile();
        writeFile(path, text, QFileDevice::Permissions(permissions));
        DiagnosticRecorder diagnostics;
        app::loadConnectionSettings(1s);
        QStringList warnings = diagnostics.warnings();
        warnings.removeIf([](const QString& line) { return line.startsWith("no password is set"); });
        if (fix.isEmpty()) {
            QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
        } else {
            QCOMPARE(warnings.size(), 1);
            QVERIFY2(warnings.first().startsWith(path) && warnings.first().contains(fix + " " + path),
                qPrintable(warnings.first()));
        }
    }

    void aBlankAtAnEndOfThePasswordIsNamedAtStartUp()
    {
        writeFile(userFile(), "[database]\npassword=\" clave\"\n", ownerOnly);
        DiagnosticRecorder diagnostics;
        QCOMPARE(app::loadConnectionSettings(1s).password, " clave");
        QCOMPARE(diagnostics.warnings().size(), 1);
        QVERIFY(diagnostics.warnings().first().contains("database/password begins or ends with a blank"));
        const Command stored = runProgram({ "--set-password" }, " clave\n");
        QCOMPARE(stored.exitCode, 2);
    }

    void helpAndVersion()
    {
        const Command help = runProgram({ "--help" }, {});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.output.contains("--set-password"));
        const Command version = runProgram({ "--version" }, {});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.output.trimmed(), "Halvreton 3.0.0");
        const Command unknown = runProgram({ "--no-such-option" }, {});
        QVERIFY(unknown.exitCode != 0);
        QVERIFY(unknown.errors.contains("no-such-option"));
    }
};

int main(int argc, char** argv)
{
    halvreton::app::Application application(argc, argv);
    TestCredentials test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_credentials.moc"
