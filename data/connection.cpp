#include "data/connection.h"

#include "data/dataerror.h"
#include "data/diagnostics.h"

namespace halvreton::data {

Connection::Connection(Login login)
    : m_login(std::move(login))
{
}

Connection::~Connection() = default;

QueryResult Connection::send(const QString& statement)
{
    QueryResult result = m_live->execute(statement);
    m_lastUsed = Clock::now();
    return result;
}

QueryResult Connection::execute(const QString& statement, const QString& user)
{
    const std::lock_guard lock(m_mutex);
    if (!m_live)
        m_live = m_login();
    try {
        return send(statement);
    } catch (const ConnectionGone& gone) {
        // The connection was found dropped before any answer came, and the statement only reads: it
        // goes once more, on a new login. A failure of that one takes the usual way.
        qCInfo(lcData).noquote() << user + QStringLiteral(": the server had closed the connection (")
                + gone.message() + QStringLiteral("); connecting again");
        m_live.reset();
        m_live = m_login();
        return send(statement);
    }
}

bool Connection::isOpen() const
{
    const std::lock_guard lock(m_mutex);
    return m_live != nullptr;
}

void Connection::open(std::unique_ptr<BackendConnection> login)
{
    const std::lock_guard lock(m_mutex);
    m_live = std::move(login);
    m_lastUsed = Clock::now();
}

void Connection::close()
{
    std::unique_ptr<BackendConnection> closing;
    {
        const std::lock_guard lock(m_mutex);
        if (m_live)
            m_live->describeLogin(false);
        closing = std::move(m_live);
    }
}

void Connection::describeLogin()
{
    const std::lock_guard lock(m_mutex);
    if (m_live)
        m_live->describeLogin(true);
}

std::optional<Connection::Clock::duration> Connection::closeIfIdle(Clock::duration idle)
{
    std::unique_ptr<BackendConnection> closing;
    {
        const std::unique_lock lock(m_mutex, std::try_to_lock);
        if (!lock.owns_lock())
            return idle; // in use: idle again, at the earliest, a whole interval after it ends
        if (!m_live)
            return std::nullopt;
        const Clock::duration unused = Clock::now() - m_lastUsed;
        if (unused < idle)
            return idle - unused;
        m_live->describeLogin(false);
        closing = std::move(m_live);
    }
    return std::nullopt;
}

} // namespace halvreton::data
