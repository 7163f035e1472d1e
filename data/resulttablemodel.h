#pragma once

#include "data/queryobject.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <initializer_list>

namespace halvreton::data {

// The data link between a query object and a grid: one column per result column, titled with its
// name, one line per row, rebuilt at every open and empty while the query object is closed.
//
// A held link keeps showing what it showed and notes that the result changed; releasing it rebuilds
// it once from the query object's result of that moment. A handler that opens and closes a query
// object several times thereby rebuilds its grid once.
class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ResultTableModel(QueryObject* query, QObject* parent = nullptr);

    QueryObject* query() const { return m_query; }

    void hold();
    void release();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void rebuild();

    QPointer<QueryObject> m_query;
    QueryResult m_shown; // what the grid shows: the query object's result at the last rebuild
    bool m_held = false;
    bool m_changedWhileHeld = false;
};

// Holds the given links for its lifetime; release() lets them go earlier.
class HeldLinks {
public:
    explicit HeldLinks(std::initializer_list<ResultTableModel*> links);
    ~HeldLinks();
    HeldLinks(const HeldLinks&) = delete;
    HeldLinks& operator=(const HeldLinks&) = delete;

    void release();

private:
    QList<QPointer<ResultTableModel>> m_links;
};

} // namespace halvreton::data
