#include "data/odbcbackend.h"

#include "common/wipe.h"
#include "data/dataerror.h"
#include "data/datasource.h"
#include "data/diagnostics.h"

#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cstddef>
#ifdef _WIN32
// The ODBC headers of Windows build on its own types.
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvreton::data {

// The driver manager's environment, shared by the backend and every connection it made.
class OdbcEnvironment {
public:
    OdbcEnvironment()
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle))) {
            handle = SQL_NULL_HENV;
            return;
        }
        SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    ~OdbcEnvironment()
    {
        if (handle != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, handle);
    }
    OdbcEnvironment(const OdbcEnvironment&) = delete;
    OdbcEnvironment& operator=(const OdbcEnvironment&) = delete;

    SQLHENV handle = SQL_NULL_HENV;
};

namespace {

QString diagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    QStringList texts;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLCHAR message[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRec(
                handleType, handle, record, state, &native, message, SQLSMALLINT(sizeof message), &length)))
            break;
        const qsizetype size = qMin<qsizetype>(length, qsizetype(sizeof message) - 1);
        // Put together without a template: the driver's words may hold "%1".
        texts.append(u'[' + QString::fromLatin1(reinterpret_cast<const char*>(state)) + QStringLiteral("] ")
            + QString::number(native) + u' '
            + QString::fromUtf8(reinterpret_cast<const char*>(message), size));
    }
    return texts.isEmpty() ? QStringLiteral("the driver gave no reason") : texts.join(QStringLiteral("; "));
}

// The native error of the driver's first diagnostic record; 0 when it gives none.
SQLINTEGER firstNativeError(SQLSMALLINT handleType, SQLHANDLE handle)
{
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(handleType, handle, 1, state, &native, nullptr, 0, &length)))
        return 0;
    return native;
}

// Whether the server refused a login for want of a free connection, by its native code (SQLSTATE 08004
// also stands for other refusals): for everyone (1040), for every account (1203, the server's
// max_user_connections) or for this account (1226 naming max_user_connections; the same code for its
// hourly limits, which do not pass within a wait).
bool refusedAsFull(SQLHDBC connection)
{
    constexpr SQLINTEGER tooManyConnections = 1040;
    constexpr SQLINTEGER tooManyUserConnections = 1203;
    constexpr SQLINTEGER userLimitReached = 1226;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLCHAR message[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_DBC, connection, record, state, &native, message,
                SQLSMALLINT(sizeof message), &length)))
            return false;
        if (native == tooManyConnections || native == tooManyUserConnections)
            return true;
        if (native == userLimitReached
            && std::string_view(reinterpret_cast<const char*>(message)).find("max_user_connections")
                != std::string_view::npos)
            return true;
    }
}

// An ODBC attribute value between braces, a "}" inside doubled.
QString braced(const QString& value)
{
    QString escaped = value;
    escaped.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

// A TIME is read as text: the server's TIME spans -838:59:59 to 838:59:59 with a fraction, which
// ODBC's time structure cannot hold.
enum class ValueKind { Text, Binary, Bit, Date, DateTime };

ValueKind kindOf(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return ValueKind::Date;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return ValueKind::DateTime;
    case SQL_BIT:
        return ValueKind::Bit;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return ValueKind::Binary;
    default:
        return ValueKind::Text;
    }
}

// How one column of a result is read.
struct ResultColumn {
    ValueKind kind;
    std::uint8_t precision = 0; // a date-time's digits of a second's fraction
    SQLSMALLINT cType = 0; // as bound; 0 when the column is read by SQLGetData
    std::size_t offset = 0; // of its bound buffer in the row buffer
    SQLLEN capacity = 0; // of its bound buffer, in bytes

    bool operator==(const ResultColumn&) const = default;
};

// Text and binary columns declared up to this long (characters, or bytes) are bound; longer ones,
// and those of no declared size, are read by SQLGetData in pieces.
constexpr SQLULEN longestBoundValue = 1024;
// The most bytes one character takes in UTF-8, in which every text arrives.
constexpr SQLULEN utf8BytesPerCharacter = 4;
// A BIT column holds up to 64 bits, which arrive as bytes, the most significant first.
constexpr SQLLEN longestBitValue = 8;

QVariant bitValue(const char* bytes, SQLLEN size)
{
    quint64 number = 0;
    for (SQLLEN i = 0; i < size; ++i)
        number = number << 8 | quint8(bytes[i]);
    return number;
}

