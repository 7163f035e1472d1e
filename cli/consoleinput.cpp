#include "cli/consoleinput.h"

#include "common/wipe.h"

#include <cstdio>
#include <iostream>
#include <string>

// Qt has no terminal of its own: turning the echo off is each platform's console interface.
#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace halvreton::cli {

namespace {

#ifdef Q_OS_WIN

HANDLE echoConsole = nullptr;
DWORD echoMode = 0;

// Ctrl-C, Ctrl-Break or a closed console window end the process: the console gets its echo back
// first, and the default handling goes on.
BOOL WINAPI restoreEchoOnInterrupt(DWORD)
{
    SetConsoleMode(echoConsole, echoMode);
    return FALSE;
}

#else

int terminalDescriptor = -1;
termios echoMode {};
// The signals that end the process at the prompt, and what they did before.
constexpr int endingSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };
struct sigaction previousActions[std::size(endingSignals)];

void restoreEchoOnSignal(int signal)
{
    // Only async-signal-safe calls: the echo back, the line end the user did not see, then the
    // signal's own handling.
    tcsetattr(terminalDescriptor, TCSAFLUSH, &echoMode);
    [[maybe_unused]] const ssize_t written = write(terminalDescriptor, "\n", 1);
    for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
        if (endingSignals[i] == signal)
            sigaction(signal, &previousActions[i], nullptr);
    }
    raise(signal);
}

#endif

// Echo off while it lives, when standard input is a terminal; writes to that terminal.
class HiddenInput {
public:
    HiddenInput()
    {
#ifdef Q_OS_WIN
        echoConsole = GetStdHandle(STD_INPUT_HANDLE);
        m_terminal = GetConsoleMode(echoConsole, &echoMode) != 0;
        if (!m_terminal)
            return;
        SetConsoleCtrlHandler(restoreEchoOnInterrupt, TRUE);
        SetConsoleMode(echoConsole, echoMode & ~DWORD(ENABLE_ECHO_INPUT));
        m_output = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
            OPEN_EXISTING, 0, nullptr);
#else
        m_terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &echoMode) == 0;
        if (!m_terminal)
            return;
        terminalDescriptor = STDIN_FILENO;
        struct sigaction restore { };
        restore.sa_handler = restoreEchoOnSignal;
        sigemptyset(&restore.sa_mask);
        for (std::size_t i = 0; i < std::size(endingSignals); ++i)
            sigaction(endingSignals[i], &restore, &previousActions[i]);
        termios hidden = echoMode;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
        // The terminal the user types at, whatever standard error was redirected to.
        m_output = open("/dev/tty", O_WRONLY | O_CLOEXEC);
#endif
    }
    ~HiddenInput()
    {
        if (!m_terminal)
            return;
#ifdef Q_OS_WIN
        SetConsoleMode(echoConsole, echoMode);
        SetConsoleCtrlHandler(restoreEchoOnInterrupt, FALSE);
#else
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &echoMode);
        for (std::size_t i = 0; i < std::size(endingSignals); ++i)
            sigaction(endingSignals[i], &previousActions[i], nullptr);
#endif
        // The line end the user typed was not echoed either.
        say("\n");
#ifdef Q_OS_WIN
        if (m_output != INVALID_HANDLE_VALUE)
            CloseHandle(m_output);
#else
        if (m_output >= 0)
            close(m_output);
#endif
    }
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

    bool isTerminal() const
    {
        return m_terminal;
    }

    // To the terminal; to standard error where the terminal cannot be opened for writing.
    void say(const QByteArray& text) const
    {
#ifdef Q_OS_WIN
        DWORD written = 0;
        if (m_output != INVALID_HANDLE_VALUE
            && WriteFile(m_output, text.constData(), DWORD(text.size()), &written, nullptr))
            return;
#else
        if (m_output >= 0 && write(m_output, text.constData(), std::size_t(text.size())) == text.size())
            return;
#endif
        std::fputs(text.constData(), stderr);
        std::fflush(stderr);
    }

private:
    bool m_terminal = false;
#ifdef Q_OS_WIN
    HANDLE m_output = INVALID_HANDLE_VALUE;
#else
    int m_output = -1;
#endif
};

#ifdef Q_OS_WIN
// A console's line as the user typed it: its bytes would come in the console's own code page.
std::optional<QString> readConsoleLine()
{
    std::wstring line;
    wchar_t buffer[256];
    DWORD read = 0;
    while (line.find(L'\n') == std::wstring::npos && ReadConsoleW(echoConsole, buffer, 256, &read, nullptr)
        && read > 0)
        line.append(buffer, read);
    SecureZeroMemory(buffer, sizeof buffer);
    // Ctrl-Z at the start of a line ends a console's input, as Ctrl-D does a terminal's: no password,
    // rather than one of that character.
    if (line.empty() || line.front() == L'\x1a') {
        SecureZeroMemory(line.data(), line.size() * sizeof(wchar_t));
        return std::nullopt;
    }
    const std::size_t end = line.find_first_of(L"\r\n");
    QString text
        = QString::fromWCharArray(line.data(), qsizetype(end == std::wstring::npos ? line.size() : end));
    SecureZeroMemory(line.data(), line.size() * sizeof(wchar_t));
    return text;
}
#endif

} // namespace

void writeText(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

bool isConnected(FILE* stream)
{
#ifdef Q_OS_WIN
    // msvcrt keeps the stream's number even where no handle stands behind it (a window program
    // started without a console): the handle tells.
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    return handle != 0 && handle != intptr_t(INVALID_HANDLE_VALUE) && handle != -2;
#else
    return fileno(stream) >= 0;
#endif
}

bool isTerminal(FILE* stream)
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stream));
#else
    return isatty(fileno(stream));
#endif
}

void useUtf8Console()
{
#ifdef Q_OS_WIN
    // The program's text is UTF-8 (its code page, by its manifest); a console shows its own code page
    // unless told.
    SetConsoleOutputCP(CP_UTF8);
#endif
}

std::optional<QString> readSecretLine(const QString& prompt)
{
    HiddenInput input;
    if (input.isTerminal())
        input.say(prompt.toLocal8Bit());
#ifdef Q_OS_WIN
    if (input.isTerminal())
        return readConsoleLine();
#endif
    std::string line;
    if (!std::getline(std::cin, line)) {
        wipe(line);
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    QString text = QString::fromUtf8(line.data(), qsizetype(line.size()));
    wipe(line);
    return text;
}

} // namespace halvreton::cli
