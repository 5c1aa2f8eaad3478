/*
 * Checks global hotkeys against a real X server by playing a second program beside them. That
 * second client has a display connection of its own, so its synthetic key presses and its key
 * grabs reach the server as those of another application would. The tests register hotkeys through
 * setShortcut, let the other client type or grab, and then look at the registration state or wait
 * for the activated signal. On a platform other than X11 they are skipped.
 */
#include "qhotkey.h"

#include <QSignalSpy>
#include <QX11Info>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>
#include <vector>

namespace {

// A second X client: types through XTest and can hold key grabs of its own.
class OtherClient
{
public:
    OtherClient() : m_display(XOpenDisplay(nullptr)) {}
    ~OtherClient()
    {
        if (m_display) {
            XCloseDisplay(m_display);
        }
    }
    [[nodiscard]] bool Ok() const { return m_display != nullptr; }

    // Presses the modifiers in the given order, taps the key and lets the modifiers go in reverse:
    // {Control, Shift} with F9 gives Control down, Shift down, F9 down, F9 up, Shift up, Control
    // up. The display must be open.
    void Type(const std::vector<KeySym>& modifiers, KeySym key)
    {
        for (KeySym m : modifiers) {
            XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, m), True, CurrentTime);
        }
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), True, CurrentTime);
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), False, CurrentTime);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
            XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, *it), False, CurrentTime);
        }
        // Requests wait in Xlib's output buffer; the sync sends them and returns once the server
        // has processed them.
        XSync(m_display, False);
    }

    bool Grab(KeySym key, unsigned int modifiers)
    {
        // A refused grab is reported as an asynchronous error and not as a return value, so the
        // flag is cleared and the handler installed before the request goes out.
        s_failed = false;
        XErrorHandler previous = XSetErrorHandler(&OtherClient::_onError);
        XGrabKey(m_display, XKeysymToKeycode(m_display, key), modifiers, DefaultRootWindow(m_display), False,
                 GrabModeAsync, GrabModeAsync);
        // Brings in an error from the grab while our handler is still installed. Without it the
        // error could arrive after the previous handler is back, and a refused grab would count as
        // a success.
        XSync(m_display, False);
        XSetErrorHandler(previous);
        return !s_failed;
    }

    void Ungrab(KeySym key, unsigned int modifiers)
    {
        XUngrabKey(m_display, XKeysymToKeycode(m_display, key), modifiers, DefaultRootWindow(m_display));
        XSync(m_display, False);
    }

private:
    static int _onError(Display*, XErrorEvent*)
    {
        s_failed = true;
        return 0;
    }

    // Static because an Xlib error handler is a plain function that gets no pointer to an object.
    static inline bool s_failed = false;
    Display* m_display;
};

class QHotkeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the display check, so that a platform without X11 gives a skip and not a
        // failure.
        if (!QX11Info::isPlatformX11()) {
            GTEST_SKIP() << "needs an X11 display";
        }
        ASSERT_TRUE(m_other.Ok());
    }

    OtherClient m_other;
};

} // namespace

TEST_F(QHotkeyTest, KeyPressReachesActivated)
{
    struct Case
    {
        const char* sequence;
        std::vector<KeySym> modifiers;
        KeySym key;
    };
    const Case cases[] = {
        {"Alt+1", {XK_Alt_L}, XK_1},
        {"Ctrl+Shift+F9", {XK_Control_L, XK_Shift_L}, XK_F9},
        {"Ctrl+Alt+K", {XK_Control_L, XK_Alt_L}, XK_k},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequence);
        QHotkey hotkey;
        ASSERT_TRUE(hotkey.setShortcut(QKeySequence::fromString(c.sequence, QKeySequence::NativeText), true));
        EXPECT_TRUE(hotkey.isRegistered());
        QSignalSpy activated(&hotkey, &QHotkey::activated);
        m_other.Type(c.modifiers, c.key);
        // The key press comes back through the event loop, which wait() runs; it returns false
        // after 10 seconds without a signal.
        ASSERT_TRUE(activated.wait(10000));
        EXPECT_EQ(activated.count(), 1);
    }
}

