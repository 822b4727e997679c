/*
 * Sends one HTTP request at a time through libcurl: open() picks the method and address, the
 * setters fill State, and send() blocks in detail::perform until the reply is in. The ready state
 * moves from Uninitialized through Opened to Completed, and each real change reaches the handler
 * set with setOnReadyStateChange. State holds settings kept across requests (easy handle, cookie
 * store, time-outs, proxy, handler) beside the current request and reply, which open() and abort()
 * clear. The reply readers and cookie helpers all read the last reply.
 */
#include "web/HttpRequest.h"

#include "web/Curl.h"
#include "web/Limits.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <utility>
#include <vector>

namespace sorvane::web {

namespace {

// Accepts letters, digits and the listed punctuation only, and rejects the empty string: "GET"
// passes, while "GET X" fails on the space. This keeps a method or header name from carrying
// spaces or line breaks into the request.
bool isToken(std::string_view s)
{
    constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return !s.empty() && std::all_of(s.begin(), s.end(), [&](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || extra.find(c) != std::string_view::npos;
    });
}

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    // The length check comes first so that std::equal never reads past the end of b; "Accept" and
    // "accept" match.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(),
            [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The sum of the parts, or nothing when one of them sets no limit.
std::optional<long> limitOf(std::initializer_list<long> parts)
{
    // Example: {1000, 2000} gives 3000, while {5000, 0} gives nothing because 0 means no limit.
    // Each part is capped at 1 << 40 ms, which keeps a sum of a few parts far inside a 64-bit
    // long.
    long total = 0;
    for (long part : parts) {
        if (part <= 0)
            return std::nullopt;
        total += std::min(part, 1L << 40);
    }
    return total;
}

} // namespace

// Kept behind a pointer so that the header names none of the libcurl types.
struct HttpRequest::State
{
    detail::EasyHandle easy;
    CookieStore cookies;
    std::chrono::milliseconds connectTimeout = kConnectTimeout;
    std::chrono::milliseconds requestTimeout = kRequestTimeout;
    detail::ProxyMode proxyMode = detail::ProxyMode::FromEnvironment;
    std::string proxy;
    std::string noProxy;
    std::function<void(int)> onReadyStateChange;

    // The current request and its reply.
    int readyState = Uninitialized;
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::pair<std::string, std::string>> serverLogin;
    std::optional<std::pair<std::string, std::string>> proxyLogin;
    detail::TransferReply reply;
    std::string error;

