// The radio client: makes every request the program sends to the radio service and the
// music site, and hands back what the replies say, already read.
//
// Threads: the requests run on the client's own worker thread (libcurl's multi interface,
// many transfers at once), never on the caller's. Each call returns at once with a
// ticket; when the request ends, `done` is handed to the `post` function given to the
// constructor, which runs it on the thread that owns the client (the program passes one
// that queues it to the GUI thread). All public members are called from that thread.
//
// Cancelling: cancel(ticket) aborts the transfer if it is still running and guarantees
// that its `done` never runs once cancel() has returned, even if the result was already
// posted. The destructor cancels everything and joins the worker within a fraction of a
// second, whatever the network does.
//
// The `post` function is called on the worker thread (and, for an answer that needs no
// request, inside the call that asked), so it must be safe to call from any thread; what
// it refers to must outlive the client. A result posted but not yet run when the client goes finds no
// ticket and runs nothing.
//
// Each request runs under the web layer's rules (web/TransferWorker.h, web/Limits.h):
// kConnectTimeout to connect and kRequestTimeout for the whole request, each request on
// its own; http and https only; at most kMaxRedirects redirects; replies up to kMaxReplyBytes (service) or
// kMaxDownloadBytes (album page, cover). Service requests are plain GETs with no header of their own, their
// replies decoded from the charset they declare into GB18030; the album page and the
// cover are downloads (HTTP/1.0 with download()'s user agent), the page read as UTF-8.
// Many requests run at once: a slow one never holds back another.
//
// Errors: nothing throws. A failed request (no connection, time-out, error status where
// the reader needs a body, reply over the size limits of web/Limits.h, an address that is
// not a web address) gives the empty value of its result, which the caller treats as the
// program always has: an empty name, a song with empty fields, no lyrics, no picture.
#pragma once

#include "service/Endpoints.h"
#include "service/Song.h"
#include "text/Encoding.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sorvane::service {

class RadioClient
{
public:
    // Names one request; 0 never names one.
    using Ticket = std::uint64_t;
    // Runs a callable on the client's owning thread, later (never inside the call).
    using Post = std::function<void(std::function<void()>)>;

    RadioClient(Endpoints endpoints, Post post);
    ~RadioClient();
    RadioClient(const RadioClient &) = delete;
    RadioClient &operator=(const RadioClient &) = delete;

    const Endpoints &endpoints() const;

    // Channel information: the channel's name (parseChannelName), empty on failure.
    Ticket channelName(const text::GbString &channelId, std::function<void(text::GbString)> done);
    // A playlist of the channel: its first song (parseSong); every field empty on failure.
    Ticket firstSong(const text::GbString &channelId, std::function<void(Song)> done);
    // The lyric reply of a song, as LyricLookup reads it; empty on failure. Callers never
    // ask without a song id; an empty `sid` is answered empty without a request.
    Ticket lyrics(
        const text::GbString &sid, const text::GbString &ssid, std::function<void(text::GbString)> done);
    // The song page: the share link of the song (shareLink with parseShareChannelId).
    // When the page cannot be had the link is still made, with an empty channel id.
    Ticket shareLink(
        const text::GbString &sid, const text::GbString &ssid, std::function<void(std::string)> done);
    // The album page on the music site: the similar-songs channel id
    // (parseSimilarChannelId), empty on failure or when the album link leads off the site
    // (no request is made then) or a redirect leads off it (never followed).
    Ticket similarChannel(const text::GbString &albumLink, std::function<void(text::GbString)> done);
    // A cover picture's bytes (a download), empty on failure or when the address is not a
    // web address (isWebAddress of service/Urls.h; no request is made then).
    Ticket cover(const text::GbString &address, std::function<void(std::string)> done);

    // Aborts one request; see above. Unknown or finished tickets are ignored.
    void cancel(Ticket ticket);
    // Aborts every request in flight.
    void cancelAll();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace sorvane::service
