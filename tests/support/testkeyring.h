#pragma once

#include <QProcess>
#include <QString>

namespace halvreton::test {

// Whether a Secret Service answers on the session bus.
bool secretServiceOnTheBus();

// A real Secret Service (gnome-keyring) with a keyring of its own in `home`, unlocked with its
// password on standard input, on the test's private session bus (dbus-run-session). Stopped with the
// object; a paused one goes on again first.
class TestKeyring {
public:
    explicit TestKeyring(const QString& home);
    ~TestKeyring();
    TestKeyring(const TestKeyring&) = delete;
    TestKeyring& operator=(const TestKeyring&) = delete;

    // Starts it unless it runs; true once it answers on the bus.
    bool start();
    bool isRunning() const { return m_daemon.state() == QProcess::Running; }
    // Stops the daemon's process, which then keeps its name on the bus and answers nothing, like a
    // keyring waiting for the user to unlock it; and lets it go on.
    bool pause();
    bool resume();

private:
    QString m_home;
    QProcess m_daemon;
};

} // namespace halvreton::test
