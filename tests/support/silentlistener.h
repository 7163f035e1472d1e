#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace halvreton::test {

// A TCP listener on the loopback address that accepts every connection and never says a word: a
// server whose host hangs after the handshake, or a path that drops everything after it.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    bool isListening() const { return m_socket >= 0; }
    int port() const { return m_port; }
    int accepted() const { return m_accepted; }

private:
    void acceptLoop();

    int m_socket = -1;
    int m_port = 0;
    std::atomic<int> m_accepted = 0;
    std::atomic<bool> m_stopping = false;
    std::vector<int> m_clients;
    std::thread m_thread;
};

} // namespace halvreton::test
