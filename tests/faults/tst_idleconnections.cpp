// The window against connections the server closed while the program sat idle (the server's
// wait_timeout, a restart, a host that forgot them) and against a server that is gone, over the
// sandbox's Unix socket and over its TCP port: a closed connection is renewed without a box, a gone
// server still gets its box, and every failure leaves one diagnostic line.

#include "app/application.h"
#include "app/keyedit.h"
#include "app/verdictlabel.h"
#include "data/connectionsettings.h"
#include "data/odbcbackend.h"
#include "data/queryobject.h"
#include "data/queryset.h"
#include "data/resulttablemodel.h"
#include "report/firmwarereport.h"
#include "support/diagnosticrecorder.h"
#include "support/forgetfulrelay.h"
#include "support/sandbox.h"
#include "support/windowfixture.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <memory>
#include <utility>

using namespace halvreton;
using namespace std::chrono_literals;
using test::DiagnosticRecorder;
using test::lookUp;
using test::MessageRecorder;
using test::runReport;
namespace sandbox = test::sandbox;

namespace {

const QString lookupFailed = QStringLiteral("Se produjo un error durante la consulta.");
const QString accountPassword = sandbox::account().password;
// The sandbox's TCP port, reached through a relay that can forget its connections.
const QString relayDataSource = QStringLiteral("OrvikRelay");

enum class Fault { IdlePastWaitTimeout, Restarted, HostForgotTheConnection };
enum class Operation { Lookup, Report };

// One entry of the server's general log: the connection's thread, the command and its argument
// (a statement may run over several lines).
struct LogEntry {
    int thread;
    QString command;
    QString argument;
};

QList<LogEntry> logEntries(qint64 from)
{
    // An entry may begin with the time, whose hour has no leading zero: "261214  0:04:44".
    static const QRegularExpression head(
        QStringLiteral("^(?:\\d{6} +[\\d:]{7,8})?\\s+(\\d+) (\\w[\\w ]*)\\t(.*)$"));
    QList<LogEntry> entries;
    for (const QString& line : sandbox::generalLog(from).split(u'\n')) {
        const QRegularExpressionMatch match = head.match(line);
        if (match.hasMatch())
            entries.append({ match.captured(1).toInt(), match.captured(2), match.captured(3) });
        else if (!entries.isEmpty())
            entries.last().argument += u'\n' + line;
    }
    return entries;
}

// What the program's account did since `from`: the threads it connected and the statements it ran.
struct AccountActivity {
    QSet<int> connected;
    QList<LogEntry> statements;
};

AccountActivity accountActivity(qint64 from)
{
    AccountActivity activity;
    for (const LogEntry& entry : logEntries(from)) {
        if (entry.command == u"Connect" && entry.argument.startsWith(u"Belvora-v3.0.0@"))
            activity.connected.insert(entry.thread);
        else if ((entry.command == u"Execute" || entry.command == u"Query")
            && entry.argument.startsWith(u"SELECT"))
            activity.statements.append(entry);
    }
    return activity;
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Operation)

class TestIdleConnections : public QObject {
    Q_OBJECT

    QString m_waitTimeout;
    QTemporaryDir m_odbcDir;
    std::unique_ptr<test::ForgetfulRelay> m_relay;

