#include "app/UMain.h"

#include "app/anchors.h"
#include "app/busywait.h"
#include "app/historygrid.h"
#include "app/keyedit.h"
#include "app/messagebox.h"
#include "app/reportareamenu.h"
#include "app/verdictlabel.h"
#include "data/queryobject.h"
#include "data/queryset.h"
#include "data/resulttablemodel.h"
#include "report/firmwarereport.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <utility>

using namespace halvreton;
using lookup::FirmwareStatus;

TFMain* FMain = nullptr;

namespace {

const QString windowCaption = QStringLiteral("Cadenzor (Consulta de Datos v3.0.0)");

QFont font(const QStringList& families, int pixelSize, bool bold, bool fixedPitch = false)
{
    QFont result;
    result.setFamilies(families);
    result.setPixelSize(pixelSize);
    result.setBold(bold);
    if (fixedPitch) {
        result.setStyleHint(QFont::TypeWriter);
        result.setFixedPitch(true);
    }
    return result;
}

// Where a family is missing, the metric-compatible Liberation fonts stand in.
QFont windowFont()
{
    return font({ "MS Sans Serif", "Microsoft Sans Serif", "Arial", "Liberation Sans" }, 11, false);
}
QFont labelFont()
{
    return font({ "Arial", "Liberation Sans" }, 13, true);
}
QFont gridTitleFont()
{
    return font({ "Arial", "Liberation Sans" }, 11, true);
}
QFont fixedPitchFont()
{
    return font({ "Courier New", "Liberation Mono" }, 11, false, true);
}

// Items of the lookup-kind list, 16 pixels high each.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return { QStyledItemDelegate::sizeHint(option, index).width(), 16 };
    }
};

// Enter in a control that does not use it presses the window's default button, as in a dialog.
class EnterPressesDefaultButton : public QObject {
public:
    EnterPressesDefaultButton(TFMain* window)
        : QObject(window)
        , m_window(window)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                QPushButton* button = m_window->defaultButton();
                if (button->isEnabled())
                    button->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TFMain* m_window;
};

// A plain widget is announced as a "filler"; the main window is a window, named by its caption.
QAccessibleInterface* mainWindowAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("TFMain") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

QString withoutColon(const QString& caption)
{
    return caption.endsWith(u':') ? caption.chopped(1) : caption;
}

template <typename Widget> Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

TFMain::TFMain(data::Backend& backend, const data::ConnectionSettings& settings, QWidget* parent)
    : TFMain(backend, settings, data::ConnectionPolicy(), parent)
{
}

TFMain::TFMain(data::Backend& backend, const data::ConnectionSettings& settings,
    const data::ConnectionPolicy& policy, QWidget* parent)
    : QWidget(parent)
    , m_queries(new data::QuerySet(backend, settings, policy, this))
    , m_anchors(new app::Anchors(this))
{
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(windowCaption);
    setWindowIcon(QIcon(QStringLiteral(":/halvreton/halvreton.svg")));
    resize(designSize);
    setMinimumSize(designSize);

    static const bool factoryInstalled = (QAccessible::installFactory(mainWindowAccessible), true);
    Q_UNUSED(factoryInstalled);

    createComponents();
    listPanelControls();
    nameForAssistiveTechnology();
    applyFonts();
    placeComponents();
    connectEvents();
    FormCreate(nullptr);
}

TFMain::~TFMain()
{
    // The children's destruction moves the focus; by then this is no longer a TFMain to tell.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    if (FMain == this)
        FMain = nullptr;
}

