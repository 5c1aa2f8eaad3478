/*
 * Sends the press and the release of one notch, then flushes, since Xlib otherwise keeps requests
 * in its output buffer.
 */
#include "x11_wheel.h"

#include <QX11Info>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace msg_list_test {

void WheelNotch(bool down)
{
    const unsigned button = down ? 5 : 4;
    XTestFakeButtonEvent(QX11Info::display(), button, True, CurrentTime);
    XTestFakeButtonEvent(QX11Info::display(), button, False, CurrentTime);
    XFlush(QX11Info::display());
}

} // namespace msg_list_test
