#include "station/Station.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "station/GuardedServer.h"
#include "station/Replies.h"
#include "station/SongSource.h"

namespace sorvane::station {

namespace {

// The log keeps only this many of the latest records; record drops the oldest beyond it.
constexpr size_t kMaxLog = 10000;
constexpr std::string_view kJson = "application/json; charset=utf-8";
constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kText = "text/plain; charset=utf-8";

// What route produces for one request: status, body and content type, or a file on disk that
// replaces the body when set.
struct Reply
{
    Reply(int s, std::string b, std::string type)
        : status(s)
        , body(std::move(b))
        , contentType(std::move(type))
    {
    }

    int status = 200;
    std::string body;
    std::string contentType;
    std::filesystem::path file; // sent instead of body when set
    std::uintmax_t fileSize = 0;
};

// Reads a file served from disk at any offset, from the server's threads.
class FileReader
{
public:
    // A failed open leaves m_fd at -1, which ok() reports; O_CLOEXEC keeps the descriptor out of
    // child processes.
    explicit FileReader(const std::filesystem::path &path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~FileReader()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Copies are deleted because two copies would both close the same descriptor.
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

    bool ok() const { return m_fd >= 0; }
    // Bytes read at offset, 0 at the end or on an error.
    size_t read(size_t offset, char *buffer, size_t length) const
    {
        // pread takes its own offset and leaves the descriptor's position alone, so one shared
        // reader can answer provider calls for any range in any order.
        const ssize_t got = ::pread(m_fd, buffer, length, static_cast<off_t>(offset));
        return got > 0 ? static_cast<size_t>(got) : 0;
    }

private:
    int m_fd;
};

// The whole file, for the faults that rewrite a body; empty when it cannot be read.
std::string readWhole(const std::filesystem::path &path, std::uintmax_t size)
{
    FileReader file(path);
    // The buffer is capped at 256 << 20 = 268435456 bytes, whatever size the caller gives.
    std::string out(static_cast<size_t>(std::min<std::uintmax_t>(size, 256u << 20)), '\0');
    size_t done = 0;
    // Stops at the first zero read; the resize then trims to what was read, so a file that shrank
    // yields a shorter body.
    while (file.ok() && done < out.size()) {
        const size_t got = file.read(done, out.data() + done, out.size() - done);
        if (got == 0)
            break;
        done += got;
    }
    out.resize(done);
    return out;
}

Reply json(std::string body)
{
    return { 200, std::move(body), std::string(kJson) };
}
Reply html(std::string body)
{
    return { 200, std::move(body), std::string(kHtml) };
}
Reply notFound()
{
    return { 404, "<html><body><h1>404 Not Found</h1></body></html>\n", std::string(kHtml) };
}

std::optional<int> parseInt(const std::string &text, int low, int high)
{
    // At most 9 characters keeps every accepted number within int: the largest is 999999999.
    // strtol skips leading spaces and takes a sign, so " 7" is 7, while "12x" fails because end
    // stops at 'x' and "-5" fails a low of 0.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < low || v > high)
        return std::nullopt;
    return static_cast<int>(v);
}

// Closes our end of the connection a request came in on (remotePort), or of every
// connection to the station (remotePort -1), so the client gets nothing more.
// cpp-httplib hands handlers no socket, so sockets are found among the process's
// descriptors by their ports. Returns how many were closed.
int shutDownConnections(int localPort, int remotePort)
{
    // Linux's per-process descriptor directory; entries such as "." fail the number check below,
    // and the directory's own descriptor fails getsockname.
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return 0;
    int closed = 0;
    while (const dirent *entry = readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || end == entry->d_name)
            continue;
        // Only IPv4 sockets on the station's local port match. The listening socket shares that
        // port but has no peer, so getpeername fails and it is never shut down, even for
        // remotePort -1.
        sockaddr_in local {}, peer {};
        socklen_t length = sizeof local;
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr *>(&local), &length) != 0
            || local.sin_family != AF_INET || ntohs(local.sin_port) != localPort)
            continue;
        length = sizeof peer;
        if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr *>(&peer), &length) != 0
            || (remotePort >= 0 && ntohs(peer.sin_port) != remotePort))
            continue;
        ::shutdown(static_cast<int>(fd), SHUT_RDWR);
        ++closed;
        // A local and remote port pair names one connection, so the search ends at its first
        // match.
        if (remotePort >= 0)
            break;
    }
    closedir(dir);
    return closed;
}

