#include "data/queryobject.h"

#include "data/dataerror.h"
#include "data/diagnostics.h"

namespace halvreton::data {

QueryObject::QueryObject(Backend& backend, const QString& name, QObject* parent)
    : QObject(parent)
    , m_backend(backend)
{
    setObjectName(name);
}

QueryObject::~QueryObject() = default;

void QueryObject::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_result = {};
}

void QueryObject::clearSql()
{
    close();
    m_sqlLines.clear();
}

void QueryObject::addSql(const QString& line)
{
    close();
    m_sqlLines.append(line);
}

QString statementText(const QStringList& lines)
{
    qsizetype length = 0;
    for (const QString& line : lines)
        length += line.size() + 2;
    QString text;
    text.reserve(length);
    for (const QString& line : lines) {
        text += line;
        text += u"\r\n";
    }
    return text;
}

const QVariant& firstRowValue(const QueryResult& result, const QString& column, const QString& queryName)
{
    const qsizetype index = result.columnIndex(column);
    if (index < 0)
        throw DataError(queryName + QStringLiteral(": no column ") + column);
    if (result.rows.isEmpty())
        throw DataError(queryName + QStringLiteral(": the result has no row"));
    return result.rows.first().at(index);
}

QString QueryObject::sqlText() const
{
    return statementText(m_sqlLines);
}

void QueryObject::open()
{
    if (m_open)
        return;
    m_result = execute(sqlText());
    m_open = true;
}

QueryResult QueryObject::execute(const QString& statement)
{
    if (!m_settings)
        throw DataError(objectName() + QStringLiteral(": no connection settings"));
    if (!m_connection) {
        m_connection = std::make_shared<Connection>(
            [&backend = m_backend, settings = *m_settings] { return backend.connect(settings); });
    }
    try {
        return m_connection->execute(statement, objectName());
    } catch (const DataError& failure) {
        // Which query object failed, for the diagnostic line.
        throw DataError(objectName() + QStringLiteral(": ") + failure.message());
    }
}

int QueryObject::recordCount() const
{
    if (!m_open)
        throw DataError(objectName() + QStringLiteral(": the query is closed"));
    return int(m_result.rows.size());
}

const QVariant& QueryObject::currentValue(const QString& column) const
{
    if (!m_open)
        throw DataError(objectName() + QStringLiteral(": the query is closed"));
    return firstRowValue(m_result, column, objectName());
}

QString QueryObject::fieldAsText(const QString& column) const
{
    return valueText(currentValue(column));
}

DateTime QueryObject::fieldAsDateTime(const QString& column) const
{
    return valueDateTime(currentValue(column));
}

void QueryObject::clearConnectionSettings()
{
    close();
    if (m_connection)
        m_connection->close();
    m_settings.reset();
}

void QueryObject::assignConnectionSettings(const ConnectionSettings& settings)
{
    if (m_settings == settings)
        return;
    close();
    // A connection logs in with the settings it was made with.
    if (m_connection)
        m_connection->close();
    m_connection.reset();
    m_settings = settings;
}

void issueStatement(QueryObject& query, const QStringList& lines)
{
    // The result goes before the text it answered changes, so that a query object is never open on a
    // result that its SQL lines no longer describe, even when something below fails.
    query.close();
    query.clearSql();
    for (const QString& line : lines)
        query.addSql(line);
    query.open();
}

void resetConnection(QueryObject& query, const ConnectionSettings& settings)
{
    query.close();
    query.clearConnectionSettings();
    query.assignConnectionSettings(settings);
}

} // namespace halvreton::data
