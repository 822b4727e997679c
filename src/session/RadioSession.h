// The radio itself, without a window: the channel, the current song, the play state, the
// retry backoff, the favourites list and the one road by which a song starts.
//
// Threads: a RadioSession lives on the GUI thread and every member is called there. It
// never waits for the network: each request goes to the RadioClient, whose answers come
// back as queued calls on this thread. The session keeps the tickets of the round in
// flight; a newer action (next, a channel, a favourite, similar songs, shutdown) cancels
// them, so a late answer of a superseded round is never seen and presses never queue up.
//
// A round follows the order of the program's song road: (album page, channel information
// and channel label,) playlist, audio, cover request, lyrics request, playback timer,
// favourite mark, labels and caption. Only the replies the next step needs are waited for:
// the cover and the lyrics arrive while the song already plays and are shown as they
// come.
//
// State is read through the const accessors and followed through the signals; it is
// changed only by the actions below. Windows, MPRIS and the tray all talk to the session
// and show what it says.
//
// Failures are silent, as everywhere in the radio: a failed request gives the empty value
// of its answer, which flows into the labels; a round that gives nothing playable is
// retried after a wait that doubles from 0.5 s up to 30 s (so a failing service is not
// hammered) and starts again at 0.5 s once a song has been heard.
#pragma once

#include "lyrics/LyricLookup.h"
#include "service/RadioClient.h"
#include "service/Song.h"
#include "session/FavouritesTable.h"
#include "text/Encoding.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::playback {
class MediaPlayer;
}

namespace sorvane::session {

using text::GbString;

// What the listener hears, decided by the session, never by a button: paused after a
// pause until continue, next or a new channel; playing while a song loads or plays;
// stopped before the first song, between songs, after stop() until the next song starts,
// and while nothing can be played.
enum class PlayState { Stopped, Playing, Paused };

// Where the songs come from: the radio service, or a local station on loopback serving
// the demo catalogue or the listener's own music library.
enum class Source { Service, Demo, Library };

// What the hint label shows: the volume, or for one second a message. While the
// favourites file could not be saved, FavouritesNotSaved stands in place of the volume
// (the volume and the other messages still show for their second) until a save succeeds.
enum class Hint { Volume, SongInfoCopied, AlreadyCollected, FavouritesNotSaved };

// Width of the progress track in pixels; the elapsed bar is p / d of it.
inline constexpr int kProgressWidth = 390;
// The playback tick's period while a song is expected to play.
inline constexpr int kTickMs = 500;
// How long a hint message stands.
inline constexpr int kHintMs = 1000;
// Waits between rounds that gave nothing playable: the first, then doubling up to the last.
inline constexpr int kFirstRetryMs = 500;
inline constexpr int kLongestRetryMs = 30000;

// The folder address a library station gave, when it is safe to hand to the file manager:
// a file:// URL without a host naming an existing local folder, in its fully encoded form.
// Anything else (another scheme, a remote host, a missing folder or a file) gives nullopt.
std::optional<std::string> localFolderUrl(std::string_view address);

class RadioSession : public QObject
{
    Q_OBJECT
public:
    // `client` and `player` outlive the session. The favourites file lives in
    // `dataDirectory`; nothing is read until load().
    RadioSession(service::RadioClient &client, playback::MediaPlayer &player,
        std::filesystem::path dataDirectory, QObject *parent = nullptr);
    ~RadioSession() override;

    // Where the songs come from; set before start(). Service by default.
    void setSource(Source source) { m_source = source; }
    Source source() const { return m_source; }

    // Start-up: channel "-10", the favourites file when it exists, and the default channel's
    // information (the answer only sets channelName(); the label stays "豆瓣精选 MHz").
    // From a local station the first channel then starts playing at once: there is
    // nothing to choose first.
    void start();
    // Shutdown: cancels every request, stops every timer and saves the favourites. The
    // session does nothing more afterwards. Safe to call more than once.
    void shutDown();