    // The server closes every connection of the program that has been idle for two seconds.
    void closeIdleConnectionsSoon() { sandbox::rootQuery(QStringLiteral("SET GLOBAL wait_timeout=2")); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(sandbox::start());
        const QStringList waitTimeout = sandbox::rootQuery(QStringLiteral("SELECT @@GLOBAL.wait_timeout"));
        QCOMPARE(waitTimeout.size(), 1);
        m_waitTimeout = waitTimeout.first();

        // The sandbox's data sources, and one more whose server is the relay.
        m_relay = std::make_unique<test::ForgetfulRelay>(sandbox::tcpPort());
        QVERIFY(m_relay->isListening());
        QFile sandboxIni(qEnvironmentVariable("ODBCINI"));
        QVERIFY(sandboxIni.open(QIODevice::ReadOnly));
        QFile ini(m_odbcDir.filePath("odbc.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(sandboxIni.readAll());
        ini.write(QStringLiteral(
            "\n[%1]\nDriver=MariaDB Unicode\nSERVER=127.0.0.1\nPORT=%2\nDATABASE=orvik\nNO_SSPS=1\n")
                      .arg(relayDataSource)
                      .arg(m_relay->port())
                      .toUtf8());
        ini.close();
        qputenv("ODBCINI", ini.fileName().toLocal8Bit());
    }
    void cleanup()
    {
        m_relay->forgetIdleConnectionsSilently(0ms);
        QVERIFY(sandbox::start());
        sandbox::rootQuery(QStringLiteral("SET GLOBAL wait_timeout=") + m_waitTimeout);
        sandbox::rootQuery(QStringLiteral("RENAME TABLE orvik.HistInicFirmAparte TO orvik.HistInicFirm"));
    }

    void anIdleLookupConnectsAgainWithoutABox_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("ide");
        QTest::addColumn<int>("statements"); // each on a query object of its own
        // On the three views' connections: the search for the terminal goes on the line view's.
        QTest::newRow("Línea") << 0 << "910000123"
                               << "0000123" << 3;
        QTest::newRow("IDE") << 1 << "123"
                             << "0000123" << 3;
        QTest::newRow("IMEI") << 2 << "350000000000300"
                              << "0000302" << 4;
        QTest::newRow("SIM") << 3 << "8934000000000000300"
                             << "0000302" << 4;
    }
    void anIdleLookupConnectsAgainWithoutABox()
    {
        QFETCH(int, kind);
        QFETCH(QString, key);
        QFETCH(QString, ide);
        QFETCH(int, statements);
        closeIdleConnectionsSoon();
        data::OdbcBackend backend;
        MessageRecorder messages;
        TFMain w(backend, sandbox::account());
        QVERIFY(test::showAndActivate(w));
        lookUp(w, kind, key);
        QVERIFY(messages.messages.isEmpty());

        QTRY_COMPARE_WITH_TIMEOUT(sandbox::accountConnections(), 0, 20000);
        DiagnosticRecorder diagnostics;
        const qint64 logStart = sandbox::generalLogSize();
        lookUp(w, kind, key);
        QVERIFY(messages.messages.isEmpty());
        QCOMPARE(w.DataSourHistLine->index(0, 0).data().toString(), ide);
        QCOMPARE(w.DataSourHistInicFirm->rowCount(), 1);
        QCOMPARE(w.DataSourHistPara->columnCount(), 48);

        // Each statement reached the server once, on a connection made after the idle time.
        QTRY_COMPARE_WITH_TIMEOUT(accountActivity(logStart).statements.size(), statements, 5000);
        const AccountActivity activity = accountActivity(logStart);
        const int connections = 3;
        QCOMPARE(activity.connected.size(), connections);
        QSet<QString> distinct;
        for (const LogEntry& statement : activity.statements) {
            QVERIFY(activity.connected.contains(statement.thread));
            distinct.insert(statement.argument);
        }
        QCOMPARE(distinct.size(), statements);
        // One line for support for each renewed connection, and no failure.
        QCOMPARE(diagnostics.infosBesideLogins().size(), connections);
        for (const QString& line : diagnostics.infosBesideLogins())
            QVERIFY2(line.contains("2006") && line.contains("connecting again"), qPrintable(line));
        QVERIFY(diagnostics.warnings().isEmpty());
    }

    // However the driver comes to notice a connection the server dropped while it was not in use, the
    // statement goes once more on a new connection, without a box: each statement reaches the server
    // once, and the support line names how the driver found the connection dropped.
    void aDroppedConnectionIsRenewedWithoutABox_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("dataSource");
        QTest::addColumn<QString>("foundBy"); // the driver's native errors that may tell of it
        // Which one tells of a closed connection depends on the transport and on timing.
        const QString anyOfThem = QStringLiteral("2006|2013|5014");
        const std::pair<const char*, Fault> faults[] = {
            { "idle past wait_timeout", Fault::IdlePastWaitTimeout },
            { "server restarted", Fault::Restarted },
        };
        const std::pair<const char*, Operation> operations[] = {
            { "lookup", Operation::Lookup },
            { "report", Operation::Report },
        };
        const std::pair<const char*, QString> transports[] = {
            { "socket", sandbox::socketDataSource },
            { "TCP", sandbox::tcpDataSource },
        };
        for (const auto& [faultName, fault] : faults) {
            for (const auto& [operationName, operation] : operations) {
                for (const auto& [transportName, dataSource] : transports) {
                    QTest::addRow("%s, %s, %s", faultName, operationName, transportName)
                        << fault << operation << dataSource << anyOfThem;
                }
            }
        }
        // The statement went out, and the host that had forgotten the connection answered with a reset.
        QTest::newRow("host forgot the connection, lookup, TCP")
            << Fault::HostForgotTheConnection << Operation::Lookup << relayDataSource << "2013";
    }
    void aDroppedConnectionIsRenewedWithoutABox()
    {
        QFETCH(Fault, fault);
        QFETCH(Operation, operation);
        QFETCH(QString, dataSource);
        QFETCH(QString, foundBy);
        if (fault == Fault::IdlePastWaitTimeout)
            closeIdleConnectionsSoon();
        data::ConnectionSettings settings = sandbox::account();
        settings.dataSource = dataSource;
        data::OdbcBackend backend;
        MessageRecorder messages;
        TFMain w(backend, settings);
        QVERIFY(test::showAndActivate(w));
        // The same operation before and after: every query object it uses holds a connection.
        const bool lookup = operation == Operation::Lookup;
        const auto operate = [&] { lookup ? lookUp(w, 2, "350000000000300") : runReport(w, "123\n401\n42"); };
        const QStringList answered = lookup ? QStringList {} : QStringList { report::reportDoneMessage };
        operate();
        QCOMPARE(messages.texts(), answered);
        const QString verdict = w.LblActu->text();
        const QString report = w.MemoRepo->toPlainText();

        switch (fault) {
        case Fault::IdlePastWaitTimeout:
            QTRY_COMPARE_WITH_TIMEOUT(sandbox::accountConnections(), 0, 20000);
            break;
        case Fault::Restarted:
            QVERIFY(sandbox::stop());
            QVERIFY(sandbox::start());
            break;
        case Fault::HostForgotTheConnection:
            m_relay->forgetConnections();
            break;
        }
        messages.messages.clear();
        DiagnosticRecorder diagnostics;
        const qint64 logStart = sandbox::generalLogSize();
        operate();
        QCOMPARE(messages.texts(), answered);
        QCOMPARE(w.LblActu->text(), verdict);
        QCOMPARE(w.MemoRepo->toPlainText(), report);
        if (lookup) {
            QCOMPARE(w.DataSourHistLine->index(0, 0).data().toString(), "0000302");
            QCOMPARE(w.DataSourHistInicFirm->rowCount(), 1);
            QCOMPARE(w.DataSourHistPara->columnCount(), 48);
        } else {
            QCOMPARE(report.count(u'\n'), 1 + 2);
        }

        // Each statement reached the server once, on a connection made after the fault: the lookup's
        // three views' (the search for the terminal goes on the line view's), the report's three IDEs
        // side by side on three.
        const int statements = lookup ? 4 : 3;
        const int connections = 3;
        QTRY_COMPARE_WITH_TIMEOUT(accountActivity(logStart).statements.size(), statements, 5000);
        const AccountActivity activity = accountActivity(logStart);
        QCOMPARE(activity.connected.size(), connections);
        QSet<QString> distinct;
        for (const LogEntry& statement : activity.statements) {
            QVERIFY(activity.connected.contains(statement.thread));
            distinct.insert(statement.argument);
        }
        QCOMPARE(distinct.size(), statements);
        // One line for support for each renewed connection, and no failure.
        const QRegularExpression found(QStringLiteral("\\] (%1) .*; connecting again$").arg(foundBy));
        QCOMPARE(diagnostics.infosBesideLogins().size(), connections);
        for (const QString& line : diagnostics.infosBesideLogins()) {
            QVERIFY2(found.match(line).hasMatch(), qPrintable(line));
            qInfo("%s", qPrintable(line)); // which way it was, in the test's log
        }
        QVERIFY(diagnostics.warnings().isEmpty());
    }

