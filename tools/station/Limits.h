#pragma once
// What one client of the station may hold: the station runs on a loopback port any local
// user can reach, so neither a huge request nor a client that sends its request slowly
// may take memory or the server's threads from the player.

#include <chrono>
#include <cstddef>

namespace sorvane::station {

struct ConnectionLimits
{
    // Larger request bodies are refused with 413; the station takes no bodies at all.
    size_t maxBodyBytes = 64 * 1024;
    // Request line and headers. Together with the body limit this bounds what is read
    // for one request; reading stops there, whatever the request announces.
    size_t maxHeadBytes = 64 * 1024;
    // A whole request (line, headers, body) must arrive within this time of its first
    // byte, or the connection is closed: a client that sends a header line every few
    // seconds never trips the wait of a single read.
    std::chrono::milliseconds requestTime { 10000 };
    // Longest wait for a single read or write.
    std::chrono::milliseconds readTimeout { 5000 };
    std::chrono::milliseconds writeTimeout { 5000 };
    // How long an idle kept-alive connection waits for its next request.
    std::chrono::milliseconds keepAlive { 5000 };
    // Every connection is served on its own thread, so a slow one holds only its own.
    // Beyond this many open connections a new one is answered 503 and closed.
    size_t maxConnections = 256;
};

} // namespace sorvane::station
