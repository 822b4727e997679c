// The real program against a service that accepts connections and never answers: the
// window, MPRIS and quitting must not wait for it. Also what the X server sees of the
// window: its exact caption and no strip of the favourites panel in the narrow window.

#include "ProgramHarness.h"

#include "station/Station.h"

#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using namespace sorvane;
using namespace sorvane::process_test;

namespace {

constexpr int kStartMs = 15000;
constexpr int kSongMs = 10000;
// The bounds the listener feels: a generous margin over what a healthy run needs.
constexpr qint64 kMappedWithinMs = 1000;
constexpr qint64 kAnswerWithinMs = 100;
constexpr qint64 kEndWithinMs = 1000;

const QRegularExpression anyCaption(QStringLiteral(".*"));

class UnresponsiveService : public testing::Test
{
protected:
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        ASSERT_TRUE(x_.isOpen()) << "run under xvfb-run";
        ASSERT_NE(silent_.port(), 0);
        ASSERT_TRUE(folders_.data.isValid() && folders_.runtime.isValid());
        ASSERT_TRUE(waitUntil([&] { return !mpris_.isUp(); }, kStartMs));
    }

    std::unique_ptr<Program> start()
    {
        auto program
            = std::make_unique<Program>(programEnvironment(silent_.base(), silent_.base(), folders_));
        EXPECT_TRUE(program->started());
        return program;
    }

    void expectBothFilesWritten()
    {
        EXPECT_TRUE(QFile::exists(folders_.dataFile(QStringLiteral("gcsz.ini"))));
        EXPECT_TRUE(QFile::exists(folders_.dataFile(QStringLiteral("scgq.ini"))));
    }

    // Starts the program, waits until it serves MPRIS, and starts a round (Next) that
    // the service never answers.
    std::unique_ptr<Program> startWithRoundInFlight()
    {
        auto program = start();
        const qint64 pid = program->pid();
        EXPECT_TRUE(waitUntil([&] { return mpris_.ownerPid() == pid; }, kStartMs));
        EXPECT_EQ(mpris_.call(QStringLiteral("Next")), QString());
        EXPECT_TRUE(waitUntil([&] { return silent_.connectionPending(); }, kStartMs))
            << "the round never reached the service";
        return program;
    }

    SilentPort silent_;
    ProgramFolders folders_;
    MprisClient mpris_;
    XSession x_;
};

TEST_F(UnresponsiveService, WindowIsMappedWithinASecond)
{
    QElapsedTimer clock;
    clock.start();
    auto program = start();
    const unsigned long window = x_.waitForViewableWindow(
        program->pid(), QRegularExpression(QStringLiteral("^SorvaneV1\\.5$")), kStartMs);
    const qint64 mappedAfter = clock.elapsed();
    ASSERT_NE(window, 0UL);
    EXPECT_LT(mappedAfter, kMappedWithinMs);
    // The request goes out from the client's own thread, maybe just after the window maps.
    EXPECT_TRUE(waitUntil([&] { return silent_.connectionPending(); }, kStartMs))
        << "the channel information was asked for";
}

TEST_F(UnresponsiveService, MprisAnswersDuringANextRound)
{
    auto program = startWithRoundInFlight();
    qint64 slowest = 0;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer clock;
        clock.start();
        const QString status = mpris_.playbackStatus();
        mpris_.metadata();
        mpris_.positionUs();
        slowest = std::max(slowest, clock.elapsed());
        EXPECT_EQ(status, QStringLiteral("Stopped"));
        QTest::qWait(50);
    }
    EXPECT_LT(slowest, kAnswerWithinMs);
}

TEST_F(UnresponsiveService, QuitAndSigtermEndWithinASecondAndSaveBothFiles)
{
    for (const char *how : { "Quit", "SIGTERM" }) {
        SCOPED_TRACE(how);
        for (const QString &name : { QStringLiteral("gcsz.ini"), QStringLiteral("scgq.ini") })
            QFile::remove(folders_.dataFile(name));
        auto program = startWithRoundInFlight();
        QElapsedTimer clock;
        clock.start();
        if (std::string_view(how) == "Quit")
            mpris_.call(QStringLiteral("Quit")); // the reply may not come before the process ends
        else
            ::kill(static_cast<pid_t>(program->pid()), SIGTERM);
        ASSERT_TRUE(program->waitForExit(kStartMs));
        EXPECT_LT(clock.elapsed(), kEndWithinMs);
        EXPECT_TRUE(program->exitedNormally());
        EXPECT_EQ(program->exitCode(), 0);
        expectBothFilesWritten();
        ASSERT_TRUE(waitUntil([&] { return !mpris_.isUp(); }, kStartMs));
    }
}

