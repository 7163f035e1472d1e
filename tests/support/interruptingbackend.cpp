#include "support/interruptingbackend.h"

namespace halvreton::test {

class InterruptingConnection : public data::BackendConnection {
public:
    InterruptingConnection(InterruptingBackend& backend, std::unique_ptr<data::BackendConnection> inner)
        : m_backend(backend)
        , m_inner(std::move(inner))
    {
    }
    data::QueryResult execute(const QString& statement) override
    {
        m_backend.beforeStatement(statement);
        try {
            data::QueryResult result = m_inner->execute(statement);
            m_backend.afterStatement();
            return result;
        } catch (...) {
            m_backend.afterStatement();
            throw;
        }
    }

private:
    InterruptingBackend& m_backend;
    std::unique_ptr<data::BackendConnection> m_inner;
};

void InterruptingBackend::interruptBefore(const QString& fragment, int n, std::function<void()> interruption)
{
    const std::lock_guard lock(m_mutex);
    m_fragment = fragment;
    m_remaining = n;
    m_interruption = std::move(interruption);
}

void InterruptingBackend::beforeStatement(const QString& statement)
{
    std::unique_lock lock(m_mutex);
    m_answered.wait(lock, [this] { return !m_interrupting; });
    if (m_remaining > 0 && statement.contains(m_fragment) && --m_remaining == 0) {
        // Nothing else goes out meanwhile.
        m_interrupting = true;
        m_answered.wait(lock, [this] { return m_inFlight == 0; });
        m_interruption();
        m_interrupting = false;
        m_answered.notify_all();
    }
    ++m_inFlight;
}

void InterruptingBackend::afterStatement()
{
    {
        const std::lock_guard lock(m_mutex);
        --m_inFlight;
    }
    m_answered.notify_all();
}

std::unique_ptr<data::BackendConnection> InterruptingBackend::connect(
    const data::ConnectionSettings& settings)
{
    return std::make_unique<InterruptingConnection>(*this, m_real.connect(settings));
}

} // namespace halvreton::test
