#pragma once

#include "data/backend.h"
#include "data/connectionsettings.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

namespace halvreton::bench {

double median(QList<double> values);

// The data source and account, read as the program reads them at start-up (the sandbox's settings).
const data::ConnectionSettings& benchAccount();

// One line of the figures table: the program's figure, the plain figure measured beside it in the
// same run (if any), and the goal.
struct Figure {
    QString what {};
    QString program {};
    QString plain {};
    QString ratio {};
    QString goal {};
    bool met = true;
    // The same statements through Qt SQL alone, where measured.
    QString qtSql {};
};

class FigureTable {
public:
    void add(Figure figure);
    // Prints the table as Markdown, ready for the README, and says whether every goal was met.
    bool print() const;

private:
    QList<Figure> m_figures;
};

QString milliseconds(double ms);

// A backend that passes everything through to another one and keeps each statement text it sends.
class LoggingBackend : public data::Backend {
public:
    explicit LoggingBackend(data::Backend& backend)
        : m_backend(backend)
    {
    }
    std::unique_ptr<data::BackendConnection> connect(const data::ConnectionSettings& settings) override;

    QStringList statements;

private:
    data::Backend& m_backend;
};

// The milliseconds that `loop` (anything with run(statement)) takes to send the statements one
// after the other.
template <typename Loop> double timeStatements(Loop& loop, const QStringList& statements)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString& statement : statements)
        loop.run(statement);
    return timer.nsecsElapsed() / 1e6;
}

// Shows the window and makes it the active one, as the operator's window is when a button is
// pressed: the busy state then takes the focus from the control that has it, and the handler's end
// gives it back. Waits until the X server has drawn it.
void showActive(QWidget& window);

// Stops the benchmark with a message.
[[noreturn]] void failBench(const QString& message);

} // namespace halvreton::bench