    // The program closes a connection left unused for its idle interval, before the server or a
    // firewall does; the next lookup logs in afresh, without a box and without finding anything dropped.
    void theProgramClosesAConnectionLeftIdle()
    {
        data::OdbcBackend backend;
        MessageRecorder messages;
        TFMain w(backend, sandbox::account(), data::ConnectionPolicy { .idleTimeout = 1 });
        QVERIFY(test::showAndActivate(w));
        lookUp(w, 2, "350000000000300");
        QCOMPARE(sandbox::accountConnections(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(sandbox::accountConnections(), 0, 5000);

        DiagnosticRecorder diagnostics;
        lookUp(w, 2, "350000000000300");
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(w.DataSourHistLine->index(0, 0).data().toString(), "0000302");
        QCOMPARE(w.DataSourHistInicFirm->rowCount(), 1);
        QCOMPARE(diagnostics.logins().size(), 3);
        QVERIFY(diagnostics.infosBesideLogins().isEmpty());
        QVERIFY(diagnostics.warnings().isEmpty());
    }

    // A firewall between the desktop and the server forgets a connection idle for two seconds here
    // (minutes in the field) without telling either end. A program that closes its connections
    // first never uses a forgotten one; one that kept it would wait the statement's bound (2 s here,
    // 30 s by default) and show its box.
    void aConnectionAFirewallForgetsIsNeverUsed_data()
    {
        QTest::addColumn<int>("idleTimeout");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("closed by the program first") << 1 << QStringList();
        QTest::newRow("kept past the firewall's idle time") << 600 << QStringList { lookupFailed };
    }
    void aConnectionAFirewallForgetsIsNeverUsed()
    {
        QFETCH(int, idleTimeout);
        QFETCH(QStringList, boxes);
        data::ConnectionSettings settings = sandbox::account();
        settings.dataSource = relayDataSource;
        settings.statementTimeout = 2;
        m_relay->forgetIdleConnectionsSilently(2s);
        data::OdbcBackend backend;
        MessageRecorder messages;
        TFMain w(backend, settings, data::ConnectionPolicy { .idleTimeout = idleTimeout });
        QVERIFY(test::showAndActivate(w));
        lookUp(w, 1, "123");
        QCOMPARE(messages.texts(), QStringList());
        QTest::qWait(3500);

        DiagnosticRecorder diagnostics;
        lookUp(w, 1, "123");
        QCOMPARE(messages.texts(), boxes);
        if (boxes.isEmpty()) {
            QCOMPARE(w.DataSourHistLine->index(0, 0).data().toString(), "0000123");
            QVERIFY(diagnostics.warnings().isEmpty());
        } else {
            QCOMPARE(diagnostics.warnings().size(), 1);
            QVERIFY2(diagnostics.warnings().first().contains("] 2013 "),
                qPrintable(diagnostics.warnings().first()));
        }
    }

    // Connecting again is tried once, and its failure takes the usual way: the box, at once.
    void aStoppedServerStillGetsTheBox_data()
    {
        QTest::addColumn<QString>("dataSource");
        QTest::newRow("socket") << sandbox::socketDataSource;
        QTest::newRow("TCP") << sandbox::tcpDataSource;
    }
    void aStoppedServerStillGetsTheBox()
    {
        QFETCH(QString, dataSource);
        data::ConnectionSettings settings = sandbox::account();
        settings.dataSource = dataSource;
        data::OdbcBackend backend;
        MessageRecorder messages;
        TFMain w(backend, settings);
        QVERIFY(test::showAndActivate(w));
        lookUp(w, 1, "123");
        QVERIFY(sandbox::stop());
        DiagnosticRecorder diagnostics;
        QElapsedTimer timer;
        timer.start();
        lookUp(w, 1, "123");
        // A guard against a loop of reconnecting, not a measure of speed: the bounds are 15 s and more.
        QVERIFY(timer.elapsed() < 10000);
        QCOMPARE(messages.texts(), QStringList { lookupFailed });
        // The three statements side by side each found their connection closed; the first failure
        // in their order is the one told.
        QCOMPARE(diagnostics.infos().size(), 3);
        QCOMPARE(diagnostics.warnings().size(), 1);
        const QString line = diagnostics.warnings().first();
        QVERIFY2(line.startsWith(QStringLiteral("lookup failed: QryHistLine: connecting to the data source ")
                     + dataSource + QStringLiteral(" failed: [HY000] 2002 ")),
            qPrintable(line));
    }

    void aRefusedPasswordLeavesOneLineWithoutIt()
    {
        data::ConnectionSettings wrong = sandbox::account();
        wrong.password = QStringLiteral("clave-erronea-42");
        data::OdbcBackend backend;
        MessageRecorder messages;
        DiagnosticRecorder diagnostics;
        TFMain w(backend, wrong);
        QCOMPARE(messages.texts(), QStringList { lookupFailed });
        QCOMPARE(diagnostics.warnings().size(), 1);
        const QString line = diagnostics.warnings().first();
        QVERIFY2(line.contains("1045") && line.contains("Access denied for user 'Belvora-v3.0.0'"),
            qPrintable(line));
        QVERIFY(!line.contains("clave-erronea-42"));
        QVERIFY(diagnostics.infos().isEmpty());
    }

    void aServerDownAtStartUpLeavesOneLine()
    {
        QVERIFY(sandbox::stop());
        data::OdbcBackend backend;
        MessageRecorder messages;
        DiagnosticRecorder diagnostics;
        TFMain w(backend, sandbox::account());
        QCOMPARE(messages.texts(), QStringList { lookupFailed });
        QCOMPARE(diagnostics.warnings().size(), 1);
        const QString line = diagnostics.warnings().first();
        QVERIFY2(line.contains("QryHistLine") && line.contains("2002") && line.contains("Can't connect"),
            qPrintable(line));
        QVERIFY(!line.contains(accountPassword));
    }

    void aRefusedStatementLeavesOneLineNamingWhere()
    {
        data::OdbcBackend backend;
        MessageRecorder messages;
        TFMain w(backend, sandbox::account());
        QVERIFY(test::showAndActivate(w));
        sandbox::rootQuery(QStringLiteral("RENAME TABLE orvik.HistInicFirm TO orvik.HistInicFirmAparte"));

        DiagnosticRecorder diagnostics;
        lookUp(w, 1, "123");
        QCOMPARE(messages.texts(), QStringList { lookupFailed });
        runReport(w, "123\n401");
        QCOMPARE(messages.texts(), (QStringList { lookupFailed, report::reportFailureMessage }));
        const QStringList lines = diagnostics.warnings();
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(0).startsWith("lookup failed: QryHistInicFirm: the statement failed: [42S02] 1146 ")
                && lines.at(0).contains("HistInicFirm' doesn't exist"),
            qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).startsWith(
                     "report failed at IDE 0000123: QryAux: the statement failed: [42S02] 1146 "),
            qPrintable(lines.at(1)));
    }
};

int main(int argc, char** argv)
{
    halvreton::app::Application application(argc, argv);
    TestIdleConnections test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_idleconnections.moc"