QVariant dateValue(const SQL_DATE_STRUCT& date)
{
    return storedDate(date.year, date.month, date.day);
}

QVariant dateTimeValue(const SQL_TIMESTAMP_STRUCT& stamp, std::uint8_t precision)
{
    return storedDateTime(stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second,
        stamp.fraction, precision);
}

// Where a column's bound buffer goes, and the C type it is bound as; false when it is not bound.
bool planBinding(ResultColumn& column, SQLULEN declaredSize, std::size_t& rowSize)
{
    switch (column.kind) {
    case ValueKind::Text:
    case ValueKind::Binary: {
        if (declaredSize == 0 || declaredSize > longestBoundValue)
            return false;
        const bool text = column.kind == ValueKind::Text;
        column.cType = text ? SQL_C_CHAR : SQL_C_BINARY;
        // A text's terminating zero needs a byte of its own.
        column.capacity = SQLLEN(text ? declaredSize * utf8BytesPerCharacter + 1 : declaredSize);
        break;
    }
    case ValueKind::Bit:
        column.cType = SQL_C_BINARY;
        column.capacity = longestBitValue;
        break;
    case ValueKind::Date:
        column.cType = SQL_C_TYPE_DATE;
        column.capacity = sizeof(SQL_DATE_STRUCT);
        break;
    case ValueKind::DateTime:
        column.cType = SQL_C_TYPE_TIMESTAMP;
        column.capacity = sizeof(SQL_TIMESTAMP_STRUCT);
        break;
    }
    constexpr std::size_t alignment = alignof(std::max_align_t);
    column.offset = (rowSize + alignment - 1) / alignment * alignment;
    rowSize = column.offset + std::size_t(column.capacity);
    return true;
}

// Where the driver says it reached the server (its host name), from what it knows already.
QString serverName(SQLHDBC connection)
{
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_SERVER_NAME, name, SQLSMALLINT(sizeof name), &length)))
        return QStringLiteral("the server");
    return QString::fromUtf8(
        reinterpret_cast<const char*>(name), std::min<qsizetype>(length, sizeof name - 1));
}

// The protocol and cipher of an encrypted login as the server reports them (its Ssl_version and
// Ssl_cipher): one round trip.
QString encryptionAsTheServerSays(BackendConnection& connection, const ConnectionSettings& settings)
{
    try {
        const QueryResult status = connection.execute(
            QStringLiteral("SHOW SESSION STATUS WHERE Variable_name IN ('Ssl_version', 'Ssl_cipher')"));
        QString version;
        QString cipher;
        for (const QVariantList& row : status.rows) {
            if (row.size() < 2)
                continue;
            if (row.at(0).toString() == u"Ssl_version")
                version = row.at(1).toString();
            else if (row.at(0).toString() == u"Ssl_cipher")
                cipher = row.at(1).toString();
        }
        if (version.isEmpty())
            return QStringLiteral("not encrypted");
        return QStringLiteral("encrypted: ") + version + QStringLiteral(", ") + cipher
            + (settings.asksForTls() ? QStringLiteral(", certificate verified") : QString());
    } catch (...) {
        return QStringLiteral("encryption asked for; the server did not say which: ")
            + currentFailureReason();
    }
}

class OdbcConnection : public BackendConnection {
public:
    OdbcConnection(std::shared_ptr<OdbcEnvironment> environment, SQLHDBC connection, SQLHSTMT statement,
        const ConnectionSettings& settings, bool mayBeEncrypted)
        : m_environment(std::move(environment))
        , m_connection(connection)
        , m_statement(statement)
        , m_settings(settings)
        , m_mayBeEncrypted(mayBeEncrypted)
        , m_buffer(4096)
    {
        // Values of bound columns come with SQLFetch itself; SQLGetData costs the driver a call per
        // value. Columns are bound only where the driver also lets SQLGetData read any column, bound
        // or not, in any order: long values and values cut short are read that way.
        SQLUINTEGER extensions = 0;
        if (SQL_SUCCEEDED(
                SQLGetInfo(m_connection, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr))) {
            constexpr SQLUINTEGER needed = SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND;
            m_bindColumns = (extensions & needed) == needed;
        }
    }

