/*
 * Implements the MPRIS adaptors and the service behind them. The adaptors hold no state: property
 * reads go to the service's getters and remote method calls become the service's *Requested
 * signals. The program drives the service through its setters, which cache each value and, only
 * when it changed, send a PropertiesChanged signal for the Player interface. Nothing is sent until
 * registerOn() has succeeded, but the cached state is kept and served to later reads.
 */
#include "platform/MprisService.h"

#include "platform/MprisAdaptors.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace sorvane::platform {

namespace {

// Every PropertiesChanged names this interface, since all setter-driven properties belong to the
// Player interface.
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Stopped breaks out to the shared return, so each enum value yields a status text.
QString statusText(PlaybackStatus status)
{
    switch (status) {
    case PlaybackStatus::Playing:
        return QStringLiteral("Playing");
    case PlaybackStatus::Paused:
        return QStringLiteral("Paused");
    case PlaybackStatus::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

// The metadata before the first setMetadata(): only a track id, set to the NoTrack path.
QVariantMap noTrack()
{
    return { { QStringLiteral("mpris:trackid"),
        QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))) } };
}

// The cover address comes from the radio service. Desktop widgets fetch whatever we
// hand them, so only plain web and file addresses go out.
bool isSafeArtUrl(const QString &text)
{
    // An unparsable text, an empty one, or one without a scheme fails here, so setArtUrl("")
    // removes the cover and "javascript:x" is dropped.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    return url.isValid()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https")
            || scheme == QLatin1String("file"));
}

} // namespace

// The service becomes the adaptor's parent, which lets ExportAdaptors find it among the service's
// children.
MprisRootAdaptor::MprisRootAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service)
    , m_service(service)
{
}

void MprisRootAdaptor::Raise()
{
    Q_EMIT m_service->raiseRequested();
}
void MprisRootAdaptor::Quit()
{
    Q_EMIT m_service->quitRequested();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service)
    , m_service(service)
{
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return statusText(m_service->playbackStatus());
}
QVariantMap MprisPlayerAdaptor::metadata() const
{
    return m_service->metadata();
}
double MprisPlayerAdaptor::volume() const
{
    return m_service->volume();
}
qlonglong MprisPlayerAdaptor::position() const
{
    return m_service->position();
}

// NaN is dropped because std::clamp passes it through unchanged; 1.7 becomes 1.0. m_volume is not
// touched here: the program answers through MprisService::setVolume().
void MprisPlayerAdaptor::setVolume(double volume)
{
    if (std::isnan(volume))
        return;
    Q_EMIT m_service->volumeRequested(std::clamp(volume, 0.0, 1.0));
}

void MprisPlayerAdaptor::Next()
{
    Q_EMIT m_service->nextRequested();
}
void MprisPlayerAdaptor::Pause()
{
    Q_EMIT m_service->pauseRequested();
}
void MprisPlayerAdaptor::PlayPause()
{
    Q_EMIT m_service->playPauseRequested();
}
void MprisPlayerAdaptor::Play()
{
    Q_EMIT m_service->playRequested();
}
void MprisPlayerAdaptor::Stop()
{
    Q_EMIT m_service->stopRequested();
}
bool MprisPlayerAdaptor::canGoNext() const
{
    return m_service->capabilities().canGoNext;
}
bool MprisPlayerAdaptor::canPlay() const
{
    return m_service->capabilities().canPlay;
}
bool MprisPlayerAdaptor::canPause() const
{
    return m_service->capabilities().canPause;
}

// m_bus starts as a connection to no bus until registerOn() stores the real one.
MprisService::MprisService(QObject *parent)
    : QObject(parent)
    , m_root(new MprisRootAdaptor(this))
    , m_player(new MprisPlayerAdaptor(this))
    , m_bus(QString())
    , m_metadata(noTrack())
{
}

MprisService::~MprisService()
{
    unregister();
}

// The object is exported before the name is taken, and unexported again if the name fails, so a
// failed call leaves nothing on the bus.
bool MprisService::registerOn(const QDBusConnection &bus)
{
    if (m_registered || !bus.isConnected())
        return false;
    // bus is const and registerObject() is not, so a copy of the connection is used.
    QDBusConnection connection = bus;
    if (!connection.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportAdaptors))
        return false;
    if (!connection.registerService(QString::fromLatin1(busName))) {
        connection.unregisterObject(QString::fromLatin1(objectPath));
        return false;
    }
    m_bus = connection;
    m_registered = true;
    return true;
}

