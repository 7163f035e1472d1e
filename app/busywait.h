#pragma once

#include <atomic>
#include <functional>

class QWidget;

namespace halvreton::app {

// Runs an operation's work on a thread of its own and waits for it in a local event loop, so that
// the window repaints, can be moved and answers the desktop and assistive technology meanwhile; the
// busy state keeps the user from starting anything else. `closing` is set as soon as the window is
// closed, for work that can stop early; `tick` runs on the window's thread every `tickInterval` ms
// while the work goes on. The work has ended when this returns, true when the window was closed.
// The work must catch its own failures: none may cross the thread's edge.
bool waitWhileBusy(QWidget& window, const std::function<void()>& work, std::atomic_bool& closing,
    const std::function<void()>& tick = {}, int tickInterval = 50);

} // namespace halvreton::app
