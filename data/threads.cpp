/*
 * Runs background work on thread pools kept for the program's life: one operation thread, one
 * housekeeping thread, and sender threads whose pool only grows. OperationRun hands work to the
 * operation thread and shares a state block with it for waiting. runSideBySide and
 * StatementsSideBySide fan tasks out to sender threads and join them. StatementsInTurn runs one
 * sending loop per query object, gated by how many answers the reader has marked done and by the
 * stop point set through stopAfter or a failure.
 */
#include "data/threads.h"

#include "data/diagnostics.h"
#include "data/queryobject.h"

#include <QThreadPool>
#include <algorithm>
#include <exception>

namespace halvreton::data {

namespace {

// The pool is never deleted and its threads never expire, so a thread that has sent once stays for
// the program's life.
QThreadPool& keptPool(int size)
{
    auto* threads = new QThreadPool;
    threads->setMaxThreadCount(size);
    threads->setExpiryTimeout(-1);
    return *threads;
}

// One thread: one operation runs at a time.
QThreadPool& operationThread()
{
    static QThreadPool& thread = keptPool(1);
    return thread;
}

QThreadPool& housekeepingThread()
{
    static QThreadPool& thread = keptPool(1);
    return thread;
}

QThreadPool& senderThreads()
{
    // The pool starts at the machine's ideal thread count, and reserveSenderThreads only ever
    // raises it.
    static QThreadPool& threads = keptPool(QThread::idealThreadCount());
    return threads;
}

void startOnSenderThread(std::function<void()> task, int alongside)
{
    // The pool is grown before each start, so every task of a batch gets a thread at once instead
    // of queueing behind a sibling it waits on.
    reserveSenderThreads(alongside);
    senderThreads().start(std::move(task));
}

} // namespace

struct OperationRun::State {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

OperationRun::OperationRun(std::function<void()> work, std::function<void()> ended)
    : m_state(std::make_shared<State>())
{
    // The task holds its own share of the state, so marking it done never depends on the
    // OperationRun object.
    operationThread().start([state = m_state, work = std::move(work), ended = std::move(ended)] {
        work();
        if (ended)
            ended();
        // done is set under the mutex, so a waiter checking its predicate cannot miss the
        // notification.
        const std::lock_guard lock(state->mutex);
        state->done = true;
        state->finished.notify_all();
    });
}

OperationRun::~OperationRun()
{
    wait();
}

bool OperationRun::waitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_state->mutex);
    return m_state->finished.wait_for(lock, timeout, [this] { return m_state->done; });
}

void OperationRun::wait()
{
    std::unique_lock lock(m_state->mutex);
    m_state->finished.wait(lock, [this] { return m_state->done; });
}

void startHousekeeping(std::function<void()> task)
{
    housekeepingThread().start(std::move(task));
}

void reserveSenderThreads(int count)
{
    QThreadPool& threads = senderThreads();
    if (threads.maxThreadCount() < count)
        threads.setMaxThreadCount(count);
}

void runSideBySide(const std::vector<std::function<void()>>& tasks)
{
    const std::size_t count = tasks.size();
    if (count == 0)
        return;
    // A mutex and a condition, not std::latch: MinGW-w64's libstdc++ (GCC 12) builds the latch on an
    // atomic wait that a Windows program can sleep in for good.
    std::mutex mutex;
    std::condition_variable ended;
    // The calling thread runs task 0 itself, so only count - 1 ends are counted.
    std::size_t outstanding = count - 1;
    for (std::size_t i = 1; i < count; ++i) {
        startOnSenderThread(
            [&, i] {
                tasks[i]();
                const std::lock_guard lock(mutex);
                if (--outstanding == 0)
                    ended.notify_one();
            },
            int(count));
    }
    tasks[0]();
    std::unique_lock lock(mutex);
    // mutex, ended and outstanding are locals captured by reference, and this wait keeps them
    // alive until the last task has counted down.
    ended.wait(lock, [&] { return outstanding == 0; });
}

