// The radio session without any window: the real radio client, the real player (silent
// output) and the local station on loopback, made slow or failing where a case needs it.
#include "session/RadioSession.h"
#include "favourites/Favourites.h"
#include "favourites/ListFile.h"
#include "playback/MediaPlayer.h"
#include "service/RadioClient.h"
#include "station/Station.h"
#include "support/Catalogues.h"
#include "support/CoreApp.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace sorvane::session {
namespace {

using Clock = std::chrono::steady_clock;
using station::Fault;
using station::FaultKind;

[[maybe_unused]] auto *const environment = ::testing::AddGlobalTestEnvironment(new support::CoreApp);

template <typename Predicate> bool waitFor(Predicate done, int timeoutMs = 5000)
{
    return QTest::qWaitFor(done, timeoutMs);
}

class SessionTest : public ::testing::Test
{
protected:
    explicit SessionTest(station::Catalogue catalogue = support::demoCatalogue())
        : m_catalogue(std::move(catalogue))
        , m_station(m_catalogue, { std::chrono::milliseconds(0), [this](const station::RequestRecord &r) {
                                      std::lock_guard lock(m_mutex);
                                      m_arrivals.push_back({ r.target, Clock::now() });
                                  } })
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_station.start());
        ASSERT_TRUE(m_player.isAvailable());
    }

    // The session on the station, started as the program starts it.
    RadioSession &startSession()
    {
        service::Endpoints endpoints;
        endpoints.serviceBase = m_station.baseUrl();
        endpoints.musicBase = m_station.musicBaseUrl();
        m_client = std::make_unique<service::RadioClient>(endpoints, [](std::function<void()> done) {
            QMetaObject::invokeMethod(qApp, std::move(done), Qt::QueuedConnection);
        });
        m_session = std::make_unique<RadioSession>(*m_client, m_player, dataDir());
        m_session->start();
        return *m_session;
    }

    void TearDown() override
    {
        m_session.reset();
        m_client.reset();
        m_station.stop();
    }

    std::filesystem::path dataDir() const { return std::filesystem::path(m_dir.path().toStdString()); }

    struct Arrival
    {
        std::string target;
        Clock::time_point at;
    };
    // Service requests whose target starts with `prefix`, as they reached the station
    // (answered or not).
    std::vector<Arrival> arrivals(const std::string &prefix)
    {
        std::lock_guard lock(m_mutex);
        std::vector<Arrival> found;
        for (const Arrival &a : m_arrivals)
            if (a.target.rfind(prefix, 0) == 0)
                found.push_back(a);
        return found;
    }

    bool heard() { return m_player.playState() == playback::playstate::playing; }

    QTemporaryDir m_dir;
    station::Catalogue m_catalogue;
    std::mutex m_mutex;
    std::vector<Arrival> m_arrivals;
    station::Station m_station;
    playback::MediaPlayer m_player;
    std::unique_ptr<service::RadioClient> m_client;
    std::unique_ptr<RadioSession> m_session;
};

// Rounds of songs started in a window long enough for four slow rounds one after the
// other: a queue of presses would start four, a session that supersedes starts one.
TEST_F(SessionTest, NextPressesInARowSupersedeTheRoundInFlight)
{
    constexpr int kSlowMs = 600;
    m_station.addFault(Fault { "/j/v2/playlist", FaultKind::Delay, kSlowMs, -1 });
    RadioSession &session = startSession();

    const auto songsStartedBy = [&](int presses) {
        QSignalSpy started(&session, &RadioSession::songStarted);
        for (int i = 0; i < presses; ++i)
            session.next();
        EXPECT_TRUE(session.roundInFlight());
        QTest::qWait(4 * kSlowMs + 1200);
        EXPECT_FALSE(session.roundInFlight());
        return started.count();
    };
    const int afterOne = songsStartedBy(1);
    const int afterFour = songsStartedBy(4);
    EXPECT_EQ(afterOne, 1);
    EXPECT_LE(afterFour, afterOne + 1);
    EXPECT_GE(afterFour, 1) << "the last press must still start a song";
    // The song that plays is the one of the last round, and it is heard.
    EXPECT_TRUE(waitFor([&] { return session.playState() == PlayState::Playing && heard(); }));
    EXPECT_FALSE(session.currentSong().title.empty());
}

TEST_F(SessionTest, PlayStateFollowsPauseContinueAndNext)
{
    RadioSession &session = startSession();
    EXPECT_EQ(session.playState(), PlayState::Stopped) << "nothing plays by itself";
    QSignalSpy changes(&session, &RadioSession::playStateChanged);

    session.next();
    ASSERT_TRUE(waitFor([&] { return heard(); }));
    EXPECT_EQ(session.playState(), PlayState::Playing);

    session.togglePause();
    EXPECT_EQ(session.playState(), PlayState::Paused);
    EXPECT_TRUE(waitFor([&] { return m_player.playState() == playback::playstate::paused; }));
    // The playback tick rests while paused and comes back with continue: the time goes
    // on moving afterwards.
    const auto *tick = session.findChild<QTimer *>(QStringLiteral("times"));
    ASSERT_NE(tick, nullptr);
    EXPECT_FALSE(tick->isActive());
    session.togglePause();
    EXPECT_EQ(session.playState(), PlayState::Playing);
    EXPECT_TRUE(tick->isActive());
    EXPECT_TRUE(waitFor([&] { return heard(); }));
    const auto timeAtContinue = session.timeText();
    EXPECT_TRUE(waitFor([&] { return session.timeText() != timeAtContinue; }));

    // Next while paused leaves the pause at once and plays the new song.
    session.pause();
    const std::string before = session.currentSong().sid;
    session.next();
    EXPECT_NE(session.playState(), PlayState::Paused);
    EXPECT_TRUE(waitFor([&] { return session.currentSong().sid != before && heard(); }));
    EXPECT_EQ(session.playState(), PlayState::Playing);
    EXPECT_GE(changes.count(), 5);
}

