// The real program's command line: its own commands, Qt's options for the window, and
// "halvreton --set-password" storing into a real Secret Service (gnome-keyring) on the test's private
// session bus (dbus-run-session), at a pipe and at a terminal.

#include "data/connectionsettings.h"
#include "settings/keyring.h"
#include "support/programonaterminal.h"
#include "support/testkeyring.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <sys/wait.h>

using namespace halvreton;
using namespace std::chrono_literals;

namespace {

QString program()
{
    return qEnvironmentVariable("HALVRETON_PROGRAM");
}

void writeFile(const QString& path, const QByteArray& text)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

using Command = test::ProgramRun;

// The real program with the test's settings folders, its standard input given.
Command run(const QStringList& arguments, const QByteArray& input = {})
{
    return test::runWithPipes(program(), arguments, input, 30000);
}

// The program with the test's settings folders, started as a window: what it says on standard error
// until its start-up lookup has failed (without a password it fails at once, and its box then waits
// for the user), and whether it was still running then.
struct WindowStart {
    bool running;
    QString errors;
};
WindowStart startWindowUntilTheLookupFails(const QStringList& arguments)
{
    QProcess window;
    window.start(program(), arguments);
    if (!window.waitForStarted())
        return { false, {} };
    QString errors;
    QElapsedTimer timer;
    timer.start();
    while (
        !errors.contains("lookup failed") && window.state() == QProcess::Running && timer.elapsed() < 20000) {
        window.waitForReadyRead(200);
        errors += QString::fromUtf8(window.readAllStandardError());
    }
    const bool running = window.state() == QProcess::Running;
    window.kill();
    window.waitForFinished();
    return { running, errors };
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    test::TestKeyring m_keyring { m_home.path() };

    QString userFile() const { return m_home.filePath("config/Halvreton/Halvreton.conf"); }
    QString machineFile() const { return m_home.filePath("etc-xdg/Halvreton/Halvreton.conf"); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(QFile::exists(program()));
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", m_home.filePath("etc-xdg").toLocal8Bit());
        QVERIFY2(
            !test::secretServiceOnTheBus(), "the test needs a session bus of its own (dbus-run-session)");
    }
    void cleanup()
    {
        QFile::remove(userFile());
        QFile::remove(machineFile());
    }

    void helpAndVersion()
    {
        const Command help = run({ "--help" });
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.output.contains("--set-password"));
        for (const char* version : { "--version", "-v" }) {
            const Command shown = run({ version });
            QCOMPARE(shown.exitCode, 0);
            QCOMPARE(shown.output.trimmed(), "Halvreton 3.0.0");
        }
        // The help, also where a command is asked for with it: nothing is read or stored.
        const Command helpFirst = run({ "--set-password", "--help" });
        QCOMPARE(helpFirst.exitCode, 0);
        QCOMPARE(helpFirst.output, help.output);
        // Qt's own options are listed as well with --help-all.
        const Command helpAll = run({ "--help-all" });
        QCOMPARE(helpAll.exitCode, 0);
        QVERIFY(helpAll.output.contains("--set-password"));
        QVERIFY(helpAll.output.size() > help.output.size());
        const Command unknown = run({ "--no-such-option" });
        QCOMPARE(unknown.exitCode, 1);
        QVERIFY2(unknown.errors.contains("halvreton: Unknown option 'no-such-option'.\n"),
            qPrintable(unknown.errors));
    }

