// One libcurl transfer under the program's rules: http and https only (redirects too),
// TLS verified against the system's CAs, bounded redirects, time-outs and sizes. Used by
// HttpRequest, download() and TransferWorker; not part of the library's interface.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/Encoding.h"

#include <curl/curl.h>

namespace sorvane::web::detail {

struct EasyDeleter
{
    void operator()(CURL *h) const { curl_easy_cleanup(h); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct MultiDeleter
{
    void operator()(CURLM *m) const { curl_multi_cleanup(m); }
};
// Remove every easy handle before the multi handle goes.
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;

struct SlistDeleter
{
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// True for an absolute http:// or https:// address that libcurl can parse.
bool isWebUrl(std::string_view url);

// True when both are web addresses (see isWebUrl) with the same scheme, host and port
// (the scheme's default when none is given), in any case.
bool sameOrigin(std::string_view a, std::string_view b);

// The character set a Content-Type value names in its "charset" parameter (any case,
// quoted or not); empty when it names none.
std::string charsetOf(std::string_view contentType);

enum class ProxyMode { FromEnvironment, Direct, Named };

struct TransferSpec
{
    std::string url;
    std::string method = "GET";
    std::optional<std::string> body;
    std::vector<std::string> headers; // whole "Name: value" lines
    bool http10 = false;
    // Off: a redirect reply is the reply, with the address it names in redirectUrl.
    bool followRedirects = true;
    std::size_t maxBodyBytes = 0;
    std::chrono::milliseconds connectTimeout { 0 };
    std::chrono::milliseconds totalTimeout { 0 };
    ProxyMode proxyMode = ProxyMode::FromEnvironment;
    std::string proxy;
    std::string noProxy;
    std::optional<std::pair<std::string, std::string>> serverLogin;
    std::optional<std::pair<std::string, std::string>> proxyLogin;
};

struct TransferReply
{
    bool complete = false; // a whole reply arrived (any status)
    long status = 0;
    std::string statusText; // reason phrase of the final reply
    std::vector<std::string> headerLines; // final reply's headers, no status line, no CR LF
    std::string body;
    std::string effectiveUrl; // after redirects
    std::string redirectUrl; // absolute; a redirect not followed (followRedirects off)
    std::string error; // why the transfer failed; empty when complete
};

// The value of the first header line named `name` (any case), without the name, colon
// and leading blanks; empty when there is none.
std::string headerValue(const std::vector<std::string> &headerLines, std::string_view name);

// A GET of `url` as HttpRequest sends it when the caller sets nothing: no header of its
// own, the time-outs of web/Limits.h, a body of up to kMaxReplyBytes.
TransferSpec plainGet(std::string url);
// The GET of download(): an HTTP/1.0 request line with the user agent and Accept lines,
// the time-outs of web/Limits.h, a body of up to kMaxDownloadBytes.
TransferSpec downloadGet(std::string url);

// The body as text: decoded from the charset its Content-Type declares (UTF-8 when none
// or unknown) into GB18030. Empty for a failed transfer.
text::GbString replyText(const TransferReply &reply);
// The body of a complete reply with a 2xx status; nullopt otherwise.
std::optional<std::string> downloadedBody(TransferReply reply);

// The options of one transfer set on an easy handle, and what its callbacks collect.
// The object must outlive the transfer on `easy` and `easy` must outlive the object.
// Not copyable or movable: libcurl holds pointers into it.
class TransferSetup
{
public:
    // Resets `easy` (its connections stay for reuse, no option of an earlier transfer
    // leaks in) and sets every option of `spec`. On failure nothing may be sent: error()
    // says why.
    TransferSetup(CURL *easy, const TransferSpec &spec);
    // Takes the pointers into this object back from the handle.
    ~TransferSetup();
    TransferSetup(const TransferSetup &) = delete;
    TransferSetup &operator=(const TransferSetup &) = delete;

    // Why the options could not be set; empty when the transfer may run.
    const std::string &error() const { return m_error; }
    // The reply once the transfer on the handle ended with `result` (what
    // curl_easy_perform returned, or the CURLMSG_DONE result of a multi transfer).
    TransferReply finish(CURLcode result);

    struct Sink;

private:
    CURL *m_easy;
    HeaderList m_headers;
    std::unique_ptr<Sink> m_sink;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    std::string m_error;
};

// Runs the transfer on `easy` (see TransferSetup) and blocks until it ends. A failed
// transfer gives complete == false, status 0 and no headers or body.
TransferReply perform(CURL *easy, const TransferSpec &spec);

} // namespace sorvane::web::detail
