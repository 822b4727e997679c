/*
 * Runs the station on loopback against an httplib client and a raw socket client, checking what
 * each reply holds, read with the program's own marker readers. The LiveStation fixture starts a
 * station on a three-song catalogue with the control paths on, and its helpers turn a target into
 * a reply or its body. Faults go in either through addFault or through the /_station/fault control
 * path. A count of 1 spends a fault on the next matching request, while -1 keeps it until
 * clearFaults or /_station/reset. The limit and lifetime tests build their own stations to set
 * options, ports and stop order.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <climits>
#include <future>
#include <thread>

#include "RawClient.h"
#include "ReplyText.h"
#include "station/Replies.h"
#include "station/Station.h"

using namespace sorvane::station;
using namespace sorvane::station::reply_text;

namespace {

// Artist and audio are derived from the sid, so sid "11" gives artist "歌手11" and audio "ID3 audio
// of 11", which later tests compare against. They read s.sid, not the parameter, which has already
// been moved from.
Song makeSong(std::string sid, std::string ssid, std::string title, std::string channel)
{
    Song s;
    s.sid = std::move(sid);
    s.ssid = std::move(ssid);
    s.title = std::move(title);
    s.artist = "歌手" + s.sid;
    s.channel = std::move(channel);
    s.audio = "ID3 audio of " + s.sid;
    return s;
}

// Three songs: one with every field, one whose texts need escaping and no cover or
// lyrics on the same album, one on a path without "subject".
Catalogue smallCatalogue()
{
    Song a = makeSong("11", "aa1", "茉莉花", "8");
    a.albumTitle = "江南/小调";
    a.albumPath = "/subject/500/";
    // The length of 13 takes the twelve written characters plus the literal's terminating zero
    // byte, so the cover holds a zero byte that a C-string copy would drop.
    a.cover = std::string("\x89PNG cover a", 13);
    // Lines end in a bare newline here, and the lyric reply is expected to carry each one as the
    // four characters \r\n.
    a.lyric = "[ti:茉莉花]\n[00:01.00]第一行\n[00:03.50]第二行\n";
    a.lengthSeconds = 4;
    // The raw string holds a quote, a slash and a backslash, which the JSON reply must escape.
    // This song has no cover and no lyric, which is what the "no cover" and "暂无歌词" checks rely on.
    Song b = makeSong("22", "bb2", R"(引"号/斜\杠)", "8");
    b.albumPath = "/subject/500/";
    Song c = makeSong("33", "cc3", "Third", "-10");
    // An album path outside "subject", which the album page route answers with 404.
    c.albumPath = "/musician/7/";
    c.cover = "JFIF cover c";
    // With the jpg extension the cover is served at /cover/33.jpg as image/jpeg, while song a,
    // with no extension set, is served at /cover/11.png.
    c.coverExt = "jpg";
    c.lyric = "[00:00.00]only";
    return Catalogue({ a, b, c });
}

class LiveStation : public testing::Test
{
protected:
    void SetUp() override
    {
        // The assertion in SetUp ends the test at once when the station cannot start, so no test
        // body runs against a dead port.
        ASSERT_TRUE(station_.start());
        // The time-outs are in seconds; a station that never answers makes get() fail instead of
        // stalling the suite.
        client_ = std::make_unique<httplib::Client>("127.0.0.1", station_.port());
        client_->set_connection_timeout(5);
        client_->set_read_timeout(10);
    }

    // The Result is false when no reply arrived, which is how the drop and truncate faults show
    // up.
    httplib::Result get(const std::string &target) { return client_->Get(target.c_str()); }
    std::string body(const std::string &target)
    {
        auto res = get(target);
        // A missing reply reads as the empty string, so tests can compare bodies directly.
        return res ? res->body : std::string();
    }
    std::string playlist(const std::string &channel)
    {
        // Only the channel varies; the rest of the query matches the one the program sends.
        return body("/j/v2/playlist?channel=" + channel
            + "&kbps=128&client=s%3Amainsite%7Cy%3A3.0&app_name=radio_website&version=100&type=n");
    }
    std::string local(const std::string &url)
    {
        const std::string base = station_.baseUrl();
        // The rfind call at position 0 is a starts-with test. A URL under the base becomes its
        // path, and any other URL becomes a text naming it, so comparisons against the expected
        // body fail.
        return url.rfind(base, 0) == 0 ? url.substr(base.size()) : "not local: " + url;
    }

    static StationOptions withControl()
    {
        StationOptions options;
        // Control has to be on for the /_station/fault, reset, delay and log requests these tests
        // send.
        options.control = true;
        return options;
    }

    Station station_ { smallCatalogue(), withControl() };
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(LiveStation, PlaylistValuesReadThroughTheirMarkers)
{
    const std::string reply = playlist("x"); // not an integer: the rotation starts at the first song
    const std::string base = station_.baseUrl();
    // Each key is paired with the key that follows it in the reply, because quotedValue cuts from
    // `"key":"` up to `","next`. A wrong neighbour would read as an empty value.
    const struct
    {
        const char *key, *next;
        std::string value;
    } fields[] = {
        { "albumtitle", "url", "江南/小调" },
        { "url", "file_ext", base + "/audio/11.mp3" },
        { "file_ext", "album", "mp3" },
        { "album", "ssid", "/subject/500/" },
        { "ssid", "title", "aa1" },
        { "title", "sid", "茉莉花" },
        { "sid", "sha256", "11" },
        { "picture", "update_time", base + "/cover/11.png" },
        { "artist", "is_royal", "歌手11" },
        { "kbps", "available_formats", "128" },
    };
    // Unescaping turns `\/subject\/500\/` into "/subject/500/", the form the program uses.
    for (const auto &f : fields)
        EXPECT_EQ(unescape(quotedValue(reply, f.key, f.next)), f.value) << f.key << " in " << reply;
    // Slashes come escaped, as from the service.
    EXPECT_EQ(quotedValue(reply, "album", "ssid"), R"(\/subject\/500\/)");
    // The reply holds the next song too, after the first song's keys.
    EXPECT_LT(reply.find("\"sha256\""), reply.find("\"sid\":\"22\""));

    // The URLs from the reply are fetched back from the station, which shows they name served
    // files and not just well-formed text.
    EXPECT_EQ(body(local(unescape(quotedValue(reply, "url", "file_ext")))), "ID3 audio of 11");
    EXPECT_EQ(body(local(unescape(quotedValue(reply, "picture", "update_time")))),
        std::string("\x89PNG cover a", 13));
}

TEST_F(LiveStation, TextsNeedingEscapesSurviveTheMarkers)
{
    // The first request takes song 11 from channel "x" and moves that channel's rotation on.
    playlist("x");
    const std::string reply = playlist("x"); // now the second song comes first
    EXPECT_EQ(unescape(quotedValue(reply, "title", "sid")), R"(引"号/斜\杠)");
    // The result is empty whether the picture value is an empty string or the key is absent.
    EXPECT_EQ(quotedValue(reply, "picture", "update_time"), ""); // no cover
    EXPECT_EQ(quotedValue(reply, "sid", "sha256"), "22");
}

TEST_F(LiveStation, EachChannelRotatesOnItsOwn)
{
    auto firstSid
        = [&](const std::string &channel) { return quotedValue(playlist(channel), "sid", "sha256"); };
    // |id| mod 3 picks the first song: 1 and -10 start at the second, 8 at the third.
    EXPECT_EQ(firstSid("1"), "22");
    EXPECT_EQ(firstSid("8"), "33");
    EXPECT_EQ(firstSid("1"), "33");
    EXPECT_EQ(firstSid("1"), "11");
    EXPECT_EQ(firstSid("-10"), "22");
    // An empty channel value starts at the first song, like "x".
    EXPECT_EQ(firstSid(""), "11");
    // Reset puts every rotation back to its start, so channel 1 gives 22 again.
    station_.reset();
    EXPECT_EQ(firstSid("1"), "22");

    // A missing channel parameter is refused with 400, unlike an empty one, which is served.
    auto res = get("/j/v2/playlist?kbps=128");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
}

TEST_F(LiveStation, ChannelInfoNamesKnownChannelsOnly)
{
    auto res = get("/j/v2/channel_info?id=8");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(quotedValue(res->body, "name", "cover"), "民谣");
    EXPECT_EQ(quotedValue(body("/j/v2/channel_info?id=-10"), "name", "cover"), "豆瓣精选");
    // Unknown, empty and non-numeric ids give a reply with no name to cut out.
    for (const char *id : { "999", "", "abc" })
        EXPECT_EQ(quotedValue(body(std::string("/j/v2/channel_info?id=") + id), "name", "cover"), "") << id;
}

TEST_F(LiveStation, LyricsComeAsTheClientSplitsThem)
{
    const std::string reply = body("/j/v2/lyric?sid=11&ssid=aa1");
    const std::string lyric = quotedValue(reply, "lyric", "name");
    // Every line, the last one too, ends in the four characters \r\n.
    EXPECT_EQ(lyric, R"([ti:茉莉花]\r\n[00:01.00]第一行\r\n[00:03.50]第二行\r\n)");
    // A lyric whose last line has no newline still gets the \r\n ending.
    EXPECT_EQ(quotedValue(body("/j/v2/lyric?sid=33&ssid=cc3"), "lyric", "name"), R"([00:00.00]only\r\n)");

    const std::string none = body("/j/v2/lyric?sid=22&ssid=bb2");
    // The missing-lyric hint carries no time tag, so the reply holds no '['.
    EXPECT_EQ(quotedValue(none, "lyric", "name"), "暂无歌词");
    EXPECT_EQ(none.find('['), std::string::npos);

    // A sid with another song's ssid gets the same reply as an unknown sid.
    for (const char *target :
        { "/j/v2/lyric?sid=99&ssid=aa1", "/j/v2/lyric?sid=11&ssid=bb2", "/j/v2/lyric?sid=&ssid=" })
        EXPECT_EQ(body(target), kNoLyricReply) << target;
}

TEST_F(LiveStation, SongPageGivesTheShareChannel)
{
    // The id is cut from after `jpg","id":` up to `,"name`, unquoted. Song 11 is on channel "8",
    // so the cut gives 8.
    const std::string shareStart = "jpg\",\"id\":", shareEnd = ",\"name";
    EXPECT_EQ(between(body("/j/v2/song/11gaa1/"), shareStart, shareEnd), "8");
    EXPECT_EQ(between(body("/j/v2/song/33gcc3/"), shareStart, shareEnd), "-10");
    // The song path is sid, "g", ssid. A mismatched pair, an unknown sid, empty parts or a missing
    // "g" all give 404 with no id to cut.
    for (const char *target :
        { "/j/v2/song/11gbb2/", "/j/v2/song/99gaa1/", "/j/v2/song/g/", "/j/v2/song/11/" }) {
        auto res = get(target);
        ASSERT_TRUE(res) << target;
        EXPECT_EQ(res->status, 404) << target;
        EXPECT_EQ(between(res->body, shareStart, shareEnd), "") << target;
    }
    // This is the share link the program builds: the channel page opened at a song shows that
    // song's title.
    auto page = get("/channel/8?start=11");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("茉莉花"), std::string::npos);
}

TEST_F(LiveStation, AlbumPageLinksItsChannel)
{
    const std::string page = body("/music/subject/500/");
    // The channel id sits in a link query, between "cid=" and the HTML-escaped ampersand.
    EXPECT_EQ(between(page, "cid=", "&amp"), "8");
    EXPECT_NE(page.find("茉莉花"), std::string::npos);
    // Song b's title appears with its quote as &quot; and its backslash kept; `\\` in the literal
    // is one backslash.
    EXPECT_NE(page.find("引&quot;号/斜\\杠"), std::string::npos); // both songs of the album, escaped
    // The album page is served the same without the trailing slash.
    EXPECT_EQ(body("/music/subject/500"), page);
    // An unknown album, a non-subject path, bare /music/, and the album path without the /music
    // prefix are all refused.
    for (const char *target : { "/music/subject/501/", "/music/musician/7/", "/music/", "/subject/500/" }) {
        auto res = get(target);
        ASSERT_TRUE(res) << target;
        EXPECT_EQ(res->status, 404) << target;
    }
}

TEST_F(LiveStation, FilesAreServedWithTypesAndRanges)
{
    auto audio = get("/audio/11.mp3");
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->get_header_value("Content-Type"), "audio/mpeg");
    auto cover = get("/cover/33.jpg");
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_EQ(cover->body, "JFIF cover c");

    // Bytes 4 to 8 inclusive of "ID3 audio of 11" are "audio". The reply is 206 with just those
    // five bytes.
    auto part = client_->Get("/audio/11.mp3", { httplib::make_range_header({ { 4, 8 } }) });
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, "audio");

    // Song 22 has no cover, .ogg is not its extension, 99 is unknown, and a missing extension is
    // not served.
    for (const char *target :
        { "/cover/22.png", "/audio/11.ogg", "/audio/99.mp3", "/audio/11", "/nothing" }) {
        auto res = get(target);
        ASSERT_TRUE(res) << target;
        EXPECT_EQ(res->status, 404) << target;
    }
}

// Each fault as the client sees it, set once through the API and once over HTTP.
TEST_F(LiveStation, FaultsReachTheClient)
{
    const std::string target = "/j/v2/channel_info?id=8";
    const std::string normal = body(target);
    struct Case
    {
        const char *kind;
        int value;
        std::function<void(const httplib::Result &)> check;
    };
    // A status value of 0 falls back to 500. Drop and truncate leave httplib with no reply at all.
    // Garbage sends 512 bytes by default, or the given number of bytes.
    const Case cases[] = {
        { "status", 503,
            [](const httplib::Result &r) {
                ASSERT_TRUE(r);
                EXPECT_EQ(r->status, 503);
                EXPECT_EQ(quotedValue(r->body, "name", "cover"), "");
            } },
        { "status", 0,
            [](const httplib::Result &r) {
                ASSERT_TRUE(r);
                EXPECT_EQ(r->status, 500);
            } },
        { "drop", 0, [](const httplib::Result &r) { EXPECT_FALSE(r); } },
        { "truncate", 0, [](const httplib::Result &r) { EXPECT_FALSE(r); } },
        { "truncate", 10, [](const httplib::Result &r) { EXPECT_FALSE(r); } },
        { "garbage", 0,
            [&](const httplib::Result &r) {
                ASSERT_TRUE(r);
                EXPECT_EQ(r->status, 200);
                EXPECT_EQ(r->body.size(), 512u);
                EXPECT_EQ(quotedValue(r->body, "name", "cover"), "");
            } },
        { "garbage", 7,
            [](const httplib::Result &r) {
                ASSERT_TRUE(r);
                EXPECT_EQ(r->body.size(), 7u);
            } },
    };
    // Each case runs twice: once through addFault and once through the control path with the same
    // kind name.
    for (const bool overHttp : { false, true }) {
        for (const auto &c : cases) {
            SCOPED_TRACE(
                std::string(c.kind) + " " + std::to_string(c.value) + (overHttp ? " over HTTP" : ""));
            if (overHttp) {
                auto res = get(std::string("/_station/fault?path=/j/v2/channel_info&kind=") + c.kind
                    + "&value=" + std::to_string(c.value) + "&count=1");
                ASSERT_TRUE(res);
                ASSERT_EQ(res->status, 200);
            } else {
                // The kind names here are all ones faultKindFromName knows, so the optional is
                // dereferenced without a check.
                station_.addFault({ "/j/v2/channel_info", *faultKindFromName(c.kind), c.value, 1 });
            }
            c.check(get(target));
            // The fault's count of 1 is spent by the faulted request, so the body matches the one
            // fetched before any fault.
            EXPECT_EQ(body(target), normal); // count 1: the next request is served normally
        }
    }
}

// The hostile replies the client's robustness tests ask for, each what its kind says.
TEST_F(LiveStation, HostileRepliesAreWhatTheySay)
{
    const std::string lyricTarget = "/j/v2/lyric?sid=11&ssid=aa1";
    const std::string normalLyric = quotedValue(body(lyricTarget), "lyric", "name");
    const std::string albumTarget = "/music/subject/500/";
    const std::string normalPage = body(albumTarget);
    const std::string playlistTarget = "/j/v2/playlist?channel=x";
    auto allFF = [](const std::string &b) { return b.find_first_not_of('\xFF') == std::string::npos; };
    auto titleOf = [](size_t length) {
        return [length](const httplib::Result &r) {
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 200);
            // titleOf builds a checker for a given title length. The sid and artist read on either
            // side of the title show the long value did not spill into the next keys.
            EXPECT_EQ(quotedValue(r->body, "title", "sid").size(), length);
            // The rest of the song reads as before.
            const std::string sid = quotedValue(r->body, "sid", "sha256");
            EXPECT_EQ(quotedValue(r->body, "artist", "is_royal"), "歌手" + sid);
        };
    };
    struct Case
    {
        const char *kind;
        int value;
        std::string target;
        std::function<void(const httplib::Result &)> check;
    };
    // By default ff sends 1 MiB of 0xFF and long-title a title of 1,000,000 characters. A value
    // replaces either size.
    const Case cases[] = {
        { "ff", 0, playlistTarget,
            [&](const httplib::Result &r) {
                ASSERT_TRUE(r);
                EXPECT_EQ(r->status, 200);
                EXPECT_EQ(r->body.size(), 1024u * 1024u);
                EXPECT_TRUE(allFF(r->body));
            } },
        { "ff", 10, playlistTarget,
            [&](const httplib::Result &r) {
                ASSERT_TRUE(r);
                EXPECT_EQ(r->body, std::string(10, '\xFF'));
            } },
        { "long-title", 0, playlistTarget, titleOf(1000000) },
        { "long-title", 100, playlistTarget, titleOf(100) },
        { "long-lyric", 0, lyricTarget,
            [&](const httplib::Result &r) {
                ASSERT_TRUE(r);
                const std::string lyric = quotedValue(r->body, "lyric", "name");
                const std::string tags
                    = "[00:00.00][00:01.00][00:02.00][00:03.00][00:04.00][00:05.00][00:06.00][00:07.00]"
                      "[00:08.00][00:09.00]";
                // The long line starts with ten time tags, 00:00 to 00:09, and then holds
                // 1,000,000 characters before its \r\n.
                ASSERT_EQ(lyric.rfind(tags, 0), 0u) << lyric.substr(0, 200);
                const size_t end = lyric.find(R"(\r\n)");
                EXPECT_EQ(end - tags.size(), 1000000u);
                // end + 4 skips the four characters of the escaped \r\n, leaving the normal lyric
                // text.
                EXPECT_EQ(lyric.substr(end + 4), normalLyric); // the song's own lines follow
            } },
        { "padded", 0, albumTarget,
            [&](const httplib::Result &r) {
                ASSERT_TRUE(r);
                EXPECT_EQ(r->status, 200);
                // The padding is 16 MiB, placed before the unchanged page, and the channel link
                // still reads out of it.
                EXPECT_EQ(r->body.size(), 16u * 1024 * 1024 + normalPage.size());
                EXPECT_TRUE(r->body.ends_with(normalPage));
                EXPECT_EQ(between(r->body, "cid=", "&amp"), "8");
            } },
    };
    for (const bool overHttp : { false, true }) {
        for (const auto &c : cases) {
            SCOPED_TRACE(
                std::string(c.kind) + " " + std::to_string(c.value) + (overHttp ? " over HTTP" : ""));
            // Faults match on the path, so the query is cut off: "/j/v2/playlist?channel=x" gives
            // "/j/v2/playlist". The album target has no '?', so find gives npos and the whole
            // target is kept.
            const std::string path = c.target.substr(0, c.target.find('?'));
            if (overHttp) {
                auto res = get("/_station/fault?path=" + path + "&kind=" + c.kind
                    + "&value=" + std::to_string(c.value) + "&count=1");
                ASSERT_TRUE(res);
                ASSERT_EQ(res->status, 200);
            } else {
                ASSERT_TRUE(station_.addFault({ path, *faultKindFromName(c.kind), c.value, 1 }));
            }
            c.check(get(c.target));
            auto next = get(c.target);
            ASSERT_TRUE(next);
            // Normal replies stay well under this bound, while the default hostile ones run to a
            // megabyte or more.
            EXPECT_LT(next->body.size(), 100000u); // count 1: the next one is normal
        }
    }
}

TEST_F(LiveStation, FaultListIsBounded)
{
    // The list takes exactly kMaxFaults entries. The next is refused through the API with false
    // and over HTTP with 409, a valid request with no room for it.
    for (size_t i = 0; i < kMaxFaults; ++i)
        ASSERT_TRUE(station_.addFault({ "/nowhere", FaultKind::Status, 500, -1 })) << i;
    EXPECT_FALSE(station_.addFault({ "/nowhere", FaultKind::Status, 500, -1 }));
    auto res = get("/_station/fault?path=/nowhere&kind=status");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 409);
    // Reset over HTTP empties the list, so an add succeeds again.
    ASSERT_TRUE(get("/_station/reset"));
    EXPECT_TRUE(station_.addFault({ "/nowhere", FaultKind::Status, 500, -1 }));
}

TEST_F(LiveStation, BodiesOverTheLimitAreRefused)
{
    // The fixture leaves the limits at their defaults, so the default body limit is the one in
    // force. One byte over gives 413, while exactly the limit is read.
    const size_t limit = ConnectionLimits {}.maxBodyBytes;
    auto big = client_->Post("/j/v2/playlist?channel=1", std::string(limit + 1, 'x'), "text/plain");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    auto small = client_->Post("/j/v2/playlist?channel=1", std::string(limit, 'x'), "text/plain");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->status, 404); // read, and then not served: the station answers GET only
}

TEST_F(LiveStation, FaultsMatchPathPrefixesUntilCleared)
{
    station_.addFault({ "/j/v2/lyric", FaultKind::Status, 502, -1 });
    // A count of -1 never runs out: every request keeps getting 502.
    for (int i = 0; i < 3; ++i) {
        auto res = get("/j/v2/lyric?sid=11&ssid=aa1");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 502);
    }
    EXPECT_EQ(quotedValue(playlist("x"), "sid", "sha256"), "11"); // other paths untouched

    station_.addFault({ "", FaultKind::Garbage, 3, -1 }); // every path, after the lyric fault
    // Both faults match the lyric path, and the earlier status fault decides the reply. The album
    // page gets the 3 bytes of garbage.
    EXPECT_EQ(get("/j/v2/lyric?sid=11&ssid=aa1")->status, 502);
    EXPECT_EQ(body("/music/subject/500/").size(), 3u);

    auto reset = get("/_station/reset");
    ASSERT_TRUE(reset);
    EXPECT_EQ(get("/j/v2/lyric?sid=11&ssid=aa1")->status, 200);
    // Control requests are never faulted.
    station_.addFault({ "", FaultKind::Drop, 0, -1 });
    EXPECT_TRUE(get("/_station/log"));
    station_.clearFaults();
    EXPECT_TRUE(get("/"));
}

TEST_F(LiveStation, DelaysAddUpAndThenTheReplyComes)
{
    // All three faults match the playlist path: the two 150 ms delays add up to at least 300 ms,
    // and then the status fault gives 504.
    station_.addFault({ "/j/v2/playlist", FaultKind::Delay, 150, 1 });
    station_.addFault({ "/j/v2/", FaultKind::Delay, 150, 1 });
    station_.addFault({ "/j/v2/playlist", FaultKind::Status, 504, 1 });
    const auto start = std::chrono::steady_clock::now();
    auto res = get("/j/v2/playlist?channel=1");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 504);

    // The global delay, set over HTTP.
    ASSERT_TRUE(get("/_station/delay?ms=200"));
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(quotedValue(body("/j/v2/channel_info?id=1"), "name", "cover"), "华语");
    EXPECT_GE(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(200));
}

TEST_F(LiveStation, BadControlRequestsAreRefused)
{
    // In order: an unknown kind, a negative delay, a status out of range, a zero count, a
    // non-numeric value, a delay of 600001 ms, an ff size of 64 MiB plus one byte, an empty ms and
    // an ms too large.
    for (const char *target :
        { "/_station/fault?path=/a&kind=explode", "/_station/fault?path=/a&kind=delay&value=-5",
            "/_station/fault?path=/a&kind=status&value=42", "/_station/fault?path=/a&kind=drop&count=0",
            "/_station/fault?path=/a&kind=delay&value=x", "/_station/fault?path=/a&kind=delay&value=600001",
            "/_station/fault?path=/a&kind=ff&value=67108865",
            "/_station/delay?ms=", "/_station/delay?ms=9999999" }) {
        auto res = get(target);
        ASSERT_TRUE(res) << target;
        EXPECT_EQ(res->status, 400) << target;
    }
    EXPECT_EQ(get("/_station/nothing")->status, 404);
    // A normal reply afterwards shows that none of the refused requests left a fault behind.
    EXPECT_EQ(body("/j/v2/channel_info?id=1").find("华语") != std::string::npos, true); // nothing was added
}

TEST_F(LiveStation, LogRecordsServiceRequests)
{
    // Each line reads method, target and status. The dropped request logs status 0 with the
    // fault's kind, the unserved path logs 404, and the log reply lists these three lines and not
    // itself.
    station_.addFault({ "/j/v2/lyric", FaultKind::Drop, 0, 1 });
    get("/j/v2/channel_info?id=8");
    get("/j/v2/lyric?sid=11&ssid=aa1");
    get("/nothing");
    const auto log = station_.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].line(), "GET /j/v2/channel_info?id=8 200");
    EXPECT_EQ(log[1].line(), "GET /j/v2/lyric?sid=11&ssid=aa1 0 [drop]");
    EXPECT_EQ(log[2].line(), "GET /nothing 404");
    EXPECT_EQ(body("/_station/log"),
        "GET /j/v2/channel_info?id=8 200\nGET /j/v2/lyric?sid=11&ssid=aa1 0 [drop]\nGET /nothing 404\n");
}

TEST(StationLifetime, StopEndsPendingDelaysAtOnce)
{
    std::atomic<int> seen { 0 };
    StationOptions options;
    // onRequest is counted to show the request stopped in its delay is reported exactly once.
    options.onRequest = [&](const RequestRecord &) { ++seen; };
    Station station(smallCatalogue(), options);
    ASSERT_TRUE(station.start());
    // A second start on a running station is refused.
    EXPECT_FALSE(station.start()); // already running
    station.addFault({ "", FaultKind::Delay, 600000, -1 });
    auto pending = std::async(std::launch::async, [port = station.port()] {
        httplib::Client client("127.0.0.1", port);
        // With a 120 s read time-out, only stop can end the request within the 30 s wait below.
        client.set_read_timeout(120);
        return static_cast<bool>(client.Get("/j/v2/playlist?channel=1"));
    });
    // Wait until the request sits in its delay, then stop.
    for (int i = 0; i < 10000 && station.arrivals() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(station.arrivals(), 1u);
    station.stop();
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the client hangs";
    // The client gets no reply, because stop cut the delay short instead of letting it finish.
    EXPECT_FALSE(pending.get());
    EXPECT_EQ(seen.load(), 1);
    // A second stop on a stopped station is allowed.
    station.stop();
}

TEST(FaultPlan, DelaysAddUpToTheLongestDelayAtMost)
{
    // The planned delay is the sum of the matching delays, capped at kMaxDelayMs. A negative delay
    // counts as 0, and INT_MAX, a full list of maximum delays and kMaxDelayMs - 1 + 2 all stop at
    // the cap instead of overflowing.
    const struct
    {
        std::vector<int> delays;
        int planned;
    } cases[] = {
        { { 100, 250 }, 350 },
        { { -5 }, 0 },
        { { INT_MAX }, kMaxDelayMs },
        { std::vector<int>(kMaxFaults, kMaxDelayMs), kMaxDelayMs },
        { { kMaxDelayMs - 1, 2 }, kMaxDelayMs },
    };
    for (const auto &c : cases) {
        FaultList list;
        for (int ms : c.delays)
            ASSERT_TRUE(list.add({ "", FaultKind::Delay, ms, 1 }));
        // Only the first delay is printed, to tell the cases apart.
        EXPECT_EQ(list.take("/j/v2/playlist").delayMs, c.planned) << c.delays.front();
    }
}

// A delay too large for an int is held as the longest delay, not wrapped round to none.
TEST(StationLifetime, HugeDelayIsClampedNotWrapped)
{
    Station station(smallCatalogue());
    ASSERT_TRUE(station.start());
    // 1 << 32 ms is 4294967296, whose low 32 bits are all zero, so a delay cut down to an int
    // would vanish.
    station.setDelay(std::chrono::milliseconds(int64_t(1) << 32));
    auto pending = std::async(std::launch::async, [port = station.port()] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(60);
        return static_cast<bool>(client.Get("/j/v2/channel_info?id=1"));
    });
    // Still pending after 500 ms means the delay was held as long, not dropped to none.
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    station.stop();
    EXPECT_FALSE(pending.get());
}

TEST(StationLimits, RequestMustArriveWithinItsTime)
{
    StationOptions options;
    options.limits.requestTime = std::chrono::milliseconds(1000);
    Station station(smallCatalogue(), options);
    ASSERT_TRUE(station.start());
    rawtest::RawClient slow(station.port());
    // The request line and one header are sent with no blank line after them, so the request never
    // completes.
    ASSERT_TRUE(slow.send("GET /j/v2/channel_info?id=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    const auto start = std::chrono::steady_clock::now();
    bool closed = false;
    // receive waits up to 200 ms for the station to close. A failed send also counts as closed,
    // since the station may close between reads.
    for (int i = 0; i < 50 && !closed; ++i) { // a header line every 200 ms, 10 s in all
        slow.receive(std::chrono::milliseconds(200), &closed);
        if (!closed && !slow.send("X-Slow: " + std::to_string(i) + "\r\n"))
            closed = true;
    }
    EXPECT_TRUE(closed);
    // Ending well under the 10 s the loop could run shows the station closed the connection once
    // the 1 s request time ran out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // A request that never completed is not logged.
    EXPECT_TRUE(station.requests().empty());
}

TEST(StationLimits, ConnectionsBeyondTheLimitAreTurnedAway)
{
    StationOptions options;
    options.limits.maxConnections = 2;
    Station station(smallCatalogue(), options);
    ASSERT_TRUE(station.start());
    // Two clients served once, and then holding their kept-alive connections.
    auto served = [](rawtest::RawClient &client) {
        if (!client.send("GET /j/v2/channel_info?id=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"))
            return false;
        for (int i = 0; i < 50; ++i)
            if (!client.receive(std::chrono::milliseconds(100)).empty())
                return true;
        return false;
    };
    // idle is held by a unique_ptr so it can be closed in the middle of the test.
    auto idle = std::make_unique<rawtest::RawClient>(station.port());
    rawtest::RawClient other(station.port());
    ASSERT_TRUE(served(*idle));
    ASSERT_TRUE(served(other));
    httplib::Client client("127.0.0.1", station.port());
    client.set_read_timeout(5);
    auto busy = client.Get("/j/v2/channel_info?id=1");
    ASSERT_TRUE(busy);
    // Both slots are taken, so the third connection gets 503.
    EXPECT_EQ(busy->status, 503);
    idle.reset();
    int status = 0;
    // After idle closes, the loop retries for up to about 2 s until a request is served with 200.
    for (int i = 0; i < 100 && status != 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto res = client.Get("/j/v2/channel_info?id=1");
        status = res ? res->status : 0;
    }
    EXPECT_EQ(status, 200);
}

TEST(StationLifetime, StopDoesNotWaitForIdleKeptAliveConnections)
{
    Station station(smallCatalogue());
    ASSERT_TRUE(station.start());
    httplib::Client client("127.0.0.1", station.port());
    // Keep-alive leaves the connection open and idle after the reply, and stop must return within
    // 3 s regardless.
    client.set_keep_alive(true);
    ASSERT_TRUE(client.Get("/j/v2/channel_info?id=1"));
    auto stopped = std::async(std::launch::async, [&] { station.stop(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(3)), std::future_status::ready);
}

TEST(StationLifetime, PortInUseIsRefused)
{
    Station first(smallCatalogue());
    ASSERT_TRUE(first.start());
    Station second(smallCatalogue());
    // Starting on a port the first station holds is refused.
    EXPECT_FALSE(second.start(first.port()));
    // The music base is the station's own address with "/music" appended.
    EXPECT_EQ(first.musicBaseUrl(), "http://127.0.0.1:" + std::to_string(first.port()) + "/music");
}

} // namespace