std::string garbage(size_t length, uint64_t seed)
{
    // Junk that looks like nothing the client reads: control bytes, broken UTF-8,
    // stray quotes and brackets.
    std::string out(length, '\0');
    // A xorshift sequence seeded from the request number: each request gets different bytes, and
    // the same number always gets the same bytes.
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (auto &c : out) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        c = static_cast<char>(x & 0xFF);
    }
    return out;
}

int clampDelay(std::chrono::milliseconds delay)
{
    // Negative delays become 0 and larger ones kMaxDelayMs.
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(delay.count(), 0, kMaxDelayMs));
}

// Exactly `length` bytes of valid UTF-8: `unit` repeated, its last incomplete copy
// cut at a character and made up with dots. Holds nothing a JSON string must escape.
std::string filler(size_t length, std::string_view unit)
{
    std::string out;
    out.reserve(length);
    // Example: length 6, unit "很x" (4 bytes) gives one whole copy; the next character needs 3
    // bytes and 4 + 3 > 6, so two dots finish it: "很x..".
    while (out.size() + unit.size() <= length)
        out += unit;
    for (size_t i = 0; i < unit.size() && out.size() < length;) {
        size_t width = 1;
        // The character's width comes from its lead byte: from 0xF0 four bytes, from 0xE0 three,
        // from 0xC0 two, else one.
        const auto lead = static_cast<unsigned char>(unit[i]);
        if (lead >= 0xF0)
            width = 4;
        else if (lead >= 0xE0)
            width = 3;
        else if (lead >= 0xC0)
            width = 2;
        if (out.size() + width > length)
            break;
        out.append(unit.substr(i, width));
        i += width;
    }
    out.append(length - out.size(), '.');
    return out;
}

// Where the JSON string value of `key` begins and ends (after its opening quote, at its
// closing quote), the first occurrence of the key only; nothing when it is missing.
std::optional<std::pair<size_t, size_t>> jsonValueSpan(const std::string &json, std::string_view key)
{
    // The marker needs a string value right after the colon with no spaces, which is how Replies
    // writes JSON. The quote before the key keeps "albumtitle" from matching "title".
    const std::string marker = "\"" + std::string(key) + "\":\"";
    const size_t begin = json.find(marker);
    if (begin == std::string::npos)
        return std::nullopt;
    const size_t start = begin + marker.size();
    for (size_t i = start; i < json.size(); ++i) {
        // A backslash skips the next byte, so an escaped quote inside the value does not end it.
        if (json[i] == '\\')
            ++i;
        else if (json[i] == '"')
            return std::make_pair(start, i);
    }
    return std::nullopt;
}

// The hostile replies that keep the reply's shape (see FaultKind).
void makeHostile(FaultKind kind, size_t length, std::string &body)
{
    // A body without the key is left unchanged. In a playlist only the first song's title or lyric
    // changes, since jsonValueSpan finds the first occurrence only.
    switch (kind) {
    case FaultKind::LongTitle:
        if (const auto span = jsonValueSpan(body, "title"))
            body.replace(span->first, span->second - span->first, filler(length, "很长的歌名 long title "));
        break;
    case FaultKind::LongLyric:
        if (const auto span = jsonValueSpan(body, "lyric")) {
            std::string line;
            // Ten time tags, [00:00.00] through [00:09.00], before one long line of lyric text.
            for (int second = 0; second < 10; ++second)
                line += "[00:0" + std::to_string(second) + ".00]";
            // The service's line break inside the JSON value: backslash r backslash n.
            line += filler(length, "很长的一行歌词 long lyric line ") + "\\r\\n";
            // Inserted at the value's start, so the original lyric follows the long line.
            body.insert(span->first, line);
        }
        break;
    case FaultKind::Padded:
        // Prepended before the whole body, whatever its type.
        body.insert(0, filler(length, "<p>填充 padding padding padding</p>\n"));
        break;
    default:
        break;
    }
}

} // namespace

// Example: "GET /j/v2/lyric?sid=1 200 [delay]"; the bracket appears only when a fault or stop was
// recorded.
std::string RequestRecord::line() const
{
    std::string out = method + " " + target + " " + std::to_string(status);
    if (!fault.empty())
        out += " [" + fault + "]";
    return out;
}

