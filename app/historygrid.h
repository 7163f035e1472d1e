#pragma once

#include <QHash>
#include <QTableView>

namespace halvreton::app {

// A read-only data grid: one column per column of its result, titled with the column's name, no
// indicator column, columns that can be resized and moved by their titles, Tab leaves the grid, and
// Ctrl+C copies the selected cells as tab-separated lines.
class HistoryGrid : public QTableView {
    Q_OBJECT

public:
    explicit HistoryGrid(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    // The selected cells as text: a line per row, a tab between cells, in the order shown.
    QString selectedText() const;

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What sizing the rows and columns needs of the cell font, measured when it changes.
    void measureFont();
    void fitColumnsToContents();
    // The width of a cell's text in the cell font.
    int cellWidth(const QString& text);

    qreal m_fixedAdvance = 0; // of every printable ASCII character, in a fixed-pitch font; else 0
    int m_cellMargins = 0;
    QHash<QString, int> m_shapedWidths; // of texts that had to be shaped to be measured
};

} // namespace halvreton::app