    // --- State -------------------------------------------------------------------------
    const GbString &channelId() const { return m_channelId; }
    const GbString &channelName() const { return m_channelName; }
    // The channel label's text ("豆瓣精选 MHz", a channel's name or an artist + " MHz").
    const GbString &channelLabel() const { return m_channelLabel; }
    // The song that plays or was last started, from a playlist or a favourites row.
    const service::Song &currentSong() const { return m_current; }
    // The last song taken from a playlist; a favourite leaves it alone. Its title and
    // artist are what "copy song information" copies.
    const service::Song &lastPlaylistSong() const { return m_lastPlaylistSong; }
    // True from the first playlist song on ("正在播放").
    bool playlistSongPlayed() const { return m_playlistSongPlayed; }
    // The cover picture's bytes (any format), empty while none.
    const QByteArray &cover() const { return m_cover; }
    PlayState playState() const { return m_playState; }
    int volume() const { return m_volume; }
    Hint hint() const { return m_hint; }
    // The lyric line, or the title and artist until the first line is reached.
    const GbString &lyricLine() const { return m_lyricLine; }
    // Time label text ("00:00/00:00" before the first tick, then "mm:ss | mm:ss").
    const GbString &timeText() const { return m_timeText; }
    // Width of the elapsed bar, 0 to kProgressWidth.
    int progressWidth() const { return m_progressWidth; }
    // The favourite mark: which of the red heart and the collect button are shown.
    bool heartShown() const { return m_heartShown; }
    bool collectShown() const { return m_collectShown; }
    // Sharing is offered once next has been used.
    bool shareEnabled() const { return m_shareEnabled; }
    // True when the current song has an album page (cover opens it, similar songs shown).
    bool hasAlbumPage() const;
    // The album page the cover opens, when a playlist song has played and the current
    // song's album page is on the music site.
    std::optional<std::string> albumPageToOpen() const;
    // What a click on the cover opens: from a library, the current song's folder (only a
    // file:// URL of an existing local folder); otherwise albumPageToOpen().
    std::optional<std::string> coverAddressToOpen() const;
    // Number of song rounds started so far (each playlist request or favourite).
    int roundsStarted() const { return m_roundsStarted; }
    // True while a round waits for an answer it needs before the song can start.
    bool roundInFlight() const { return m_stepTicket != 0; }

    // The favourites list as the panel shows it; changed only by the actions below.
    const FavouritesTable &favourites() const { return m_favourites; }
    // For views: a model pointer Qt's views take (they only read it).
    FavouritesTable *favouritesModel() { return &m_favourites; }
    std::filesystem::path favouritesFilePath() const;

    // --- Actions -------------------------------------------------------------------------
    // A channel of the channel list; a separator does nothing. Leaves pause.
    void chooseChannel(int index);
    // The next button: a new round of the current channel. Leaves pause; the collect
    // button shows once the song's favourite mark is set.
    void next();
    void pause();
    void resume();
    // Pause when playing, resume when paused; when stopped, as play().
    void togglePause();
    // Resume when paused; when stopped with no song on its way (at start, after stop()),
    // a new round of the current channel, as next(). Does nothing while a song plays.
    void play();
    // The sound and the playback tick stop and the round in flight is dropped: the state
    // is Stopped until play(), next(), a channel or a favourite starts a song.
    void stop();
    // 1 to 100; outside values are clamped.
    void setVolume(int volume);
    // Similar songs of the current song's album (shown only with an album page).
    void similarSongs();
    // The share link of the current song; answered by shareLinkReady. From a library a
    // loopback link means nothing on a phone: the text says what the song is instead
    // (songCaption of its title and artist).
    void requestShareLink();
    // "copy song information": the text to put on the clipboard (title and artist of the
    // last playlist song); shows the copied hint.
    GbString copySongInfo();

