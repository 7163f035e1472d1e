#pragma once

#include <functional>

class QWidget;

namespace halvreton::data {
class StopSource;
} // namespace halvreton::data

namespace halvreton::app {

// Runs an operation's work on the operation thread and waits for it in a local event loop, so that
// the window repaints, can be moved and answers the desktop and assistive technology meanwhile; the
// busy state keeps the user from starting anything else. `closing` is asked to stop as soon as the
// window is closed, for work that can stop early; `tick` runs on the window's thread every
// `tickInterval` ms while the work goes on. The work has ended when this returns, true when the
// window was closed. The work must catch its own failures: none may cross the thread's edge.
bool waitWhileBusy(QWidget& window, const std::function<void()>& work, data::StopSource& closing,
    const std::function<void()>& tick = {}, int tickInterval = 50);

} // namespace halvreton::app
