// halvreton-bench [--lookups N] [--rounds N] [--memory-rows N] [--desktops N]
//                 [--only lookups|reports|idelist|startup|memory|link|fleet]
//
// The program's figures against the sandbox loaded with the large demo data set (scripts/bench.sh
// starts one), each beside the plain figure measured in the same run where there is one: lookups of
// each kind, the server's plan for every statement, reports of 1,000 and 10,000 IDEs, the IDE list's
// pass and ordering, start-up to the first paint, the peak memory after a large report, and start-up,
// lookups and a report over a site link (a proxy in front of the server that delays every packet),
// and the connections a fleet of desktops holds through a compressed working hour.
// Prints a Markdown table for the README; exits 1 when a goal is missed.

#include "app/application.h"
#include "benchsupport.h"
#include "common/identity.h"
#include "fleetbench.h"
#include "linkbench.h"
#include "lookupbench.h"
#include "plainodbc.h"
#include "processbench.h"
#include "qtsqlloop.h"
#include "reportbench.h"
#include "support/linkproxy.h"

#include <QApplication>
#include <QFile>
#include <QSysInfo>
#include <cstdio>
#include <sqlext.h>
#include <thread>

using namespace halvreton;
using namespace halvreton::bench;

namespace {

QString cpuModel()
{
    QFile cpuInfo(QStringLiteral("/proc/cpuinfo"));
    if (cpuInfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : cpuInfo.readAll().split('\n')) {
            if (line.startsWith("model name"))
                return QString::fromLatin1(line.mid(line.indexOf(':') + 1).trimmed());
        }
    }
    return QStringLiteral("unknown processor");
}

void printMachine(PlainOdbc& plain)
{
    const QList<QStringList> server = plain.rows(QStringLiteral(
        "SELECT VERSION(), (SELECT COUNT(*) FROM HistInicFirm), (SELECT COUNT(DISTINCT IDE) FROM HistLine)"));
    std::printf("machine: %s, %u cores, %s; Qt %s; MariaDB %s; %s firmware rows, %s terminals\n\n",
        qPrintable(cpuModel()), std::thread::hardware_concurrency(),
        qPrintable(QSysInfo::prettyProductName()), qVersion(), qPrintable(server.at(0).at(0)),
        qPrintable(server.at(0).at(1)), qPrintable(server.at(0).at(2)));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (isChild(argc, argv))
        return runChild(argc, argv);

    QApplication application(argc, argv);
    setApplicationIdentity();
    int lookupRounds = 200;
    int rounds = 7;
    int memoryRows = 100000;
    int desktops = 40;
    QString only;
    const QStringList args = application.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == u"--lookups")
            lookupRounds = args.at(i + 1).toInt();
        else if (args.at(i) == u"--rounds")
            rounds = args.at(i + 1).toInt();
        else if (args.at(i) == u"--memory-rows")
            memoryRows = args.at(i + 1).toInt();
        else if (args.at(i) == u"--desktops")
            desktops = args.at(i + 1).toInt();
        else if (args.at(i) == u"--only")
            only = args.at(i + 1);
    }

    auto wanted = [&](const char* part) { return only.isEmpty() || only == QLatin1String(part); };
    // Before the first ODBC call, which reads the data sources.
    const std::unique_ptr<test::LinkProxy> proxy = wanted("link") ? startLinkProxy() : nullptr;
    const data::ConnectionSettings& account = benchAccount();
    PlainOdbc plain(account);
    QtSqlLoop qtSql(account);
    printMachine(plain);

    FigureTable table;
    QStringList sent;
    if (wanted("lookups"))
        benchLookups(table, plain, qtSql, lookupRounds, sent);
    if (wanted("reports")) {
        // More rounds than elsewhere against the noise: the machine's speed drifts over the seconds
        // that one long report takes.
        benchReport(table, plain, qtSql, 1000, 3 * rounds, sent);
        benchReport(table, plain, qtSql, 10000, 3 * rounds / 2 + 1, sent);
    }
    if (!sent.isEmpty())
        explainStatements(table, plain, sent);
    if (wanted("idelist")) {
        benchIdeListPass(table, 10000, rounds);
        benchIdeListPass(table, 100000, rounds);
    }
    if (wanted("startup"))
        benchStartUp(table, rounds);
    if (wanted("memory"))
        benchPeakMemory(table, sampleIdes(plain, memoryRows, true));
    if (proxy)
        benchLink(table, plain, *proxy, rounds);
    if (wanted("fleet"))
        benchFleet(table, plain, desktops);
    return table.print() ? 0 : 1;
}
