#include "support/linkproxy.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <deque>
#include <list>
#include <mutex>

namespace halvreton::test {

using Clock = std::chrono::steady_clock;

class LinkRelay : public QObject {
public:
    explicit LinkRelay(int serverPort)
        : m_serverPort(serverPort)
    {
    }

    int listen()
    {
        m_listener = new QTcpServer(this);
        if (!m_listener->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(m_listener, &QTcpServer::newConnection, this, &LinkRelay::accept);
        return m_listener->serverPort();
    }

    void setRoundTrip(std::chrono::milliseconds roundTrip)
    {
        std::lock_guard lock(m_mutex);
        m_halfTrip = roundTrip / 2;
    }

    void hideEncryption(bool hide)
    {
        std::lock_guard lock(m_mutex);
        m_hideEncryption = hide;
    }

    void resetCount()
    {
        std::lock_guard lock(m_mutex);
        ++m_epoch;
        m_answered = 0;
        m_deepest = 0;
        m_requests = 0;
    }

    int roundTrips() const
    {
        std::lock_guard lock(m_mutex);
        return m_deepest;
    }
    int answered() const
    {
        std::lock_guard lock(m_mutex);
        return m_answered;
    }
    int requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    int connections() const
    {
        std::lock_guard lock(m_mutex);
        return m_connections;
    }

private:
    // One direction of one relayed connection: what waits for its time to arrive.
    struct Leg {
        QTcpSocket* to = nullptr;
        std::deque<std::pair<Clock::time_point, QByteArray>> waiting;
        QTimer* timer = nullptr;
        bool ended = false; // the sending side has closed: close the other once all has arrived
    };
    struct Pipe {
        QTcpSocket* client = nullptr;
        QTcpSocket* server = nullptr;
        Leg toServer;
        Leg toClient;
        int label = 0; // of the request awaiting its answer; 0 when none
        int epoch = 0;
        bool greeted = false; // the server's greeting has passed
    };

    std::chrono::milliseconds halfTrip() const
    {
        std::lock_guard lock(m_mutex);
        return m_halfTrip;
    }

    void request(Pipe& pipe)
    {
        std::lock_guard lock(m_mutex);
        if (pipe.label != 0 && pipe.epoch == m_epoch)
            return; // more of the same request
        pipe.label = m_answered + 1;
        pipe.epoch = m_epoch;
        m_deepest = std::max(m_deepest, pipe.label);
        ++m_requests;
    }

    void answered(Pipe& pipe)
    {
        std::lock_guard lock(m_mutex);
        if (pipe.label != 0 && pipe.epoch == m_epoch)
            m_answered = std::max(m_answered, pipe.label);
        pipe.label = 0;
    }

    void accept()
    {
        while (QTcpSocket* client = m_listener->nextPendingConnection()) {
            Pipe& pipe = m_pipes.emplace_back();
            pipe.client = client;
            pipe.server = new QTcpSocket(this);
            pipe.toServer.to = pipe.server;
            pipe.toClient.to = client;
            for (Leg* leg : { &pipe.toServer, &pipe.toClient }) {
                leg->timer = new QTimer(this);
                leg->timer->setSingleShot(true);
                leg->timer->setTimerType(Qt::PreciseTimer);
                connect(leg->timer, &QTimer::timeout, this, [this, &pipe, leg] { deliver(pipe, *leg); });
            }
            {
                std::lock_guard lock(m_mutex);
                ++m_connections;
            }
            // Connecting is a request too: the server's greeting answers it.
            request(pipe);
            // No waiting for a small write's acknowledgement (Nagle): the link's delay is the one
            // chosen. The server's side takes the option once connected.
            client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            connect(client, &QTcpSocket::readyRead, this, [this, &pipe] {
                request(pipe);
                pass(pipe, pipe.toServer, pipe.client->readAll());
            });
            connect(pipe.server, &QTcpSocket::readyRead, this, [this, &pipe] {
                QByteArray data = pipe.server->readAll();
                if (!std::exchange(pipe.greeted, true))
                    alterGreeting(data);
                pass(pipe, pipe.toClient, std::move(data));
            });
            connect(pipe.server, &QTcpSocket::connected, this, [this, &pipe] {
                pipe.server->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                deliver(pipe, pipe.toServer);
            });
            connect(client, &QTcpSocket::disconnected, this, [this, &pipe] { end(pipe, pipe.toServer); });
            connect(
                pipe.server, &QTcpSocket::disconnected, this, [this, &pipe] { end(pipe, pipe.toClient); });
            connect(
                pipe.server, &QTcpSocket::errorOccurred, this, [this, &pipe](QAbstractSocket::SocketError) {
                    if (pipe.server->state() != QAbstractSocket::ConnectedState)
                        end(pipe, pipe.toClient);
                });
            // The connection reaches the server half a round trip later.
            QTimer::singleShot(halfTrip(), Qt::PreciseTimer, this, [this, &pipe] {
                pipe.server->connectToHost(QHostAddress::LocalHost, quint16(m_serverPort));
            });
        }
    }

    // The greeting packet: a 4-byte header, the protocol version, the server's version ending in a
    // zero, the connection's number (4 bytes), the first part of the scramble (8), a filler (1), then
    // the lower two bytes of the server's capabilities, where 0x0800 says it speaks TLS.
    void alterGreeting(QByteArray& greeting)
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_hideEncryption)
                return;
        }
        const qsizetype versionEnd = greeting.indexOf('\0', 5);
        const qsizetype capabilities = versionEnd + 1 + 4 + 8 + 1;
        if (versionEnd < 0 || capabilities + 1 >= greeting.size())
            return;
        greeting[capabilities + 1] = char(greeting.at(capabilities + 1) & ~0x08);
    }

    void pass(Pipe& pipe, Leg& leg, QByteArray data)
    {
        if (data.isEmpty())
            return;
        leg.waiting.emplace_back(Clock::now() + halfTrip(), std::move(data));
        deliver(pipe, leg);
    }

    void end(Pipe& pipe, Leg& leg)
    {
        leg.ended = true;
        // What came before the end still arrives: read it now, the sockets are about to close.
        if (&leg == &pipe.toServer)
            pass(pipe, leg, pipe.client->readAll());
        else
            pass(pipe, leg, pipe.server->readAll());
        leg.waiting.emplace_back(Clock::now() + halfTrip(), QByteArray());
        deliver(pipe, leg);
    }

    // Hands on everything whose time has come, and waits for the next.
    void deliver(Pipe& pipe, Leg& leg)
    {
        if (leg.to->state() != QAbstractSocket::ConnectedState && !leg.waiting.empty()
            && !leg.waiting.front().second.isEmpty())
            return; // the server's side is still connecting, or gone
        const Clock::time_point now = Clock::now();
        while (!leg.waiting.empty() && leg.waiting.front().first <= now) {
            QByteArray data = std::move(leg.waiting.front().second);
            leg.waiting.pop_front();
            if (data.isEmpty()) {
                leg.to->disconnectFromHost();
                continue;
            }
            leg.to->write(data);
            if (&leg == &pipe.toClient)
                answered(pipe);
        }
        if (!leg.waiting.empty()) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(leg.waiting.front().first - now);
            leg.timer->start(std::max(wait, std::chrono::milliseconds(0)));
        }
    }

    int m_serverPort;
    bool m_hideEncryption = false;
    QTcpServer* m_listener = nullptr;
    std::list<Pipe> m_pipes; // a list: the lambdas hold references to its elements

    mutable std::mutex m_mutex; // the test's thread reads and resets what the relay's thread counts
    std::chrono::milliseconds m_halfTrip { 0 };
    int m_epoch = 0;
    int m_answered = 0; // the deepest label of an answer delivered
    int m_deepest = 0;
    int m_requests = 0;
    int m_connections = 0;
};

