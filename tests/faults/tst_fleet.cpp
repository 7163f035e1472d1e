// Many desktops on one server, as a site runs the program: forty windows started together against a
// server with sixty connections, then twenty report commands side by side while the windows stay
// open. Real program processes, each with its own connections, against the sandbox.

#include "support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/prctl.h>
#include <vector>

using namespace halvreton;
namespace sandbox = test::sandbox;

namespace {

constexpr int desktops = 40;
constexpr int reports = 20;
constexpr int serverConnections = 60;

QString program()
{
    return qEnvironmentVariable("HALVRETON_PROGRAM");
}

// The sandbox's settings, with a connect bound that two busy cores starting sixty processes cannot
// use up before a full server has room again.
QString fleetConfigHome()
{
    static QTemporaryDir folder;
    static const bool written = [] {
        QFile sandboxSettings(sandbox::configHome() + QStringLiteral("/Halvreton/Halvreton.conf"));
        QFile settings(folder.filePath("Halvreton/Halvreton.conf"));
        return sandboxSettings.open(QIODevice::ReadOnly) && QDir(folder.path()).mkpath("Halvreton")
            && settings.open(QIODevice::WriteOnly)
            && settings.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            && settings.write(sandboxSettings.readAll() + "\nconnectTimeout=60\n") > 0;
    }();
    return written ? folder.path() : QString();
}

// A program process of the test's own, ended with the test also where the test itself is ended
// (a time-out kills it): forty windows would stay otherwise, each waiting for its box to be closed.
std::unique_ptr<QProcess> programProcess()
{
    auto process = std::make_unique<QProcess>();
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    return process;
}

QProcessEnvironment programEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", fleetConfigHome());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

// How many logins the server has refused for want of a free connection since it started.
int loginsRefusedAsFull()
{
    return sandbox::rootQuery(QStringLiteral("SHOW GLOBAL STATUS LIKE 'Connection_errors_max_connections'"))
        .value(0)
        .section(u'\t', 1)
        .toInt();
}

// The start-up lookups that reached the server since `from`: each window's runs one line-history
// placeholder row (which the server's log may also show being prepared).
int startUpsSent(qint64 from)
{
    static const QRegularExpression ran(
        QStringLiteral(" (Query|Execute)\\tSELECT \"-\" AS IDE, \"-\" AS Line"));
    return int(sandbox::generalLog(from).count(ran));
}

} // namespace

class TestFleet : public QObject {
    Q_OBJECT

    QString m_maxConnections;
    std::vector<std::unique_ptr<QProcess>> m_windows;
    QByteArray m_list;
    QByteArray m_reference; // the report of the list, run alone

    std::unique_ptr<QProcess> startReport()
    {
        std::unique_ptr<QProcess> process = programProcess();
        process->setProcessEnvironment(programEnvironment());
        process->start(program(), { "report" });
        process->write(m_list);
        process->closeWriteChannel();
        return process;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(sandbox::start());
        QVERIFY(QFile::exists(program()));
        QVERIFY(!fleetConfigHome().isEmpty());
        m_maxConnections = sandbox::rootQuery(QStringLiteral("SELECT @@GLOBAL.max_connections")).value(0);
        QVERIFY(!m_maxConnections.isEmpty());
        // Three hundred generated terminals and the hand-made ones: long enough for the reports to
        // overlap.
        const QStringList ides = sandbox::rootQuery(QStringLiteral(
            "SELECT DISTINCT IDE FROM orvik.HistLine WHERE IDE >= 1000000 ORDER BY IDE LIMIT 300"));
        QCOMPARE(ides.size(), 300);
        m_list = (ides.join('\n') + "\n123\n401\n42\n0\n9999999\n").toUtf8();
        const std::unique_ptr<QProcess> alone = startReport();
        QVERIFY(alone->waitForFinished(60000));
        QCOMPARE(alone->exitCode(), 0);
        m_reference = alone->readAllStandardOutput();
        QVERIFY(m_reference.count('\n') > 200);
    }
    void cleanup()
    {
        for (const std::unique_ptr<QProcess>& window : m_windows) {
            window->kill();
            window->waitForFinished(10000);
        }
        m_windows.clear();
        sandbox::rootQuery(QStringLiteral("SET GLOBAL max_connections=") + m_maxConnections);
    }

    void fortyDesktopsAndTwentyReportsShareSixtyConnections()
    {
        sandbox::rootQuery(QStringLiteral("SET GLOBAL max_connections=%1").arg(serverConnections));
        const qint64 logStart = sandbox::generalLogSize();
        const int refusedBefore = loginsRefusedAsFull();
        for (int i = 0; i < desktops; ++i) {
            std::unique_ptr<QProcess> window = programProcess();
            window->setProcessEnvironment(programEnvironment());
            window->start(program(), {});
            m_windows.push_back(std::move(window));
        }
        // Every window either got through its start-up or showed its box, which writes its reason
        // first; the box then waits for a click that never comes.
        QString boxes;
        const auto failures = [&] {
            for (const std::unique_ptr<QProcess>& window : m_windows)
                boxes += QString::fromLocal8Bit(window->readAllStandardError());
            return int(boxes.count(QStringLiteral("lookup failed")));
        };
        QTRY_VERIFY_WITH_TIMEOUT(startUpsSent(logStart) + failures() >= desktops, 240000);
        QVERIFY2(failures() == 0, qPrintable(boxes));
        QCOMPARE(startUpsSent(logStart), desktops);
        for (const std::unique_ptr<QProcess>& window : m_windows)
            QCOMPARE(window->state(), QProcess::Running);
        // Nobody works: no window holds a connection.
        QTRY_COMPARE_WITH_TIMEOUT(sandbox::accountConnections(), 0, 15000);

        std::vector<std::unique_ptr<QProcess>> running;
        for (int i = 0; i < reports; ++i)
            running.push_back(startReport());
        for (const std::unique_ptr<QProcess>& report : running) {
            QVERIFY(report->waitForFinished(120000));
            const QString errors = QString::fromLocal8Bit(report->readAllStandardError());
            QVERIFY2(
                report->exitStatus() == QProcess::NormalExit && report->exitCode() == 0, qPrintable(errors));
            QCOMPARE(report->readAllStandardOutput(), m_reference);
        }
        QVERIFY2(failures() == 0, qPrintable(boxes));
        QTRY_COMPARE_WITH_TIMEOUT(sandbox::accountConnections(), 0, 15000);
        // How often the server was full meanwhile, for the test's log: it depends on the machine.
        qInfo("logins the server refused as full, and that were waited out: %d",
            loginsRefusedAsFull() - refusedBefore);
    }
};

QTEST_GUILESS_MAIN(TestFleet)
#include "tst_fleet.moc"
