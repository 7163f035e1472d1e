#include "processbench.h"

#include "app/UMain.h"
#include "app/application.h"
#include "app/messagebox.h"
#include "app/startup.h"
#include "data/odbcbackend.h"
#include "report/firmwarereport.h"
#include "settings/account.h"

#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace halvreton::bench {

namespace {

const char childFlag[] = "--child";
const char startTimeVariable[] = "HALVRETON_BENCH_START_NS";

qint64 monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The process's peak resident size so far, in KiB.
qint64 peakResidentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Notes the end of the window's first paint: the paint event of the window itself, then the rest
// of that paint pass (its children), which ends before the next queued call runs.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(qint64 startNs)
        : m_startNs(startNs)
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched == FMain) {
            m_seen = true;
            QTimer::singleShot(0, [this] {
                std::printf("first-paint-ms %.3f\n", (monotonicNs() - m_startNs) / 1e6);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    qint64 m_startNs;
    bool m_seen = false;
};

QByteArray runChildProcess(const QStringList& arguments, qint64* startNs = nullptr)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const qint64 now = monotonicNs();
    environment.insert(QString::fromLatin1(startTimeVariable), QString::number(now));
    child.setProcessEnvironment(environment);
    child.start(
        QCoreApplication::applicationFilePath(), QStringList { QString::fromLatin1(childFlag) } + arguments);
    if (startNs)
        *startNs = now;
    if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        failBench(QStringLiteral("the child process failed: ") + arguments.join(u' '));
    return child.readAllStandardOutput();
}

QByteArray valueOf(const QByteArray& output, const QByteArray& name)
{
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith(name + ' '))
            return line.mid(name.size() + 1).trimmed();
    }
    failBench(QStringLiteral("the child printed no ") + QString::fromLatin1(name));
}

int firstPaintChild(int argc, char** argv)
{
    const qint64 startNs = qgetenv(startTimeVariable).toLongLong();
    app::Application application(argc, argv);
    FirstPaint firstPaint(startNs);
    application.installEventFilter(&firstPaint);
    app::setMessageFunction([](const app::Message& message) {
        std::fprintf(stderr, "start-up message: %s\n", qPrintable(message.text));
        std::exit(1);
    });
    data::OdbcBackend backend;
    const std::unique_ptr<TFMain> window = app::showMainWindow(backend, settings::loadAccount().settings);
    FMain = window.get();
    const int status = application.exec();
    FMain = nullptr;
    return status;
}

// The program after start-up, and after a report over the IDE list in the file, if one is given.
int peakMemoryChild(int argc, char** argv, const char* ideListFile)
{
    app::Application application(argc, argv);
    QStringList messages;
    app::setMessageFunction([&](const app::Message& message) { messages.append(message.text); });
    data::OdbcBackend backend;
    const std::unique_ptr<TFMain> window = app::showMainWindow(backend, settings::loadAccount().settings);
    QCoreApplication::processEvents();
    int rows = 0;
    if (ideListFile) {
        QFile file(QString::fromLocal8Bit(ideListFile));
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        window->MemoIDEs->setPlainText(QString::fromUtf8(file.readAll()));
        file.close();
        messages.clear();
        window->BtnGeneRepoClick(window->BtnGeneRepo);
        if (messages != QStringList { report::reportDoneMessage })
            return 1;
        rows = window->MemoRepo->document()->blockCount() - 2;
        // The report area scrolled to its end and painted, as the user sees it.
        window->MemoRepo->moveCursor(QTextCursor::End);
    }
    window->repaint();
    QCoreApplication::processEvents();
    std::printf("peak-kib %lld\nrows %d\n", peakResidentKib(), rows);
    return 0;
}

} // namespace

bool isChild(int argc, char** argv)
{
    return argc >= 3 && std::strcmp(argv[1], childFlag) == 0;
}

int runChild(int argc, char** argv)
{
    const QByteArray what = argv[2];
    if (what == "first-paint")
        return firstPaintChild(argc, argv);
    if (what == "peak-memory")
        return peakMemoryChild(argc, argv, argc >= 4 ? argv[3] : nullptr);
    return 2;
}

void benchStartUp(FigureTable& table, int rounds)
{
    runChildProcess({ QStringLiteral("first-paint") }); // the files the program loads, in the page cache
    QList<double> ms;
    for (int round = 0; round < rounds; ++round)
        ms.append(valueOf(runChildProcess({ QStringLiteral("first-paint") }), "first-paint-ms").toDouble());
    const double medianMs = median(ms);
    table.add({ .what
        = QStringLiteral("start-up to the window's first paint, sandbox up, median of %1").arg(rounds),
        .program = milliseconds(medianMs),
        .goal = QStringLiteral("under 1 s"),
        .met = medianMs < 1000 });
}

void benchPeakMemory(FigureTable& table, const QStringList& reportIdes)
{
    QTemporaryDir folder;
    const QString listFile = folder.filePath(QStringLiteral("ides.txt"));
    QFile file(listFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(reportIdes.join(u'\n').toUtf8()) < 0)
        failBench(QStringLiteral("cannot write ") + listFile);
    file.close();

    const qint64 emptyKib
        = valueOf(runChildProcess({ QStringLiteral("peak-memory") }), "peak-kib").toLongLong();
    const QByteArray output = runChildProcess({ QStringLiteral("peak-memory"), listFile });
    const qint64 reportKib = valueOf(output, "peak-kib").toLongLong();
    const double ratio = double(reportKib) / double(emptyKib);
    table.add({ .what = QStringLiteral("peak resident size after a report of %L1 rows")
                            .arg(valueOf(output, "rows").toInt()),
        .program = QStringLiteral("%L1 MiB").arg(reportKib / 1024.0, 0, 'f', 1),
        .plain = QStringLiteral("%L1 MiB (empty window)").arg(emptyKib / 1024.0, 0, 'f', 1),
        .ratio = QString::number(ratio, 'f', 2),
        .goal = QStringLiteral("under 3 times"),
        .met = ratio < 3 });
}

} // namespace halvreton::bench
