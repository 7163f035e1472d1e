#include "lookupbench.h"

#include "app/UMain.h"
#include "app/keyedit.h"
#include "app/messagebox.h"
#include "data/connectionsettings.h"
#include "data/odbcbackend.h"
#include "data/queryobject.h"
#include "data/resulttablemodel.h"
#include "lookup/terminallookup.h"
#include "plainodbc.h"
#include "qtsqlloop.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <cstdio>
#include <functional>

namespace halvreton::bench {

namespace {

// One generated terminal with a single line record and a parameter record: found by every kind.
struct Terminal {
    QString line, ide, imei, sim;

    QString key(int kind) const
    {
        const QString keys[] = { line, ide, imei, sim };
        return keys[kind];
    }
};

QList<Terminal> foundTerminals(PlainOdbc& plain, int count)
{
    // Spread over the whole table, so that the server answers from its index, not from a few pages.
    const QList<QStringList> rows = plain.rows(QStringLiteral(
        "SELECT l.Line, l.IDE, MIN(p.IMEI), MIN(p.SIM) FROM HistLine l JOIN HistPara p ON p.IDE = l.IDE "
        "WHERE l.IDE >= 1000000 AND l.IDE % 211 = 0 AND p.IMEI IS NOT NULL AND p.SIM IS NOT NULL "
        "AND LENGTH(p.SIM) <= 19 "
        "GROUP BY l.IDE, l.Line HAVING COUNT(*) = 1 ORDER BY l.IDE LIMIT %1")
                                                   .arg(count));
    QList<Terminal> terminals;
    for (const QStringList& row : rows)
        terminals.append({ row.at(0), row.at(1), row.at(2), row.at(3) });
    if (terminals.size() < count)
        failBench(QStringLiteral("the sandbox holds too few terminals: load the large data set"));
    return terminals;
}

class LookupWindow {
public:
    LookupWindow()
        : logging(odbc)
        , window(logging, benchAccount())
    {
        app::setMessageFunction([this](const app::Message& message) { messages.append(message.text); });
        showActive(window);
        // Where the operator types the key.
        window.EdtItem->setFocus();
        messages.clear();
    }

    // The handler's work alone: the layout and painting that it causes come after it, untimed.
    double lookUp(int kind, const QString& key)
    {
        window.CmbBoxItem->setCurrentIndex(kind);
        window.EdtItem->setText(key);
        logging.statements.clear();
        QElapsedTimer timer;
        timer.start();
        window.BtnConsDatoClick(window.BtnConsDato);
        const double ms = timer.nsecsElapsed() / 1e6;
        // The window painted, and the X server done with what it was sent: it would otherwise draw
        // while the next figure is measured.
        QGuiApplication::sync();
        if (!messages.isEmpty())
            failBench(QStringLiteral("the lookup failed: ") + messages.join(u' '));
        return ms;
    }

    bool foundTerminal() const
    {
        return window.DataSourHistLine->rowCount() == 1
            && window.QryHistLine->fieldAsText(QStringLiteral("IDE")) != dashMarker
            && window.QryHistPara->fieldAsText(QStringLiteral("IDE")) != dashMarker
            && window.QryHistInicFirm->fieldAsText(QStringLiteral("IDE")) != dashMarker;
    }

    data::OdbcBackend odbc;
    LoggingBackend logging;
    QStringList messages;
    TFMain window;
};

} // namespace

void benchLookups(FigureTable& table, PlainOdbc& plain, QtSqlLoop& qtSql, int rounds, QStringList& sent)
{
    const QList<Terminal> terminals = foundTerminals(plain, rounds);
    LookupWindow lookups;

    // A key of each kind that matches nothing: every placeholder statement.
    for (int kind = 0; kind < 4; ++kind) {
        lookups.lookUp(kind, QStringLiteral("1"));
        sent += lookups.logging.statements;
    }

    for (int kind = 0; kind < 4; ++kind) {
        // A first pass records what the program sends for each terminal; the timed rounds then
        // rotate which of the three goes first, so that none always meets the warmer cache.
        QList<QStringList> statements;
        for (const Terminal& terminal : terminals) {
            lookups.lookUp(kind, terminal.key(kind));
            if (!lookups.foundTerminal())
                failBench(QStringLiteral("terminal %1 not found by %2")
                              .arg(terminal.ide, lookup::lookupKindText(lookup::lookupKinds[kind])));
            statements.append(lookups.logging.statements);
        }
        sent += statements.first();

        QList<double> programMs;
        QList<double> plainMs;
        QList<double> qtSqlMs;
        for (int round = 0; round < rounds; ++round) {
            const std::function<void()> measures[] = {
                [&] { programMs.append(lookups.lookUp(kind, terminals.at(round).key(kind))); },
                [&] { plainMs.append(timeStatements(plain, statements.at(round))); },
                [&] { qtSqlMs.append(timeStatements(qtSql, statements.at(round))); },
            };
            for (int i = 0; i < 3; ++i)
                measures[(round + i) % 3]();
        }
        const double ratio = median(programMs) / median(plainMs);
        table.add({ .what = QStringLiteral("lookup by %1, found terminal, %2 statements, median of %3")
                                .arg(lookup::lookupKindText(lookup::lookupKinds[kind]))
                                .arg(statements.first().size())
                                .arg(rounds),
            .program = milliseconds(median(programMs)),
            .plain = milliseconds(median(plainMs)),
            .ratio = QString::number(ratio, 'f', 2),
            .goal = QStringLiteral("ratio ≤ 1.15"),
            .met = ratio <= 1.15,
            .qtSql = milliseconds(median(qtSqlMs)) });
    }
}

void explainStatements(FigureTable& table, PlainOdbc& plain, const QStringList& statements)
{
    QStringList distinct;
    QSet<QString> seen;
    for (const QString& statement : statements) {
        if (!seen.contains(statement)) {
            seen.insert(statement);
            distinct.append(statement);
        }
    }
    int fullScans = 0;
    std::printf("  the server's plan for each statement the program sends:\n");
    for (const QString& statement : distinct) {
        QStringList columns;
        const QList<QStringList> plan = plain.rows(QStringLiteral("EXPLAIN ") + statement, &columns);
        const qsizetype table = columns.indexOf(QStringLiteral("table"));
        const qsizetype type = columns.indexOf(QStringLiteral("type"));
        const qsizetype key = columns.indexOf(QStringLiteral("key"));
        const qsizetype extra = columns.indexOf(QStringLiteral("Extra"));
        QStringList steps;
        for (const QStringList& step : plan) {
            // "ALL" reads the whole table, "index" the whole index.
            const bool fullScan = step.at(type) == u"ALL" || step.at(type) == u"index";
            fullScans += fullScan;
            steps.append(step.at(table).isEmpty()
                    ? step.at(extra)
                    : QStringLiteral("%1 %2 on %3%4")
                          .arg(step.at(table), step.at(type), step.at(key),
                              fullScan ? QStringLiteral(" FULL SCAN") : QString()));
        }
        const QString firstLine = statement.section(QStringLiteral("\r\n"), 0, 0);
        std::printf(
            "    %-60.60s  %s\n", qPrintable(firstLine), qPrintable(steps.join(QStringLiteral("; "))));
    }
    table.add({ .what = QStringLiteral("EXPLAIN of the %1 distinct statements sent").arg(distinct.size()),
        .program = QStringLiteral("%1 full scans").arg(fullScans),
        .goal = QStringLiteral("no full scan"),
        .met = fullScans == 0 });
}

} // namespace halvreton::bench
