// The tray icon in an X11 XEmbed system tray, trayer, as on desktops without a
// StatusNotifierWatcher: the icon is embedded, and a click on it toggles the window.
#include "app/TrayIcon.h"

#include <QApplication>
#include <QPixmap>
#include <QProcess>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

using sorvane::app::TrayIcon;

namespace {

QApplication &app()
{
    static int argc = 1;
    static char name[] = "tray_xembed_tests";
    static char *argv[] = { name, nullptr };
    static QApplication *instance = [] {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

bool xdotool(const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    const bool ok = tool.waitForFinished(5000) && tool.exitCode() == 0;
    if (output)
        *output = tool.readAllStandardOutput();
    return ok;
}

// The top-level window under the screen point, as the X server sees it.
QByteArray windowAt(QPoint point)
{
    QByteArray shell;
    EXPECT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                            QStringLiteral("getmouselocation"), QStringLiteral("--shell") },
        &shell));
    for (const QByteArray &line : shell.split('\n')) {
        if (line.startsWith("WINDOW="))
            return line.mid(7);
    }
    return {};
}

} // namespace

TEST(TrayIconInXembedTray, IsEmbeddedAndAClickTogglesTheWindow)
{
    app();
    QProcess trayer;
    trayer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    trayer.start(QStringLiteral("trayer"),
        { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("left"),
            QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
            QStringLiteral("200"), QStringLiteral("--heighttype"), QStringLiteral("pixel"),
            QStringLiteral("--height"), QStringLiteral("32") });
    ASSERT_TRUE(trayer.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 5000))
        << "trayer did not take the tray selection";

    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::darkGreen);
    TrayIcon tray { QIcon(pixmap) };
    QSignalSpy toggled(&tray, &TrayIcon::toggleWindowRequested);
    // Embedded: the icon has a place inside trayer's panel at the top of the screen.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QRect where = tray.systemTrayIcon()->geometry();
            return where.isValid() && where.width() > 0 && where.top() < 32;
        },
        5000))
        << "geometry " << tray.systemTrayIcon()->geometry().x() << ","
        << tray.systemTrayIcon()->geometry().y();
    QTest::qWait(200);

    const QPoint centre = tray.systemTrayIcon()->geometry().center();
    QByteArray trayerWindows;
    ASSERT_TRUE(xdotool(
        { QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer") }, &trayerWindows));
    const QByteArray under = windowAt(centre);
    EXPECT_TRUE(trayerWindows.split('\n').contains(under))
        << "window " << under.toStdString() << " under the icon, trayer's: " << trayerWindows.toStdString();
    for (int clicks = 1; clicks <= 2; ++clicks) {
        // Two clicks in quick succession are a double click, which is not a toggle.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(centre.x()),
            QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1") }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return toggled.count() == clicks; }, 5000)) << "click " << clicks;
    }

    trayer.terminate();
    trayer.waitForFinished(5000);
}
