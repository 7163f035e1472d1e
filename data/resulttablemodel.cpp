#include "data/resulttablemodel.h"

#include "data/queryobject.h"

namespace halvreton::data {

ResultTableModel::ResultTableModel(QueryObject* query, QObject* parent)
    : QAbstractTableModel(parent)
    , m_query(query)
{
    // The query object changes its whole result at once, so the model is reset rather than patched.
    connect(query, &QueryObject::resultChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int ResultTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_query ? 0 : int(m_query->result().rows.size());
}

int ResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_query ? 0 : int(m_query->result().columns.size());
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const
{
    if (!m_query || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    return valueText(m_query->result().rows.at(index.row()).at(index.column()));
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_query || role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        const QStringList& columns = m_query->result().columns;
        return section >= 0 && section < columns.size() ? QVariant(columns.at(section)) : QVariant();
    }
    return section + 1;
}

Qt::ItemFlags ResultTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace halvreton::data
