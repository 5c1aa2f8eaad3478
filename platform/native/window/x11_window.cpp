/*
 * Talks to the X server and window manager over Qt's xcb connection: it reads work areas, docks
 * and window states, and asks for taskbar and move or resize changes. Public functions get the
 * connection from Connection and, where a window is involved, its id from NativeId, and give an
 * empty or false result when either is lacking. Property reads are split into a request and a
 * later reply, so several can share one wait. Changes are sent as requests and flushed; their
 * outcome is not awaited.
 */
#include "window/x11_window.h"

#include "window/hit_test.h"
#include "window/win_message.h"

#include <QHash>
#include <QWindow>
#include <QX11Info>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace velmo::native {

namespace {

// xcb allocates replies with malloc and leaves them to the caller, so they need free rather than
// delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t* Connection()
{
    return IsX11() ? QX11Info::connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const QByteArray& name)
{
    // Atoms keep their value while the server runs, so one round trip per name is enough. The
    // cache is shared and has no lock, so calls must stay on one thread.
    static QHash<QByteArray, xcb_atom_t> cache;
    const auto it = cache.constFind(name);
    if (it != cache.constEnd()) {
        return *it;
    }
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(name.size()), name.constData()), nullptr));
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // A failed lookup is not stored, so the next call asks again.
    if (atom != XCB_ATOM_NONE) {
        cache.insert(name, atom);
    }
    return atom;
}

// The values of a 32-bit list property (atoms, windows, cardinals) from its request.
QVector<quint32> ListValues(xcb_connection_t* c, xcb_get_property_cookie_t cookie, xcb_atom_t type)
{
    QVector<quint32> values;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    // A property that is not set comes back with format 0 and no type, and a window that has gone
    // gives no reply; both read as an empty list.
    if (!reply || reply->format != 32 || reply->type != type) {
        return values;
    }
    // The length is in bytes for this format, and xcb packs the items as 4 bytes each, on 64-bit
    // systems too.
    const int n = xcb_get_property_value_length(reply.get()) / 4;
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    values.reserve(n);
    for (int i = 0; i < n; ++i) {
        values.append(data[i]);
    }
    return values;
}

xcb_get_property_cookie_t AskListProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type)
{
    // The limit counts 32-bit units, so at most 4096 values are returned and a longer list is cut
    // there.
    return xcb_get_property(c, 0, window, property, type, 0, 4096);
}

QVector<quint32> ListProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    return ListValues(c, AskListProperty(c, window, property, type), type);
}

xcb_window_t Root()
{
    return xcb_window_t(QX11Info::appRootWindow());
}

// The two requests of a window's rectangle on the root window, sent together.
struct GeometryCookies {
    // Each cookie stands for one pending reply and is to be redeemed once, through RootGeometry.
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
};

GeometryCookies AskRootGeometry(xcb_connection_t* c, xcb_window_t window)
{
    // The geometry reply places the window relative to its parent, which may be a window manager's
    // frame. Translating its (0, 0) gives the position on the root instead.
    return {xcb_get_geometry(c, window), xcb_translate_coordinates(c, window, Root(), 0, 0)};
}

std::optional<QRect> RootGeometry(xcb_connection_t* c, const GeometryCookies& cookies)
{
    // Both replies are taken before either is tested, so a failure of one does not leave the other
    // queued on the connection.
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, cookies.geometry, nullptr));
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, cookies.origin, nullptr));
    if (!geometry || !origin) {
        return std::nullopt;
    }
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

bool IsMapped(xcb_connection_t* c, xcb_window_t window)
{
    Reply<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    // A mapped window under an unmapped parent also counts as mapped here.
    return attrs && attrs->map_state != XCB_MAP_STATE_UNMAPPED;
}

