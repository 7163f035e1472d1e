// The report as a file: its bytes on each platform, and a file written whole or not at all.

#include "report/reportfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace halvreton::report;

namespace {

const QString text = QStringLiteral("Nº\tIDE    \tObservación\n1\t0000123\tSeñal débil\n");

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestReportFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bytes_data()
    {
        QTest::addColumn<bool>("byteOrderMark");
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Linux: UTF-8, LF") << false << false
                                          << QByteArray("N\xC2\xBA\tIDE    \tObservaci\xC3\xB3n\n"
                                                        "1\t0000123\tSe\xC3\xB1"
                                                        "al d\xC3\xA9"
                                                        "bil\n");
        QTest::newRow("Windows: UTF-8 with its byte-order mark, CR LF")
            << true << true
            << QByteArray("\xEF\xBB\xBFN\xC2\xBA\tIDE    \tObservaci\xC3\xB3n\r\n"
                          "1\t0000123\tSe\xC3\xB1"
                          "al d\xC3\xA9"
                          "bil\r\n");
    }
    void bytes()
    {
        QFETCH(bool, byteOrderMark);
        QFETCH(bool, crlf);
        QFETCH(QByteArray, bytes);
        QCOMPARE(reportFileBytes(text, { byteOrderMark, crlf }), bytes);
    }

    void eachPlatformItsFormat()
    {
#ifdef Q_OS_WIN
        QCOMPARE(platformReportFileFormat, (ReportFileFormat { true, true }));
#else
        QCOMPARE(platformReportFileFormat, (ReportFileFormat { false, false }));
#endif
        QCOMPARE(reportFileBytes(text), reportFileBytes(text, platformReportFileFormat));
    }

    void writesTheWholeFileInPlaceOfTheOldOne()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("reporte.tsv");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older and longer report than this one, which must not show through\n");
        old.close();
        QCOMPARE(writeReportFile(path, text), QString());
        QCOMPARE(readFile(path), reportFileBytes(text));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList { "reporte.tsv" });
    }

    // The reason is given, and nothing is left behind: no file, no temporary file beside it.
    void aFileThatCannotBeWrittenSaysWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a folder that does not exist") << "no-such-folder/reporte.tsv";
        QTest::newRow("a folder in the file's place") << "a-folder";
    }
    void aFileThatCannotBeWrittenSaysWhy()
    {
        QFETCH(QString, name);
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir("a-folder"));
        const QString problem = writeReportFile(folder.filePath(name), text);
        QVERIFY(!problem.isEmpty());
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList { "a-folder" });
        QVERIFY(QFileInfo(folder.filePath("a-folder")).isDir());
    }
};

QTEST_GUILESS_MAIN(TestReportFile)
#include "tst_reportfile.moc"
