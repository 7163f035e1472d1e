#pragma once

#include "data/odbcbackend.h"

#include <QString>
#include <functional>

namespace halvreton::test {

// The ODBC backend, with something done to the server (stopped, paused) just before the n-th
// statement that contains a fragment is sent.
class InterruptingBackend : public data::Backend {
public:
    void interruptBefore(const QString& fragment, int n, std::function<void()> interruption);

    std::unique_ptr<data::BackendConnection> connect(const data::ConnectionSettings& settings) override;

private:
    friend class InterruptingConnection;
    void beforeStatement(const QString& statement);

    data::OdbcBackend m_real;
    QString m_fragment;
    int m_remaining = 0;
    std::function<void()> m_interruption;
};

} // namespace halvreton::test
