#include "reportbench.h"

#include "app/UMain.h"
#include "app/messagebox.h"
#include "common/text.h"
#include "data/connectionsettings.h"
#include "data/dataerror.h"
#include "data/odbcbackend.h"
#include "plainodbc.h"
#include "qtsqlloop.h"
#include "report/firmwarereport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdio>
#include <functional>

namespace halvreton::bench {

namespace {

// A database that cannot be reached: the report handler does its pass and ordering, then fails at
// its first statement, which is what isolates the pass.
class UnreachableBackend : public data::Backend {
public:
    std::unique_ptr<data::BackendConnection> connect(const data::ConnectionSettings&) override
    {
        throw data::DataError(QStringLiteral("unreachable"));
    }
};

QString descendingList(int lines)
{
    QStringList typed;
    typed.reserve(lines);
    for (int i = lines; i > 0; --i)
        typed.append(QString::number(qint64(i) * 97 % 10000000));
    return typed.join(u'\n') + u'\n';
}

QString reportStatementText(const QString& ide)
{
    return report::reportStatement(ide).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace

QStringList sampleIdes(PlainOdbc& plain, int count, bool withFirmware)
{
    const QString table = withFirmware ? QStringLiteral("HistInicFirm") : QStringLiteral("HistLine");
    const QList<QStringList> rows
        = plain.rows(QStringLiteral("SELECT DISTINCT IDE FROM %1 WHERE IDE >= 1000000 ORDER BY IDE LIMIT %2")
                         .arg(table)
                         .arg(count));
    QStringList ides;
    for (const QStringList& row : rows)
        ides.append(paddedIde(row.at(0).toLongLong()));
    if (ides.size() < count)
        failBench(
            QStringLiteral("the sandbox holds fewer than %1 terminals: load the large data set").arg(count));
    return ides;
}

void benchIdeListPass(FigureTable& table, int lines, int rounds)
{
    UnreachableBackend unreachable;
    QStringList messages;
    app::setMessageFunction([&](const app::Message& message) { messages.append(message.text); });
    TFMain window(unreachable, benchAccount());
    showActive(window);

    const QString typed = descendingList(lines);
    // Every round's report fails on purpose at its first IDE: its diagnostic line says nothing here.
    QLoggingCategory::setFilterRules(QStringLiteral("halvreton.data.warning=false"));
    QList<double> ms;
    for (int round = 0; round < rounds; ++round) {
        window.MemoIDEs->setPlainText(typed);
        QGuiApplication::sync();
        messages.clear();
        QElapsedTimer timer;
        timer.start();
        window.BtnGeneRepoClick(window.BtnGeneRepo);
        ms.append(timer.nsecsElapsed() / 1e6);
        if (messages != QStringList { report::reportFailureMessage })
            failBench(QStringLiteral("the IDE list was not accepted: ") + messages.join(u' '));
        if (!window.MemoIDEs->toPlainText().startsWith(QStringLiteral("0000097\n")))
            failBench(QStringLiteral("the IDE list was not ordered"));
        QGuiApplication::sync();
    }
    QLoggingCategory::setFilterRules(QString());
    const double medianMs = median(ms);
    const bool hasGoal = lines >= 100000;
    table.add({ .what = QStringLiteral("IDE list pass and ordering, %L1 lines typed descending, median of %2")
                            .arg(lines)
                            .arg(rounds),
        .program = milliseconds(medianMs),
        .goal = hasGoal ? QStringLiteral("under 500 ms") : QStringLiteral("—"),
        .met = !hasGoal || medianMs < 500 });
}

void benchReport(
    FigureTable& table, PlainOdbc& plain, QtSqlLoop& qtSql, int ideCount, int rounds, QStringList& sent)
{
    const QStringList ides = sampleIdes(plain, ideCount, false);
    QStringList statements;
    for (const QString& ide : ides)
        statements.append(reportStatementText(ide));
    sent.append(statements.first());

    data::OdbcBackend odbc;
    QStringList messages;
    app::setMessageFunction([&](const app::Message& message) { messages.append(message.text); });
    TFMain window(odbc, benchAccount());
    showActive(window);

    auto wholeReport = [&] {
        window.MemoIDEs->setPlainText(ides.join(u'\n'));
        QGuiApplication::sync();
        messages.clear();
        QElapsedTimer timer;
        timer.start();
        window.BtnGeneRepoClick(window.BtnGeneRepo);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (messages != QStringList { report::reportDoneMessage })
            failBench(QStringLiteral("the report failed: ") + messages.join(u' '));
        // As after a lookup: the report area painted before the next figure is measured.
        QGuiApplication::sync();
        return ms;
    };

    wholeReport(); // the server's caches warm
    QList<double> programMs;
    QList<double> plainMs;
    QList<double> qtSqlMs;
    for (int round = 0; round < rounds; ++round) {
        const std::function<void()> measures[] = {
            [&] { programMs.append(wholeReport()); },
            [&] { plainMs.append(timeStatements(plain, statements)); },
            [&] { qtSqlMs.append(timeStatements(qtSql, statements)); },
        };
        for (int i = 0; i < 3; ++i)
            measures[(round + i) % 3]();
    }
    // The header line and the empty line after the last row's line break are not rows.
    const int rows = window.MemoRepo->document()->blockCount() - 2;
    const double ratio = median(programMs) / median(plainMs);
    table.add({ .what
        = QStringLiteral("report of %L1 IDEs (%L2 rows), median of %3").arg(ideCount).arg(rows).arg(rounds),
        .program = milliseconds(median(programMs)),
        .plain = milliseconds(median(plainMs)),
        .ratio = QString::number(ratio, 'f', 2),
        .goal = QStringLiteral("ratio ≤ 1.10"),
        .met = ratio <= 1.10,
        .qtSql = milliseconds(median(qtSqlMs)) });
    std::printf("  per IDE: %.3f ms (plain loop %.3f ms); per report row: %.3f ms\n",
        median(programMs) / ideCount, median(plainMs) / ideCount, median(programMs) / qMax(rows, 1));
}

} // namespace halvreton::bench
