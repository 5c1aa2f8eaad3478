/*
 * Puts each motion or button 1 event on Qt's own X connection, then flushes it, since Xlib would
 * otherwise hold the request in its buffer.
 */
#include "x11_pointer.h"

#include <QPoint>
#include <QX11Info>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace framix_test {

void PointerTo(const QPoint& global)
{
    XTestFakeMotionEvent(QX11Info::display(), -1, global.x(), global.y(), CurrentTime);
    XFlush(QX11Info::display());
}

void PointerButton(bool down)
{
    XTestFakeButtonEvent(QX11Info::display(), 1, down ? True : False, CurrentTime);
    XFlush(QX11Info::display());
}

} // namespace framix_test
