/*
 * Sends key events through the XTest extension over Qt's own X connection, so they reach the
 * focused window as typed keys do.
 */
#include "x11_input.h"

#include <QX11Info>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace shell_test {

void TapReturn()
{
    Display* display = QX11Info::display();
    const KeyCode code = XKeysymToKeycode(display, XK_Return);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    // Xlib buffers requests; the flush sends them out now.
    XFlush(display);
}

void TapCombo(const char* const* keysyms, int count)
{
    Display* display = QX11Info::display();
    for (int i = 0; i < count; ++i) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XStringToKeysym(keysyms[i])), True, CurrentTime);
    }
    // Modifiers, named first, thus stay down until the other keys are up.
    for (int i = count - 1; i >= 0; --i) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XStringToKeysym(keysyms[i])), False, CurrentTime);
    }
    XFlush(display);
}

} // namespace shell_test
