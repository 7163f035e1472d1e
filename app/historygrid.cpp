#include "app/historygrid.h"

#include "data/resulttablemodel.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMap>
#include <QStyle>
#include <QtMath>
#include <algorithm>

namespace halvreton::app {

namespace {

// The title row. Every title is one line in the row's font, so the row's height is measured once,
// and the titles' widths when the columns change; both again when the font or the style changes.
class GridTitles : public QHeaderView {
public:
    explicit GridTitles(QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent)
    {
    }

    QSize sizeHint() const override
    {
        if (m_sizeHint.isEmpty() && count() > 0)
            m_sizeHint = QHeaderView::sizeHint();
        return m_sizeHint.isEmpty() ? QHeaderView::sizeHint() : m_sizeHint;
    }

    // The widths Qt gives the sections for these titles, the model's columns. A grid shows the same
    // columns lookup after lookup (its statement and its placeholder row name them alike): they are
    // measured when they change.
    const QList<int>& titleWidths(const QStringList& titles) const
    {
        if (titles != m_titles) {
            m_widths.clear();
            m_widths.reserve(titles.size());
            for (int section = 0; section < int(titles.size()); ++section)
                m_widths.append(sectionSizeHint(section));
            m_titles = titles;
        }
        return m_widths;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            m_sizeHint = {};
            m_titles.clear();
            m_widths.clear();
        }
        QHeaderView::changeEvent(event);
    }

private:
    mutable QSize m_sizeHint;
    mutable QStringList m_titles;
    mutable QList<int> m_widths; // of m_titles
};

} // namespace

HistoryGrid::HistoryGrid(QWidget* parent)
    : QTableView(parent)
{
    setHorizontalHeader(new GridTitles(this));
    verticalHeader()->hide();
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setShowGrid(true);
    setTabKeyNavigation(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(false);

    // The current cell is marked only while the grid has the focus.
    QPalette colours = palette();
    colours.setColor(
        QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Inactive, QPalette::Base));
    colours.setColor(
        QPalette::Inactive, QPalette::HighlightedText, colours.color(QPalette::Inactive, QPalette::Text));
    setPalette(colours);
    measureFont();

    // A column the user resized, or one Qt added at its default width, has a width the last fit did
    // not give it.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (!m_fitting)
            m_fittedWidths.clear();
    });
    connect(horizontalHeader(), &QHeaderView::sectionCountChanged, this, [this] { m_fittedWidths.clear(); });
}

void HistoryGrid::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        measureFont();
    QTableView::changeEvent(event);
}

void HistoryGrid::measureFont()
{
    m_shapedWidths.clear();
    m_fittedWidths.clear();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    m_fixedAdvance = QFontInfo(font()).fixedPitch() ? QFontMetricsF(font()).horizontalAdvance(u'0') : 0;
    m_cellMargins
        = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + (showGrid() ? 1 : 0);
}

void HistoryGrid::setResults(data::ResultTableModel* results)
{
    m_results = results;
    m_fittedWidths.clear();
    setModel(results);
    // A result of other columns builds the columns anew; at every refresh they are sized to what they
    // show.
    connect(results, &QAbstractItemModel::modelReset, this, &HistoryGrid::fitColumnsToContents);
    // Rows replaced under the same columns leave no current cell and no selection behind, as a reset
    // does; the first cell becomes current again when the grid takes the focus.
    connect(results, &data::ResultTableModel::rowsAboutToBeReplaced, this, [this] {
        if (currentIndex().isValid() || selectionModel()->hasSelection())
            reset();
    });
    connect(results, &data::ResultTableModel::rowsReplaced, this, &HistoryGrid::fitColumnsToContents);
}

// The widths that resizeColumnsToContents() gives, measured directly: the style's own measuring
// lays out every title and cell as a paragraph, which cost more than the lookup's statements.
void HistoryGrid::fitColumnsToContents()
{
    if (!m_results || m_results->columnNames().isEmpty())
        return;
    const QStringList& titles = m_results->columnNames();
    const QList<QStringList>& rows = m_results->texts();
    auto* header = static_cast<GridTitles*>(horizontalHeader());
    const int narrowest = header->minimumSectionSize();
    const int widest = header->maximumSectionSize();
    const QList<int>& titleWidths = header->titleWidths(titles);
    QList<int> widths;
    widths.reserve(titles.size());
    for (qsizetype column = 0; column < titles.size(); ++column) {
        int width = titleWidths.at(column);
        for (const QStringList& row : rows)
            width = qMax(width, cellWidth(row.at(column)) + m_cellMargins);
        widths.append(qBound(narrowest, width, widest));
    }
    // Most lookups give every column the width it has: Qt would measure the header again for each
    // column only to find that out.
    if (widths == m_fittedWidths)
        return;
    const bool known = m_fittedWidths.size() == widths.size();
    m_fitting = true;
    for (int column = 0; column < int(widths.size()); ++column) {
        const int now = known ? m_fittedWidths.at(column) : header->sectionSize(column);
        if (now != widths.at(column))
            header->resizeSection(column, widths.at(column));
    }
    m_fitting = false;
    m_fittedWidths = std::move(widths);
}

int HistoryGrid::cellWidth(const QString& text)
{
    // In a fixed-pitch font every printable ASCII character advances the same: such values, nearly
    // all of them, need no shaping to be measured.
    const bool plainAscii = std::all_of(
        text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
    if (m_fixedAdvance > 0 && plainAscii)
        return qCeil(text.size() * m_fixedAdvance);
    // The others (accented observations, mostly) are shaped once each: they come back lookup after
    // lookup. The count bound keeps a long session's memory flat.
    auto known = m_shapedWidths.constFind(text);
    if (known != m_shapedWidths.cend())
        return *known;
    if (m_shapedWidths.size() >= 4096)
        m_shapedWidths.clear();
    // Rounded up, as Qt lays out a cell's text: a width rounded to the nearest pixel can fall short of
    // it by one, and the value shows cut off.
    return *m_shapedWidths.insert(text, qCeil(QFontMetricsF(font()).horizontalAdvance(text)));
}

QString HistoryGrid::selectedText() const
{
    QModelIndexList cells = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (cells.isEmpty() && currentIndex().isValid())
        cells.append(currentIndex());
    // Rows in order, and within a row the cells in the order the columns are shown.
    QMap<int, QMap<int, QString>> rows;
    for (const QModelIndex& cell : std::as_const(cells))
        rows[cell.row()][horizontalHeader()->visualIndex(cell.column())] = cell.data().toString();
    QStringList lines;
    for (const auto& row : std::as_const(rows))
        lines.append(QStringList(row.values()).join(u'\t'));
    return lines.join(u'\n');
}

void HistoryGrid::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        QApplication::clipboard()->setText(selectedText());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace halvreton::app
