#include "support/interruptingbackend.h"

#include "common/conversion.h"
#include "common/text.h"
#include "data/queryobject.h"
#include "report/firmwarereport.h"

#include <algorithm>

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
            m_backend.afterStatement(statement, true);
            return result;
        } catch (...) {
            m_backend.afterStatement(statement, false);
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
    m_interrupted = false;
    m_answeredBefore.clear();
}

qsizetype InterruptingBackend::reportRowsAnswered(const QStringList& ides)
{
    const std::lock_guard lock(m_mutex);
    const auto answered = [this](const QString& ide) {
        const QString statement = data::statementText(report::reportStatement(paddedIde(textToInt(ide))));
        return std::any_of(m_answeredBefore.cbegin(), m_answeredBefore.cend(),
            [&](const QString& sent) { return sent.contains(statement); });
    };
    qsizetype count = 0;
    while (count < ides.size() && answered(ides.at(count)))
        ++count;
    return count;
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
        m_interrupted = true;
        m_interrupting = false;
        m_answered.notify_all();
    }
    ++m_inFlight;
}

void InterruptingBackend::afterStatement(const QString& statement, bool answered)
{
    {
        const std::lock_guard lock(m_mutex);
        --m_inFlight;
        if (answered && !m_interrupted)
            m_answeredBefore.append(statement);
    }
    m_answered.notify_all();
}

std::unique_ptr<data::BackendConnection> InterruptingBackend::connect(
    const data::ConnectionSettings& settings)
{
    return std::make_unique<InterruptingConnection>(*this, m_real.connect(settings));
}

} // namespace halvreton::test
