// The window's fixed looks on the offscreen platform: places, anchors, tab order, fonts and settings.

#include "app/application.h"
#include "app/historygrid.h"
#include "app/keyedit.h"
#include "app/verdictlabel.h"
#include "data/resulttablemodel.h"
#include "support/recordingbackend.h"
#include "support/windowfixture.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QFontInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

using namespace halvreton;

namespace {
// Every window in this file is built over these same connection values, handed to TFMain together
// with the recording backend.
const halvreton::data::ConnectionSettings connection { "Orvik", "u", "p" };

// Members are built in declaration order and destroyed in reverse, so the backend and the message
// recorder exist before the window is constructed and outlive it; each test makes its own Fixture,
// so no window state carries over from one test to the next.
struct Fixture {
    test::RecordingBackend backend;
    test::MessageRecorder messages;
    TFMain w { backend, connection };
};
} // namespace

class TestLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The window opens at 793 x 529, which is also its minimum, and has no maximum, so it can only
    // grow from its starting size.
    void clientSizeAndMinimum()
    {
        Fixture f;
        QVERIFY(test::showAndActivate(f.w));
        QCOMPARE(f.w.size(), QSize(793, 529));
        QCOMPARE(f.w.minimumSize(), QSize(793, 529));
        QCOMPARE(f.w.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        // 600 x 400 is below the minimum in both directions, so Qt holds the window at 793 x 529.
        f.w.resize(600, 400);
        QCOMPARE(f.w.size(), QSize(793, 529));
        // Either the minimize button is asked for explicitly, or the flags are plain Qt::Window,
        // whose decorations the platform chooses.
        QVERIFY(f.w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint) || f.w.windowFlags() == Qt::Window);
        QVERIFY(!f.w.windowIcon().isNull());
    }

    // Each row names a child by object name and gives its geometry relative to its parent, first
    // at the start and then in the grown window. The numbers show the anchoring: PnlDato only
    // widens (777 to 877), PnlRepo widens and heightens (233 to 333), the grids widen from 609 to
    // 709, LblActu moves right from 664 to 764, MemoIDEs heightens from 169 to 269, BtnGeneRepo
    // moves down from 200 to 300, and the left-hand controls stay put. CmbBoxItem sits at (8, 8)
    // like PnlDato because it is placed inside its panel.
    void geometry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("atStart");
        QTest::addColumn<QRect>("grown"); // after the window grows by 100 x 100
        QTest::newRow("PnlDato") << "PnlDato" << QRect(8, 8, 777, 273) << QRect(8, 8, 877, 273);
        QTest::newRow("PnlRepo") << "PnlRepo" << QRect(8, 288, 777, 233) << QRect(8, 288, 877, 333);
        QTest::newRow("CmbBoxItem") << "CmbBoxItem" << QRect(8, 8, 145, 24) << QRect(8, 8, 145, 24);
        QTest::newRow("EdtItem") << "EdtItem" << QRect(8, 32, 145, 22) << QRect(8, 32, 145, 22);
        QTest::newRow("BtnConsDato") << "BtnConsDato" << QRect(8, 64, 145, 25) << QRect(8, 64, 145, 25);
        QTest::newRow("DBGridHistLine")
            << "DBGridHistLine" << QRect(160, 24, 609, 65) << QRect(160, 24, 709, 65);
        QTest::newRow("DBGridHistPara")
            << "DBGridHistPara" << QRect(160, 112, 609, 65) << QRect(160, 112, 709, 65);
        QTest::newRow("DBGridHistInicFirm")
            << "DBGridHistInicFirm" << QRect(160, 200, 609, 65) << QRect(160, 200, 709, 65);
        QTest::newRow("LblActu") << "LblActu" << QRect(664, 184, 105, 16) << QRect(764, 184, 105, 16);
        QTest::newRow("MemoIDEs") << "MemoIDEs" << QRect(8, 24, 145, 169) << QRect(8, 24, 145, 269);
        QTest::newRow("BtnGeneRepo") << "BtnGeneRepo" << QRect(8, 200, 145, 25) << QRect(8, 300, 145, 25);
        QTest::newRow("MemoRepo") << "MemoRepo" << QRect(160, 24, 609, 201) << QRect(160, 24, 709, 301);
    }
    // Resizing back to 793 x 529 must give the starting rectangles again, so the anchoring cannot
    // drift or build up rounding over a cycle of growing and shrinking.
    void geometry()
    {
        QFETCH(QString, name);
        QFETCH(QRect, atStart);
        QFETCH(QRect, grown);
        Fixture f;
        QVERIFY(test::showAndActivate(f.w));
        // findChild searches all descendants, so children of the panels are found by name too; a
        // name with no widget fails at the QVERIFY rather than crashing below.
        auto* widget = f.w.findChild<QWidget*>(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), atStart);
        f.w.resize(893, 629);
        QCOMPARE(widget->geometry(), grown);
        f.w.resize(793, 529);
        QCOMPARE(widget->geometry(), atStart);
    }

    // Each of the five titles keeps a fixed position, is 16 px high and is exactly as wide as its
    // own caption needs.
    void labelsStayAndTakeTheSizeOfTheirCaptions()
    {
        Fixture f;
        QVERIFY(test::showAndActivate(f.w));
        const QList<QPair<QString, QPoint>> labels
            = { { "LblHistLine", { 160, 8 } }, { "LblHistPara", { 160, 96 } },
                  { "LblHistInicFirm", { 160, 184 } }, { "LblIDEs", { 8, 8 } }, { "LblRepo", { 160, 8 } } };
        for (const auto& [name, place] : labels) {
            auto* label = f.w.findChild<QLabel*>(name);
            QCOMPARE(label->pos(), place);
            QCOMPARE(label->height(), 16);
            QCOMPARE(label->width(), label->sizeHint().width());
        }
        // Once the window has grown, LblRepo still sits where it started. The verdict label's
        // right edge follows the firmware grid's edge, and QRect::right() is x + width − 1: at the
        // start both give 768, from 664 + 105 − 1 and from 160 + 609 − 1.
        f.w.resize(893, 629);
        QCOMPARE(f.w.LblRepo->pos(), QPoint(160, 8));
        // The verdict sits at the right end of the firmware grid, on the line of its title.
        QCOMPARE(f.w.LblActu->geometry().right(), f.w.DBGridHistInicFirm->geometry().right());
    }

    // The list ends with CmbBoxItem a second time, so the last Tab must wrap from MemoRepo back to
    // the start of the chain.
    void tabOrder()
    {
        Fixture f;
        QVERIFY(test::showAndActivate(f.w));
        const QList<QWidget*> order
            = { f.w.CmbBoxItem, f.w.EdtItem, f.w.BtnConsDato, f.w.DBGridHistLine, f.w.DBGridHistPara,
                  f.w.DBGridHistInicFirm, f.w.MemoIDEs, f.w.BtnGeneRepo, f.w.MemoRepo, f.w.CmbBoxItem };
        // Showing the window gives the focus to the first control of the chain.
        QCOMPARE(QApplication::focusWidget(), order.first());
        for (qsizetype i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order.at(i));
        }
        // After the forward walk the focus is on order[9], the combo box. Backtab from there must
        // reach MemoRepo at order[8] and then walk back to order[0], so the backward wrap is
        // checked as well.
        for (qsizetype i = order.size() - 2; i >= 0; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), order.at(i));
        }
        // A disabled control is skipped.
        f.w.EdtItem->setEnabled(false);
        QTest::keyClick(f.w.CmbBoxItem, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.w.BtnConsDato);
    }

    // The key field keeps at most 19 characters, whether they are typed or pasted: the 20th typed
    // digit is dropped.
    void keyFieldTakesAtMostNineteenCharacters()
    {
        Fixture f;
        QVERIFY(test::showAndActivate(f.w));
        f.w.EdtItem->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(f.w.EdtItem, "12345678901234567890");
        QCOMPARE(f.w.EdtItem->text(), "1234567890123456789");

        f.w.EdtItem->clear();
        QTest::keyClicks(f.w.EdtItem, "12");
        QApplication::clipboard()->setText("abcdefghijklmnopqrstuvwxyz");
        f.w.EdtItem->paste();
        // After "12" only 17 of the 26 pasted letters fit, a to q, which makes 19 characters in
        // all.
        QCOMPARE(f.w.EdtItem->text(), "12abcdefghijklmnopq");
    }

    // Entering the field by Tab selects its whole text, while entering it by a mouse click only
    // places the cursor and selects nothing.
    void keyFieldSelectsItsTextWhenTabbedInto()
    {
        Fixture f;
        QVERIFY(test::showAndActivate(f.w));
        f.w.EdtItem->setText("12345");
        f.w.CmbBoxItem->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f.w.CmbBoxItem, Qt::Key_Tab);
        QCOMPARE(f.w.EdtItem->selectedText(), "12345");
        // The focus is moved away first so that the click is a fresh entry into the field, not a
        // click inside a field that already has the focus.
        f.w.CmbBoxItem->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(f.w.EdtItem, Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(f.w.EdtItem->selectedText(), "");
    }

    // Controls that carry data use an 11 px fixed-pitch font, the titles and the combo box a 13 px
    // bold proportional one, the grid headers 11 px bold, and the window, the panel and the
    // buttons 11 px plain. The window is never shown here, because its fonts are already in place
    // once it is constructed.
    void fonts()
    {
        Fixture f;
        for (QWidget* fixed : std::initializer_list<QWidget*> { f.w.EdtItem, f.w.MemoIDEs, f.w.MemoRepo,
                 f.w.DBGridHistLine, f.w.DBGridHistPara, f.w.DBGridHistInicFirm }) {
            // QFontInfo reports the font actually matched on this platform, so the check fails if
            // no fixed-pitch family resolves, and not only if none was requested; the object name
            // labels any failure.
            QVERIFY2(QFontInfo(fixed->font()).fixedPitch(), qPrintable(fixed->objectName()));
            QCOMPARE(fixed->font().pixelSize(), 11);
        }
        for (QWidget* label :
            std::initializer_list<QWidget*> { f.w.LblHistLine, f.w.LblActu, f.w.LblRepo, f.w.CmbBoxItem }) {
            QCOMPARE(label->font().pixelSize(), 13);
            QVERIFY(label->font().bold());
            QVERIFY(!QFontInfo(label->font()).fixedPitch());
        }
        QCOMPARE(f.w.DBGridHistPara->horizontalHeader()->font().pixelSize(), 11);
        QVERIFY(f.w.DBGridHistPara->horizontalHeader()->font().bold());
        for (QWidget* plain :
            std::initializer_list<QWidget*> { &f.w, f.w.PnlDato, f.w.BtnConsDato, f.w.BtnGeneRepo }) {
            QCOMPARE(plain->font().pixelSize(), 11);
            QVERIFY(!plain->font().bold());
        }
    }

    // The report area's tab stops are 8 average character widths apart, which in a fixed-pitch
    // font means every 8 character columns.
    void reportTabStopsEveryEightCharacters()
    {
        Fixture f;
        const QFontMetricsF metrics(f.w.MemoRepo->font());
        // Traced through the header: Nº and a tab reach column 8; the 7-character IDE field ends
        // at 15 and tabs to 16; the 15-character IMEI field ends at 31 and tabs to 32; the
        // 19-character SIM field ends at 51 and tabs to 56; the 19-character Fecha field ends at
        // 75 and tabs to 80. The padding spaces must therefore advance exactly like any other
        // character.
        QCOMPARE(f.w.MemoRepo->tabStopDistance(), 8 * metrics.averageCharWidth());
        // In the fixed-pitch font, the header's columns start at character columns 0, 8, 16, 32, 56, 80.
        QCOMPARE(metrics.horizontalAdvance("IDE    "), 7 * metrics.averageCharWidth());
    }

    // The kind list offers Línea, IDE, IMEI and SIM in that order and cannot be typed into; the
    // window tests choose a kind by its index, with 1 being IDE.
    void controlSettings()
    {
        Fixture f;
        QVERIFY(!f.w.CmbBoxItem->isEditable());
        QCOMPARE(f.w.CmbBoxItem->maxVisibleItems(), 10);
        QStringList items;
        for (int i = 0; i < f.w.CmbBoxItem->count(); ++i)
            items.append(f.w.CmbBoxItem->itemText(i));
        QCOMPARE(items, (QStringList { "Línea", "IDE", "IMEI", "SIM" }));
        // The delegate is asked with a default style option, and each list row must come out 16 px
        // high.
        QStyleOptionViewItem option;
        QCOMPARE(
            f.w.CmbBoxItem->itemDelegate()->sizeHint(option, f.w.CmbBoxItem->model()->index(0, 0)).height(),
            16);

        QVERIFY(!f.w.MemoIDEs->isReadOnly());
        QVERIFY(f.w.MemoRepo->isReadOnly());
        // Both memos leave long lines unwrapped and always show both scroll bars. Tab moves the
        // focus on instead of inserting a tab, and the tab-order test depends on that.
        for (QPlainTextEdit* memo : { f.w.MemoIDEs, f.w.MemoRepo }) {
            QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
            QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QVERIFY(memo->tabChangesFocus());
        }
        // The report area is read-only but can still be selected from the keyboard, so its text
        // can be selected and copied.
        QVERIFY(f.w.MemoRepo->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
        // The ampersands make C and G the access keys that the window tests press with Alt.
        QCOMPARE(f.w.BtnConsDato->text(), "&Consultar datos");
        QCOMPARE(f.w.BtnGeneRepo->text(), "&Generar reporte");
        QCOMPARE(f.w.LblActu->alignment(), Qt::AlignCenter);
    }

    // The firmware grid shows no row numbers, lets columns be moved and resized by hand, draws
    // grid lines, cannot be edited and selects single cells. Tab leaves the grid instead of moving
    // between its cells, as the tab-order test expects.
    void gridSettingsAndCopy()
    {
        Fixture f;
        QVERIFY(test::showAndActivate(f.w));
        app::HistoryGrid* grid = f.w.DBGridHistInicFirm;
        QVERIFY(!grid->verticalHeader()->isVisible());
        QVERIFY(grid->horizontalHeader()->sectionsMovable());
        QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
        QVERIFY(grid->showGrid());
        QVERIFY(!grid->tabKeyNavigation());
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectItems);

        grid->setFocus(Qt::TabFocusReason);
        grid->selectionModel()->select(QItemSelection(grid->model()->index(0, 0), grid->model()->index(0, 2)),
            QItemSelectionModel::ClearAndSelect);
        // The clipboard is cleared first so that text left over from an earlier test cannot
        // satisfy the comparison.
        QApplication::clipboard()->clear();
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        // Ctrl+C copies the three selected placeholder cells of the first row, joined by tabs.
        QCOMPARE(QApplication::clipboard()->text(), "-\t-\t-");
        // A closed query object leaves its grid without columns.
        f.w.QryHistInicFirm->close();
        f.w.DataSourHistInicFirm->refresh();
        QCOMPARE(grid->model()->columnCount(), 0);
    }

    // Every column is as wide as Qt's own sizing to contents would make it: its whole title and its
    // widest value show, accented and wide characters included.
    void columnsFitTheirTitlesAndValues()
    {
        Fixture f;
        data::QueryResult firmware;
        firmware.columns = { "IDE", "IMEI", "SIM", "FV", "Obse", "FechHora" };
        firmware.rows = { { "0000123", "350000000000123", "*00", "7.2.1",
                              "arranque en frío, ñandú — ＷＩＤＥ",
                              data::storedDateTime(2012, 3, 5, 14, 7, 9) },
            // Accented values the widest of their columns: their widths are fractions of a pixel.
            { "0000123", "é", "número", "SIM sin número", "ñ", data::storedDateTime(2011, 1, 1, 0, 0, 0) } };
        // With the kind IDE (index 1) and the key 123, the key is padded to seven digits, so this
        // fragment matches the firmware statement and that grid receives the two rows above.
        f.backend.answer("FROM HistInicFirm\r\nWHERE IDE=0000123 AND", firmware);
        QVERIFY(test::showAndActivate(f.w));
        f.w.CmbBoxItem->setCurrentIndex(1);
        f.w.EdtItem->setText("123");
        const QList<app::HistoryGrid*> grids { f.w.DBGridHistLine, f.w.DBGridHistPara,
            f.w.DBGridHistInicFirm };

        // Each call runs a full lookup, so widths are measured at fill time with the fonts current
        // at that moment. Every column of the three grids must be at least the larger of Qt's cell
        // and title size hints, and at most one pixel wider than that.
        auto checkSizes = [&](const char* when) {
            f.w.BtnConsDatoClick(f.w.BtnConsDato);
            QCOMPARE(f.messages.texts(), QStringList());
            for (app::HistoryGrid* grid : grids) {
                QHeaderView* titles = grid->horizontalHeader();
                QVERIFY(grid->model()->columnCount() > 1);
                for (int column = 0; column < grid->model()->columnCount(); ++column) {
                    const QAbstractItemView* view = grid; // sizeHintForColumn() is public here
                    const int cells = view->sizeHintForColumn(column);
                    const int title = titles->sectionSizeHint(column);
                    // Never narrower than Qt's sizing, which would cut the value short.
                    const int fitted = qMax(cells, title);
                    QVERIFY2(grid->columnWidth(column) >= fitted && grid->columnWidth(column) <= fitted + 1,
                        qPrintable(
                            QStringLiteral("%1, %2 column %3: %4 px, Qt's sizing %5 (cells) %6 (title)")
                                .arg(when, grid->objectName())
                                .arg(column)
                                .arg(grid->columnWidth(column))
                                .arg(cells)
                                .arg(title)));
                }
                // One line of titles, and rows one line of cells high.
                QVERIFY(titles->sizeHint().height() >= QFontMetrics(titles->font()).height());
                QVERIFY(titles->sizeHint().height() < 2 * QFontMetrics(titles->font()).height());
                // Each row is the cell font's line height plus 4 px, so rows also grow with larger
                // fonts.
                QCOMPARE(grid->rowHeight(0), grid->fontMetrics().height() + 4);
            }
        };
        // The first pass uses the fonts the window set itself.
        checkSizes("window's fonts");
        // The wide, accented observation reaches the model unchanged, so the width checks above
        // measured the real text.
        QCOMPARE(f.w.DBGridHistInicFirm->model()->index(0, 4).data().toString(),
            "arranque en frío, ñandú — ＷＩＤＥ");

        // Fonts changed after the grids were first filled are measured anew.
        for (app::HistoryGrid* grid : grids) {
            // Cells get 19 px and titles 23 px; the two sizes differ, so a width taken from the
            // wrong font would show up.
            QFont cells = grid->font();
            cells.setPixelSize(19);
            grid->setFont(cells);
            QFont titles = grid->horizontalHeader()->font();
            titles.setPixelSize(23);
            grid->horizontalHeader()->setFont(titles);
        }
        checkSizes("larger fonts");
    }

    // A column the user made wider or narrower is fitted again by the next lookup, also when that
    // lookup shows the same values.
    void aResizedColumnIsFittedAgainByTheNextLookup()
    {
        // The sizes are taken after a real lookup, so column 2 of the parameter grid holds its
        // fitted width.
        Fixture f;
        QVERIFY(test::showAndActivate(f.w));
        f.w.CmbBoxItem->setCurrentIndex(1);
        f.w.EdtItem->setText("123");
        f.w.BtnConsDatoClick(f.w.BtnConsDato);
        QHeaderView* titles = f.w.DBGridHistPara->horizontalHeader();
        QVERIFY(titles->count() > 2);
        // Growing the column by 40 and then shrinking it by 10 covers a hand resize in both
        // directions; after each one, the same lookup must bring back the width fitted the first
        // time.
        const int fitted = titles->sectionSize(2);
        titles->resizeSection(2, fitted + 40); // as a drag of the title's edge does
        f.w.BtnConsDatoClick(f.w.BtnConsDato);
        QCOMPARE(titles->sectionSize(2), fitted);
        titles->resizeSection(2, fitted - 10);
        f.w.BtnConsDatoClick(f.w.BtnConsDato);
        QCOMPARE(titles->sectionSize(2), fitted);
        // None of the three lookups may end in a box.
        QCOMPARE(f.messages.texts(), QStringList());
    }
};

// The program's Application is built before the test object and any window, so the tests run under
// the program's own application set-up; qExec then runs each private slot, once for each row of
// its _data companion where it has one.
int main(int argc, char** argv)
{
    halvreton::app::Application application(argc, argv);
    TestLayout test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_layout.moc"