void TFMain::createComponents()
{
    PnlDato = named(new QFrame(this), "PnlDato");
    PnlRepo = named(new QFrame(this), "PnlRepo");
    for (QFrame* panel : { PnlDato, PnlRepo }) {
        // A lowered outer and a raised inner bevel: an etched line.
        panel->setFrameStyle(QFrame::Box | QFrame::Sunken);
        panel->setLineWidth(1);
    }

    LblHistLine = named(
        new QLabel(QStringLiteral("Último registro del historial de líneas:"), PnlDato), "LblHistLine");
    LblHistPara = named(
        new QLabel(QStringLiteral("Último registro del historial de parámetros:"), PnlDato), "LblHistPara");
    LblHistInicFirm = named(
        new QLabel(QStringLiteral("Último registro del historial de inicializaciones de firmware:"), PnlDato),
        "LblHistInicFirm");
    LblActu = named(new app::VerdictLabel(PnlDato), "LblActu");
    LblIDEs = named(new QLabel(QStringLiteral("IDEs:"), PnlRepo), "LblIDEs");
    LblRepo = named(
        new QLabel(
            QStringLiteral("Reporte de últimos registros del historial de inicializaciones de firmware:"),
            PnlRepo),
        "LblRepo");

    EdtItem = named(new app::KeyEdit(PnlDato), "EdtItem");
    CmbBoxItem = named(new QComboBox(PnlDato), "CmbBoxItem");
    for (lookup::LookupKind kind : lookup::lookupKinds)
        CmbBoxItem->addItem(lookup::lookupKindText(kind), QVariant::fromValue(kind));
    CmbBoxItem->setEditable(false);
    CmbBoxItem->setMaxVisibleItems(10);
    CmbBoxItem->setItemDelegate(new FixedHeightDelegate(CmbBoxItem));

    MemoIDEs = named(new QPlainTextEdit(PnlRepo), "MemoIDEs");
    MemoRepo = named(new QPlainTextEdit(PnlRepo), "MemoRepo");
    MemoRepo->setReadOnly(true);
    MemoRepo->setUndoRedoEnabled(false);
    MemoRepo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_reportAreaMenu = new app::ReportAreaMenu(MemoRepo); // its context menu, owned by it
    for (QPlainTextEdit* memo : { MemoIDEs, MemoRepo }) {
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setTabChangesFocus(true);
    }

    BtnConsDato = named(new QPushButton(QStringLiteral("&Consultar datos"), PnlDato), "BtnConsDato");
    BtnGeneRepo = named(new QPushButton(QStringLiteral("&Generar reporte"), PnlRepo), "BtnGeneRepo");
    for (QPushButton* button : { BtnConsDato, BtnGeneRepo })
        button->setAutoDefault(true); // a focused button presses itself on Enter
    BtnConsDato->setDefault(true);

    QryAux = &m_queries->aux();
    QryHistLine = &m_queries->histLine();
    QryHistPara = &m_queries->histPara();
    QryHistInicFirm = &m_queries->histInicFirm();
    DataSourHistLine = named(new data::ResultTableModel(QryHistLine, this), "DataSourHistLine");
    DataSourHistPara = named(new data::ResultTableModel(QryHistPara, this), "DataSourHistPara");
    DataSourHistInicFirm = named(new data::ResultTableModel(QryHistInicFirm, this), "DataSourHistInicFirm");

    DBGridHistLine = named(new app::HistoryGrid(PnlDato), "DBGridHistLine");
    DBGridHistPara = named(new app::HistoryGrid(PnlDato), "DBGridHistPara");
    DBGridHistInicFirm = named(new app::HistoryGrid(PnlDato), "DBGridHistInicFirm");
    DBGridHistLine->setResults(DataSourHistLine);
    DBGridHistPara->setResults(DataSourHistPara);
    DBGridHistInicFirm->setResults(DataSourHistInicFirm);
}

// Each panel's controls, in tab order. A handler at work disables every control from which the user
// could start another; Enter presses the default button from the controls that do not use the key
// themselves (a focused button presses itself, the IDE list starts a new line).
void TFMain::listPanelControls()
{
    m_panels = { {
        { BtnConsDato, &TFMain::DatoEnter,
            { { CmbBoxItem, DisabledWhileBusy | EnterPressesDefault },
                { EdtItem, DisabledWhileBusy | EnterPressesDefault }, { BtnConsDato, DisabledWhileBusy },
                { DBGridHistLine, EnterPressesDefault }, { DBGridHistPara, EnterPressesDefault },
                { DBGridHistInicFirm, EnterPressesDefault } } },
        { BtnGeneRepo, &TFMain::RepoEnter,
            { { MemoIDEs, DisabledWhileBusy }, { BtnGeneRepo, DisabledWhileBusy }, { MemoRepo, 0 } } },
    } };
}

