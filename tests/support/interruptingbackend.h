#pragma once

#include "data/odbcbackend.h"

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace halvreton::test {

// The ODBC backend, with something done to the server (stopped, paused) just before the n-th
// statement that contains a fragment is sent, once the statements sent before it have their answers.
// Its connections may be used from several threads at once; statements wait while the server is
// being interrupted.
class InterruptingBackend : public data::Backend {
public:
    void interruptBefore(const QString& fragment, int n, std::function<void()> interruption);

    // Of these IDEs, how many in a row from the first had their report statement answered before the
    // last interruption: the rows that an interrupted report keeps.
    qsizetype reportRowsAnswered(const QStringList& ides);

    std::unique_ptr<data::BackendConnection> connect(const data::ConnectionSettings& settings) override;

private:
    friend class InterruptingConnection;
    void beforeStatement(const QString& statement);
    void afterStatement(const QString& statement, bool answered);

    data::OdbcBackend m_real;
    QString m_fragment;
    int m_remaining = 0;
    std::function<void()> m_interruption;
    int m_inFlight = 0;
    bool m_interrupting = false;
    bool m_interrupted = false;
    QStringList m_answeredBefore;
    std::mutex m_mutex;
    std::condition_variable m_answered; // a statement answered, or the interruption done
};

} // namespace halvreton::test
