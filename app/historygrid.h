#pragma once

#include <QHash>
#include <QPointer>
#include <QTableView>

namespace halvreton::data {
class ResultTableModel;
}

namespace halvreton::app {

// A read-only data grid over a query object's result: one column per column of the result, titled
// with the column's name, no indicator column, columns that can be resized and moved by their titles,
// Tab leaves the grid, and Ctrl+C copies the selected cells as tab-separated lines.
class HistoryGrid : public QTableView {
    Q_OBJECT

public:
    explicit HistoryGrid(QWidget* parent = nullptr);

    // The result the grid shows; its columns are sized to what they show at every refresh.
    void setResults(data::ResultTableModel* results);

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

    QPointer<data::ResultTableModel> m_results;
    qreal m_fixedAdvance = 0; // of every printable ASCII character, in a fixed-pitch font; else 0
    int m_cellMargins = 0;
    QHash<QString, int> m_shapedWidths; // of texts that had to be shaped to be measured
    // The widths the last fit gave the columns, while no column has been resized since; else empty.
    QList<int> m_fittedWidths;
    bool m_fitting = false;
};

} // namespace halvreton::app
