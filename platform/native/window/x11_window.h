#pragma once

// The X11 side of the frameless windows, on Qt's xcb connection: the desktop work area, panels,
// the skip-taskbar hint, the compositor test and system move/resize through the window manager.
// Main thread. Every function is a harmless no-op (false, none, empty) off X11.

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QVector>
#include <optional>

class QWindow;

namespace velmo::native {

struct DockPanel {
    QRect rect;           // native pixels, root coordinates
    bool reservesSpace;   // sets a non-zero strut
};

[[nodiscard]] bool IsX11();

// The current desktop's entry of _NET_WORKAREA, in native pixels.
[[nodiscard]] std::optional<QRect> NetWorkArea();

// Managed windows of type _NET_WM_WINDOW_TYPE_DOCK, in the window manager's client order.
[[nodiscard]] QVector<DockPanel> DockPanels();

// Adds or removes _NET_WM_STATE_SKIP_TASKBAR: directly on a window the window manager does not
// manage yet, by request to the window manager on a mapped one. False when nothing was sent.
bool SetSkipTaskbar(QWindow* window, bool skip);

// Whether the window's _NET_WM_STATE property holds the named state atom.
[[nodiscard]] bool HasNetWmState(QWindow* window, const QByteArray& stateName);

// Where the window's top-left corner is on the root window as the X server has it, in native
// pixels: the window manager's placement, which reaches Qt only with its configure notice. None
// while the window is not viewable (not yet mapped by the window manager).
[[nodiscard]] std::optional<QPoint> ViewableRootPosition(QWindow* window);

// Whether a compositing manager runs, so translucent windows show what lies below them.
[[nodiscard]] bool IsCompositionEnabled();

// Hands a move (HTCAPTION) or a resize by a border code to the window manager, which follows
// the pointer from there (_NET_WM_MOVERESIZE). False when the window manager cannot (or the code
// is client area). During a move the window manager reports the new position only at the end.
bool StartSystemMoveResize(QWindow* window, int hitCode);

} // namespace velmo::native