    ~OdbcConnection() override
    {
        SQLFreeHandle(SQL_HANDLE_STMT, m_statement);
        // The driver sends its goodbye without waiting for an answer, so a server that has stopped
        // answering does not hold this up.
        SQLDisconnect(m_connection);
        SQLFreeHandle(SQL_HANDLE_DBC, m_connection);
    }

    // A login in clear text is said as it is made: there is nothing to ask. The server is asked only
    // where the settings or the data source asked for encryption.
    void describeLogin(bool askServer) override
    {
        if (std::exchange(m_described, true))
            return;
        const QString encryption = !m_mayBeEncrypted ? QStringLiteral("not encrypted")
            : askServer                              ? encryptionAsTheServerSays(*this, m_settings)
                        : QStringLiteral("encryption asked for; closed before the server was asked which");
        qCInfo(lcData).noquote() << m_settings.userName + u'@' + m_settings.dataSource
                + QStringLiteral(": logged in (") + serverName(m_connection) + QStringLiteral("), ")
                + encryption;
    }

    QueryResult execute(const QString& statement) override
    {
        // Closing the cursor of the statement before is the one close per statement: it also ends
        // whatever a failed statement left behind.
        SQLFreeStmt(m_statement, SQL_CLOSE);
        QByteArray text = statement.toUtf8();
        const auto sent = std::chrono::steady_clock::now();
        const SQLRETURN executed
            = SQLExecDirect(m_statement, reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size()));
        if (!SQL_SUCCEEDED(executed) && executed != SQL_NO_DATA) {
            if (droppedBeforeAnyAnswer(
                    firstNativeError(SQL_HANDLE_STMT, m_statement), std::chrono::steady_clock::now() - sent))
                throw ConnectionGone(failure(QStringLiteral("the connection was closed: ")).message());
            fail(QStringLiteral("the statement failed: "));
        }

        QueryResult result;
        std::vector<ResultColumn> columns;
        describeColumns(result.columns, columns);
        SQLRETURN fetched;
        while (SQL_SUCCEEDED(fetched = SQLFetch(m_statement))) {
            QVariantList row;
            row.reserve(qsizetype(columns.size()));
            for (std::size_t i = 0; i < columns.size(); ++i)
                row.append(value(SQLUSMALLINT(i + 1), columns[i]));
            result.rows.append(std::move(row));
        }
        // A connection that breaks, or a server that stops answering, while rows arrive.
        if (fetched != SQL_NO_DATA && !columns.empty())
            fail(QStringLiteral("reading the result failed: "));
        return result;
    }