struct Station::Impl
{
    std::shared_ptr<SongSource> source;
    StationOptions options;
    GuardedServer server;
    std::thread thread;
    // Set by start and read by handler threads through base().
    std::atomic<int> port { 0 };
    // Written by control requests and setDelay, read by every handler.
    std::atomic<int> delayMs { 0 };
    FaultList faults;

    std::mutex mutex; // guards what follows
    std::condition_variable wake;
    bool stopping = false;
    std::deque<RequestRecord> log;
    uint64_t served = 0;

    Impl(std::shared_ptr<SongSource> s, StationOptions o)
        : source(std::move(s))
        , options(std::move(o))
        , server(options.limits)
    {
        delayMs = clampDelay(options.delay);
        // The ".*" pattern routes every GET path to handle; the server registers no other method.
        server.Get(".*", [this](const httplib::Request &req, httplib::Response &res) { handle(req, res); });
        // Headers and body go out in separate writes; without this each reply waits for
        // the client's delayed acknowledgement (about 40 ms on loopback).
        server.set_tcp_nodelay(true);
        // cpp-httplib's default adds SO_REUSEPORT, which lets a second station share a
        // port that is in use instead of failing.
        server.set_socket_options([](socket_t sock) {
            // Only SO_REUSEADDR, so a restart can rebind soon after a stop while a port in use
            // still fails to bind.
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
    }

    // Replies embed absolute addresses, so the port must be known before requests are answered.
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port.load()); }

    // Waits unless the station stops first; false when it does.
    bool sleep(int ms)
    {
        std::unique_lock lock(mutex);
        // wait_for returns true when stopping became set, so sleep is false then; with stopping
        // unset, sleep(0) returns true at once.
        return !wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }

    // The raw pointers stay valid only while songs holds them; route keeps its vector alive until
    // the reply is built.
    static std::vector<const Song *> raw(const std::vector<SongPtr> &songs)
    {
        std::vector<const Song *> out;
        for (const auto &song : songs)
            out.push_back(song.get());
        return out;
    }

    Reply route(const httplib::Request &req)
    {
        const std::string &path = req.path;
        if (path == "/j/v2/channel_info") {
            const std::string id = req.get_param_value("id");
            // The name comes from the source, so a library's channels are named by the library and
            // not by the fixed table.
            return json(channelInfoReply(id, source->channelName(id), base()));
        }
        if (path == "/j/v2/playlist") {
            if (!req.has_param("channel"))
                return { 400, R"({"r":1,"err":"missing channel"})", std::string(kJson) };
            const auto songs = source->nextSongs(req.get_param_value("channel"));
            return json(playlistReply(raw(songs), base()));
        }
        if (path == "/j/v2/lyric") {
            const SongPtr song = source->findSid(req.get_param_value("sid"));
            // Both sid and ssid must match; otherwise the reply is the plain-text kNoLyricReply
            // with status 200, not JSON.
            if (!song || song->ssid != req.get_param_value("ssid"))
                return { 200, std::string(kNoLyricReply), std::string(kText) };
            return json(lyricReply(*song, source->lyric(*song)));
        }
        if (path.starts_with("/j/v2/song/")) {
            // /j/v2/song/<sid>g<ssid>/
            std::string_view id = std::string_view(path).substr(11);
            if (id.ends_with('/'))
                id.remove_suffix(1);
            const auto g = id.find('g');
            const SongPtr song = g == std::string_view::npos ? nullptr : source->findSid(id.substr(0, g));
            if (!song || song->ssid != id.substr(g + 1))
                return { 404, R"({"r":1,"err":"song not found"})", std::string(kJson) };
            const std::string name = source->channelName(song->channel).value_or(song->artist);
            return json(songPageReply(*song, name, base()));
        }
        if (path.starts_with("/channel/")) {
            // 9 is the length of "/channel/"; the rest, slashes included, is the id.
            const std::string id = path.substr(9);
            const SongPtr start = source->findSid(req.get_param_value("start"));
            return html(channelPage(id, source->channelName(id).value_or(id), start.get()));
        }
        if (path.starts_with("/audio/") || path.starts_with("/cover/")) {
            // Both prefixes are 7 characters, so path[1] tells them apart and the file name starts
            // at 7. Example: "/cover/42.jpg" looks up sid "42"; rfind splits "1.2.mp3" into "1.2"
            // and "mp3".
            const bool audio = path[1] == 'a';
            const std::string_view name = std::string_view(path).substr(7);
            const auto dot = name.rfind('.');
            const SongPtr song
                = dot == std::string_view::npos ? nullptr : source->findSid(name.substr(0, dot));
            if (!song)
                return notFound();
            auto media = audio ? source->audio(*song) : source->cover(*song);
            // The asked extension must equal the media's exactly, so "/cover/42.JPG" gets 404.
            if (!media || name.substr(dot + 1) != media->ext)
                return notFound();
            // For on-disk media bytes is empty, and the file and its size replace it.
            Reply reply(200, std::move(media->bytes), contentTypeOf(media->ext));
            reply.file = std::move(media->file);
            reply.fileSize = media->size;
            return reply;
        }
        if (path.starts_with("/music/")) {
            // 6 keeps the leading slash: "/music/subject/7" becomes "/subject/7", retried as
            // "/subject/7/" when nothing matches.
            std::string album = path.substr(6);
            auto songs = source->albumSongs(album);
            if (songs.empty() && !album.ends_with('/'))
                songs = source->albumSongs(album + "/");
            if (songs.empty() || !album.starts_with("/subject/"))
                return notFound();
            return html(albumPage(raw(songs), base()));
        }
        if (path == "/")
            return { 200, "sorvane station\n", std::string(kText) };
        return notFound();
    }

