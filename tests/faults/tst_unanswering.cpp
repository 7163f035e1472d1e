// The window against a server that stops answering: its process paused (it keeps its connections and
// says nothing) before a lookup, in the middle of a report and before the start-up lookup's first
// connection, and a listener that accepts connections and never says a word. The settings give short
// time-outs, so that each failure comes within seconds; a few rounds each (HALVRETON_PAUSE_ROUNDS).

#include "app/application.h"
#include "app/keyedit.h"
#include "app/verdictlabel.h"
#include "common/text.h"
#include "data/connectionsettings.h"
#include "data/odbcbackend.h"
#include "data/queryobject.h"
#include "data/resulttablemodel.h"
#include "report/firmwarereport.h"
#include "support/diagnosticrecorder.h"
#include "support/interruptingbackend.h"
#include "support/sandbox.h"
#include "support/silentlistener.h"
#include "support/windowfixture.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace halvreton;
using test::DiagnosticRecorder;
using test::MessageRecorder;
namespace sandbox = test::sandbox;

namespace {

const QString lookupFailed = QStringLiteral("Se produjo un error durante la consulta.");
const QString reportFailed = QStringLiteral("Se produjo un error generando el reporte.");
const QString reportStatement = QStringLiteral("SELECT IDE, IMEI, SIM, FechHora, Obse");
// Nineteen demo IDEs, each with a firmware record.
const QString ideList = QStringLiteral(
    "0\n123\n302\n401\n402\n403\n404\n405\n406\n407\n408\n501\n502\n503\n504\n505\n506\n507\n9999999");

constexpr int boundSeconds = 2;
// What a failure may take beyond its bound: the failure path and the time a loaded machine adds.
constexpr qint64 marginMs = 3000;
constexpr qint64 limitMs = boundSeconds * 1000 + marginMs;

int rounds()
{
    return qEnvironmentVariableIsSet("HALVRETON_PAUSE_ROUNDS")
        ? qEnvironmentVariableIntValue("HALVRETON_PAUSE_ROUNDS")
        : 3;
}

data::ConnectionSettings shortWaits(const QString& dataSource = QStringLiteral("Orvik"))
{
    data::ConnectionSettings settings = sandbox::account();
    settings.dataSource = dataSource;
    settings.connectTimeout = boundSeconds;
    settings.statementTimeout = boundSeconds;
    return settings;
}

template <typename Work> qint64 millisecondsOf(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.elapsed();
}

bool gridsEmpty(TFMain& w)
{
    return w.DataSourHistLine->columnCount() == 0 && w.DataSourHistPara->columnCount() == 0
        && w.DataSourHistInicFirm->columnCount() == 0;
}

bool idle(TFMain& w)
{
    for (QWidget* control : std::initializer_list<QWidget*> {
             w.CmbBoxItem, w.EdtItem, w.BtnConsDato, w.MemoIDEs, w.BtnGeneRepo }) {
        if (!control->isEnabled())
            return false;
    }
    return true;
}

qint64 lookUpIde(TFMain& w, const QString& ide)
{
    w.CmbBoxItem->setCurrentIndex(1);
    w.EdtItem->setText(ide);
    return millisecondsOf([&] { QTest::mouseClick(w.BtnConsDato, Qt::LeftButton); });
}

qint64 runReport(TFMain& w, const QString& list)
{
    w.MemoIDEs->setPlainText(list);
    return millisecondsOf([&] { QTest::mouseClick(w.BtnGeneRepo, Qt::LeftButton); });
}

QStringList reportLines(TFMain& w)
{
    return w.MemoRepo->toPlainText().split(u'\n', Qt::SkipEmptyParts);
}

#define VERIFY_WITHIN_BOUND(what, ms)                                                                        \
    do {                                                                                                     \
        const qint64 measured = (ms);                                                                        \
        qInfo("%s: %lld ms", what, static_cast<long long>(measured));                                        \
        QVERIFY2(measured < limitMs, qPrintable(QStringLiteral("took %1 ms").arg(measured)));                \
    } while (false)

} // namespace