private:
    // What went wrong, with the driver's reasons for it.
    DataError failure(const QString& what) const
    {
        return DataError(withoutPassword(what + diagnostics(SQL_HANDLE_STMT, m_statement), m_settings));
    }
    [[noreturn]] void fail(const QString& what) const { throw failure(what); }

    void describeColumns(QStringList& names, std::vector<ResultColumn>& columns)
    {
        SQLSMALLINT count = 0;
        if (!SQL_SUCCEEDED(SQLNumResultCols(m_statement, &count)))
            fail(QStringLiteral("reading the result failed: "));
        names.reserve(count);
        columns.reserve(std::size_t(count));
        std::size_t rowSize = 0;
        for (SQLUSMALLINT column = 1; column <= count; ++column) {
            SQLCHAR name[512];
            SQLSMALLINT nameLength = 0;
            SQLSMALLINT type = 0;
            SQLULEN size = 0;
            SQLSMALLINT digits = 0;
            SQLSMALLINT nullable = 0;
            if (!SQL_SUCCEEDED(SQLDescribeCol(m_statement, column, name, SQLSMALLINT(sizeof name),
                    &nameLength, &type, &size, &digits, &nullable)))
                fail(QStringLiteral("reading the result failed: "));
            const qsizetype length = qMin<qsizetype>(nameLength, qsizetype(sizeof name) - 1);
            names.append(columnName(
                std::size_t(column - 1), std::string_view(reinterpret_cast<const char*>(name), length)));
            ResultColumn described { kindOf(type), std::uint8_t(std::clamp<SQLSMALLINT>(digits, 0, 9)) };
            // MySQL-dialect drivers give a BIT of more than one bit as binary, under its own type name.
            if (described.kind == ValueKind::Binary && typeName(column) == "bit")
                described.kind = ValueKind::Bit;
            if (m_bindColumns && !planBinding(described, size, rowSize))
                described.cType = 0;
            columns.push_back(described);
        }
        bindColumns(columns, rowSize);
    }

    std::string typeName(SQLUSMALLINT column) const
    {
        char name[64] = {};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLColAttribute(
                m_statement, column, SQL_DESC_TYPE_NAME, name, SQLSMALLINT(sizeof name), &length, nullptr)))
            return {};
        return std::string(name, std::size_t(std::clamp<SQLSMALLINT>(length, 0, sizeof name - 1)));
    }

    // A column's name as text. The next statement mostly names the columns the last one named, so
    // their texts are kept.
    const QString& columnName(std::size_t index, std::string_view utf8)
    {
        if (index >= m_names.size())
            m_names.resize(index + 1);
        KnownName& known = m_names[index];
        if (known.utf8 != utf8) {
            known.utf8 = utf8;
            known.text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        }
        return known.text;
    }

    void bindColumns(const std::vector<ResultColumn>& columns, std::size_t rowSize)
    {
        // Binding a column costs the driver more than reading a value: a statement whose columns are
        // read as the last one's were (the same statement for another key, mostly) keeps them bound.
        if (columns == m_boundColumns)
            return;
        if (!m_boundColumns.empty()) {
            SQLFreeStmt(m_statement, SQL_UNBIND);
            m_boundColumns.clear();
        }
        if (rowSize == 0)
            return;
        // Sized before the binding and left alone while it holds: the driver writes to these addresses
        // at every fetch.
        if (m_row.size() < rowSize)
            m_row.resize(rowSize);
        m_indicators.resize(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const ResultColumn& column = columns[i];
            if (column.cType != 0
                && !SQL_SUCCEEDED(SQLBindCol(m_statement, SQLUSMALLINT(i + 1), column.cType,
                    m_row.data() + column.offset, column.capacity, &m_indicators[i]))) {
                const DataError failed = failure(QStringLiteral("reading the result failed: "));
                SQLFreeStmt(m_statement, SQL_UNBIND);
                throw failed;
            }
        }
        m_boundColumns = columns;
    }

    QVariant value(SQLUSMALLINT column, const ResultColumn& read)
    {
        if (read.cType == 0)
            return readValue(column, read);
        const SQLLEN indicator = m_indicators[column - 1];
        if (indicator == SQL_NULL_DATA)
            return {};
        const char* bound = m_row.data() + read.offset;
        switch (read.kind) {
        case ValueKind::Text:
            // A value longer than its column said is read again, whole, by SQLGetData.
            if (indicator == SQL_NO_TOTAL || indicator >= read.capacity)
                return readValue(column, read);
            return QString::fromUtf8(bound, qsizetype(indicator));
        case ValueKind::Binary:
            if (indicator == SQL_NO_TOTAL || indicator > read.capacity)
                return readValue(column, read);
            return QByteArray(bound, qsizetype(indicator));
        case ValueKind::Bit:
            if (indicator == SQL_NO_TOTAL || indicator > read.capacity)
                return readValue(column, read);
            return bitValue(bound, indicator);
        case ValueKind::Date:
            return dateValue(*reinterpret_cast<const SQL_DATE_STRUCT*>(bound));
        case ValueKind::DateTime:
            return dateTimeValue(*reinterpret_cast<const SQL_TIMESTAMP_STRUCT*>(bound), read.precision);
        }
        return {};
    }

    // A value read by SQLGetData.
    QVariant readValue(SQLUSMALLINT column, const ResultColumn& read)
    {
        switch (read.kind) {
        case ValueKind::Text:
            return bytes(column, SQL_C_CHAR, [](QByteArrayView b) { return QVariant(QString::fromUtf8(b)); });
        case ValueKind::Binary:
            // A copy: the read buffer takes the next value.
            return bytes(column, SQL_C_BINARY, [](QByteArrayView b) { return QVariant(b.toByteArray()); });
        case ValueKind::Bit:
            return bytes(column, SQL_C_BINARY, [](QByteArrayView b) { return bitValue(b.data(), b.size()); });
        case ValueKind::Date: {
            SQL_DATE_STRUCT stored {};
            return fixed(column, SQL_C_TYPE_DATE, &stored, sizeof stored) ? dateValue(stored) : QVariant();
        }
        case ValueKind::DateTime: {
            SQL_TIMESTAMP_STRUCT stored {};
            return fixed(column, SQL_C_TYPE_TIMESTAMP, &stored, sizeof stored)
                ? dateTimeValue(stored, read.precision)
                : QVariant();
        }
        }
        return {};
    }

    // A value of fixed size; false when it is absent.
    bool fixed(SQLUSMALLINT column, SQLSMALLINT cType, void* target, SQLLEN size) const
    {
        SQLLEN indicator = 0;
        if (!SQL_SUCCEEDED(SQLGetData(m_statement, column, cType, target, size, &indicator)))
            fail(QStringLiteral("reading a value failed: "));
        return indicator != SQL_NULL_DATA;
    }

    // A value of any length, read in pieces as long as the driver has more of it; absent values as null.
    template <typename Make> QVariant bytes(SQLUSMALLINT column, SQLSMALLINT cType, Make make)
    {
        // A text piece ends with a terminator that is no part of the value.
        const std::size_t terminator = cType == SQL_C_CHAR ? 1 : 0;
        QByteArray whole;
        for (bool first = true;; first = false) {
            SQLLEN indicator = 0;
            const SQLRETURN got = SQLGetData(
                m_statement, column, cType, m_buffer.data(), SQLLEN(m_buffer.size()), &indicator);
            if (got == SQL_NO_DATA && !first)
                break;
            if (!SQL_SUCCEEDED(got))
                fail(QStringLiteral("reading a value failed: "));
            if (indicator == SQL_NULL_DATA)
                return {};
            const std::size_t room = m_buffer.size() - terminator;
            if (indicator != SQL_NO_TOTAL && std::size_t(indicator) <= room) {
                if (first)
                    return make(QByteArrayView(m_buffer.data(), qsizetype(indicator)));
                whole.append(m_buffer.data(), qsizetype(indicator));
                break;
            }
            whole.append(m_buffer.data(), qsizetype(room));
            // Room for the rest at once, where the driver tells how much that is.
            if (indicator != SQL_NO_TOTAL)
                m_buffer.resize(std::max(m_buffer.size(), std::size_t(indicator) - room + terminator));
        }
        return make(QByteArrayView(whole));
    }

    std::shared_ptr<OdbcEnvironment> m_environment;
    SQLHDBC m_connection;
    SQLHSTMT m_statement;
    ConnectionSettings m_settings;
    bool m_mayBeEncrypted; // the settings or the data source asked for encryption
    std::vector<char> m_buffer; // for the values read by SQLGetData
    bool m_bindColumns = false; // whether the driver allows bound columns with SQLGetData around them
    std::vector<ResultColumn> m_boundColumns; // the columns as bound now; empty when none is
    std::vector<char> m_row; // the bound columns' buffers
    std::vector<SQLLEN> m_indicators; // the bound columns' lengths, or SQL_NULL_DATA
    struct KnownName {
        std::string utf8;
        QString text;
    };
    std::vector<KnownName> m_names; // the last result's column names, by place
    bool m_described = false; // what the login became has been said
};

} // namespace

