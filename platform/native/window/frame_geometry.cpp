/*
 * Converts between Qt's logical coordinates and native pixels, and describes the monitor and
 * panels around a point in native pixels. Each conversion first finds the screen that holds the
 * point, then scales the offset from that screen's top-left corner, which is the same in both
 * systems. MonitorFromPoint and AutoHidePanelEdge add what the X server reports about work areas
 * and docks to these rectangles.
 */
#include "window/frame_geometry.h"

#include "window/hit_test.h"
#include "window/x11_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <climits>

namespace velmo::native {

namespace {

QScreen* ScreenAtLogical(const QPoint& logical)
{
    if (QScreen* s = QGuiApplication::screenAt(logical)) {
        return s;
    }
    // A point between or beyond the screens uses the primary one; null is left only when there are
    // no screens.
    return QGuiApplication::primaryScreen();
}

QScreen* ScreenAtNative(const QPoint& native)
{
    for (QScreen* s : QGuiApplication::screens()) {
        if (NativeScreenRect(s).contains(native)) {
            return s;
        }
    }
    return QGuiApplication::primaryScreen();
}

// Zero inside the rectangle. For x from 0 to 1919, a point at x = 1930 within its height is 11
// away, giving 121.
int DistanceSquared(const QRect& r, const QPoint& p)
{
    const int dx = p.x() < r.left() ? r.left() - p.x() : (p.x() > r.right() ? p.x() - r.right() : 0);
    const int dy = p.y() < r.top() ? r.top() - p.y() : (p.y() > r.bottom() ? p.y() - r.bottom() : 0);
    return dx * dx + dy * dy;
}

} // namespace

QRect NativeScreenRect(const QScreen* screen)
{
    if (!screen) {
        return {};
    }
    const QRect g = screen->geometry();
    return QRect(g.topLeft(), g.size() * screen->devicePixelRatio());
}

QPoint ToNativePoint(const QPoint& logical)
{
    const QScreen* s = ScreenAtLogical(logical);
    if (!s) {
        return logical;
    }
    const QPoint origin = s->geometry().topLeft();
    // On a screen at (1920, 0) with ratio 1.5, (2020, 100) is offset by (100, 100), which scales
    // to (150, 150) and gives (2070, 150).
    return origin + (logical - origin) * s->devicePixelRatio();
}

QPoint FromNativePoint(const QPoint& native)
{
    const QScreen* s = ScreenAtNative(native);
    if (!s) {
        return native;
    }
    const QPoint origin = s->geometry().topLeft();
    return origin + (native - origin) / s->devicePixelRatio();
}

QRect ToNativeRect(const QRect& logical)
{
    // The centre picks the ratio for the size, while the corner is converted by the screen it lies
    // on itself.
    const QScreen* s = ScreenAtLogical(logical.center());
    const qreal dpr = s ? s->devicePixelRatio() : 1.0;
    return QRect(ToNativePoint(logical.topLeft()), logical.size() * dpr);
}

QRect FromNativeRect(const QRect& native)
{
    const QScreen* s = ScreenAtNative(native.center());
    const qreal dpr = s ? s->devicePixelRatio() : 1.0;
    return QRect(FromNativePoint(native.topLeft()), native.size() / dpr);
}

QRect NativeWindowRect(const QWindow* window)
{
    if (!window) {
        return {};
    }
    return ToNativeRect(window->frameGeometry());
}

bool IsZoomed(const QWindow* window)
{
    return window && (window->windowStates() & Qt::WindowMaximized);
}

std::optional<MonitorInfo> MonitorFromPoint(const QPoint& native)
{
    QScreen* best = nullptr;
    int bestDistance = INT_MAX;
    for (QScreen* s : QGuiApplication::screens()) {
        const int d = DistanceSquared(NativeScreenRect(s), native);
        // The strict comparison keeps the first of several equally near screens; a screen
        // containing the point scores 0.
        if (d < bestDistance) {
            best = s;
            bestDistance = d;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    MonitorInfo info;
    info.monitor = NativeScreenRect(best);
    // The desktop's work area is for all monitors together; each monitor takes its own part.
    const std::optional<QRect> desktopWork = NetWorkArea();
    // A desktop area 3840 wide and 1040 high, cut to a 1920x1080 monitor at (1920, 0), leaves
    // 1920x1040 there. Without a reported area, or with one that misses this monitor, Qt's
    // available geometry is used.
    const QRect work = desktopWork ? desktopWork->intersected(info.monitor) : QRect();
    info.work = work.isEmpty() ? ToNativeRect(best->availableGeometry()) : work;
    return info;
}

std::optional<int> AutoHidePanelEdge(const QRect& monitorNative)
{
    for (const DockPanel& panel : DockPanels()) {
        if (!panel.rect.intersects(monitorNative)) {
            continue;
        }
        // As with the first taskbar on the monitor: a panel that reserves space is not hidden.
        if (panel.reservesSpace) {
            return std::nullopt;
        }
        return PanelEdge(panel.rect, monitorNative);
    }
    return std::nullopt;
}

} // namespace velmo::native