// Names a screen reader announces, none of them seen: each grid and text area by the label above it,
// the key field by the kind of number it takes.
void TFMain::nameForAssistiveTechnology()
{
    const std::pair<QLabel*, QWidget*> titled[]
        = { { LblHistLine, DBGridHistLine }, { LblHistPara, DBGridHistPara },
              { LblHistInicFirm, DBGridHistInicFirm }, { LblIDEs, MemoIDEs }, { LblRepo, MemoRepo } };
    for (const auto& [label, control] : titled) {
        label->setBuddy(control);
        control->setAccessibleName(withoutColon(label->text()));
    }
    CmbBoxItem->setAccessibleName(QStringLiteral("Tipo de dato"));
    CmbBoxItem->setAccessibleDescription(QStringLiteral("Tipo de dato a consultar"));
    auto nameKeyField = [this] { EdtItem->setAccessibleName(CmbBoxItem->currentText()); };
    connect(CmbBoxItem, &QComboBox::currentTextChanged, this, nameKeyField);
    nameKeyField();
}

void TFMain::applyFonts()
{
    setFont(windowFont());
    for (QLabel* label : std::initializer_list<QLabel*> {
             LblHistLine, LblHistPara, LblHistInicFirm, LblActu, LblIDEs, LblRepo })
        label->setFont(labelFont());
    CmbBoxItem->setFont(labelFont());
    for (QWidget* field : std::initializer_list<QWidget*> { EdtItem, MemoIDEs, MemoRepo })
        field->setFont(fixedPitchFont());
    for (app::HistoryGrid* grid : { DBGridHistLine, DBGridHistPara, DBGridHistInicFirm }) {
        grid->setFont(fixedPitchFont());
        grid->horizontalHeader()->setFont(gridTitleFont());
    }
    // Tab stops every 8 average character widths, so the report's columns stand under their titles.
    MemoRepo->setTabStopDistance(8 * QFontMetricsF(MemoRepo->font()).averageCharWidth());
}

void TFMain::placeComponents()
{
    constexpr Qt::Edges leftTop = Qt::LeftEdge | Qt::TopEdge;
    constexpr Qt::Edges leftTopRight = leftTop | Qt::RightEdge;
    constexpr Qt::Edges all = leftTopRight | Qt::BottomEdge;
    const QSize dato(777, 273);
    const QSize repo(777, 233);

    m_anchors->place(PnlDato, { 8, 8, 777, 273 }, designSize, leftTopRight);
    m_anchors->place(PnlRepo, { 8, 288, 777, 233 }, designSize, all);

    // The labels take the size of their captions.
    for (QLabel* label : { LblHistLine, LblHistPara, LblHistInicFirm, LblIDEs, LblRepo })
        label->adjustSize();
    auto captionSized
        = [](QLabel* label, int x, int y) { return QRect(QPoint(x, y), QSize(label->width(), 16)); };
    m_anchors->place(LblHistLine, captionSized(LblHistLine, 160, 8), dato, leftTop);
    m_anchors->place(LblHistPara, captionSized(LblHistPara, 160, 96), dato, leftTop);
    m_anchors->place(LblHistInicFirm, captionSized(LblHistInicFirm, 160, 184), dato, leftTop);
    m_anchors->place(LblActu, { 664, 184, 105, 16 }, dato, Qt::TopEdge | Qt::RightEdge);
    m_anchors->place(CmbBoxItem, { 8, 8, 145, 24 }, dato, leftTop);
    m_anchors->place(EdtItem, { 8, 32, 145, 22 }, dato, leftTop);
    m_anchors->place(BtnConsDato, { 8, 64, 145, 25 }, dato, leftTop);
    m_anchors->place(DBGridHistLine, { 160, 24, 609, 65 }, dato, leftTopRight);
    m_anchors->place(DBGridHistPara, { 160, 112, 609, 65 }, dato, leftTopRight);
    m_anchors->place(DBGridHistInicFirm, { 160, 200, 609, 65 }, dato, leftTopRight);

    m_anchors->place(LblIDEs, captionSized(LblIDEs, 8, 8), repo, leftTop);
    m_anchors->place(LblRepo, captionSized(LblRepo, 160, 8), repo, leftTop);
    m_anchors->place(MemoIDEs, { 8, 24, 145, 169 }, repo, Qt::LeftEdge | Qt::TopEdge | Qt::BottomEdge);
    m_anchors->place(BtnGeneRepo, { 8, 200, 145, 25 }, repo, Qt::LeftEdge | Qt::BottomEdge);
    m_anchors->place(MemoRepo, { 160, 24, 609, 201 }, repo, all);

    QWidget* previous = nullptr;
    for (const Panel& panel : m_panels) {
        for (const PanelControl& control : panel.controls) {
            if (previous)
                setTabOrder(previous, control.widget);
            previous = control.widget;
        }
    }
}

