#pragma once

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace halvreton::test {

// A TCP relay on the loopback address to a server's port that can forget the connections it relays,
// as a server's host across a network does when it restarts: the client is not told, its next
// statement goes out, never reaching the server, and a round trip later a reset comes back.
class ForgetfulRelay {
public:
    explicit ForgetfulRelay(int serverPort);
    ~ForgetfulRelay();
    ForgetfulRelay(const ForgetfulRelay&) = delete;
    ForgetfulRelay& operator=(const ForgetfulRelay&) = delete;

    bool isListening() const { return m_socket >= 0; }
    int port() const { return m_port; }
    // Every connection relayed so far is forgotten: its server side closes now, and its client side
    // is reset a round trip after the client's next bytes. Connections made later are relayed as usual.
    void forgetConnections();
    // From now on a connection idle for `idle` is forgotten without a word, as a stateful firewall or
    // NAT forgets one after its idle time: its server side closes, and what its client sends later
    // goes nowhere, with neither an answer nor a reset.
    void forgetIdleConnectionsSilently(std::chrono::milliseconds idle);

private:
    struct Relayed {
        int client;
        int server; // -1 once forgotten
        std::chrono::steady_clock::time_point resetAt {}; // once the client spoke after the forgetting
        std::chrono::steady_clock::time_point lastActive = std::chrono::steady_clock::now();
        bool silent = false; // forgotten without a word
    };

    void relayLoop();
    void accept();
    // Passes what arrived on one side to the other; false when the connection has ended.
    bool pass(Relayed& relayed, bool fromClient);

    int m_serverPort;
    int m_socket = -1;
    int m_port = 0;
    bool m_stopping = false;
    std::chrono::milliseconds m_silentAfter { 0 }; // none while 0
    std::vector<Relayed> m_relayed;
    std::mutex m_mutex; // guards m_relayed and m_stopping: the test's thread forgets, the relay's passes
    std::thread m_thread;
};

} // namespace halvreton::test
