#pragma once
// A bare TCP connection to a loopback port, for clients no HTTP library would be: ones
// that send a request slowly or send far more than they should.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

namespace sorvane::station::rawtest {

class RawClient
{
public:
    explicit RawClient(int port)
    {
        m_sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_sock, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(m_sock);
            m_sock = -1;
        }
        // A station that stops reading must not block a sender for ever.
        timeval wait { 5, 0 };
        setsockopt(m_sock, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    }
    ~RawClient()
    {
        if (m_sock >= 0)
            ::close(m_sock);
    }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool connected() const { return m_sock >= 0; }

    // True when every byte went out.
    bool send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = ::send(m_sock, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

    // Everything the peer sends until it closes, an error, or `wait` without a byte.
    // `closed` tells whether it ended by the peer closing (or resetting) the connection.
    std::string receive(std::chrono::milliseconds wait, bool *closed = nullptr)
    {
        std::string out;
        char buffer[4096];
        for (;;) {
            pollfd p { m_sock, POLLIN, 0 };
            if (::poll(&p, 1, static_cast<int>(wait.count())) != 1) {
                if (closed)
                    *closed = false;
                return out;
            }
            const ssize_t n = ::recv(m_sock, buffer, sizeof buffer, 0);
            if (n <= 0) {
                if (closed)
                    *closed = true;
                return out;
            }
            out.append(buffer, static_cast<size_t>(n));
        }
    }

private:
    int m_sock = -1;
};

} // namespace sorvane::station::rawtest
