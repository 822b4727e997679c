/*
 * Carries the program's remote commands over the session bus in both directions. On the running
 * side, RemoteCommands exports its scriptable slots and only then claims the well-known name,
 * undoing the export when the name cannot be had. Each slot just queues its matching signal. On
 * the calling side, runRemoteCommandLine maps arguments to method names through
 * remoteCommandForOption and sends each with sendRemoteCommand over a private libdbus connection,
 * stopping at the first error. The libdbus connection, message and error are held by small owners,
 * so every early return releases them.
 */
#include "platform/RemoteCommands.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QMetaObject>
#include <QStringList>

#include <cstdio>
#include <dbus/dbus.h>
#include <memory>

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

// m_bus doubles as the registered flag, so a second call returns false without touching the bus.
// The connection is copied because registering on it needs a non-const object.
bool RemoteCommands::registerOn(const QDBusConnection &bus)
{
    if (m_bus || !bus.isConnected())
        return false;
    QDBusConnection connection = bus;
    // The object is exported before the name is claimed, so a caller that can see the name already
    // finds the object there. Only slots marked Q_SCRIPTABLE become bus methods.
    if (!connection.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots))
        return false;
    // Not queued behind an earlier owner: a second instance must fail here, not wait.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply
        = connection.interface()->registerService(serviceName(), QDBusConnectionInterface::DontQueueService,
            QDBusConnectionInterface::DontAllowReplacement);
    // An invalid reply (a bus error) or any answer other than ServiceRegistered rolls the export
    // back, so a refused registration leaves nothing on the bus.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        connection.unregisterObject(objectPath());
        return false;
    }
    m_bus = connection;
    return true;
}

// Releases the name before removing the object, the reverse of registerOn. A second call does
// nothing because m_bus has been reset.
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
// Raise has no command-line option in remoteCommandForOption; only the bus method reaches it.
void RemoteCommands::Raise()
{
    QMetaObject::invokeMethod(this, &RemoteCommands::raiseRequested, Qt::QueuedConnection);
}

// An exact, case-sensitive search of a five-entry table: "--Next" or "--next=1" give nullopt.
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

namespace {

// libdbus handles, each released by its owner.
struct ConnectionCloser
{
    void operator()(DBusConnection *connection) const
    {
        dbus_connection_close(connection); // a private connection must be closed before its last unref
        dbus_connection_unref(connection);
    }
};
struct MessageUnref
{
    void operator()(DBusMessage *message) const { dbus_message_unref(message); }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// Owns one DBusError, initialised on construction and freed on destruction. It cannot be copied,
// so the error is freed exactly once.
class ErrorSlot
{
public:
    ErrorSlot() { dbus_error_init(&m_error); }
    ~ErrorSlot() { dbus_error_free(&m_error); }
    ErrorSlot(const ErrorSlot &) = delete;
    ErrorSlot &operator=(const ErrorSlot &) = delete;
    DBusError *get() { return &m_error; }
    bool isSet() const { return dbus_error_is_set(&m_error); }
    bool is(const char *name) const { return dbus_error_has_name(&m_error, name); }
    // Falls back to the error name when the error carries no message text.
    QString message() const { return QString::fromUtf8(m_error.message ? m_error.message : m_error.name); }

private:
    DBusError m_error;
};

} // namespace

QString sendRemoteCommand(const QString &method, int timeoutMs)
{
    ErrorSlot error;
    // A private connection: nothing of Qt's bus thread is involved, so a short-lived
    // command-line process can end right after the reply.
    Connection bus(dbus_bus_get_private(DBUS_BUS_SESSION, error.get()));
    // Any failure to reach the session bus at all is reported as the program not running.
    if (!bus)
        return QString::fromLatin1(kNotRunningMessage);
    // Without this, libdbus would end the calling process when the bus drops the connection,
    // instead of letting this function return an error.
    dbus_connection_set_exit_on_disconnect(bus.get(), false);
    const QByteArray name = method.toUtf8();
    Message call(dbus_message_new_method_call(
        kRemoteServiceName, kRemoteObjectPath, kRemoteInterface, name.constData()));
    if (!call)
        return QStringLiteral("out of memory");
    // With auto-start off, the bus never launches the program through a service file; an absent
    // instance becomes an error reply instead.
    dbus_message_set_auto_start(call.get(), false);
    const Message reply(
        dbus_connection_send_with_reply_and_block(bus.get(), call.get(), timeoutMs, error.get()));
    // A non-null result is a method return. Error replies come back as null with the error filled
    // in.
    if (reply)
        return {};
    // With auto-start off the bus answers NameHasNoOwner; ServiceUnknown where it would
    // have looked for a service file.
    if (error.is(DBUS_ERROR_NAME_HAS_NO_OWNER) || error.is(DBUS_ERROR_SERVICE_UNKNOWN))
        return QString::fromLatin1(kNotRunningMessage);
    // "no reply" covers a null result that libdbus gave no error for.
    return error.isSet() ? error.message() : QStringLiteral("no reply");
}

std::optional<int> runRemoteCommandLine(int argc, char **argv)
{
    QStringList methods;
    // Arguments that are not command options are skipped, so "--next foo --quit" sends Next and
    // then Quit.
    for (int i = 1; i < argc; ++i) {
        if (const std::optional<QString> method = remoteCommandForOption(QString::fromLocal8Bit(argv[i])))
            methods.append(*method);
    }
    if (methods.isEmpty())
        return std::nullopt;
    QString error;
    // Commands go out in argument order. The first one that fails stops the loop, so the later
    // ones are never sent and only that error is printed.
    for (const QString &method : std::as_const(methods)) {
        error = sendRemoteCommand(method);
        if (!error.isEmpty())
            break;
    }
    if (error.isEmpty())
        return 0;
    std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    return 1;
}

} // namespace sorvane::platform
