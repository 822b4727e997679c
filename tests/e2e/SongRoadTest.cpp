// The road of one song through the real window, HTTP client and player, with the local
// station on loopback: choosing a channel, the labels, cover, progress and lyric line,
// the next song starting by itself, pause, continue and next, and the service going
// away and coming back.
#include "WindowFixture.h"

#include "app/Controls.h"
#include "app/MprisBridge.h"
#include "lyrics/ui/DesktopLyrics.h"
#include "text/Encoding.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSlider>

namespace sorvane::app::testing {
namespace {

using station::Fault;
using station::FaultKind;

// The index in the channel combo, not the channel id. Channel 8 is what the station sees.
constexpr int kChannelIndexFolk = 14; // 民谣MHz, channel 8
// The limit, in milliseconds, for a song or lyric line to appear after a channel is chosen.
constexpr int kSongStartMs = 5000;

class SongRoad : public WindowFixture
{
protected:
    // The default catalogue is the short one, whose songs end within seconds, so a song ends and
    // the next one starts on its own during a test. Transport passes the demo catalogue instead.
    explicit SongRoad(station::Catalogue catalogue = shortCatalogue())
        : WindowFixture(std::move(catalogue))
    {
    }

    void SetUp() override
    {
        WindowFixture::SetUp();
        // The window opens only if the base setup did not fail fatally. Each test therefore begins
        // with the window open and no channel chosen.
        if (!HasFatalFailure())
            openWindow();
    }

    bool playing() { return m_player.playState() == playback::playstate::playing; }

    // The text the desktop lyrics window would draw, read from its renderer.
    QString desktopText() { return window().desktopLyrics()->renderer().text(); }

    // The song the station plays for `channel`'s n-th playlist request (from 0).
    const station::Song &rotation(int channel, int n)
    {
        const auto &songs = m_catalogue.songs();
        // std::abs lets negative channel ids pick songs too. For example, with 5 songs,
        // rotation(8, 1) is songs[(8 + 1) % 5] = songs[4], and rotation(-10, 0) is songs[0].
        return songs[(std::abs(channel) + n) % songs.size()];
    }

