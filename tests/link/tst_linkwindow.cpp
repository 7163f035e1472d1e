// The window over the operators' site link: the sandbox behind the link proxy, every packet delayed,
// the round trips each operation waits for counted, and the window answering while it waits.

#include "app/keyedit.h"
#include "data/odbcbackend.h"
#include "data/resulttablemodel.h"
#include "report/firmwarereport.h"
#include "support/linkedsandbox.h"
#include "support/sandbox.h"
#include "support/windowfixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace halvreton;
using namespace std::chrono_literals;
using test::lookUp;
using test::MessageRecorder;
using test::runReport;
namespace sandbox = halvreton::test::sandbox;

namespace {

// Well above what the machine takes between two answers, also under a sanitizer and load, so that
// the counts hold.
constexpr auto roundTrip = 100ms;
// The latest record of an IDE whose date no calendar has: reading it fails a report there.
const QString partialDate = QStringLiteral("2099-00-00 00:00:00");

// The first `count` generated IDEs that have a firmware record, as the report lists them.
QStringList idesWithFirmware(int count)
{
    QStringList ides;
    for (const QString& ide : sandbox::rootQuery(QStringLiteral("SELECT DISTINCT LPAD(IDE, 7, '0') FROM "
                                                                "orvik.HistInicFirm WHERE IDE >= 1000000 "
                                                                "ORDER BY IDE LIMIT %1")
                                                     .arg(count)))
        ides.append(ide);
    return ides;
}

int reportRows(const TFMain& w)
{
    return w.MemoRepo->document()->blockCount() - 2; // the header line, and the empty last line
}

} // namespace

class TestLinkWindow : public QObject {
    Q_OBJECT

    test::LinkedSandbox m_link;
    data::OdbcBackend m_backend;

    data::ConnectionSettings linked() const { return m_link.settings(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_link.start());
        m_link.proxy().setRoundTrip(roundTrip);
        // What an interrupted run may have left.
        sandbox::rootQuery(
            QStringLiteral("DELETE FROM orvik.HistInicFirm WHERE FechHora='%1'").arg(partialDate));
    }

    // The three logins side by side, each with its view's placeholder row: a login's six round trips
    // and one more. QryAux logs in at its first use.
    void startUpTakesAtMostEightRoundTrips()
    {
        MessageRecorder messages;
        m_link.proxy().resetCount();
        TFMain w(m_backend, linked());
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(w.DataSourHistLine->rowCount(), 1);
        qInfo(
            "start-up: %d round trips, %d requests", m_link.proxy().roundTrips(), m_link.proxy().requests());
        QVERIFY(m_link.proxy().roundTrips() <= 8);
    }

