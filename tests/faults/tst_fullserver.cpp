// The program against a server with no room for it, as other desktops and the software that writes
// the histories leave it: the server's max_connections taken (1040), its max_user_connections for
// every account (1203), or the account's own (1226). Within the connect bound the operation waits and then
// runs, also on fewer connections than it would use; past the bound it ends in its usual box, and its line
// says why.

#include "app/application.h"
#include "data/dataerror.h"
#include "data/odbcbackend.h"
#include "data/resulttablemodel.h"
#include "lookup/terminallookup.h"
#include "report/firmwarereport.h"
#include "support/diagnosticrecorder.h"
#include "support/programonaterminal.h"
#include "support/sandbox.h"
#include "support/windowfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace halvreton;
using namespace std::chrono_literals;
using test::DiagnosticRecorder;
using test::MessageRecorder;
namespace sandbox = test::sandbox;

namespace {

enum class Full { Server, EveryAccount, Account };
enum class Operation { Lookup, WindowReport, ReportCommand };

const QString accountName = QStringLiteral("Belvora-v3.0.0");
const QString reportList = QStringLiteral("123\n401\n42\n0\n9999999\n");

QString program()
{
    return qEnvironmentVariable("HALVRETON_PROGRAM");
}

void limitAccount(int most)
{
    for (const char* host : { "localhost", "127.0.0.1" })
        sandbox::rootQuery(QStringLiteral("ALTER USER '%1'@'%2' WITH MAX_USER_CONNECTIONS %3")
                               .arg(accountName, QLatin1String(host))
                               .arg(most));
}

} // namespace

Q_DECLARE_METATYPE(Full)
Q_DECLARE_METATYPE(Operation)

class TestFullServer : public QObject {
    Q_OBJECT

    data::OdbcBackend m_backend;
    // The account's connections that the test holds, as other desktops would.
    std::vector<std::unique_ptr<data::BackendConnection>> m_held;
    QString m_maxConnections;
    QString m_maxUserConnections;
    QByteArray m_reference; // the report of the list, run alone
    QTemporaryDir m_configHome; // the sandbox's settings with a connect bound of 2 s

    // Takes the room the server has left: logins of the account until one is refused as full.
    bool fill(Full full)
    {
        switch (full) {
        case Full::Server:
            sandbox::rootQuery(QStringLiteral("SET GLOBAL max_connections=10"));
            break;
        case Full::EveryAccount:
            sandbox::rootQuery(QStringLiteral("SET GLOBAL max_user_connections=2"));
            break;
        case Full::Account:
            limitAccount(2);
            break;
        }
        for (int i = 0; i < 20; ++i) {
            try {
                m_held.push_back(m_backend.connect(sandbox::account()));
            } catch (const data::ServerFull&) {
                return !m_held.empty();
            }
        }
        return false;
    }

