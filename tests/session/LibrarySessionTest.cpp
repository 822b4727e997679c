// The radio session playing the listener's own music: the real client and player against
// the station serving a music folder generated at test time, as `sorvane --library` runs.
#include "MusicFiles.h"
#include "playback/MediaPlayer.h"
#include "service/Channels.h"
#include "service/RadioClient.h"
#include "session/RadioSession.h"
#include "station/Station.h"
#include "station/library/Library.h"
#include "support/CoreApp.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace sorvane::session {
namespace {

namespace fs = std::filesystem;
namespace mf = music_files;

// The CoreApp environment is registered during static initialisation, so it is set up before any
// case in this file runs; the pointer is kept only so the call happens at start-up.
[[maybe_unused]] auto *const environment = ::testing::AddGlobalTestEnvironment(new support::CoreApp);

// Runs the event loop while polling, so queued client replies and player signals are delivered
// during the wait. It is false if `done` is still false after `timeoutMs`.
template <typename Predicate> bool waitFor(Predicate done, int timeoutMs = 10000)
{
    return QTest::qWaitFor(done, timeoutMs);
}

// The session hands out GB strings; converting them lets the expectations be written as plain
// UTF-8 literals.
std::string utf8(const text::GbString &gb)
{
    return text::gbToUtf8(gb);
}

// The list index of the channel with `id`.
int channelIndex(std::string_view id)
{
    const auto &table = service::channelTable();
    // An id that no entry has leaves `it` at end, so the result is the table's size, one past the
    // last index.
    const auto it = std::find_if(table.begin(), table.end(), [&](const auto &e) { return e.id == id; });
    return static_cast<int>(it - table.begin());
}

// A small music folder, generated once for all cases:
//   rock/road.mp3   "Stone Road" by "The Rollers", Rock, with road.lrc and folder.jpg
//   rock/hill.mp3   "Iron Hill" by "The Rollers", Metal
//   jazz/blue.flac  "蓝色夜晚" by "林小青", Jazz (UTF-8 Vorbis comments)
//   broken.mp3      random bytes
//   outside.mp3     a link to a good, tagged file outside the folder
class LibrarySession : public ::testing::Test
{
protected:
    // The folder is built once for the whole suite because every file comes from running lame or
    // flac. A failure is recorded in s_ready rather than asserted here, so each case reports it in
    // SetUp.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        const fs::path base = s_dir->path().toStdString();
        const fs::path root = base / "music";
        fs::create_directories(root / "rock");
        fs::create_directories(root / "jazz");
        // One 3-second tone is the source of every encoded song, so every song lasts about three
        // seconds.
        const fs::path wav = base / "tone.wav";
        mf::writeWav(wav, 3.0);
        // The tag options are spliced in as they stand, so their own single quotes must already be
        // valid on the command line; only the two paths go through quote.
        const auto lame = [&](const fs::path &out, const std::string &tags) {
            return mf::run("lame --quiet -b 128 " + tags + " " + mf::quote(wav) + " " + mf::quote(out));
        };
        // The && chain stops at the first failing command, and every later file is then left
        // unmade; outside.mp3 is written to base, not root, so only the link below reaches into
        // the folder.
        s_ready = lame(root / "rock/road.mp3", "--tt 'Stone Road' --ta 'The Rollers' --tg Rock --ty 1985")
            && lame(root / "rock/hill.mp3", "--tt 'Iron Hill' --ta 'The Rollers' --tg Metal")
            && lame(base / "outside.mp3", "--tt 'Outside Song' --ta 'Nobody' --tg Rock")
            && mf::run("flac --silent --force -T TITLE=蓝色夜晚 -T ARTIST=林小青 -T GENRE=Jazz -o "
                + mf::quote(root / "jazz/blue.flac") + " " + mf::quote(wav))
            && mf::writeJpeg(root / "rock/folder.jpg", "red");
        // The lines are timed at 0.5, 1.3 and 2.1 s, all inside the 3-second tone, so each one can
        // be shown before the song ends.
        mf::writeFile(root / "rock/road.lrc",
            "[ti:Stone Road]\n[00:00.50]first line\n[00:01.30]second line\n"
            "[00:02.10]third line\n");
        // The bytes follow a fixed formula, so broken.mp3 is the same on every run; each value
        // lies in 0..250.
        std::string junk(20000, '\0');
        for (size_t i = 0; i < junk.size(); ++i)
            junk[i] = static_cast<char>((i * 7919 + 13) % 251);
        mf::writeFile(root / "broken.mp3", junk);
        // The link's target lies outside root, and the first case expects its title "Outside Song"
        // never to be heard.
        fs::create_symlink(base / "outside.mp3", root / "outside.mp3");
        s_root = root;
    }
    // Resetting the QTemporaryDir deletes the generated folder and every file in it.
    static void TearDownTestSuite() { s_dir.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_ready) << "lame, flac or ffmpeg could not make the music files";
        ASSERT_TRUE(m_data.isValid());
        ASSERT_TRUE(m_player.isAvailable());
        // Each case gets a new station over the shared folder, so no round state carries over from
        // one case to the next.
        m_station = std::make_unique<station::Station>(std::make_shared<station::library::Library>(s_root));
        ASSERT_TRUE(m_station->start());
        service::Endpoints endpoints;
        endpoints.serviceBase = m_station->baseUrl();
        endpoints.musicBase = m_station->musicBaseUrl();
        // Completions are posted to qApp as queued calls, so replies are handled on the event loop
        // that waitFor spins.
        m_client = std::make_unique<service::RadioClient>(endpoints, [](std::function<void()> done) {
            QMetaObject::invokeMethod(qApp, std::move(done), Qt::QueuedConnection);
        });
        m_session
            = std::make_unique<RadioSession>(*m_client, m_player, fs::path(m_data.path().toStdString()));
        // The source is set before start, so the first round already asks the library channel.
        m_session->setSource(Source::Library);
    }

    void TearDown() override
    {
        // The session is built on references to the client and the player, so it is destroyed
        // first; the client goes before the station it talks to.
        m_session.reset();
        m_client.reset();
        m_station.reset();
    }

    // Starts the session and waits for its first song to be heard.
    void startPlaying()
    {
        // The spy is made before start, so a songPlaying emitted during start itself is still
        // counted.
        QSignalSpy playing(m_session.get(), &RadioSession::songPlaying);
        m_session->start();
        ASSERT_TRUE(waitFor([&] { return playing.count() > 0; })) << "nothing played at start-up";
    }

    // The next song: presses next and waits until it is heard; its title.
    std::string nextTitle()
    {
        // A new spy on each call means a count above zero is the new song, not an earlier one. The
        // check is EXPECT because gtest allows ASSERT only in functions returning void.
        QSignalSpy playing(m_session.get(), &RadioSession::songPlaying);
        m_session->next();
        EXPECT_TRUE(waitFor([&] { return playing.count() > 0; }));
        return utf8(m_session->currentSong().title);
    }

    // These are shared by every case of the suite and live until TearDownTestSuite.
    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline fs::path s_root;
    static inline bool s_ready = false;

    QTemporaryDir m_data;
    playback::MediaPlayer m_player;
    std::unique_ptr<station::Station> m_station;
    std::unique_ptr<service::RadioClient> m_client;
    std::unique_ptr<RadioSession> m_session;
};