    // Favourites. A row is an index of favourites(), or nullopt for "no row selected".
    void collect();
    void removeCurrentFromFavourites(); // the red heart
    void playFavourite(std::optional<int> row);
    void deleteFavourite(std::optional<int> row);
    void clearFavourites();
    // The list's selected row, stored with the list file.
    void setSelectedFavourite(std::optional<int> row);
    // A column width the listener set in the list's header.
    void setFavouriteColumnWidth(int column, int width);
    // How the list's view looks, stored with the list file for other readers.
    void describeFavouritesView(int width, int height, bool visible);
    // Saves the favourites file now; false (and a line on stderr) when it failed. Each
    // change of the list and shutDown() save; after a failure the list stays in memory as
    // it is, favouritesUnsaved() holds and the hint says so, and the next change or
    // shutDown() tries again.
    bool saveFavourites();
    // True from a failed save of the favourites file until a save succeeds.
    bool favouritesUnsaved() const { return m_favouritesUnsaved; }

Q_SIGNALS:
    void channelChanged();
    // A song was started: current song, labels and caption, mark and album page changed.
    void songStarted();
    // The song started by songStarted() is now heard; its length is known.
    void songPlaying();
    void coverChanged();
    // The current song's cover request ended, with the picture in cover() or with none;
    // once per song started (none for a song superseded before its cover came).
    void coverArrived();
    void playStateChanged(sorvane::session::PlayState state);
    void volumeChanged(int volume);
    void hintChanged();
    void lyricLineChanged();
    // Time text and progress width changed.
    void progressChanged();
    // A playback tick while the song is heard (twice a second), after the progress and
    // lyric signals of that tick: for what moves along with the music.
    void playingTick();
    void favouriteMarkChanged();
    void favouritesChanged();
    void shareLinkReady(const std::string &link);
    // Pause, continue or next was used, from the window or from outside; views close
    // what those buttons close. `next` is true for next.
    void transportUsed(bool next);

private:
    enum class RoundKind { Playlist, Favourite };

    void supersedeRound();
    void fetchChannelThen(std::function<void()> then);
    void requestPlaylist();
    void startSong(const service::Song &song, RoundKind kind);
    void updateFavouriteMark();
    void tick();
    void releaseTick();
    void retryLater();
    void refreshPlayState();
    void setHint(Hint hint);
    // The hint shown when no message stands.
    Hint restingHint() const;
    void setMark(bool heart, bool collect);
    void loadFavourites();

    service::RadioClient &m_client;
    playback::MediaPlayer &m_player;
    std::filesystem::path m_dataDirectory;
    bool m_shutDown = false;
    Source m_source = Source::Service;

    GbString m_channelId;
    GbString m_channelName;
    GbString m_channelLabel;
    service::Song m_current;
    service::Song m_lastPlaylistSong;
    bool m_playlistSongPlayed = false;
    QByteArray m_cover;
    lyrics::LyricLookup m_lyrics;
    GbString m_lyricLine;
    GbString m_timeText;
    int m_progressWidth = 0;

    PlayState m_playState = PlayState::Stopped;
    bool m_paused = false;
    bool m_stopped = false; // stop() was used and no song started since
    int m_volume = 100;
    Hint m_hint = Hint::Volume;
    bool m_heartShown = false;
    bool m_collectShown = false;
    bool m_collectAfterMark = false;
    bool m_shareEnabled = false;

    FavouritesTable m_favourites;
    std::optional<int> m_selectedFavourite;
    bool m_favouritesUnsaved = false;

    // Tickets of the round in flight: the one step the song waits for (album page,
    // channel information or playlist), and the cover and lyrics that follow the song.
    // All are cancelled when a newer action comes.
    service::RadioClient::Ticket m_stepTicket = 0;
    service::RadioClient::Ticket m_coverTicket = 0;
    service::RadioClient::Ticket m_lyricsTicket = 0;
    service::RadioClient::Ticket m_channelTicket = 0; // the start-up channel information
    service::RadioClient::Ticket m_shareTicket = 0;
    int m_roundsStarted = 0;

    QTimer m_tickTimer; // "times"
    QTimer m_hintTimer; // "时钟2"
    QTimer m_retryTimer;
    bool m_tickHeld = false; // the tick ran when the pause began
    int m_failedRounds = 0;
    bool m_songReachedPlaying = false;
};

} // namespace sorvane::session
