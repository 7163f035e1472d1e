// The program's diagnostic lines in a file of the user's own, as the Windows program writes them.

#include "data/diagnostics.h"
#include "data/diagnosticsfile.h"

#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstdio>

using namespace halvreton;

namespace {

Q_LOGGING_CATEGORY(lcOther, "elsewhere", QtInfoMsg)

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString writeLinesOption = QStringLiteral("--write-lines");

// Writes `count` numbered lines of one writer, a millisecond apart, so that two writers' lines
// interleave for most of their time.
void writeLines(const QString& path, int count, const QString& writer, qint64 bound)
{
    data::writeDiagnosticsToFile(path, bound);
    for (int i = 0; i < count; ++i) {
        QThread::msleep(1);
        qCWarning(data::lcData).noquote()
            << QStringLiteral("writer %1 line %2").arg(writer).arg(i, 4, 10, QChar(u'0'));
    }
}

// The numbers of one writer's lines in the text, in their order.
QList<int> linesOf(const QByteArray& text, const QByteArray& writer)
{
    QList<int> numbers;
    const QByteArray marker = "writer " + writer + " line ";
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype at = line.indexOf(marker);
        if (at >= 0)
            numbers.append(line.mid(at + marker.size()).toInt());
    }
    return numbers;
}

} // namespace

class TestDiagnosticsFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theProgramsLinesOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Halvreton/halvreton.log");
        data::writeDiagnosticsToFile(path, 4096);
        qCWarning(data::lcData).noquote() << "lookup failed: QryHistLine: [HY000] 2002 ñandú";
        qCInfo(data::lcData).noquote() << "QryAux: connecting again";
        qCWarning(lcOther) << "not ours";
        const QList<QByteArray> lines = contents(path).split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY2(
            lines.at(0).endsWith(" warning halvreton.data: lookup failed: QryHistLine: [HY000] 2002 ñandú"),
            lines.at(0).constData());
        QVERIFY2(
            lines.at(1).endsWith(" info halvreton.data: QryAux: connecting again"), lines.at(1).constData());
        QCOMPARE(lines.at(2), "");
    }

    // A full file moves aside once; the two hold the newest lines within about twice the bound.
    void boundInSize()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("halvreton.log");
        data::writeDiagnosticsToFile(path, 1000);
        for (int i = 0; i < 100; ++i)
            qCWarning(data::lcData).noquote()
                << QStringLiteral("line %1 of forty characters or so").arg(i, 3);
        QVERIFY(QFile(path).size() <= 1000);
        QVERIFY(QFile(path + ".1").size() <= 1000);
        QVERIFY(contents(path).contains("line  99 of"));
        QVERIFY(!contents(path + ".1").contains("line   0 of"));
    }

    // The window and a report command write the same file at once, each moving it aside when it finds
    // it full: the two files keep each writer's newest lines without a gap, and stay within their
    // bound. The other writer is this program again, in a process of its own.
    void twoWritersAtOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("halvreton.log");
        // About 65 bytes a line: the two files keep the newest quarter or so of each writer's lines.
        constexpr qint64 bound = 8000;
        constexpr int count = 300;
        QProcess other;
        other.start(QCoreApplication::applicationFilePath(),
            { writeLinesOption, path, QString::number(count), QString::number(bound) });
        QVERIFY(other.waitForStarted());
        // Both begin together: the other says it is ready, and goes when told.
        QVERIFY(other.waitForReadyRead(30000));
        QCOMPARE(other.readLine().trimmed(), "ready");
        other.write("go\n");
        QVERIFY(other.waitForBytesWritten());
        writeLines(path, count, "A", bound);
        QVERIFY(other.waitForFinished(60000));
        QCOMPARE(other.exitCode(), 0);

        QVERIFY(QFile(path).size() <= 2 * bound);
        QVERIFY(QFile(path + ".1").size() <= 2 * bound);
        // Moved aside when full, not emptied: the older file holds about a bound's worth.
        QVERIFY(QFile(path + ".1").size() > bound / 2);
        const QByteArray both = contents(path + ".1") + contents(path);
        // Each writer's lines in the two files, older file first, follow one another without a gap and
        // end with its last line: only whole older files are given up, and the two wrote side by side
        // to the end.
        for (const QByteArray writer : { "A", "B" }) {
            const QList<int> numbers = linesOf(both, writer);
            QVERIFY2(!numbers.isEmpty() && numbers.last() == count - 1,
                qPrintable(QStringLiteral("writer %1: %2 lines kept, the last %3")
                               .arg(QString::fromLatin1(writer))
                               .arg(numbers.size())
                               .arg(numbers.isEmpty() ? -1 : numbers.last())));
            for (qsizetype i = 1; i < numbers.size(); ++i)
                QVERIFY2(numbers.at(i) == numbers.at(i - 1) + 1,
                    qPrintable(QStringLiteral("writer %1: line %2 after %3")
                                   .arg(QString::fromLatin1(writer))
                                   .arg(numbers.at(i))
                                   .arg(numbers.at(i - 1))));
        }
        // The writers' turns leave nothing behind.
        QVERIFY(!QFile::exists(path + ".lock"));
    }

    void onlyWindowsHasOne()
    {
#ifdef Q_OS_WIN
        QVERIFY(data::diagnosticsFilePath().endsWith("/Halvreton/halvreton.log"));
#else
        QCOMPARE(data::diagnosticsFilePath(), QString());
#endif
    }
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 5 && arguments.at(1) == writeLinesOption) {
        // Ready, then waits for the word to begin.
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        char go[8] = {};
        if (!std::fgets(go, sizeof go, stdin))
            return 1;
        writeLines(arguments.at(2), arguments.at(3).toInt(), "B", arguments.at(4).toLongLong());
        return 0;
    }
    TestDiagnosticsFile test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_diagnosticsfile.moc"
