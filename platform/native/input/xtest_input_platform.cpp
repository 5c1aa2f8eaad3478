/*
 * Turns input records into fake X events and answers the key-mapping and screen-size questions
 * that go with them. Open is the way in: it connects, requires XTEST and installs the error
 * handler before an object exists, and the object then owns the connection until its destructor
 * closes it. SendInput runs each record through the translator, hands the resulting events to
 * _inject in order and then waits for the server. The character lookup joins the constant key
 * table with the display's keyboard map, so its results follow the layout.
 */
#include "input/xtest_input_platform.h"

#include "input/key_map.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

namespace velmo::native {

namespace {

int IgnoreProtocolError(Display*, XErrorEvent*)
{
    // Xlib ignores this value. Returning at all is what matters, since the default handler ends
    // the process.
    return 0;
}

// Shift state bits of a character's key: 1 Shift, 2 Control, 4 Alt; the third level
// (AltGr) counts as Control and Alt together.
constexpr int kShiftStateByLevel[] = {0, 1, 6, 7};

} // namespace

std::unique_ptr<CXTestInputPlatform> CXTestInputPlatform::Open(std::string* error)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        const char* name = XDisplayName(nullptr);
        if (error) {
            *error = (name && *name) ? "cannot open the X display \"" + std::string(name) + "\""
                                     : std::string("cannot open the X display: DISPLAY is not set");
        }
        return nullptr;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        if (error) {
            *error = "the X display \"" + std::string(DisplayString(display)) + "\" has no XTEST extension";
        }
        // No object owns the connection yet, so it is closed by hand, after the message has read
        // the display's name from it.
        XCloseDisplay(display);
        return nullptr;
    }
    // The handler belongs to the process, not to this connection, so it replaces the one in force
    // for other displays too.
    XSetErrorHandler(IgnoreProtocolError);
    return std::unique_ptr<CXTestInputPlatform>(new CXTestInputPlatform(display));
}

CXTestInputPlatform::CXTestInputPlatform(_XDisplay* display)
    : m_display(display)
    , m_screen(DefaultScreen(display))
{
}

CXTestInputPlatform::~CXTestInputPlatform()
{
    XCloseDisplay(m_display);
}

std::uint32_t CXTestInputPlatform::SendInput(const std::vector<InputRecord>& records)
{
    const int width = DisplayWidth(m_display, m_screen);
    const int height = DisplayHeight(m_display, m_screen);
    for (const InputRecord& record : records) {
        for (const FakeEvent& event : m_translator.Translate(record, width, height)) {
            _inject(event);
        }
    }
    // The server has acted on the records before the caller pauses or sends the next ones.
    XSync(m_display, False);
    return static_cast<std::uint32_t>(records.size());
}

std::uint32_t CXTestInputPlatform::MapVirtualKeyA(std::uint32_t code, std::uint32_t mapType)
{
    // Other map types get 0, the same answer as a key without a row.
    return mapType == kMapVirtualKeyToScanCode ? ScanCodeForVirtualKey(code) : 0;
}

std::int16_t CXTestInputPlatform::VkKeyScanA(char ch)
{
    const KeySym keysym = KeysymForChar(ch);
    if (keysym == NoSymbol) {
        return -1;
    }
    const KeyCode keycode = XKeysymToKeycode(m_display, keysym);
    if (keycode == 0) {
        return -1;
    }
    int shiftState = -1;
    // Levels are tried from the plain one upwards in the first layout group and the first match
    // wins. A keysym found only in another group leaves shiftState at -1.
    for (int level = 0; level < 4; ++level) {
        if (XkbKeycodeToKeysym(m_display, keycode, 0, level) == keysym) {
            shiftState = kShiftStateByLevel[level];
            break;
        }
    }
    // The key's unshifted keysym names it in the key table.
    const int virtualKey = VirtualKeyForKeysym(XkbKeycodeToKeysym(m_display, keycode, 0, 0));
    if (shiftState < 0 || virtualKey < 0) {
        return -1;
    }
    // Shift state in the high byte, virtual key in the low one: an "A" found at level 1 on a key
    // whose virtual key is 0x41 gives 0x0141.
    return static_cast<std::int16_t>((shiftState << 8) | virtualKey);
}

std::int32_t CXTestInputPlatform::GetSystemMetrics(std::int32_t index)
{
    switch (index) {
    case kMetricVirtualScreenWidth:
        return DisplayWidth(m_display, m_screen);
    case kMetricVirtualScreenHeight:
        return DisplayHeight(m_display, m_screen);
    default:
        // The root window's corner is (0, 0); unknown metrics read as 0 as well.
        return 0;
    }
}

void CXTestInputPlatform::Sleep(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void CXTestInputPlatform::_inject(const FakeEvent& event)
{
    switch (event.kind) {
    case FakeEvent::Kind::Motion:
        // The last argument is a delay in milliseconds. CurrentTime is 0, so the event is not held
        // back.
        XTestFakeMotionEvent(m_display, m_screen, event.x, event.y, CurrentTime);
        break;
    case FakeEvent::Kind::RelativeMotion:
        XTestFakeRelativeMotionEvent(m_display, event.x, event.y, CurrentTime);
        break;
    case FakeEvent::Kind::Button:
        XTestFakeButtonEvent(m_display, event.button, event.press ? True : False, CurrentTime);
        break;
    case FakeEvent::Kind::Key: {
        // A keysym the keyboard map lacks has no key to press.
        const KeyCode keycode = XKeysymToKeycode(m_display, event.keysym);
        if (keycode != 0) {
            XTestFakeKeyEvent(m_display, keycode, event.press ? True : False, CurrentTime);
        }
        break;
    }
    }
}

} // namespace velmo::native
