#pragma once

#include "data/backend.h"
#include "data/connection.h"
#include "data/queryresult.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

namespace halvreton::data {

// A statement's text as a query object sends it: every line followed by CR LF.
QString statementText(const QStringList& lines);

// A field of a result's first row, as a query object reads its current row: a column the result
// lacks, or no row, is a failure that names the query object.
const QVariant& firstRowValue(const QueryResult& result, const QString& column, const QString& queryName);

// A named query object: its connection settings, the connection it sends on (lent by the owner of
// the program's connections for an operation; a query object used on its own makes its own at the
// first open), its SQL lines and, while open, the whole result of its statement with the first row
// as the current row.
class QueryObject : public QObject {
    Q_OBJECT

public:
    QueryObject(Backend& backend, const QString& name, QObject* parent = nullptr);
    ~QueryObject() override;

    // Ends the result; the connection stays. Closing a closed query object does nothing.
    void close();

    void clearSql();
    void addSql(const QString& line);
    const QStringList& sqlLines() const { return m_sqlLines; }
    // The statement as the server receives it: every line followed by CR LF, the last one too.
    QString sqlText() const;

    // Connects first when its connection is closed, sends the statement and fetches the whole result.
    // A failure leaves the query object closed and keeps any connection that it holds.
    void open();
    bool isOpen() const { return m_open; }

    // Sends a statement on this query object's connection as open does (connecting first, renewing a
    // dropped connection once) and returns its result, leaving the query object's own result, SQL
    // lines and state as they are: for a report that uses the connection lent to a grid. A failure
    // names the query object and keeps its connection.
    QueryResult execute(const QString& statement);

    // The number of rows of the result; a failure on a closed query object.
    int recordCount() const;
    // Fields of the current (first) row. A column that the result lacks, or no current row, is a
    // failure; an absent value is the empty text or the date-time zero.
    QString fieldAsText(const QString& column) const;
    DateTime fieldAsDateTime(const QString& column) const;

    // Closes the connection, if any, and forgets the settings.
    void clearConnectionSettings();
    // Stores the settings for the next open; the same settings again keep the connection in place.
    void assignConnectionSettings(const ConnectionSettings& settings);
    const std::optional<ConnectionSettings>& connectionSettings() const { return m_settings; }
    // Whether the connection it sends on is logged in.
    bool hasConnection() const { return m_connection && m_connection->isOpen(); }

    // The connection to send on from now on, lent by the owner of the program's connections; several
    // query objects may share one.
    void useConnection(std::shared_ptr<Connection> connection) { m_connection = std::move(connection); }
    const std::shared_ptr<Connection>& connection() const { return m_connection; }

    // The current result; empty (no columns, no rows) while closed.
    const QueryResult& result() const { return m_result; }

private:
    const QVariant& currentValue(const QString& column) const;

    Backend& m_backend;
    std::optional<ConnectionSettings> m_settings;
    std::shared_ptr<Connection> m_connection;
    QStringList m_sqlLines;
    QueryResult m_result;
    bool m_open = false;
};

// Issues a statement: close, clear the SQL lines, add the lines one by one, open.
void issueStatement(QueryObject& query, const QStringList& lines);

// Close, clear the connection settings, assign them again: the query object ends closed and without
// a connection, so its next open connects afresh. Never fails.
void resetConnection(QueryObject& query, const ConnectionSettings& settings);

} // namespace halvreton::data