void StatementsSideBySide::issue()
{
    // There is one slot per statement, so the failure rethrown is the first by position rather
    // than the first to happen.
    std::vector<std::exception_ptr> failures(m_statements.size());
    std::vector<std::function<void()>> tasks;
    for (std::size_t i = 0; i < m_statements.size(); ++i) {
        tasks.push_back([&, i] {
            try {
                issueStatement(*m_statements[i].first, m_statements[i].second);
            } catch (...) {
                failures[i] = std::current_exception();
            }
        });
    }
    runSideBySide(tasks);
    // Every task has ended by now; only the first failure is thrown.
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

StatementsInTurn::StatementsInTurn(
    const QList<QueryObject*>& queries, qsizetype count, std::function<QString(qsizetype index)> statement)
    : m_queries(queries)
    , m_count(count)
    , m_statement(std::move(statement))
    , m_answers(std::size_t(count))
    , m_answered(std::size_t(count), false)
    , m_last(count - 1)
    , m_sending(queries.size())
{
    // Each query object gets one sender thread. With 3 query objects and 7 statements, sender 0
    // sends 0, 3 and 6, sender 1 sends 1 and 4, and sender 2 sends 2 and 5.
    for (qsizetype q = 0; q < m_queries.size(); ++q) {
        startOnSenderThread(
            [this, q] {
                send(q);
                const std::lock_guard lock(m_mutex);
                --m_sending;
                m_changed.notify_all();
            },
            int(m_queries.size()));
    }
}

StatementsInTurn::~StatementsInTurn()
{
    // Every unsent statement now lies past m_last, so each sender wakes and returns, and the wait
    // below ends once all of them have.
    stopAfter(-1);
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_sending == 0; });
}

Answer StatementsInTurn::take(qsizetype index)
{
    std::unique_lock lock(m_mutex);
    // An answer that never comes, for a statement past the stopping point, keeps this waiting, so
    // a reader takes indexes only up to the first failure.
    m_changed.wait(lock, [&] { return m_answered[std::size_t(index)]; });
    return std::move(m_answers[std::size_t(index)]);
}

void StatementsInTurn::done(qsizetype index)
{
    {
        const std::lock_guard lock(m_mutex);
        // Indexes are read in order, so reading index k means k + 1 answers have been read.
        m_done = index + 1;
    }
    m_mayGo.notify_all();
}

void StatementsInTurn::stopAfter(qsizetype index)
{
    {
        const std::lock_guard lock(m_mutex);
        // min keeps the earliest stop, so a later call cannot reopen statements that were already
        // stopped.
        m_last = std::min(m_last, index);
    }
    m_mayGo.notify_all();
}

QString StatementsInTurn::queryName(qsizetype index) const
{
    return m_queries.at(index % m_queries.size())->objectName();
}

void StatementsInTurn::send(qsizetype sender)
{
    QueryObject& query = *m_queries.at(sender);
    for (qsizetype i = sender; i < m_count; i += m_queries.size()) {
        {
            std::unique_lock lock(m_mutex);
            // With n = 4 and one answer read, statements below 5 may go out, so statement 5 waits
            // until answer 1 is marked done.
            m_mayGo.wait(lock, [&] { return i > m_last || i < m_done + m_queries.size(); });
            // This is checked after waking, since a stop also wakes the wait.
            if (i > m_last)
                return;
        }
        Answer answer;
        try {
            answer.result = query.execute(m_statement(i));
        } catch (...) {
            answer.failed = true;
            answer.reason = currentFailureReason();
        }
        {
            const std::lock_guard lock(m_mutex);
            // A failure stops the run at its own index: later statements stay unsent, while
            // earlier ones still go out and get their answers.
            if (answer.failed)
                m_last = std::min(m_last, i);
            m_answers[std::size_t(i)] = std::move(answer);
            m_answered[std::size_t(i)] = true;
        }
        // take waits on m_changed for exactly this answer.
        m_changed.notify_all();
    }
}

} // namespace halvreton::data