// Play and stop as desktop media keys use them: play at start starts the channel, stop
// silences the song and ends the tick, play afterwards starts a new song, and play or
// play-pause while a song plays or is on its way starts nothing more.
TEST_F(SessionTest, PlayStartsTheChannelAndStopSilencesUntilTheNextPlay)
{
    RadioSession &session = startSession();
    const auto tick = session.findChild<QTimer *>(QStringLiteral("times"));
    ASSERT_NE(tick, nullptr);
    QSignalSpy started(&session, &RadioSession::songStarted);

    QSignalSpy covers(&session, &RadioSession::coverArrived);

    session.play();
    session.play(); // the round is on its way: no second one
    ASSERT_TRUE(waitFor([&] { return heard(); }));
    EXPECT_TRUE(waitFor([&] { return covers.count() == 1; }));
    EXPECT_FALSE(session.cover().isEmpty()) << "the cover has arrived with its signal";
    EXPECT_EQ(session.playState(), PlayState::Playing);
    session.play();
    EXPECT_EQ(started.count(), 1);

    session.stop();
    EXPECT_EQ(session.playState(), PlayState::Stopped);
    EXPECT_FALSE(tick->isActive());
    EXPECT_TRUE(waitFor([&] { return m_player.playState() == playback::playstate::stopped; }));
    QTest::qWait(3 * kTickMs); // nothing starts by itself after a stop
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(session.playState(), PlayState::Stopped);

    // Play-pause while stopped is play: a new round, heard.
    session.togglePause();
    EXPECT_TRUE(waitFor([&] { return started.count() == 2 && heard(); }));
    EXPECT_EQ(session.playState(), PlayState::Playing);
    EXPECT_TRUE(tick->isActive());

    // Stop while paused ends the pause too; play then starts a song instead of resuming.
    session.pause();
    session.stop();
    EXPECT_EQ(session.playState(), PlayState::Stopped);
    session.play();
    EXPECT_TRUE(waitFor([&] { return started.count() == 3 && heard(); }));
}

class FailingService : public SessionTest
{
protected:
    FailingService()
        : SessionTest(support::shortCatalogue())
    {
    }

    // A favourites file holding `song` as the station serves it.
    void writeFavourite(const station::Song &song)
    {
        favourites::ListModel list(favourites::favouriteColumns());
        const std::string base = m_station.baseUrl();
        list.appendRow({ text::utf8ToGb(song.title), text::utf8ToGb(song.artist),
            base + "/audio/" + song.sid + "." + song.audioExt,
            base + "/cover/" + song.sid + "." + song.coverExt, song.sid, song.ssid, song.kbps,
            song.albumPath });
        ASSERT_TRUE(favourites::saveListFile(list, dataDir() / favourites::kFavouritesFileName).ok());
    }
};

TEST_F(FailingService, FavouritePlaysToItsEndAndTheRetriesResumeAfterIt)
{
    const station::Song *withAlbum = nullptr;
    for (const station::Song &song : m_catalogue.songs())
        if (song.albumPath.find("subject") != std::string::npos && song.lyric)
            withAlbum = &song;
    ASSERT_NE(withAlbum, nullptr);
    writeFavourite(*withAlbum);
    m_station.addFault(Fault { "/j/v2/", FaultKind::Status, 503, -1 });
    RadioSession &session = startSession();
    ASSERT_EQ(session.favourites().rowCount(), 1);

    session.next();
    // Failing rounds: empty song, no lyrics request without a song id, growing waits.
    ASSERT_TRUE(waitFor([&] { return arrivals("/j/v2/playlist").size() >= 3; }, 8000));
    EXPECT_TRUE(session.currentSong().title.empty());
    EXPECT_EQ(session.playState(), PlayState::Stopped);
    EXPECT_TRUE(arrivals("/j/v2/lyric").empty());

    session.playFavourite(0);
    ASSERT_TRUE(waitFor([&] { return heard(); })) << "the favourite never played";
    const Clock::time_point heardAt = Clock::now();
    const std::size_t playlistsBefore = arrivals("/j/v2/playlist").size();
    EXPECT_EQ(session.currentSong().sid, withAlbum->sid);
    EXPECT_EQ(session.playState(), PlayState::Playing);

    // It plays to its end: the player finishes it, and no round cuts in before that.
    ASSERT_TRUE(waitFor([&] { return m_player.playState() == playback::playstate::stopped; }, 10000));
    const double heardFor = std::chrono::duration<double>(Clock::now() - heardAt).count();
    EXPECT_GT(heardFor, 2.0) << "the 3-second favourite was cut off";
    ASSERT_TRUE(waitFor([&] { return arrivals("/j/v2/playlist").size() > playlistsBefore; }, 3000))
        << "no round after the favourite";
    EXPECT_GE(
        std::chrono::duration<double>(arrivals("/j/v2/playlist")[playlistsBefore].at - heardAt).count(), 2.0);

    // The retries resume, still waiting between rounds.
    EXPECT_TRUE(waitFor([&] { return arrivals("/j/v2/playlist").size() >= playlistsBefore + 2; }, 5000));
    EXPECT_EQ(arrivals("/j/v2/lyric").size(), 1u) << "only the favourite asks for lyrics";
}

} // namespace
} // namespace sorvane::session
