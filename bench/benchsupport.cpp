/*
 * These are helpers the benchmarks share: the cached sandbox account, a median of timings, a
 * window shown and made active, and millisecond formatting. They also include a figures table that
 * echoes each line as it is added and prints a Markdown table at the end. A logging backend wraps
 * each connection so that every statement is recorded in one shared list before it is forwarded.
 */
#include "benchsupport.h"

#include "data/connectionsettings.h"
#include "settings/account.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace halvreton::bench {

const data::ConnectionSettings& benchAccount()
{
    // The sandbox's settings file holds the password: no keyring is asked.
    static const data::ConnectionSettings account
        = settings::resolveAccount().settings;
    return account;
}

double median(QList<double> values)
{
    // An empty list gives 0 rather than reading out of range.
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    // An odd count takes the middle value and an even count averages the two middle ones: {4, 1,
    // 3, 2} sorts to {1, 2, 3, 4}, middle is 2, giving (2 + 3) / 2 = 2.5.
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

void showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    QElapsedTimer waited;
    waited.start();
    // Polls in slices of up to 50 ms for at most five seconds; the benchmark stops if activation
    // never comes.
    while (!window.isActiveWindow() && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!window.isActiveWindow())
        failBench(QStringLiteral("the window did not become the active one"));
    QGuiApplication::sync();
}

QString milliseconds(double ms)
{
    // From 100 ms there are no decimals, from 10 ms one, and below that two: 123.4 shows as 123
    // ms, 12.34 as 12.3 ms, 1.234 as 1.23 ms.
    if (ms >= 100)
        return QStringLiteral("%L1 ms").arg(ms, 0, 'f', 0);
    return QStringLiteral("%L1 ms").arg(ms, 0, 'f', ms >= 10 ? 1 : 2);
}

void FigureTable::add(Figure figure)
{
    std::printf("  %s: %s%s%s%s  [goal %s: %s]\n", qPrintable(figure.what), qPrintable(figure.program),
        figure.plain.isEmpty() ? "" : qPrintable(QStringLiteral(", plain ") + figure.plain),
        figure.ratio.isEmpty() ? "" : qPrintable(QStringLiteral(", ratio ") + figure.ratio),
        figure.qtSql.isEmpty() ? "" : qPrintable(QStringLiteral(", Qt SQL alone ") + figure.qtSql),
        qPrintable(figure.goal), figure.met ? "met" : "MISSED");
    std::fflush(stdout);
    m_figures.append(std::move(figure));
}

bool FigureTable::print() const
{
    std::printf(
        "\n| case | the program | plain ODBC, same run | ratio | goal | met | Qt SQL alone, same run |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    bool allMet = true;
    for (const Figure& figure : m_figures) {
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", qPrintable(figure.what),
            qPrintable(figure.program), figure.plain.isEmpty() ? "—" : qPrintable(figure.plain),
            figure.ratio.isEmpty() ? "—" : qPrintable(figure.ratio), qPrintable(figure.goal),
            figure.met ? "yes" : "**no**", figure.qtSql.isEmpty() ? "—" : qPrintable(figure.qtSql));
        // One missed goal fails the whole table, but every row still prints.
        allMet = allMet && figure.met;
    }
    std::fflush(stdout);
    return allMet;
}

namespace {

class LoggingConnection : public data::BackendConnection {
public:
    LoggingConnection(std::unique_ptr<data::BackendConnection> connection, QStringList& statements)
        : m_connection(std::move(connection))
        , m_statements(statements)
    {
    }
    data::QueryResult execute(const QString& statement) override
    {
        {
            // Several connections send at once: a report's, a lookup's side by side.
            static std::mutex statementsMutex;
            const std::lock_guard lock(statementsMutex);
            m_statements.append(statement);
        }
        // Forwarded after the lock is released, so statements on other connections do not wait
        // behind this one.
        return m_connection->execute(statement);
    }

private:
    std::unique_ptr<data::BackendConnection> m_connection;
    QStringList& m_statements;
};

} // namespace

std::unique_ptr<data::BackendConnection> LoggingBackend::connect(const data::ConnectionSettings& settings)
{
    return std::make_unique<LoggingConnection>(m_backend.connect(settings), statements);
}

void failBench(const QString& message)
{
    std::fprintf(stderr, "bench: %s\n", qPrintable(message));
    std::exit(1);
}

} // namespace halvreton::bench