    Reply control(const httplib::Request &req)
    {
        const std::string &path = req.path;
        if (path == "/_station/fault") {
            Fault fault;
            fault.pathPrefix = req.get_param_value("path");
            const auto kind = faultKindFromName(req.get_param_value("kind"));
            if (!kind)
                return { 400,
                    "kind must be delay, status, drop, truncate, garbage, ff, long-title, long-lyric "
                    "or padded\n",
                    std::string(kText) };
            fault.kind = *kind;
            if (req.has_param("value")) {
                // Each kind has its own highest value; a value of 0 stays allowed and later means
                // the kind's default.
                const int most = maxFaultValue(fault.kind);
                const auto value = parseInt(req.get_param_value("value"), 0, most);
                if (!value)
                    return { 400, "value must be a number from 0 to " + std::to_string(most) + "\n",
                        std::string(kText) };
                fault.value = *value;
            }
            // Status 0 means the default status, so only a nonzero value is checked against
            // 100..599.
            if (fault.kind == FaultKind::Status && fault.value != 0
                && (fault.value < 100 || fault.value > 599))
                return { 400, "a status must lie in 100..599\n", std::string(kText) };
            if (req.has_param("count")) {
                const auto count = parseInt(req.get_param_value("count"), 1, 1000000);
                if (!count)
                    return { 400, "count must be a number from 1 on\n", std::string(kText) };
                fault.count = *count;
            }
            // add refuses once kMaxFaults are held, reported as 409.
            if (!faults.add(std::move(fault)))
                return { 409, "the station holds " + std::to_string(kMaxFaults) + " faults; reset it first\n",
                    std::string(kText) };
            return { 200, "ok\n", std::string(kText) };
        }
        if (path == "/_station/delay") {
            const auto ms = parseInt(req.get_param_value("ms"), 0, kMaxDelayMs);
            if (!ms)
                return { 400, "ms must be a number from 0 to " + std::to_string(kMaxDelayMs) + "\n",
                    std::string(kText) };
            delayMs = *ms;
            return { 200, "ok\n", std::string(kText) };
        }
        if (path == "/_station/reset") {
            reset();
            return { 200, "ok\n", std::string(kText) };
        }
        if (path == "/_station/log") {
            std::string out;
            // The log is copied under the lock so handlers recording at the same time cannot
            // change it mid-read.
            std::lock_guard lock(mutex);
            for (const auto &record : log)
                out += record.line() + "\n";
            return { 200, std::move(out), std::string(kText) };
        }
        return notFound();
    }

    void reset()
    {
        // The request count and the station delay are not reset.
        faults.clear();
        source->resetRotations();
        std::lock_guard lock(mutex);
        log.clear();
    }

    void record(RequestRecord entry)
    {
        {
            std::lock_guard lock(mutex);
            // Copied rather than moved, because entry is also handed to onRequest after the lock
            // is released; the callback thus runs unlocked and may call requests() without
            // deadlock.
            log.push_back(entry);
            if (log.size() > kMaxLog)
                log.pop_front();
        }
        if (options.onRequest)
            options.onRequest(entry);
    }

