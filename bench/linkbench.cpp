#include "linkbench.h"

#include "app/UMain.h"
#include "app/keyedit.h"
#include "app/messagebox.h"
#include "data/odbcbackend.h"
#include "data/queryobject.h"
#include "data/resulttablemodel.h"
#include "plainodbc.h"
#include "report/firmwarereport.h"
#include "reportbench.h"
#include "support/linkproxy.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>

namespace halvreton::bench {

namespace {

using namespace std::chrono_literals;

const QString linkDataSource = QStringLiteral("OrvikLink");

// Through the proxy; encrypted and verified by the sandbox's own certificate authority, or in clear
// text.
data::ConnectionSettings linkAccount(bool encrypted)
{
    data::ConnectionSettings account = benchAccount();
    account.dataSource = linkDataSource;
    if (encrypted)
        account.tlsCaFile = qEnvironmentVariable("HALVRETON_SANDBOX_DIR") + QStringLiteral("/tls/ca.pem");
    return account;
}

struct Measured {
    double ms = 0;
    int roundTrips = 0;
};

// The median time of `rounds` runs, and the round trips of the last one.
template <typename Run> Measured measure(test::LinkProxy& proxy, int rounds, Run run)
{
    QList<double> times;
    int roundTrips = 0;
    for (int round = 0; round < rounds; ++round) {
        proxy.resetCount();
        QElapsedTimer timer;
        timer.start();
        run();
        times.append(timer.nsecsElapsed() / 1e6);
        // What the operation waited for, not what it left running (an encrypted login's description).
        roundTrips = proxy.answeredRoundTrips();
    }
    return { median(times), roundTrips };
}

QString shown(const Measured& measured)
{
    return milliseconds(measured.ms) + QStringLiteral(", %1 round trips").arg(measured.roundTrips);
}

// A terminal with one line record, parameter and firmware records, and an IMEI and a SIM of its own:
// found by every kind, without a placeholder row.
QStringList foundByEveryKind(PlainOdbc& direct)
{
    const QList<QStringList> rows = direct.rows(QStringLiteral(
        "SELECT l.Line, l.IDE, MIN(p.IMEI), MIN(p.SIM) FROM HistLine l JOIN HistPara p ON p.IDE = l.IDE "
        "WHERE l.IDE >= 1000000 AND l.IDE % 211 = 0 AND p.IMEI IS NOT NULL AND p.SIM IS NOT NULL "
        "AND LENGTH(p.SIM) <= 19 AND EXISTS (SELECT 1 FROM HistInicFirm f WHERE f.IDE = l.IDE) "
        "GROUP BY l.IDE, l.Line HAVING COUNT(*) = 1 ORDER BY l.IDE LIMIT 1"));
    if (rows.isEmpty())
        failBench(
            QStringLiteral("the sandbox holds no terminal found by every kind: load the large data set"));
    return rows.first();
}

// The round trips start-up may wait for, encrypted or not: three logins side by side (with the TLS
// handshake's round trip when encrypted) and the placeholder rows' round.
int startUpGoal(bool)
{
    return 8;
}

} // namespace

std::unique_ptr<test::LinkProxy> startLinkProxy()
{
    QFile portFile(qEnvironmentVariable("HALVRETON_SANDBOX_DIR") + QStringLiteral("/port"));
    if (!portFile.open(QIODevice::ReadOnly))
        failBench(QStringLiteral("the sandbox has no TCP port: scripts/sandbox.sh sets one up"));
    auto proxy = std::make_unique<test::LinkProxy>(portFile.readAll().trimmed().toInt());
    if (!proxy->isListening())
        failBench(QStringLiteral("the link proxy cannot listen"));
    static QTemporaryDir odbcDir;
    QFile ini(odbcDir.filePath(QStringLiteral("odbc.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        failBench(QStringLiteral("cannot write ") + ini.fileName());
    ini.write(test::odbcIniWithProxy(qEnvironmentVariable("ODBCINI"), linkDataSource, proxy->port()));
    ini.close();
    qputenv("ODBCINI", ini.fileName().toLocal8Bit());
    return proxy;
}

void benchLink(FigureTable& table, PlainOdbc& direct, test::LinkProxy& proxy, int rounds)
{
    const QStringList terminal = foundByEveryKind(direct);
    const QStringList ides = sampleIdes(direct, 1000, false);
    QStringList messages;
    app::setMessageFunction([&](const app::Message& message) { messages.append(message.text); });
    const auto noBox = [&](const char* what) {
        if (!messages.isEmpty())
            failBench(QString::fromLatin1(what) + QStringLiteral(" failed: ") + messages.join(u' '));
    };

    struct Link {
        std::chrono::milliseconds roundTrip;
        bool encrypted;
    };
    for (const Link& each :
        { Link { 0ms, false }, Link { 0ms, true }, Link { 30ms, false }, Link { 30ms, true } }) {
        const std::chrono::milliseconds roundTrip = each.roundTrip;
        const bool encrypted = each.encrypted;
        proxy.setRoundTrip(roundTrip);
        const QString link = QStringLiteral("link %1 ms%2: ")
                                 .arg(roundTrip.count())
                                 .arg(encrypted ? QStringLiteral(", TLS") : QString());
        // Slow rounds are few: at 30 ms the plain report alone takes half a minute.
        const int fast = roundTrip == 0ms ? rounds : 3;

        // Start-up: the window built, its first lookup done (the logins and placeholder rows).
        data::OdbcBackend odbc;
        LoggingBackend logging(odbc);
        std::unique_ptr<TFMain> window;
        const Measured startUp = measure(proxy, fast, [&] {
            window.reset();
            logging.statements.clear();
            window = std::make_unique<TFMain>(logging, linkAccount(encrypted));
        });
        noBox("start-up");
        const QStringList startUpStatements = logging.statements;
        const Measured plainStartUp = measure(proxy, fast, [&] {
            PlainOdbc plain(linkAccount(encrypted));
            for (const QString& statement : startUpStatements)
                plain.run(statement);
        });
        table.add({ .what = link + QStringLiteral("start-up to the window, median of %1").arg(fast),
            .program = shown(startUp),
            .plain = shown(plainStartUp),
            .ratio = QString::number(startUp.ms / plainStartUp.ms, 'f', 2),
            .goal = QStringLiteral("≤ %1 round trips").arg(startUpGoal(encrypted)),
            .met = roundTrip == 0ms || startUp.roundTrips <= startUpGoal(encrypted) });

        showActive(*window);
        PlainOdbc plain(linkAccount(encrypted));
        // QryAux's login, made at its first use, is not a lookup's.
        window->CmbBoxItem->setCurrentIndex(2);
        window->EdtItem->setText(terminal.at(2));
        window->BtnConsDatoClick(window->BtnConsDato);
        static const char* const kinds[] = { "Línea", "IDE", "IMEI", "SIM" };
        for (int kind = 0; kind < 4; ++kind) {
            window->CmbBoxItem->setCurrentIndex(kind);
            window->EdtItem->setText(terminal.at(kind));
            const Measured lookup = measure(proxy, fast * 3, [&] {
                logging.statements.clear();
                window->BtnConsDatoClick(window->BtnConsDato);
            });
            QGuiApplication::sync();
            noBox("a lookup");
            const QStringList statements = logging.statements;
            const Measured plainLookup = measure(proxy, fast * 3, [&] {
                for (const QString& statement : statements)
                    plain.run(statement);
            });
            const int goal = kind == 1 ? 1 : 2;
            table.add({ .what = link
                    + QStringLiteral("lookup by %1, found terminal, %2 statements, median of %3")
                          .arg(QString::fromUtf8(kinds[kind]))
                          .arg(statements.size())
                          .arg(fast * 3),
                .program = shown(lookup),
                .plain = shown(plainLookup),
                .ratio = QString::number(lookup.ms / plainLookup.ms, 'f', 2),
                .goal = QStringLiteral("≤ %1 round trips").arg(goal),
                .met = roundTrip == 0ms || lookup.roundTrips <= goal });
        }

        // The report: the program first, then the plain loop, each over the same 1,000 IDEs.
        const int reportRounds = roundTrip == 0ms ? rounds : 1;
        const Measured report = measure(proxy, reportRounds, [&] {
            window->MemoIDEs->setPlainText(ides.join(u'\n'));
            messages.clear();
            window->BtnGeneRepoClick(window->BtnGeneRepo);
            if (messages != QStringList { report::reportDoneMessage })
                failBench(QStringLiteral("the report failed: ") + messages.join(u' '));
        });
        QGuiApplication::sync();
        messages.clear();
        QStringList statements;
        for (const QString& ide : ides)
            statements.append(data::statementText(report::reportStatement(ide)));
        const Measured plainReport = measure(proxy, reportRounds, [&] { timeStatements(plain, statements); });
        const double ratio = report.ms / plainReport.ms;
        // Four IDEs in flight on the program's four connections: MariaDB's driver carries no two
        // statements in one round trip (tests/link, severalStatementsInOneText), so a quarter of the
        // plain loop is the floor over the link, and 0.30 the goal.
        const double goal = roundTrip == 0ms ? 1.10 : 0.30;
        table.add({ .what = link + QStringLiteral("report of 1,000 IDEs, median of %1").arg(reportRounds),
            .program = shown(report),
            .plain = shown(plainReport),
            .ratio = QString::number(ratio, 'f', 2),
            .goal = QStringLiteral("ratio ≤ %1").arg(goal, 0, 'f', 2),
            .met = ratio <= goal });
        std::printf("  %s report: %d statements through the proxy, %d connections made so far\n",
            qPrintable(link), proxy.requests(), proxy.connections());
        std::fflush(stdout);
    }
}

} // namespace halvreton::bench
