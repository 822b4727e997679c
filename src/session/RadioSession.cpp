/*
 * Runs the radio's listening session: each round asks the client for a channel's first song, and
 * startSong opens it in the player and requests its cover and lyrics beside it. A tick timer polls
 * the player while a song plays, updates the time text, progress width and lyric line, and starts
 * the next round or a delayed retry once the player stops. Each pending request's ticket is kept
 * in a member, which its callback sets back to 0; supersedeRound cancels the round's tickets, so a
 * superseded callback never runs. The session also owns the favourites table, saves it after each
 * change and shows the result through the hint and the heart/collect marks.
 */
#include "session/RadioSession.h"

#include "favourites/Favourites.h"
#include "favourites/ListFile.h"
#include "playback/MediaPlayer.h"
#include "service/Channels.h"
#include "service/Texts.h"
#include "service/Urls.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace sorvane::session {

using service::RadioClient;

namespace {

// Player states in which the song is still on its way or being heard.
bool isHeard(int state)
{
    using namespace playback::playstate;
    // mediaEnded and transitioning still count as heard, so the shown state stays Playing between
    // the end of a song and the next one.
    return state == playing || state == buffering || state == mediaEnded || state == transitioning;
}

// Player states in which no song plays any more: the tick asks for the next one.
bool isOver(int state)
{
    using namespace playback::playstate;
    return state == stopped || state == undefined || state == ready;
}

} // namespace

RadioSession::RadioSession(
    RadioClient &client, playback::MediaPlayer &player, std::filesystem::path dataDirectory, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_player(player)
    , m_dataDirectory(std::move(dataDirectory))
    , m_timeText("00:00/00:00")
{
    // Children of the session, so tests and tools find them by name.
    for (QTimer *timer : { &m_tickTimer, &m_hintTimer, &m_retryTimer })
        timer->setParent(this);
    m_tickTimer.setObjectName(QStringLiteral("times"));
    // The tick timer repeats every kTickMs; the retry timer fires once and gets its wait from
    // retryLater().
    m_tickTimer.setInterval(kTickMs);
    m_hintTimer.setObjectName(QStringLiteral("时钟2"));
    m_hintTimer.setInterval(kHintMs);
    m_retryTimer.setObjectName(QStringLiteral("retry"));
    m_retryTimer.setSingleShot(true);
    connect(&m_tickTimer, &QTimer::timeout, this, &RadioSession::tick);
    // When a message's time runs out, the hint falls back to the resting one.
    connect(&m_hintTimer, &QTimer::timeout, this, [this] { setHint(restingHint()); });
    // A retry starts a fresh round, dropping anything still pending from the last one.
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        supersedeRound();
        requestPlaylist();
    });
    m_favourites.setParent(this);
}

RadioSession::~RadioSession()
{
    // All five tickets are cancelled, so no callback that captures this can run after the session
    // is gone; zero tickets name no request and are ignored.
    for (RadioClient::Ticket ticket :
        { m_stepTicket, m_coverTicket, m_lyricsTicket, m_channelTicket, m_shareTicket })
        m_client.cancel(ticket);
}

std::filesystem::path RadioSession::favouritesFilePath() const
{
    return m_dataDirectory / favourites::kFavouritesFileName;
}

void RadioSession::start()
{
    m_channelId = std::string(service::kDefaultChannelId);
    m_channelLabel = service::texts::defaultChannelLabel();
    loadFavourites();
    // The channel name uses its own ticket, not the round's, so supersedeRound does not cancel it.
    m_channelTicket = m_client.channelName(m_channelId, [this](GbString name) {
        m_channelTicket = 0;
        m_channelName = std::move(name);
    });
    Q_EMIT channelChanged();
    if (m_source != Source::Service)
        chooseChannel(0);
}