void TFMain::connectEvents()
{
    connect(BtnConsDato, &QPushButton::clicked, this, [this] { BtnConsDatoClick(BtnConsDato); });
    connect(BtnGeneRepo, &QPushButton::clicked, this, [this] { BtnGeneRepoClick(BtnGeneRepo); });
    connect(MemoIDEs, &QPlainTextEdit::textChanged, this, [this] { MemoIDEsChange(MemoIDEs); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusEntered(now); });

    auto* enterKeys = new EnterPressesDefaultButton(this);
    for (const Panel& panel : m_panels) {
        for (const PanelControl& control : panel.controls) {
            if (control.roles & EnterPressesDefault)
                control.widget->installEventFilter(enterKeys);
        }
    }
}

// The focus entering a control of either panel (or a part of one, such as the open list of the
// drop-down) runs that panel's handler.
void TFMain::focusEntered(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        for (const Panel& panel : m_panels) {
            for (const PanelControl& control : panel.controls) {
                if (control.widget == w)
                    return (this->*panel.entered)(w);
            }
        }
    }
}

FirmwareStatus TFMain::firmwareStatus() const
{
    return LblActu->status();
}

QPushButton* TFMain::defaultButton() const
{
    for (const Panel& panel : m_panels) {
        if (panel.button->isDefault())
            return panel.button;
    }
    return BtnConsDato;
}

void TFMain::makeDefault(QPushButton* button)
{
    for (const Panel& panel : m_panels)
        panel.button->setDefault(panel.button == button);
}

void TFMain::takeConnectionSettings(const data::ConnectionSettings& settings)
{
    if (m_busy) {
        m_pendingSettings = settings;
        return;
    }
    m_queries->setSettings(settings);
}

void TFMain::FormCreate(QObject*)
{
    for (data::QueryObject* query : m_queries->all())
        data::resetConnection(*query, m_queries->settings());
    CmbBoxItem->setCurrentIndex(0);
    MemoIDEsChange(nullptr);
    BtnConsDatoClick(nullptr);
    // Nobody works yet: the start-up lookup's connections go, so that desktops started together
    // leave the server room for each other, and for the next one. The window does not wait for it.
    m_queries->closeConnectionsInBackground();
}

void TFMain::DatoEnter(QObject*)
{
    makeDefault(BtnConsDato);
}

void TFMain::RepoEnter(QObject*)
{
    makeDefault(BtnGeneRepo);
}

void TFMain::MemoIDEsChange(QObject*)
{
    // Like every line of the report area, the header line ends with a line break.
    MemoRepo->setPlainText(report::reportHeaderLine + u'\n');
}

void TFMain::BtnConsDatoClick(QObject* sender)
{
    setBusy(true);
    lookup::LookupResult result;
    data::StopSource closing;
    const std::optional<lookup::LookupKind> kind = selectedKind();
    const QString key = EdtItem->text();
    const bool closed = app::waitWhileBusy(
        *this, [&] { result = lookup::runLookup(*m_queries, kind, key, closing.token()); }, closing);
    // A window closed meanwhile shows nothing more: the program is ending.
    if (!closed)
        showLookup(result);
    setBusy(false);
    if (sender) {
        EdtItem->setFocus(Qt::OtherFocusReason);
        // Taking the focus has selected the text already, unless the window is not the active one.
        EdtItem->selectWholeText();
    }
}

