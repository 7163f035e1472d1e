#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>

class QThread;

namespace halvreton::test {

class LinkRelay;

// A TCP relay on the loopback address to a server's port that makes the loopback look like the
// operators' site link: everything passing takes half of a chosen round-trip time each way, and the
// round trips a client waits for are counted.
//
// The count is the depth of the longest chain of requests each of which waited for an answer: a
// request (the client's bytes on a connection after that connection's last answer, or a new
// connection, whose answer is the server's greeting) is labelled with one more than the deepest
// answer the client had received by then, on any of its connections, and the count is the deepest
// label. Requests sent side by side on several connections thus count once, and a request that
// needed the answer of another counts after it. With a round-trip time well above the client's own
// work between two answers, the count does not depend on the machine's speed.
class LinkProxy {
public:
    explicit LinkProxy(int serverPort);
    ~LinkProxy();
    LinkProxy(const LinkProxy&) = delete;
    LinkProxy& operator=(const LinkProxy&) = delete;

    bool isListening() const { return m_port != 0; }
    int port() const { return m_port; }

    // Taken by what passes from now on.
    void setRoundTrip(std::chrono::milliseconds roundTrip);

    // From now on the server's greeting on each new connection says that the server has no TLS, as a
    // machine in the middle that wants the link in clear text would make it say; or no longer.
    void hideEncryption(bool hide);

    // Starts a new count; what is under way goes on and counts from the next answer on.
    void resetCount();
    // The deepest label since the last reset, and how many requests were made.
    int roundTrips() const;
    int requests() const;
    // The deepest label whose answer has reached the client: read as an operation ends, the round
    // trips it waited for, without requests that work it does not wait for has begun meanwhile.
    int answeredRoundTrips() const;
    // Connections the server has accepted through the relay since it started.
    int connections() const;

private:
    std::unique_ptr<QThread> m_thread;
    LinkRelay* m_relay = nullptr; // lives in m_thread
    int m_port = 0;
};

// The text of an odbc.ini holding the one at `sandboxIni` and one more data source, named
// `dataSource`, whose server is the proxy.
QByteArray odbcIniWithProxy(const QString& sandboxIni, const QString& dataSource, int proxyPort);

} // namespace halvreton::test
