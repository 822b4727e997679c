#include "app/MprisBridge.h"

#include "app/MainWindow.h"
#include "app/QtText.h"
#include "playback/MediaPlayer.h"
#include "session/RadioSession.h"

#include <QCoreApplication>

namespace sorvane::app {

MprisBridge::MprisBridge(MainWindow &window, session::RadioSession &session, playback::MediaPlayer &player)
    : m_window(window)
    , m_session(session)
    , m_player(player)
{
    using platform::MprisService;
    using session::RadioSession;
    m_service.setPositionProvider([this] { return static_cast<qint64>(m_player.currentPosition() * 1e6); });
    m_service.setVolume(m_session.volume() / 100.0);

    QObject::connect(
        &m_service, &MprisService::raiseRequested, &window, [this] { m_window.raiseFromOutside(); });
    // Closing a window the hot key has hidden is not "the last window closed", so the
    // event loop is ended here too; the window still saves its files while it closes.
    QObject::connect(&m_service, &MprisService::quitRequested, &window, [this] {
        if (m_window.close())
            QCoreApplication::quit();
    });
    QObject::connect(&m_service, &MprisService::nextRequested, &session, &RadioSession::next);
    QObject::connect(&m_service, &MprisService::pauseRequested, &session, [this] {
        if (m_session.playState() == session::PlayState::Playing)
            m_session.pause();
    });
    QObject::connect(&m_service, &MprisService::playRequested, &session, &RadioSession::play);
    QObject::connect(&m_service, &MprisService::playPauseRequested, &session, &RadioSession::togglePause);
    QObject::connect(&m_service, &MprisService::stopRequested, &session, &RadioSession::stop);
    QObject::connect(&m_service, &MprisService::volumeRequested, &session,
        [this](double v) { m_session.setVolume(static_cast<int>(v * 100 + 0.5)); });

    // The session's signals reach the bridge only while its service lives: the service is
    // the context of these connections, so they end with the bridge.
    QObject::connect(&session, &RadioSession::songStarted, &m_service, [this] { publishSong(); });
    QObject::connect(&session, &RadioSession::songPlaying, &m_service,
        [this] { m_service.setLength(static_cast<qint64>(m_player.duration() * 1e6)); });
    QObject::connect(&session, &RadioSession::playStateChanged, &m_service, [this] { publishState(); });
    QObject::connect(&session, &RadioSession::volumeChanged, &m_service,
        [this](int volume) { m_service.setVolume(volume / 100.0); });
    // The bridge may be made after the first song started (it waits for libmpv).
    if (!m_session.currentSong().url.empty())
        publishSong();
    publishState();

    // Without a session bus the program runs all the same.
    m_service.registerOn();
}

void MprisBridge::publishSong()
{
    const service::Song &song = m_session.currentSong();
    platform::TrackMetadata track;
    track.title = toQt(song.title);
    track.artist = toQt(song.artist);
    track.album = toQt(song.albumTitle);
    // The cover's address on the network is never handed out: desktop widgets get the
    // private copy through setCoverUrl() once the picture has arrived.
    track.lengthUs = static_cast<qint64>(m_player.duration() * 1e6);
    m_service.setMetadata(track);
}

void MprisBridge::publishState()
{
    using platform::PlaybackStatus;
    platform::PlayerCapabilities can;
    can.canPause = m_session.playState() == session::PlayState::Playing;
    m_service.setCapabilities(can);
    switch (m_session.playState()) {
    case session::PlayState::Playing:
        m_service.setPlaybackStatus(PlaybackStatus::Playing);
        break;
    case session::PlayState::Paused:
        m_service.setPlaybackStatus(PlaybackStatus::Paused);
        break;
    case session::PlayState::Stopped:
        m_service.setPlaybackStatus(PlaybackStatus::Stopped);
        break;
    }
}

} // namespace sorvane::app