bool droppedBeforeAnyAnswer(int nativeError, std::chrono::steady_clock::duration waited)
{
    // MariaDB's client library reports a connection the server had dropped in one of three ways, by
    // transport and timing: 2006 "server has gone away" (the socket; TCP after wait_timeout), 5014 a
    // write error (TCP after a restart: the server's reset was already in), 2013 "lost connection" (the
    // statement went out to a host that had forgotten the connection, and a reset came back). A
    // statement that waited its bound ends the same way, and only the time tells them apart: a dropped
    // connection is found within a round trip, and a bound is a second at the least. One that a server
    // took and broke off within that second goes again too, which a read allows. Asking the driver
    // first (SQL_ATTR_CONNECTION_DEAD, a ping) would cost a round trip after every idle spell, and
    // still miss a connection dropped between the check and the statement.
    constexpr int serverGone = 2006;
    constexpr int connectionLost = 2013;
    constexpr int writeError = 5014;
    constexpr auto atOnce = std::chrono::seconds(1);
    return (nativeError == serverGone || nativeError == connectionLost || nativeError == writeError)
        && waited < atOnce;
}

QString driverConnectionString(const ConnectionSettings& settings)
{
    // Put together in one step: a value is inserted as written, and nothing in it is read as a
    // place for another value.
    const QString statementSeconds = QString::number(settings.statementTimeout);
    QString text = QStringLiteral("DSN=") + settings.dataSource + QStringLiteral(";UID=")
        + braced(settings.userName) + QStringLiteral(";PWD=") + braced(settings.password)
        + QStringLiteral(";CHARSET=utf8mb4;CONN_TIMEOUT=") + QString::number(settings.connectTimeout)
        + QStringLiteral(";READ_TIMEOUT=") + statementSeconds + QStringLiteral(";WRITE_TIMEOUT=")
        + statementSeconds;
    if (settings.asksForTls()) {
        // Encrypted or not at all. The fingerprint is the check of a certificate that no authority
        // signed; an authority's file (or else the system's authorities) checks that the certificate
        // is signed by it and names the server.
        text += QStringLiteral(";FORCETLS=1");
        if (!settings.tlsFingerprint.isEmpty())
            text += QStringLiteral(";TLSPEERFP=") + braced(normalisedFingerprint(settings.tlsFingerprint));
        // A fingerprint alone checks a certificate no authority signed: the data source's own
        // verification of a chain must not refuse it.
        text += settings.tlsFingerprint.isEmpty() || !settings.tlsCaFile.isEmpty()
            ? QStringLiteral(";SSLVERIFY=1")
            : QStringLiteral(";SSLVERIFY=0");
        if (!settings.tlsCaFile.isEmpty())
            text += QStringLiteral(";SSLCA=") + braced(settings.tlsCaFile);
    }
    return text;
}

