#include "app/TrayIcon.h"

#include <QAction>
#include <QMenu>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTextDocument>

namespace sorvane::app {

TrayIcon::TrayIcon(const QIcon &icon, QObject *parent)
    : QObject(parent)
    , m_menu(std::make_unique<QMenu>())
    , m_tray(std::make_unique<QSystemTrayIcon>(icon))
{
    m_window = m_menu->addAction(QStringLiteral("隐藏窗口"));
    m_pause = m_menu->addAction(QStringLiteral("暂停"));
    m_next = m_menu->addAction(QStringLiteral("下一曲"));
    m_menu->addSeparator();
    m_lyrics = m_menu->addAction(QStringLiteral("桌面歌词"));
    m_lyrics->setCheckable(true);
    m_notifications = m_menu->addAction(QStringLiteral("歌曲通知"));
    m_notifications->setCheckable(true);
    m_notifications->setChecked(m_notificationsEnabled);
    m_menu->addSeparator();
    m_quit = m_menu->addAction(QStringLiteral("退出"));

    connect(m_window, &QAction::triggered, this, &TrayIcon::toggleWindowRequested);
    connect(m_pause, &QAction::triggered, this, &TrayIcon::playPauseRequested);
    connect(m_next, &QAction::triggered, this, &TrayIcon::nextRequested);
    connect(m_quit, &QAction::triggered, this, &TrayIcon::quitRequested);
    // A checkable entry flips its own mark when triggered; the mark goes back to the
    // state the owner set, and the owner's answer through the setter moves it.
    connect(m_lyrics, &QAction::triggered, this, [this] {
        const QSignalBlocker blocker(m_lyrics);
        m_lyrics->setChecked(m_lyricsShown);
        Q_EMIT desktopLyricsRequested(!m_lyricsShown);
    });
    connect(m_notifications, &QAction::triggered, this, [this] {
        const QSignalBlocker blocker(m_notifications);
        m_notifications->setChecked(m_notificationsEnabled);
        Q_EMIT notificationsRequested(!m_notificationsEnabled);
    });
    connect(
        m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                Q_EMIT toggleWindowRequested();
        });

    m_tray->setContextMenu(m_menu.get());
    setSong({}, {});
    m_tray->show();
}

// The tray icon goes before its menu.
TrayIcon::~TrayIcon()
{
    m_tray.reset();
}

void TrayIcon::setSong(const QString &title, const QString &artist)
{
    if (title.isEmpty() && artist.isEmpty()) {
        m_tray->setToolTip(QStringLiteral("Sorvane"));
        return;
    }
    const QString text = title + QStringLiteral(" - ") + artist;
    // Tool tips that look like markup are drawn as markup (Qt's own tool tip, Plasma's
    // tray): a title from the network that does is escaped and marked as rich text, so
    // it shows as the characters it is.
    m_tray->setToolTip(Qt::mightBeRichText(text)
            ? QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>")
            : text);
}

void TrayIcon::setWindowShown(bool shown)
{
    m_window->setText(shown ? QStringLiteral("隐藏窗口") : QStringLiteral("显示窗口"));
}

void TrayIcon::setPaused(bool paused)
{
    m_pause->setText(paused ? QStringLiteral("继续播放") : QStringLiteral("暂停"));
}

void TrayIcon::setDesktopLyricsShown(bool shown)
{
    m_lyricsShown = shown;
    m_lyrics->setChecked(shown);
}

void TrayIcon::setNotificationsEnabled(bool enabled)
{
    m_notificationsEnabled = enabled;
    m_notifications->setChecked(enabled);
}

} // namespace sorvane::app
