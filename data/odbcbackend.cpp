#include "data/odbcbackend.h"

#include "data/connectionstring.h"
#include "data/dataerror.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>

namespace halvreton::data {

namespace {

// An ODBC attribute value in braces, a "}" inside doubled.
QString braced(const QString& value)
{
    QString escaped = value;
    escaped.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

QString errorText(const QSqlError& error)
{
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("the driver gave no reason") : text;
}

class OdbcConnection : public BackendConnection {
public:
    OdbcConnection(const QString& connectionName, const QString& connectionString)
        : m_connectionName(connectionName)
        , m_connectionString(connectionString)
    {
    }

    ~OdbcConnection() override
    {
        {
            QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
            database.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }

    QueryResult execute(const QString& statement) override
    {
        QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
        query.setForwardOnly(true);
        // exec() with a text sends it directly (SQLExecDirect); nothing is prepared.
        if (!query.exec(statement))
            fail(QStringLiteral("the statement failed: "), query.lastError());

        QueryResult result;
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i)
            result.columns.append(record.fieldName(i));
        while (query.next()) {
            QVariantList row;
            row.reserve(record.count());
            for (int i = 0; i < record.count(); ++i)
                row.append(query.value(i));
            result.rows.append(std::move(row));
        }
        // A connection that breaks while rows arrive ends next() early with an error.
        if (query.lastError().isValid())
            fail(QStringLiteral("reading the result failed: "), query.lastError());
        return result;
    }

private:
    [[noreturn]] void fail(const QString& what, const QSqlError& error) const
    {
        throw DataError(withoutPassword(what + errorText(error), m_connectionString));
    }

    QString m_connectionName;
    QString m_connectionString;
};

} // namespace

std::unique_ptr<BackendConnection> OdbcBackend::connect(const QString& connectionString)
{
    static std::atomic<int> serial = 0;
    const QString name = QStringLiteral("halvreton-odbc-%1").arg(++serial);
    const QString dataSource = connectionStringValue(connectionString, QStringLiteral("Data Source"));
    // ODBC forbids these characters in a data source name; the name goes into the driver's text as is.
    static const QRegularExpression forbidden(QStringLiteral("[][{}(),;?*=!@\\\\]"));
    if (dataSource.contains(forbidden))
        throw DataError(QStringLiteral("the data source name is not valid: ") + dataSource);
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        // Wide decimals (a line number of 19 digits) come as their exact digits, not as a double.
        database.setNumericalPrecisionPolicy(QSql::HighPrecision);
        // The driver appends ";UID=" and ";PWD=" with the values as given: braces keep a ";" inside
        // them from ending the value.
        database.setDatabaseName(dataSource);
        database.setUserName(braced(connectionStringValue(connectionString, QStringLiteral("User ID"))));
        database.setPassword(braced(connectionStringValue(connectionString, QStringLiteral("Password"))));
        if (!database.isValid() || !database.open()) {
            const QString reason = database.isValid() ? errorText(database.lastError())
                                                      : QStringLiteral("Qt's ODBC driver is not installed");
            database = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw DataError(withoutPassword(QStringLiteral("cannot connect to the data source ") + dataSource
                    + QStringLiteral(": ") + reason,
                connectionString));
        }
    }
    return std::make_unique<OdbcConnection>(name, connectionString);
}

} // namespace halvreton::data
