#pragma once
// cpp-httplib's server with the station's connection limits (station/Limits.h).
//
// cpp-httplib serves every connection from a fixed pool of eight threads and waits for
// each read of a request separately, so eight clients that send a header line now and
// then hold the whole pool. This server gives each connection its own thread and reads
// requests through a stream that keeps to a byte budget and a deadline per request.
//
// Threads: closeAll may be called from any thread; the rest is httplib::Server's.

#include <httplib.h>

#include <mutex>
#include <set>

#include "station/Limits.h"

namespace sorvane::station {

class GuardedServer : public httplib::Server
{
public:
    explicit GuardedServer(ConnectionLimits limits);

    // Shuts down every open connection (both directions), so threads waiting on one
    // return at once. Their threads close the sockets.
    void closeAll();

private:
    bool process_and_close_socket(socket_t sock) override;

    const ConnectionLimits m_limits;
    std::mutex m_mutex;
    std::set<socket_t> m_open; // sockets of connections being served
};

} // namespace sorvane::station
