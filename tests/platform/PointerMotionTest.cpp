#include "platform/PointerMotion.h"

#include "GuiTestApp.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using sorvane::platform::PointerMotionWatch;
using sorvane::platform::test::guiApp;
using sorvane::platform::test::processEventsUntil;

namespace {

// Another X client moves the pointer as a mouse would (through XTest, which makes raw
// motion as a real device does).
class Mouse
{
public:
    Mouse()
        : m_display(XOpenDisplay(nullptr))
    {
    }
    ~Mouse()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool isOpen() const { return m_display != nullptr; }
    void moveTo(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XSync(m_display, False);
    }

private:
    Display *m_display;
};

} // namespace

// Armed, the first motion is told once and disarms the watch; disarmed, motion is not
// told at all.
TEST(PointerMotionWatch, ToldOnceAfterArmingAndNeverWhileDisarmed)
{
    guiApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Mouse mouse;
    ASSERT_TRUE(mouse.isOpen());
    PointerMotionWatch watch;
    ASSERT_TRUE(watch.available());
    QSignalSpy moved(&watch, &PointerMotionWatch::moved);

    mouse.moveTo(10, 10);
    QTest::qWait(200);
    EXPECT_EQ(moved.count(), 0) << "not armed";

    watch.arm();
    mouse.moveTo(20, 20);
    mouse.moveTo(30, 30);
    EXPECT_TRUE(processEventsUntil([&] { return moved.count() > 0; }));
    QTest::qWait(200);
    EXPECT_EQ(moved.count(), 1) << "one report per arming";
    EXPECT_FALSE(watch.armed());

    watch.arm();
    watch.disarm();
    mouse.moveTo(40, 40);
    QTest::qWait(200);
    EXPECT_EQ(moved.count(), 1) << "disarmed";
}
