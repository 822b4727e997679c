// The radio client against a real HTTP server on loopback: each request read by its reply
// reader, failures as empty values, cancelling, many requests at once, and a quick end
// while a server never answers.
#include "service/RadioClient.h"

#include "../web/TestServer.h"
#include "OwnerQueue.h"
#include "service/Song.h"
#include "text/Encoding.h"
#include "web/Limits.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace sorvane::service {
namespace {

using test::OwnerQueue;
using test::waitFor;
using Clock = std::chrono::steady_clock;
using Ticket = RadioClient::Ticket;

text::GbString gb(std::u8string_view utf8)
{
    // Reuses the char8_t bytes as char without changing their count, so the GB text is converted
    // from exactly the literal's UTF-8.
    return text::utf8ToGb(std::string_view(reinterpret_cast<const char *>(utf8.data()), utf8.size()));
}

// Copies a u8 literal byte for byte, so server bodies carry real UTF-8 and not the execution
// character set.
std::string utf8(std::u8string_view s)
{
    return std::string(reinterpret_cast<const char *>(s.data()), s.size());
}

// What one path of the server answers.
struct Reply
{
    // Stays 200 for filler and held replies, so only their size or delay differs from a normal
    // answer.
    int status = 200;
    std::string type = "text/plain";
    std::string body;
    std::size_t filler = 0; // when not 0: that many bytes of 'x' instead of the body
    std::string location; // when not empty: a redirect there
    bool held = false; // answers only after release()
};

// Builds a reply that sends `body` whole, with no redirect, filler or hold.
Reply answer(int status, std::string type, std::string body)
{
    Reply r;
    r.status = status;
    r.type = std::move(type);
    r.body = std::move(body);
    return r;
}
// Keeps status 200 and "text/plain", so the size is the only thing that can make the client refuse
// it.
Reply filler(std::size_t bytes)
{
    Reply r;
    r.filler = bytes;
    return r;
}
// answer() checks `location` before anything else, so a redirect sends no body of its own.
Reply redirect(std::string to)
{
    Reply r;
    r.status = 302;
    r.location = std::move(to);
    return r;
}
// Marks a reply to wait for release(), which keeps its request in flight for as long as a test
// needs.
Reply held(Reply r)
{
    r.held = true;
    return r;
}

// One request as the server got it. answer() records it before looking up the path, so requests
// answered with 404 are listed too.
struct Seen
{
    std::string target;
    std::string version;
    std::string userAgent;
};

// A real HTTP server on 127.0.0.1 answering each path as set.
class ReplyServer
{
public:
    ReplyServer()
    {
        // One handler for every GET path; answer() then picks the reply by path.
        m_server.Get(".*", [this](const httplib::Request &req, httplib::Response &res) { answer(req, res); });
        // Binding before listening gives the port at once, so base() is valid before the listening
        // thread starts.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Waits until the server accepts, so a client made right after construction is not
        // refused.
        while (!m_server.is_running())
            std::this_thread::sleep_for(1ms);
    }
    ~ReplyServer()
    {
        // Wakes handlers still holding a reply, so they return at once instead of waiting out
        // their 20 s before stop() and join() can finish.
        release();
        m_server.stop();
        m_thread.join();
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // Matched against the request path without its query; setting a path again replaces its
    // earlier reply.
    void set(const std::string &path, Reply reply)
    {
        std::lock_guard lock(m_mutex);
        m_replies[path] = std::move(reply);
    }
    // One-way: after the first call every held reply, including ones requested later, answers at
    // once.
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }
    // Returns a copy made under the lock, so the test can read it while handler threads keep
    // appending.
    std::vector<Seen> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    void answer(const httplib::Request &req, httplib::Response &res)
    {
        Reply reply;
        {
            std::unique_lock lock(m_mutex);
            m_seen.push_back({ req.target, req.version, req.get_header_value("User-Agent") });
            // `req.path` leaves out the query, so "/j/v2/channel_info?id=8" finds the reply set
            // for "/j/v2/channel_info" while Seen keeps the whole target.
            const auto it = m_replies.find(req.path);
            if (it == m_replies.end()) {
                res.status = 404;
                return;
            }
            reply = it->second;
            // wait_for releases the mutex while waiting, so other requests are answered meanwhile;
            // after 20 s the held reply is sent anyway.
            if (reply.held)
                m_cv.wait_for(lock, 20s, [this] { return m_released; });
        }
        res.status = reply.status;
        if (!reply.location.empty()) {
            res.set_redirect(reply.location);
        } else if (reply.filler > 0) {
            // Sends `filler` bytes without building them: each call writes at most one 64 KiB
            // piece of the remaining length, so 100000 bytes go out as 65536 and then 34464.
            res.set_content_provider(reply.filler, reply.type.c_str(),
                [](std::size_t, std::size_t length, httplib::DataSink &sink) {
                    // One read-only buffer shared by every call and thread.
                    static const std::string piece(64 * 1024, 'x');
                    return sink.write(piece.data(), std::min(length, piece.size()));
                });
        } else {
            res.set_content(reply.body, reply.type.c_str());
        }
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    // Mutable so the const seen() can lock it.
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_released = false;
    // Keyed by request path; paths not set here get 404.
    std::map<std::string, Reply> m_replies;
    std::vector<Seen> m_seen;
};

std::string joined(const Song &s)
{
    // Joins the nine fields with '|' in a fixed order, so one string comparison checks a whole
    // Song; an empty Song gives eight bars and nothing else.
    return s.title + "|" + s.artist + "|" + s.url + "|" + s.picture + "|" + s.sid + "|" + s.ssid + "|"
        + s.kbps + "|" + s.album + "|" + s.albumTitle;
}

// Asks for one result of the client and hands it on as text.
using Ask = std::function<Ticket(RadioClient &, std::function<void(std::string)>)>;

Ask askChannelName(text::GbString id)
{
    // Captures the id by value, so the Ask stays usable after the case table that built it.
    return [id](RadioClient &c, auto done) { return c.channelName(id, done); };
}
Ask askFirstSong(text::GbString id)
{
    // Adapts the Song callback to the common text callback through joined().
    return [id](RadioClient &c, auto done) { return c.firstSong(id, [done](Song s) { done(joined(s)); }); };
}
Ask askLyrics(text::GbString sid, text::GbString ssid)
{
    return [sid, ssid](RadioClient &c, auto done) { return c.lyrics(sid, ssid, done); };
}
Ask askShareLink(text::GbString sid, text::GbString ssid)
{
    return [sid, ssid](RadioClient &c, auto done) { return c.shareLink(sid, ssid, done); };
}
Ask askSimilar(text::GbString albumLink)
{
    return [albumLink](RadioClient &c, auto done) { return c.similarChannel(albumLink, done); };
}
// A cover on the server (a path) or anywhere (a whole address).
Ask askCover(std::string address)
{
    return [address](RadioClient &c, auto done) {
        // A path like "/cover/1.jpg" is prefixed with the client's service base, so it reaches
        // this server; anything else, even a non-web address, is passed as it stands.
        const std::string url = address.starts_with("/") ? c.endpoints().serviceBase + address : address;
        return c.cover(url, done);
    };
}

class RadioClientTest : public ::testing::Test
{
protected:
    // The second endpoint lies under "/music", which is why album pages are requested as
    // "/music/subject/...".
    Endpoints endpointsOf(const ReplyServer &s) { return { s.base(), s.base() + "/music" }; }

