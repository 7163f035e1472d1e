// The window against real server faults: the sandbox server stopped at start-up, between two
// lookups and in the middle of a report, and a refused login; each for several rounds in a row
// (HALVRETON_FAULT_ROUNDS, 20 by default), counting the program's connections on the server.

#include "app/application.h"
#include "app/keyedit.h"
#include "app/verdictlabel.h"
#include "common/text.h"
#include "data/connectionsettings.h"
#include "data/odbcbackend.h"
#include "data/queryobject.h"
#include "data/resulttablemodel.h"
#include "report/firmwarereport.h"
#include "support/interruptingbackend.h"
#include "support/sandbox.h"
#include "support/windowfixture.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace halvreton;
using test::MessageRecorder;
namespace sandbox = test::sandbox;

namespace {

const QString lookupFailed = QStringLiteral("Se produjo un error durante la consulta.");

int rounds()
{
    return qEnvironmentVariableIsSet("HALVRETON_FAULT_ROUNDS")
        ? qEnvironmentVariableIntValue("HALVRETON_FAULT_ROUNDS")
        : 20;
}

QList<QWidget*> busyControls(TFMain& w)
{
    return { w.CmbBoxItem, w.EdtItem, w.BtnConsDato, w.MemoIDEs, w.BtnGeneRepo };
}

bool gridsEmpty(TFMain& w)
{
    return w.DataSourHistLine->columnCount() == 0 && w.DataSourHistPara->columnCount() == 0
        && w.DataSourHistInicFirm->columnCount() == 0;
}

// A handler must come back; a stopped server is noticed at once. This guards against a hang, it
// measures no speed.
template <typename Handler> bool returnsInTime(Handler handler)
{
    QElapsedTimer timer;
    timer.start();
    handler();
    return timer.elapsed() < 30000;
}

void lookUpIde(TFMain& w, const QString& ide)
{
    w.CmbBoxItem->setCurrentIndex(1);
    w.EdtItem->setText(ide);
    QVERIFY(returnsInTime([&] { QTest::mouseClick(w.BtnConsDato, Qt::LeftButton); }));
}

} // namespace

class TestServerFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(sandbox::start()); }
    void cleanup() { QVERIFY(sandbox::start()); }

    void serverDownAtStartUp()
    {
        sandbox::RunningOnExit restart;
        for (int round = 0; round < rounds(); ++round) {
            QVERIFY(sandbox::stop());
            data::OdbcBackend backend;
            MessageRecorder messages;
            {
                std::unique_ptr<TFMain> w;
                QVERIFY(returnsInTime([&] { w = std::make_unique<TFMain>(backend, sandbox::account()); }));
                QCOMPARE(messages.texts(), QStringList { lookupFailed });
                QVERIFY(!messages.aWindowWasVisible);
                QVERIFY(test::showAndActivate(*w));
                QVERIFY(gridsEmpty(*w));
                QCOMPARE(w->LblActu->text(), "");
                QCOMPARE(w->MemoRepo->toPlainText(), report::reportHeaderLine + "\n");
                for (QWidget* control : busyControls(*w))
                    QVERIFY(control->isEnabled());

                QVERIFY(sandbox::start());
                lookUpIde(*w, "123");
                QCOMPARE(messages.messages.size(), 1);
                QCOMPARE(w->LblActu->text(), "Actualizado");
                QVERIFY(sandbox::accountConnections() <= 4);
            }
            QTRY_COMPARE(sandbox::accountConnections(), 0);
        }
    }

    void serverStoppedBetweenTwoLookups()
    {
        sandbox::RunningOnExit restart;
        data::OdbcBackend backend;
        MessageRecorder messages;
        {
            TFMain w(backend, sandbox::account());
            QVERIFY(test::showAndActivate(w));
            for (int round = 0; round < rounds(); ++round) {
                messages.messages.clear();
                lookUpIde(w, "123");
                QVERIFY(messages.messages.isEmpty());
                QCOMPARE(w.DataSourHistLine->rowCount(), 1);

                QVERIFY(sandbox::stop());
                lookUpIde(w, "0");
                QCOMPARE(messages.texts(), QStringList { lookupFailed });
                QVERIFY(gridsEmpty(w));
                QCOMPARE(w.LblActu->text(), "");
                for (QWidget* control : busyControls(w))
                    QVERIFY(control->isEnabled());
                QCOMPARE(QApplication::focusWidget(), w.EdtItem);
                for (auto* query : { w.QryAux, w.QryHistLine, w.QryHistPara, w.QryHistInicFirm })
                    QVERIFY(!query->hasConnection());

                QVERIFY(sandbox::start());
                lookUpIde(w, "0");
                QCOMPARE(messages.messages.size(), 1);
                QCOMPARE(w.LblActu->text(), "No actualizado");
                QVERIFY(sandbox::accountConnections() <= 4);
            }
        }
        QTRY_COMPARE(sandbox::accountConnections(), 0);
    }

    void serverStoppedDuringAReport()
    {
        sandbox::RunningOnExit restart;
        test::InterruptingBackend backend;
        MessageRecorder messages;
        // Nineteen demo IDEs, each with a firmware record.
        const QString list = "0\n123\n302\n401\n402\n403\n404\n405\n406\n407\n408\n501\n502\n503\n504\n505\n5"
                             "06\n507\n9999999";
        {
            TFMain w(backend, sandbox::account());
            QVERIFY(test::showAndActivate(w));
            for (int round = 0; round < rounds(); ++round) {
                lookUpIde(w, "123");
                messages.messages.clear();
                w.MemoIDEs->setPlainText(list);
                backend.interruptBefore("SELECT IDE, IMEI, SIM, FechHora, Obse", 8, [] { sandbox::stop(); });
                QVERIFY(returnsInTime([&] { QTest::mouseClick(w.BtnGeneRepo, Qt::LeftButton); }));
                QCOMPARE(messages.texts(), QStringList { "Se produjo un error generando el reporte." });
                const QStringList lines = w.MemoRepo->toPlainText().split('\n', Qt::SkipEmptyParts);
                // The IDEs whose statements were answered before the server stopped keep their rows,
                // in the list's order, up to the first IDE that failed: seven, or fewer where the four
                // connections sent a later IDE among those seven ahead of an earlier one.
                const qsizetype rows = lines.size() - 1;
                const QStringList listed = list.split('\n');
                QCOMPARE(rows, backend.reportRowsAnswered(listed));
                QVERIFY2(rows >= 7 - 3 && rows <= 7, qPrintable(QString::number(rows)));
                for (qsizetype n = 1; n <= rows; ++n)
                    QVERIFY(lines.at(n).startsWith(
                        QString::number(n) + '\t' + paddedIde(listed.at(n - 1).toInt()) + '\t'));
                // The grids keep their rows; only QryAux was reset.
                QCOMPARE(w.DataSourHistLine->rowCount(), 1);
                QCOMPARE(w.LblActu->text(), "Actualizado");
                QVERIFY(!w.QryAux->hasConnection());
                QCOMPARE(QApplication::focusWidget(), w.MemoIDEs);

                QVERIFY(sandbox::start());
                messages.messages.clear();
                QTest::mouseClick(w.BtnGeneRepo, Qt::LeftButton);
                QCOMPARE(messages.texts(), QStringList { report::reportDoneMessage });
                QCOMPARE(w.MemoRepo->toPlainText().split(QChar(0x0a), Qt::SkipEmptyParts).size(), 1 + 19);
                // The grids' connections broke with the server; the next lookup finds out and recovers.
                lookUpIde(w, "123");
                if (messages.messages.size() > 1) {
                    QCOMPARE(messages.messages.last().text, lookupFailed);
                    lookUpIde(w, "123");
                }
                QCOMPARE(w.LblActu->text(), "Actualizado");
                QVERIFY(sandbox::accountConnections() <= 4);
            }
        }
        QTRY_COMPARE(sandbox::accountConnections(), 0);
    }

    void loginRefused()
    {
        data::ConnectionSettings connection;
        connection.password = "no-es-la-clave";
        data::OdbcBackend backend;
        MessageRecorder messages;
        for (int round = 0; round < rounds(); ++round) {
            messages.messages.clear();
            TFMain w(backend, connection);
            QCOMPARE(messages.texts(), QStringList { lookupFailed });
            QVERIFY(test::showAndActivate(w));
            QVERIFY(gridsEmpty(w));
            lookUpIde(w, "123");
            QCOMPARE(messages.texts(), (QStringList { lookupFailed, lookupFailed }));
            w.MemoIDEs->setPlainText("123");
            QTest::mouseClick(w.BtnGeneRepo, Qt::LeftButton);
            QCOMPARE(messages.texts().last(), "Se produjo un error generando el reporte.");
            QCOMPARE(messages.messages.size(), 3);
            QCOMPARE(sandbox::accountConnections(), 0);
        }
    }
};

int main(int argc, char** argv)
{
    halvreton::app::Application application(argc, argv);
    TestServerFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serverfaults.moc"
