// A desktop notification when a song starts, through org.freedesktop.Notifications on
// the session bus (dunst, GNOME Shell, Plasma and the other notification servers).
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

namespace sorvane::platform {

// What one notification shows. Texts come from the network and are passed as plain text.
struct SongNotification
{
    QString title; // the summary
    QString artist; // first line of the body
    QString album; // second line of the body
    QString coverUrl; // file:// address of the private cover copy, or empty
};

// Every call is asynchronous: the GUI thread never waits for the server, and a missing
// or hung server only shows up as failed(). Use on the thread that created the object.
//
// Each notification replaces the previous one (replaces_id from the server's last reply),
// is marked transient (it does not pile up in the server's persistence) and carries the
// cover through the image-path hint. When the server advertises "body-markup" the body
// is escaped, so a "<" or "&" of a title shows as itself. While a call is in flight only
// the newest song waits behind it: a burst of songs gives one notification per reply,
// never a stack.
class Notifier : public QObject
{
    Q_OBJECT
public:
    explicit Notifier(const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~Notifier() override;

    // On by default. Turning it off drops a waiting song and closes the one shown.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // Shows `song`, replacing the previous notification. Does nothing while disabled.
    void showSong(const SongNotification &song);

Q_SIGNALS:
    // The server showed a notification and gave it this id.
    void shown(quint32 id);
    // A call failed (no server on the bus, an error reply, no reply in time). Without a
    // bus connection at all it comes at once, from inside showSong().
    void failed(const QString &message);

private Q_SLOTS:
    void onNotificationClosed(quint32 id, quint32 reason);

private:
    enum class Capabilities { Unknown, Asking, Known };

    void pump();
    void askCapabilities();
    void sendNotify(const SongNotification &song);
    void closeShown();

    QDBusConnection m_bus;
    bool m_enabled = true;
    Capabilities m_capabilities = Capabilities::Unknown;
    bool m_bodyMarkup = false;
    bool m_inFlight = false;
    std::optional<SongNotification> m_waiting;
    quint32 m_shownId = 0; // 0: nothing of ours on screen
};

} // namespace sorvane::platform
