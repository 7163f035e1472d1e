#include "qtsqlloop.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace halvreton::bench {

QtSqlLoop::QtSqlLoop(const data::ConnectionSettings& account)
    : m_name(QStringLiteral("halvreton-bench-qtsql"))
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
    // As the program reads them: wide decimals as their digits.
    database.setNumericalPrecisionPolicy(QSql::HighPrecision);
    database.setDatabaseName(account.dataSource);
    database.setUserName(account.userName);
    database.setPassword(account.password);
    if (!database.open())
        failBench(QStringLiteral("Qt SQL cannot connect: ") + database.lastError().text());
}

QtSqlLoop::~QtSqlLoop()
{
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

qsizetype QtSqlLoop::run(const QString& statement)
{
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.setForwardOnly(true);
    if (!query.exec(statement))
        failBench(QStringLiteral("Qt SQL: the statement failed: ") + query.lastError().text());
    const int columns = query.record().count();
    qsizetype rows = 0;
    while (query.next()) {
        for (int i = 0; i < columns; ++i)
            query.value(i);
        ++rows;
    }
    return rows;
}

} // namespace halvreton::bench
