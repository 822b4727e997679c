// Plays real audio through libmpv (audio output "null", which runs in real time) from
// an HTTP server on the loopback interface, so the songs are kept short.
#include "playback/MediaPlayer.h"
#include "support/Wav.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using sorvane::playback::MediaPlayer;
using sorvane::support::makeWav;
namespace playstate = sorvane::playback::playstate;
using sorvane::text::utf8ToGb;

namespace {

// Song lengths in seconds; playback runs in real time, so these lengths set how long each test
// takes.
constexpr double kShortSeconds = 1.2;
constexpr double kTitledSeconds = 2.0;

// Serves the test songs on 127.0.0.1 and counts the requests per path.
class SongServer
{
public:
    SongServer()
    {
        // The local song goes into a temp directory named after the process id, so concurrent runs
        // do not share it.
        std::filesystem::create_directories(localSong_.parent_path());
        std::ofstream(localSong_, std::ios::binary) << makeWav(kShortSeconds);
        serve("/short.wav", makeWav(kShortSeconds), "audio/wav");
        serve("/titled.wav", makeWav(kTitledSeconds, "雨", "林"), "audio/wav");
        // 64 KiB of one repeated byte labelled as MPEG audio, a reply the player should not be
        // able to play.
        serve("/noise.bin", std::string(64 * 1024, '\x5A'), "audio/mpeg");
        serve("/list.m3u", "", "audio/x-mpegurl"); // body needs the port, filled in below
        // A reply that never delivers enough data to start playing, used for the stall timeout.
        server_.Get("/stall.wav", [this](const httplib::Request &request, httplib::Response &response) {
            count(request.path);
            // Keeps the connection alive with a byte now and then, never enough to play.
            response.set_chunked_content_provider("audio/wav", [this](std::size_t, httplib::DataSink &sink) {
                std::this_thread::sleep_for(50ms);
                // Returning false ends the chunked reply; stopping_ lets the destructor end it, so
                // the server thread can finish.
                return !stopping_ && sink.is_writable() && sink.write("R", 1);
            });
        });
        redirect("/moved.wav", [this] { return url("/short.wav"); });
        // Redirects to a file URL, used to check that a server reply cannot steer the player to
        // local files.
        redirect("/moved-local.wav", [this] { return "file://" + localSong_.string(); });
        // Paths without a route, such as /missing.wav, pass through the error handler, so their
        // requests are counted too.
        server_.set_error_handler(
            [this](const httplib::Request &request, httplib::Response &) { count(request.path); });
        // The port is bound before listening, because the playlist body built on the next line
        // needs it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Written before the server thread starts, so handlers reading files_ never see it change.
        files_["/list.m3u"] = "#EXTM3U\n" + url("/from-list.wav") + "\n";
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }

    ~SongServer()
    {
        // Set before stop() so the stall provider returns false and its connection closes;
        // otherwise join could wait on it.
        stopping_ = true;
        server_.stop();
        thread_.join();
        std::filesystem::remove_all(localSong_.parent_path());
    }

    // A song on disk, to show that a reply cannot lead the player to local files.
    const std::filesystem::path &localSong() const { return localSong_; }

    std::string url(const std::string &path) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    int hits(const std::string &path)
    {
        std::lock_guard lock(mutex_);
        // operator[] inserts 0 for a path never requested, so such paths read as zero hits.
        return hits_[path];
    }

private:
    void serve(const std::string &path, std::string body, std::string type)
    {
        files_[path] = std::move(body);
        // The body is looked up at request time, which lets /list.m3u serve the text filled in
        // after binding.
        server_.Get(path, [this, path, type](const httplib::Request &request, httplib::Response &response) {
            count(request.path);
            response.set_content(files_.at(path), type.c_str());
        });
    }

    void redirect(const std::string &path, std::function<std::string()> target)
    {
        server_.Get(path, [this, target](const httplib::Request &request, httplib::Response &response) {
            count(request.path);
            response.set_redirect(target());
        });
    }

    void count(const std::string &path)
    {
        std::lock_guard lock(mutex_);
        ++hits_[path];
    }