    // A file on disk goes out as it is read, so a large file is never held in memory;
    // cpp-httplib asks the provider for the requested range only.
    static void sendFile(const Reply &reply, httplib::Response &res)
    {
        // The provider lambda holds the reader, so the descriptor stays open after sendFile
        // returns until cpp-httplib drops the provider.
        auto file = std::make_shared<FileReader>(reply.file);
        if (!file->ok()) {
            const Reply missing = notFound();
            res.status = missing.status;
            res.set_content(missing.body, missing.contentType.c_str());
            return;
        }
        res.set_content_provider(static_cast<size_t>(reply.fileSize), reply.contentType,
            [file](size_t offset, size_t length, httplib::DataSink &sink) {
                char buffer[64 * 1024];
                // At most 64 KiB per call; cpp-httplib calls again with the next offset until the
                // declared size is sent.
                const size_t got = file->read(offset, buffer, std::min(length, sizeof buffer));
                if (got == 0)
                    return false; // the file shrank: end the connection
                sink.write(buffer, got);
                return true;
            });
    }

    void handle(const httplib::Request &req, httplib::Response &res)
    {
        // Control requests bypass faults, delay, the request count and the log.
        if (options.control && req.path.starts_with("/_station/")) {
            Reply reply = control(req);
            res.status = reply.status;
            res.set_content(std::move(reply.body), reply.contentType.c_str());
            return;
        }

        RequestRecord entry { req.method, req.target, 0, {} };
        // The plan is taken before the delay, so a fault counts against its count even if the
        // station then stops; number seeds garbage.
        const FaultPlan plan = faults.take(req.path);
        uint64_t number;
        {
            std::lock_guard lock(mutex);
            number = ++served;
        }
        // The station and fault delays together never exceed kMaxDelayMs.
        if (!sleep(std::min(delayMs.load() + plan.delayMs, kMaxDelayMs))) {
            // Stopping: hang up rather than hold the server's shutdown.
            shutDownConnections(req.local_port, req.remote_port);
            entry.fault = "stopped";
            record(std::move(entry));
            return;
        }
        if (plan.delayMs > 0)
            entry.fault = "delay";

        Reply reply = route(req);
        if (plan.action && !reply.file.empty()) {
            // Faults rewrite or cut a body, so a file on disk is read into memory first and then
            // sent as a body.
            reply.body = readWhole(reply.file, reply.fileSize);
            reply.file.clear();
        }
        if (plan.action) {
            const Fault &fault = *plan.action;
            // A fault value of 0 takes the kind's default.
            const int value = fault.value > 0 ? fault.value : defaultFaultValue(fault.kind);
            entry.fault = std::string(faultKindName(fault.kind));
            switch (fault.kind) {
            case FaultKind::Delay:
                break;
            case FaultKind::Status:
                reply.status = value;
                reply.body = "<html><body><h1>" + std::to_string(reply.status) + "</h1></body></html>\n";
                reply.contentType = std::string(kHtml);
                break;
            case FaultKind::Drop:
                // The connection is shut down before any reply goes out; the log shows status 0
                // for it.
                if (shutDownConnections(req.local_port, req.remote_port) > 0) {
                    res.status = 200;
                    record(std::move(entry));
                    return;
                }
                // Not found (cannot happen on Linux): end the reply after its headers.
                [[fallthrough]];
            case FaultKind::Truncate: {
                auto body = std::make_shared<const std::string>(std::move(reply.body));
                // Drop keeps nothing; Truncate keeps value bytes, at most size - 1 so at least one
                // byte is cut, or half by default. Example: a 100-byte body keeps 99 for value 500
                // and 50 without a value.
                const size_t keep = fault.kind == FaultKind::Drop ? 0
                    : fault.value > 0 ? std::min<size_t>(fault.value, body->size() > 0 ? body->size() - 1 : 0)
                                      : body->size() / 2;
                res.status = reply.status;
                res.set_content_provider(body->size(), reply.contentType.c_str(),
                    [body, keep](size_t offset, size_t length, httplib::DataSink &sink) {
                        // The full size was declared, so the client sees fewer bytes than
                        // Content-Length before the connection ends.
                        if (offset >= keep)
                            return false; // closes the connection
                        sink.write(body->data() + offset, std::min(length, keep - offset));
                        return true;
                    });
                entry.status = reply.status;
                record(std::move(entry));
                return;
            }
            case FaultKind::Garbage:
                reply.status = 200;
                // value bytes of junk, seeded with this request's number.
                reply.body = garbage(static_cast<size_t>(value), number);
                break;
            case FaultKind::Bytes0xFF:
                reply.status = 200;
                // A body of value bytes, each 0xFF.
                reply.body.assign(static_cast<size_t>(value), '\xFF');
                break;
            case FaultKind::LongTitle:
            case FaultKind::LongLyric:
            case FaultKind::Padded:
                makeHostile(fault.kind, static_cast<size_t>(value), reply.body);
                break;
            }
        }
        // A plain 200 is left to cpp-httplib, which turns it into 206 for a range.
        if (reply.status != 200)
            res.status = reply.status;
        // The log shows 206 when a range was asked and the reply was a plain 200, matching what
        // cpp-httplib sends.
        entry.status = reply.status == 200 && !req.ranges.empty() ? 206 : reply.status;
        if (!reply.file.empty())
            sendFile(reply, res);
        else
            res.set_content(std::move(reply.body), reply.contentType.c_str());
        record(std::move(entry));
    }
};