void RadioSession::shutDown()
{
    // A second call does nothing. Once m_shutDown is set, later actions and new rounds return
    // early.
    if (m_shutDown)
        return;
    supersedeRound();
    for (RadioClient::Ticket *ticket : { &m_channelTicket, &m_shareTicket }) {
        m_client.cancel(*ticket);
        *ticket = 0;
    }
    m_tickTimer.stop();
    m_tickHeld = false;
    m_hintTimer.stop();
    m_shutDown = true;
    // Saved last, after every request and timer has stopped.
    saveFavourites();
}

// --- Rounds ------------------------------------------------------------------------------

void RadioSession::supersedeRound()
{
    // Each ticket is set back to 0 after its cancel, so a later cancel of the same member names no
    // request.
    for (RadioClient::Ticket *ticket : { &m_stepTicket, &m_coverTicket, &m_lyricsTicket }) {
        m_client.cancel(*ticket);
        *ticket = 0;
    }
    m_retryTimer.stop();
    // A pending "show collect after the next song" from next() does not outlive the round it was
    // set for.
    m_collectAfterMark = false;
}

void RadioSession::fetchChannelThen(std::function<void()> then)
{
    // Runs on the round's ticket, so a superseded round also drops `then`.
    m_stepTicket = m_client.channelName(m_channelId, [this, then = std::move(then)](GbString name) {
        m_stepTicket = 0;
        m_channelName = std::move(name);
        then();
    });
}

void RadioSession::requestPlaylist()
{
    if (m_shutDown)
        return;
    // Counts every round started, including favourites (see startSong).
    ++m_roundsStarted;
    m_stepTicket = m_client.firstSong(m_channelId, [this](service::Song song) {
        m_stepTicket = 0;
        // The playlist song is kept apart from m_current for copySongInfo, since a favourite may
        // replace m_current later.
        m_lastPlaylistSong = song;
        m_playlistSongPlayed = true;
        startSong(song, RoundKind::Playlist);
    });
}

void RadioSession::startSong(const service::Song &song, RoundKind kind)
{
    // A song was expected to follow (the tick ran, or a round or a retry was pending):
    // a favourite that cuts in must hand over to the next round when it ends.
    const bool expectingSong
        = m_tickTimer.isActive() || m_tickHeld || m_retryTimer.isActive() || roundInFlight();
    if (kind == RoundKind::Favourite) {
        supersedeRound();
        ++m_roundsStarted;
        // A favourite always shows the heart and leaves the collect mark as it was.
        setMark(true, m_collectShown);
    }

    m_current = song;
    m_stopped = false;
    m_songReachedPlaying = false;
    m_lyricLine = service::songCaption(song.title, song.artist);
    // The old picture is cleared at once, so a song whose cover never arrives shows none.
    m_cover.clear();
    Q_EMIT coverChanged();
    // The sound first: the picture's request goes out beside it and never before it.
    m_player.open(text::gbToUtf8(song.url));
    // The volume is applied again after open.
    m_player.setVolume(m_volume);
    m_coverTicket = m_client.cover(song.picture, [this](std::string bytes) {
        m_coverTicket = 0;
        // Empty bytes (failure or no web address) leave the cover empty.
        m_cover = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
        Q_EMIT coverChanged();
        Q_EMIT coverArrived();
    });

    const auto fetchLyrics = [this] {
        // The previous song's lines are dropped first, so a song with no sid or no reply shows no
        // stale lyrics.
        m_lyrics = lyrics::LyricLookup();
        if (m_current.sid.empty())
            return;
        m_lyricsTicket = m_client.lyrics(m_current.sid, m_current.ssid, [this](GbString reply) {
            m_lyricsTicket = 0;
            m_lyrics = lyrics::LyricLookup(std::move(reply));
        });
    };

    if (kind == RoundKind::Playlist) {
        fetchLyrics();
        m_tickTimer.start();
        if (hasAlbumPage())
            updateFavouriteMark();
        // next() sets this flag; the collect mark appears once the new song has arrived.
        if (m_collectAfterMark)
            setMark(m_heartShown, true);
        m_collectAfterMark = false;
    } else {
        // A favourite moves the session back to the default channel and asks for that channel's
        // name again, cancelling any earlier name request.
        m_channelId = std::string(service::kDefaultChannelId);
        m_client.cancel(m_channelTicket);
        m_channelTicket = m_client.channelName(m_channelId, [this](GbString name) {
            m_channelTicket = 0;
            m_channelName = std::move(name);
        });
        m_channelLabel = service::texts::defaultChannelLabel();
        Q_EMIT channelChanged();
        // With no album page, the tick runs only when a song was expected. When the favourite
        // ends, the tick then asks for the next round; otherwise nothing follows it.
        if (hasAlbumPage()) {
            fetchLyrics();
            m_tickTimer.start();
        } else if (expectingSong) {
            m_tickTimer.start();
        }
    }
    Q_EMIT songStarted();
    Q_EMIT lyricLineChanged();
    refreshPlayState();
}

