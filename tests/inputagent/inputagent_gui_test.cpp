// The real program on the test's X display: lines go in on its standard input, and a small
// window records the pointer, button and key events that reach it.

#include "test_support.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool) clash with names in the headers above.
#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// The window's corner on the root window. Commands take root coordinates and events report window
// ones, so a click at 150 160 is seen at 50 60.
constexpr int kWindowX = 100;
constexpr int kWindowY = 100;
constexpr int kWindowWidth = 400;
constexpr int kWindowHeight = 300;
// Upper limit for one wait, whether for X events or for the program to start or end; a wait
// returns as soon as its condition holds.
constexpr int kTimeoutMs = 15000;
// Leaves out the lock keys and the mouse buttons, so an active Caps Lock or Num Lock does not
// upset the comparison of states.
constexpr unsigned kModifierMasks = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// One record for all event types. Fields that Pump does not fill for a type stay 0, such as the
// time of a motion.
struct SeenEvent {
    int type = 0;
    // Button number or keysym.
    unsigned long detail = 0;
    // X reports the modifiers and buttons as they were just before the event, so the press of a
    // button does not show that button as held.
    unsigned state = 0;
    // The X server's own clock in milliseconds, so the gap between two events does not depend on
    // when the test reads them.
    Time time = 0;
    int x = 0;
    int y = 0;
};

class InputAgentGuiTest : public ::testing::Test {
protected:
    // One connection for the whole suite: the X server resets when its last client leaves,
    // and a connection asked for during a reset is refused. The wait covers a reset that
    // another test program's exit may have started.
    static void SetUpTestSuite()
    {
        // The condition assigns the connection as it tests it. If the time runs out, s_display
        // stays null and SetUp reports it for each test.
        static_cast<void>(QTest::qWaitFor([] { return (s_display = XOpenDisplay(nullptr)) != nullptr; }, kTimeoutMs));
    }

    static void TearDownTestSuite()
    {
        if (s_display) {
            XCloseDisplay(s_display);
            s_display = nullptr;
        }
    }

