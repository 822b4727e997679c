/*
 * Turns a TransferSpec into options on a libcurl easy handle, runs it, and gathers what arrives
 * into a TransferReply. TransferSetup validates the address, resets the handle and sets every
 * option; its Sink receives the body and header lines through onBody and onHeader while the
 * transfer runs; finish() then reads the handle's status and addresses and moves the collected
 * data into the reply. The setup must stay alive from construction until finish() and its
 * destructor, because the handle points into its sink, error buffer and header list. The helpers
 * parse addresses with libcurl's URL API and read Content-Type and other header values
 * case-insensitively.
 */
#include "web/Curl.h"

#include "web/Limits.h"

#include <algorithm>
#include <cctype>

namespace sorvane::web::detail {

// What libcurl hands to the callbacks of one transfer.
struct TransferSetup::Sink
{
    // Body size limit copied from the spec; onBody refuses any chunk that would push body past it,
    // so body.size() never exceeds maxBody and the subtraction in onBody cannot wrap.
    std::size_t maxBody = 0;
    std::string body;
    // Set when onBody stopped the transfer, so finish() can report the size limit instead of
    // libcurl's generic write error.
    bool bodyTooBig = false;
    std::string statusLine;
    std::vector<std::string> headers;
    // Bytes of the current reply's header lines, counting two for each CR LF; reset with each new
    // status line.
    std::size_t headerBytes = 0;
    bool headersTooBig = false;
};

namespace {

struct UrlDeleter
{
    void operator()(CURLU *u) const { curl_url_cleanup(u); }
};

// Frees strings that curl_url_get hands out, which must go back through curl_free.
struct CharDeleter
{
    void operator()(char *p) const { curl_free(p); }
};

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    // The lambda takes unsigned char so bytes from 0x80 up reach std::tolower without being
    // negative.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(),
            [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string_view trim(std::string_view s)
{
    // Only spaces and tabs count as blanks, as in HTTP header syntax.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

using Sink = TransferSetup::Sink;

std::size_t onBody(char *data, std::size_t size, std::size_t count, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    const std::size_t len = size * count;
    // With maxBody 0, every non-empty chunk is refused. Returning fewer bytes than offered makes
    // libcurl end the transfer with a write error.
    if (len > sink->maxBody - sink->body.size()) {
        // Stop receiving now rather than holding a huge reply in memory.
        sink->bodyTooBig = true;
        return 0;
    }
    sink->body.append(data, len);
    return len;
}

std::size_t onHeader(char *data, std::size_t size, std::size_t count, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    const std::size_t len = size * count;
    std::string_view line(data, len);
    // libcurl passes each header line with its line ending, so the CR LF is dropped before the
    // line is stored or compared.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        // A new reply begins (after a redirect or an interim 1xx): only the last one counts.
        sink->statusLine = line;
        sink->headers.clear();
        sink->headerBytes = 0;
        return len;
    }
    // The blank line that ends a header block is accepted but not kept.
    if (line.empty())
        return len;
    // For example, "Content-Length: 5" adds 17 + 2 = 19 bytes.
    sink->headerBytes += line.size() + 2;
    if (sink->headerBytes > kMaxHeaderBytes) {
        sink->headersTooBig = true;
        return 0;
    }
    sink->headers.emplace_back(line);
    return len;
}

std::string reasonPhrase(std::string_view statusLine)
{
    // "HTTP/1.1 404 Not Found" gives "Not Found"; "HTTP/2 200", with no space after the code,
    // gives an empty phrase.
    const auto afterVersion = statusLine.find(' ');
    if (afterVersion == std::string_view::npos)
        return {};
    const auto afterCode = statusLine.find(' ', afterVersion + 1);
    if (afterCode == std::string_view::npos)
        return {};
    return std::string(statusLine.substr(afterCode + 1));
}

} // namespace

bool isWebUrl(std::string_view url)
{
    // The parser receives a NUL-terminated copy, so an embedded NUL would cut the address short;
    // such input is rejected outright instead.
    if (url.empty() || url.find('\0') != std::string_view::npos)
        return false;
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed)
        return false;
    const std::string text(url);
    if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return false;
    char *rawScheme = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &rawScheme, 0) != CURLUE_OK)
        return false;
    const std::unique_ptr<char, CharDeleter> scheme(rawScheme);
    // The comparison ignores case, so "HTTPS" is accepted as well as "https".
    return equalsIgnoreCase(scheme.get(), "http") || equalsIgnoreCase(scheme.get(), "https");
}

