#include "data/resulttablemodel.h"

#include "data/queryobject.h"

namespace halvreton::data {

ResultTableModel::ResultTableModel(QueryObject* query, QObject* parent)
    : QAbstractTableModel(parent)
    , m_query(query)
{
    if (m_query)
        take(m_query->result());
}

// The query object changes its whole result at once, so the model is reset rather than patched.
void ResultTableModel::refresh()
{
    beginResetModel();
    take(m_query ? m_query->result() : QueryResult());
    endResetModel();
}

void ResultTableModel::take(const QueryResult& result)
{
    m_columns = result.columns;
    m_texts.clear();
    m_texts.reserve(result.rows.size());
    for (const QVariantList& row : result.rows) {
        QStringList texts;
        texts.reserve(row.size());
        for (const QVariant& value : row)
            texts.append(valueText(value));
        m_texts.append(std::move(texts));
    }
}

int ResultTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_texts.size());
}

int ResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    return m_texts.at(index.row()).at(index.column());
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        const QStringList& columns = m_columns;
        return section >= 0 && section < columns.size() ? QVariant(columns.at(section)) : QVariant();
    }
    return section + 1;
}

Qt::ItemFlags ResultTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace halvreton::data