    // The result `ask` gets, run to its end.
    std::optional<std::string> result(RadioClient &client, const Ask &ask)
    {
        std::optional<std::string> got;
        ask(client, [&got](std::string r) { got = std::move(r); });
        // On a timeout `got` stays empty, so the caller's comparison with the expected text fails
        // as well.
        EXPECT_TRUE(queue.runUntil([&] { return got.has_value(); }));
        return got;
    }

    // Declared before `server`, so it is destroyed after the server.
    OwnerQueue queue; // outlives every client
    ReplyServer server;
};

// Two songs with escaped slashes; only the first one should be read.
const std::string playlistReply = utf8(
    u8R"({"r":0,"song":[{"albumtitle":"十一月","url":"http:\/\/a.example\/1.mp3","file_ext":"mp3",)"
    u8R"("album":"\/subject\/1\/","ssid":"7ab","title":"茉莉花","sid":"1001","sha256":"x",)"
    u8R"("picture":"http:\/\/a.example\/1.jpg","update_time":1,"artist":"宋祖英","is_royal":false,)"
    u8R"("kbps":"128","available_formats":{}},)"
    u8R"({"albumtitle":"B","url":"u2","file_ext":"mp3","album":"a2","ssid":"s2","title":"t2","sid":"2",)"
    u8R"("sha256":"y","picture":"p2","update_time":2,"artist":"a2","is_royal":false,"kbps":"64",)"
    u8R"("available_formats":{}}]})");

TEST_F(RadioClientTest, EachRequestReadByItsReader)
{
    const std::string base = server.base();
    const std::string lyricReply = utf8(u8R"({"name":"x","lyric":"[00:01.00]第一行\r\n[00:02.00]二"})");
    // The length is given because the literal holds a NUL byte; without it the string would end
    // after eight bytes.
    const std::string cover("\x89PNG\r\n\x1A\n\0\xFF", 10);
    // Fixed parameters expected after the channel id on every playlist request.
    const std::string playlistQuery
        = "&kbps=128&client=s%3Amainsite%7Cy%3A3.0&app_name=radio_website&version=100&type=n";
    struct Case
    {
        const char *name;
        std::string path;
        Reply reply;
        Ask ask;
        // For the redirect case this is the target it was sent to, since that was the last request
        // the server saw.
        std::string target; // as the server saw it
        std::string version;
        std::string expected;
    };
    const std::vector<Case> cases = {
        { "channel name, UTF-8", "/j/v2/channel_info",
            answer(200, "application/json; charset=utf-8", utf8(u8R"({"name":"民谣","cover":"c"})")),
            askChannelName("8"), "/j/v2/channel_info?id=8", "HTTP/1.1", gb(u8"民谣") },
        { "channel name, GBK declared", "/j/v2/channel_info",
            answer(200, "application/json; charset=GBK", R"({"name":")" + gb(u8"华语") + R"(","cover":"c"})"),
            askChannelName("1"), "/j/v2/channel_info?id=1", "HTTP/1.1", gb(u8"华语") },
        { "first song of the playlist", "/j/v2/playlist", answer(200, "application/json", playlistReply),
            askFirstSong("-10"), "/j/v2/playlist?channel=-10" + playlistQuery, "HTTP/1.1",
            gb(u8"茉莉花|宋祖英|http://a.example/1.mp3|http://a.example/1.jpg|1001|7ab|128|/subject/1/"
               u8"|十一月") },
        { "lyric reply as it came", "/j/v2/lyric", answer(200, "application/json; charset=utf-8", lyricReply),
            askLyrics("1001", "7ab"), "/j/v2/lyric?sid=1001&ssid=7ab", "HTTP/1.1",
            text::utf8ToGb(lyricReply) },
        { "share link", "/j/v2/song/1001g7ab/",
            answer(200, "application/json", R"({"picture":"c.jpg","id":153,"name":"x"})"),
            askShareLink("1001", "7ab"), "/j/v2/song/1001g7ab/", "HTTP/1.1",
            base + "/channel/153?start=1001" },
        { "similar-songs channel of an album page", "/music/subject/1/",
            answer(200, "text/html", utf8(u8"<a href=\"/radio?cid=77&amp;x\">相似</a>")),
            askSimilar("/subject/1/"), "/music/subject/1/", "HTTP/1.0", "77" },
        { "album page moved within the site", "/music/subject/3/", redirect(base + "/music/subject/1/"),
            askSimilar("/subject/3/"), "/music/subject/1/", "HTTP/1.0", "77" },
        { "cover bytes", "/cover/1.jpg", answer(200, "image/jpeg", cover), askCover("/cover/1.jpg"),
            "/cover/1.jpg", "HTTP/1.0", cover },
    };
    // One client serves every case in turn, each on the same queue.
    RadioClient client(endpointsOf(server), queue.post());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Two cases share "/music/subject/1/", the second one reached through the redirect set for
        // "/music/subject/3/".
        server.set(c.path, c.reply);
        EXPECT_EQ(result(client, c.ask), c.expected);
        const auto seen = server.seen();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().target, c.target);
        EXPECT_EQ(seen.back().version, c.version);
        // Downloads name the user agent; service requests send none of their own.
        const bool download = c.version == "HTTP/1.0";
        EXPECT_EQ(seen.back().userAgent,
            download ? "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)" : std::string());
    }
}

