#include "support/forgetfulrelay.h"

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace halvreton::test {

namespace {

// Long enough for a client to finish writing what it writes at once: the driver closes the last
// statement and sends the next one in two writes, and a reset that came between them would be
// another failure than the one over a real network.
constexpr auto roundTrip = std::chrono::milliseconds(50);

sockaddr_in loopback(int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(port));
    return address;
}

// Closed with a reset instead of the usual end: what a host answers for a connection it does not know.
void reset(int socket)
{
    const linger abort { 1, 0 };
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(socket);
}

bool sendAll(int socket, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, std::size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

} // namespace

ForgetfulRelay::ForgetfulRelay(int serverPort)
    : m_serverPort(serverPort)
{
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_socket, 16) != 0
        || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { relayLoop(); });
}

ForgetfulRelay::~ForgetfulRelay()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    if (m_thread.joinable())
        m_thread.join();
    for (const Relayed& relayed : m_relayed) {
        ::close(relayed.client);
        if (relayed.server >= 0)
            ::close(relayed.server);
    }
    if (m_socket >= 0)
        ::close(m_socket);
}

void ForgetfulRelay::forgetConnections()
{
    std::lock_guard lock(m_mutex);
    for (Relayed& relayed : m_relayed) {
        if (relayed.server >= 0)
            ::close(relayed.server);
        relayed.server = -1;
    }
}

void ForgetfulRelay::forgetIdleConnectionsSilently(std::chrono::milliseconds idle)
{
    std::lock_guard lock(m_mutex);
    m_silentAfter = idle;
}

void ForgetfulRelay::relayLoop()
{
    for (;;) {
        std::vector<pollfd> waiting { { m_socket, POLLIN, 0 } };
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            for (const Relayed& relayed : m_relayed) {
                waiting.push_back({ relayed.client, POLLIN, 0 });
                waiting.push_back({ relayed.server, POLLIN, 0 }); // poll skips a negative descriptor
            }
        }
        // A short wait, so that a stop, a forgetting or a reset due is seen soon.
        ::poll(waiting.data(), waiting.size(), 10);
        std::lock_guard lock(m_mutex);
        if (waiting[0].revents != 0)
            accept();
        // The list only grew since it was polled: the first entries are those polled, in order.
        const auto now = std::chrono::steady_clock::now();
        std::vector<Relayed> kept;
        for (std::size_t i = 0; i < (waiting.size() - 1) / 2; ++i) {
            Relayed& relayed = m_relayed[i];
            const bool clientReady = waiting[1 + 2 * i].revents != 0;
            const bool serverReady = waiting[2 + 2 * i].revents != 0 && relayed.server >= 0;
            if ((clientReady && !pass(relayed, true)) || (serverReady && !pass(relayed, false)))
                continue;
            if (relayed.resetAt != std::chrono::steady_clock::time_point {} && now >= relayed.resetAt) {
                reset(relayed.client);
                continue;
            }
            if (m_silentAfter.count() > 0 && relayed.server >= 0
                && now - relayed.lastActive >= m_silentAfter) {
                ::close(relayed.server);
                relayed.server = -1;
                relayed.silent = true;
            }
            kept.push_back(relayed);
        }
        kept.insert(
            kept.end(), m_relayed.begin() + std::ptrdiff_t((waiting.size() - 1) / 2), m_relayed.end());
        m_relayed = std::move(kept);
    }
}

void ForgetfulRelay::accept()
{
    const int client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(m_serverPort);
    if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (server >= 0)
            ::close(server);
        ::close(client);
        return;
    }
    m_relayed.push_back({ client, server });
}

bool ForgetfulRelay::pass(Relayed& relayed, bool fromClient)
{
    char buffer[65536];
    const ssize_t size = ::recv(fromClient ? relayed.client : relayed.server, buffer, sizeof buffer, 0);
    const bool ended = size <= 0;
    relayed.lastActive = std::chrono::steady_clock::now();
    if (fromClient && relayed.silent) {
        // Forgotten without a word: nothing goes anywhere, nothing comes back.
        if (!ended)
            return true;
        ::close(relayed.client);
        return false;
    }
    if (fromClient && relayed.server < 0) {
        // A forgotten connection: what the client sends goes nowhere, and a reset comes back.
        if (relayed.resetAt == std::chrono::steady_clock::time_point {})
            relayed.resetAt = std::chrono::steady_clock::now() + roundTrip;
        if (!ended)
            return true;
        reset(relayed.client);
        return false;
    }
    if (ended || !sendAll(fromClient ? relayed.server : relayed.client, buffer, size)) {
        ::close(relayed.client);
        if (relayed.server >= 0)
            ::close(relayed.server);
        return false;
    }
    return true;
}

} // namespace halvreton::test