    const std::filesystem::path localSong_ = std::filesystem::temp_directory_path()
        / ("sorvane-playback-" + std::to_string(::getpid())) / "local.wav";
    httplib::Server server_;
    std::map<std::string, std::string> files_; // written before the server thread starts
    int port_ = 0;
    // Read by the stall provider on the server thread and written by the destructor, hence atomic.
    std::atomic<bool> stopping_ { false };
    std::mutex mutex_;
    std::map<std::string, int> hits_;
    std::thread thread_;
};

MediaPlayer::Options testOptions()
{
    MediaPlayer::Options options;
    // The null audio output is used only when the default Options bring no mpv options of their
    // own.
    if (options.mpvOptions.empty())
        options.mpvOptions = "ao=null"; // run by hand without the test environment
    return options;
}

// Polls every 20 ms until the deadline, then checks once more, so a condition that turns true
// right at the limit still counts.
template <class Condition> bool waitFor(Condition condition, std::chrono::milliseconds limit = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

// The states in which the player is no longer working on a song, whether it finished, failed or
// never started.
bool isOver(int state)
{
    return state == playstate::stopped || state == playstate::undefined || state == playstate::ready;
}

class MediaPlayerTest : public testing::Test
{
protected:
    // One server for the whole suite, while each test gets its own player_ through the fixture.
    static void SetUpTestSuite() { server_ = new SongServer; }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    static std::string url(const std::string &path) { return server_->url(path); }

    static SongServer *server_;
    MediaPlayer player_ { testOptions() };
};

SongServer *MediaPlayerTest::server_ = nullptr;

TEST_F(MediaPlayerTest, PlaysASongToItsEnd)
{
    ASSERT_TRUE(player_.isAvailable());
    const auto opened = std::chrono::steady_clock::now();
    player_.open(url("/short.wav"));

    std::set<int> seen;
    // Every state observed along the way is recorded and checked against the allowed set at the
    // end.
    ASSERT_TRUE(waitFor([&] {
        seen.insert(player_.playState());
        return seen.count(playstate::playing) > 0;
    }));
    EXPECT_EQ(player_.status(), utf8ToGb("正在播放"));
    EXPECT_NEAR(player_.duration(), kShortSeconds, 0.05);
    ASSERT_TRUE(waitFor([&] { return player_.currentPosition() > 0.2; }));
    // 44100 samples/s × 16 bits = 705600 bit/s, shown as 705 kbit/sec.
    EXPECT_TRUE(waitFor([&] { return player_.bitrate() == "705 kbit/sec"; })); // 44.1 kHz × 16 bit, mono
    EXPECT_EQ(player_.title(), utf8ToGb("未知标题"));
    EXPECT_EQ(player_.mediaType(), "audio");

    ASSERT_TRUE(waitFor([&] {
        seen.insert(player_.playState());
        return isOver(player_.playState());
    }));
    // Not before the last of the audio has been played out, which takes real time.
    EXPECT_GE(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count(), kShortSeconds);
    // A song that played to its end leaves the player stopped with the position reset to 0.
    EXPECT_EQ(player_.playState(), playstate::stopped);
    EXPECT_EQ(player_.currentPosition(), 0);
    for (const int state : seen)
        EXPECT_TRUE(state == playstate::transitioning || state == playstate::buffering
            || state == playstate::playing || state == playstate::mediaEnded || state == playstate::stopped)
            << "unexpected state " << state;
}

TEST_F(MediaPlayerTest, PauseHoldsThePositionAndPlayResumes)
{
    player_.open(url("/titled.wav"));
    ASSERT_TRUE(waitFor(
        [&] { return player_.playState() == playstate::playing && player_.currentPosition() > 0.1; }));
    EXPECT_EQ(player_.title(), utf8ToGb("雨"));
    EXPECT_EQ(player_.author(), utf8ToGb("林"));

    player_.pause();
    EXPECT_EQ(player_.playState(), playstate::paused);
    const double held = player_.currentPosition();
    // Expected to time out: while paused, the position must not move 0.1 s in 400 ms.
    EXPECT_FALSE(waitFor([&] { return player_.currentPosition() > held + 0.1; }, 400ms));
    EXPECT_EQ(player_.playState(), playstate::paused);

    player_.play();
    EXPECT_EQ(player_.playState(), playstate::playing);
    EXPECT_TRUE(waitFor([&] { return player_.currentPosition() > held + 0.1; }));
}

TEST_F(MediaPlayerTest, OpenReplacesThePlayingSongAndUnpauses)
{
    player_.open(url("/titled.wav"));
    ASSERT_TRUE(waitFor([&] { return player_.playState() == playstate::playing; }));
    ASSERT_NEAR(player_.duration(), kTitledSeconds, 0.05);
    player_.pause();

    player_.open(url("/short.wav"));
    // The old song's length must never show up as the new one's.
    std::set<int> seen;
    ASSERT_TRUE(waitFor([&] {
        const double d = player_.duration();
        // While the new song loads, the duration must be either 0 or the new length, never the old
        // 2.0.
        EXPECT_TRUE(d == 0 || std::abs(d - kShortSeconds) < 0.05) << d;
        seen.insert(player_.playState());
        return d > 0 && player_.playState() == playstate::playing;
    }));
    // Opening a song while paused must start playing directly, without showing paused.
    EXPECT_EQ(seen.count(playstate::paused), 0u);
    EXPECT_TRUE(waitFor([&] { return player_.currentPosition() > 0.1; }));
    EXPECT_EQ(player_.title(), utf8ToGb("未知标题"));

    player_.stop();
    EXPECT_EQ(player_.playState(), playstate::stopped);
    // Stopping also clears the duration.
    EXPECT_EQ(player_.duration(), 0);
}

TEST_F(MediaPlayerTest, RefusesAddressesThatAreNotHttp)
{
    const char *addresses[] = {
        "ftp://127.0.0.1/short.wav",
        "file:///etc/passwd",
        "/etc/passwd",
        "av://lavfi:sine",
        "memory://RIFF",
        "edl://%3%abc",
        "ytdl://example",
        "http:short.wav",
        "http://",
        "http:///short.wav",
        "http://127.0.0.1/a b.wav",
        "http://127.0.0.1/\n.wav",
        "",
    };
    // A song is playing first, so each refusal can be seen replacing it.
    player_.open(url("/titled.wav"));
    ASSERT_TRUE(waitFor([&] { return player_.playState() == playstate::playing; }));
    for (const char *address : addresses) {
        player_.open(address);
        // at once, not only after libmpv has had a look
        EXPECT_EQ(player_.playState(), playstate::ready) << address;
    }
    EXPECT_EQ(player_.currentPosition(), 0);
    player_.play(); // nothing to resume: the refused address replaced the song
    EXPECT_EQ(player_.playState(), playstate::ready);
}

TEST_F(MediaPlayerTest, PlaysHttpAddressesInAnyCaseAndAfterRedirects)
{
    std::string upper = url("/short.wav");
    // Only the scheme is upper-cased, and it must still be accepted.
    upper.replace(0, 4, "HTTP");
    // A fresh player for each address keeps one result from carrying over to the next.
    for (const std::string &address : { upper, url("/moved.wav") }) {
        MediaPlayer player(testOptions());
        player.open(address);
        EXPECT_TRUE(waitFor([&] { return player.playState() == playstate::playing; })) << address;
    }
}

TEST_F(MediaPlayerTest, OpensLocalFilesOnlyByAbsolutePath)
{
    player_.openLocalFile(server_->localSong().string());
    EXPECT_TRUE(waitFor([&] { return player_.playState() == playstate::playing; }));
    // A bare file name is refused at once, leaving the player at ready.
    player_.openLocalFile(server_->localSong().filename().string());
    EXPECT_EQ(player_.playState(), playstate::ready);
}

TEST_F(MediaPlayerTest, RepliesThatCannotBePlayedEndAsFailedOpens)
{
    // A 404, undecodable data, a playlist, and a redirect to a local file.
    for (const char *path : { "/missing.wav", "/noise.bin", "/list.m3u", "/moved-local.wav" }) {
        MediaPlayer player(testOptions());
        player.open(url(path));
        std::set<int> seen;
        EXPECT_TRUE(waitFor([&] {
            seen.insert(player.playState());
            return isOver(player.playState());
        })) << path;
        // A failed open ends at ready rather than stopped, which tells it apart from a song that
        // played to its end.
        EXPECT_EQ(player.playState(), playstate::ready) << path;
        EXPECT_EQ(seen.count(playstate::playing), 0u) << path;
        // The server was asked, so these are failures of the reply and not refusals of the
        // address.
        EXPECT_GE(server_->hits(path), 1) << path;
    }
    // A playlist in a reply must not lead the player anywhere else.
    EXPECT_EQ(server_->hits("/from-list.wav"), 0);
}

TEST_F(MediaPlayerTest, AStalledServerEndsAsAFailedOpen)
{
    MediaPlayer::Options options = testOptions();
    // The server sends a byte every 50 ms, so the connection never goes silent; the 1 s limit must
    // still end the open.
    options.stallTimeoutSeconds = 1;
    MediaPlayer player(options);
    player.open(url("/stall.wav"));
    const int first = player.playState();
    // Right after open the player is still loading, not yet at ready.
    EXPECT_TRUE(first == playstate::transitioning || first == playstate::buffering) << first;
    EXPECT_TRUE(waitFor([&] { return player.playState() == playstate::ready; }));
}

TEST_F(MediaPlayerTest, WakeupCallbackFiresWithoutPolling)
{
    std::atomic<int> wakeups { 0 };
    player_.setWakeupCallback([&] { ++wakeups; });
    // A refused address never reaches libmpv, which therefore has nothing to report.
    player_.processEvents();
    wakeups = 0;
    // libmpv never sees this address, so this wakeup has to come from the player itself.
    player_.open("file:///etc/passwd");
    EXPECT_TRUE(waitFor([&] { return wakeups > 0; }));

    wakeups = 0;
    player_.open(url("/short.wav"));
    EXPECT_TRUE(waitFor([&] { return wakeups > 0; }));
    // Cleared before wakeups goes out of scope, since the callback captures it by reference.
    player_.setWakeupCallback({});
}

// A program starts libmpv after its window shows; a song its radio opened before that
// must play once the player starts, not count as a failed open.
TEST_F(MediaPlayerTest, RequestsMadeBeforeStartAreCarriedOutWhenItStarts)
{
    struct Case
    {
        const char *name;
        bool pauseBeforeStart;
        bool stopBeforeStart;
        int stateAfterStart;
    };
    // Each case gives the requests made before start and the state the player must reach
    // afterwards.
    const Case cases[] = {
        { "open", false, false, playstate::playing },
        { "open then pause", true, false, playstate::paused },
        { "open then stop", false, true, playstate::undefined },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MediaPlayer::Options options = testOptions();
        // startLater keeps libmpv from starting until start() is called.
        options.startLater = true;
        MediaPlayer player(options);
        EXPECT_FALSE(player.isAvailable());
        EXPECT_EQ(player.playState(), playstate::undefined);
        player.open(url("/titled.wav"));
        // The volume set before start must survive into playback, as checked below.
        player.setVolume(40);
        EXPECT_EQ(player.playState(), playstate::transitioning);
        if (c.pauseBeforeStart) {
            player.pause();
            EXPECT_EQ(player.playState(), playstate::paused);
        }
        if (c.stopBeforeStart)
            player.stop();

        player.start();
        ASSERT_TRUE(player.isAvailable());
        if (c.stateAfterStart == playstate::playing) {
            EXPECT_TRUE(waitFor([&] { return player.playState() == playstate::playing; }));
            EXPECT_TRUE(waitFor([&] { return player.currentPosition() > 0.1; }));
            EXPECT_EQ(player.title(), utf8ToGb("雨"));
            EXPECT_EQ(player.volume(), 40);
        } else {
            // For the cases that do not play, the state must stay put for 300 ms and the position
            // must stay 0.
            EXPECT_FALSE(waitFor([&] { return player.playState() != c.stateAfterStart; }, 300ms));
            EXPECT_EQ(player.currentPosition(), 0);
        }
    }
}

TEST_F(MediaPlayerTest, DoesNothingBeforeTheFirstOpen)
{
    player_.setVolume(50);
    player_.toggleMute();
    player_.pause();
    player_.play();
    player_.stop();
    player_.setCurrentPosition(10);
    // None of the earlier calls may leave a trace: without an open song they do nothing.
    EXPECT_EQ(player_.playState(), playstate::undefined);
    EXPECT_EQ(player_.status(), "");
    EXPECT_EQ(player_.currentPosition(), 0);
    EXPECT_EQ(player_.duration(), 0);
    EXPECT_EQ(player_.title(), utf8ToGb("未知标题"));
    EXPECT_EQ(player_.author(), utf8ToGb("未知作者"));
    EXPECT_EQ(player_.rightsText(), utf8ToGb("未知版权"));
    EXPECT_EQ(player_.mediaType(), utf8ToGb("未知类型"));
    EXPECT_EQ(player_.bitrate(), "0 kbit/sec");
    EXPECT_EQ(player_.bufferingCount(), "");
    EXPECT_FALSE(player_.initHost());
}

} // namespace