xcb_window_t NativeId(QWindow* window)
{
    // Only a window whose platform window exists: winId() would create one.
    return window && window->handle() ? xcb_window_t(window->winId()) : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace

bool IsX11()
{
    return QX11Info::isPlatformX11();
}

std::optional<QRect> NetWorkArea()
{
    xcb_connection_t* c = Connection();
    if (!c) {
        return std::nullopt;
    }
    // Both properties are requested before either answer is read, so they share one wait.
    const xcb_get_property_cookie_t areasAsked =
        AskListProperty(c, Root(), Atom(c, "_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    const xcb_get_property_cookie_t currentAsked =
        AskListProperty(c, Root(), Atom(c, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    const QVector<quint32> areas = ListValues(c, areasAsked, XCB_ATOM_CARDINAL);
    const QVector<quint32> current = ListValues(c, currentAsked, XCB_ATOM_CARDINAL);
    int desktop = current.isEmpty() ? 0 : int(current.first());
    // Each desktop has four values. Desktop 2 needs 12, so with 8 present the first desktop's area
    // is used.
    if ((desktop + 1) * 4 > areas.size()) {
        desktop = 0;
    }
    // Desktop 0 needs four values as well, so this test guards the indexing below.
    if (areas.size() < 4) {
        return std::nullopt;
    }
    const int i = desktop * 4;
    return QRect(int(areas[i]), int(areas[i + 1]), int(areas[i + 2]), int(areas[i + 3]));
}

QVector<DockPanel> DockPanels()
{
    QVector<DockPanel> panels;
    xcb_connection_t* c = Connection();
    if (!c) {
        return panels;
    }
    const xcb_atom_t dockType = Atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    const xcb_atom_t typeAtom = Atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t strutPartialAtom = Atom(c, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t strutAtom = Atom(c, "_NET_WM_STRUT");
    const QVector<quint32> clients = ListProperty(c, Root(), Atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    // Every window is asked at once and the answers read after: a request answered before the
    // next is sent waits on the X server once per window, which a busy desktop makes slow.
    QVector<xcb_get_property_cookie_t> typesAsked;
    typesAsked.reserve(clients.size());
    for (quint32 window : clients) {
        typesAsked.append(AskListProperty(c, window, typeAtom, XCB_ATOM_ATOM));
    }
    struct DockAsked {
        GeometryCookies geometry;
        xcb_get_property_cookie_t strutPartial;
        xcb_get_property_cookie_t strut;
    };
    QVector<DockAsked> docksAsked;
    for (int i = 0; i < clients.size(); ++i) {
        // Geometry and strut requests go out for docks alone, while the remaining type answers are
        // still being read.
        if (!ListValues(c, typesAsked[i], XCB_ATOM_ATOM).contains(dockType)) {
            continue;
        }
        const xcb_window_t window = clients[i];
        docksAsked.append({AskRootGeometry(c, window), AskListProperty(c, window, strutPartialAtom, XCB_ATOM_CARDINAL),
                           AskListProperty(c, window, strutAtom, XCB_ATOM_CARDINAL)});
    }
    for (const DockAsked& dock : qAsConst(docksAsked)) {
        const std::optional<QRect> rect = RootGeometry(c, dock.geometry);
        // Both struts are read before the rectangle is tested, so a window that vanished leaves no
        // answers behind.
        QVector<quint32> strut = ListValues(c, dock.strutPartial, XCB_ATOM_CARDINAL);
        const QVector<quint32> plainStrut = ListValues(c, dock.strut, XCB_ATOM_CARDINAL);
        if (!rect) {
            continue;
        }
        // The partial strut takes precedence; the plain one serves panels that set nothing else.
        if (strut.isEmpty()) {
            strut = plainStrut;
        }
        bool reserves = false;
        // The first four values are the widths reserved at left, right, top and bottom; the
        // partial form adds ranges after them, which reserve nothing by themselves. So 0, 0, 0, 32
        // reserves space, and four zeros do not.
        for (int i = 0; i < qMin(4, strut.size()); ++i) {
            reserves = reserves || strut[i] != 0;
        }
        panels.append({*rect, reserves});
    }
    return panels;
}

// A mapped window's state belongs to the window manager and is changed by asking it; before that
// the property is written directly. True means the request was sent, not that it was honoured.
bool SetSkipTaskbar(QWindow* window, bool skip)
{
    xcb_connection_t* c = Connection();
    const xcb_window_t id = NativeId(window);
    if (!c || id == XCB_WINDOW_NONE) {
        return false;
    }
    const xcb_atom_t netWmState = Atom(c, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = Atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    if (!IsMapped(c, id)) {
        // Before mapping the window manager reads the property itself.
        QVector<quint32> states = ListProperty(c, id, netWmState, XCB_ATOM_ATOM);
        // Removing first serves both cases: it clears the state, and it prevents a duplicate when
        // the state is added again. The other states are written back unchanged.
        states.removeAll(skipTaskbar);
        if (skip) {
            states.append(skipTaskbar);
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, netWmState, XCB_ATOM_ATOM, 32,
                            quint32(states.size()), states.constData());
    } else {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = netWmState;
        event.data.data32[0] = skip ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
        event.data.data32[1] = skipTaskbar;
        event.data.data32[2] = 0;
        event.data.data32[3] = 1;              // from an ordinary application
        // Sent to the root with the substructure masks, because that is where a window manager
        // listens for such requests.
        xcb_send_event(c, 0, Root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
    // xcb buffers its requests, and without a flush this one could wait until something else is
    // sent.
    xcb_flush(c);
    return true;
}

bool HasNetWmState(QWindow* window, const QByteArray& stateName)
{
    xcb_connection_t* c = Connection();
    const xcb_window_t id = NativeId(window);
    if (!c || id == XCB_WINDOW_NONE) {
        return false;
    }
    // The server is asked on each call, so changes made by the window manager are seen.
    return ListProperty(c, id, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM).contains(Atom(c, stateName));
}

std::optional<QPoint> ViewableRootPosition(QWindow* window)
{
    xcb_connection_t* c = Connection();
    const xcb_window_t id = NativeId(window);
    if (!c || id == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    Reply<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
    // Viewable means that the window and all its ancestors are mapped, so a window hidden through
    // its parent has no position here.
    if (!attrs || attrs->map_state != XCB_MAP_STATE_VIEWABLE) {
        return std::nullopt;
    }
    Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, Root(), 0, 0), nullptr));
    if (!origin) {
        return std::nullopt;
    }
    return QPoint(origin->dst_x, origin->dst_y);
}

bool IsCompositionEnabled()
{
    // The platform test comes first, so the X11 query is not made on another platform.
    return IsX11() && QX11Info::isCompositingManagerRunning();
}

// Sends _NET_WM_MOVERESIZE itself: under openbox QWindow::startSystemMove() reports success
// while the window stays where it is.
bool StartSystemMoveResize(QWindow* window, int hitCode)
{
    // _NET_WM_MOVERESIZE directions, by hit code.
    static const QHash<int, quint32> kDirections = {
        {win::HTTOPLEFT, 0}, {win::HTTOP, 1},    {win::HTTOPRIGHT, 2},    {win::HTRIGHT, 3},
        {win::HTBOTTOMRIGHT, 4}, {win::HTBOTTOM, 5}, {win::HTBOTTOMLEFT, 6}, {win::HTLEFT, 7},
        {win::HTCAPTION, 8},
    };
    xcb_connection_t* c = Connection();
    const xcb_window_t id = NativeId(window);
    const auto direction = kDirections.constFind(hitCode);
    // Everything that can fail is checked before the ungrab, so a false result leaves the pointer
    // grab as it was.
    if (!c || id == XCB_WINDOW_NONE || direction == kDirections.constEnd()) {
        return false;
    }
    const QVector<quint32> supported = ListProperty(c, Root(), Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    const xcb_atom_t moveResize = Atom(c, "_NET_WM_MOVERESIZE");
    // A window manager that does not list the message would ignore it, and the caller would
    // wrongly be told that a drag had begun.
    if (!supported.contains(moveResize)) {
        return false;
    }
    // The drag is measured from this position, so it is read from the server now rather than taken
    // from an earlier event.
    Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, xcb_query_pointer(c, Root()), nullptr));
    if (!pointer) {
        return false;
    }
    // The press that starts the drag holds an implicit grab; the window manager needs the pointer.
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = moveResize;
    event.data.data32[0] = quint32(pointer->root_x);
    event.data.data32[1] = quint32(pointer->root_y);
    event.data.data32[2] = *direction;
    event.data.data32[3] = 1;  // the left button
    event.data.data32[4] = 1;  // from an ordinary application
    xcb_send_event(c, 0, Root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // The ungrab and the message leave in that order; the window manager cannot grab the pointer
    // while this client still holds it.
    xcb_flush(c);
    return true;
}

} // namespace velmo::native