TEST_F(QHotkeyTest, TakenCombinationIsRefused)
{
    const QKeySequence sequence = QKeySequence::fromString("Ctrl+Shift+F10", QKeySequence::NativeText);
    // X refuses a combination on a window when another client already holds it, so the
    // registration below has to fail.
    ASSERT_TRUE(m_other.Grab(XK_F10, ControlMask | ShiftMask));
    QHotkey hotkey;
    EXPECT_FALSE(hotkey.setShortcut(sequence, true));
    EXPECT_FALSE(hotkey.isRegistered());

    // Once the other program lets go, the same object registers.
    m_other.Ungrab(XK_F10, ControlMask | ShiftMask);
    ASSERT_TRUE(hotkey.setShortcut(sequence, true));

    // Our grab now stands in the other program's way, and in that of another hotkey here.
    EXPECT_FALSE(m_other.Grab(XK_F10, ControlMask | ShiftMask));
    QHotkey twin;
    EXPECT_FALSE(twin.setShortcut(sequence, true));

    // Unregistering gives the combination back.
    EXPECT_TRUE(hotkey.setRegistered(false));
    EXPECT_TRUE(m_other.Grab(XK_F10, ControlMask | ShiftMask));
    m_other.Ungrab(XK_F10, ControlMask | ShiftMask);

    EXPECT_FALSE(QHotkey().setShortcut(QKeySequence(), true));
}

TEST_F(QHotkeyTest, RefusedChangeKeepsTheWorkingHotkey)
{
    QHotkey hotkey;
    const QKeySequence working = QKeySequence::fromString("Ctrl+Shift+F11", QKeySequence::NativeText);
    ASSERT_TRUE(hotkey.setShortcut(working, true));
    ASSERT_TRUE(m_other.Grab(XK_F12, ControlMask | ShiftMask));

    // F12 is held by the other client, so the change away from F11 fails; the hotkey must go on
    // reporting F11 and reacting to it.
    EXPECT_FALSE(hotkey.setShortcut(QKeySequence::fromString("Ctrl+Shift+F12", QKeySequence::NativeText), true));
    EXPECT_EQ(hotkey.shortcut(), working);
    EXPECT_TRUE(hotkey.isRegistered());
    m_other.Ungrab(XK_F12, ControlMask | ShiftMask);

    QSignalSpy activated(&hotkey, &QHotkey::activated);
    m_other.Type({XK_Control_L, XK_Shift_L}, XK_F11);
    ASSERT_TRUE(activated.wait(10000));
}

TEST_F(QHotkeyTest, UnregisteredOrChangedHotkeyStaysQuiet)
{
    QHotkey quiet;
    ASSERT_TRUE(quiet.setShortcut(QKeySequence::fromString("Ctrl+Shift+F5", QKeySequence::NativeText), true));
    // Replaces F5, so the F5 press below must no longer reach this object.
    ASSERT_TRUE(quiet.setShortcut(QKeySequence::fromString("Ctrl+Shift+F6", QKeySequence::NativeText), true));
    QHotkey off;
    ASSERT_TRUE(off.setShortcut(QKeySequence::fromString("Ctrl+Shift+F7", QKeySequence::NativeText), true));
    ASSERT_TRUE(off.setRegistered(false));
    // Stays registered and is typed last, so its signal ends the wait without a fixed delay for
    // signals that should not come.
    QHotkey marker;
    ASSERT_TRUE(marker.setShortcut(QKeySequence::fromString("Ctrl+Shift+F8", QKeySequence::NativeText), true));

    QSignalSpy quietSpy(&quiet, &QHotkey::activated);
    QSignalSpy offSpy(&off, &QHotkey::activated);
    QSignalSpy markerSpy(&marker, &QHotkey::activated);
    // The X server delivers in order: once the last press has arrived, the earlier ones have.
    m_other.Type({XK_Control_L, XK_Shift_L}, XK_F5);
    m_other.Type({XK_Control_L, XK_Shift_L}, XK_F7);
    m_other.Type({XK_Control_L, XK_Shift_L}, XK_F8);
    ASSERT_TRUE(markerSpy.wait(10000));
    EXPECT_EQ(quietSpy.count(), 0);
    EXPECT_EQ(offSpy.count(), 0);
}
