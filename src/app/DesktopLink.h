// The program's place on the Linux desktop beside MPRIS: the private copy of the cover
// that desktop peers show, a notification when a song starts, the tray icon and the
// commands a second start of the program sends over the session bus. Like the window it
// talks to the radio session, never to buttons.
#pragma once

#include "app/TrayIcon.h"
#include "platform/DesktopSettings.h"
#include "platform/Notifier.h"
#include "platform/RemoteCommands.h"
#include "storage/CoverCopy.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>

namespace sorvane::session {
class RadioSession;
}

namespace sorvane::app {

class MainWindow;

// Lives on the GUI thread, after the window and the session and no longer than them.
// Nothing here waits: notifications and commands are asynchronous D-Bus traffic, and the
// cover copy is a small local write (a capped download) made when the cover arrives.
// Without a session bus, a tray or a cache directory the matching part does nothing.
class DesktopLink : public QObject
{
    Q_OBJECT
public:
    // Reads sorvane.conf from `dataDirectory` (settings()); the cover copy goes to the
    // cache directory. Registers the remote commands on the session bus.
    DesktopLink(MainWindow &window, session::RadioSession &session, std::filesystem::path dataDirectory,
        QObject *parent = nullptr);
    ~DesktopLink() override;

    const platform::DesktopSettings &settings() const { return m_settings; }
    std::filesystem::path settingsFilePath() const;
    // The file:// address of the current song's cover copy, empty while none.
    QString coverUrl() const;
    TrayIcon &tray() { return *m_tray; }
    bool commandsRegistered() const { return m_commands.isRegistered(); }

    // Notifications on or off, kept in sorvane.conf.
    void setNotificationsEnabled(bool enabled);

Q_SIGNALS:
    // The current song's cover copy changed (empty: none).
    void coverUrlChanged(const QString &url);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void songStarted();
    void coverArrived();
    void quit();

    MainWindow &m_window;
    session::RadioSession &m_session;
    std::filesystem::path m_dataDirectory;
    platform::DesktopSettings m_settings;
    std::unique_ptr<storage::CoverCopy> m_cover; // null without a cache directory
    platform::Notifier m_notifier;
    platform::RemoteCommands m_commands;
    std::unique_ptr<TrayIcon> m_tray;
    bool m_notificationDue = false; // a song started whose notification waits for its cover
};

} // namespace sorvane::app
