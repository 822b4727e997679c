#include "station/GuardedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace sorvane::station {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Set while a connection runs on the accepting thread because no thread could be made
// for it: it is then refused at once instead of holding up every other client.
thread_local bool t_refuseHere = false;

// Runs each connection on a thread of its own; finished threads are joined as new
// connections come, the rest when the server stops.
class ThreadPerConnection final : public httplib::TaskQueue
{
public:
    void enqueue(std::function<void()> fn) override
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_workers, [](Worker &w) {
            if (!*w.done)
                return false;
            w.thread.join();
            return true;
        });
        auto done = std::make_shared<std::atomic<bool>>(false);
        try {
            m_workers.push_back({ std::thread([fn, done] {
                                     fn();
                                     *done = true;
                                 }),
                done });
        } catch (const std::system_error &) {
            t_refuseHere = true;
            fn();
            t_refuseHere = false;
        }
    }

    void shutdown() override
    {
        std::vector<Worker> workers;
        {
            std::lock_guard lock(m_mutex);
            workers.swap(m_workers);
        }
        for (auto &w : workers)
            w.thread.join();
    }

private:
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex m_mutex;
    std::vector<Worker> m_workers;
};

// True when the socket is ready for `events` within `wait`; a wait of 0 or less only
// looks.
bool waitFor(int sock, short events, milliseconds wait)
{
    wait = std::max(wait, milliseconds(0));
    pollfd p { sock, events, 0 };
    int n;
    do
        n = ::poll(&p, 1, static_cast<int>(wait.count()));
    while (n < 0 && errno == EINTR);
    return n > 0;
}

void addressOf(const sockaddr_storage &address, std::string &ip, int &port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto &a = reinterpret_cast<const sockaddr_in &>(address);
        inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        port = ntohs(a.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto &a = reinterpret_cast<const sockaddr_in6 &>(address);
        inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        port = ntohs(a.sin6_port);
    }
    ip = text;
}

// One connection as cpp-httplib reads and writes it. Reads are buffered (the request
// parser reads a byte at a time) and, per request, kept to a byte budget and a deadline.
class Connection final : public httplib::Stream
{
public:
    Connection(int sock, const ConnectionLimits &limits)
        : m_sock(sock)
        , m_limits(limits)
    {
    }

    // Waits until the next request starts to arrive, at most the keep-alive time or
    // until the server stops listening. False when nothing comes.
    bool waitForRequest(const std::atomic<socket_t> &listening)
    {
        const auto end = Clock::now() + m_limits.keepAlive;
        if (m_begin < m_end)
            return true;
        while (listening != INVALID_SOCKET) {
            const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
            if (waitFor(m_sock, POLLIN, std::min(left, milliseconds(100))))
                return true;
            if (left <= milliseconds(0))
                return false;
        }
        return false;
    }

    void startRequest()
    {
        m_deadline = Clock::now() + m_limits.requestTime;
        m_budget = m_limits.maxHeadBytes + m_limits.maxBodyBytes;
    }

    bool is_readable() const override
    {
        if (m_begin < m_end)
            return true;
        const milliseconds wait = readWait();
        return wait > milliseconds(0) && waitFor(m_sock, POLLIN, wait);
    }

    bool is_writable() const override
    {
        if (!waitFor(m_sock, POLLOUT, m_limits.writeTimeout))
            return false;
        // A peer that has hung up reads as end of stream.
        if (!waitFor(m_sock, POLLIN, milliseconds(0)))
            return true;
        char c;
        return ::recv(m_sock, &c, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
    }

    ssize_t read(char *ptr, size_t size) override
    {
        if (m_begin == m_end) {
            const milliseconds wait = readWait();
            if (m_budget == 0 || wait <= milliseconds(0) || !waitFor(m_sock, POLLIN, wait))
                return -1;
            ssize_t n;
            do
                n = ::recv(m_sock, m_buffer, std::min(m_budget, sizeof m_buffer), 0);
            while (n < 0 && errno == EINTR);
            if (n <= 0)
                return n;
            m_budget -= static_cast<size_t>(n);
            m_begin = 0;
            m_end = static_cast<size_t>(n);
        }
        const size_t n = std::min(size, m_end - m_begin);
        std::memcpy(ptr, m_buffer + m_begin, n);
        m_begin += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        ssize_t n;
        do
            n = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage address {};
        socklen_t length = sizeof address;
        if (getpeername(m_sock, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            addressOf(address, ip, port);
    }

    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage address {};
        socklen_t length = sizeof address;
        if (getsockname(m_sock, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            addressOf(address, ip, port);
    }

    socket_t socket() const override { return m_sock; }

private:
    milliseconds readWait() const
    {
        const auto left = std::chrono::duration_cast<milliseconds>(m_deadline - Clock::now());
        return std::min(left, m_limits.readTimeout);
    }

    const int m_sock;
    const ConnectionLimits &m_limits;
    Clock::time_point m_deadline {};
    size_t m_budget = 0; // bytes the current request may still read
    char m_buffer[16 * 1024];
    size_t m_begin = 0, m_end = 0; // unread part of m_buffer
};

void refuse(socket_t sock)
{
    static constexpr char kBusy[] = "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\n"
                                    "Content-Length: 0\r\n\r\n";
    ::send(sock, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

} // namespace

GuardedServer::GuardedServer(ConnectionLimits limits)
    : m_limits(limits)
{
    new_task_queue = [] { return new ThreadPerConnection; };
    set_payload_max_length(m_limits.maxBodyBytes);
}

void GuardedServer::closeAll()
{
    std::lock_guard lock(m_mutex);
    for (socket_t sock : m_open)
        ::shutdown(sock, SHUT_RDWR);
}

bool GuardedServer::process_and_close_socket(socket_t sock)
{
    bool admitted = false;
    if (!t_refuseHere) {
        std::lock_guard lock(m_mutex);
        if (m_open.size() < m_limits.maxConnections)
            admitted = m_open.insert(sock).second;
    }
    bool ok = false;
    if (admitted) {
        auto connection = std::make_unique<Connection>(sock, m_limits);
        // As cpp-httplib: a few requests per connection, the last one answered with
        // "Connection: close".
        constexpr int kRequestsPerConnection = 5;
        for (int left = kRequestsPerConnection; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
            if (!connection->waitForRequest(svr_sock_))
                break;
            connection->startRequest();
            bool closed = false;
            ok = process_request(*connection, left == 1, closed, nullptr);
            if (!ok || closed)
                break;
        }
        std::lock_guard lock(m_mutex);
        m_open.erase(sock);
    } else {
        refuse(sock);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

} // namespace sorvane::station
