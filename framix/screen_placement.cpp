/*
 * Works out where a widget really is on the screen and centres other rectangles over it.
 * ScreenGeometry takes the X11 root position of the top-level window and adds the widget's offset
 * inside it; without a handle, a visible window, X11 or an answer in time, it returns Qt's own
 * mapping. CentredOver starts from that rectangle.
 */
#include "screen_placement.h"

#include "window_keeper.h"
#include "window/frame_geometry.h"
#include "window/x11_window.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace framix {

QRect ScreenGeometry(const QWidget* widget, int waitMs)
{
    const QRect believed(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    const QWidget* top = widget->window();
    QWindow* handle = top->windowHandle();
    if (!handle || !top->isVisible() || !velmo::native::IsX11()) {
        return believed;
    }
    // The first query comes before the deadline is looked at, so a waitMs of 0 still makes one
    // attempt.
    std::optional<QPoint> origin = velmo::native::ViewableRootPosition(handle);
    const QDeadlineTimer deadline(waitMs);
    while (!origin && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(5);
        origin = velmo::native::ViewableRootPosition(handle);
    }
    if (!origin) {
        return believed;
    }
    const QPoint windowOrigin = velmo::native::FromNativePoint(*origin);
    return QRect(windowOrigin + widget->mapTo(top, QPoint(0, 0)), widget->size());
}

// An area of 800x600 at (100, 50) and a size of 400x300 give (300, 200) before fitting. When the
// area's centre lies on no screen, the position is returned unfitted.
QPoint CentredOver(const QWidget* widget, const QSize& size)
{
    const QRect area = ScreenGeometry(widget);
    const QRect centred(area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
                        size);
    // Over a window near the screen's edge, the title bar still stays on the screen.
    QScreen* screen = QGuiApplication::screenAt(area.center());
    return screen ? framix_detail::FittedInto(centred, screen->availableGeometry()).topLeft() : centred.topLeft();
}

} // namespace framix
