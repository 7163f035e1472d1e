#include "support/recordingbackend.h"

#include "data/dataerror.h"

#include <QRegularExpression>

namespace halvreton::test {

class RecordingConnection : public data::BackendConnection {
public:
    RecordingConnection(RecordingBackend& backend, int serial)
        : m_backend(backend)
        , m_serial(serial)
    {
        const std::lock_guard lock(m_backend.m_mutex);
        ++m_backend.m_liveConnections;
    }
    ~RecordingConnection() override
    {
        const std::lock_guard lock(m_backend.m_mutex);
        --m_backend.m_liveConnections;
    }

    data::QueryResult execute(const QString& statement) override
    {
        const std::lock_guard lock(m_backend.m_mutex);
        if (m_serial <= m_backend.m_closedUpTo)
            throw data::ConnectionGone(QStringLiteral("[08S01] 2006 Server has gone away"));
        m_backend.m_statements.append({ m_serial, statement });
        return m_backend.respond(statement);
    }

private:
    RecordingBackend& m_backend;
    int m_serial;
};

void RecordingBackend::answer(const QString& fragment, const data::QueryResult& result)
{
    m_rules.prepend({ fragment, result });
}

void RecordingBackend::failOn(const QString& fragment, int skip)
{
    m_failures.append({ fragment, skip });
}

std::unique_ptr<data::BackendConnection> RecordingBackend::connect(const data::ConnectionSettings& settings)
{
    const std::lock_guard lock(m_mutex);
    m_settings.append(settings);
    if (m_refuseConnections)
        throw data::DataError(QStringLiteral("connection refused"));
    if (m_liveConnections >= m_mostConnections)
        throw data::ServerFull(QStringLiteral("[08004] 1040 Too many connections"));
    return std::make_unique<RecordingConnection>(*this, ++m_connectCount);
}

void RecordingBackend::limitConnections(int most)
{
    const std::lock_guard lock(m_mutex);
    m_mostConnections = most;
}

QStringList RecordingBackend::texts() const
{
    QStringList texts;
    for (const Statement& statement : m_statements)
        texts.append(statement.text);
    return texts;
}

data::QueryResult RecordingBackend::respond(const QString& statement)
{
    for (auto& [fragment, skip] : m_failures) {
        if (statement.contains(fragment) && skip-- <= 0)
            throw data::DataError(QStringLiteral("statement refused"));
    }
    for (const auto& [fragment, result] : std::as_const(m_rules)) {
        if (statement.contains(fragment))
            return result;
    }
    if (!statement.contains(QStringLiteral(" FROM "))) {
        static const QRegularExpression literal(QStringLiteral("\"([^\"]*)\" AS (\\w+)"));
        data::QueryResult result;
        QVariantList row;
        for (const auto& match : literal.globalMatch(statement)) {
            result.columns.append(match.captured(2));
            row.append(match.captured(1));
        }
        result.rows.append(row);
        return result;
    }
    return {};
}

data::QueryResult table(const QStringList& columns, const QList<QStringList>& rows)
{
    data::QueryResult result;
    result.columns = columns;
    for (const QStringList& texts : rows) {
        QVariantList row;
        for (const QString& text : texts)
            row.append(text == u"\\N" ? QVariant() : QVariant(text));
        result.rows.append(row);
    }
    return result;
}

} // namespace halvreton::test