void TFMain::BtnGeneRepoClick(QObject*)
{
    setBusy(true);
    const QString typed = typedIdeList();
    const report::CheckedIdeList list = report::checkIdeList(typed);
    // The list as rewritten, and the area from its header line on, before the first row comes.
    if (list.text != typed)
        replaceIdeListText(list.text);
    // The click empties the area in any case, also where writing the list back has done it already.
    MemoIDEsChange(nullptr);
    // The rows found go into the area as they come, a few times a second, each time as one edit.
    report::RowsHandOver found;
    data::StopSource closing;
    report::ReportResult result;
    const bool closed = app::waitWhileBusy(
        *this,
        [&] {
            result
                = report::runReport(list, *m_queries, { .rows = found.receiver(), .stop = closing.token() });
        },
        closing, [&] { appendReportRows(found.take()); });
    appendReportRows(found.take());
    if (!closed)
        showReportMessage(result);
    setBusy(false);
    MemoIDEs->setFocus(Qt::OtherFocusReason);
}

void TFMain::setBusy(bool busy)
{
    m_busy = busy;
    m_reportAreaMenu->setReportRunning(busy);
    for (const Panel& panel : m_panels) {
        for (const PanelControl& control : panel.controls) {
            if (!(control.roles & DisabledWhileBusy))
                continue;
            // A control loses the focus when it is disabled, to nobody: Qt would hand it on to the
            // next control that can take it, from control to control as they are disabled, and the
            // other panel's button would become the default behind the box. The focus rule places it
            // at the end.
            if (QWidget* focused = QApplication::focusWidget(); busy && control.widget->isAncestorOf(focused))
                focused->clearFocus();
            control.widget->setEnabled(!busy);
        }
    }
    if (!busy && m_pendingSettings)
        takeConnectionSettings(*std::exchange(m_pendingSettings, std::nullopt));
}

std::optional<lookup::LookupKind> TFMain::selectedKind() const
{
    const QVariant kind = CmbBoxItem->currentData();
    if (!kind.isValid())
        return std::nullopt;
    return kind.value<lookup::LookupKind>();
}

// In the order the user reads it: the key, the grids, the verdict, then the box over all of them.
void TFMain::showLookup(const lookup::LookupResult& result)
{
    // Written back only where trimming changed it: the field keeps its undo history otherwise.
    if (EdtItem->text() != result.key)
        EdtItem->setText(result.key);
    if (result.viewsChanged()) {
        for (data::ResultTableModel* link : { DataSourHistLine, DataSourHistPara, DataSourHistInicFirm })
            link->refresh();
    }
    if (result.verdict && *result.verdict != LblActu->status())
        LblActu->setStatus(*result.verdict);
    if (!result.message.isEmpty())
        app::showError(result.message);
}

// The box over the list and the report area.
void TFMain::showReportMessage(const report::ReportResult& result)
{
    if (result.outcome == report::ReportOutcome::Written)
        app::showInformation(result.message);
    else
        app::showError(result.message);
}

QString TFMain::typedIdeList() const
{
    // The text as typed: toPlainText() turns a no-break space into a blank and a line separator into
    // a line break, and would so accept a line pasted from a web page or a spreadsheet that does not
    // read as an IDE. Only the breaks between the field's paragraphs end a line.
    QString text = MemoIDEs->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

void TFMain::replaceIdeListText(const QString& text)
{
    // One edit, so that the user can undo the rewriting in one step.
    QTextCursor cursor(MemoIDEs->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
}

void TFMain::appendReportRows(QString rows)
{
    // The rows go in as one edit: the text field lays them out once, when the edit ends, instead of
    // after every row (ten times faster for thousands of rows). They go in by pieces from the last
    // back, each cut off the rows' text once it is in, so that the rows of a long report are not
    // held twice at the peak (the text field keeps a copy of its own).
    constexpr qsizetype pieceSize = 1 << 16;
    QTextCursor cursor(MemoRepo->document());
    cursor.movePosition(QTextCursor::End);
    const int end = cursor.position();
    cursor.beginEditBlock();
    while (!rows.isEmpty()) {
        // A piece begins at the beginning of a row.
        const qsizetype from
            = rows.size() <= pieceSize ? 0 : rows.lastIndexOf(u'\n', rows.size() - pieceSize) + 1;
        cursor.setPosition(end);
        cursor.insertText(QStringView(rows).sliced(from).toString());
        rows.truncate(from);
        rows.squeeze();
    }
    cursor.endEditBlock();
}
