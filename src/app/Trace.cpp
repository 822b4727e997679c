#include "app/Trace.h"

#include "playback/MediaPlayer.h"
#include "session/RadioSession.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

namespace sorvane::app {

void tracePlaying(playback::MediaPlayer &player, session::RadioSession &session)
{
    if (qgetenv("SORVANE_TRACE") != "1")
        return;
    // GUI thread only. Reset on every song start: the previous song may still have been
    // playing when the next one was opened, so the drop out of playing can go unseen.
    auto reported = std::make_shared<std::atomic<bool>>(false);
    auto check = [&player, reported] {
        if (*reported || player.playState() != playback::playstate::playing)
            return;
        *reported = true;
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::fprintf(stderr, "sorvane-trace %.6f playing\n", std::chrono::duration<double>(now).count());
    };
    QObject::connect(&session, &session::RadioSession::songStarted, &session, [reported, check] {
        *reported = false;
        check();
    });
    // The callback runs on a libmpv thread: it only queues the check for the GUI thread.
    // qApp outlives the player, whose destructor removes the callback.
    // Once the song is reported there is nothing to check: the GUI thread is not woken.
    player.setWakeupCallback([check, reported] {
        if (!*reported)
            QMetaObject::invokeMethod(qApp, check, Qt::QueuedConnection);
    });
}

} // namespace sorvane::app
