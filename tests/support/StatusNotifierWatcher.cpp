/*
 * Keeps the watcher's item list behind a mutex and serves it on the session bus from a thread of
 * its own, so bus calls and the test's reads meet only at that list.
 */
#include "support/StatusNotifierWatcher.h"

#include <QMutexLocker>
#include <gtest/gtest.h>

namespace sorvane::support {

namespace {

// Also used to close this same connection in the destructor.
const QString kConnectionName = QStringLiteral("test-status-notifier-watcher");

} // namespace

QStringList StatusNotifierWatcher::items() const
{
    // The lock is needed because registrations arrive on the watcher's thread while the test
    // thread reads.
    QMutexLocker lock(&m_mutex);
    return m_items;
}

void StatusNotifierWatcher::RegisterStatusNotifierItem(const QString &service)
{
    QMutexLocker lock(&m_mutex);
    m_items.append(service);
}

WatcherOnBus::WatcherOnBus()
{
    m_thread.start();
    // Moved before being registered, so the bus delivers its calls on m_thread rather than the
    // test's thread.
    m_watcher.moveToThread(&m_thread);
    m_bus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName));
    EXPECT_TRUE(m_bus->registerObject(QStringLiteral("/StatusNotifierWatcher"), &m_watcher,
        QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAllProperties));
    EXPECT_TRUE(m_bus->registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
}

WatcherOnBus::~WatcherOnBus()
{
    // Drops this handle and closes the named connection before the thread stops, so no call
    // reaches a watcher whose thread is gone.
    m_bus.reset();
    QDBusConnection::disconnectFromBus(kConnectionName);
    m_thread.quit();
    m_thread.wait();
}

} // namespace sorvane::support
