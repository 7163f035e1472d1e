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
        return m_inner->execute(statement);
    }

private:
    InterruptingBackend& m_backend;
    std::unique_ptr<data::BackendConnection> m_inner;
};

void InterruptingBackend::interruptBefore(const QString& fragment, int n, std::function<void()> interruption)
{
    m_fragment = fragment;
    m_remaining = n;
    m_interruption = std::move(interruption);
}

void InterruptingBackend::beforeStatement(const QString& statement)
{
    if (m_remaining <= 0 || !statement.contains(m_fragment) || --m_remaining > 0)
        return;
    m_interruption();
}

std::unique_ptr<data::BackendConnection> InterruptingBackend::connect(
    const data::ConnectionSettings& settings)
{
    return std::make_unique<InterruptingConnection>(*this, m_real.connect(settings));
}

} // namespace halvreton::test
