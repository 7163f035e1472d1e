#include "data/resulttablemodel.h"

#include "data/queryobject.h"

namespace halvreton::data {

ResultTableModel::ResultTableModel(QueryObject* query, QObject* parent)
    : QAbstractTableModel(parent)
    , m_query(query)
{
    if (m_query)
        m_shown = m_query->result();
    connect(query, &QueryObject::resultChanged, this, [this] {
        if (m_held)
            m_changedWhileHeld = true;
        else
            rebuild();
    });
}

// The query object changes its whole result at once, so the model is reset rather than patched.
void ResultTableModel::rebuild()
{
    beginResetModel();
    m_shown = m_query ? m_query->result() : QueryResult();
    endResetModel();
}

void ResultTableModel::hold()
{
    m_held = true;
}

void ResultTableModel::release()
{
    if (!m_held)
        return;
    m_held = false;
    if (m_changedWhileHeld) {
        m_changedWhileHeld = false;
        rebuild();
    }
}

HeldLinks::HeldLinks(std::initializer_list<ResultTableModel*> links)
{
    for (ResultTableModel* link : links) {
        link->hold();
        m_links.append(link);
    }
}

HeldLinks::~HeldLinks()
{
    release();
}

void HeldLinks::release()
{
    for (const QPointer<ResultTableModel>& link : std::as_const(m_links)) {
        if (link)
            link->release();
    }
    m_links.clear();
}

int ResultTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.rows.size());
}

int ResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.columns.size());
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    return valueText(m_shown.rows.at(index.row()).at(index.column()));
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        const QStringList& columns = m_shown.columns;
        return section >= 0 && section < columns.size() ? QVariant(columns.at(section)) : QVariant();
    }
    return section + 1;
}

Qt::ItemFlags ResultTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace halvreton::data
