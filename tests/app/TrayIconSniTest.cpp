// The tray icon as a StatusNotifierItem: a watcher of our own on the session bus, as a
// desktop panel provides, and the menu driven the way the panel drives it (dbusmenu).
#include "app/TrayIcon.h"
#include "support/StatusNotifierWatcher.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMenu>
#include <QPixmap>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

using sorvane::app::TrayIcon;

namespace {

// One dbusmenu item flattened out of the layout tree: its numeric id, and its property map, from
// which the tests read "label" and "toggle-state".
struct MenuEntry
{
    int id = 0;
    QVariantMap properties;
};

// Reads one layout node, which is a structure of id, properties and an array of children each
// wrapped in a variant. It returns the node followed by all of its descendants, depth-first. For
// example, root 0 with children 1 and 2, where 2 holds 3, gives [1, 2, 3].
QList<MenuEntry> readLayout(const QDBusArgument &argument)
{
    QList<MenuEntry> entries;
    MenuEntry entry;
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.beginArray();
    QList<MenuEntry> children;
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        children += readLayout(child.variant().value<QDBusArgument>());
    }
    argument.endArray();
    argument.endStructure();
    // Id 0 is the root of the menu rather than an entry, so it is dropped and only its children
    // are kept.
    if (entry.id != 0)
        entries.append(entry);
    return entries + children;
}

// The panel's side: calls from a connection and a thread of its own, since the item
// answers on the GUI thread.
class Panel
{
public:
    explicit Panel(QString item)
        : m_item(std::move(item))
    {
    }

    QDBusMessage call(
        const QString &path, const QString &interface, const QString &method, const QVariantList &args)
    {
        QDBusMessage reply;
        // The blocking call runs on a thread of its own while the GUI thread keeps processing
        // events, because the item answers on the GUI thread. A blocking call made from the GUI
        // thread would only end at its timeout.
        std::unique_ptr<QThread> thread(QThread::create([&] {
            const QString name = QStringLiteral("tray-test-panel");
            {
                // A named connection is opened for each call. The inner scope destroys this handle
                // before disconnectFromBus, so the next call can connect again under the same
                // name.
                QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
                QDBusMessage message = QDBusMessage::createMethodCall(m_item, path, interface, method);
                message.setArguments(args);
                // The 5 s reply timeout lies under the 8 s wait below, so the thread finishes by
                // itself even when the item never answers.
                reply = bus.call(message, QDBus::Block, 5000);
            }
            QDBusConnection::disconnectFromBus(name);
        }));
        thread->start();
        // qWaitFor processes the GUI thread's events while it waits, and those events are what let
        // the item reply.
        EXPECT_TRUE(QTest::qWaitFor([&] { return thread->isFinished(); }, 8000));
        // wait() joins the thread before `reply` is read and before the thread object is
        // destroyed, even when the wait above timed out.
        thread->wait();
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << method.toStdString() << ": " << reply.errorMessage().toStdString();
        return reply;
    }

    QVariant property(const QString &name)
    {
        const QDBusMessage reply
            = call(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Get"), { QStringLiteral("org.kde.StatusNotifierItem"), name });
        // Properties.Get answers with one variant; its first argument is unwrapped to reach the
        // property value.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    QList<MenuEntry> menu()
    {
        const QDBusMessage reply = call(menuPath(), QStringLiteral("com.canonical.dbusmenu"),
            QStringLiteral("GetLayout"), { 0, -1, QStringList() });
        return readLayout(reply.arguments().value(1).value<QDBusArgument>());
    }

    // The entry whose label reads `label` (mnemonic marks aside).
    MenuEntry entry(const QString &label)
    {
        for (const MenuEntry &e : menu()) {
            // The '&' marks are removed before comparing, so a label written as "退&出" still
            // matches "退出".
            if (e.properties.value(QStringLiteral("label")).toString().remove(u'&') == label)
                return e;
        }
        // The failure is non-fatal, and the returned entry has id 0 and no properties.
        ADD_FAILURE() << "no menu entry " << label.toStdString();
        return {};
    }

    void click(const QString &label)
    {
        // The Event arguments are the item id, the event kind "clicked", a data variant and a
        // timestamp of 0.
        call(menuPath(), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
            { entry(label).id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u });
    }

    void activate()
    {
        call(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
            QStringLiteral("Activate"), { 10, 10 });
    }

private:
    // The menu's object path is read again from the item's "Menu" property on every call.
    QString menuPath() { return property(QStringLiteral("Menu")).value<QDBusObjectPath>().path(); }

    QString m_item;
};

QApplication &app()
{
    static int argc = 1;
    static char name[] = "tray_sni_tests";
    static char *argv[] = { name, nullptr };
    // The application is created once, on first use, and is never deleted. argc and argv are
    // static because QApplication keeps references to them.
    static QApplication *instance = new QApplication(argc, argv);
    return *instance;
}

QIcon programIcon()
{
    // A plain 22×22 pixmap gives the tray icon something to show.
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::darkGreen);
    return QIcon(pixmap);
}

} // namespace

