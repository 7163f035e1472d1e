#include "app/historygrid.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMap>
#include <algorithm>

namespace halvreton::app {

HistoryGrid::HistoryGrid(QWidget* parent)
    : QTableView(parent)
{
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
}

void HistoryGrid::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    // Columns are built anew at every open, sized to what they show.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
        resizeColumnsToContents();
    });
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