TEST_F(LibrarySession, StartsAtOnceAndPlaysEveryReadableSongOfTheFolderOnly)
{
    startPlaying();
    // "-10" is the id the session reports for the library channel it starts on.
    EXPECT_EQ(utf8(m_session->channelId()), "-10");
    std::set<std::string> heard { utf8(m_session->currentSong().title) };
    // A round of the whole library holds each song once: three rounds see every song.
    for (int i = 0; i < 8; ++i)
        heard.insert(nextTitle());
    // The starting song plus eight nexts make nine songs, three rounds of three. broken.mp3 and
    // outside.mp3 must be absent from the set.
    EXPECT_EQ(heard, (std::set<std::string> { "Stone Road", "Iron Hill", "蓝色夜晚" }));
}

TEST_F(LibrarySession, GenreChannelPlaysOnlyItsSongs)
{
    startPlaying();
    QSignalSpy playing(m_session.get(), &RadioSession::songPlaying);
    // chooseChannel takes the list index, not the id, so the id is looked up in the channel table
    // first.
    m_session->chooseChannel(channelIndex("13")); // 爵士
    ASSERT_TRUE(waitFor([&] { return playing.count() > 0; }));
    EXPECT_EQ(utf8(m_session->channelLabel()), "爵士 MHz");
    std::set<std::string> heard { utf8(m_session->currentSong().title) };
    for (int i = 0; i < 3; ++i)
        heard.insert(nextTitle());
    // Only blue.flac has the Jazz genre, so every song heard on this channel is that one.
    EXPECT_EQ(heard, (std::set<std::string> { "蓝色夜晚" }));
    EXPECT_EQ(utf8(m_session->currentSong().artist), "林小青");
}

