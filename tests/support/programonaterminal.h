#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <sys/types.h>

namespace halvreton::test {

// A program on a terminal of its own (a pseudo-terminal whose other end the test holds), as a user
// at a shell runs it.
class ProgramOnATerminal {
public:
    struct Redirects {
        QString standardOutput; // a file instead of the terminal, when given
        bool standardErrorToNowhere = false;
    };
    ProgramOnATerminal(const QString& program, const QStringList& arguments, const Redirects& redirects);
    ProgramOnATerminal(const QString& program, const QStringList& arguments)
        : ProgramOnATerminal(program, arguments, Redirects {})
    {
    }
    ~ProgramOnATerminal();
    ProgramOnATerminal(const ProgramOnATerminal&) = delete;
    ProgramOnATerminal& operator=(const ProgramOnATerminal&) = delete;

    bool started() const { return m_pid > 0 && m_terminal >= 0; }
    pid_t pid() const { return m_pid; }
    // All the terminal has shown so far.
    const QByteArray& shown() const { return m_shown; }

    // Reads what the terminal shows until `done` says so, the program closes it, or `ms` have passed.
    void readUntil(const std::function<bool(const QByteArray&)>& done, int ms);
    // The same until it shows `wanted`; all it has shown.
    QByteArray readUntil(const QByteArray& wanted, int ms);
    bool type(const QByteArray& keys);
    // Whether the terminal echoes what is typed.
    bool echoes() const;

    bool hasEnded();
    // The wait status once the program has ended within `ms`; -1 while it runs.
    int waitStatus(int ms);
    // The exit code once the program has ended within `ms`, all it showed read; -1 otherwise.
    int exitCode(int ms);

private:
    pid_t m_pid = -1;
    int m_terminal = -1;
    bool m_ended = false;
    int m_status = 0;
    QByteArray m_shown;
};

// The same, run by a script instead: its standard input given and closed, what it wrote on standard
// output and standard error, and its exit code (-1 when it did not start, crashed or ran beyond `ms`).
struct ProgramRun {
    int exitCode;
    QByteArray output;
    QString errors;
};
ProgramRun runWithPipes(
    const QString& program, const QStringList& arguments, const QByteArray& input, int ms);

} // namespace halvreton::test
