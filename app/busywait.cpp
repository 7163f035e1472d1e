#include "app/busywait.h"

#include <QEvent>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <condition_variable>
#include <mutex>

namespace halvreton::app {

namespace {

// Notes the window's closing without taking the event: the window still closes, and the
// application, its last window gone, ends its event loops, the local one too.
class CloseWatcher : public QObject {
public:
    CloseWatcher(QWidget& window, std::atomic_bool& closing)
        : m_window(window)
        , m_closing(closing)
    {
        m_window.installEventFilter(this);
    }
    ~CloseWatcher() override { m_window.removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Close)
            m_closing = true;
        return false;
    }

private:
    QWidget& m_window;
    std::atomic_bool& m_closing;
};

} // namespace

bool waitWhileBusy(QWidget& window, const std::function<void()>& work, std::atomic_bool& closing,
    const std::function<void()>& tick, int tickInterval)
{
    // One thread kept for the program's life, never ended: an operation starts none of its own, which
    // would cost a quick lookup a good part of its time, and MariaDB's driver keeps state for each
    // thread that sends (it would be lost with every thread that ends).
    static QThreadPool* const worker = [] {
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(-1);
        return pool;
    }();

    QEventLoop loop;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    const CloseWatcher watcher(window, closing);
    QTimer ticks;
    if (tick) {
        QObject::connect(&ticks, &QTimer::timeout, &loop, tick);
        ticks.start(tickInterval);
    }
    worker->start([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        const std::lock_guard lock(mutex);
        done = true;
        finished.notify_all();
    });
    // Work that the server answers at once (a lookup on a server nearby) is waited for here, too
    // briefly for anyone to notice: the event loop would repaint the busy state before the result.
    std::unique_lock lock(mutex);
    if (finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; }))
        return closing;
    lock.unlock();
    // Ended by the work's end, or by the application's end (the window closed), which ends every
    // event loop at once: the work, told by `closing`, is then waited for here.
    loop.exec();
    lock.lock();
    finished.wait(lock, [&] { return done; });
    return closing;
}

} // namespace halvreton::app
