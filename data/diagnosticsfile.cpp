#include "data/diagnosticsfile.h"

#include "common/identity.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <iterator>

namespace halvreton::data {

namespace {

// The file and the handler it sits behind; one per process, as Qt has one message handler.
struct DiagnosticsFile {
    QMutex mutex;
    QFile file;
    qint64 maxBytes = 0;
    QtMessageHandler previous = nullptr;
    bool installed = false;
    bool rotating = true;

    void rotateIfFull(qint64 adding)
    {
        if (!rotating || file.size() + adding <= maxBytes || file.size() == 0)
            return;
        const QString path = file.fileName();
        file.close();
        QFile::remove(path + QStringLiteral(".1"));
        // Windows renames no file that another process holds open (a second program writing here):
        // this one then writes on without moving it, rather than trying again at every line.
        rotating = QFile::rename(path, path + QStringLiteral(".1"));
        file.setFileName(path);
        file.open(QIODevice::WriteOnly | QIODevice::Append);
    }

    void write(QtMsgType type, const char* category, const QString& text)
    {
        static constexpr const char* levels[] = { "debug", "warning", "critical", "fatal", "info" };
        const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + ' '
            + levels[std::size_t(type) < std::size(levels) ? std::size_t(type) : 0] + ' ' + category + ": "
            + text.toUtf8() + '\n';
        const QMutexLocker lock(&mutex);
        if (!file.isOpen())
            return;
        rotateIfFull(line.size());
        file.write(line);
        file.flush();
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
        sink.file.close();
        sink.file.setFileName(path);
        sink.maxBytes = maxBytes;
        if (!sink.file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
    }
    if (!sink.installed) {
        sink.installed = true;
        // Qt gives its own handler as the previous one when none was installed.
        sink.previous = qInstallMessageHandler(handle);
    }
}

} // namespace halvreton::data