    static QString qt(const std::string &utf8) { return QString::fromStdString(utf8); }
    static QString caption(const station::Song &song) { return qt(song.title + " - " + song.artist); }
};

TEST_F(SongRoad, ChannelToLyricsAndOnToTheNextSongByItself)
{
    // The first and second songs channel 8 serves. The assertions pin the catalogue to a first
    // song with lyrics and a second without.
    const station::Song &first = rotation(8, 0);
    const station::Song &second = rotation(8, 1);
    ASSERT_TRUE(first.lyric.has_value());
    ASSERT_FALSE(second.lyric.has_value()) << "the second song is the one without lyrics";

    chooseChannel(kChannelIndexFolk);
    EXPECT_EQ(textOf(QStringLiteral("标签5")), QStringLiteral("民谣 MHz"));
    EXPECT_EQ(session().channelId(), "8");
    EXPECT_EQ(window().windowTitle(), caption(first));
    EXPECT_EQ(textOf(QStringLiteral("标签1")), qt(first.title));
    EXPECT_EQ(textOf(QStringLiteral("标签2")), caption(first));
    EXPECT_EQ(desktopText(), caption(first));
    // The bitrate label follows the kbps=128 the client sends in its playlist request.
    EXPECT_EQ(textOf(QStringLiteral("标签4")), QStringLiteral("128Kbps"));
    EXPECT_TRUE(waitFor([&] { return control<PictureBox>(QStringLiteral("图片框1"))->hasPicture(); }));
    EXPECT_EQ(requestsTo("/j/v2/channel_info").back().target, "/j/v2/channel_info?id=8");
    // Choosing a channel costs exactly one playlist request. The second request is checked after
    // the song ends.
    ASSERT_EQ(requestsTo("/j/v2/playlist").size(), 1u);
    EXPECT_EQ(requestsTo("/j/v2/playlist")[0].target,
        "/j/v2/"
        "playlist?channel=8&kbps=128&client=s%3Amainsite%7Cy%3A3.0&app_name=radio_website&version=100&type="
        "n");
    // The lyric and cover requests follow the playlist reply on their own, so the test waits for
    // both before checking them.
    ASSERT_TRUE(
        waitFor([&] { return !requestsTo("/j/v2/lyric").empty() && !requestsTo("/cover/").empty(); }));
    EXPECT_EQ(
        requestsTo("/j/v2/lyric").back().target, "/j/v2/lyric?sid=" + first.sid + "&ssid=" + first.ssid);
    // One cover request: a repeat fetch of the same song's picture would show up here.
    EXPECT_EQ(requestsTo("/cover/").size(), 1u);

    // The lyric line of second 1 shows in the label and on the desktop (the line of
    // second 0 is checked with longer songs below).
    ASSERT_TRUE(
        waitFor([&] { return textOf(QStringLiteral("标签2")) == QStringLiteral("古道边"); }, kSongStartMs))
        << textOf(QStringLiteral("标签2")).toStdString();
    EXPECT_EQ(desktopText(), QStringLiteral("古道边"));

    // Time and progress move.
    auto *green = control(QStringLiteral("进度条_绿"));
    // The green bar starts at zero width, so its first growth shows that playback has begun.
    ASSERT_TRUE(waitFor([&] { return green->width() > 0; }));
    const int earlier = green->width();
    EXPECT_TRUE(waitFor([&] { return green->width() > earlier; })) << earlier;
    // The bar never passes 390 pixels wide and keeps a height of 3.
    EXPECT_LE(green->width(), 390);
    EXPECT_EQ(green->height(), 3);
    // Elapsed time between 0 and 3 seconds, and a length between 2 and 4 seconds: the short
    // catalogue's songs.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^00:0[0-3] \\| 00:0[2-4]$"))
                    .match(textOf(QStringLiteral("标签3")))
                    .hasMatch())
        << textOf(QStringLiteral("标签3")).toStdString();