class TestUnanswering : public QObject {
    Q_OBJECT

    QTemporaryDir m_odbcDir;
    std::unique_ptr<test::SilentListener> m_listener;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(sandbox::start());
        // The sandbox's data sources, and one more whose server is the silent listener.
        m_listener = std::make_unique<test::SilentListener>();
        QVERIFY(m_listener->isListening());
        QFile sandboxIni(qEnvironmentVariable("ODBCINI"));
        QVERIFY(sandboxIni.open(QIODevice::ReadOnly));
        QFile ini(m_odbcDir.filePath("odbc.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(sandboxIni.readAll());
        ini.write(
            QStringLiteral("\n[Silent]\nDriver=MariaDB Unicode\nSERVER=127.0.0.1\nPORT=%1\nDATABASE=orvik\n")
                .arg(m_listener->port())
                .toUtf8());
        ini.close();
        qputenv("ODBCINI", ini.fileName().toLocal8Bit());
    }
    void cleanup()
    {
        sandbox::resume();
        QVERIFY(sandbox::start());
    }

    void pausedBeforeALookup()
    {
        sandbox::ResumedOnExit resume;
        test::InterruptingBackend backend;
        MessageRecorder messages;
        {
            TFMain w(backend, shortWaits());
            QVERIFY(test::showAndActivate(w));
            for (int round = 0; round < rounds(); ++round) {
                lookUpIde(w, "123");
                QCOMPARE(w.LblActu->text(), "Actualizado");
                messages.messages.clear();

                QVERIFY(sandbox::pause());
                DiagnosticRecorder diagnostics;
                VERIFY_WITHIN_BOUND("lookup", lookUpIde(w, "0"));
                QCOMPARE(messages.texts(), QStringList { lookupFailed });
                // The statement waited its bound and may have reached the server: it never goes again.
                QVERIFY(diagnostics.infosBesideLogins().isEmpty());
                QCOMPARE(diagnostics.warnings().size(), 1);
                QVERIFY2(diagnostics.warnings().first().contains("] 2013 "),
                    qPrintable(diagnostics.warnings().first()));
                QVERIFY(gridsEmpty(w));
                QCOMPARE(w.LblActu->text(), "");
                QVERIFY(idle(w));
                QCOMPARE(QApplication::focusWidget(), w.EdtItem);
                for (auto* query : { w.QryAux, w.QryHistLine, w.QryHistPara, w.QryHistInicFirm })
                    QVERIFY(!query->hasConnection());

                QVERIFY(sandbox::resume());
                lookUpIde(w, "0");
                QCOMPARE(messages.messages.size(), 1);
                QCOMPARE(w.LblActu->text(), "No actualizado");
                QCOMPARE(w.DataSourHistLine->rowCount(), 1);
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(sandbox::accountConnections(), 0, 10000);
    }

    void pausedInTheMiddleOfAReport()
    {
        sandbox::ResumedOnExit resume;
        test::InterruptingBackend backend;
        MessageRecorder messages;
        {
            TFMain w(backend, shortWaits());
            QVERIFY(test::showAndActivate(w));
            lookUpIde(w, "123");
            for (int round = 0; round < rounds(); ++round) {
                messages.messages.clear();
                backend.interruptBefore(reportStatement, 8, [] { sandbox::pause(); });
                DiagnosticRecorder diagnostics;
                VERIFY_WITHIN_BOUND("report", runReport(w, ideList));
                QCOMPARE(messages.texts(), QStringList { reportFailed });
                QVERIFY(diagnostics.infosBesideLogins().isEmpty());
                const QStringList lines = reportLines(w);
                // The IDEs whose statements were answered before the server stopped keep their rows,
                // in the list's order, up to the first IDE that failed: seven, or fewer where the four
                // connections sent a later IDE among those seven ahead of an earlier one.
                const qsizetype rows = lines.size() - 1;
                const QStringList listed = ideList.split('\n');
                QCOMPARE(rows, backend.reportRowsAnswered(listed));
                QVERIFY2(rows >= 7 - 3 && rows <= 7, qPrintable(QString::number(rows)));
                for (qsizetype n = 1; n <= rows; ++n)
                    QVERIFY(lines.at(n).startsWith(
                        QString::number(n) + '\t' + paddedIde(listed.at(n - 1).toInt()) + '\t'));
                QVERIFY(!w.QryAux->hasConnection());
                QVERIFY(idle(w));
                QCOMPARE(QApplication::focusWidget(), w.MemoIDEs);
                // Only QryAux was reset: the grids keep their rows.
                QCOMPARE(w.DataSourHistLine->rowCount(), 1);
                QCOMPARE(w.LblActu->text(), "Actualizado");

                QVERIFY(sandbox::resume());
                messages.messages.clear();
                runReport(w, ideList);
                QCOMPARE(messages.texts(), QStringList { report::reportDoneMessage });
                QCOMPARE(reportLines(w).size(), 1 + 19);
                // The grids' connections waited through the pause and still serve.
                lookUpIde(w, "123");
                QCOMPARE(messages.messages.size(), 1);
                QCOMPARE(w.LblActu->text(), "Actualizado");
                QVERIFY(sandbox::accountConnections() <= 4);
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(sandbox::accountConnections(), 0, 10000);
    }

    void pausedBeforeTheStartUpLookup()
    {
        sandbox::ResumedOnExit resume;
        test::InterruptingBackend backend;
        MessageRecorder messages;
        for (int round = 0; round < rounds(); ++round) {
            messages.messages.clear();
            QVERIFY(sandbox::pause());
            std::unique_ptr<TFMain> w;
            VERIFY_WITHIN_BOUND(
                "start-up", millisecondsOf([&] { w = std::make_unique<TFMain>(backend, shortWaits()); }));
            QCOMPARE(messages.texts(), QStringList { lookupFailed });
            QVERIFY(!messages.aWindowWasVisible);
            QVERIFY(test::showAndActivate(*w));
            QVERIFY(gridsEmpty(*w));
            QVERIFY(idle(*w));

            QVERIFY(sandbox::resume());
            lookUpIde(*w, "123");
            QCOMPARE(messages.messages.size(), 1);
            QCOMPARE(w->LblActu->text(), "Actualizado");
            w.reset();
            QTRY_COMPARE_WITH_TIMEOUT(sandbox::accountConnections(), 0, 10000);
        }
    }

    void aListenerThatNeverSpeaks()
    {
        data::OdbcBackend backend;
        MessageRecorder messages;
        const int acceptedBefore = m_listener->accepted();
        for (int round = 0; round < rounds(); ++round) {
            messages.messages.clear();
            std::unique_ptr<TFMain> w;
            VERIFY_WITHIN_BOUND("start-up",
                millisecondsOf([&] { w = std::make_unique<TFMain>(backend, shortWaits("Silent")); }));
            QVERIFY(test::showAndActivate(*w));
            VERIFY_WITHIN_BOUND("lookup", lookUpIde(*w, "123"));
            VERIFY_WITHIN_BOUND("report", runReport(*w, "123\n456"));
            QCOMPARE(messages.texts(), (QStringList { lookupFailed, lookupFailed, reportFailed }));
            QVERIFY(gridsEmpty(*w));
            QCOMPARE(reportLines(*w).size(), 1);
            QVERIFY(idle(*w));
            for (auto* query : { w->QryAux, w->QryHistLine, w->QryHistPara, w->QryHistInicFirm })
                QVERIFY(!query->hasConnection());
        }
        // Each operation tried its query objects' connections once, side by side: the start-up
        // lookup three, the lookup three, the report of two IDEs two.
        QCOMPARE(m_listener->accepted() - acceptedBefore, 8 * rounds());
    }
};

int main(int argc, char** argv)
{
    halvreton::app::Application application(argc, argv);
    TestUnanswering test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_unanswering.moc"
