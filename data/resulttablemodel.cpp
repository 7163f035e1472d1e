/*
 * Turns a query object's result into text rows for a grid and keeps them until the next refresh.
 * The constructor and refresh both fill the columns and texts through take. When the column names
 * match the ones shown, refresh instead goes through replaceRows, telling views which rows were
 * removed, inserted and changed; any other result resets the model. data, headerData and flags
 * read only the stored texts, never the query object, so the grid stays as it was between
 * refreshes.
 */
#include "data/resulttablemodel.h"

#include "data/queryobject.h"

namespace halvreton::data {

ResultTableModel::ResultTableModel(QueryObject* query, QObject* parent)
    : QAbstractTableModel(parent)
    , m_query(query)
{
    // A null query object leaves the model with no columns and no rows.
    if (m_query)
        take(m_query->result());
}

void ResultTableModel::refresh()
{
    // A query object that is null, or has been destroyed (the QPointer then reads null), is shown
    // as a default-built result.
    const QueryResult closed;
    const QueryResult& result = m_query ? m_query->result() : closed;
    // One lookup after another shows results of the same columns: the views keep their columns as
    // they are instead of building them anew.
    if (!m_columns.isEmpty() && result.columns == m_columns) {
        replaceRows(result);
        return;
    }
    beginResetModel();
    take(result);
    endResetModel();
}

// Replaces the stored columns and texts without telling views, so callers wrap it in a reset or
// call it before any view is attached.
void ResultTableModel::take(const QueryResult& result)
{
    m_columns = result.columns;
    m_texts.clear();
    m_texts.reserve(result.rows.size());
    for (const QVariantList& row : result.rows)
        m_texts.append(rowTexts(row));
}

// For example, with 5 rows shown and 3 new ones, rows 3 to 4 are removed, rows 0 to 2 are
// rewritten, and dataChanged covers rows 0 to 2.
void ResultTableModel::replaceRows(const QueryResult& result)
{
    Q_EMIT rowsAboutToBeReplaced();
    const int before = int(m_texts.size());
    const int after = int(result.rows.size());
    // The resize happens between beginRemoveRows and endRemoveRows, so views see the removal as
    // the model contract needs it.
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        m_texts.resize(after);
        endRemoveRows();
    }
    const int kept = qMin(before, after);
    for (int row = 0; row < kept; ++row)
        m_texts[row] = rowTexts(result.rows.at(row));
    // Going from 2 shown rows to 6 new ones, rows 0 to 1 were rewritten above, and rows 2 to 5 are
    // appended here.
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        for (int row = before; row < after; ++row)
            m_texts.append(rowTexts(result.rows.at(row)));
        endInsertRows();
    }
    // With no shared row, as when either count is zero, nothing is reported as changed.
    if (kept > 0)
        Q_EMIT dataChanged(index(0, 0), index(kept - 1, int(m_columns.size()) - 1));
    Q_EMIT rowsReplaced();
}

// Every value written as text once, not at each sizing and paint.
QStringList ResultTableModel::rowTexts(const QVariantList& row)
{
    QStringList texts;
    texts.reserve(row.size());
    for (const QVariant& value : row)
        texts.append(valueText(value));
    return texts;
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
    // Rejects an index from another model or out of range before at() reads the texts.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // The tooltip gives the same text as the cell, so a cut-off value can be read in full.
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
    // Vertical headers number the rows from 1.
    return section + 1;
}

Qt::ItemFlags ResultTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace halvreton::data