    void SetUp() override
    {
        m_display = s_display;
        // After a failed assertion here gtest skips the test body but still runs TearDown, which
        // therefore checks what was really created.
        ASSERT_NE(m_display, nullptr) << "the gui tests run on an X display";
        const int screen = DefaultScreen(m_display);
        m_root = RootWindow(m_display, screen);
        m_width = DisplayWidth(m_display, screen);
        m_height = DisplayHeight(m_display, screen);

        XSetWindowAttributes attributes {};
        // Placed exactly where asked, whatever window manager runs.
        attributes.override_redirect = True;
        attributes.background_pixel = WhitePixel(m_display, screen);
        attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask
            | PointerMotionMask | StructureNotifyMask;
        m_window = XCreateWindow(m_display, m_root, kWindowX, kWindowY, kWindowWidth, kWindowHeight, 0,
            CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
        XMapRaised(m_display, m_window);
        // X refuses to give the focus to a window that is not viewable yet, so the MapNotify,
        // selected by StructureNotifyMask, has to come first.
        ASSERT_TRUE(WaitFor([this] { return Count(MapNotify) > 0; }));
        XSetInputFocus(m_display, m_window, RevertToPointerRoot, CurrentTime);
        // Waits until the server has handled the focus request. The program is a separate X
        // client, and keys it sends earlier could go to another window.
        XSync(m_display, False);
        m_events.clear();

        // Started last, when the window is mapped and has the focus, so no command can act before
        // the window is able to record it.
        m_process.start(velmo::test::BuildPath("INPUTAGENT_PROGRAM"), QStringList {});
        ASSERT_TRUE(m_process.waitForStarted(kTimeoutMs));
    }

    void TearDown() override
    {
        // Closing the input is the program's normal way to end; it is killed if it does not follow
        // within the limit. A test that already ended it skips this.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(kTimeoutMs)) {
                m_process.kill();
                m_process.waitForFinished(kTimeoutMs);
            }
        }
        // Still 0 when SetUp stopped before creating the window. The sync makes the server remove
        // it before the next test maps its own in the same place.
        if (m_window) {
            XDestroyWindow(m_display, m_window);
            XSync(m_display, False);
        }
    }

    // Returning means the line was passed on, not that the program has acted on it. Callers wait
    // for the effect they expect.
    void Send(const std::string& line)
    {
        m_process.write((line + "\n").c_str());
        ASSERT_TRUE(m_process.waitForBytesWritten(kTimeoutMs));
    }

    void Pump()
    {
        // XPending also sends out buffered requests and does not block. XNextEvent would block on
        // an empty queue, so it is called only when an event is there.
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            SeenEvent seen;
            seen.type = event.type;
            switch (event.type) {
            case KeyPress:
            case KeyRelease: {
                char text[16];
                KeySym keysym = NoSymbol;
                // Applies the event's modifiers to the key, so the key "a" gives XK_a alone and
                // XK_A with Shift. The text is not used.
                XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
                seen.detail = keysym;
                seen.state = event.xkey.state;
                seen.time = event.xkey.time;
                break;
            }
            case ButtonPress:
            case ButtonRelease:
                seen.detail = event.xbutton.button;
                seen.state = event.xbutton.state;
                seen.time = event.xbutton.time;
                seen.x = event.xbutton.x;
                seen.y = event.xbutton.y;
                break;
            case MotionNotify:
                seen.state = event.xmotion.state;
                seen.x = event.xmotion.x;
                seen.y = event.xmotion.y;
                break;
            default:
                break;
            }
            m_events.push_back(seen);
        }
    }

    // Takes in the new X events before each check, so the condition can look at m_events. qWaitFor
    // keeps Qt's event handling going between checks.
    bool WaitFor(const std::function<bool()>& condition)
    {
        return QTest::qWaitFor(
            [&] {
                Pump();
                return condition();
            },
            kTimeoutMs);
    }

    // Copies the events of one type in arrival order, so the first element is the earliest and the
    // last the latest.
    std::vector<SeenEvent> Events(int type) const
    {
        std::vector<SeenEvent> found;
        for (const SeenEvent& event : m_events) {
            if (event.type == type) {
                found.push_back(event);
            }
        }
        return found;
    }

    int Count(int type) const { return static_cast<int>(Events(type).size()); }

    struct Pointer {
        int x = -1;
        int y = -1;
        unsigned mask = 0;
    };

    // Asks the server instead of relying on motion events, which do not reach the window when the
    // pointer is outside it. The mask tells which buttons and modifiers are down now.
    Pointer QueryPointer() const
    {
        Window root = 0;
        Window child = 0;
        int windowX = 0;
        int windowY = 0;
        Pointer pointer;
        XQueryPointer(m_display, m_root, &root, &child, &pointer.x, &pointer.y, &windowX, &windowY, &pointer.mask);
        return pointer;
    }

    bool WaitForPointer(int x, int y)
    {
        return WaitFor([&] {
            const Pointer pointer = QueryPointer();
            return pointer.x == x && pointer.y == y;
        });
    }

    // Puts the pointer over the window (window coordinates) and forgets the events so far.
    void PointAtWindow(int x, int y)
    {
        // Goes through the program itself, so a test that gets past this step knows that it reads
        // and carries out lines.
        Send("moveMouse " + std::to_string(kWindowX + x) + " " + std::to_string(kWindowY + y));
        ASSERT_TRUE(WaitForPointer(kWindowX + x, kWindowY + y));
        // Collects the motion events of this move that are still queued; without it they would
        // turn up after the clear and mix with the test's own.
        Pump();
        m_events.clear();
    }

    // Owned by the suite; m_display is a borrowed copy that each test's SetUp takes and TearDown
    // leaves open.
    static inline Display* s_display = nullptr;
    Display* m_display = nullptr;
    Window m_root = 0;
    Window m_window = 0;
    int m_width = 0;
    int m_height = 0;
    std::vector<SeenEvent> m_events;
    QProcess m_process;
};

TEST_F(InputAgentGuiTest, MovesThePointerWhereAsked)
{
    // Both corners are included because a slip of one pixel in scaling or rounding would show
    // there. On a 1920 pixel wide screen the last row asks for x = 41920 and expects 1919.
    const struct {
        int x, y, expectedX, expectedY;
    } cases[] = {
        {0, 0, 0, 0},
        {m_width - 1, m_height - 1, m_width - 1, m_height - 1},
        {m_width / 2, m_height / 2, m_width / 2, m_height / 2},
        {123, 457, 123, 457},
        {1, 1, 1, 1},
        // Beyond the desktop the pointer stops at its edge.
        {m_width + 40000, -50, m_width - 1, 0},
    };
    for (const auto& c : cases) {
        Send("moveMouse " + std::to_string(c.x) + " " + std::to_string(c.y));
        EXPECT_TRUE(WaitForPointer(c.expectedX, c.expectedY)) << c.x << " " << c.y;
    }
    Send("dragMouse 300 301");
    EXPECT_TRUE(WaitForPointer(300, 301));
}

