#include "platform/Notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace sorvane::platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Longest text passed on of a title, artist or album; servers show a line or two anyway.
constexpr qsizetype kMaxTextLength = 256;
// A hung server must not keep the next song waiting forever.
constexpr int kCallTimeoutMs = 10000;

QString capped(const QString &text)
{
    QString plain = text.left(kMaxTextLength);
    // A cut through a surrogate pair would leave half a character.
    if (!plain.isEmpty() && plain.back().isHighSurrogate())
        plain.chop(1);
    return plain;
}

} // namespace

Notifier::Notifier(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    // Servers close notifications on their own (time-out, a click); an id they closed is
    // not replaced any more but a fresh notification is asked for.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
        SLOT(onNotificationClosed(quint32, quint32)));
}

Notifier::~Notifier()
{
    m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
        SLOT(onNotificationClosed(quint32, quint32)));
}

void Notifier::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (!enabled) {
        m_waiting.reset();
        closeShown();
    }
}

void Notifier::showSong(const SongNotification &song)
{
    if (!m_enabled)
        return;
    m_waiting = song;
    pump();
}

void Notifier::onNotificationClosed(quint32 id, quint32)
{
    if (id != 0 && id == m_shownId)
        m_shownId = 0;
}

void Notifier::pump()
{
    if (m_inFlight || !m_waiting)
        return;
    if (!m_bus.isConnected()) {
        // Qt hands back a call that never finishes on a connection without a bus.
        m_waiting.reset();
        Q_EMIT failed(QStringLiteral("not connected to the session bus"));
        return;
    }
    if (m_capabilities != Capabilities::Known) {
        askCapabilities();
        return;
    }
    const SongNotification song = *std::exchange(m_waiting, std::nullopt);
    sendNotify(song);
}

void Notifier::askCapabilities()
{
    if (m_capabilities == Capabilities::Asking)
        return;
    m_capabilities = Capabilities::Asking;
    const QDBusMessage call
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        // Without an answer the body goes out as plain text; if the server is missing,
        // Notify fails as well and says so.
        m_bodyMarkup = !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
        m_capabilities = Capabilities::Known;
        pump();
    });
}

void Notifier::sendNotify(const SongNotification &song)
{
    QStringList lines;
    for (const QString &line : { song.artist, song.album }) {
        const QString text = capped(line);
        if (!text.isEmpty())
            lines.append(m_bodyMarkup ? text.toHtmlEscaped() : text);
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("transient"), true);
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("sorvane"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(0))); // low
    if (song.coverUrl.startsWith(QLatin1String("file://")))
        hints.insert(QStringLiteral("image-path"), song.coverUrl);

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    call.setArguments({ QStringLiteral("Sorvane"), m_shownId, QStringLiteral("sorvane"), capped(song.title),
        lines.join(u'\n'), QStringList(), hints, qint32(-1) });
    m_inFlight = true;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_inFlight = false;
        const QDBusPendingReply<quint32> reply = *w;
        if (reply.isError()) {
            // The server may have gone or been replaced: start afresh with the next song.
            m_shownId = 0;
            m_capabilities = Capabilities::Unknown;
            Q_EMIT failed(reply.error().message());
        } else if (!m_enabled) {
            // Turned off while the call was on its way.
            m_shownId = reply.value();
            closeShown();
        } else {
            m_shownId = reply.value();
            Q_EMIT shown(m_shownId);
        }
        pump();
    });
}

void Notifier::closeShown()
{
    if (m_shownId == 0 || m_inFlight)
        return;
    QDBusMessage call
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call.setArguments({ m_shownId });
    m_bus.asyncCall(call, kCallTimeoutMs);
    m_shownId = 0;
}

} // namespace sorvane::platform