OdbcBackend::OdbcBackend()
    : m_environment(std::make_shared<OdbcEnvironment>())
{
}

OdbcBackend::~OdbcBackend() = default;

std::unique_ptr<BackendConnection> OdbcBackend::connect(const ConnectionSettings& settings)
{
    // ODBC forbids these characters in a data source name; the name goes into the driver's text as is.
    static const QRegularExpression forbidden(QStringLiteral("[][{}(),;?*=!@\\\\]"));
    if (settings.dataSource.contains(forbidden))
        throw DataError(QStringLiteral("the data source name is not valid: ") + settings.dataSource);
    if (const QString problem = credentialsProblem(settings); !problem.isEmpty())
        throw DataError(problem);
    if (const QString problem = tlsProblem(settings); !problem.isEmpty())
        throw DataError(problem);
    if (m_environment->handle == SQL_NULL_HENV)
        throw DataError(QStringLiteral("the ODBC driver manager gives no environment"));

    SQLHDBC connection = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, m_environment->handle, &connection)))
        throw DataError(QStringLiteral("the ODBC driver manager gives no connection handle"));
    SQLSetConnectAttr(connection, SQL_ATTR_LOGIN_TIMEOUT,
        reinterpret_cast<SQLPOINTER>(SQLULEN(settings.connectTimeout)), 0);
    // Both forms of the text hold the password: neither is freed as it is.
    QString connectionText = driverConnectionString(settings);
    QByteArray text = connectionText.toUtf8();
    wipe(connectionText);
    const SQLRETURN connected = SQLDriverConnect(connection, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
        SQLSMALLINT(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    wipe(text);
    if (!SQL_SUCCEEDED(connected)) {
        const QString reason = withoutPassword(QStringLiteral("connecting to the data source ")
                + settings.dataSource + QStringLiteral(" failed: ") + diagnostics(SQL_HANDLE_DBC, connection),
            settings);
        const bool full = refusedAsFull(connection);
        SQLFreeHandle(SQL_HANDLE_DBC, connection);
        if (full)
            throw ServerFull(reason);
        throw DataError(reason);
    }
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement))) {
        const QString reason = diagnostics(SQL_HANDLE_DBC, connection);
        SQLDisconnect(connection);
        SQLFreeHandle(SQL_HANDLE_DBC, connection);
        throw DataError(withoutPassword(QStringLiteral("no statement handle: ") + reason, settings));
    }
    const bool encrypted = mayBeEncrypted(settings, registeredDataSource(settings.dataSource));
    auto live = std::make_unique<OdbcConnection>(m_environment, connection, statement, settings, encrypted);
    // In clear text there is nothing to ask: said at once. An encrypted login is said once nobody
    // waits for the connection.
    if (!encrypted)
        live->describeLogin(false);
    return live;
}

} // namespace halvreton::data