TEST_F(LibrarySession, SongShowsItsLyricsCoverFolderAndTellsWhatItIsWhenShared)
{
    // The lyric label's texts while "Stone Road" plays, from its start on.
    std::vector<std::string> lines;
    const auto isRoad = [&] { return utf8(m_session->currentSong().title) == "Stone Road"; };
    // Both handlers are connected before start, so the first song's signals are caught. Clearing
    // on each start of "Stone Road" keeps only the labels of its latest play.
    QObject::connect(m_session.get(), &RadioSession::songStarted, m_session.get(), [&] {
        if (isRoad())
            lines.clear();
    });
    QObject::connect(m_session.get(), &RadioSession::lyricLineChanged, m_session.get(), [&] {
        if (isRoad())
            lines.push_back(utf8(m_session->lyricLine()));
    });
    startPlaying();
    QSignalSpy playing(m_session.get(), &RadioSession::songPlaying);
    m_session->chooseChannel(channelIndex("7")); // 摇滚: the two Rollers songs
    ASSERT_TRUE(waitFor([&] { return playing.count() > 0; }));
    // The rock channel holds two songs, so at most three nexts are allowed before "Stone Road"
    // must be playing.
    for (int i = 0; i < 3 && !isRoad(); ++i)
        nextTitle();
    ASSERT_TRUE(isRoad());

    ASSERT_TRUE(waitFor([&] { return !m_session->cover().isEmpty(); }));
    // FF D8 is the start marker of every JPEG file, so this shows the cover came from folder.jpg.
    EXPECT_TRUE(m_session->cover().startsWith("\xFF\xD8")) << "the folder's JPEG picture";
    // The address to open is the song's folder as a fully encoded file URL with a trailing slash.
    EXPECT_EQ(m_session->coverAddressToOpen(),
        QUrl::fromLocalFile(QString::fromStdString((s_root / "rock").string() + "/"))
            .toString(QUrl::FullyEncoded)
            .toStdString());
    QSignalSpy shared(m_session.get(), &RadioSession::shareLinkReady);
    m_session->requestShareLink();
    ASSERT_TRUE(waitFor([&] { return shared.count() > 0; }));
    // The share text is the title, " - ", then the artist.
    EXPECT_EQ(text::gbToUtf8(shared.at(0).at(0).value<std::string>()), "Stone Road - The Rollers");

    ASSERT_TRUE(waitFor([&] { return !lines.empty() && lines.back() == "third line"; }));
    // The first label is "title - artist", shown before the first timed line at 0.5 s.
    EXPECT_EQ(lines,
        (std::vector<std::string> { "Stone Road - The Rollers", "first line", "second line", "third line" }));
}

// The station's folder address goes to the file manager: only a local folder that exists.
TEST(LocalFolderUrl, OpensOnlyAnExistingLocalFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path root = dir.path().toStdString();
    // The folder name needs escaping: the space becomes %20 and the % sign becomes %25 in the
    // address.
    fs::create_directories(root / "a b%");
    mf::writeFile(root / "song.mp3", "x");
    // The base is built from the encoded path, so each case address below is already in URL form.
    const std::string base
        = "file://" + QUrl::fromLocalFile(dir.path()).path(QUrl::FullyEncoded).toStdString();
    const struct
    {
        std::string address;
        bool opens;
    } cases[] = {
        { base + "/a%20b%25/", true },
        { base + "/", true },
        { base + "/song.mp3", false }, // a file, not a folder
        { base + "/gone/", false },
        { "file://example.com" + QUrl::fromLocalFile(dir.path()).path().toStdString() + "/", false },
        { "http://127.0.0.1:1/", false },
        { "smb://host/share/", false },
        { "javascript:alert(1)", false },
        { "file:relative/path", false },
        { "", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        const auto url = localFolderUrl(c.address);
        EXPECT_EQ(url.has_value(), c.opens);
        // An accepted URL must resolve to a path inside the temporary folder. rfind(prefix, 0) ==
        // 0 is a starts-with test.
        if (url) {
            EXPECT_EQ(QUrl(QString::fromStdString(*url))
                          .toLocalFile()
                          .toStdString()
                          .rfind(dir.path().toStdString(), 0),
                0U);
        }
    }
}

} // namespace
} // namespace sorvane::session
