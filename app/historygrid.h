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
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fitColumnsToContents();

    // Column titles repeat at every open: their widths are measured once.
    QHash<QString, int> m_titleWidths;
};

} // namespace halvreton::app
