#include "data/senderthreads.h"

#include <QThreadPool>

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

} // namespace halvreton::data