namespace {

// Scheme, host and port of a web address, each in lower case; empty when it is none.
std::string originKey(std::string_view url)
{
    if (!isWebUrl(url))
        return {};
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    const std::string text(url);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return {};
    std::string key;
    for (const CURLUPart part : { CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT }) {
        char *raw = nullptr;
        if (curl_url_get(parsed.get(), part, &raw, CURLU_DEFAULT_PORT) != CURLUE_OK)
            return {};
        const std::unique_ptr<char, CharDeleter> value(raw);
        for (const char *c = value.get(); *c; ++c)
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        key += '\n';
    }
    return key;
}

} // namespace

bool sameOrigin(std::string_view a, std::string_view b)
{
    const std::string key = originKey(a);
    // Two addresses that are not web addresses both give empty keys; the empty check keeps them
    // from matching.
    return !key.empty() && key == originKey(b);
}

std::string charsetOf(std::string_view contentType)
{
    std::string_view rest = contentType;
    while (!rest.empty()) {
        const auto semicolon = rest.find(';');
        // For `text/html; Charset="GBK"`, the first segment "text/html" has no '=' and is skipped,
        // and the second yields GBK once its quotes are stripped.
        const std::string_view param = trim(rest.substr(0, semicolon));
        rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
        const auto equals = param.find('=');
        if (equals == std::string_view::npos || !equalsIgnoreCase(trim(param.substr(0, equals)), "charset"))
            continue;
        std::string_view value = trim(param.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Only the first charset parameter counts; any later one is ignored.
        return std::string(trim(value));
    }
    return {};
}

std::string headerValue(const std::vector<std::string> &headerLines, std::string_view name)
{
    for (const std::string &line : headerLines) {
        const auto colon = line.find(':');
        if (colon == std::string::npos || !equalsIgnoreCase(std::string_view(line).substr(0, colon), name))
            continue;
        const auto value = line.find_first_not_of(" \t", colon + 1);
        // Leading blanks are skipped but trailing ones stay; a line with nothing after the colon
        // gives an empty value.
        return value == std::string::npos ? std::string() : line.substr(value);
    }
    return {};
}

TransferSpec plainGet(std::string url)
{
    TransferSpec spec;
    spec.url = std::move(url);
    spec.maxBodyBytes = kMaxReplyBytes;
    spec.connectTimeout = kConnectTimeout;
    spec.totalTimeout = kRequestTimeout;
    return spec;
}

TransferSpec downloadGet(std::string url)
{
    TransferSpec spec;
    spec.url = std::move(url);
    spec.http10 = true;
    spec.headers = { "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)", "Accept: */*" };
    spec.maxBodyBytes = kMaxDownloadBytes;
    spec.connectTimeout = kConnectTimeout;
    spec.totalTimeout = kRequestTimeout;
    return spec;
}

text::GbString replyText(const TransferReply &reply)
{
    return text::toGb(reply.body, charsetOf(headerValue(reply.headerLines, "Content-Type")));
}

std::optional<std::string> downloadedBody(TransferReply reply)
{
    // The reply is taken by value, so the body can be moved out without a copy.
    if (!reply.complete || reply.status < 200 || reply.status > 299)
        return std::nullopt;
    return std::move(reply.body);
}

TransferSetup::TransferSetup(CURL *easy, const TransferSpec &spec)
    : m_easy(easy)
    , m_sink(std::make_unique<Sink>())
{
    if (!easy) {
        m_error = "libcurl could not be started";
        return;
    }
    // Checked here as well as by libcurl's protocol list, so that a file:// or ftp://
    // address never reaches the transfer code at all.
    if (!isWebUrl(spec.url)) {
        m_error = "not an http or https address";
        // Clearing the handle pointer keeps the destructor from touching a handle on which nothing
        // was set.
        m_easy = nullptr;
        return;
    }
    // The reset comes only after the address has been checked, so a refused address leaves the
    // handle as it was.
    curl_easy_reset(easy);

    for (const std::string &line : spec.headers) {
        curl_slist *head = curl_slist_append(m_headers.get(), line.c_str());
        if (!head) {
            m_error = "out of memory";
            return;
        }
        (void)m_headers.release();
        m_headers.reset(head);
    }

    m_sink->maxBody = spec.maxBodyBytes;
    Sink *sink = m_sink.get();

    // The options that keep a transfer safe must all take, or nothing is sent.
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, spec.url.c_str()) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, spec.followRedirects ? 1L : 0L) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(spec.connectTimeout.count()))
            == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(spec.totalTimeout.count()))
            == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_WRITEDATA, sink) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_HEADERDATA, sink) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer) == CURLE_OK
        // The program reads Set-Cookie lines by their exact spelling, which HTTP/2 would
        // lower-case; HTTP/1.1 is also what the original client component speaks.
        && curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
               spec.http10 ? long(CURL_HTTP_VERSION_1_0) : long(CURL_HTTP_VERSION_1_1))
            == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_headers.get()) == CURLE_OK;

    // Fail at once when the announced length is over the limit (the write callback still
    // guards replies that announce none); a HEAD reply announces a body it never sends.
    if (ok && spec.method != "HEAD")
        ok = curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(spec.maxBodyBytes))
            == CURLE_OK;
    if (ok && spec.body) {
        // The size is set before the data, so libcurl copies exactly that many bytes, even when
        // the body holds NUL bytes; the copy also means spec may go away before the transfer runs.
        ok = curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(spec.body->size()))
                == CURLE_OK
            && curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, spec.body->c_str()) == CURLE_OK;
        // Post fields make the request a POST; any other method with a body, such as PUT, is named
        // through CURLOPT_CUSTOMREQUEST.
        if (ok && spec.method != "POST")
            ok = curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, spec.method.c_str()) == CURLE_OK;
    } else if (ok && spec.method == "HEAD") {
        ok = curl_easy_setopt(easy, CURLOPT_NOBODY, 1L) == CURLE_OK;
    } else if (ok && spec.method != "GET") {
        // For example, a DELETE without a body. A GET needs nothing, since it is libcurl's default
        // after the reset.
        ok = curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, spec.method.c_str()) == CURLE_OK;
    }

    if (ok && spec.proxyMode == ProxyMode::Direct) {
        // An empty proxy string turns off every proxy, including those libcurl would take from the
        // environment; FromEnvironment sets nothing and leaves that to libcurl.
        ok = curl_easy_setopt(easy, CURLOPT_PROXY, "") == CURLE_OK;
    } else if (ok && spec.proxyMode == ProxyMode::Named) {
        ok = curl_easy_setopt(easy, CURLOPT_PROXY, spec.proxy.c_str()) == CURLE_OK
            && curl_easy_setopt(easy, CURLOPT_NOPROXY, spec.noProxy.c_str()) == CURLE_OK;
    }
    if (ok && spec.serverLogin) {
        ok = curl_easy_setopt(easy, CURLOPT_USERNAME, spec.serverLogin->first.c_str()) == CURLE_OK
            && curl_easy_setopt(easy, CURLOPT_PASSWORD, spec.serverLogin->second.c_str()) == CURLE_OK
            && curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_ANY) == CURLE_OK;
    }
    if (ok && spec.proxyLogin) {
        ok = curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, spec.proxyLogin->first.c_str()) == CURLE_OK
            && curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, spec.proxyLogin->second.c_str()) == CURLE_OK
            && curl_easy_setopt(easy, CURLOPT_PROXYAUTH, CURLAUTH_ANY) == CURLE_OK;
    }
    if (!ok)
        m_error = "libcurl refused an option";
}

