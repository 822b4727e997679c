/*
 * Exercises GlobalHotKey against a live X server. A second display connection, OtherClient, types
 * through the XTest extension and tries its own grabs on the root window, so a test can see both
 * whether the hot key fired and whether the key is still grabbed by someone. Activations come out
 * as the activated signal carrying the registration id; tests count them with a QSignalSpy while
 * processEventsUntil runs the Qt event loop. The fixture fails in SetUp when the platform is not
 * xcb or the second display won't open.
 */
#include "platform/GlobalHotKey.h"
#include "platform/DesktopSettings.h"

#include "GuiTestApp.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using sorvane::platform::GlobalHotKey;
using sorvane::platform::homeKeySym;
using sorvane::platform::test::guiApp;
using sorvane::platform::test::processEventsUntil;

namespace {

// A second X client: it types through XTest and competes for key grabs.
class OtherClient
{
public:
    // XOpenDisplay with nullptr opens the display named by the DISPLAY environment variable; a
    // failure leaves m_display null, which isOpen reports.
    OtherClient()
        : m_display(XOpenDisplay(nullptr))
    {
    }
    ~OtherClient()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool isOpen() const { return m_display != nullptr; }

    // Presses and releases sym, with heldModifier down around the press when one is given; XSync
    // returns only once the server has processed the fake events.
    void tap(KeySym sym, KeySym heldModifier = NoSymbol)
    {
        if (heldModifier != NoSymbol)
            key(heldModifier, true);
        key(sym, true);
        key(sym, false);
        if (heldModifier != NoSymbol)
            key(heldModifier, false);
        XSync(m_display, False);
    }

    // Reads the locked modifier bits of the core keyboard, which show whether a lock key such as
    // NumLock or CapsLock is on.
    unsigned lockedModifiers()
    {
        XkbStateRec state {};
        XkbGetState(m_display, XkbUseCoreKbd, &state);
        return state.locked_mods;
    }

    // Tries to grab Home with the given modifier set; true unless the server refuses.
    bool grabHome(unsigned modifiers)
    {
        // X errors reach the client asynchronously, so a temporary handler records the code and
        // XSync makes sure any error for this grab has been handled before the previous handler
        // comes back. A grab already held by another client is refused this way.
        s_lastError = Success;
        const auto previous = XSetErrorHandler(&recordError);
        XGrabKey(m_display, keycode(XK_Home), modifiers, DefaultRootWindow(m_display), True, GrabModeAsync,
            GrabModeAsync);
        XSync(m_display, False);
        XSetErrorHandler(previous);
        return s_lastError == Success;
    }
    void ungrabHome(unsigned modifiers)
    {
        XUngrabKey(m_display, keycode(XK_Home), modifiers, DefaultRootWindow(m_display));
        XSync(m_display, False);
    }

private:
    KeyCode keycode(KeySym sym) { return XKeysymToKeycode(m_display, sym); }
    void key(KeySym sym, bool down) { XTestFakeKeyEvent(m_display, keycode(sym), down, CurrentTime); }

    // Stores the error code and returns, so Xlib's default handler, which ends the process, never
    // runs for the refused grab.
    static int recordError(Display *, XErrorEvent *error)
    {
        s_lastError = error->error_code;
        return 0;
    }
    // Static because an Xlib error handler is a plain function and gets no object pointer.
    static inline int s_lastError = Success;

    Display *m_display;
};

// The NumLock case below checks this bit through lockedModifiers before pressing Home, so a keymap
// that places Num_Lock elsewhere fails there.
constexpr unsigned numLockMask = Mod2Mask; // where the default keymaps put Num_Lock

class GlobalHotKeyTest : public ::testing::Test
{
protected:
    // Fails the test rather than skipping it when the platform is not xcb or the second display
    // won't open.
    void SetUp() override
    {
        guiApp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(m_other.isOpen());
    }

    OtherClient m_other;
};

} // namespace

TEST_F(GlobalHotKeyTest, HomeFiresWithLocksOnButNotWithAModifier)
{
    GlobalHotKey hotKey;
    const int id = hotKey.registerHotKey(homeKeySym);
    ASSERT_NE(id, 0);
    QSignalSpy spy(&hotKey, &GlobalHotKey::activated);

    struct Case
    {
        const char *label;
        KeySym lock; // toggled on before and off after the press
        unsigned lockBit;
        KeySym held;
        bool fires;
    };
    // Lock keys must not stop the hot key, while a held Shift or Control must, even with NumLock
    // on.
    const Case cases[] = {
        { "plain Home", NoSymbol, 0, NoSymbol, true },
        { "NumLock on", XK_Num_Lock, numLockMask, NoSymbol, true },
        { "CapsLock on", XK_Caps_Lock, LockMask, NoSymbol, true },
        { "Shift+Home", NoSymbol, 0, XK_Shift_L, false },
        { "Control+Home", NoSymbol, 0, XK_Control_L, false },
        { "Shift+Home with NumLock on", XK_Num_Lock, numLockMask, XK_Shift_L, false },
    };
    // Running total of activations expected across all cases so far.
    int expected = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        if (c.lock != NoSymbol) {
            m_other.tap(c.lock);
            ASSERT_EQ(m_other.lockedModifiers() & c.lockBit, c.lockBit);
        }
        m_other.tap(XK_Home, c.held);
        if (c.lock != NoSymbol) {
            m_other.tap(c.lock);
            ASSERT_EQ(m_other.lockedModifiers() & c.lockBit, 0u);
        }
        // A plain Home afterwards: once its activation is in, anything the case's own
        // press caused has arrived before it.
        m_other.tap(XK_Home);
        // Each case adds one for its own press if it fires, plus one for the trailing plain Home;
        // the first four cases take expected to 2, 4, 6, then 7 for Shift+Home.
        expected += c.fires ? 2 : 1;
        EXPECT_TRUE(processEventsUntil([&] { return spy.count() >= expected; }));
        EXPECT_EQ(spy.count(), expected);
        // Resyncing to the real count keeps one failed case from making every later case fail as
        // well.
        expected = int(spy.count());
    }
    // Every activation carries the id that registerHotKey returned.
    for (const QList<QVariant> &arguments : std::as_const(spy))
        EXPECT_EQ(arguments.at(0).toInt(), id);
}

