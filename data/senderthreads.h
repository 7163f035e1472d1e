#pragma once

#include <functional>
#include <vector>

class QThreadPool;

namespace halvreton::data {

// The threads that send statements on query objects side by side, each query object used by one of
// them at a time. Kept for the program's life and never ended: an operation starts no thread of its
// own, and MariaDB's driver keeps state for each thread that sends, which would be lost with every
// thread that ends. At least `count` of them can run at once: a sender left waiting for a thread
// would leave its operation waiting for its answer for good.
QThreadPool& senderThreads(int count);

// Runs the tasks side by side, the first on the calling thread and each other one on a sender thread,
// and returns once all have ended. A task must catch its own failures.
void runSideBySide(const std::vector<std::function<void()>>& tasks);

} // namespace halvreton::data