// Against the local station: the caption the X server holds, at start and while playing,
// and the right edge of the narrow window, where no part of the favourites panel may show.
class WindowAsSeen : public UnresponsiveService
{
protected:
    station::Catalogue catalogue_ = [] {
        std::string error;
        auto catalogue = station::Catalogue::load(station::demoCatalogueDir(), error);
        if (!catalogue)
            throw std::runtime_error(error);
        return std::move(*catalogue);
    }();
    station::Station station_ { catalogue_ };
};

TEST_F(WindowAsSeen, ExactCaptionAndNoPanelStrip)
{
    ASSERT_TRUE(station_.start());
    Program program(programEnvironment(station_.baseUrl(), station_.musicBaseUrl(), folders_));
    ASSERT_TRUE(program.started());
    const unsigned long window = x_.waitForViewableWindow(program.pid(), anyCaption, kStartMs);
    ASSERT_NE(window, 0UL);
    EXPECT_EQ(x_.netWmName(window), QStringLiteral("SorvaneV1.5"));

    // The right edge of the narrow window is the player panel's white, never the grey of
    // the favourites panel that lies beyond it.
    ASSERT_TRUE(waitUntil([&] { return x_.grab(window).width > 0; }, kStartMs));
    QTest::qWait(300); // painted
    const XSession::Picture picture = x_.grab(window);
    EXPECT_EQ(picture.width, 426) << "the narrow window's inside width (432 outside)";
    constexpr unsigned int kPanelGrey = 0xF6F6F6;
    for (int x = picture.width - 6; x < picture.width; ++x)
        for (int y = 0; y < 60; ++y)
            ASSERT_NE(picture.at(x, y), kPanelGrey) << "a strip of the favourites panel at x " << x;

    ASSERT_TRUE(waitUntil([&] { return mpris_.isUp(); }, kStartMs));
    EXPECT_EQ(mpris_.call(QStringLiteral("Next")), QString());
    const station::Song &song = catalogue_.songs()[10 % catalogue_.songs().size()];
    const QString caption = QString::fromStdString(song.title + " - " + song.artist);
    EXPECT_TRUE(waitUntil([&] { return x_.netWmName(window) == caption; }, kSongMs))
        << x_.netWmName(window).toStdString();
    mpris_.call(QStringLiteral("Quit"));
    EXPECT_TRUE(program.waitForExit(kStartMs));
}

// Four MPRIS Next calls in a row against a slow service: the songs the program starts
// (MPRIS track ids) in a stretch long enough for four rounds one after the other.
TEST_F(WindowAsSeen, FourNextCallsInARowStartAtMostOneMoreRoundThanOne)
{
    constexpr int kSlowMs = 800;
    station_.addFault({ "/j/v2/playlist", station::FaultKind::Delay, kSlowMs, -1 });
    ASSERT_TRUE(station_.start());
    Program program(programEnvironment(station_.baseUrl(), station_.musicBaseUrl(), folders_));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(waitUntil([&] { return mpris_.ownerPid() == program.pid(); }, kStartMs));

    // Track ids are numbered: each song the program starts takes the next number.
    const auto trackNumber = [&] {
        const QString path
            = mpris_.metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
        return path.section(QLatin1Char('/'), -1).toInt();
    };
    const auto songsStartedBy = [&](int calls) {
        const int before = trackNumber();
        for (int i = 0; i < calls; ++i)
            EXPECT_EQ(mpris_.call(QStringLiteral("Next")), QString());
        QTest::qWait(4 * kSlowMs + 1500);
        return trackNumber() - before;
    };
    const int afterOne = songsStartedBy(1);
    const int afterFour = songsStartedBy(4);
    EXPECT_EQ(afterOne, 1);
    EXPECT_GE(afterFour, 1);
    EXPECT_LE(afterFour, afterOne + 1);
    EXPECT_EQ(mpris_.playbackStatus(), QStringLiteral("Playing"));
    mpris_.call(QStringLiteral("Quit"));
    EXPECT_TRUE(program.waitForExit(kStartMs));
}

} // namespace
