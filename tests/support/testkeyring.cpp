#include "support/testkeyring.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <csignal>

namespace halvreton::test {

bool secretServiceOnTheBus()
{
    QProcess ask;
    ask.start(QStringLiteral("dbus-send"),
        { "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
            "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets" });
    return ask.waitForFinished(5000) && ask.readAllStandardOutput().contains("boolean true");
}

TestKeyring::TestKeyring(const QString& home)
    : m_home(home)
{
}

TestKeyring::~TestKeyring()
{
    if (!isRunning())
        return;
    resume();
    m_daemon.terminate();
    m_daemon.waitForFinished();
}

bool TestKeyring::start()
{
    if (isRunning())
        return true;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", m_home + "/data");
    environment.insert("XDG_RUNTIME_DIR", m_home + "/run");
    QDir().mkpath(m_home + "/run");
    m_daemon.setProcessEnvironment(environment);
    m_daemon.start(
        QStringLiteral("gnome-keyring-daemon"), { "--foreground", "--unlock", "--components=secrets" });
    if (!m_daemon.waitForStarted())
        return false;
    m_daemon.write("llavero-de-prueba");
    m_daemon.waitForBytesWritten();
    m_daemon.closeWriteChannel();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        if (secretServiceOnTheBus())
            return true;
        QCoreApplication::processEvents();
        QThread::msleep(100);
    }
    return false;
}

bool TestKeyring::pause()
{
    return isRunning() && ::kill(pid_t(m_daemon.processId()), SIGSTOP) == 0;
}

bool TestKeyring::resume()
{
    return isRunning() && ::kill(pid_t(m_daemon.processId()), SIGCONT) == 0;
}

} // namespace halvreton::test
