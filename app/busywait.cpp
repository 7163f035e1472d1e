#include "app/busywait.h"

#include "data/threads.h"

#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

namespace halvreton::app {

namespace {

// Notes the window's closing without taking the event: the window still closes, and the
// application, its last window gone, ends its event loops, the local one too.
class CloseWatcher : public QObject {
public:
    CloseWatcher(QWidget& window, data::StopSource& closing)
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
            m_closing.requestStop();
        return false;
    }

private:
    QWidget& m_window;
    data::StopSource& m_closing;
};

} // namespace

bool waitWhileBusy(QWidget& window, const std::function<void()>& work, data::StopSource& closing,
    const std::function<void()>& tick, int tickInterval)
{
    QEventLoop loop;
    const CloseWatcher watcher(window, closing);
    QTimer ticks;
    if (tick) {
        QObject::connect(&ticks, &QTimer::timeout, &loop, tick);
        ticks.start(tickInterval);
    }
    data::OperationRun run(
        work, [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    // Work that the server answers at once (a lookup on a server nearby) is waited for here, too
    // briefly for anyone to notice: the event loop would repaint the busy state before the result.
    if (run.waitFor(std::chrono::milliseconds(20)))
        return closing.stopRequested();
    // Ended by the work's end, or by the application's end (the window closed), which ends every
    // event loop at once: the work, told by `closing`, is then waited for here.
    loop.exec();
    run.wait();
    return closing.stopRequested();
}

} // namespace halvreton::app
