// The real window on the offscreen platform, over a recording backend.

#include "app/application.h"
#include "app/historygrid.h"
#include "app/keyedit.h"
#include "app/reportareamenu.h"
#include "app/verdictlabel.h"
#include "data/queryobject.h"
#include "data/resulttablemodel.h"
#include "report/firmwarereport.h"
#include "report/idelist.h"
#include "support/recordingbackend.h"
#include "support/windowfixture.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

using namespace halvreton;
using test::MessageRecorder;
using test::RecordingBackend;
using test::table;

namespace {

// Every fixture window starts with these settings, and the late-settings tests compare what the
// query objects hold against them.
const halvreton::data::ConnectionSettings connection { "Orvik", "u", "p" };
// This is the report area's text when it holds no rows: the header line followed by its line
// break.
const QString header = report::reportHeaderLine + "\n";

// These are the five controls a running operation disables; the grids and the report area are not
// among them and stay enabled.
QList<QWidget*> busyControls(TFMain& w)
{
    return { w.CmbBoxItem, w.EdtItem, w.BtnConsDato, w.MemoIDEs, w.BtnGeneRepo };
}

// Builds one firmware row of eleven columns whose IDE is padded to seven digits, so 123 gives
// "0000123". The tests expect the verdict to read Actualizado for fv 7.2.1 and No actualizado for
// fv 5.0.
data::QueryResult firmwareRecord(int ide, const QString& fv)
{
    data::QueryResult result;
    result.columns
        = { "IDE", "IMEI", "SIM", "NumeAbon", "PrefZona", "Mode", "FV", "TV", "ATV", "Obse", "FechHora" };
    result.rows = { { QString("%1").arg(ide, 7, 10, QChar('0')), "350000000000123", "8934000000000000123",
        "1", "91", "0", fv, "2.1", "1.4", "ok", data::storedDateTime(2012, 3, 5, 14, 7, 9) } };
    return result;
}

// Builds one report row for the given IDE; its Obse value "uno, dos" appears in the expected
// report rows as "uno" alone.
data::QueryResult reportRecord(int ide)
{
    return { { "IDE", "IMEI", "SIM", "FechHora", "Obse" },
        { { ide, "350000000000123", "*00", data::storedDateTime(2012, 3, 5, 14, 7, 9, 750000000, 3),
            "uno, dos" } } };
}

// The backend is set up before the window is made, because building the window already sends its
// start-up statements. Holding the window by pointer lets its construction wait until the answers
// are registered, and since it is declared last it is destroyed first.
struct Fixture {
    RecordingBackend backend;
    MessageRecorder messages;
    std::unique_ptr<TFMain> window;

    // refuse is given to the backend before the window connects. The two answers match the
    // firmware statements for IDEs 123 and 5, so lookups for those keys fill the firmware grid.
    explicit Fixture(bool refuse = false)
    {
        backend.refuseConnections(refuse);
        backend.answer("FROM HistInicFirm\r\nWHERE IDE=0000123 AND", firmwareRecord(123, "7.2.1"));
        backend.answer("FROM HistInicFirm\r\nWHERE IDE=0000005 AND", firmwareRecord(5, "5.0"));
        window = std::make_unique<TFMain>(backend, connection);
    }
    TFMain& w() { return *window; }
};

// Each line break is sent as a Return key press, not typed as a character, so the field treats it
// as the user's Enter. "42\n5\n7\n" splits into four parts, the last of them empty, which gives a
// final Return with no text after it.
void typeInto(QWidget* widget, const QString& text)
{
    widget->setFocus(Qt::TabFocusReason);
    const QStringList lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i)
            QTest::keyClick(widget, Qt::Key_Return);
        QTest::keyClicks(widget, lines.at(i));
    }
}

// Opens the report area's context menu as a right click does, runs `inMenu` while it is up, and closes
// it where `inMenu` has not. False when no menu came up.
bool inReportAreaMenu(TFMain& w, const std::function<void(QMenu*)>& inMenu)
{
    // The timer fires inside the menu's own event loop, because delivering the context menu event
    // blocks while the menu is up. If no popup is active by then, cameUp stays false and nothing
    // is closed.
    bool cameUp = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        cameUp = true;
        inMenu(menu);
        if (menu->isVisible())
            menu->close();
    });
    // The click lands at (20, 20) inside the report area's viewport, paired with the matching
    // global position, which the menu uses to place itself.
    const QPoint at(20, 20);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, w.MemoRepo->viewport()->mapToGlobal(at));
    QApplication::sendEvent(w.MemoRepo->viewport(), &event);
    return cameUp;
}

// A file that cannot be opened reads as an empty array, just like an empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The colour the verdict label shows behind its text, as painted.
QColor verdictColour(TFMain& w)
{
    // The pixel at (1, 1) lies near the corner, away from the centred caption, so it shows the
    // background rather than a glyph.
    return w.LblActu->grab().toImage().pixelColor(1, 1);
}

} // namespace

class TestWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Right after construction the window shows placeholder grids, with models of 2, 48 and 11
    // columns and one row each starting with "-", and the report area holds only the header line.
    void rightAfterStartUp()
    {
        Fixture f;
        TFMain& w = f.w();
        // Start-up sent the three placeholder rows and showed no message.
        QCOMPARE(f.backend.texts().size(), 3);
        QVERIFY(f.messages.messages.isEmpty());
        QVERIFY(test::showAndActivate(w));

        QCOMPARE(w.windowTitle(), "Cadenzor (Consulta de Datos v3.0.0)");
        QCOMPARE(w.CmbBoxItem->currentText(), "Línea");
        QCOMPARE(w.CmbBoxItem->count(), 4);
        QCOMPARE(w.EdtItem->text(), "");
        QCOMPARE(w.DataSourHistLine->columnCount(), 2);
        QCOMPARE(w.DataSourHistPara->columnCount(), 48);
        QCOMPARE(w.DataSourHistInicFirm->columnCount(), 11);
        for (auto* model : { w.DataSourHistLine, w.DataSourHistPara, w.DataSourHistInicFirm }) {
            QCOMPARE(model->rowCount(), 1);
            QCOMPARE(model->index(0, 0).data().toString(), "-");
        }
        QCOMPARE(w.LblActu->text(), "");
        QCOMPARE(w.MemoRepo->toPlainText(), header);
        // After showing, the focus is on the kind list and the lookup button is the default, so
        // Enter runs a lookup.
        QCOMPARE(QApplication::focusWidget(), w.CmbBoxItem);
        QCOMPARE(w.defaultButton(), w.BtnConsDato);
        QVERIFY(w.BtnConsDato->isDefault() && !w.BtnGeneRepo->isDefault());
        for (QWidget* control : busyControls(w))
            QVERIFY(control->isEnabled());
        // The members and the object names agree, so looking widgets up by name, as the layout
        // tests do, reaches the same widgets.
        QCOMPARE(w.findChild<QPushButton*>("BtnConsDato"), w.BtnConsDato);
        QCOMPARE(w.findChild<data::QueryObject*>("QryHistInicFirm"), w.QryHistInicFirm);
    }

    // The header comes to 78 characters: Nº and a tab make 3, the padded IDE field and its tab 8,
    // IMEI 16, SIM 20, Fecha 20 and Observación 11.
    void theHeaderLineIsExact()
    {
        QCOMPARE(report::reportHeaderLine,
            QString("Nº\tIDE    \tIMEI           \tSIM                \tFecha              \tObservación"));
        QCOMPARE(report::reportHeaderLine.size(), 78);
    }

    // When the database cannot be reached at start-up, the error box comes up during construction,
    // before any window is visible, and the grids are left with no columns instead of
    // placeholders.
    void unreachableDatabaseAtStartUp()
    {
        RecordingBackend backend;
        backend.refuseConnections(true);
        MessageRecorder messages;
        TFMain w(backend, connection);
        QCOMPARE(messages.texts(), QStringList { "Se produjo un error durante la consulta." });
        QCOMPARE(messages.messages.first().caption, "Error");
        QVERIFY(!messages.aWindowWasVisible);
        QVERIFY(test::showAndActivate(w));
        for (auto* model : { w.DataSourHistLine, w.DataSourHistPara, w.DataSourHistInicFirm })
            QCOMPARE(model->columnCount(), 0);
        QCOMPARE(w.LblActu->text(), "");
        QCOMPARE(w.MemoRepo->toPlainText(), header);
        for (QWidget* control : busyControls(w))
            QVERIFY(control->isEnabled());

        // The next lookup tries again.
        backend.refuseConnections(false);
        // The retry succeeds without a second box and fills the line grid with one row.
        w.BtnConsDato->click();
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(w.DataSourHistLine->rowCount(), 1);
    }

    // The key is typed with two leading blanks. The lookup trims it, puts it into the statement
    // padded to 0000123, keeps the focus in the field and selects the trimmed text.
    void enterInTheKeyFieldRunsTheLookup()
    {
        Fixture f;
        TFMain& w = f.w();
        QVERIFY(test::showAndActivate(w));
        w.CmbBoxItem->setCurrentIndex(1); // IDE
        typeInto(w.EdtItem, "  123");
        f.backend.clearStatements();
        QTest::keyClick(w.EdtItem, Qt::Key_Return);
        QVERIFY(f.backend.texts().first().contains("WHERE IDE=0000123"));
        QCOMPARE(w.EdtItem->text(), "123");
        QCOMPARE(QApplication::focusWidget(), w.EdtItem);
        QCOMPARE(w.EdtItem->selectedText(), "123");
        // A key that trimming leaves as it is stays as typed: its typing can still be undone.
        typeInto(w.EdtItem, "4");
        QTest::keyClick(w.EdtItem, Qt::Key_Return);
        QCOMPARE(w.EdtItem->text(), "4");
        QVERIFY(w.EdtItem->isUndoAvailable());
        // IDE 123 has the firmware answer with version 7.2.1, so the verdict reads Actualizado on
        // green.
        w.EdtItem->setText("123");
        QTest::keyClick(w.EdtItem, Qt::Key_Return);
        QCOMPARE(w.defaultButton(), w.BtnConsDato);
        QCOMPARE(w.LblActu->text(), "Actualizado");
        QCOMPARE(verdictColour(w), QColor(0, 210, 0));

        // A version below 6 turns the label red; a new lookup clears it first.
        w.EdtItem->setText("5");
        // The keypad's Enter runs the lookup just as Return does.
        QTest::keyClick(w.EdtItem, Qt::Key_Enter);
        QCOMPARE(w.LblActu->text(), "No actualizado");
        QCOMPARE(verdictColour(w), QColor(240, 0, 0));
        // No answer is registered for 42, so the verdict is cleared and the label shows the
        // window's background again.
        w.EdtItem->setText("42");
        QTest::keyClick(w.EdtItem, Qt::Key_Return);
        QCOMPARE(w.LblActu->text(), "");
        QCOMPARE(verdictColour(w), QApplication::palette().color(QPalette::Window));
    }

    // Return in the kind list and Return in a grid each run a lookup, seen as three statements,
    // one per grid.
    void enterInTheKindListAndInAGridPressesTheDefaultButton()
    {
        Fixture f;
        TFMain& w = f.w();
        QVERIFY(test::showAndActivate(w));
        for (QWidget* control : std::initializer_list<QWidget*> { w.CmbBoxItem, w.DBGridHistPara }) {
            control->setFocus(Qt::TabFocusReason);
            f.backend.clearStatements();
            QTest::keyClick(control, Qt::Key_Return);
            QCOMPARE(f.backend.texts().size(), 3);
        }
    }

    // Clicking into a control makes its panel's button the default. The IDE list and the report
    // area belong to the report panel, and the grids to the data panel.
    void theDefaultButtonFollowsThePanelOfTheFocus()
    {
        Fixture f;
        TFMain& w = f.w();
        QVERIFY(test::showAndActivate(w));
        QTest::mouseClick(w.MemoIDEs->viewport(), Qt::LeftButton);
        QCOMPARE(w.defaultButton(), w.BtnGeneRepo);
        QTest::mouseClick(w.DBGridHistLine->viewport(), Qt::LeftButton);
        QCOMPARE(w.defaultButton(), w.BtnConsDato);
        QTest::mouseClick(w.MemoRepo->viewport(), Qt::LeftButton);
        QCOMPARE(w.defaultButton(), w.BtnGeneRepo);
        QVERIFY(w.BtnGeneRepo->isDefault() && !w.BtnConsDato->isDefault());
        QTest::keyClick(w.MemoRepo, Qt::Key_Tab); // from the report area the focus wraps to the list
        QCOMPARE(QApplication::focusWidget(), w.CmbBoxItem);
        // Reaching the kind list by Tab switches the default back as well.
        QCOMPARE(w.defaultButton(), w.BtnConsDato);
    }

    // Return in the IDE list inserts a line break instead of running the report, and Return in the
    // read-only report area changes nothing.
    void theMultiLineFieldsKeepEnter()
    {
        Fixture f;
        TFMain& w = f.w();
        QVERIFY(test::showAndActivate(w));
        typeInto(w.MemoIDEs, "1");
        QTest::keyClick(w.MemoIDEs, Qt::Key_Return);
        QTest::keyClicks(w.MemoIDEs, "2");
        QCOMPARE(w.MemoIDEs->toPlainText(), "1\n2");
        QVERIFY(f.messages.messages.isEmpty()); // no report ran

        w.MemoRepo->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w.MemoRepo, Qt::Key_Return);
        QVERIFY(f.messages.messages.isEmpty());
        QCOMPARE(w.MemoRepo->toPlainText(), header);
    }

    // A focused button takes Return itself, so the report button runs the report, which refuses
    // the empty list. Return in the key field does not press a disabled lookup button, so no
    // statement is sent.
    void aFocusedButtonPressesItselfAndADisabledOneIsNeverPressed()
    {
        Fixture f;
        TFMain& w = f.w();
        QVERIFY(test::showAndActivate(w));
        w.BtnGeneRepo->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w.BtnGeneRepo, Qt::Key_Return);
        QCOMPARE(f.messages.texts(), QStringList { "IDE(s) introducido(s) erróneo(s)." });

        w.EdtItem->setFocus(Qt::TabFocusReason);
        w.BtnConsDato->setEnabled(false);
        f.backend.clearStatements();
        QTest::keyClick(w.EdtItem, Qt::Key_Return);
        QVERIFY(f.backend.statements().isEmpty());
    }

    // Alt+C and Alt+G reach the buttons from anywhere in the window. QTRY_ keeps polling while the
    // event loop runs, and the refused report leaves the focus in the IDE list.
    void accessKeysActLikeClicks()
    {
        Fixture f;
        TFMain& w = f.w();
        QVERIFY(test::showAndActivate(w));
        w.EdtItem->setFocus(Qt::TabFocusReason);
        f.backend.clearStatements();
        QTest::keyClick(&w, Qt::Key_C, Qt::AltModifier);
        QTRY_COMPARE(f.backend.texts().size(), 3);
        QTest::keyClick(&w, Qt::Key_G, Qt::AltModifier);
        QTRY_COMPARE(f.messages.texts(), QStringList { "IDE(s) introducido(s) erróneo(s)." });
        QTRY_COMPARE(QApplication::focusWidget(), w.MemoIDEs);
    }

    // After a box the window may become active again only after the handler has ended: the key
    // field's text is selected all the same.
    void theKeyIsSelectedAlsoWhenTheWindowIsNotActiveAtTheEnd()
    {
        Fixture f;
        TFMain& w = f.w();
        QVERIFY(test::showAndActivate(w));
        QWidget elsewhere;
        elsewhere.resize(100, 100);
        // The hook runs while the box is up and moves activation to another window, so the main
        // window is still inactive when the handler ends.
        f.messages.whileShown = [&](const app::Message&) {
            elsewhere.show();
            elsewhere.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        };
        w.EdtItem->setText("12 34"); // refused: a box
        QTest::keyClick(w.EdtItem, Qt::Key_Return);
        QCOMPARE(f.messages.messages.size(), 1);
        QVERIFY(!w.isActiveWindow());
        // The window's own focusWidget() is checked, because the application's focus is elsewhere
        // while the window is inactive.
        QCOMPARE(w.EdtItem->selectedText(), "12 34");
        QCOMPARE(w.focusWidget(), w.EdtItem);
    }

    void badKeyWhileBusy()
    {
        Fixture f;
        TFMain& w = f.w();
        QVERIFY(test::showAndActivate(w));
        QStringList stateDuringTheBox;
        // Seven entries are recorded while the box is up: the five busy controls first, then a
        // grid and the report area.
        f.messages.whileShown = [&](const app::Message&) {
            for (QWidget* control : busyControls(w))
                stateDuringTheBox.append(control->isEnabled() ? "enabled" : "disabled");
            for (QWidget* control : std::initializer_list<QWidget*> { w.DBGridHistLine, w.MemoRepo })
                stateDuringTheBox.append(control->isEnabled() ? "enabled" : "disabled");
        };
        // The key has blanks around it and inside it. Trimming removes the outer ones, the inner
        // one gets the key refused, and the message quotes the trimmed key together with the
        // kind's name.
        w.EdtItem->setText(" 12 34 ");
        f.backend.clearStatements();
        QTest::mouseClick(w.BtnConsDato, Qt::LeftButton);
        QCOMPARE(f.messages.texts(), QStringList { "Dato introducido erróneo (Línea: \"12 34\")." });
        QCOMPARE(f.messages.messages.first().caption, "Error");
        QCOMPARE(f.messages.messages.first().icon, app::MessageIcon::Error);
        QCOMPARE(stateDuringTheBox,
            (QStringList {
                "disabled", "disabled", "disabled", "disabled", "disabled", "enabled", "enabled" }));
        // The refusal comes before any statement is sent.
        QVERIFY(f.backend.statements().isEmpty());
        for (QWidget* control : busyControls(w))
            QVERIFY(control->isEnabled());
        QCOMPARE(QApplication::focusWidget(), w.EdtItem);
        QCOMPARE(w.EdtItem->text(), "12 34");
        QCOMPARE(w.DataSourHistLine->rowCount(), 1); // the previous views stay
    }

    // The control that had the focus loses it to nobody: no other control takes it while the
    // operation runs, so the other panel's button never becomes the default behind the box.
    void theBusyStateHandsTheFocusToNobody_data()
    {
        QTest::addColumn<bool>("lookup");
        QTest::addColumn<QString>("startedFrom");
        QTest::newRow("lookup, Enter in the key field") << true << "EdtItem";
        QTest::newRow("lookup, the button by Space") << true << "BtnConsDato";
        QTest::newRow("report, the button by Space") << false << "BtnGeneRepo";
    }
    // focusChanged records each new focus widget, with the window as context so the connection
    // ends along with it. The trail must be exactly nullptr and then the control that gets the
    // focus back, with no widget in between.
    void theBusyStateHandsTheFocusToNobody()
    {
        QFETCH(bool, lookup);
        QFETCH(QString, startedFrom);
        Fixture f;
        TFMain& w = f.w();
        QVERIFY(test::showAndActivate(w));
        w.EdtItem->setText("12 34"); // refused: the lookup shows its box too
        auto* start = w.findChild<QWidget*>(startedFrom);
        start->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), start);

        QList<QWidget*> focusTrail;
        QObject::connect(
            qApp, &QApplication::focusChanged, &w, [&](QWidget*, QWidget* now) { focusTrail.append(now); });
        // Because this starts at the starting control rather than at nullptr, the check below can
        // pass only if the hook really saw no focus.
        QWidget* focusDuringTheBox = start;
        bool otherPanelsButtonWasDefault = false;
        f.messages.whileShown = [&](const app::Message&) {
            focusDuringTheBox = QApplication::focusWidget();
            otherPanelsButtonWasDefault = (lookup ? w.BtnGeneRepo : w.BtnConsDato)->isDefault();
        };
        // Return triggers the key field's lookup, while Space presses a focused button.
        QTest::keyClick(start, startedFrom == "EdtItem" ? Qt::Key_Return : Qt::Key_Space);

        QCOMPARE(f.messages.messages.size(), 1);
        QCOMPARE(focusDuringTheBox, nullptr);
        QVERIFY(!otherPanelsButtonWasDefault);
        // A refused lookup returns the focus to the key field, and a refused report returns it to
        // the IDE list.
        QWidget* focusAfter = lookup ? static_cast<QWidget*>(w.EdtItem) : w.MemoIDEs;
        QCOMPARE(focusTrail, (QList<QWidget*> { nullptr, focusAfter }));
    }

    // A lookup closes and opens each query object up to three times; each grid is rebuilt once, with
    // the final result: reset, or its rows replaced when the columns stay.
    void aLookupRebuildsEachGridOnce_data()
    {
        // kind is the index in the kind list: 0 for Línea, 1 for IDE, 2 for IMEI.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("shownIdes"); // the IDE column of the three grids afterwards
        QTest::newRow("IDE found") << 1 << "123" << QStringList { "0000123", "0000123", "0000123" };
        QTest::newRow("IMEI not found") << 2 << "350" << QStringList { "-", "-", "-" };
        QTest::newRow("line not found") << 0 << "910000123" << QStringList { "-", "-", "-" };
    }

    // Each model counts both modelReset and rowsReplaced, so a grid that is rebuilt twice, or
    // reset and then refilled, ends above 1.
    void aLookupRebuildsEachGridOnce()
    {
        QFETCH(int, kind);
        QFETCH(QString, key);
        QFETCH(QStringList, shownIdes);
        Fixture f;
        TFMain& w = f.w();
        QVERIFY(test::showAndActivate(w));
        const QList<data::ResultTableModel*> links { w.DataSourHistLine, w.DataSourHistPara,
            w.DataSourHistInicFirm };
        QList<int> rebuilds(links.size(), 0);
        for (qsizetype i = 0; i < links.size(); ++i) {
            connect(links.at(i), &QAbstractItemModel::modelReset, this, [&rebuilds, i] { ++rebuilds[i]; });
            connect(
                links.at(i), &data::ResultTableModel::rowsReplaced, this, [&rebuilds, i] { ++rebuilds[i]; });
        }
        w.CmbBoxItem->setCurrentIndex(kind);
        w.EdtItem->setText(key);
        f.backend.clearStatements();
        QTest::mouseClick(w.BtnConsDato, Qt::LeftButton);
        QCOMPARE(f.messages.texts(), QStringList());
        // At least one statement per grid is needed; more are allowed, since each query object may
        // be opened several times.
        QVERIFY(f.backend.texts().size() >= 3);
        QStringList ides;
        for (qsizetype i = 0; i < links.size(); ++i) {
            QCOMPARE(rebuilds.at(i), 1);
            ides.append(links.at(i)->index(0, 0).data().toString());
        }
        QCOMPARE(ides, shownIdes);

        // A key that is refused leaves the grids as they are, without a rebuild.
        rebuilds.fill(0);
        // The blank inside the key gets it refused before any query runs.
        w.EdtItem->setText("1 2");
        QTest::mouseClick(w.BtnConsDato, Qt::LeftButton);
        QCOMPARE(rebuilds, QList<int>(links.size(), 0));
    }

    // The user's current cell and selection do not outlive a lookup, whether the grid's columns are
    // built anew or kept: the first cell is current again when the grid takes the focus.
    void aLookupLeavesNoCurrentCellBehind()
    {
        // Column 2 of the firmware grid is clicked to make it current and selected, and then a
        // lookup for 5 replaces the row.
        Fixture f;
        TFMain& w = f.w();
        QVERIFY(test::showAndActivate(w));
        w.CmbBoxItem->setCurrentIndex(1);
        w.EdtItem->setText("123");
        QTest::mouseClick(w.BtnConsDato, Qt::LeftButton);
        app::HistoryGrid* grid = w.DBGridHistInicFirm;
        const QRect cell = grid->visualRect(grid->model()->index(0, 2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(grid->currentIndex(), grid->model()->index(0, 2));
        QVERIFY(grid->selectionModel()->hasSelection());

        w.EdtItem->setText("5");
        QTest::mouseClick(w.BtnConsDato, Qt::LeftButton);
        QCOMPARE(f.messages.texts(), QStringList());
        QCOMPARE(grid->model()->index(0, 0).data().toString(), "0000005");
        // IDE 5 brings the same eleven columns, so here the grid keeps its columns and still drops
        // the current cell and the selection.
        QVERIFY(!grid->currentIndex().isValid());
        QVERIFY(!grid->selectionModel()->hasSelection());
        // Taking the focus by Tab then makes the first cell current.
        grid->setFocus(Qt::TabFocusReason);
        QCOMPARE(grid->currentIndex(), grid->model()->index(0, 0));
    }

    void aFailedLookupEmptiesTheGrids()
    {
        Fixture f;
        TFMain& w = f.w();
        QVERIFY(test::showAndActivate(w));
        w.CmbBoxItem->setCurrentIndex(1);
        // 2147483648 is one past the largest 32-bit signed integer; with this key the lookup ends
        // in the query error box.
        w.EdtItem->setText("2147483648");
        // The grids are empty by the time the box comes up, the views' columns included.
        QList<int> columnsDuringTheBox;
        f.messages.whileShown = [&](const app::Message&) {
            for (app::HistoryGrid* grid : { w.DBGridHistLine, w.DBGridHistPara, w.DBGridHistInicFirm })
                columnsDuringTheBox << grid->model()->columnCount() << grid->horizontalHeader()->count();
        };
        QTest::mouseClick(w.BtnConsDato, Qt::LeftButton);
        QCOMPARE(f.messages.texts(), QStringList { "Se produjo un error durante la consulta." });
        // The six zeros are, for each of the three grids, the model's column count and the
        // header's section count.
        QCOMPARE(columnsDuringTheBox, QList<int>(6, 0));
        for (auto* model : { w.DataSourHistLine, w.DataSourHistPara, w.DataSourHistInicFirm })
            QCOMPARE(model->columnCount(), 0);
        for (QWidget* control : busyControls(w))
            QVERIFY(control->isEnabled());
        // After the failure the controls are enabled again and the focus is back in the key field.
        QCOMPARE(QApplication::focusWidget(), w.EdtItem);
    }

    void reportAreaAfterSuccessRefusalAndFailure()
    {
        Fixture f;
        TFMain& w = f.w();
        QVERIFY(test::showAndActivate(w));
        // Report answers exist only for 42 and 7, so the 5 in the list yields no row.
        f.backend.answer("WHERE IDE=0000042\r\nORDER", reportRecord(42));
        f.backend.answer("WHERE IDE=0000007\r\nORDER", reportRecord(7));
        QString areaDuringTheBox;
        f.messages.whileShown = [&](const app::Message&) { areaDuringTheBox = w.MemoRepo->toPlainText(); };

        // The list is typed in the order 42, 5, 7, but the report numbers its rows in IDE order, 7
        // before 42, and pads the SIM value to the 19 characters of its header field.
        typeInto(w.MemoIDEs, "42\n5\n7\n");
        QTest::mouseClick(w.BtnGeneRepo, Qt::LeftButton);
        const QString rows = "1\t0000007\t350000000000123\t*00                \t2012/03/05 14:07:09\tuno\n"
                             "2\t0000042\t350000000000123\t*00                \t2012/03/05 14:07:09\tuno\n";
        QCOMPARE(f.messages.texts(), QStringList { "Reporte generado satisfactoriamente." });
        QCOMPARE(f.messages.messages.first().caption, "Información");
        QCOMPARE(f.messages.messages.first().icon, app::MessageIcon::Information);
        // While the information box is shown, the area already holds the complete report.
        QCOMPARE(areaDuringTheBox, header + rows);
        QCOMPARE(w.MemoRepo->toPlainText(), header + rows);
        // The list is rewritten sorted and padded to seven digits, one IDE per line, keeping the
        // trailing line break.
        QCOMPARE(w.MemoIDEs->toPlainText(), "0000005\n0000007\n0000042\n");
        QCOMPARE(QApplication::focusWidget(), w.MemoIDEs);
        QCOMPARE(w.defaultButton(), w.BtnGeneRepo);

        // The rewriting is one step to undo.
        w.MemoIDEs->undo();
        QCOMPARE(w.MemoIDEs->toPlainText(), "42\n5\n7\n");

        // Any change of the list erases the report.
        QTest::keyClicks(w.MemoIDEs, "9");
        QCOMPARE(w.MemoRepo->toPlainText(), header);

        // A refused list: the header line alone, the list as rewritten.
        f.messages.messages.clear();
        // A list with a non-numeric line is refused: the valid 7 is padded where it stands, x
        // stays as typed, and the area keeps only the header.
        w.MemoIDEs->setPlainText("7\nx");
        QTest::mouseClick(w.BtnGeneRepo, Qt::LeftButton);
        QCOMPARE(f.messages.texts(), QStringList { "IDE(s) introducido(s) erróneo(s)." });
        QCOMPARE(w.MemoRepo->toPlainText(), header);
        QCOMPARE(w.MemoIDEs->toPlainText(), "0000007\nx");
        QCOMPARE(QApplication::focusWidget(), w.MemoIDEs);

        // A failure on the third IDE keeps the first two rows and the grids.
        f.messages.messages.clear();
        // Both a failure and an answer are registered for 43, and the test expects the failure.
        // The list runs in the order 7, 42, 43, the rows for 7 and 42 stay, and no further row is
        // added.
        f.backend.failOn("WHERE IDE=0000043\r\nORDER");
        f.backend.answer("WHERE IDE=0000043\r\nORDER", reportRecord(43));
        w.MemoIDEs->setPlainText("42\n7\n43\n44");
        QTest::mouseClick(w.BtnGeneRepo, Qt::LeftButton);
        QCOMPARE(f.messages.texts(), QStringList { "Se produjo un error generando el reporte." });
        QCOMPARE(w.MemoRepo->toPlainText(), header + rows);
        QCOMPARE(w.DataSourHistLine->rowCount(), 1);
        // The failed report leaves QryAux without a connection, while the lookup's query objects
        // keep theirs.
        QVERIFY(!w.QryAux->hasConnection());
        QVERIFY(w.QryHistLine->hasConnection());
        QCOMPARE(QApplication::focusWidget(), w.MemoIDEs);
        for (QWidget* control : busyControls(w))
            QVERIFY(control->isEnabled());
    }

    // Lines pasted from a web page or a spreadsheet: a no-break space is no blank, a line separator no
    // line break.
    void idesAreReadAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::newRow("no-break space before an IDE")
            << QString("123\n\u00a042") << QString("0000123\n\u00a042");
        QTest::newRow("no-break space after an IDE")
            << QString("42\u00a0\n5") << QString("42\u00a0\n0000005");
        QTest::newRow("line separator inside a line")
            << QString("7\u20288\n123") << QString("7\u20288\n0000123");
    }
    // The raw text keeps the no-break spaces and line separators that toPlainText would turn into
    // plain characters. Block breaks come out as paragraph separators and are turned into line
    // breaks for the comparison.
    void idesAreReadAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, after);
        Fixture f;
        TFMain& w = f.w();
        QVERIFY(test::showAndActivate(w));
        f.backend.clearStatements();
        f.messages.messages.clear();
        w.MemoIDEs->setPlainText(typed);
        QTest::mouseClick(w.BtnGeneRepo, Qt::LeftButton);
        QCOMPARE(f.messages.texts(), QStringList { report::refusedListMessage });
        QString shown = w.MemoIDEs->document()->toRawText();
        shown.replace(QChar::ParagraphSeparator, u'\n');
        QCOMPARE(shown, after);
        QCOMPARE(w.MemoRepo->toPlainText(), header);
        // A refused list sends no statement at all.
        QVERIFY(f.backend.statements().isEmpty());
    }

    // Even when the list is empty and refused, the area first goes back to the header line,
    // dropping whatever it held.
    void anEmptyListResetsTheAreaBeforeTheRefusal()
    {
        Fixture f;
        TFMain& w = f.w();
        QVERIFY(test::showAndActivate(w));
        w.MemoRepo->setPlainText("old rows");
        QString areaDuringTheBox;
        f.messages.whileShown = [&](const app::Message&) { areaDuringTheBox = w.MemoRepo->toPlainText(); };
        QTest::mouseClick(w.BtnGeneRepo, Qt::LeftButton);
        QCOMPARE(areaDuringTheBox, header);
    }

    // Thousands of rows, many times what the report area takes in one piece, in their order.
    void aLongReportKeepsItsRowsInOrder()
    {
        Fixture f;
        TFMain& w = f.w();
        // This fragment is in every report statement, so each of the 4000 IDEs gets the row of IDE
        // 42.
        f.backend.answer("ORDER BY FechHora DESC", reportRecord(42));
        QStringList ides;
        QString rows;
        for (int n = 1; n <= 4000; ++n) {
            ides.append(QString::number(n));
            rows += QString::number(n)
                + "\t0000042\t350000000000123\t*00                \t2012/03/05 14:07:09\tuno\n";
        }
        w.MemoIDEs->setPlainText(ides.join('\n'));
        // The click handler is called directly, without the window being shown.
        w.BtnGeneRepoClick(w.BtnGeneRepo);
        QCOMPARE(f.messages.texts(), QStringList { report::reportDoneMessage });
        // 4 × 65536 is 262144 characters, and the rows must exceed that.
        QVERIFY(rows.size() > 4 * 65536);
        QCOMPARE(w.MemoRepo->toPlainText(), header + rows);
        // The 4002 blocks are the header, the 4000 rows and the empty block after the final line
        // break.
        QCOMPARE(w.MemoRepo->document()->blockCount(), 4002);
    }

    // A list pasted into the field is the list "halvreton report" reads from a file of the same text:
    // the field breaks its lines where ideListFromPastedText does.
    void aPastedListReadsAsTheCommandReadsIt_data()
    {
        // Each row breaks the list with a different kind of line break that pasted text may
        // contain.
        QTest::addColumn<QString>("pasted");
        QTest::newRow("CR LF") << "401\r\n123\r\n";
        QTest::newRow("CR") << "401\r123";
        QTest::newRow("CR, then CR LF") << "401\r\r\n123";
        QTest::newRow("paragraph separator") << QString("401\u2029123");
        QTest::newRow("frame markers") << QString("401\ufdd0"
                                                  "123\ufdd1"
                                                  "7");
        QTest::newRow("line separator") << QString("401\u2028"
                                                   "123");
    }
    // After pasting, the field's raw text, with its block breaks turned into line breaks, must
    // equal the text that checkIdeList gives for ideListFromPastedText. The box must also match
    // whether that list was accepted.
    void aPastedListReadsAsTheCommandReadsIt()
    {
        QFETCH(QString, pasted);
        Fixture f;
        TFMain& w = f.w();
        QGuiApplication::clipboard()->setText(pasted);
        w.MemoIDEs->paste();
        w.BtnGeneRepoClick(w.BtnGeneRepo);
        // This is the command's reading: the same pasted text passed through ideListFromPastedText
        // and then checkIdeList.
        const report::CheckedIdeList read = report::checkIdeList(report::ideListFromPastedText(pasted));
        QString shown = w.MemoIDEs->document()->toRawText();
        shown.replace(QChar::ParagraphSeparator, u'\n');
        QCOMPARE(shown, read.text);
        QCOMPARE(f.messages.texts(),
            QStringList { read.accepted ? report::reportDoneMessage : report::refusedListMessage });
    }

    // The report area's menu: the text field's own, then "Guardar reporte…", enabled once the area
    // holds rows. It proposes a dated name and writes the area's text in the command's format (on
    // Linux UTF-8 and LF, which the command's tests compare with its output); a file that cannot be
    // written gets a box that says why, and the area stays as it was.
    // While a report runs (here, while its closing box is shown) the area holds the rows found so
    // far, which are no report to save.
    void aRunningReportIsNotSaved()
    {
        // The dialog's answer is set in advance to a temporary file, which is removed at the end
        // in case the second trigger wrote it.
        test::SaveDialogAnswer dialog(QDir::temp().filePath("never-written.tsv"));
        Fixture f;
        TFMain& w = f.w();
        f.backend.answer("WHERE IDE=0000042\r\nORDER", reportRecord(42));
        QAction* save = w.findChild<QAction*>("saveReportAction");
        QVERIFY(save);
        // Triggering save from inside the box, while the report handler is still running, must not
        // even ask for a file name.
        f.messages.whileShown = [&](const app::Message&) { save->trigger(); };
        w.MemoIDEs->setPlainText("42");
        w.BtnGeneRepoClick(w.BtnGeneRepo);
        QCOMPARE(f.messages.texts(), QStringList { report::reportDoneMessage });
        QVERIFY(dialog.questions.isEmpty());
        // Once the handler has returned, the same action asks exactly once.
        f.messages.whileShown = nullptr;
        save->trigger();
        QCOMPARE(dialog.questions.size(), 1);
        QFile::remove(dialog.answer);
    }

    // answer is the file name given to the save dialog, empty for a cancel; written says whether
    // the area must end up in that file; box is the start of the expected error text, empty when
    // no box is expected.
    void savingTheReportArea_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("box");
        QTest::newRow("saved") << "reporte.tsv" << true << "";
        QTest::newRow("saved over an older report") << "older.tsv" << true << "";
        QTest::newRow("cancelled") << "" << false << "";
        QTest::newRow("a folder that does not exist")
            << "no-such-folder/reporte.tsv" << false << "No se pudo guardar el reporte en ";
    }
    void savingTheReportArea()
    {
        QFETCH(QString, answer);
        QFETCH(bool, written);
        QFETCH(QString, box);
        QTemporaryDir folder;
        // An empty answer is passed on as an empty path, which is what a cancelled dialog returns.
        const QString path = answer.isEmpty() ? QString() : folder.filePath(answer);
        QFile older(folder.filePath("older.tsv"));
        QVERIFY(older.open(QIODevice::WriteOnly));
        // The older file is longer than the new report, so an exact comparison of a file saved
        // over it shows that it was truncated and not just partly overwritten.
        older.write("an older report, longer than the one that replaces it\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
        older.close();
        test::SaveDialogAnswer dialog(path);
        Fixture f;
        TFMain& w = f.w();
        QVERIFY(test::showAndActivate(w));

        // The save action counts only in a menu that also holds other entries, those of the text
        // field itself.
        const auto saveAction = [&](QMenu* menu) {
            QAction* save = w.findChild<QAction*>("saveReportAction");
            return menu->actions().contains(save) && menu->actions().size() > 2 ? save : nullptr;
        };
        // The header line alone: nothing to save.
        bool enabled = true;
        // The menu text and state are read inside the menu's own loop, and enabled starts as true
        // so that a menu that never came up cannot pass.
        QVERIFY(inReportAreaMenu(w, [&](QMenu* menu) {
            QAction* save = saveAction(menu);
            QVERIFY(save);
            QCOMPARE(save->text(), "&Guardar reporte…");
            enabled = save->isEnabled();
        }));
        QVERIFY(!enabled);

        f.backend.answer("WHERE IDE=0000042\r\nORDER", reportRecord(42));
        // 42 has an answer and 5 has none, which gives a one-row report.
        w.MemoIDEs->setPlainText("42\n5");
        QTest::mouseClick(w.BtnGeneRepo, Qt::LeftButton);
        const QString area
            = header + "1\t0000042\t350000000000123\t*00                \t2012/03/05 14:07:09\tuno\n";
        QCOMPARE(w.MemoRepo->toPlainText(), area);
        f.messages.messages.clear();
        QVERIFY(inReportAreaMenu(w, [&](QMenu* menu) {
            QAction* save = saveAction(menu);
            QVERIFY(save && save->isEnabled());
            // The action is clicked as a user would click it, at the centre of its entry.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(save).center());
        }));

        QCOMPARE(dialog.questions.size(), 1);
        // The proposed name carries today's date; the call with a fixed date shows its form,
        // yyyy-MM-dd.
        QCOMPARE(QFileInfo(dialog.questions.first().suggestedPath).fileName(),
            "reporte-firmware-" + QDate::currentDate().toString("yyyy-MM-dd") + ".tsv");
        QCOMPARE(app::defaultReportFileName(QDate(2024, 3, 5)), "reporte-firmware-2024-03-05.tsv");
        // A saved file holds the area's text as UTF-8, byte for byte, while a cancel or a failed
        // write leaves no file behind.
        if (written)
            QCOMPARE(readFile(path), area.toUtf8());
        else if (!path.isEmpty())
            QVERIFY(!QFileInfo::exists(path));
        // older.tsv keeps its old opening unless it was the file saved over.
        QCOMPARE(readFile(older.fileName()).startsWith("an older report"), answer != "older.tsv");
        if (box.isEmpty()) {
            QVERIFY(f.messages.messages.isEmpty());
        } else {
            QCOMPARE(f.messages.messages.size(), 1);
            QCOMPARE(f.messages.messages.first().caption, "Error");
            // ...followed by the reason.
            const QString said = box + QDir::toNativeSeparators(path) + ": ";
            const QString text = f.messages.messages.first().text;
            QVERIFY2(text.startsWith(said) && text.size() > said.size() + 1, qPrintable(text));
        }
        // Saving never changes the area.
        QCOMPARE(w.MemoRepo->toPlainText(), area);
    }

    // Settings that arrive after the window was built (a keyring that answered late) are used from
    // the next operation on: the next lookup connects with them.
    void settingsThatArriveLateAreUsedFromTheNextPressOn()
    {
        RecordingBackend backend;
        MessageRecorder messages;
        data::ConnectionSettings early = connection;
        early.password.clear();
        TFMain w(backend, early);
        // These are the connections recorded before the new settings arrive.
        const qsizetype connectsBefore = backend.connectionSettings().size();
        // Taking the settings makes no connection by itself.
        w.takeConnectionSettings(connection);
        QCOMPARE(backend.connectionSettings().size(), connectsBefore);
        w.EdtItem->setText("123");
        w.BtnConsDatoClick(w.BtnConsDato);
        QVERIFY(backend.connectionSettings().size() > connectsBefore);
        // Every connection from the lookup onward uses the settings that arrived late.
        for (qsizetype i = connectsBefore; i < backend.connectionSettings().size(); ++i)
            QCOMPARE(backend.connectionSettings().at(i), connection);
    }

    // Settings that arrive while an operation runs (here, while its box is shown) wait until it ends:
    // its query objects are in its hands until then.
    void settingsThatArriveDuringAnOperationWaitForItsEnd()
    {
        RecordingBackend backend;
        MessageRecorder messages;
        data::ConnectionSettings early = connection;
        early.password.clear();
        TFMain w(backend, early);
        data::ConnectionSettings seenDuring;
        // The hook hands over new settings while the refusal box is up and reads what QryAux holds
        // at that moment.
        messages.whileShown = [&](const app::Message&) {
            w.takeConnectionSettings(connection);
            seenDuring = *w.QryAux->connectionSettings();
        };
        // 12a is refused, so the box comes up inside the lookup handler.
        w.EdtItem->setText("12a");
        w.BtnConsDatoClick(w.BtnConsDato);
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(seenDuring, early);
        // Once the handler has ended, all four query objects hold the new settings.
        for (data::QueryObject* query : { w.QryAux, w.QryHistLine, w.QryHistPara, w.QryHistInicFirm })
            QCOMPARE(*query->connectionSettings(), connection);
    }

    void aFailureThatEscapesAHandlerIsShownAndTheProgramGoesOn()
    {
        MessageRecorder messages;
        // The exception escapes a timer handler. QTRY_COMPARE keeps the event loop running until
        // the box is recorded, and the test carrying on afterwards shows that the program survived
        // it.
        QTimer::singleShot(0, [] { throw std::runtime_error("algo se rompió"); });
        QTRY_COMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.first().caption, "Halvreton");
        QCOMPARE(messages.messages.first().text, "algo se rompió");
        QCOMPARE(messages.messages.first().icon, app::MessageIcon::Error);
    }
};

int main(int argc, char** argv)
{
    // The program's own Application is built first, as it is in the program, and then qExec runs
    // each test slot.
    halvreton::app::Application application(argc, argv);
    TestWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window.moc"
