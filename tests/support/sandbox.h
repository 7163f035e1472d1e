#pragma once

#include "data/connectionsettings.h"

#include <QString>
#include <QStringList>

namespace halvreton::test::sandbox {

// The sandbox server, driven through the project's script. Each returns true when the script did.
bool start();
bool stop();
bool isRunning();
// Stops the server's process and lets it go on again: while paused it keeps its connections and
// answers nothing.
bool pause();
bool resume();

// The data sources the script registers for the sandbox: through its Unix socket, and through its
// TCP port on the loopback address, as the operators' desktops reach their server.
inline const QString socketDataSource = QStringLiteral("Orvik");
inline const QString tcpDataSource = QStringLiteral("OrvikTcp");
// The sandbox's TCP port, which the script chose when it set the sandbox up; 0 when it has none.
int tcpPort();

// The program's settings for the sandbox: its account and password, from the sandbox's own settings
// file, which the script made up with the sandbox.
data::ConnectionSettings account();
// The configuration folder that holds that file, for a program started with it as XDG_CONFIG_HOME.
QString configHome();

// Runs a statement as the server's root user and returns the rows, one tab-separated line each.
QStringList rootQuery(const QString& statement);

// How many connections the program's account holds on the server.
int accountConnections();

// The text of the server's general log from byte `from` on, and its current size.
QString generalLog(qint64 from = 0);
qint64 generalLogSize();

// Restarts the server on scope exit, so that a failing test leaves it running for the next one.
class RunningOnExit {
public:
    RunningOnExit() = default;
    RunningOnExit(const RunningOnExit&) = delete;
    RunningOnExit& operator=(const RunningOnExit&) = delete;
    ~RunningOnExit() { start(); }
};

// Lets a paused server go on at scope exit.
class ResumedOnExit {
public:
    ResumedOnExit() = default;
    ResumedOnExit(const ResumedOnExit&) = delete;
    ResumedOnExit& operator=(const ResumedOnExit&) = delete;
    ~ResumedOnExit() { resume(); }
};

} // namespace halvreton::test::sandbox