TEST_F(InputAgentGuiTest, ClicksAndDoubleClicks)
{
    PointAtWindow(50, 60);
    Send("mouseClick right");
    // The release is the last event of a click, so once it is here the press can be counted
    // without another wait.
    ASSERT_TRUE(WaitFor([this] { return Count(ButtonRelease) == 1; }));
    ASSERT_EQ(Count(ButtonPress), 1);
    // X numbers the buttons 1 left, 2 middle and 3 right.
    EXPECT_EQ(Events(ButtonPress)[0].detail, 3u);
    EXPECT_EQ(Events(ButtonPress)[0].x, 50);
    EXPECT_EQ(Events(ButtonPress)[0].y, 60);
    EXPECT_EQ(Events(ButtonRelease)[0].detail, 3u);

    m_events.clear();
    Send("mouseClick left true");
    ASSERT_TRUE(WaitFor([this] { return Count(ButtonRelease) == 2; }));
    const std::vector<SeenEvent> presses = Events(ButtonPress);
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].detail, 1u);
    EXPECT_EQ(presses[1].detail, 1u);
    // The second click follows the first after the double-click pause.
    EXPECT_GE(presses[1].time - presses[0].time, 190u);

    m_events.clear();
    Send("mouseClick middle");
    ASSERT_TRUE(WaitFor([this] { return Count(ButtonRelease) == 1; }));
    EXPECT_EQ(Events(ButtonPress)[0].detail, 2u);
    // The query shows that each press was followed by a release and no button is still down.
    EXPECT_EQ(QueryPointer().mask & (Button1Mask | Button2Mask | Button3Mask), 0u);
}

TEST_F(InputAgentGuiTest, TurnsTheScrollWheel)
{
    PointAtWindow(200, 150);
    // X reports wheel turns as clicks of buttons 4 to 7, one click for each 120 units: 240 gives
    // two clicks of button 4 and -360 gives three of button 7.
    const struct {
        const char* line;
        unsigned button;
        int notches;
    } cases[] = {
        {"scrollMouse 0 240", 4, 2},
        {"scrollMouse 0 -120", 5, 1},
        {"scrollMouse 120 0", 6, 1},
        {"scrollMouse -360 0", 7, 3},
    };
    for (const auto& c : cases) {
        m_events.clear();
        Send(c.line);
        ASSERT_TRUE(WaitFor([&] { return Count(ButtonRelease) == c.notches; })) << c.line;
        for (const SeenEvent& press : Events(ButtonPress)) {
            EXPECT_EQ(press.detail, c.button) << c.line;
        }
    }
}

TEST_F(InputAgentGuiTest, DragsWithAButtonHeld)
{
    PointAtWindow(20, 30);
    // While the button is down X keeps sending the pointer events to the window where it was
    // pressed. The lines are sent without waits because the program handles them in order.
    Send("mouseToggle down");
    Send("dragMouse " + std::to_string(kWindowX + 220) + " " + std::to_string(kWindowY + 130));
    Send("mouseToggle up");
    ASSERT_TRUE(WaitFor([this] { return Count(ButtonRelease) == 1; }));
    ASSERT_EQ(Count(ButtonPress), 1);
    EXPECT_EQ(Events(ButtonPress)[0].x, 20);
    EXPECT_EQ(Events(ButtonPress)[0].y, 30);
    // Only the last motion is compared, since the number of steps in between is not fixed. Its
    // state must show the button held during the move.
    const std::vector<SeenEvent> motions = Events(MotionNotify);
    ASSERT_FALSE(motions.empty());
    EXPECT_EQ(motions.back().x, 220);
    EXPECT_EQ(motions.back().y, 130);
    EXPECT_TRUE(motions.back().state & Button1Mask);
    EXPECT_EQ(Events(ButtonRelease)[0].x, 220);
    EXPECT_EQ(Events(ButtonRelease)[0].y, 130);
}

