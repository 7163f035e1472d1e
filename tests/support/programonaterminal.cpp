#include "support/programonaterminal.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace halvreton::test {

ProgramOnATerminal::ProgramOnATerminal(
    const QString& program, const QStringList& arguments, const Redirects& redirects)
{
    // Everything the child needs is made before the fork: after it, only exec.
    std::vector<QByteArray> words { QFile::encodeName(program) };
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int output = redirects.standardOutput.isEmpty()
        ? -1
        : open(QFile::encodeName(redirects.standardOutput).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int nowhere = redirects.standardErrorToNowhere ? open("/dev/null", O_WRONLY) : -1;
    m_pid = forkpty(&m_terminal, nullptr, nullptr, nullptr);
    if (m_pid == 0) {
        if (output >= 0)
            dup2(output, STDOUT_FILENO);
        if (nowhere >= 0)
            dup2(nowhere, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    for (const int descriptor : { output, nowhere }) {
        if (descriptor >= 0)
            close(descriptor);
    }
}

ProgramOnATerminal::~ProgramOnATerminal()
{
    if (m_pid > 0 && !m_ended) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_terminal >= 0)
        close(m_terminal);
}

void ProgramOnATerminal::readUntil(const std::function<bool(const QByteArray&)>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done(m_shown) && timer.elapsed() < ms) {
        pollfd ready { m_terminal, POLLIN, 0 };
        if (poll(&ready, 1, 20) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(m_terminal, buffer, sizeof buffer);
        if (got <= 0)
            break;
        m_shown.append(buffer, got);
    }
}

QByteArray ProgramOnATerminal::readUntil(const QByteArray& wanted, int ms)
{
    readUntil([&wanted](const QByteArray& shown) { return shown.contains(wanted); }, ms);
    return m_shown;
}

bool ProgramOnATerminal::type(const QByteArray& keys)
{
    return write(m_terminal, keys.constData(), size_t(keys.size())) == keys.size();
}

bool ProgramOnATerminal::echoes() const
{
    termios mode {};
    return tcgetattr(m_terminal, &mode) == 0 && (mode.c_lflag & ECHO);
}

bool ProgramOnATerminal::hasEnded()
{
    int status = 0;
    if (!m_ended && waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_ended = true;
        m_status = status;
    }
    return m_ended;
}

int ProgramOnATerminal::waitStatus(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!hasEnded() && timer.elapsed() < ms)
        QThread::msleep(10);
    return m_ended ? m_status : -1;
}

int ProgramOnATerminal::exitCode(int ms)
{
    QElapsedTimer timer;
    timer.start();
    readUntil([this](const QByteArray&) { return hasEnded(); }, ms);
    // The terminal closes as the program ends, a moment before it can be waited for.
    waitStatus(int(std::max<qint64>(0, ms - timer.elapsed())));
    readUntil([](const QByteArray&) { return false; }, 200);
    return hasEnded() && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

ProgramRun runWithPipes(const QString& program, const QStringList& arguments, const QByteArray& input, int ms)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        return { -1, {}, {} };
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(ms))
        process.kill();
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError()) };
}

} // namespace halvreton::test
