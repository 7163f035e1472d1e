// The real window against the sandbox server, through ODBC.

#include "app/application.h"
#include "app/keyedit.h"
#include "app/verdictlabel.h"
#include "data/connectionsettings.h"
#include "data/odbcbackend.h"
#include "data/resulttablemodel.h"
#include "report/firmwarereport.h"
#include "support/sandbox.h"
#include "support/windowfixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace halvreton;
using test::MessageRecorder;
namespace sandbox = test::sandbox;

class TestWindowSandbox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this once before both test slots, and a failed start here stops the remaining
    // tests from running.
    void initTestCase() { QVERIFY(sandbox::start()); }

    void lookupsAndAReportInTheRealWindow()
    {
        data::OdbcBackend backend;
        MessageRecorder messages;
        // Building the window already queries the server, so no message may have been recorded
        // before it is shown.
        TFMain w(backend, sandbox::account());
        QVERIFY(messages.messages.isEmpty());
        QVERIFY(test::showAndActivate(w));

        w.EdtItem->setText("910000123");
        // Pressing Return in the item field starts the same lookup that the BtnConsDato click
        // starts further down.
        QTest::keyClick(w.EdtItem, Qt::Key_Return);
        QCOMPARE(w.DataSourHistLine->index(0, 0).data().toString(), "0000123");
        QCOMPARE(w.DataSourHistPara->index(0, 13).data().toString(), "*****");
        QCOMPARE(w.DataSourHistInicFirm->index(0, 6).data().toString(), "7.2.1");
        QCOMPARE(w.LblActu->text(), "Actualizado");

        w.CmbBoxItem->setCurrentIndex(2); // IMEI
        w.EdtItem->setText("350000000000300");
        QTest::mouseClick(w.BtnConsDato, Qt::LeftButton);
        QCOMPARE(w.DataSourHistLine->index(0, 0).data().toString(), "0000302");

        // The report is ordered by ID rather than by input order: "401" is entered first, yet ID
        // 123 comes out as row 1 and ID 401 as row 2.
        w.MemoIDEs->setPlainText("401\n123");
        QTest::mouseClick(w.BtnGeneRepo, Qt::LeftButton);
        QCOMPARE(messages.texts(), QStringList { report::reportDoneMessage });
        QCOMPARE(w.MemoRepo->toPlainText(),
            report::reportHeaderLine + "\n"
                + "1\t0000123\t350000000000123\t8934000000000000123\t2012/03/05 14:07:09\tInicialización "
                  "correcta\n"
                  "2\t0000401\t350000000000401\t*00                \t2018/04/02 00:00:00\tSIM sin número\n");
    }

    void theServerDownAtStartUp()
    {
        sandbox::RunningOnExit restart;
        QVERIFY(sandbox::stop());
        data::OdbcBackend backend;
        MessageRecorder messages;
        TFMain w(backend, sandbox::account());
        // With the server stopped, construction records exactly this one error, and it does so
        // before any window is visible.
        QCOMPARE(messages.texts(), QStringList { "Se produjo un error durante la consulta." });
        QVERIFY(!messages.aWindowWasVisible);
        QVERIFY(test::showAndActivate(w));
        // A failed start-up leaves all three models without columns and the report memo holding
        // only the header line.
        for (auto* model : { w.DataSourHistLine, w.DataSourHistPara, w.DataSourHistInicFirm })
            QCOMPARE(model->columnCount(), 0);
        QCOMPARE(w.MemoRepo->toPlainText(), report::reportHeaderLine + "\n");

        QVERIFY(sandbox::start());
        QTest::mouseClick(w.BtnConsDato, Qt::LeftButton);
        // After the server is started again, a single click fills the views, and the message count
        // stays at 1, so the recovered query adds no message.
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(w.DataSourHistLine->rowCount(), 1);
        QCOMPARE(w.DataSourHistPara->columnCount(), 48);
    }
};

int main(int argc, char** argv)
{
    // The Application object must exist before the test object is created and qExec runs the
    // slots.
    halvreton::app::Application application(argc, argv);
    TestWindowSandbox test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowsandbox.moc"