TEST_F(InputAgentGuiTest, TypesKeysWithModifiers)
{
    PointAtWindow(100, 100);
    // modifiers counts the modifier keys pressed with the key, and state is what they must add up
    // to. "A" expects XK_a because the character's shift is not applied, and the shifted 1 needs a
    // layout with the exclamation mark on that key.
    const struct {
        const char* line;
        int modifiers;
        KeySym keysym;
        unsigned state;
    } cases[] = {
        {"keyTap a", 0, XK_a, 0},
        {"keyTap A", 0, XK_a, 0},
        {"keyTap a shift", 1, XK_A, ShiftMask},
        {"keyTap 1 right_shift", 1, XK_exclam, ShiftMask},
        {"keyTap a control", 1, XK_a, ControlMask},
        {"keyTap x alt", 1, XK_x, Mod1Mask},
        {"keyTap x command", 1, XK_x, Mod4Mask},
        {"keyTap z control shift", 2, XK_Z, ControlMask | ShiftMask},
        {"keyTap enter", 0, XK_Return, 0},
        {"keyTap delete", 0, XK_Delete, 0},
        {"keyTap pageup", 0, XK_Prior, 0},
        {"keyTap space", 0, XK_space, 0},
        {"keyTap f5", 0, XK_F5, 0},
        {"keyTap numpad_/", 0, XK_slash, 0},
        {"keyTap audio_vol_up", 0, XF86XK_AudioRaiseVolume, 0},
    };
    for (const auto& c : cases) {
        m_events.clear();
        Send(c.line);
        // Modifiers are keys with events of their own: "keyTap z control shift" makes three
        // presses and three releases. Waiting for the last release also ensures the modifiers had
        // time to come up.
        ASSERT_TRUE(WaitFor([&] { return Count(KeyRelease) == c.modifiers + 1; })) << c.line;
        const std::vector<SeenEvent> presses = Events(KeyPress);
        ASSERT_EQ(static_cast<int>(presses.size()), c.modifiers + 1) << c.line;
        // Modifiers go down first, so the last press is the key itself and its state already holds
        // them.
        EXPECT_EQ(presses.back().detail, c.keysym) << c.line;
        EXPECT_EQ(presses.back().state & kModifierMasks, c.state) << c.line;
        EXPECT_EQ(QueryPointer().mask & kModifierMasks, 0u) << c.line << ": a modifier stayed down";
    }
}

TEST_F(InputAgentGuiTest, DropsMalformedLinesAndEndsWithItsInput)
{
    PointAtWindow(10, 10);
    for (const char* line : {"", "mouseClick", "keyTap", "mouseToggle", "MOUSECLICK left", " mouseClick left",
             "moveMouse 150", "moveMouse 150 150 x", "moveMouse 150  150", "scrollMouse 0", "bogus", "keytap a"}) {
        Send(line);
    }
    // Serves as an end mark too: lines are handled in order, so when the pointer arrives the
    // malformed ones have been dealt with, and finding no click or key is conclusive. The carriage
    // return before the line feed must not spoil the number.
    Send("moveMouse 200 201\r");
    ASSERT_TRUE(WaitForPointer(200, 201));
    Pump();
    EXPECT_EQ(Count(ButtonPress) + Count(KeyPress), 0);
    // Bad lines must not end the program; the end of its input does, with code 0 and nothing
    // printed.
    EXPECT_EQ(m_process.state(), QProcess::Running);

    m_process.closeWriteChannel();
    ASSERT_TRUE(m_process.waitForFinished(kTimeoutMs));
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 0);
    EXPECT_TRUE(m_process.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(m_process.readAllStandardError().isEmpty());
}

// A plain TEST needs its own suite name, as gtest does not allow TEST and TEST_F in one suite.
TEST(InputAgentInputTest, AFailedReadOfStandardInputExitsWithOne)
{
    // A directory opens but cannot be read.
    QProcess process;
    process.setStandardInputFile(QStringLiteral("/"));
    process.start(velmo::test::BuildPath("INPUTAGENT_PROGRAM"), QStringList {});
    ASSERT_TRUE(process.waitForFinished(kTimeoutMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    // The message tells this failure from others that also exit with an error, such as a missing
    // display.
    EXPECT_TRUE(process.readAllStandardError().contains("cannot read standard input"));
}

TEST(InputAgentNoDisplayTest, SaysSoAndFails)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Changes a copy handed to the child, so the other tests keep their display.
    environment.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(environment);
    process.start(velmo::test::BuildPath("INPUTAGENT_PROGRAM"), QStringList {});
    ASSERT_TRUE(process.waitForFinished(kTimeoutMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // The exact code is left open; the message below identifies the cause.
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardError().contains("cannot open the X display"));
}

} // namespace
