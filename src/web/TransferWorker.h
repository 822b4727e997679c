// Many web transfers at once on one thread of their own (libcurl's multi interface), under
// the same rules as HttpRequest and download(): http and https only (redirects too), TLS
// verified, at most kMaxRedirects redirects, the time-outs and size limits of
// web/Limits.h.
//
// Threads: the object starts its worker thread on construction; every public member may
// be called from any thread. Each transfer's `done` runs on the worker thread, at most
// once, and is destroyed there (or inside abort/abortAll/the destructor for a transfer
// the worker had not yet taken up). A `done` must not block: every other transfer waits
// while it runs. It may call start functions and abort of this object.
// The object sets libcurl up for itself (it holds a CurlGlobal).
//
// Errors: nothing throws. A failed transfer (not an http or https address, which never
// makes a connection; no connection; time-out; TLS error; too many redirects; a reply over
// the size limit; a status outside 200–299) gives std::nullopt to its `done`.
#pragma once

#include "text/Encoding.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sorvane::web {

class TransferWorker
{
public:
    // Names one transfer; 0 never names one. Ids grow with each start.
    using Id = std::uint64_t;
    using TextDone = std::function<void(std::optional<text::GbString> text)>;
    using BytesDone = std::function<void(std::optional<std::string> bytes)>;
    // Where a download follows redirects: to any http or https address, or only to the
    // scheme, host and port it started on (a redirect elsewhere is a failure, and that
    // address is never contacted).
    enum class Redirects { Anywhere, SameSite };

    TransferWorker();
    // Aborts every transfer and joins the worker: returns within a few milliseconds
    // whatever the network does (libcurl's name resolver thread, if one runs, is left
    // to end by itself).
    ~TransferWorker();
    TransferWorker(const TransferWorker &) = delete;
    TransferWorker &operator=(const TransferWorker &) = delete;

    // A GET as HttpRequest sends it when the caller sets nothing (no header of its own, a
    // body up to kMaxReplyBytes); `done` gets the body decoded as
    // HttpRequest::responseText() decodes it.
    Id getText(std::string url, TextDone done);
    // The GET of download() (HTTP/1.0, its user agent and Accept lines, a body up to
    // kMaxDownloadBytes); `done` gets the body's bytes.
    Id download(std::string url, BytesDone done, Redirects redirects = Redirects::Anywhere);

    // Stops the transfer. Once abort() has returned its `done` never starts (one already
    // running on the worker thread finishes). Unknown or finished ids are ignored.
    void abort(Id id);
    // Aborts every transfer started before the call, as abort() does.
    void abortAll();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace sorvane::web