    // Once connected: one round trip for each step that needs the answer of the one before, and one
    // more where placeholder rows stand in for what was not found.
    void aLookupTakesOneRoundTripPerDependentStep_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("roundTrips");
        QTest::newRow("IDE, found") << 1 << "123" << 1;
        QTest::newRow("Línea, found") << 0 << "910000123" << 2;
        QTest::newRow("IMEI, found") << 2 << "350000000000300" << 2;
        QTest::newRow("SIM, found") << 3 << "8934000000000000300" << 2;
        QTest::newRow("IDE, no parameter or firmware record") << 1 << "42" << 2;
        QTest::newRow("Línea, no parameter or firmware record") << 0 << "42" << 3;
        QTest::newRow("Línea, not found") << 0 << "5" << 2;
        QTest::newRow("IMEI, not found") << 2 << "5" << 2;
    }
    void aLookupTakesOneRoundTripPerDependentStep()
    {
        QFETCH(int, kind);
        QFETCH(QString, key);
        QFETCH(int, roundTrips);
        MessageRecorder messages;
        TFMain w(m_backend, linked());
        QVERIFY(test::showAndActivate(w));
        // Connected: the logins of a lookup after a pause are not counted here.
        lookUp(w, 2, "350000000000300");
        m_link.proxy().resetCount();
        lookUp(w, kind, key);
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(m_link.proxy().roundTrips(), roundTrips);
        QCOMPARE(QApplication::focusWidget(), w.EdtItem);
    }

    // After a pause (here: right after start-up, which keeps no connection) a lookup logs in its three
    // connections side by side before its statements: one login's round trips on top of those it
    // waits for when connected.
    void aLookupAfterAPauseLogsInSideBySide_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("connectedRoundTrips");
        QTest::newRow("IDE") << 1 << "123" << 1;
        QTest::newRow("Línea") << 0 << "910000123" << 2;
        QTest::newRow("IMEI") << 2 << "350000000000300" << 2;
    }
    void aLookupAfterAPauseLogsInSideBySide()
    {
        QFETCH(int, kind);
        QFETCH(QString, key);
        QFETCH(int, connectedRoundTrips);
        m_link.proxy().resetCount();
        const int login = [&] {
            const auto connection = m_backend.connect(linked());
            return m_link.proxy().roundTrips();
        }();
        MessageRecorder messages;
        TFMain w(m_backend, linked());
        QVERIFY(test::showAndActivate(w));
        m_link.proxy().resetCount();
        lookUp(w, kind, key);
        QCOMPARE(messages.texts(), QStringList());
        qInfo("after a pause: %d round trips (a login %d)", m_link.proxy().roundTrips(), login);
        QVERIFY(m_link.proxy().roundTrips() <= login + connectedRoundTrips);
    }

    // Four IDEs in flight at once, one on each connection the program holds: a quarter of the round
    // trips of one statement after another.
    void aReportKeepsFourStatementsInFlight()
    {
        MessageRecorder messages;
        TFMain w(m_backend, linked());
        QVERIFY(test::showAndActivate(w));
        // Connected: a report of four IDEs or more logs in four connections, which stay for the idle
        // interval.
        runReport(w, "123\n401\n42\n0");
        QCOMPARE(messages.texts(), QStringList { report::reportDoneMessage });
        messages.messages.clear();
        const QStringList ides = idesWithFirmware(40);
        QCOMPARE(ides.size(), 40);
        const int connectionsBefore = m_link.proxy().connections();
        m_link.proxy().resetCount();
        runReport(w, ides.join('\n'));
        QCOMPARE(messages.texts(), QStringList { report::reportDoneMessage });
        QCOMPARE(reportRows(w), 40);
        QCOMPARE(m_link.proxy().requests(), 40);
        QCOMPARE(m_link.proxy().roundTrips(), 10);
        // On the four connections it held already.
        QCOMPARE(m_link.proxy().connections(), connectionsBefore);
        QCOMPARE(QApplication::focusWidget(), w.MemoIDEs);
    }

    // An IDE in the middle fails while the IDEs after it are in flight: the rows before it stay, none
    // after it comes, and one box.
    void aFailureInTheMiddleKeepsTheRowsBeforeIt()
    {
        const QStringList ides = idesWithFirmware(24);
        QCOMPARE(ides.size(), 24);
        const QString failing = ides.at(13);
        sandbox::rootQuery(QStringLiteral("INSERT INTO orvik.HistInicFirm (IDE, FechHora) VALUES (%1, '%2')")
                               .arg(failing.toInt())
                               .arg(partialDate));
        const auto removed = qScopeGuard([&] {
            sandbox::rootQuery(QStringLiteral("DELETE FROM orvik.HistInicFirm WHERE IDE=%1 AND FechHora='%2'")
                                   .arg(failing.toInt())
                                   .arg(partialDate));
        });

        MessageRecorder messages;
        TFMain w(m_backend, linked());
        QVERIFY(test::showAndActivate(w));
        runReport(w, ides.join('\n'));
        QCOMPARE(messages.texts(), QStringList { report::reportFailureMessage });
        QCOMPARE(reportRows(w), 13);
        const QStringList lines = w.MemoRepo->toPlainText().split('\n');
        QVERIFY(lines.at(13).startsWith("13\t" + ides.at(12) + "\t"));
        QVERIFY(!w.MemoRepo->toPlainText().contains(ides.at(14)));
        QVERIFY(!w.QryAux->hasConnection());
        QCOMPARE(w.DataSourHistLine->rowCount(), 1);
        for (QWidget* control : { static_cast<QWidget*>(w.CmbBoxItem), static_cast<QWidget*>(w.EdtItem),
                 static_cast<QWidget*>(w.BtnConsDato), static_cast<QWidget*>(w.MemoIDEs),
                 static_cast<QWidget*>(w.BtnGeneRepo) })
            QVERIFY(control->isEnabled());
    }

    // While a long report waits on the link, the window's event loop runs: it repaints, answers
    // assistive technology, keeps its controls disabled and shows the rows as they come, in order.
    void theWindowAnswersDuringALongReport()
    {
        MessageRecorder messages;
        TFMain w(m_backend, linked());
        QVERIFY(test::showAndActivate(w));
        const QStringList ides = idesWithFirmware(80);
        int ticks = 0;
        qint64 longestGap = 0;
        bool controlsDisabled = true;
        int rowsSeenBeforeTheEnd = 0;
        QString windowName;
        QElapsedTimer sinceTick;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (!w.BtnConsDato->isEnabled() || ticks > 0) {
                longestGap = std::max(longestGap, sinceTick.elapsed());
                controlsDisabled &= !w.BtnConsDato->isEnabled() && !w.MemoIDEs->isEnabled();
                rowsSeenBeforeTheEnd = std::max(rowsSeenBeforeTheEnd, reportRows(w));
                if (QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&w))
                    windowName = window->text(QAccessible::Name);
                w.repaint();
                ++ticks;
            }
            sinceTick.start();
        });
        messages.whileShown = [&](const app::Message&) { tick.stop(); };
        sinceTick.start();
        tick.start(10);
        runReport(w, ides.join('\n'));
        tick.stop();
        QCOMPARE(messages.texts(), QStringList { report::reportDoneMessage });
        QCOMPARE(reportRows(w), 80);
        // Twenty round trips of 100 ms: the loop ran all along, well within a desktop's patience.
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        // Half the report's two seconds: a window blocked by it would miss its ticks all along; a
        // loaded machine may hold the thread back a few hundred milliseconds now and then.
        QVERIFY2(longestGap < 1000, qPrintable(QString::number(longestGap)));
        QVERIFY(controlsDisabled);
        QVERIFY(rowsSeenBeforeTheEnd > 0);
        QCOMPARE(windowName, w.windowTitle());
        // In the list's order, numbered.
        const QStringList lines = w.MemoRepo->toPlainText().split('\n');
        for (int n = 1; n <= 80; ++n)
            QVERIFY(lines.at(n).startsWith(QString::number(n) + '\t' + ides.at(n - 1) + '\t'));
    }

    // Closing the window during a lookup stops it after the statements in flight, without a box: a
    // lookup by line closed during its first step sends nothing after it.
    void closingDuringALookupEndsItAfterTheStatementsInFlight()
    {
        MessageRecorder messages;
        TFMain w(m_backend, linked());
        QVERIFY(test::showAndActivate(w));
        lookUp(w, 1, "123"); // connected
        m_link.proxy().resetCount();
        QTimer::singleShot(roundTrip / 2, &w, [&] { w.close(); });
        lookUp(w, 0, "910000123");
        QCOMPARE(m_link.proxy().roundTrips(), 1);
        QCOMPARE(messages.texts(), QStringList());
    }

    // Closing the window during a report stops it after the statements in flight, without a box.
    void closingDuringAReportEndsItPromptly()
    {
        MessageRecorder messages;
        TFMain w(m_backend, linked());
        QVERIFY(test::showAndActivate(w));
        const QStringList ides = idesWithFirmware(400);
        QTimer::singleShot(300, &w, [&] { w.close(); });
        QElapsedTimer clock;
        clock.start();
        runReport(w, ides.join('\n'));
        // A hundred round trips were ahead of it.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(messages.texts(), QStringList());
        QVERIFY(reportRows(w) < 400);
    }
};

QTEST_MAIN(TestLinkWindow)
#include "tst_linkwindow.moc"