TEST_F(RadioClientTest, FailuresGiveTheEmptyValue)
{
    // A second origin; a redirect to it must not be followed.
    ReplyServer elsewhere; // another origin
    web::test::TestServer unknownCertificate(web::test::TestServer::Transport::SelfSignedTls);
    // If it were contacted, the result would be "66" instead of empty.
    elsewhere.set("/subject/1/", answer(200, "text/html", "cid=66&amp;"));
    const std::string nameReply = R"({"name":"A","cover":"c"})";
    struct Case
    {
        const char *name;
        std::string path;
        Reply reply;
        Ask ask;
        std::string expected;
    };
    const std::vector<Case> cases = {
        { "error status", "/j/v2/channel_info", answer(500, "application/json", nameReply),
            askChannelName("1"), "" },
        { "reply over the size limit", "/j/v2/channel_info", filler(web::kMaxReplyBytes + 1),
            askChannelName("1"), "" },
        { "no song", "/j/v2/playlist", answer(503, "text/html", "busy"), askFirstSong("1"), joined(Song {}) },
        { "no lyrics", "/j/v2/lyric", answer(404, "text/plain", "missing"), askLyrics("1", "2"), "" },
        { "no lyrics without a song id", "/j/v2/lyric", answer(200, "text/plain", "[00:01]x"),
            askLyrics("", ""), "" },
        // The link is still made, with no channel, as the program always has.
        { "song page missing", "/j/v2/song/1g2/", answer(404, "text/plain", ""), askShareLink("1", "2"),
            server.base() + "/channel/?start=1" },
        { "album link off the site", "/music/subject/1/", answer(200, "text/html", "cid=66&amp;"),
            askSimilar("@127.0.0.1:1/subject/1/"), "" },
        { "album page redirected off the site", "/music/subject/2/",
            redirect(elsewhere.base() + "/subject/1/"), askSimilar("/subject/2/"), "" },
        { "album page redirected in a circle", "/music/subject/4/",
            redirect(server.base() + "/music/subject/4/"), askSimilar("/subject/4/"), "" },
        { "cover missing", "/cover/2.jpg", answer(404, "image/jpeg", "x"), askCover("/cover/2.jpg"), "" },
        { "cover from a server whose certificate is not trusted", "", {},
            askCover(unknownCertificate.base() + "/c.jpg"), "" },
        { "cover over the size limit", "/cover/3.jpg", filler(web::kMaxDownloadBytes + 1),
            askCover("/cover/3.jpg"), "" },
    };
    RadioClient client(endpointsOf(server), queue.post());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.set(c.path, c.reply);
        EXPECT_EQ(result(client, c.ask), c.expected);
    }
    // Also shows that the redirect to another origin was never followed.
    EXPECT_TRUE(elsewhere.seen().empty()); // never contacted
    EXPECT_TRUE(unknownCertificate.requests().empty());
}