    // Qt's own options for the window are single-dash words that hold an "h" or a "v": the window
    // opens with them (its start-up lookup runs), instead of the help or the version.
    void qtsOwnOptionsReachTheWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("-reverse") << QStringList { "-reverse" };
        QTest::newRow("-stylesheet") << QStringList { "-stylesheet", m_home.filePath("none.qss") };
        QTest::newRow("-platformtheme") << QStringList { "-platformtheme", "none" };
    }
    void qtsOwnOptionsReachTheWindow()
    {
        QFETCH(QStringList, arguments);
        const WindowStart started = startWindowUntilTheLookupFails(arguments);
        QVERIFY2(started.running && started.errors.contains("lookup failed"), qPrintable(started.errors));
        QVERIFY2(!started.errors.contains("Unknown option"), qPrintable(started.errors));
    }

    // With no password the start-up lookup sends no login, and the line says why.
    void noLoginWithoutAPassword()
    {
        const QString errors = startWindowUntilTheLookupFails({}).errors;
        QVERIFY2(errors.contains("lookup failed: QryHistLine: no password is set for the account "
                                 "Belvora-v3.0.0@Orvik"),
            qPrintable(errors));
        QVERIFY(errors.contains("no login is sent"));
    }

    void aPasswordAsAnArgumentIsRefused()
    {
        const Command refused = run({ "--set-password", "hunter2" }, "otra\n");
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.errors.contains("read from standard input only"), qPrintable(refused.errors));
        QVERIFY(!refused.errors.contains("no password given"));
        QVERIFY(!refused.errors.contains("hunter2"));
    }

    void withNoKeyringNothingIsStored()
    {
        const Command stored = run({ "--set-password" }, "clave-nueva\n");
        QCOMPARE(stored.exitCode, 1);
        QVERIFY2(stored.errors.contains("keyring did not store the password"), qPrintable(stored.errors));
        QVERIFY(!(QString::fromUtf8(stored.output) + stored.errors).contains("clave-nueva"));
    }

    // The password stored under the account the settings files name, as start-up resolves it; a
    // file that sets a password is named, since start-up then uses the file's.
    void storedInTheKeyring_data()
    {
        QTest::addColumn<QByteArray>("userFile");
        QTest::addColumn<bool>("fileWins");
        QTest::newRow("no password in a file") << QByteArray("[database]\nstatementTimeout=5\n") << false;
        QTest::newRow("the user's file sets one") << QByteArray("[database]\npassword=de-archivo\n") << true;
    }
    void storedInTheKeyring()
    {
        QFETCH(QByteArray, userFile);
        QFETCH(bool, fileWins);
        QVERIFY(m_keyring.start());
        writeFile(machineFile(), "[database]\nuserName=operador\ndataSource=Central\n");
        writeFile(this->userFile(), userFile);
        const QString password = QStringLiteral("Clave de prueba;1}%1ñ");
        const Command stored = run({ "--set-password" }, password.toUtf8() + "\n");
        QVERIFY2(stored.exitCode == 0, qPrintable(stored.errors));
        QVERIFY2(stored.output.contains("operador@Central") && stored.output.contains("keyring"),
            stored.output.constData());
        QVERIFY(!(QString::fromUtf8(stored.output) + stored.errors).contains(password));
        QCOMPARE(
            stored.errors.contains(this->userFile() + " sets a password, which the program uses instead"),
            fileWins);

        data::ConnectionSettings account;
        account.userName = "operador";
        account.dataSource = "Central";
        QCOMPARE(settings::readStoredPassword(account, 3s).password, std::optional<QString>(password));
    }

    void aBlankAtAnEndIsRefused()
    {
        const Command stored = run({ "--set-password" }, " clave\n");
        QCOMPARE(stored.exitCode, 2);
        QVERIFY(stored.errors.contains("begins or ends with a blank"));
    }

    // At a terminal: the prompt shows there even with standard error sent elsewhere, the typed
    // characters do not, and Ctrl-C gives the terminal its echo back.
    void theTerminalGetsItsEchoBack_data()
    {
        QTest::addColumn<bool>("errorsToNowhere");
        QTest::newRow("standard error on the terminal") << false;
        QTest::newRow("standard error redirected") << true;
    }
    void theTerminalGetsItsEchoBack()
    {
        QFETCH(bool, errorsToNowhere);
        test::ProgramOnATerminal terminal(program(), { "--set-password" }, { {}, errorsToNowhere });
        QVERIFY(terminal.started());
        QVERIFY(terminal.echoes());
        const QByteArray shown = terminal.readUntil("Password of Belvora-v3.0.0@Orvik: ", 10000);
        QVERIFY2(shown.contains("Password of Belvora-v3.0.0@Orvik: "), shown.constData());
        QVERIFY(!terminal.echoes());
        QVERIFY(terminal.type("secre"));
        QVERIFY(terminal.type("\x03"));
        const int status = terminal.waitStatus(10000);
        QVERIFY(status != -1);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
        QVERIFY(terminal.echoes());
        QVERIFY(!terminal.readUntil("secre", 200).contains("secre"));
    }

    // The process keeps no core file of itself: a crash while the password is in memory leaves none.
    void noCoreFile()
    {
        QProcess waiting;
        waiting.start(program(), { "--set-password" });
        QVERIFY(waiting.waitForStarted());
        QFile limits(QStringLiteral("/proc/%1/limits").arg(waiting.processId()));
        QString text;
        QTRY_VERIFY_WITH_TIMEOUT(limits.open(QIODevice::ReadOnly)
                && (text = QString::fromLatin1(limits.readAll()), limits.close(), true)
                && text.contains(QRegularExpression("Max core file size\\s+0\\s")),
            5000);
        waiting.closeWriteChannel();
        QVERIFY(waiting.waitForFinished());
    }
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    TestCommandLine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_commandline.moc"
