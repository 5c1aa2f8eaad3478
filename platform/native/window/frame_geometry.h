#pragma once

// Where a frameless window may go: native pixel conversions, the monitor nearest a point with its
// work area, and an auto-hidden panel on it. Main thread (reads Qt screens and the X server).

#include <QPoint>
#include <QRect>
#include <optional>

class QScreen;
class QWindow;

namespace velmo::native {

struct MonitorInfo {
    QRect monitor;  // native pixels
    QRect work;     // native pixels; the monitor less the space that panels reserve
};

// Native (physical) pixels of a screen and of points and rectangles in Qt's device-independent
// coordinates. A screen keeps its top-left corner in both systems; sizes scale by its ratio.
[[nodiscard]] QRect NativeScreenRect(const QScreen* screen);
[[nodiscard]] QPoint ToNativePoint(const QPoint& logical);
[[nodiscard]] QPoint FromNativePoint(const QPoint& native);
[[nodiscard]] QRect ToNativeRect(const QRect& logical);
[[nodiscard]] QRect FromNativeRect(const QRect& native);

// The outer rectangle of a top-level window in native pixels; empty without a window.
[[nodiscard]] QRect NativeWindowRect(const QWindow* window);
// Whether the window is maximised.
[[nodiscard]] bool IsZoomed(const QWindow* window);

// The monitor that contains the point, or else the nearest one; none without screens.
[[nodiscard]] std::optional<MonitorInfo> MonitorFromPoint(const QPoint& native);

// The edge (ABE_ value) of an auto-hidden panel on the monitor: the first dock window that
// intersects it and reserves no space. None when there is no such panel.
[[nodiscard]] std::optional<int> AutoHidePanelEdge(const QRect& monitorNative);

} // namespace velmo::native
