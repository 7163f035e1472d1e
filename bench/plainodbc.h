#pragma once

#include "data/connectionsettings.h"

#include <QString>
#include <QStringList>
#include <sql.h>

namespace halvreton::bench {

// The database's own limit as a benchmark sees it: one ODBC connection through the driver manager,
// statements sent with SQLExecDirect on one statement handle, every value of every row fetched as
// text. No Qt in between.
class PlainOdbc {
public:
    explicit PlainOdbc(const data::ConnectionSettings& account);
    ~PlainOdbc();
    PlainOdbc(const PlainOdbc&) = delete;
    PlainOdbc& operator=(const PlainOdbc&) = delete;

    // Sends the statement and fetches its whole result; returns the number of rows. Exits the
    // benchmark on a failure.
    qsizetype run(const QString& statement);

    // The statement's whole result as text, NULL as an empty text.
    QList<QStringList> rows(const QString& statement, QStringList* columns = nullptr);

private:
    [[noreturn]] void fail(const char* what, SQLSMALLINT handleType, SQLHANDLE handle) const;
    void execute(const QByteArray& statement);

    SQLHENV m_environment = SQL_NULL_HENV;
    SQLHDBC m_connection = SQL_NULL_HDBC;
    SQLHSTMT m_statement = SQL_NULL_HSTMT;
};

} // namespace halvreton::bench
