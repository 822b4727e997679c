// Joins the radio session to the MPRIS service: the session's song and play state go out
// to desktop media widgets, and their requests go to the session (Raise and Quit to the
// window). Nothing here reads a button.
#pragma once

#include "platform/MprisService.h"

namespace sorvane::playback {
class MediaPlayer;
}
namespace sorvane::session {
class RadioSession;
}

namespace sorvane::app {

class MainWindow;

class MprisBridge
{
public:
    MprisBridge(MainWindow &window, session::RadioSession &session, playback::MediaPlayer &player);
    bool isRegistered() const { return m_service.isRegistered(); }
    // The file:// address of the current song's private cover copy; empty: none.
    void setCoverUrl(const QString &url) { m_service.setArtUrl(url); }

private:
    void publishSong();
    void publishState();

    MainWindow &m_window;
    session::RadioSession &m_session;
    playback::MediaPlayer &m_player;
    platform::MprisService m_service;
};

} // namespace sorvane::app