    test::ProgramRun reportCommand(const QString& configHome)
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
        return test::runWithPipes(program(), { "report" }, reportList.toUtf8(), 120000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(sandbox::start());
        QVERIFY(QFile::exists(program()));
        m_maxConnections = sandbox::rootQuery(QStringLiteral("SELECT @@GLOBAL.max_connections")).value(0);
        QVERIFY(!m_maxConnections.isEmpty());
        m_maxUserConnections
            = sandbox::rootQuery(QStringLiteral("SELECT @@GLOBAL.max_user_connections")).value(0);
        QVERIFY(!m_maxUserConnections.isEmpty());
        cleanup(); // what an interrupted run may have left
        const test::ProgramRun alone = reportCommand(sandbox::configHome());
        QVERIFY2(alone.exitCode == 0, qPrintable(alone.errors));
        m_reference = alone.output;
        QCOMPARE(m_reference.count('\n'), 1 + 4);

        QFile sandboxSettings(sandbox::configHome() + QStringLiteral("/Halvreton/Halvreton.conf"));
        QVERIFY(sandboxSettings.open(QIODevice::ReadOnly));
        QVERIFY(QDir(m_configHome.path()).mkpath("Halvreton"));
        QFile settings(m_configHome.filePath("Halvreton/Halvreton.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        settings.write(sandboxSettings.readAll() + "\nconnectTimeout=2\n");
    }
    void cleanup()
    {
        m_held.clear();
        sandbox::rootQuery(QStringLiteral("SET GLOBAL max_connections=") + m_maxConnections);
        sandbox::rootQuery(QStringLiteral("SET GLOBAL max_user_connections=") + m_maxUserConnections);
        limitAccount(0);
    }

    // The room comes back after a second and a half, well within the connect bound of 15 s: the
    // operation ends as it would have on an empty server. An account's room of two connections is
    // fewer than a lookup (three) or a report (four) would use.
    void aFullServerIsWaitedOut_data()
    {
        QTest::addColumn<Full>("full");
        QTest::addColumn<Operation>("operation");
        const std::pair<const char*, Full> fulls[] = { { "server full", Full::Server },
            { "every account full", Full::EveryAccount }, { "account full", Full::Account } };
        const std::pair<const char*, Operation> operations[]
            = { { "lookup", Operation::Lookup }, { "report in the window", Operation::WindowReport },
                  { "report command", Operation::ReportCommand } };
        for (const auto& [fullName, full] : fulls) {
            for (const auto& [operationName, operation] : operations)
                QTest::addRow("%s, %s", fullName, operationName) << full << operation;
        }
    }
    void aFullServerIsWaitedOut()
    {
        QFETCH(Full, full);
        QFETCH(Operation, operation);
        MessageRecorder messages;
        TFMain w(m_backend, sandbox::account());
        QVERIFY(test::showAndActivate(w));
        QCOMPARE(messages.texts(), QStringList());
        QVERIFY(fill(full));
        DiagnosticRecorder diagnostics;
        std::atomic_bool roomCame = false;
        std::thread roomComes([&] {
            std::this_thread::sleep_for(1500ms);
            m_held.clear();
            roomCame = true;
        });
        test::ProgramRun command { -1, {}, {} };
        switch (operation) {
        case Operation::Lookup:
            test::lookUp(w, 2, "350000000000300");
            break;
        case Operation::WindowReport:
            test::runReport(w, reportList);
            break;
        case Operation::ReportCommand:
            command = reportCommand(sandbox::configHome());
            break;
        }
        // It ended only once there was room: it waited.
        const bool waited = roomCame;
        roomComes.join();
        QVERIFY(waited);

        switch (operation) {
        case Operation::Lookup:
            QCOMPARE(messages.texts(), QStringList());
            QCOMPARE(w.DataSourHistLine->index(0, 0).data().toString(), "0000302");
            QCOMPARE(w.DataSourHistInicFirm->rowCount(), 1);
            QCOMPARE(w.DataSourHistPara->columnCount(), 48);
            break;
        case Operation::WindowReport:
            QCOMPARE(messages.texts(), QStringList { report::reportDoneMessage });
            QCOMPARE(w.MemoRepo->toPlainText().toUtf8(), m_reference);
            break;
        case Operation::ReportCommand:
            QVERIFY2(command.exitCode == 0, qPrintable(command.errors));
            QCOMPARE(command.output, m_reference);
            QCOMPARE(command.errors, QString());
            break;
        }
        QCOMPARE(diagnostics.warnings(), QStringList());
    }

    // A server that stays full past the connect bound (2 s here): the usual box or exit status, and a
    // line that says the server had no free connection for the account, with the driver's code.
    void aServerFullPastTheBoundFails_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("line");
        const QString why = QStringLiteral(
            "the server had no free connection for the account Belvora-v3.0.0 within 2 s (connecting to "
            "the data source Orvik failed: [");
        QTest::newRow("lookup") << Operation::Lookup << "lookup failed: QryHistLine: " + why;
        QTest::newRow("report in the window")
            << Operation::WindowReport << "report failed at IDE 0000000: QryAux: " + why;
        QTest::newRow("report command")
            << Operation::ReportCommand << "report failed at IDE 0000000: QryAux: " + why;
    }
    void aServerFullPastTheBoundFails()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, line);
        data::ConnectionSettings settings = sandbox::account();
        settings.connectTimeout = 2;
        MessageRecorder messages;
        TFMain w(m_backend, settings);
        QVERIFY(test::showAndActivate(w));
        QVERIFY(fill(Full::EveryAccount));
        DiagnosticRecorder diagnostics;
        QStringList lines;
        switch (operation) {
        case Operation::Lookup:
            test::lookUp(w, 1, "123");
            QCOMPARE(messages.texts(), QStringList { lookup::lookupFailureMessage });
            QCOMPARE(w.DataSourHistLine->rowCount(), 0);
            lines = diagnostics.warnings();
            break;
        case Operation::WindowReport:
            test::runReport(w, reportList);
            QCOMPARE(messages.texts(), QStringList { report::reportFailureMessage });
            lines = diagnostics.warnings();
            break;
        case Operation::ReportCommand: {
            const test::ProgramRun command = reportCommand(m_configHome.path());
            QCOMPARE(command.exitCode, 1);
            QCOMPARE(command.output, report::reportHeaderLine.toUtf8() + '\n');
            for (const QString& written : command.errors.split('\n')) {
                if (written.contains(" failed"))
                    lines.append(written);
            }
            break;
        }
        }
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(line) && lines.first().contains("1203"), qPrintable(lines.first()));
        QVERIFY(!lines.first().contains(sandbox::account().password));
    }
};

int main(int argc, char** argv)
{
    halvreton::app::Application application(argc, argv);
    TestFullServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fullserver.moc"