    // Leaves the easy handle, cookies, time-outs, proxy and handler alone, so those carry over to
    // the next open(). Logins are cleared, so they must be set again after each open().
    void forgetRequest()
    {
        method.clear();
        url.clear();
        headers.clear();
        serverLogin.reset();
        proxyLogin.reset();
        reply = {};
        error.clear();
    }
};

HttpRequest::HttpRequest()
    : m_state(std::make_unique<State>())
{
}

HttpRequest::~HttpRequest() = default;

void HttpRequest::setReadyState(int state)
{
    // Setting the state it already has calls no handler; abort() on a fresh object therefore stays
    // silent.
    if (m_state->readyState == state)
        return;
    m_state->readyState = state;
    if (m_state->onReadyStateChange)
        m_state->onReadyStateChange(state);
}

bool HttpRequest::open(std::string_view method, std::string_view url)
{
    // The old request goes even when this open fails, so headers and logins from before never
    // reach a later send. After a failure the state is Uninitialized, and send() keeps this error
    // text.
    m_state->forgetRequest();
    if (!isToken(method) || !detail::isWebUrl(url)) {
        m_state->error = "not an http or https request";
        setReadyState(Uninitialized);
        return false;
    }
    m_state->method = method;
    m_state->url = url;
    setReadyState(Opened);
    return true;
}

bool HttpRequest::setRequestHeader(std::string_view name, std::string_view value)
{
    // Headers are taken only between open() and send(). CR, LF and NUL are refused so that a value
    // cannot begin a header line of its own.
    if (m_state->readyState != Opened || !isToken(name)
        || value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return false;
    auto &headers = m_state->headers;
    // Names match without regard to case, so "accept" replaces an earlier "Accept" in place and
    // keeps the first spelling and position.
    const auto same = std::find_if(headers.begin(), headers.end(),
        [&](const auto &header) { return equalsIgnoreCase(header.first, name); });
    if (value.empty()) {
        if (same != headers.end())
            headers.erase(same);
    } else if (same != headers.end()) {
        same->second = value;
    } else {
        headers.emplace_back(name, value);
    }
    return true;
}

void HttpRequest::setDefaultHeaders(std::string_view referer)
{
    setRequestHeader("Accept", "*/*");
    setRequestHeader("Accept-Language", "zh_cn");
    // An empty referer removes any Referer header set before. None of these calls has any effect
    // before open(), since the header setter refuses them.
    setRequestHeader("Referer", referer);
    setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
}

void HttpRequest::setCredentials(std::string_view user, std::string_view password, CredentialsFor target)
{
    // Must come after open(), because open() clears both logins.
    auto login = std::make_pair(std::string(user), std::string(password));
    if (target == CredentialsFor::Proxy)
        m_state->proxyLogin = std::move(login);
    else
        m_state->serverLogin = std::move(login);
}

void HttpRequest::setProxy(ProxySetting setting, std::string_view server, std::string_view bypass)
{
    switch (setting) {
    case ProxySetting::Direct:
        m_state->proxyMode = detail::ProxyMode::Direct;
        break;
    case ProxySetting::Named:
        m_state->proxyMode = detail::ProxyMode::Named;
        break;
    // Any setting other than Direct or Named falls back to the proxy given by the environment.
    default:
        m_state->proxyMode = detail::ProxyMode::FromEnvironment;
        break;
    }
    // The server and the bypass list are stored whatever the mode, and they last across requests.
    m_state->proxy = server;
    m_state->noProxy = bypass;
    // Example: "a.lan;b.lan" becomes "a.lan,b.lan", the comma list that libcurl's no-proxy option
    // takes.
    std::replace(m_state->noProxy.begin(), m_state->noProxy.end(), ';', ',');
}

void HttpRequest::setTimeouts(long resolveMs, long connectMs, long sendMs, long receiveMs)
{
    using std::chrono::milliseconds;
    // Each call starts again from the defaults, so limits from an earlier call never linger.
    m_state->connectTimeout = kConnectTimeout;
    m_state->requestTimeout = kRequestTimeout;
    // Example: (1000, 2000, 3000, 4000) caps the connect phase at 3000 ms and the whole request at
    // 10000 ms, each no higher than its default. With (0, 2000, 3000, 4000) both limits keep their
    // defaults, because a part of 0 means no limit.
    if (const auto connect = limitOf({ resolveMs, connectMs }))
        m_state->connectTimeout = std::min(kConnectTimeout, milliseconds(*connect));
    if (const auto whole = limitOf({ resolveMs, connectMs, sendMs, receiveMs }))
        m_state->requestTimeout = std::min(kRequestTimeout, milliseconds(*whole));
}

bool HttpRequest::send()
{
    return doSend(std::nullopt);
}

bool HttpRequest::send(std::string_view body)
{
    return doSend(std::string(body));
}

bool HttpRequest::doSend(std::optional<std::string> body)
{
    State &s = *m_state;
    if (s.readyState != Opened) {
        if (s.error.empty())
            s.error = "send without an open request";
        return false;
    }
    if (!s.easy)
        s.easy.reset(curl_easy_init());

    detail::TransferSpec spec = detail::plainGet(s.url);
    spec.method = s.method;
    // send() passes no body, while send("") passes an empty one; perform may treat the two
    // differently.
    spec.body = std::move(body);
    for (const auto &[name, value] : s.headers)
        spec.headers.push_back(name + ": " + value);
    spec.connectTimeout = s.connectTimeout;
    spec.totalTimeout = s.requestTimeout;
    spec.proxyMode = s.proxyMode;
    spec.proxy = s.proxy;
    spec.noProxy = s.noProxy;
    spec.serverLogin = s.serverLogin;
    spec.proxyLogin = s.proxyLogin;

    s.reply = detail::perform(s.easy.get(), spec);
    s.error = s.reply.error;
    // The state becomes Completed even when the transfer failed; the return value tells which.
    // Sending again needs a new open().
    setReadyState(Completed);
    return s.reply.complete;
}

bool HttpRequest::waitForResponse(int) const
{
    // send() has already blocked until the end, so the time-out argument is unused; this is true
    // only after a send.
    return m_state->readyState == Completed;
}

void HttpRequest::abort()
{
    m_state->forgetRequest();
    setReadyState(Uninitialized);
}

int HttpRequest::readyState() const
{
    return m_state->readyState;
}

void HttpRequest::setOnReadyStateChange(std::function<void(int)> handler)
{
    m_state->onReadyStateChange = std::move(handler);
}

long HttpRequest::status() const
{
    return m_state->reply.status;
}

text::GbString HttpRequest::statusText() const
{
    return m_state->reply.statusText;
}

text::GbString HttpRequest::responseText() const
{
    return detail::replyText(m_state->reply);
}

const std::string &HttpRequest::responseBody() const
{
    return m_state->reply.body;
}

text::GbString HttpRequest::getResponseHeader(std::string_view name) const
{
    return detail::headerValue(m_state->reply.headerLines, name);
}

text::GbString HttpRequest::getAllResponseHeaders() const
{
    // Each stored header line gets a CRLF back; with no reply the result is empty.
    text::GbString all;
    for (const std::string &line : m_state->reply.headerLines) {
        all += line;
        all += "\r\n";
    }
    return all;
}

text::GbString HttpRequest::url() const
{
    // After a completed transfer this is the address libcurl ended on, following any redirects.
    // Otherwise it is the address given to open(), which is empty after a failed open or an abort.
    return m_state->reply.complete ? m_state->reply.effectiveUrl : m_state->url;
}

std::string HttpRequest::errorText() const
{
    return m_state->error;
}

text::GbString HttpRequest::getCookie(std::string_view name) const
{
    // Reads only the Set-Cookie lines of the last reply. updateCookies merges them into the store
    // that lasts across requests.
    return cookieFromHeaders(getAllResponseHeaders(), name);
}

text::GbString HttpRequest::cookieLines() const
{
    return setCookieLines(getAllResponseHeaders());
}

text::GbString HttpRequest::updateCookies()
{
    m_state->cookies.merge(getAllResponseHeaders());
    return m_state->cookies.text();
}

bool HttpRequest::sendCookies()
{
    // Fails unless a request is open. An empty store removes the Cookie header.
    return setRequestHeader("Cookie", m_state->cookies.text());
}

const text::GbString &HttpRequest::cookieStore() const
{
    return m_state->cookies.text();
}

} // namespace sorvane::web