// The name is released before the object goes, the reverse of registerOn().
void MprisService::unregister()
{
    if (!m_registered)
        return;
    m_bus.unregisterService(QString::fromLatin1(busName));
    m_bus.unregisterObject(QString::fromLatin1(objectPath));
    m_bus = QDBusConnection(QString());
    m_registered = false;
}

void MprisService::setPlaybackStatus(PlaybackStatus status)
{
    if (status == m_status)
        return;
    m_status = status;
    notifyPlayerChanged(QStringLiteral("PlaybackStatus"), statusText(status));
}

// The counter is raised first, so the first song gets /org/sorvane/track/1 and the same song
// played twice gets two ids. The whole map is replaced, so a cover or length of the previous song
// never carries over.
void MprisService::setMetadata(const TrackMetadata &track)
{
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"),
        QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/sorvane/track/%1").arg(++m_trackNumber))));
    map.insert(QStringLiteral("xesam:title"), track.title);
    if (!track.artist.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList { track.artist });
    if (!track.album.isEmpty())
        map.insert(QStringLiteral("xesam:album"), track.album);
    if (isSafeArtUrl(track.artUrl))
        map.insert(QStringLiteral("mpris:artUrl"), track.artUrl);
    if (track.lengthUs > 0)
        map.insert(QStringLiteral("mpris:length"), qlonglong(track.lengthUs));
    m_metadata = map;
    notifyPlayerChanged(QStringLiteral("Metadata"), m_metadata);
}

void MprisService::setLength(qint64 lengthUs)
{
    const QString key = QStringLiteral("mpris:length");
    // A missing key reads as 0, so the first positive length is always inserted; repeating the
    // same length sends nothing.
    if (lengthUs <= 0 || m_metadata.value(key).toLongLong() == lengthUs)
        return;
    m_metadata.insert(key, qlonglong(lengthUs));
    notifyPlayerChanged(QStringLiteral("Metadata"), m_metadata);
}

void MprisService::setArtUrl(const QString &artUrl)
{
    const QString key = QStringLiteral("mpris:artUrl");
    // An address that isn't http, https or file counts as empty, removing the key; a missing key
    // reads as an empty string, so removing an absent cover sends nothing.
    const QString shown = isSafeArtUrl(artUrl) ? artUrl : QString();
    if (m_metadata.value(key).toString() == shown)
        return;
    if (shown.isEmpty())
        m_metadata.remove(key);
    else
        m_metadata.insert(key, shown);
    notifyPlayerChanged(QStringLiteral("Metadata"), m_metadata);
}

void MprisService::setVolume(double volume)
{
    if (std::isnan(volume))
        return;
    volume = std::clamp(volume, 0.0, 1.0);
    // Compared after clamping: 1.5 while at 1.0 sends nothing.
    if (volume == m_volume)
        return;
    m_volume = volume;
    notifyPlayerChanged(QStringLiteral("Volume"), m_volume);
}

void MprisService::setCapabilities(const PlayerCapabilities &capabilities)
{
    QVariantMap changed;
    if (capabilities.canPlay != m_capabilities.canPlay)
        changed.insert(QStringLiteral("CanPlay"), capabilities.canPlay);
    if (capabilities.canPause != m_capabilities.canPause)
        changed.insert(QStringLiteral("CanPause"), capabilities.canPause);
    if (capabilities.canGoNext != m_capabilities.canGoNext)
        changed.insert(QStringLiteral("CanGoNext"), capabilities.canGoNext);
    // Stored even when nothing changed; if only canPause turns false, the signal carries just
    // {CanPause: false}.
    m_capabilities = capabilities;
    if (!changed.isEmpty())
        notifyPlayerChanged(changed);
}

void MprisService::setPositionProvider(std::function<qint64()> provider)
{
    m_positionProvider = std::move(provider);
}

qint64 MprisService::position() const
{
    // A negative value from the provider reads as 0, and no provider gives 0. Position is never
    // pushed, only read on demand.
    return m_positionProvider ? std::max<qint64>(0, m_positionProvider()) : 0;
}

void MprisService::notifyPlayerChanged(const QString &property, const QVariant &value)
{
    notifyPlayerChanged(QVariantMap { { property, value } });
}

void MprisService::notifyPlayerChanged(const QVariantMap &changed)
{
    // Before registration nothing is sent, but the setters have already stored the value.
    if (!m_registered)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(objectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The empty list is the invalidated-properties argument: each changed value travels inside the
    // signal itself.
    signal << playerInterface << changed << QStringList();
    m_bus.send(signal);
}

} // namespace sorvane::platform
