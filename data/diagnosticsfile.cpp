#include "data/diagnosticsfile.h"

#include "common/identity.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QStandardPaths>
#include <QThread>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace halvreton::data {

namespace {

// The file and the handler it sits behind; one per process, as Qt has one message handler. The window
// and a report command (a scheduled one) may write the same file at once.
struct DiagnosticsFile {
    QMutex mutex;
    QString path;
    qint64 maxBytes = 0;
    QtMessageHandler previous = nullptr;
    bool installed = false;

    // Opened for each line and closed after it, under a lock file that the writers share: a file that
    // no process holds between its lines can be moved aside by whichever writer finds it full, and
    // lines of two processes cannot land on the same place (Windows appends at the end as the file was
    // when it was opened, not as it is when the line is written).
    void append(const QByteArray& line)
    {
        QLockFile turn(path + QStringLiteral(".lock"));
        // Held for the time of one line's writing. Tried every millisecond, not with Qt's own waits
        // (a tenth of a second and more), so that two writers take turns; a writer that holds it for
        // a second is stuck, and the line goes in regardless.
        QElapsedTimer waited;
        waited.start();
        while (!turn.tryLock(0) && turn.error() == QLockFile::LockFailedError && waited.elapsed() < 1000)
            QThread::msleep(1);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        if (file.size() > 0 && file.size() + line.size() > maxBytes) {
            file.close();
            // Moved aside in one step, which replaces the file before it only once the move is done:
            // a move refused (Windows moves no file that another program holds open) leaves both as
            // they were.
            std::error_code refused;
            std::filesystem::rename(
                file.filesystemFileName(), QFile(path + QStringLiteral(".1")).filesystemFileName(), refused);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
                return;
            // Refused (a viewer or a scanner holding the file): the line goes on the full file, and the
            // next line tries again, up to twice the bound; beyond that the lines go only where Qt
            // sends them.
            if (file.size() + line.size() > 2 * maxBytes)
                return;
        }
        file.write(line);
    }

    void write(QtMsgType type, const char* category, const QString& text)
    {
        static constexpr const char* levels[] = { "debug", "warning", "critical", "fatal", "info" };
        const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + ' '
            + levels[std::size_t(type) < std::size(levels) ? std::size_t(type) : 0] + ' ' + category + ": "
            + text.toUtf8() + '\n';
        const QMutexLocker lock(&mutex);
        if (!path.isEmpty())
            append(line);
    }
};

DiagnosticsFile& diagnosticsFile()
{
    static DiagnosticsFile instance;
    return instance;
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    writeToDiagnosticsFile(type, context, text);
    if (diagnosticsFile().previous)
        diagnosticsFile().previous(type, context, text);
}

} // namespace

void writeToDiagnosticsFile(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (context.category && qstrncmp(context.category, "halvreton.", 10) == 0)
        diagnosticsFile().write(type, context.category, text);
}

QString diagnosticsFilePath()
{
#ifdef Q_OS_WIN
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!folder.isEmpty())
        return folder + u'/' + programName + QStringLiteral("/halvreton.log");
#endif
    return {};
}

void writeDiagnosticsToFile(const QString& path, qint64 maxBytes)
{
    DiagnosticsFile& sink = diagnosticsFile();
    {
        const QMutexLocker lock(&sink.mutex);
        QDir().mkpath(QFileInfo(path).path());
        sink.path = path;
        sink.maxBytes = maxBytes;
    }
    if (!sink.installed) {
        sink.installed = true;
        // Qt gives its own handler as the previous one when none was installed.
        sink.previous = qInstallMessageHandler(handle);
    }
}

} // namespace halvreton::data
