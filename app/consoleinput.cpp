#include "app/consoleinput.h"

#include <cstdio>
#include <iostream>
#include <string>

// Qt has no terminal of its own: turning the echo off is each platform's console interface.
#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace halvreton::app {

namespace {

// Echo off while it lives, when standard input is a terminal; tells whether it is one.
class HiddenInput {
public:
    HiddenInput()
    {
#ifdef Q_OS_WIN
        m_console = GetStdHandle(STD_INPUT_HANDLE);
        m_terminal = GetConsoleMode(m_console, &m_mode) != 0;
        if (m_terminal)
            SetConsoleMode(m_console, m_mode & ~DWORD(ENABLE_ECHO_INPUT));
#else
        m_terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_mode) == 0;
        if (m_terminal) {
            termios hidden = m_mode;
            hidden.c_lflag &= ~tcflag_t(ECHO);
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
        }
#endif
    }
    ~HiddenInput()
    {
        if (!m_terminal)
            return;
#ifdef Q_OS_WIN
        SetConsoleMode(m_console, m_mode);
#else
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_mode);
#endif
        // The line end the user typed was not echoed either.
        std::fputs("\n", stderr);
    }
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

    bool isTerminal() const
    {
        return m_terminal;
    }

private:
    bool m_terminal = false;
#ifdef Q_OS_WIN
    HANDLE m_console = nullptr;
    DWORD m_mode = 0;
#else
    termios m_mode {};
#endif
};

} // namespace

std::optional<QString> readSecretLine(const QString& prompt)
{
    HiddenInput input;
    if (input.isTerminal()) {
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromUtf8(line.data(), qsizetype(line.size()));
}

} // namespace halvreton::app