Station::Station(Catalogue catalogue, StationOptions options)
    : Station(std::make_shared<CatalogueSource>(std::move(catalogue)), std::move(options))
{
}

Station::Station(std::shared_ptr<SongSource> source, StationOptions options)
    : m_impl(std::make_unique<Impl>(std::move(source), std::move(options)))
{
}

Station::~Station()
{
    stop();
}

bool Station::start(int port)
{
    // Refuses when already running or when the source can never give a song.
    if (m_impl->thread.joinable() || !m_impl->source->canServe())
        return false;
    // A client hanging up mid-reply must not end the process.
    ::signal(SIGPIPE, SIG_IGN);
    auto &server = m_impl->server;
    if (port == 0) {
        // Port 0 asks the system for any free port, which is then the station's port.
        port = server.bind_to_any_port("127.0.0.1");
        if (port <= 0)
            return false;
    } else if (!server.bind_to_port("127.0.0.1", port)) {
        return false;
    }
    m_impl->port = port;
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->stopping = false;
    }
    // Cleared when listen_after_bind returns, so a failed listen ends the wait below instead of
    // spinning forever.
    auto listening = std::make_shared<std::atomic<bool>>(true);
    m_impl->thread = std::thread([&server, listening] {
        server.listen_after_bind();
        *listening = false;
    });
    // stop() only works on a running server, so do not return before it runs.
    while (!server.is_running() && *listening)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The listen failed before running; the thread has already ended, so joining returns at once.
    if (!*listening) {
        m_impl->thread.join();
        return false;
    }
    return true;
}

void Station::stop()
{
    if (!m_impl->thread.joinable())
        return;
    {
        std::lock_guard lock(m_impl->mutex);
        // Set first so handlers sleeping in sleep wake and hang up instead of holding the server's
        // stop.
        m_impl->stopping = true;
    }
    m_impl->wake.notify_all();
    m_impl->server.stop();
    // Idle kept-alive connections would otherwise hold the server's threads until
    // their keep-alive time-out ends.
    m_impl->server.closeAll();
    m_impl->thread.join();
}

int Station::port() const
{
    // 0 until start binds a port.
    return m_impl->port;
}

std::string Station::baseUrl() const
{
    return m_impl->base();
}

std::string Station::musicBaseUrl() const
{
    // Matches the /music/ route, which takes album paths after this prefix.
    return m_impl->base() + "/music";
}

bool Station::addFault(Fault fault)
{
    return m_impl->faults.add(std::move(fault));
}

void Station::clearFaults()
{
    m_impl->faults.clear();
}

void Station::setDelay(std::chrono::milliseconds delay)
{
    m_impl->delayMs = clampDelay(delay);
}

void Station::reset()
{
    m_impl->reset();
}

std::vector<RequestRecord> Station::requests() const
{
    std::lock_guard lock(m_impl->mutex);
    // A copy, so the caller reads it without the lock while handlers keep recording.
    return { m_impl->log.begin(), m_impl->log.end() };
}

size_t Station::arrivals() const
{
    std::lock_guard lock(m_impl->mutex);
    // Counts every non-control request, stopped and dropped ones too; reset does not clear it.
    return m_impl->served;
}

} // namespace sorvane::station