LinkProxy::LinkProxy(int serverPort)
    : m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("link proxy"));
    m_thread->start();
    m_relay = new LinkRelay(serverPort);
    m_relay->moveToThread(m_thread.get());
    QMetaObject::invokeMethod(
        m_relay, [this] { return m_relay->listen(); }, Qt::BlockingQueuedConnection, &m_port);
}

LinkProxy::~LinkProxy()
{
    QMetaObject::invokeMethod(
        m_relay, [this] { delete m_relay; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

void LinkProxy::setRoundTrip(std::chrono::milliseconds roundTrip)
{
    m_relay->setRoundTrip(roundTrip);
}

void LinkProxy::hideEncryption(bool hide)
{
    m_relay->hideEncryption(hide);
}

int LinkProxy::answeredRoundTrips() const
{
    return m_relay->answered();
}

void LinkProxy::resetCount()
{
    m_relay->resetCount();
}

int LinkProxy::roundTrips() const
{
    return m_relay->roundTrips();
}

int LinkProxy::requests() const
{
    return m_relay->requests();
}

int LinkProxy::connections() const
{
    return m_relay->connections();
}

QByteArray odbcIniWithProxy(const QString& sandboxIni, const QString& dataSource, int proxyPort)
{
    QFile file(sandboxIni);
    QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    text += QStringLiteral("\n[%1]\nDriver=MariaDB "
                           "Unicode\nSERVER=127.0.0.1\nPORT=%2\nDATABASE=orvik\nNO_SSPS=1\nCHARSET=utf8mb4\n")
                .arg(dataSource)
                .arg(proxyPort)
                .toUtf8();
    return text;
}

} // namespace halvreton::test
