// The real program against a service that sends hostile replies: undecodable bytes, a huge
// title, a huge lyric line and a huge album page. Throughout, MPRIS is answered at once,
// memory stays bounded, and the next normal song plays.

#include "ProgramHarness.h"

#include "station/Station.h"
#include "support/Catalogues.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

using namespace sorvane;
using namespace sorvane::process_test;
using sorvane::support::demoCatalogue;

namespace {

constexpr int kStartMs = 15000;
constexpr int kSongMs = 10000;
// Generous bounds on what the listener feels and on what the program keeps.
constexpr qint64 kAnswerWithinMs = 100;
constexpr qint64 kGrowthBytes = 50LL * 1024 * 1024;
// How long MPRIS is read after the hostile reply has been sent.
constexpr int kWatchMs = 2500;

// The similar-songs button, in the window's inside coordinates (its centre).
constexpr int kSimilarX = 271;
constexpr int kSimilarY = 171;
// The desktop-lyrics button.
constexpr int kLyricsX = 220;
constexpr int kLyricsY = 128;

enum class Trigger { Next, SimilarSongs };

struct HostileCase
{
    const char *label;
    station::Fault fault;
    Trigger trigger;
    bool showLyrics; // the desktop lyrics shown while the reply comes
};

// One program for all cases: a run that took one of them badly shows it in the next.
class HostileService : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ensureApplication();
        station_ = std::make_unique<station::Station>(demoCatalogue());
        ASSERT_TRUE(station_->start());
        folders_ = std::make_unique<ProgramFolders>();
        program_ = std::make_unique<Program>(
            programEnvironment(station_->baseUrl(), station_->musicBaseUrl(), *folders_));
    }
    static void TearDownTestSuite()
    {
        if (program_ && program_->isRunning()) {
            MprisClient().call(QStringLiteral("Quit"));
            program_->waitForExit(kStartMs);
        }
        program_.reset();
        folders_.reset();
        station_.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        ASSERT_TRUE(x_.isOpen()) << "run under xvfb-run";
        ASSERT_TRUE(program_ && program_->started());
        ASSERT_TRUE(waitUntil([&] { return mpris_.ownerPid() == program_->pid(); }, kStartMs));
    }

    // Requests to `prefix` that the station answered with a fault.
    static size_t faultedRequests(const std::string &prefix)
    {
        size_t n = 0;
        for (const station::RequestRecord &r : station_->requests())
            n += !r.fault.empty() && r.target.starts_with(prefix);
        return n;
    }

    // Next, and waits until a song plays whose title is not `before`.
    void playNormalSong()
    {
        const QString before = mpris_.title();
        ASSERT_EQ(mpris_.call(QStringLiteral("Next")), QString());
        ASSERT_TRUE(waitUntil(
            [&] {
                return mpris_.title() != before && !mpris_.title().isEmpty()
                    && mpris_.playbackStatus() == QStringLiteral("Playing");
            },
            kSongMs))
            << "title " << mpris_.title().toStdString();
        const qint64 from = mpris_.positionUs();
        EXPECT_TRUE(waitUntil([&] { return mpris_.positionUs() > from + 300'000; }, kSongMs))
            << "the song is not heard";
    }

    size_t viewableWindows()
    {
        size_t n = 0;
        for (const unsigned long w : x_.windowsOf(program_->pid(), QRegularExpression(QStringLiteral(".*"))))
            n += x_.isViewable(w);
        return n;
    }
    // The desktop-lyrics button of the window; waits until their window shows or hides.
    void toggleDesktopLyrics(unsigned long window)
    {
        const size_t before = viewableWindows();
        x_.click(window, kLyricsX, kLyricsY);
        EXPECT_TRUE(waitUntil([&] { return viewableWindows() != before; }, kSongMs)) << "the desktop lyrics";
    }

    static inline std::unique_ptr<station::Station> station_;
    static inline std::unique_ptr<ProgramFolders> folders_;
    static inline std::unique_ptr<Program> program_;
    MprisClient mpris_;
    XSession x_;
};

TEST_F(HostileService, StaysResponsiveBoundedAndPlaysOn)
{
    using station::FaultKind;
    const HostileCase cases[] = {
        { "1 MiB of 0xFF as playlist", { "/j/v2/playlist", FaultKind::Bytes0xFF, 1 << 20, 1 }, Trigger::Next,
            false },
        { "1 MB title", { "/j/v2/playlist", FaultKind::LongTitle, 1000000, 1 }, Trigger::Next, false },
        { "1 MB lyric line", { "/j/v2/lyric", FaultKind::LongLyric, 1000000, 1 }, Trigger::Next, true },
        { "16 MiB album page", { "/music/subject/", FaultKind::Padded, 16 << 20, 1 }, Trigger::SimilarSongs,
            false },
    };
    const unsigned long window
        = x_.waitForViewableWindow(program_->pid(), QRegularExpression(QStringLiteral(".*")), kStartMs);
    ASSERT_NE(window, 0UL);
    playNormalSong();

    for (const HostileCase &c : cases) {
        SCOPED_TRACE(c.label);
        const std::string prefix = c.fault.pathPrefix;
        const size_t faultedBefore = faultedRequests(prefix);
        const qint64 baseline = residentBytes(program_->pid());
        ASSERT_GT(baseline, 0);
        if (c.showLyrics)
            toggleDesktopLyrics(window);
        ASSERT_TRUE(station_->addFault(c.fault));
        if (c.trigger == Trigger::Next)
            ASSERT_EQ(mpris_.call(QStringLiteral("Next")), QString());
        else
            x_.click(window, kSimilarX, kSimilarY);

        // MPRIS reads, one after another, until the reply has been sent and a while after.
        qint64 slowest = 0;
        qint64 mostResident = baseline;
        QElapsedTimer sinceSent, total;
        total.start();
        while (!sinceSent.isValid() || sinceSent.elapsed() < kWatchMs) {
            // Each property read on its own, as a desktop widget makes them.
            const auto timed = [&](auto read) {
                QElapsedTimer clock;
                clock.start();
                read();
                slowest = std::max(slowest, clock.elapsed());
            };
            timed([&] { mpris_.playbackStatus(); });
            QString title;
            timed([&] { title = mpris_.title(); });
            timed([&] { mpris_.positionUs(); });
            EXPECT_LE(title.size(), 4096) << "a title as long as the service sent it";
            mostResident = std::max(mostResident, residentBytes(program_->pid()));
            if (!sinceSent.isValid() && faultedRequests(prefix) > faultedBefore)
                sinceSent.start();
            ASSERT_TRUE(sinceSent.isValid() || total.elapsed() < kSongMs)
                << "the hostile reply was never asked for";
            QTest::qWait(20);
        }
        EXPECT_LT(slowest, kAnswerWithinMs);
        EXPECT_LT(mostResident - baseline, kGrowthBytes) << "from " << baseline / 1024 << " KiB";
        if (c.showLyrics)
            toggleDesktopLyrics(window);
        playNormalSong();
    }
}

} // namespace
