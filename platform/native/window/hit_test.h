#pragma once

// Pure geometry of the frameless windows: the non-client hit test, the maximised rectangle and
// the resize that stands in when no window manager moves the window. Any thread.

#include <QRect>
#include <QSize>
#include <Qt>
#include <optional>

namespace velmo::native {

// Everything the hit test reads, in native (physical) pixels.
struct HitTestFrame {
    QRect windowRect;      // the window's outer rectangle
    int border = 4;        // resize zone width; corners are twice as wide
    QSize minimumSize;
    QSize maximumSize;
    bool zoomed = false;   // maximised
    bool resizable = true;
};

// The border zone for a device pixel ratio: 4 px per unit, truncated.
[[nodiscard]] int HitTestBorder(qreal devicePixelRatio);

// HTCLIENT, or one of the ten edge and corner codes, for a point in native screen pixels.
[[nodiscard]] int HitTest(const HitTestFrame& frame, const QPoint& point);

// The window edges that a resize code grabs; empty for HTCLIENT, HTCAPTION and unknown codes.
[[nodiscard]] Qt::Edges EdgesForHitCode(int hitCode);

// The rectangle a maximised window takes: the work area, pulled in by one pixel on the edge of
// an auto-hidden panel so that the panel can still be revealed. `autoHideEdge` is an ABE_ value.
[[nodiscard]] QRect MaximizedRect(const QRect& workArea, std::optional<int> autoHideEdge);

// Which screen edge (ABE_ value) a panel rectangle sits on within a monitor rectangle.
[[nodiscard]] int PanelEdge(const QRect& panel, const QRect& monitor);

// A resize by `delta` of the grabbed `edges` of `start`, kept within the size limits; the
// opposite edges stay where they are.
[[nodiscard]] QRect ResizedRect(const QRect& start, Qt::Edges edges, const QPoint& delta,
                                const QSize& minimumSize, const QSize& maximumSize);

} // namespace velmo::native
