#pragma once

#include "data/queryobject.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace halvreton::data {

// The data link between a query object and a grid: one column per result column, titled with its
// name, one line per row, empty while the query object is closed. It shows the query object's result
// as it was at the last refresh: a lookup opens and closes its query objects several times, and the
// grid is rebuilt once, when the window shows what the lookup did.
class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ResultTableModel(QueryObject* query, QObject* parent = nullptr);

    QueryObject* query() const { return m_query; }

    // Shows the query object's result as it is now. A result with the columns shown replaces the
    // rows where they stand (rowsAboutToBeReplaced, the row signals, dataChanged, rowsReplaced);
    // any other resets the model.
    void refresh();

    // What the grid shows, without going through indexes and variants: the column names, and each
    // value as text.
    const QStringList& columnNames() const { return m_columns; }
    const QList<QStringList>& texts() const { return m_texts; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // Around a refresh that kept the columns: a view leaves the rows as a reset would leave them.
    void rowsAboutToBeReplaced();
    void rowsReplaced();

private:
    void take(const QueryResult& result);
    void replaceRows(const QueryResult& result);
    static QStringList rowTexts(const QVariantList& row);

    QPointer<QueryObject> m_query;
    // The result as the grid shows it: every value written as text once, not at each sizing and paint.
    QStringList m_columns;
    QList<QStringList> m_texts;
};

} // namespace halvreton::data
