#include "support/silentlistener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace halvreton::test {

SilentListener::SilentListener()
{
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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
    m_thread = std::thread([this] { acceptLoop(); });
}

SilentListener::~SilentListener()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    for (int client : m_clients)
        ::close(client);
    if (m_socket >= 0)
        ::close(m_socket);
}

void SilentListener::acceptLoop()
{
    while (!m_stopping) {
        pollfd waiting { m_socket, POLLIN, 0 };
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            // Kept open, and never written to or read from.
            m_clients.push_back(client);
            ++m_accepted;
        }
    }
}

} // namespace halvreton::test
