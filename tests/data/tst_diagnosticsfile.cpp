// The program's diagnostic lines in a file of the user's own, as the Windows program writes them.

#include "data/diagnostics.h"
#include "data/diagnosticsfile.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

using namespace halvreton;

namespace {

Q_LOGGING_CATEGORY(lcOther, "elsewhere", QtInfoMsg)

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

    void onlyWindowsHasOne()
    {
#ifdef Q_OS_WIN
        QVERIFY(data::diagnosticsFilePath().endsWith("/Halvreton/halvreton.log"));
#else
        QCOMPARE(data::diagnosticsFilePath(), QString());
#endif
    }
};

QTEST_GUILESS_MAIN(TestDiagnosticsFile)
#include "tst_diagnosticsfile.moc"
