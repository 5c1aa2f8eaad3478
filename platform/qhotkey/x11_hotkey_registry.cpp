/*
 * Turns Qt shortcuts into X11 key grabs on the root window, and the key presses they deliver into
 * queued activated() signals. Register translates the first combination into a keycode and
 * modifier mask, refuses one that another hotkey holds, grabs it and records it in m_grabs; the
 * event filter compares later key presses with those records. The map keeps raw pointers, so a
 * hotkey must be unregistered before it is destroyed. The filter goes in with the first successful
 * registration that finds an application object, and stays.
 */
#include "x11_hotkey_registry.h"

#include "qhotkey.h"

#include <QCoreApplication>
#include <QPointer>
#include <QX11Info>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// The same combination is grabbed with and without Caps Lock and Num Lock (Mod2 on X
// servers as shipped), so that those locks do not switch the hotkey off.
constexpr quint16 kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr quint16 kRelevantModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

quint16 ToX11Modifiers(Qt::KeyboardModifiers modifiers)
{
    quint16 result = 0;
    if (modifiers & Qt::ShiftModifier) {
        result |= XCB_MOD_MASK_SHIFT;
    }
    if (modifiers & Qt::ControlModifier) {
        result |= XCB_MOD_MASK_CONTROL;
    }
    if (modifiers & Qt::AltModifier) {
        result |= XCB_MOD_MASK_1;
    }
    if (modifiers & Qt::MetaModifier) {
        result |= XCB_MOD_MASK_4;
    }
    return result;
}

KeySym ToKeySym(int key)
{
    // Letters need their own case ahead of the next range, which covers A to Z too: Qt codes them
    // as capitals, while the unshifted key carries the small letter. Key_C is two past Key_A and
    // gives XK_a + 2, which is XK_c.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return XK_a + (key - Qt::Key_A);
    }
    // Qt and X both number these keys by their Latin-1 code, so the value passes unchanged.
    if ((key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) || (key >= Qt::Key_nobreakspace && key <= Qt::Key_ydiaeresis)) {
        return static_cast<KeySym>(key);
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
        return XK_F1 + (key - Qt::Key_F1);
    }
    switch (key) {
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Backtab: return XK_ISO_Left_Tab;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Enter: return XK_KP_Enter;
    case Qt::Key_Insert: return XK_Insert;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Pause: return XK_Pause;
    case Qt::Key_Print: return XK_Print;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_PageUp: return XK_Page_Up;
    case Qt::Key_PageDown: return XK_Page_Down;
    case Qt::Key_Menu: return XK_Menu;
    default: return NoSymbol;
    }
}

} // namespace

X11HotkeyRegistry& X11HotkeyRegistry::Instance()
{
    static X11HotkeyRegistry registry;
    return registry;
}

bool X11HotkeyRegistry::Register(QHotkey* hotkey, const QKeySequence& shortcut)
{
    if (shortcut.isEmpty()) {
        return false;
    }
    if (!QX11Info::isPlatformX11() || !QX11Info::display()) {
        qWarning("QHotkey: global hotkeys need the X11 platform");
        return false;
    }
    const int combined = shortcut[0];
    // A combination packs key and modifiers into one int: Ctrl+K is 0x0400004B, which splits into
    // key 0x4B and the Control flag.
    const KeySym symbol = ToKeySym(combined & ~int(Qt::KeyboardModifierMask));
    const KeyCode keycode = symbol == NoSymbol ? 0 : XKeysymToKeycode(QX11Info::display(), symbol);
    // Zero means that no key carries the symbol. It must not reach the grab request, where keycode
    // 0 stands for any key.
    if (keycode == 0) {
        return false;
    }
    const Grab grab{keycode, ToX11Modifiers(Qt::KeyboardModifiers(combined & int(Qt::KeyboardModifierMask)))};
    // The X server lets one client grab a combination twice; within the process it is taken too.
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
        if (it.key() != hotkey && it.value() == grab) {
            return false;
        }
    }
    if (!_grab(grab)) {
        return false;
    }
    // Recorded only once the server has granted the grab, so Unregister for a refused hotkey finds
    // nothing and does nothing.
    m_grabs.insert(hotkey, grab);
    if (!m_filterInstalled && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
    return true;
}

void X11HotkeyRegistry::Unregister(QHotkey* hotkey)
{
    const auto it = m_grabs.find(hotkey);
    if (it == m_grabs.end()) {
        return;
    }
    // Copied first, because erasing the entry invalidates the iterator.
    const Grab grab = it.value();
    m_grabs.erase(it);
    if (QX11Info::isPlatformX11() && QX11Info::connection()) {
        _ungrab(grab);
    }
}

bool X11HotkeyRegistry::nativeEventFilter(const QByteArray& eventType, void* message, long*)
{
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only flags an event sent by a client, so it is masked off before the type is
    // compared.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS) {
        return false;
    }
    const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // Lock and mouse button bits are dropped to match the stored mask: Ctrl with Caps Lock and Num
    // Lock arrives as 4 + 2 + 16 = 22 and becomes 4.
    const Grab pressed{press->detail, quint16(press->state & kRelevantModifiers)};
    bool matched = false;
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
        if (it.value() == pressed) {
            QPointer<QHotkey> hotkey = it.key();
            // Emitted from the event loop, not from inside X event handling.
            QMetaObject::invokeMethod(
                hotkey, [hotkey]() {
                    if (hotkey) {
                        emit hotkey->activated();
                    }
                },
                Qt::QueuedConnection);
            matched = true;
        }
    }
    // True ends Qt's own handling of the press, so it does not also act as ordinary key input in
    // this program.
    return matched;
}

bool X11HotkeyRegistry::_grab(const Grab& grab)
{
    xcb_connection_t* connection = QX11Info::connection();
    const xcb_window_t root = QX11Info::appRootWindow();
    xcb_void_cookie_t cookies[std::size(kLockVariants)];
    // For Ctrl the four masks are 4, 6, 20 and 22. All requests go out before the first answer is
    // awaited, which saves a round trip for each.
    for (std::size_t i = 0; i < std::size(kLockVariants); ++i) {
        cookies[i] = xcb_grab_key_checked(connection, 0, root, grab.modifiers | kLockVariants[i], grab.keycode,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    bool ok = true;
    for (xcb_void_cookie_t cookie : cookies) {
        // BadAccess: another client holds the combination.
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            // The loop goes on after a refusal, since each checked request still has an answer to
            // collect; the error block belongs to the caller.
            ok = false;
            std::free(error);
        }
    }
    // Some variants may have been granted while another was refused; releasing all four leaves no
    // half-working hotkey. Ungrabbing one that this client does not hold has no effect.
    if (!ok) {
        _ungrab(grab);
    }
    return ok;
}

void X11HotkeyRegistry::_ungrab(const Grab& grab)
{
    xcb_connection_t* connection = QX11Info::connection();
    const xcb_window_t root = QX11Info::appRootWindow();
    xcb_void_cookie_t cookies[std::size(kLockVariants)];
    for (std::size_t i = 0; i < std::size(kLockVariants); ++i) {
        cookies[i] = xcb_ungrab_key_checked(connection, grab.keycode, root, grab.modifiers | kLockVariants[i]);
    }
    // Waiting for the answers makes the combination free for other programs on return.
    for (xcb_void_cookie_t cookie : cookies) {
        // A null answer means success, and free accepts it.
        std::free(xcb_request_check(connection, cookie));
    }
}
