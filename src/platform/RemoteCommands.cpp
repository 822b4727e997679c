#include "platform/RemoteCommands.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QMetaObject>

namespace sorvane::platform {

namespace {

const QString serviceName()
{
    return QString::fromLatin1(kRemoteServiceName);
}
const QString objectPath()
{
    return QString::fromLatin1(kRemoteObjectPath);
}

} // namespace

RemoteCommands::RemoteCommands(QObject *parent)
    : QObject(parent)
{
}

RemoteCommands::~RemoteCommands()
{
    unregister();
}

bool RemoteCommands::registerOn(const QDBusConnection &bus)
{
    if (m_bus || !bus.isConnected())
        return false;
    QDBusConnection connection = bus;
    if (!connection.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots))
        return false;
    // Not queued behind an earlier owner: a second instance must fail here, not wait.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply
        = connection.interface()->registerService(serviceName(), QDBusConnectionInterface::DontQueueService,
            QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        connection.unregisterObject(objectPath());
        return false;
    }
    m_bus = connection;
    return true;
}

void RemoteCommands::unregister()
{
    if (!m_bus)
        return;
    m_bus->unregisterService(serviceName());
    m_bus->unregisterObject(objectPath());
    m_bus.reset();
}

// Queued, so QtDBus sends the (empty) reply before anything the signal starts runs.
void RemoteCommands::ToggleWindow()
{
    QMetaObject::invokeMethod(this, &RemoteCommands::toggleWindowRequested, Qt::QueuedConnection);
}
void RemoteCommands::PlayPause()
{
    QMetaObject::invokeMethod(this, &RemoteCommands::playPauseRequested, Qt::QueuedConnection);
}
void RemoteCommands::Next()
{
    QMetaObject::invokeMethod(this, &RemoteCommands::nextRequested, Qt::QueuedConnection);
}
void RemoteCommands::ToggleLyrics()
{
    QMetaObject::invokeMethod(this, &RemoteCommands::toggleLyricsRequested, Qt::QueuedConnection);
}
void RemoteCommands::Quit()
{
    QMetaObject::invokeMethod(this, &RemoteCommands::quitRequested, Qt::QueuedConnection);
}
void RemoteCommands::Raise()
{
    QMetaObject::invokeMethod(this, &RemoteCommands::raiseRequested, Qt::QueuedConnection);
}

std::optional<QString> remoteCommandForOption(QStringView option)
{
    static constexpr struct
    {
        const char16_t *option;
        const char *method;
    } kOptions[] = {
        { u"--toggle-window", "ToggleWindow" },
        { u"--play-pause", "PlayPause" },
        { u"--next", "Next" },
        { u"--lyrics", "ToggleLyrics" },
        { u"--quit", "Quit" },
    };
    for (const auto &entry : kOptions) {
        if (option == QStringView(entry.option))
            return QString::fromLatin1(entry.method);
    }
    return std::nullopt;
}

QString sendRemoteCommand(const QString &method, const QDBusConnection &bus, int timeoutMs)
{
    if (!bus.isConnected())
        return QString::fromLatin1(kNotRunningMessage);
    QDBusMessage call = QDBusMessage::createMethodCall(
        serviceName(), objectPath(), QString::fromLatin1(kRemoteInterface), method);
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {};
    const QDBusError error(reply);
    // With auto-start off the bus answers NameHasNoOwner; ServiceUnknown where it would
    // have looked for a service file.
    if (error.type() == QDBusError::ServiceUnknown
        || error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return QString::fromLatin1(kNotRunningMessage);
    return error.message().isEmpty() ? error.name() : error.message();
}

} // namespace sorvane::platform