TEST_F(RadioClientTest, AddressesThatAreNotWebAddressesMakeNoConnection)
{
    // A port that accepts connections, so any attempt by the client shows up as a pending
    // connection.
    web::test::RawPort trap(/*listening=*/true);
    const std::string port = std::to_string(trap.port());
    // Both endpoints use "ftp", so every service request is built on an address the client must
    // not contact.
    RadioClient client({ "ftp://127.0.0.1:" + port, "ftp://127.0.0.1:" + port }, queue.post());
    const std::vector<std::pair<Ask, std::string>> asks = {
        { askChannelName("1"), "" },
        { askFirstSong("1"), joined(Song {}) },
        { askLyrics("1", "2"), "" },
        { askShareLink("1", "2"), "ftp://127.0.0.1:" + port + "/channel/?start=1" },
        { askSimilar("/subject/1/"), "" },
        { askCover("ftp://127.0.0.1:" + port + "/c.jpg"), "" },
        { askCover("file:///etc/hostname"), "" },
        { askCover("http://127.0.0.1:" + port + "/\x01.jpg"), "" },
    };
    for (const auto &[ask, expected] : asks)
        EXPECT_EQ(result(client, ask), expected);
    // Checked after all eight asks, so none of them opened a connection, not even the http address
    // with a control byte in its path.
    EXPECT_FALSE(trap.connectionPending());
}

