#pragma once

#include "data/queryresult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace halvreton::data {

class QueryObject;

// The program's threads besides the window's: the one an operation's work runs on, the sender
// threads that send statements side by side, and how an operation is asked to stop early. They are
// kept for the program's life and never ended: an operation starts no thread of its own, which would
// cost a quick lookup a good part of its time, and MariaDB's driver keeps state for each thread that
// sends, which would be lost with every thread that ends.

// Whether an operation has been asked to stop early (the window closing). Read on any thread; a
// default one is never asked. Not std::stop_token: MinGW-w64's libstdc++ (GCC 12) builds its waits on
// the same atomic wait as std::latch, which a Windows program can sleep in for good.
class StopToken {
public:
    StopToken() = default;
    bool stopRequested() const { return m_flag && m_flag->load(); }

private:
    friend class StopSource;
    explicit StopToken(const std::atomic_bool* flag)
        : m_flag(flag)
    {
    }
    const std::atomic_bool* m_flag = nullptr;
};

// Asks an operation to stop; outlives the operation's work.
class StopSource {
public:
    void requestStop() { m_flag = true; }
    bool stopRequested() const { return m_flag; }
    StopToken token() const { return StopToken(&m_flag); }

private:
    std::atomic_bool m_flag = false;
};

// An operation's work on the operation thread, off the window's. `ended` runs on that thread right
// after the work. The work must catch its own failures: none may cross the thread's edge.
class OperationRun {
public:
    OperationRun(std::function<void()> work, std::function<void()> ended = {});
    // Waits for the work's end.
    ~OperationRun();
    OperationRun(const OperationRun&) = delete;
    OperationRun& operator=(const OperationRun&) = delete;

    // True when the work has ended within `timeout`.
    bool waitFor(std::chrono::milliseconds timeout);
    void wait();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Runs work that nobody waits for (what a login became, said in the diagnostics; connections closed
// once an operation no longer needs them) on a thread of its own, one task after another.
void startHousekeeping(std::function<void()> task);

// Makes sure that at least `count` sender threads can run at once: a task left waiting for a thread
// would leave its operation waiting for its answer for good.
void reserveSenderThreads(int count);

// Runs the tasks side by side, the first on the calling thread and each other one on a sender thread,
// and returns once all have ended. A task must catch its own failures.
void runSideBySide(const std::vector<std::function<void()>>& tasks);

// Statements on query objects of their own that go out together and are all waited for.
class StatementsSideBySide {
public:
    void add(QueryObject& query, QStringList lines) { m_statements.push_back({ &query, std::move(lines) }); }
    // Throws the first failure in the order the statements were added, as if they had gone one after
    // another.
    void issue();

private:
    std::vector<std::pair<QueryObject*, QStringList>> m_statements;
};

// One statement's answer, or the reason it has none.
struct Answer {
    QueryResult result;
    bool failed = false;
    QString reason;
};

// A run of statements in flight on several query objects at once, each with a connection of its own:
// query object q sends statements q, q + n, q + 2n and so on, each once its previous answer is in and
// the answers of all but the last n - 1 statements before it have been read, in order. So no more
// than n statements are ahead of the reading, and one query object sends as a plain loop would. A
// query object is used by its own sender thread alone. After a failure no later statement goes out,
// while earlier ones still do, so that every statement before the first failure has its answer.
class StatementsInTurn {
public:
    StatementsInTurn(const QList<QueryObject*>& queries, qsizetype count,
        std::function<QString(qsizetype index)> statement);
    // Sends nothing more, and waits for the statements in flight.
    ~StatementsInTurn();
    StatementsInTurn(const StatementsInTurn&) = delete;
    StatementsInTurn& operator=(const StatementsInTurn&) = delete;

    // Waits for the answer of statement `index`, the next to read.
    Answer take(qsizetype index);
    // The answer of statement `index` has been read: later statements may go out.
    void done(qsizetype index);
    // No statement after `index` goes out from now on.
    void stopAfter(qsizetype index);
    // The query object that sends statement `index`, for a diagnostic line.
    QString queryName(qsizetype index) const;

private:
    void send(qsizetype sender);

    const QList<QueryObject*> m_queries;
    const qsizetype m_count;
    const std::function<QString(qsizetype)> m_statement;
    std::vector<Answer> m_answers;
    std::vector<bool> m_answered;
    qsizetype m_last; // the last statement that may go out
    qsizetype m_done = 0; // the statements whose answers have been read
    std::mutex m_mutex;
    std::condition_variable m_changed; // an answer came, or a sender ended
    std::condition_variable m_mayGo; // an answer was read, or the run stops
    qsizetype m_sending; // the senders still at work
};

} // namespace halvreton::data