void RadioSession::updateFavouriteMark()
{
    // With an empty list the marks stay as they are.
    if (m_favourites.rowCount() == 0)
        return;
    const bool found = m_favourites.findRow(favourites::kAlbumLinkColumn, m_current.album).has_value();
    // Heart when the song's album path is in the list, otherwise the collect mark.
    setMark(found, !found);
}

void RadioSession::tick()
{
    const int state = m_player.playState();
    if (state == playback::playstate::playing) {
        // The first tick in the playing state clears the failure count used by retryLater() and
        // reports the song as playing once.
        if (!m_songReachedPlaying) {
            m_songReachedPlaying = true;
            m_failedRounds = 0;
            refreshPlayState();
            Q_EMIT songPlaying();
        }
        const auto p = static_cast<std::int64_t>(m_player.currentPosition());
        const auto d = static_cast<std::int64_t>(m_player.duration());
        const GbString position = playback::MediaPlayer::formatTime(p);
        GbString timeText = position + " | " + playback::MediaPlayer::formatTime(d);
        // The width is proportional to the played share: 30000 of 120000 gives a quarter of
        // kProgressWidth; a zero duration gives 0 instead of dividing by zero.
        const int width
            = d == 0 ? 0 : static_cast<int>(static_cast<double>(p) / static_cast<double>(d) * kProgressWidth);
        const int clamped = std::clamp(width, 0, kProgressWidth);
        // Listeners hear only of real changes.
        if (timeText != m_timeText || clamped != m_progressWidth) {
            m_timeText = std::move(timeText);
            m_progressWidth = clamped;
            Q_EMIT progressChanged();
        }
        // The lyric lookup is driven by the shown position text and may give no line.
        if (const auto line = m_lyrics.tick(position); line && *line != m_lyricLine) {
            m_lyricLine = *line;
            Q_EMIT lyricLineChanged();
        }
        Q_EMIT playingTick();
        return;
    }
    refreshPlayState();
    // States such as buffering keep the timer running and wait.
    if (!isOver(state))
        return;
    m_tickTimer.stop();
    // A round already on its way starts the timer again when its song starts.
    if (roundInFlight())
        return;
    // A song that played ends in a new round at once; a song that never reached playing counts as
    // a failure and waits.
    if (m_songReachedPlaying) {
        supersedeRound();
        requestPlaylist();
    } else {
        retryLater();
    }
}

void RadioSession::releaseTick()
{
    // Only a tick held back by pause() is restarted.
    if (!m_tickHeld)
        return;
    m_tickHeld = false;
    m_tickTimer.start();
}

void RadioSession::retryLater()
{
    // Nothing played since the last round: wait longer before asking again.
    const int wait = std::min(kLongestRetryMs, kFirstRetryMs << std::min(m_failedRounds, 6));
    // Example: with m_failedRounds 0, 1 and 2 the waits are kFirstRetryMs, twice it and four times
    // it. The shift stops at 6 (64 times), and the total is capped at kLongestRetryMs.
    ++m_failedRounds;
    m_retryTimer.start(wait);
}