TEST_F(RadioClientTest, CancelledRequestNeverAnswers)
{
    // Connections to it are accepted but never answered, so this client's request stays in flight
    // until cancelled.
    web::test::RawPort silent(/*listening=*/true); // accepts, never answers
    const std::string base = "http://127.0.0.1:" + std::to_string(silent.port());
    RadioClient client({ base, base }, queue.post());
    server.set("/j/v2/channel_info", answer(200, "application/json", R"({"name":"A","cover":"c"})"));
    // A second client on the same queue against the real server, to have a result already queued
    // when the cancel comes.
    RadioClient fast(endpointsOf(server), queue.post());

    int answers = 0;
    // Takes any argument list, so it serves both the Song and the text callbacks.
    const auto count = [&answers](auto &&...) { ++answers; };
    const Ticket inFlight = client.firstSong("1", count);
    // A result already on its way to the owning thread is dropped too.
    const Ticket posted = fast.channelName("1", count);
    // The channel name answer is now waiting in the queue, not yet run.
    ASSERT_TRUE(queue.waitPosted(1));
    // The silent request is connected, so this cancel hits a transfer that is running.
    ASSERT_TRUE(waitFor([&] { return silent.connectionPending(); }));
    client.cancel(inFlight);
    fast.cancel(posted);
    client.cancel(inFlight); // twice is harmless
    client.cancel(12345); // unknown
    // Runs everything that arrives for 300 ms; any callback that survived a cancel would raise
    // `answers`.
    queue.runFor(300ms);
    EXPECT_EQ(answers, 0);

    // The client goes on after a cancel.
    std::optional<std::string> name;
    // The same client answers normally after its earlier request was cancelled.
    fast.channelName("1", [&name](std::string n) { name = n; });
    ASSERT_TRUE(queue.runUntil([&] { return name.has_value(); }));
    EXPECT_EQ(name, "A");
}

// Cancels land before the transfer starts, while it runs, and after its result was
// posted: a cancelled request never answers, every other one answers once.
TEST_F(RadioClientTest, CancelAtAnyMoment)
{
    server.set("/j/v2/channel_info", answer(200, "application/json", R"({"name":"A","cover":"c"})"));
    RadioClient client(endpointsOf(server), queue.post());
    // Even requests are cancelled, odd ones must each answer exactly once.
    constexpr int kRequests = 60;
    std::vector<int> answers(kRequests, 0);
    for (int i = 0; i < kRequests; ++i) {
        const Ticket ticket = client.channelName("1", [&answers, i](std::string) { ++answers[i]; });
        if (i % 2 == 0) {
            // The delay grows with i, from none at i 0 to 2.9 ms at i 58, so cancels land at
            // different stages of their requests.
            std::this_thread::sleep_for(std::chrono::microseconds(i * 50));
            client.cancel(ticket);
        }
    }
    // Checks only the odd requests, since the even ones must never answer.
    const auto othersAnswered = [&] {
        for (int i = 1; i < kRequests; i += 2)
            if (answers[i] == 0)
                return false;
        return true;
    };
    ASSERT_TRUE(queue.runUntil(othersAnswered));
    // Extra time lets late answers of cancelled requests, or second answers, show up before
    // counting.
    queue.runFor(100ms);
    for (int i = 0; i < kRequests; ++i)
        EXPECT_EQ(answers[i], i % 2 == 0 ? 0 : 1) << i;
}

