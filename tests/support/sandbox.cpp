#include "support/sandbox.h"

#include "settings/settingsfiles.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

namespace halvreton::test::sandbox {

namespace {

QString script()
{
    return qEnvironmentVariable("HALVRETON_SANDBOX_SCRIPT");
}

bool run(const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(output ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("bash"), QStringList { script() } + arguments);
    if (!process.waitForFinished(120000))
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    else
        process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString logPath()
{
    return qEnvironmentVariable("HALVRETON_SANDBOX_DIR") + QStringLiteral("/general.log");
}

} // namespace

bool start()
{
    return run({ QStringLiteral("start") });
}
bool stop()
{
    return run({ QStringLiteral("stop") });
}
bool isRunning()
{
    return run({ QStringLiteral("status") });
}
bool pause()
{
    return run({ QStringLiteral("pause") });
}
bool resume()
{
    return run({ QStringLiteral("resume") });
}

int tcpPort()
{
    QFile file(qEnvironmentVariable("HALVRETON_SANDBOX_DIR") + QStringLiteral("/port"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toInt();
}

QString configHome()
{
    return qEnvironmentVariable("HALVRETON_SANDBOX_DIR") + QStringLiteral("/config");
}

data::ConnectionSettings account()
{
    return settings::connectionSettingsFromFiles(
        { configHome() + QStringLiteral("/Halvreton/Halvreton.conf") })
        .settings;
}

QStringList rootQuery(const QString& statement)
{
    QByteArray output;
    if (!run({ QStringLiteral("sql"), QStringLiteral("-N"), QStringLiteral("-B"), QStringLiteral("-e"),
                 statement },
            &output))
        return { QStringLiteral("<failed>") };
    return QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
}

int accountConnections()
{
    const QStringList rows = rootQuery(
        QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = 'Belvora-v3.0.0'"));
    return rows.isEmpty() ? -1 : rows.first().toInt();
}

QString generalLog(qint64 from)
{
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    file.seek(from);
    return QString::fromUtf8(file.readAll());
}

qint64 generalLogSize()
{
    return QFile(logPath()).size();
}

} // namespace halvreton::test::sandbox
