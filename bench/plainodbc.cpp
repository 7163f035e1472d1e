#include "plainodbc.h"

#include "data/odbcbackend.h"

#include <cstdio>
#include <cstdlib>
#include <sqlext.h>

namespace halvreton::bench {

PlainOdbc::PlainOdbc(const data::ConnectionSettings& account)
{
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_environment);
    SQLSetEnvAttr(m_environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, m_environment, &m_connection);
    // Connected as the program connects: the same character set and time-outs.
    const QByteArray text = data::driverConnectionString(account).toUtf8();
    const SQLRETURN connected = SQLDriverConnect(m_connection, nullptr,
        reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.constData())), SQL_NTS, nullptr, 0, nullptr,
        SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(connected))
        fail("cannot connect", SQL_HANDLE_DBC, m_connection);
    SQLAllocHandle(SQL_HANDLE_STMT, m_connection, &m_statement);
}

PlainOdbc::~PlainOdbc()
{
    SQLFreeHandle(SQL_HANDLE_STMT, m_statement);
    SQLDisconnect(m_connection);
    SQLFreeHandle(SQL_HANDLE_DBC, m_connection);
    SQLFreeHandle(SQL_HANDLE_ENV, m_environment);
}

void PlainOdbc::fail(const char* what, SQLSMALLINT handleType, SQLHANDLE handle) const
{
    SQLCHAR state[6] = {};
    SQLCHAR message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(handleType, handle, 1, state, &native, message, sizeof message, &length);
    std::fprintf(stderr, "plain ODBC: %s: [%s] %s\n", what, state, message);
    std::exit(1);
}

void PlainOdbc::execute(const QByteArray& statement)
{
    SQLFreeStmt(m_statement, SQL_CLOSE);
    const SQLRETURN executed = SQLExecDirect(m_statement,
        reinterpret_cast<SQLCHAR*>(const_cast<char*>(statement.constData())), SQLINTEGER(statement.size()));
    if (!SQL_SUCCEEDED(executed))
        fail("the statement failed", SQL_HANDLE_STMT, m_statement);
}

qsizetype PlainOdbc::run(const QString& statement)
{
    execute(statement.toUtf8());
    SQLSMALLINT columns = 0;
    SQLNumResultCols(m_statement, &columns);
    qsizetype rows = 0;
    char value[1024];
    SQLLEN length = 0;
    while (SQL_SUCCEEDED(SQLFetch(m_statement))) {
        for (SQLUSMALLINT column = 1; column <= columns; ++column)
            SQLGetData(m_statement, column, SQL_C_CHAR, value, sizeof value, &length);
        ++rows;
    }
    return rows;
}

QList<QStringList> PlainOdbc::rows(const QString& statement, QStringList* columnNames)
{
    execute(statement.toUtf8());
    SQLSMALLINT columns = 0;
    SQLNumResultCols(m_statement, &columns);
    if (columnNames) {
        columnNames->clear();
        for (SQLUSMALLINT column = 1; column <= columns; ++column) {
            SQLCHAR name[256] = {};
            SQLSMALLINT nameLength = 0;
            SQLDescribeCol(
                m_statement, column, name, sizeof name, &nameLength, nullptr, nullptr, nullptr, nullptr);
            columnNames->append(QString::fromUtf8(reinterpret_cast<const char*>(name), nameLength));
        }
    }
    QList<QStringList> result;
    char value[1024];
    SQLLEN length = 0;
    while (SQL_SUCCEEDED(SQLFetch(m_statement))) {
        QStringList row;
        for (SQLUSMALLINT column = 1; column <= columns; ++column) {
            SQLGetData(m_statement, column, SQL_C_CHAR, value, sizeof value, &length);
            row.append(length == SQL_NULL_DATA ? QString() : QString::fromUtf8(value));
        }
        result.append(row);
    }
    return result;
}

} // namespace halvreton::bench