void RadioSession::refreshPlayState()
{
    // Paused wins over stopped, and stopped wins over the player's own state, which may lag behind
    // stop().
    PlayState state = PlayState::Stopped;
    if (m_paused)
        state = PlayState::Paused;
    else if (m_stopped)
        state = PlayState::Stopped;
    else if (isHeard(m_player.playState()))
        state = PlayState::Playing;
    if (state == m_playState)
        return;
    m_playState = state;
    Q_EMIT playStateChanged(state);
}

// --- Actions -----------------------------------------------------------------------------

void RadioSession::chooseChannel(int index)
{
    if (m_shutDown)
        return;
    m_paused = false;
    // Choosing a channel also ends a pause, so the held tick starts again.
    releaseTick();
    refreshPlayState();
    const auto id = service::channelIdAt(index);
    if (!id)
        return; // a separator selects nothing
    supersedeRound();
    m_channelId = *id;
    // The label and the first song wait for the channel name, in that order.
    fetchChannelThen([this, index] {
        m_channelLabel = service::channelLabel(index, m_channelName);
        Q_EMIT channelChanged();
        requestPlaylist();
    });
}

void RadioSession::next()
{
    if (m_shutDown)
        return;
    supersedeRound();
    m_paused = false;
    releaseTick();
    requestPlaylist();
    // Set after supersedeRound, which clears it. The song's callback runs later through the
    // client's post, so it sees the flag.
    m_collectAfterMark = true;
    m_shareEnabled = true;
    setMark(m_heartShown, true);
    refreshPlayState();
    Q_EMIT transportUsed(true);
}

void RadioSession::pause()
{
    if (m_shutDown)
        return;
    m_player.pause();
    m_paused = true;
    // Nothing moves while paused: the tick rests until the pause ends.
    if (m_tickTimer.isActive()) {
        m_tickTimer.stop();
        // The tick is held rather than only stopped, so releaseTick() knows to restart it.
        m_tickHeld = true;
    }
    refreshPlayState();
    Q_EMIT transportUsed(false);
}

void RadioSession::resume()
{
    if (m_shutDown)
        return;
    m_player.play();
    m_paused = false;
    releaseTick();
    refreshPlayState();
    Q_EMIT transportUsed(false);
}

void RadioSession::togglePause()
{
    // Stopped goes through play(), which starts a round only when no song is already on its way.
    switch (m_playState) {
    case PlayState::Paused:
        resume();
        break;
    case PlayState::Playing:
        pause();
        break;
    case PlayState::Stopped:
        play();
        break;
    }
}

void RadioSession::play()
{
    if (m_shutDown)
        return;
    if (m_playState == PlayState::Paused) {
        resume();
        return;
    }
    if (m_playState == PlayState::Playing)
        return;
    // Between two songs of a running channel the next one is already on its way.
    const bool songExpected
        = !m_stopped && (roundInFlight() || m_retryTimer.isActive() || m_tickTimer.isActive());
    // next() runs only when nothing is pending, so pressing play between songs does not skip the
    // coming one.
    if (!songExpected)
        next();
}

void RadioSession::stop()
{
    if (m_shutDown)
        return;
    supersedeRound();
    m_tickTimer.stop();
    m_player.stop();
    m_paused = false;
    // m_stopped keeps the shown state Stopped until startSong clears it.
    m_stopped = true;
    refreshPlayState();
    Q_EMIT transportUsed(false);
}

void RadioSession::setVolume(int volume)
{
    // The volume is kept in 1…100: 0 becomes 1 and 150 becomes 100.
    volume = std::clamp(volume, 1, 100);
    m_player.setVolume(volume);
    const bool changed = volume != m_volume;
    m_volume = volume;
    if (m_hint != Hint::Volume) {
        // The message gives way at once; its timer still runs out as it would.
        m_hint = Hint::Volume;
    }
    // While a save has failed, the volume shows for its second and the message comes back.
    if (m_hint != restingHint() && !m_hintTimer.isActive())
        m_hintTimer.start();
    Q_EMIT hintChanged();
    // hintChanged is always sent, volumeChanged only when the value moved.
    if (changed)
        Q_EMIT volumeChanged(volume);
}

