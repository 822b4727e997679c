// The program's icon in the desktop's tray, with a menu of what the window's buttons and
// the hot key do.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace sorvane::app {

// A QSystemTrayIcon: a StatusNotifierItem on the session bus where a watcher runs
// (Plasma, most panels, GNOME with its AppIndicator extension), else the X11 XEmbed
// system tray. Where neither exists it shows nothing and does nothing.
//
// It holds no state of its own beyond what it shows: the owner tells it the state
// through the setters and acts on the *Requested signals as on its own buttons; the
// checkable entries keep showing the last state set until the owner sets another. Use
// on the GUI thread, with a QApplication.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    // `icon`: the program's icon. The tray shows it at once when a tray is there.
    explicit TrayIcon(const QIcon &icon, QObject *parent = nullptr);
    ~TrayIcon() override;

    // The song shown in the tool tip as "title - artist"; both empty: "Sorvane".
    void setSong(const QString &title, const QString &artist);
    // The window entry reads "隐藏窗口" while the window is shown, else "显示窗口".
    void setWindowShown(bool shown);
    // The pause entry reads "暂停" while a song plays, else "继续播放".
    void setPaused(bool paused);
    void setDesktopLyricsShown(bool shown); // check mark of "桌面歌词"
    void setNotificationsEnabled(bool enabled); // check mark of "歌曲通知"

    // The underlying icon and menu, for tests and for placing pop-ups near the icon.
    QSystemTrayIcon *systemTrayIcon() const { return m_tray.get(); }
    QMenu *menu() const { return m_menu.get(); }

Q_SIGNALS:
    // A left click on the icon, or the window entry of the menu.
    void toggleWindowRequested();
    void playPauseRequested();
    void nextRequested();
    // The checkable entries: the state the user asked for.
    void desktopLyricsRequested(bool shown);
    void notificationsRequested(bool enabled);
    void quitRequested();

private:
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    QAction *m_window = nullptr;
    QAction *m_pause = nullptr;
    QAction *m_next = nullptr;
    QAction *m_lyrics = nullptr;
    QAction *m_notifications = nullptr;
    QAction *m_quit = nullptr;
    bool m_lyricsShown = false;
    bool m_notificationsEnabled = true;
};

} // namespace sorvane::app
