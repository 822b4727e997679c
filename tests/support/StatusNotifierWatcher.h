// A desktop panel's org.kde.StatusNotifierWatcher on the session bus, as far as a tray
// item talks to it: it takes the items' registrations and says a host is there. It answers
// from a thread and a bus connection of its own, so a tray's synchronous questions (from
// this process or another) never wait for the test's event loop. Made and destroyed on
// the test's thread; items() may be read at any time.
#pragma once

#include <QDBusConnection>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <memory>

namespace sorvane::support {

class StatusNotifierWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const;

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString &service);
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString &) { }

private:
    mutable QMutex m_mutex;
    QStringList m_items;
};

// The watcher registered on the session bus for the object's lifetime.
class WatcherOnBus
{
public:
    WatcherOnBus();
    ~WatcherOnBus();
    WatcherOnBus(const WatcherOnBus &) = delete;
    WatcherOnBus &operator=(const WatcherOnBus &) = delete;
    QStringList items() const { return m_watcher.items(); }

private:
    QThread m_thread;
    StatusNotifierWatcher m_watcher;
    std::unique_ptr<QDBusConnection> m_bus;
};

} // namespace sorvane::support
