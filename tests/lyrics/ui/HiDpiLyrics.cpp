// The desktop lyrics on a HiDPI screen (run with QT_SCALE_FACTOR=2): the line is drawn at
// the screen's resolution and the window's X shapes still follow its letters.
#include "lyrics/ui/DesktopLyrics.h"
#include "lyrics/ui/LyricsWindow.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace sorvane::lyrics {
namespace {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};

// The window's input shape as the X server holds it, in screen pixels.
QRegion serverInputShape(xcb_connection_t *connection, xcb_window_t window)
{
    std::unique_ptr<xcb_shape_get_rectangles_reply_t, FreeDeleter> reply(xcb_shape_get_rectangles_reply(
        connection, xcb_shape_get_rectangles(connection, window, XCB_SHAPE_SK_INPUT), nullptr));
    QRegion region;
    if (!reply)
        return region;
    const xcb_rectangle_t *rects = xcb_shape_get_rectangles_rectangles(reply.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i)
        region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    return region;
}

QRegion scaled(const QRegion &region, int factor)
{
    QRegion result;
    for (const QRect &r : region)
        result += QRect(r.x() * factor, r.y() * factor, r.width() * factor, r.height() * factor);
    return result;
}

} // namespace

TEST(DesktopLyricsOnHiDpi, LineIsDrawnAtTheScreensResolutionAndShapesTheWindow)
{
    static int argc = 1;
    static char name[] = "lyrics_ui_hidpi_tests";
    static char *argv[] = { name, nullptr };
    QApplication app(argc, argv);
    auto *x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11) << "needs the xcb platform";

    DesktopLyrics lyrics;
    ASSERT_TRUE(lyrics.create(600, 150));
    auto *w = qobject_cast<LyricsWindow *>(lyrics.handle());
    ASSERT_EQ(w->devicePixelRatioF(), 2.0) << "run with QT_SCALE_FACTOR=2";
    lyrics.setText(text::utf8ToGb("芳草碧连天 Sorvane"), 30);
    lyrics.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));

    EXPECT_EQ(w->frame().devicePixelRatio(), 2.0);
    EXPECT_EQ(w->frame().size(), QSize(1200, 300));
    const QRegion letters = w->inputRegion();
    ASSERT_FALSE(letters.isEmpty());
    EXPECT_TRUE(QRect(0, 0, 600, 150).contains(letters.boundingRect()));
    // The server's shape is in screen pixels: the letters' window pixels, twice as large.
    EXPECT_EQ(serverInputShape(x11->connection(), xcb_window_t(w->winId())), scaled(letters, 2));
}

} // namespace sorvane::lyrics