void RadioSession::similarSongs()
{
    if (m_shutDown)
        return;
    supersedeRound();
    // Both steps, the album page and then the channel name, run on the round's ticket, so
    // supersedeRound cancels either one.
    m_stepTicket = m_client.similarChannel(m_current.album, [this](GbString id) {
        m_stepTicket = 0;
        m_channelId = std::move(id);
        fetchChannelThen([this] {
            // The artist of the song that was playing, not the channel's name.
            m_channelLabel = service::mhzLabel(m_current.artist);
            Q_EMIT channelChanged();
            requestPlaylist();
        });
    });
}

void RadioSession::requestShareLink()
{
    if (m_shutDown)
        return;
    // A new request replaces any share request still pending.
    m_client.cancel(m_shareTicket);
    m_shareTicket = 0;
    if (m_source == Source::Library) {
        const std::string caption = service::songCaption(m_current.title, m_current.artist);
        // Answered like a link: on the next turn of the event loop.
        QMetaObject::invokeMethod(
            this, [this, caption] { Q_EMIT shareLinkReady(caption); }, Qt::QueuedConnection);
        return;
    }
    m_shareTicket = m_client.shareLink(m_current.sid, m_current.ssid, [this](std::string link) {
        m_shareTicket = 0;
        Q_EMIT shareLinkReady(link);
    });
}

GbString RadioSession::copySongInfo()
{
    // Copies the last playlist song, not a favourite that may be playing now.
    setHint(Hint::SongInfoCopied);
    return m_lastPlaylistSong.title + " " + m_lastPlaylistSong.artist;
}

bool RadioSession::hasAlbumPage() const
{
    return service::hasAlbumPage(m_current.album);
}

std::optional<std::string> RadioSession::albumPageToOpen() const
{
    // Nothing opens until a playlist song has played or when the album path names no album page.
    if (!m_playlistSongPlayed || !hasAlbumPage())
        return std::nullopt;
    // Only an address on the music site itself is handed to the browser.
    return service::albumPageUrl(m_client.endpoints().musicBase, m_current.album);
}

Hint RadioSession::restingHint() const
{
    return m_favouritesUnsaved ? Hint::FavouritesNotSaved : Hint::Volume;
}

std::optional<std::string> localFolderUrl(std::string_view address)
{
    const QUrl url(
        QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())), QUrl::StrictMode);
    // Only a valid strict file URL with no host is accepted, and only when it names an absolute
    // path to an existing folder.
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty())
        return std::nullopt;
    const QFileInfo folder(url.toLocalFile());
    if (!folder.isAbsolute() || !folder.isDir())
        return std::nullopt;
    // Returns the URL in fully encoded form.
    return url.toString(QUrl::FullyEncoded).toStdString();
}

std::optional<std::string> RadioSession::coverAddressToOpen() const
{
    // Stations other than the library open the album page instead.
    if (m_source != Source::Library)
        return albumPageToOpen();
    // The folder comes from the station: only a local folder that exists is opened.
    return localFolderUrl(m_current.folder);
}

void RadioSession::setHint(Hint hint)
{
    m_hint = hint;
    // The resting hint stays shown; any other hint lasts one timer interval and then gives way to
    // the resting one.
    if (hint == restingHint())
        m_hintTimer.stop();
    else
        m_hintTimer.start();
    Q_EMIT hintChanged();
}

void RadioSession::setMark(bool heart, bool collect)
{
    // No signal when neither mark changes.
    if (heart == m_heartShown && collect == m_collectShown)
        return;
    m_heartShown = heart;
    m_collectShown = collect;
    Q_EMIT favouriteMarkChanged();
}

// --- Favourites ----------------------------------------------------------------------------