TEST(TrayIconOnStatusNotifierWatcher, RegistersAndItsMenuDoesWhatItSays)
{
    app();
    // The watcher must be on the bus before Qt first looks for a tray.
    sorvane::support::WatcherOnBus watcher;
    TrayIcon tray(programIcon());
    // The watcher records each item that registers with it, and the first registered item becomes
    // the service that the panel calls.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.items().isEmpty(); }, 5000))
        << "the item did not register";
    Panel panel(watcher.items().first());

    tray.setSong(QStringLiteral("海阔天空"), QStringLiteral("Beyond"));
    // The ToolTip value is a structure of icon name, an array of (width, height, bytes) pixmaps,
    // title and subtitle. The pixmaps are read and discarded only to reach the two texts.
    const QDBusArgument toolTip = panel.property(QStringLiteral("ToolTip")).value<QDBusArgument>();
    QString iconName, title, subTitle;
    toolTip.beginStructure();
    toolTip >> iconName;
    toolTip.beginArray();
    while (!toolTip.atEnd()) {
        toolTip.beginStructure();
        int w = 0, h = 0;
        QByteArray bytes;
        toolTip >> w >> h >> bytes;
        toolTip.endStructure();
    }
    toolTip.endArray();
    toolTip >> title >> subTitle;
    toolTip.endStructure();
    // Only the joined text is checked, so the test does not fix where the split between title and
    // subtitle falls.
    EXPECT_EQ((title + subTitle).toStdString(), "海阔天空 - Beyond");

    QSignalSpy toggled(&tray, &TrayIcon::toggleWindowRequested);
    QSignalSpy playPause(&tray, &TrayIcon::playPauseRequested);
    QSignalSpy next(&tray, &TrayIcon::nextRequested);
    QSignalSpy quit(&tray, &TrayIcon::quitRequested);
    QSignalSpy notifications(&tray, &TrayIcon::notificationsRequested);
    QSignalSpy lyrics(&tray, &TrayIcon::desktopLyricsRequested);

    panel.activate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return toggled.count() == 1; }, 5000)) << "left click";

    const struct
    {
        const char *label;
        QSignalSpy *spy;
    } entries[] = {
        { "隐藏窗口", &toggled },
        { "暂停", &playPause },
        { "下一曲", &next },
        { "退出", &quit },
    };
    for (const auto &e : entries) {
        // Counts are taken before each click because `toggled` already stands at 1 after the
        // activation.
        const int before = e.spy->count();
        panel.click(QString::fromUtf8(e.label));
        EXPECT_TRUE(QTest::qWaitFor([&] { return e.spy->count() == before + 1; }, 5000)) << e.label;
    }
    // The 2 comes from the left click plus the "隐藏窗口" entry.
    EXPECT_EQ(toggled.count(), 2);
    EXPECT_EQ(playPause.count(), 1);
    EXPECT_EQ(next.count(), 1);
    EXPECT_EQ(quit.count(), 1);

    // The check marks ask for the other state, and show what the owner sets.
    EXPECT_EQ(
        panel.entry(QStringLiteral("歌曲通知")).properties.value(QStringLiteral("toggle-state")).toInt(), 1);
    panel.click(QStringLiteral("歌曲通知"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.count() == 1; }, 5000));
    // Clicking the checked entry asks for false. The toggle-state stays 1 until
    // setNotificationsEnabled changes it.
    EXPECT_FALSE(notifications[0][0].toBool());
    EXPECT_EQ(
        panel.entry(QStringLiteral("歌曲通知")).properties.value(QStringLiteral("toggle-state")).toInt(), 1);
    tray.setNotificationsEnabled(false);
    EXPECT_EQ(
        panel.entry(QStringLiteral("歌曲通知")).properties.value(QStringLiteral("toggle-state")).toInt(), 0);

    panel.click(QStringLiteral("桌面歌词"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lyrics.count() == 1; }, 5000));
    // The lyrics entry starts unchecked, so its click asks for true.
    EXPECT_TRUE(lyrics[0][0].toBool());

    // Labels follow the state.
    tray.setPaused(true);
    tray.setWindowShown(false);
    // entry() serves as the check here: a missing label fails the test through ADD_FAILURE.
    panel.entry(QStringLiteral("继续播放"));
    panel.entry(QStringLiteral("显示窗口"));
}
