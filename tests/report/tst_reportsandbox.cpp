// A report over demo IDEs against the sandbox, byte for byte.

#include "data/connectionsettings.h"
#include "data/odbcbackend.h"
#include "data/queryobject.h"
#include "data/queryset.h"
#include "report/firmwarereport.h"
#include "support/sandbox.h"

#include <QTest>

using namespace halvreton;
namespace sandbox = test::sandbox;

class TestReportSandbox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reportOverDemoIdes()
    {
        data::OdbcBackend backend;
        data::QuerySet queries(backend, sandbox::account());
        const report::CheckedIdeList list
            = report::checkIdeList("407\n123\n42\n401\n0\n404\n403\n501\n9999999\n402\n123\n");
        const report::ReportResult result = report::runReport(list, queries);
        QCOMPARE(result.outcome, report::ReportOutcome::Written);
        QCOMPARE(result.message, report::reportDoneMessage);
        QCOMPARE(list.text,
            "0000000\n0000042\n0000123\n0000123\n0000401\n0000402\n0000403\n0000404\n0000407\n0000501\n999999"
            "9\n");
        const QString expected = QStringLiteral(
            "1\t0000000\t350000000000000\t8934000000000000000\t2013/01/01 00:00:00\tSin incidencias\n"
            "2\t0000123\t350000000000123\t8934000000000000123\t2012/03/05 14:07:09\tInicialización correcta\n"
            "3\t0000123\t350000000000123\t8934000000000000123\t2012/03/05 14:07:09\tInicialización correcta\n"
            "4\t0000401\t350000000000401\t*00                \t2018/04/02 00:00:00\tSIM sin número\n"
            "5\t0000402\t350000000000402\t*001234\t2018/04/03 00:00:00\tSIM con prefijo\n"
            "6\t0000403\t\t\t2018/04/04 00:00:00\t\n"
            "7\t0000404\t350000000000404\t8934000000000000404\t1899/12/30 00:00:00\tFecha perdida\n"
            "8\t0000407\t350000000000407\t8934000000000000407\t2018/04/07 00:00:00\t\n");
        QStringList rows = result.rows.split('\n');
        QCOMPARE(rows.takeLast(), "");
        // 501 has two records of the same latest date; which one comes first is the server's choice.
        QCOMPARE(rows.size(), 10);
        QCOMPARE(rows.mid(0, 8).join('\n') + '\n', expected);
        QVERIFY(rows.at(8).startsWith(
            "9\t0000501\t350000000000501\t8934000000000000501\t2020/05/05 05:05:05\tDoble"));
        QCOMPARE(rows.at(9),
            "10\t9999999\t359999999999999\t8934000000009999999\t2014/02/02 23:59:59\tVersión de pruebas");
    }
};

QTEST_GUILESS_MAIN(TestReportSandbox)
#include "tst_reportsandbox.moc"
