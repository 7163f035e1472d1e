#include "data/senderthreads.h"

#include <QThreadPool>
#include <condition_variable>
#include <mutex>

namespace halvreton::data {

QThreadPool& senderThreads(int count)
{
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool;
        threads->setExpiryTimeout(-1);
        return threads;
    }();
    if (pool->maxThreadCount() < count)
        pool->setMaxThreadCount(count);
    return *pool;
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
    std::size_t outstanding = count - 1;
    for (std::size_t i = 1; i < count; ++i) {
        senderThreads(int(count)).start([&, i] {
            tasks[i]();
            const std::lock_guard lock(mutex);
            if (--outstanding == 0)
                ended.notify_one();
        });
    }
    tasks[0]();
    std::unique_lock lock(mutex);
    ended.wait(lock, [&] { return outstanding == 0; });
}

} // namespace halvreton::data