TransferSetup::~TransferSetup()
{
    if (!m_easy)
        return;
    // The buffer, the sink and the header list die with this object; the handle lives on.
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, nullptr);
    // Only the data pointers are cleared; the callback functions stay set but are never called
    // without a sink.
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, nullptr);
}

TransferReply TransferSetup::finish(CURLcode result)
{
    TransferReply reply;
    // A setup error comes first: no transfer ran, so the result code means nothing here.
    if (!m_error.empty()) {
        reply.error = m_error;
        return reply;
    }
    Sink &sink = *m_sink;
    if (result != CURLE_OK) {
        // Both callbacks refuse data by returning 0, which libcurl reports as a write error; the
        // sink flags are checked first so the reply can name the real cause.
        // CURLE_FILESIZE_EXCEEDED is the early refusal by the announced length.
        if (sink.bodyTooBig || result == CURLE_FILESIZE_EXCEEDED)
            reply.error = "reply body over the size limit";
        else if (sink.headersTooBig)
            reply.error = "reply headers over the size limit";
        else
            reply.error = m_errorBuffer[0] ? m_errorBuffer : curl_easy_strerror(result);
        return reply;
    }
    long status = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    // A transfer can end without error yet with no status, for example when no HTTP reply was
    // received; that is reported as a failure.
    if (status <= 0) {
        reply.error = "no HTTP reply";
        return reply;
    }
    char *effective = nullptr;
    if (curl_easy_getinfo(m_easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        reply.effectiveUrl = effective;
    char *redirect = nullptr;
    // libcurl fills this only when a redirect was not followed, so redirectUrl stays empty
    // otherwise.
    if (curl_easy_getinfo(m_easy, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
        reply.redirectUrl = redirect;
    reply.complete = true;
    reply.status = status;
    reply.statusText = reasonPhrase(sink.statusLine);
    reply.headerLines = std::move(sink.headers);
    reply.body = std::move(sink.body);
    return reply;
}

TransferReply perform(CURL *easy, const TransferSpec &spec)
{
    TransferSetup setup(easy, spec);
    if (!setup.error().empty())
        return setup.finish(CURLE_OK);
    return setup.finish(curl_easy_perform(easy));
}

} // namespace sorvane::web::detail