TEST_F(GlobalHotKeyTest, KeyHeldByAnotherClientGivesZeroAndGrabsNothing)
{
    // The four combinations of the CapsLock and NumLock bits; the other client holding any single
    // one of them must make the whole registration fail.
    const unsigned heldVariants[] = { 0, LockMask, numLockMask, numLockMask | LockMask };
    for (const unsigned held : heldVariants) {
        SCOPED_TRACE(held);
        ASSERT_TRUE(m_other.grabHome(held));
        {
            GlobalHotKey hotKey;
            EXPECT_EQ(hotKey.registerHotKey(homeKeySym), 0);
            // Released before the checks, so every grab in the loop below succeeds only if
            // GlobalHotKey kept none of the variants it did get.
            m_other.ungrabHome(held);
            // The failed registration rolled back the grabs it did get.
            for (const unsigned variant : heldVariants) {
                EXPECT_TRUE(m_other.grabHome(variant));
                m_other.ungrabHome(variant);
            }
        }
    }
}

TEST_F(GlobalHotKeyTest, UnregisterAndDestructionReleaseTheKey)
{
    // True when the other client's plain Home grab is refused, meaning some client already holds
    // the key; a probe grab that succeeds is released at once.
    const auto grabbedBySomeoneElse = [&] {
        const bool free = m_other.grabHome(0);
        if (free)
            m_other.ungrabHome(0);
        return !free;
    };
    {
        GlobalHotKey hotKey;
        const int first = hotKey.registerHotKey(homeKeySym);
        ASSERT_NE(first, 0);
        EXPECT_TRUE(grabbedBySomeoneElse());
        EXPECT_EQ(hotKey.registerHotKey(homeKeySym), 0) << "the same key twice";
        EXPECT_TRUE(grabbedBySomeoneElse()) << "a refused duplicate leaves the first grab alone";
        hotKey.unregisterHotKey(first);
        EXPECT_FALSE(grabbedBySomeoneElse());

        // A new registration of the same key gets a fresh nonzero id, different from the released
        // one.
        const int second = hotKey.registerHotKey(homeKeySym);
        EXPECT_NE(second, 0);
        EXPECT_NE(second, first);
        EXPECT_TRUE(grabbedBySomeoneElse());
    }
    // Leaving the scope destroyed hotKey, which must have released its grab.
    EXPECT_FALSE(grabbedBySomeoneElse());
}

TEST_F(GlobalHotKeyTest, KeyWithModifiersFiresOnlyWithThem)
{
    GlobalHotKey hotKey;
    const int plain = hotKey.registerHotKey(XK_End);
    // The same key with and without Shift registers as two separate ids.
    const int shifted = hotKey.registerHotKey(XK_End, Qt::ShiftModifier);
    ASSERT_NE(plain, 0);
    ASSERT_NE(shifted, 0);
    QSignalSpy spy(&hotKey, &GlobalHotKey::activated);

    m_other.tap(XK_End, XK_Shift_L);
    m_other.tap(XK_End);
    ASSERT_TRUE(processEventsUntil([&] { return spy.count() >= 2; }));
    // Shift+End fires only the shifted id and plain End only the plain one, in the order typed.
    EXPECT_EQ(spy.at(0).at(0).toInt(), shifted);
    EXPECT_EQ(spy.at(1).at(0).toInt(), plain);
}

// The keys a listener writes into sorvane.conf reach the grab as the keys they name.
TEST_F(GlobalHotKeyTest, KeysFromTheSettingsFileFire)
{
    const struct
    {
        const char *text;
        KeySym key;
        KeySym held;
    } cases[] = {
        { "Ctrl+H", XK_h, XK_Control_L },
        { "Shift+F12", XK_F12, XK_Shift_L },
        { "Alt+1", XK_1, XK_Alt_L },
        { "Pause", XK_Pause, NoSymbol },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The parsed keysym and modifiers go straight into registerHotKey, as they would from the
        // settings file.
        const auto parsed = sorvane::platform::parseHotKey(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed);
        GlobalHotKey hotKey;
        const int id = hotKey.registerHotKey(parsed->keySym, parsed->modifiers);
        ASSERT_NE(id, 0);
        QSignalSpy spy(&hotKey, &GlobalHotKey::activated);
        m_other.tap(c.key); // without its modifiers it is an ordinary key
        m_other.tap(c.key, c.held);
        ASSERT_TRUE(processEventsUntil([&] { return spy.count() >= 1; }));
        // The short wait gives an unwanted extra activation time to arrive before the count is
        // checked; for Pause, which has no modifier, both presses fire.
        QTest::qWait(50);
        EXPECT_EQ(spy.count(), c.held == NoSymbol ? 2 : 1);
    }
}