TEST_F(RadioClientTest, CancelAllDropsEveryRequest)
{
    server.set("/j/v2/channel_info", answer(200, "application/json", R"({"name":"A","cover":"c"})"));
    // Held, so the playlist request is still in flight when all are cancelled.
    server.set("/j/v2/playlist", held(answer(200, "application/json", playlistReply)));
    RadioClient client(endpointsOf(server), queue.post());
    int answers = 0;
    const auto count = [&answers](auto &&...) { ++answers; };
    client.channelName("1", count);
    // Makes sure the first answer is already queued before cancelAll(), covering a result on its
    // way.
    ASSERT_TRUE(queue.waitPosted(1));
    client.firstSong("1", count);
    // Empty ids need no request, so this answer is posted at once.
    client.lyrics("", "", count); // answered without a request, already posted
    // Not a web address, so it fails without a connection.
    client.cover("/not/a/web/address", count);
    client.cancelAll();
    // Released only after cancelAll(), so the held playlist arrives for a request that no longer
    // exists.
    server.release();
    queue.runFor(300ms);
    EXPECT_EQ(answers, 0);

    std::optional<std::string> name;
    client.channelName("1", [&name](std::string n) { name = n; });
    ASSERT_TRUE(queue.runUntil([&] { return name.has_value(); }));
    EXPECT_EQ(name, "A");
}

TEST_F(RadioClientTest, ManyRequestsAtOnceEndEachOnTheirOwn)
{
    // The playlist stays held while the other requests run, so its slowness must not hold them
    // back.
    server.set("/j/v2/playlist", held(answer(200, "application/json", playlistReply)));
    server.set("/j/v2/channel_info", answer(200, "application/json", R"({"name":"A","cover":"c"})"));
    server.set("/cover/1.jpg", answer(200, "image/jpeg", "jpeg"));
    RadioClient client(endpointsOf(server), queue.post());

    std::optional<Song> slow;
    client.firstSong("1", [&slow](Song s) { slow = s; });
    std::vector<std::string> names(5);
    std::optional<std::string> cover;
    for (std::size_t i = 0; i < names.size(); ++i)
        client.channelName(std::to_string(i), [&names, i](std::string n) { names[i] = n; });
    client.cover(server.base() + "/cover/1.jpg", [&cover](std::string c) { cover = c; });
    // Waits for the cover and all five names, without the held playlist.
    const auto fastDone = [&] {
        return cover && std::all_of(names.begin(), names.end(), [](const auto &n) { return !n.empty(); });
    };
    ASSERT_TRUE(queue.runUntil(fastDone));
    // Everything else finished while this request was still unanswered.
    EXPECT_FALSE(slow); // still held by the server
    EXPECT_EQ(*cover, "jpeg");
    EXPECT_EQ(names, std::vector<std::string>(5, "A"));

    server.release();
    // The held request still answers once released.
    ASSERT_TRUE(queue.runUntil([&] { return slow.has_value(); }));
    EXPECT_EQ(slow->title, gb(u8"茉莉花"));
}

TEST_F(RadioClientTest, EndsQuicklyWhileAServerNeverAnswers)
{
    web::test::RawPort silent(/*listening=*/true);
    const std::string base = "http://127.0.0.1:" + std::to_string(silent.port());
    int answers = 0;
    const auto count = [&answers](auto &&...) { ++answers; };
    // Held by pointer so the test can time its destruction with reset().
    auto client = std::make_unique<RadioClient>(Endpoints { base, base }, queue.post());
    client->channelName("1", count);
    client->firstSong("1", count);
    client->similarChannel("/subject/1/", count);
    client->cover(base + "/c.jpg", count);
    client->lyrics("", "", count); // its empty answer is posted at once
    // The lyrics answer is queued, so a result posted before the end exists.
    ASSERT_TRUE(queue.waitPosted(1));
    // At least one request is connected to the silent server and blocked there.
    ASSERT_TRUE(waitFor([&] { return silent.connectionPending(); }));

    const auto start = Clock::now();
    // Destroying the client must not wait for the silent server; one second is the bound.
    client.reset();
    EXPECT_LT(Clock::now() - start, 1s);
    // Runs the lyrics answer posted earlier; with the client gone it must not reach `count`.
    queue.drain(); // results posted before the end find no client and run nothing
    EXPECT_EQ(answers, 0);
}

} // namespace
} // namespace sorvane::service
