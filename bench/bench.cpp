// halvreton-bench [--rounds N] [--ides N] [--lines N]
//
// 1. Normalising and ordering an IDE list of N lines typed in descending order, in memory and with
//    the text written back into a text field.
// 2. A whole report of N IDEs run by the report button's handler of the real window, next to a
//    plain loop that sends the same statements through the same ODBC data source with QSqlQuery
//    and fetches every row. Needs the sandbox (scripts/bench.sh starts one with the
//    large demo data set).

#include "app/UMain.h"
#include "app/messagebox.h"
#include "common/text.h"
#include "data/connectionstring.h"
#include "data/odbcbackend.h"
#include "data/queryobject.h"
#include "report/firmwarereport.h"
#include "report/idelist.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCursor>
#include <algorithm>
#include <cstdio>

using namespace halvreton;

namespace {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void print(const char* what, const QList<double>& ms)
{
    std::printf("%-58s median %9.1f ms  (min %.1f, max %.1f, %lld rounds)\n", what, median(ms),
        *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
        qlonglong(ms.size()));
    std::fflush(stdout);
}

void benchIdeList(int lines, int rounds)
{
    QStringList typed;
    for (int i = lines; i > 0; --i)
        typed.append(QString::number(i * 97 % 10000000));
    const QString text = typed.join(u'\n') + u'\n';

    QList<double> inMemory;
    QList<double> withField;
    QPlainTextEdit field;
    field.show();
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const report::IdeList list = report::normaliseIdeList(text);
        inMemory.append(timer.nsecsElapsed() / 1e6);
        if (!list.accepted || list.ides.size() != lines) {
            std::fprintf(stderr, "the list was not accepted\n");
            std::exit(1);
        }

        field.setPlainText(text);
        timer.restart();
        const report::IdeList again = report::normaliseIdeList(field.toPlainText());
        QTextCursor cursor(field.document());
        cursor.select(QTextCursor::Document);
        cursor.insertText(again.text);
        withField.append(timer.nsecsElapsed() / 1e6);
    }
    const QByteArray title
        = QStringLiteral("IDE list of %1 lines, normalised and ordered").arg(lines).toUtf8();
    print(title.constData(), inMemory);
    print("  the same, read from and written back into a text field", withField);
}

QStringList sampleIdes(int count)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("sample"));
    db.setDatabaseName(QStringLiteral("Orvik"));
    db.setUserName(data::connectionStringValue(data::defaultConnectionString, QStringLiteral("User ID")));
    db.setPassword(data::connectionStringValue(data::defaultConnectionString, QStringLiteral("Password")));
    QStringList ides;
    if (db.open()) {
        QSqlQuery query(db);
        query.exec(
            QStringLiteral("SELECT IDE FROM HistLine WHERE IDE >= 1000000 ORDER BY IDE LIMIT %1").arg(count));
        while (query.next())
            ides.append(query.value(0).toString());
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("sample"));
    return ides;
}

double plainLoop(const QStringList& statements)
{
    const QString name = QStringLiteral("plain");
    double ms = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(QStringLiteral("Orvik"));
        db.setUserName(data::connectionStringValue(data::defaultConnectionString, QStringLiteral("User ID")));
        db.setPassword(
            data::connectionStringValue(data::defaultConnectionString, QStringLiteral("Password")));
        QElapsedTimer timer;
        timer.start();
        if (!db.open()) {
            std::fprintf(stderr, "cannot connect: %s\n", qPrintable(db.lastError().text()));
            std::exit(1);
        }
        qlonglong rows = 0;
        for (const QString& statement : statements) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (!query.exec(statement)) {
                std::fprintf(stderr, "statement failed: %s\n", qPrintable(query.lastError().text()));
                std::exit(1);
            }
            while (query.next()) {
                for (int i = 0; i < 5; ++i)
                    query.value(i);
                ++rows;
            }
        }
        ms = timer.nsecsElapsed() / 1e6;
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ms;
}

// The whole report as the user runs it: the button's handler of the real window (shown offscreen),
// from the typed list to the last row in the report area.
double wholeReport(const QStringList& ides, qsizetype* rowsOut)
{
    data::OdbcBackend backend;
    QStringList messages;
    app::setMessageFunction([&](const app::Message& message) { messages.append(message.text); });
    TFMain window(backend, data::defaultConnectionString);
    window.show();
    window.MemoIDEs->setPlainText(ides.join(u'\n'));
    messages.clear();
    QElapsedTimer timer;
    timer.start();
    window.BtnGeneRepoClick(window.BtnGeneRepo);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (messages != QStringList { report::reportDoneMessage }) {
        std::fprintf(stderr, "the report failed: %s\n", qPrintable(messages.join(u' ')));
        std::exit(1);
    }
    *rowsOut = window.MemoRepo->document()->blockCount() - 2; // the header line and the final empty line
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int rounds = 5;
    int ideCount = 10000;
    int lines = 100000;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == u"--rounds")
            rounds = args.at(i + 1).toInt();
        else if (args.at(i) == u"--ides")
            ideCount = args.at(i + 1).toInt();
        else if (args.at(i) == u"--lines")
            lines = args.at(i + 1).toInt();
    }

    benchIdeList(lines, rounds);
    if (ideCount <= 0)
        return 0;

    const QStringList ides = sampleIdes(ideCount);
    if (ides.size() < ideCount) {
        std::fprintf(stderr, "the sandbox holds %lld terminals, fewer than %d: load the large data set\n",
            qlonglong(ides.size()), ideCount);
        return 1;
    }
    QStringList statements;
    QStringList padded;
    for (const QString& ide : ides) {
        padded.append(paddedIde(ide.toLongLong()));
        statements.append(
            report::reportStatement(padded.last()).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }

    QList<double> reportMs;
    QList<double> plainMs;
    qsizetype rows = 0;
    wholeReport(padded.mid(0, 200), &rows); // warm the server's caches
    for (int round = 0; round < rounds; ++round) {
        plainMs.append(plainLoop(statements));
        reportMs.append(wholeReport(padded, &rows));
    }
    const QByteArray title = QStringLiteral("Report of %1 IDEs (%2 rows), the window report handler")
                                 .arg(ideCount)
                                 .arg(rows)
                                 .toUtf8();
    print(title.constData(), reportMs);
    print("  plain QSqlQuery loop over the same statements", plainMs);
    std::printf("  ratio report / plain loop: %.2f\n", median(reportMs) / median(plainMs));
    return 0;
}