    // The song ends and the next one of the channel starts without a click.
    ASSERT_TRUE(waitFor([&] { return window().windowTitle() == caption(second); }, 8000))
        << window().windowTitle().toStdString();
    const auto playlists = requestsTo("/j/v2/playlist");
    ASSERT_EQ(playlists.size(), 2u);
    // The automatic request is the same as the one sent on the channel choice.
    EXPECT_EQ(playlists[1].target, playlists[0].target);
    // Its reply says it has no lyrics.
    EXPECT_TRUE(waitFor([&] { return textOf(QStringLiteral("标签2")) == QStringLiteral("暂无歌词"); }))
        << textOf(QStringLiteral("标签2")).toStdString();
    EXPECT_EQ(desktopText(), QStringLiteral("暂无歌词"));
}

TEST_F(SongRoad, ServiceDownRetriesWithGrowingWaitsAndPlaysOnceBack)
{
    // Every playlist request gets a 503 until clearFaults below.
    m_station.addFault(Fault { "/j/v2/playlist", FaultKind::Status, 503, -1 });
    QElapsedTimer clock;
    clock.start();
    chooseChannel(2); // 华语, channel 1

    // Nothing to play: every value of the song is empty.
    EXPECT_EQ(textOf(QStringLiteral("标签1")), QString());
    // With no song, title and artist are both empty, so the caption is only its " - " separator.
    EXPECT_EQ(textOf(QStringLiteral("标签2")), QStringLiteral(" - "));
    EXPECT_EQ(textOf(QStringLiteral("标签4")), QStringLiteral("Kbps"));
    EXPECT_EQ(window().windowTitle(), QStringLiteral(" - "));

    // The first entry is the time of the choice, not of a request. gap1 is therefore measured from
    // the click to the first retry.
    std::vector<qint64> arrivals { clock.elapsed() };
    while (arrivals.size() < 4) {
        const size_t seen = requestsTo("/j/v2/playlist").size();
        // Each round waits up to 8 s for exactly one more playlist request to arrive.
        ASSERT_TRUE(waitFor([&] { return requestsTo("/j/v2/playlist").size() > seen; }, 8000))
            << "retry " << arrivals.size() << " never came";
        arrivals.push_back(clock.elapsed());
        // The window keeps answering between rounds.
        const int width = window().width();
        // The favourites button changes the window's width. A changed width proves the UI still
        // handles clicks while retries are pending.
        click(control(QStringLiteral("收藏按钮")));
        EXPECT_NE(window().width(), width);
    }
    // Four requests in all after four rounds: the first request and three retries.
    EXPECT_EQ(requestsTo("/j/v2/playlist").size(), 4u);
    const qint64 gap1 = arrivals[1] - arrivals[0];
    const qint64 gap2 = arrivals[2] - arrivals[1];
    const qint64 gap3 = arrivals[3] - arrivals[2];
    EXPECT_GE(gap1, 400);
    // The waits must grow, each by more than the last. For example, gaps of 500, 1000 and 2000 ms
    // pass (1000 > 750, 2000 > 1500).
    EXPECT_GT(gap2, gap1 + 250) << gap1 << " " << gap2;
    EXPECT_GT(gap3, gap2 + 500) << gap2 << " " << gap3;

    m_station.clearFaults();
    // rotation(1, 0): the test expects the song for channel 1's first request, even though four
    // requests failed before it.
    const station::Song &song = rotation(1, 0);
    EXPECT_TRUE(waitFor([&] { return window().windowTitle() == caption(song) && playing(); }, 10000))
        << window().windowTitle().toStdString();
}

class Transport : public SongRoad
{
protected:
    // The demo catalogue has the songs these checks name, among them 送别 with its timed lyrics.
    Transport()
        : SongRoad(demoCatalogue())
    {
    }
};

TEST_F(Transport, PauseContinueAndNextWhilePaused)
{
    auto *pause = control(QStringLiteral("暂停按钮"));
    auto *resume = control(QStringLiteral("继续播放"));
    auto *animation = control<PlayingAnimation>(QStringLiteral("图片框2"));
    // The volume is set before any song exists. The first song must then start at 37.
    control<QSlider>(QStringLiteral("滑块条1"))->setValue(37); // before any song
    chooseChannel(0);
    EXPECT_EQ(textOf(QStringLiteral("标签5")), QStringLiteral("豆瓣精选 MHz"));
    // Channel index 0 is served by rotation id -10.
    EXPECT_EQ(window().windowTitle(), caption(rotation(-10, 0)));
    ASSERT_TRUE(waitFor([&] { return playing(); }, kSongStartMs));
    EXPECT_EQ(m_player.volume(), 37) << "a song starts at the slider's volume";
    EXPECT_TRUE(animation->isRunning());
    EXPECT_FALSE(control(QStringLiteral("微信分享"))->isEnabled()) << "only next enables sharing";

    click(pause);
    EXPECT_TRUE(waitFor([&] { return m_player.playState() == playback::playstate::paused; }));
    EXPECT_TRUE(resume->isVisible());
    EXPECT_TRUE(pause->isHidden());
    EXPECT_FALSE(animation->isRunning());
    // Without this wait, the position read next could still be advancing.
    QTest::qWait(300); // libmpv applies the pause on its own thread, a moment later
    const double heldAt = m_player.currentPosition();
    const QString timeShown = textOf(QStringLiteral("标签3"));
    QTest::qWait(1100); // two ticks of the playback timer
    // After 1.1 s both the player's position and the time label must be unchanged.
    EXPECT_EQ(m_player.currentPosition(), heldAt);
    EXPECT_EQ(textOf(QStringLiteral("标签3")), timeShown);

    click(resume);
    EXPECT_TRUE(waitFor([&] { return playing(); }));
    EXPECT_TRUE(pause->isVisible());
    EXPECT_TRUE(resume->isHidden());
    EXPECT_TRUE(animation->isRunning());
    EXPECT_TRUE(waitFor([&] { return textOf(QStringLiteral("标签3")) != timeShown; }));
    // One request: pausing and continuing reuse the current song.
    EXPECT_EQ(requestsTo("/j/v2/playlist").size(), 1u) << "pause and continue ask for no song";

    // Next while paused, with the favourites panel open.
    click(pause);
    // Opening favourites widens the window to kWideWidth. Next is expected to close it back to
    // kNarrowWidth.
    click(control(QStringLiteral("收藏按钮")));
    ASSERT_EQ(window().width(), MainWindow::kWideWidth);
    pressNext();
    // Next works while paused: it brings the channel's second song and restores the pause button.
    EXPECT_EQ(window().windowTitle(), caption(rotation(-10, 1)));
    EXPECT_EQ(requestsTo("/j/v2/playlist").size(), 2u);
    EXPECT_TRUE(pause->isVisible());
    EXPECT_TRUE(resume->isHidden());
    EXPECT_EQ(window().width(), MainWindow::kNarrowWidth);
    EXPECT_TRUE(control(QStringLiteral("微信分享"))->isEnabled());
    EXPECT_TRUE(control(QStringLiteral("收藏歌曲"))->isVisible());
    EXPECT_TRUE(waitFor([&] { return playing(); }, kSongStartMs));
}

TEST_F(Transport, LyricLineFollowsTheTags)
{
    chooseChannel(kChannelIndexFolk);
    // The first song of channel 8 in the demo catalogue.
    ASSERT_EQ(window().windowTitle(), QStringLiteral("送别 - 李叔同"));
    // [00:00.25]长亭外, [00:03.10]古道边, [00:05.96]芳草碧连天
    for (const QString &line : { QStringLiteral("长亭外"), QStringLiteral("古道边") }) {
        // Each line must appear within kSongStartMs of the song's start. 长亭外 comes at 0.25 s and
        // 古道边 at 3.10 s.
        EXPECT_TRUE(waitFor([&] { return textOf(QStringLiteral("标签2")) == line; }, kSongStartMs))
            << line.toStdString() << " never came; the label reads "
            << textOf(QStringLiteral("标签2")).toStdString();
        EXPECT_EQ(desktopText(), line);
        EXPECT_EQ(textOf(QStringLiteral("标签1")), QStringLiteral("送别")) << "the title stays";
    }
}

TEST_F(Transport, SeparatorWhilePlayingChangesNothing)
{
    chooseChannel(2); // 华语, channel 1
    ASSERT_TRUE(waitFor([&] { return playing(); }, kSongStartMs));
    const QString label = textOf(QStringLiteral("标签5"));
    const QString title = window().windowTitle();
    const auto requests = m_station.requests().size();

    // Combo index 11 is a separator, not a channel. Choosing it must leave the label, the title,
    // the channel id and playback as they were, and must close the combo.
    chooseChannel(11);
    // The same request count: no channel_info or playlist request was sent.
    EXPECT_EQ(m_station.requests().size(), requests) << "a separator must not reach the service";
    EXPECT_EQ(textOf(QStringLiteral("标签5")), label);
    EXPECT_TRUE(control(QStringLiteral("标签5"))->isVisible());
    EXPECT_TRUE(control(QStringLiteral("组合框1"))->isHidden());
    EXPECT_EQ(window().windowTitle(), title);
    EXPECT_EQ(session().channelId(), "1");
    EXPECT_TRUE(playing());
}

TEST_F(Transport, ChannelChosenWhilePausedPlaysWithThePauseButtonBack)
{
    chooseChannel(0);
    ASSERT_TRUE(waitFor([&] { return playing(); }, kSongStartMs));
    click(control(QStringLiteral("暂停按钮")));
    ASSERT_TRUE(control(QStringLiteral("继续播放"))->isVisible());

    // A new channel while paused starts its first song and puts the pause button back in place of
    // continue.
    chooseChannel(kChannelIndexFolk);
    EXPECT_EQ(window().windowTitle(), caption(rotation(8, 0)));
    EXPECT_TRUE(control(QStringLiteral("暂停按钮"))->isVisible());
    EXPECT_TRUE(control(QStringLiteral("继续播放"))->isHidden());
    EXPECT_TRUE(waitFor([&] { return playing(); }, kSongStartMs));
}

// What a desktop media widget does, through playerctl (a real MPRIS client); the event
// loop keeps running meanwhile, so the window's own service can answer.
QString playerctl(const QString &command)
{
    QProcess process;
    process.start(QStringLiteral("playerctl"), { QStringLiteral("-p"), QStringLiteral("sorvane"), command });
    EXPECT_TRUE(waitFor([&] { return process.state() == QProcess::NotRunning; }, 10000))
        << command.toStdString();
    // Trimmed so the output of `status` compares equal to "Playing" or "Paused".
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

TEST_F(Transport, HiddenByTheHotKeyMprisStillPausesResumesAndMovesOn)
{
    // The bridge is built over this test's window, session and player. isRegistered fails if it
    // could not claim its bus name.
    MprisBridge mpris(window(), session(), m_player);
    ASSERT_TRUE(mpris.isRegistered());
    auto *pause = control(QStringLiteral("暂停按钮"));
    auto *resume = control(QStringLiteral("继续播放"));
    chooseChannel(0);
    ASSERT_TRUE(waitFor([&] { return playing(); }, kSongStartMs));
    // The window is hidden by activating the same id it was given.
    window().setHotKeyId(7);
    window().hotKeyActivated(7);
    ASSERT_TRUE(window().isHidden());
    // Shown means "shown once the window is": every child of a hidden window is invisible.
    const auto shown = [&](QWidget *w) { return w->isVisibleTo(&window()); };

    playerctl(QStringLiteral("play-pause"));
    // The reported status must change right after the command, before the player is polled.
    EXPECT_EQ(playerctl(QStringLiteral("status")), QStringLiteral("Paused"));
    EXPECT_TRUE(waitFor([&] { return m_player.playState() == playback::playstate::paused; }));
    EXPECT_TRUE(shown(resume));
    EXPECT_FALSE(shown(pause));

    playerctl(QStringLiteral("play-pause"));
    EXPECT_EQ(playerctl(QStringLiteral("status")), QStringLiteral("Playing"));
    EXPECT_TRUE(waitFor([&] { return playing(); }));
    EXPECT_TRUE(shown(pause));
    EXPECT_FALSE(shown(resume));

    // Next while paused: the pause button is back, collect and share as after the button.
    playerctl(QStringLiteral("pause"));
    ASSERT_EQ(playerctl(QStringLiteral("status")), QStringLiteral("Paused"));
    // MPRIS next while paused must start a song, just as the next button does.
    expectSongStarts([&] { playerctl(QStringLiteral("next")); });
    EXPECT_EQ(window().windowTitle(), caption(rotation(-10, 1)));
    EXPECT_TRUE(shown(pause));
    EXPECT_FALSE(shown(resume));
    EXPECT_TRUE(shown(control(QStringLiteral("收藏歌曲"))));
    EXPECT_TRUE(control(QStringLiteral("微信分享"))->isEnabled());
    EXPECT_TRUE(waitFor([&] { return playing(); }, kSongStartMs));
    EXPECT_EQ(playerctl(QStringLiteral("status")), QStringLiteral("Playing"));
    // None of the MPRIS commands shows the window again.
    EXPECT_TRUE(window().isHidden());
}

} // namespace
} // namespace sorvane::app::testing
