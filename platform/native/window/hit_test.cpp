/*
 * Works out which resize zone of a frameless window a point falls in, and the rectangles that
 * resizing and maximising lead to. A hit code from HitTest becomes a set of edges in
 * EdgesForHitCode, and ResizedRect applies a drag to those edges. PanelEdge names the side a panel
 * occupies, in the form MaximizedRect takes to leave a strip free. Nothing here keeps state, so
 * each result depends on the arguments alone.
 */
#include "window/hit_test.h"

#include "window/win_message.h"

#include <QtGlobal>
#include <cstdlib>

namespace velmo::native {

using namespace win;

int HitTestBorder(qreal devicePixelRatio)
{
    // A ratio of 1.25 gives 5 and 1.5 gives 6.
    return int(devicePixelRatio * 4.0);
}

int HitTest(const HitTestFrame& frame, const QPoint& point)
{
    if (frame.zoomed || !frame.resizable) {
        return HTCLIENT;
    }
    const int b = frame.border;
    // A corner needs both coordinates within c, a side just one within b. With b = 4 and the
    // window at (0, 0), (6, 6) is the top-left corner, but (6, 20) is client area.
    const int c = 2 * b;
    // Right and bottom are exclusive, as the native window rectangle.
    const int left = frame.windowRect.left();
    const int top = frame.windowRect.top();
    // Built from the width because QRect::right() is the last pixel inside, one less than this.
    const int right = left + frame.windowRect.width();
    const int bottom = top + frame.windowRect.height();
    const int x = point.x();
    const int y = point.y();
    // Equal limits mean a fixed dimension, whose edges must not offer a resize.
    const bool widthResizable = frame.maximumSize.width() != frame.minimumSize.width();
    const bool heightResizable = frame.maximumSize.height() != frame.minimumSize.height();

    // Corners come before sides because their zones overlap the side strips; tested later, the
    // strips would claim part of them. They need both dimensions to be free.
    if (widthResizable && heightResizable) {
        const bool nearLeft = x >= left && x < left + c;
        const bool nearRight = x >= right - c && x < right;
        const bool nearTop = y >= top && y < top + c;
        const bool nearBottom = y >= bottom - c && y < bottom;
        if (nearLeft && nearBottom) {
            return HTBOTTOMLEFT;
        }
        if (nearRight && nearBottom) {
            return HTBOTTOMRIGHT;
        }
        if (nearLeft && nearTop) {
            return HTTOPLEFT;
        }
        if (nearRight && nearTop) {
            return HTTOPRIGHT;
        }
    }
    if (widthResizable) {
        if (x >= left && x < left + b) {
            return HTLEFT;
        }
        if (x >= right - b && x < right) {
            return HTRIGHT;
        }
    }
    if (!heightResizable) {
        return HTCLIENT;
    }
    if (y >= bottom - b && y < bottom) {
        return HTBOTTOM;
    }
    if (y >= top && y < top + b) {
        return HTTOP;
    }
    return HTCLIENT;
}

Qt::Edges EdgesForHitCode(int hitCode)
{
    switch (hitCode) {
    case HTLEFT: return Qt::LeftEdge;
    case HTRIGHT: return Qt::RightEdge;
    case HTTOP: return Qt::TopEdge;
    case HTBOTTOM: return Qt::BottomEdge;
    case HTTOPLEFT: return Qt::TopEdge | Qt::LeftEdge;
    case HTTOPRIGHT: return Qt::TopEdge | Qt::RightEdge;
    case HTBOTTOMLEFT: return Qt::BottomEdge | Qt::LeftEdge;
    case HTBOTTOMRIGHT: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
    }
}

QRect MaximizedRect(const QRect& workArea, std::optional<int> autoHideEdge)
{
    QRect r = workArea;
    // The setters below move one edge and leave the opposite one in place, so the size shrinks by
    // one pixel.
    if (!autoHideEdge) {
        return r;
    }
    switch (*autoHideEdge) {
    case ABE_LEFT: r.setLeft(r.left() + 1); break;
    case ABE_TOP: r.setTop(r.top() + 1); break;
    case ABE_RIGHT: r.setRight(r.right() - 1); break;
    case ABE_BOTTOM: r.setBottom(r.bottom() - 1); break;
    default: break;
    }
    return r;
}

int PanelEdge(const QRect& panel, const QRect& monitor)
{
    // The longer side tells the orientation, and a square counts as horizontal. A 1920x32 panel at
    // y = 1048 on a 1080-high monitor is 1048 from the top and 0 from the bottom, so ABE_BOTTOM.
    // Ties go to bottom or right.
    if (panel.width() >= panel.height()) {
        const int toTop = std::abs(panel.top() - monitor.top());
        const int toBottom = std::abs(monitor.bottom() - panel.bottom());
        return toTop < toBottom ? ABE_TOP : ABE_BOTTOM;
    }
    const int toLeft = std::abs(panel.left() - monitor.left());
    const int toRight = std::abs(monitor.right() - panel.right());
    return toLeft < toRight ? ABE_LEFT : ABE_RIGHT;
}

QRect ResizedRect(const QRect& start, Qt::Edges edges, const QPoint& delta,
                  const QSize& minimumSize, const QSize& maximumSize)
{
    QRect r = start;
    const auto clampWidth = [&](int w) { return qBound(minimumSize.width(), w, maximumSize.width()); };
    const auto clampHeight = [&](int h) { return qBound(minimumSize.height(), h, maximumSize.height()); };
    if (edges & Qt::LeftEdge) {
        const int w = clampWidth(start.width() - delta.x());
        // The width is clamped before the edge is placed, so the right side holds still at the
        // limit. From x = 100 and width 300, a drag of +250 with minimum 200 gives 50, raised to
        // 200, and left becomes 400 - 200 = 200.
        r.setLeft(start.right() + 1 - w);
    } else if (edges & Qt::RightEdge) {
        r.setWidth(clampWidth(start.width() + delta.x()));
    }
    if (edges & Qt::TopEdge) {
        const int h = clampHeight(start.height() - delta.y());
        r.setTop(start.bottom() + 1 - h);
    } else if (edges & Qt::BottomEdge) {
        r.setHeight(clampHeight(start.height() + delta.y()));
    }
    return r;
}

} // namespace velmo::native
