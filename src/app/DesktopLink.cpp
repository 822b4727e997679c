/*
 * Joins the radio session, the main window, the tray icon, desktop notifications and the remote
 * commands. The constructor loads the desktop settings, wires tray and command signals to the
 * window and session, and syncs the tray with the current state. On each song, songStarted()
 * clears the cover copy and marks a notification as due. coverArrived() then stores the cover and
 * shows that notification once.
 */
#include "app/DesktopLink.h"

#include "app/MainWindow.h"
#include "app/QtText.h"
#include "session/RadioSession.h"

#include <QApplication>
#include <QEvent>

#include <cstdio>

namespace sorvane::app {

DesktopLink::DesktopLink(
    MainWindow &window, session::RadioSession &session, std::filesystem::path dataDirectory, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_session(session)
    , m_dataDirectory(std::move(dataDirectory))
    , m_settings(platform::loadDesktopSettings(settingsFilePath()))
    , m_tray(std::make_unique<TrayIcon>(QApplication::windowIcon()))
{
    using session::RadioSession;
    // Without a cache directory m_cover stays null and every cover step below is skipped; the
    // error is only logged.
    if (const auto cache = storage::cacheDirectory())
        m_cover = std::make_unique<storage::CoverCopy>(cache.value());
    else
        std::fprintf(stderr, "sorvane: %s\n", cache.error().message.c_str());
    m_notifier.setEnabled(m_settings.notifications);

    connect(&session, &RadioSession::songStarted, this, &DesktopLink::songStarted);
    connect(&session, &RadioSession::coverArrived, this, &DesktopLink::coverArrived);
    connect(&session, &RadioSession::playStateChanged, this,
        [this](session::PlayState state) { m_tray->setPaused(state != session::PlayState::Playing); });

    // The tray's menu and click.
    TrayIcon *tray = m_tray.get();
    // Signals report only changes, so the tray is set once here from the current state.
    tray->setPaused(session.playState() != session::PlayState::Playing);
    tray->setNotificationsEnabled(m_settings.notifications);
    tray->setDesktopLyricsShown(window.desktopLyricsShown());
    tray->setWindowShown(window.isVisible());
    connect(tray, &TrayIcon::toggleWindowRequested, &window, &MainWindow::toggleWindow);
    connect(tray, &TrayIcon::playPauseRequested, &session, &RadioSession::togglePause);
    connect(tray, &TrayIcon::nextRequested, &session, &RadioSession::next);
    connect(tray, &TrayIcon::desktopLyricsRequested, &window, [this](bool shown) {
        // The tray asks for a wanted state but the window offers only a toggle, so the two are
        // compared first to keep a repeated request from flipping it back.
        if (shown != m_window.desktopLyricsShown())
            m_window.toggleDesktopLyrics();
    });
    connect(tray, &TrayIcon::notificationsRequested, this, &DesktopLink::setNotificationsEnabled);
    connect(tray, &TrayIcon::quitRequested, this, &DesktopLink::quit);
    connect(&window, &MainWindow::desktopLyricsToggled, tray, &TrayIcon::setDesktopLyricsShown);
    window.installEventFilter(this);

    // Commands from `sorvane --next` and the like, and from a second start.
    connect(
        &m_commands, &platform::RemoteCommands::toggleWindowRequested, &window, &MainWindow::toggleWindow);
    connect(&m_commands, &platform::RemoteCommands::playPauseRequested, &session, &RadioSession::togglePause);
    connect(&m_commands, &platform::RemoteCommands::nextRequested, &session, &RadioSession::next);
    connect(&m_commands, &platform::RemoteCommands::toggleLyricsRequested, &window,
        &MainWindow::toggleDesktopLyrics);
    connect(&m_commands, &platform::RemoteCommands::quitRequested, this, &DesktopLink::quit);
    connect(&m_commands, &platform::RemoteCommands::raiseRequested, &window, &MainWindow::raiseFromOutside);
    // Registration comes after every command signal is connected.
    m_commands.registerOn();
}

DesktopLink::~DesktopLink()
{
    // The window outlives this object, so the filter is removed to leave the window no pointer to
    // it.
    m_window.removeEventFilter(this);
}

std::filesystem::path DesktopLink::settingsFilePath() const
{
    return m_dataDirectory / platform::kDesktopSettingsFileName;
}

QString DesktopLink::coverUrl() const
{
    return m_cover ? QString::fromStdString(m_cover->url()) : QString();
}

void DesktopLink::setNotificationsEnabled(bool enabled)
{
    m_notifier.setEnabled(enabled);
    m_tray->setNotificationsEnabled(enabled);
    // The notifier and tray follow every call; the file is written only on a real change.
    if (m_settings.notifications == enabled)
        return;
    m_settings.notifications = enabled;
    if (const auto saved = platform::saveDesktopSettings(m_settings, settingsFilePath()); !saved)
        std::fprintf(stderr, "sorvane: %s\n", saved.error().message.c_str());
}

bool DesktopLink::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        m_tray->setWindowShown(event->type() == QEvent::Show);
    // The filter only watches: the base class returns false, so the window still gets its show and
    // hide events.
    return QObject::eventFilter(watched, event);
}

void DesktopLink::songStarted()
{
    const service::Song &song = m_session.currentSong();
    m_tray->setSong(toQt(song.title), toQt(song.artist));
    // The previous song's picture is not this song's: peers see none until the cover comes.
    if (m_cover && !m_cover->url().empty()) {
        m_cover->clear();
        Q_EMIT coverUrlChanged({});
    }
    m_notificationDue = true;
}

void DesktopLink::coverArrived()
{
    const QByteArray &bytes = m_session.cover();
    if (m_cover && !bytes.isEmpty()) {
        const auto stored
            = m_cover->store(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        // A failed store is only logged. The signal still sends coverUrl(), which is empty after
        // songStarted() cleared it.
        if (!stored)
            std::fprintf(stderr, "sorvane: %s\n", stored.error().message.c_str());
        Q_EMIT coverUrlChanged(coverUrl());
    }
    // Only a song's first cover triggers the notification, so later covers for the same song do
    // not repeat it.
    if (!m_notificationDue)
        return;
    m_notificationDue = false;
    const service::Song &song = m_session.currentSong();
    m_notifier.showSong({ toQt(song.title), toQt(song.artist), toQt(song.albumTitle), coverUrl() });
}

void DesktopLink::quit()
{
    // A window the hot key has hidden is not "the last window closed": the event loop is
    // ended here too, after the window has saved its files while closing.
    if (m_window.close())
        QCoreApplication::quit();
}

} // namespace sorvane::app