void RadioSession::collect()
{
    // The marks flip before the duplicate test, so they change even when nothing is added.
    if (m_collectShown)
        setMark(true, false);
    else
        setMark(false, true);
    // A song counts as collected when a row already holds the title of the song being
    // added (the one that plays, a favourite too); the hint only tells the listener so.
    if (m_favourites.findRow(favourites::kTitleColumn, m_current.title)) {
        setHint(Hint::AlreadyCollected);
        return;
    }
    const service::FavouriteRow row = service::favouriteRowOf(m_current);
    m_favourites.appendRow(std::vector<GbString>(row.begin(), row.end()));
    Q_EMIT favouritesChanged();
    saveFavourites();
}

void RadioSession::removeCurrentFromFavourites()
{
    if (m_heartShown)
        setMark(false, true);
    else
        setMark(true, false);
    // Removes every row with the current song's album path, not just one.
    m_favourites.removeRowsWhere(favourites::kAlbumLinkColumn, m_current.album);
    Q_EMIT favouritesChanged();
    saveFavourites();
}

void RadioSession::playFavourite(std::optional<int> row)
{
    if (m_shutDown)
        return;
    // With no row selected every column reads as empty text.
    startSong(service::songFromFavouriteRow(m_favourites.rowCells(row)), RoundKind::Favourite);
}

void RadioSession::deleteFavourite(std::optional<int> row)
{
    // With no row selected the comparison sees an empty text.
    if (m_favourites.cell(row.value_or(-1), favourites::kAlbumLinkColumn) == m_current.album)
        setMark(false, true);
    if (!row || *row < 0 || *row >= m_favourites.rowCount())
        return;
    m_favourites.removeRow(*row);
    // The selection is cleared only when it was the deleted row itself.
    if (m_selectedFavourite == row)
        m_selectedFavourite.reset();
    Q_EMIT favouritesChanged();
    saveFavourites();
}

void RadioSession::clearFavourites()
{
    m_favourites.clearRows();
    m_selectedFavourite.reset();
    setMark(false, true);
    Q_EMIT favouritesChanged();
    saveFavourites();
}

void RadioSession::setSelectedFavourite(std::optional<int> row)
{
    m_selectedFavourite = row;
}

void RadioSession::setFavouriteColumnWidth(int column, int width)
{
    m_favourites.setColumnWidth(column, width);
}

void RadioSession::describeFavouritesView(int width, int height, bool visible)
{
    // Kept in the list's display settings and written out with the next save.
    auto &settings = m_favourites.displaySettings();
    settings.width = width;
    settings.height = height;
    settings.visible = visible;
}

void RadioSession::loadFavourites()
{
    std::error_code ec;
    // With no file, or when the check fails, the current list stays.
    if (!std::filesystem::exists(favouritesFilePath(), ec))
        return;
    // The file is read into a fresh list that has the current display settings, so on failure the
    // table is left untouched.
    favourites::ListModel list(favourites::favouriteColumns());
    list.displaySettings() = m_favourites.list().displaySettings();
    const auto loaded = favourites::loadListFile(list, favouritesFilePath());
    if (!loaded) {
        std::fprintf(stderr, "sorvane: %s\n", loaded.error().message.c_str());
        return;
    }
    m_favourites.reset(std::move(list));
    Q_EMIT favouritesChanged();
}

bool RadioSession::saveFavourites()
{
    favourites::ListModel list = m_favourites.list();
    // The selected row is saved as selectNow, with -1 for no selection.
    list.displaySettings().selectNow = m_selectedFavourite.value_or(-1);
    const auto saved = favourites::saveListFile(list, favouritesFilePath());
    if (!saved)
        std::fprintf(stderr, "sorvane: %s\n", saved.error().message.c_str());
    // The hint is touched only when the saved/unsaved state flips. A message still within its time
    // keeps it, and the timer then brings up the new resting hint.
    if (m_favouritesUnsaved != !saved.ok()) {
        m_favouritesUnsaved = !saved.ok();
        // A message that stands keeps its second; otherwise the resting hint changes now.
        if (!m_hintTimer.isActive())
            setHint(restingHint());
    }
    return saved.ok();
}

} // namespace sorvane::session
