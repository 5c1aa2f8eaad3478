#include "test_window_helpers.h"
#include "x11_pointer.h"

#include "custom_dialog.h"
#include "custom_message_box.h"
#include "custom_window.h"
#include "test_support.h"
#include "title_bar.h"
#include "win_dialog.h"
#include "win_titlebar.h"
#include "window/frame_geometry.h"
#include "window/win_message.h"
#include "window/x11_window.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QX11Info>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <dlfcn.h>

#include <memory>
#include <vector>

using framix_test::PointerButton;
using framix_test::PointerTo;
using framix_test::WhenModalShown;
using namespace velmo::native;

namespace {

constexpr int kDeadlineMs = 10000;

// The waits on the X server while counting is on: a reply waited for when no later request has been
// sent is a round trip of its own. The program's requests reach the server through these.
struct RoundTrips {
    bool counting = false;
    unsigned int newest = 0;
    int count = 0;
};
RoundTrips g_roundTrips;

template <class Fn>
Fn Next(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

template <class Cookie>
Cookie Sent(Cookie cookie)
{
    g_roundTrips.newest = cookie.sequence;
    return cookie;
}

xcb_atom_t Atom(const char* name)
{
    xcb_connection_t* c = QX11Info::connection();
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(qstrlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// A panel window of dock type, reserving `strut` pixels at the bottom (0: none, as when hidden).
class TestDock {
public:
    TestDock(const QRect& rect, quint32 strut)
    {
        xcb_connection_t* c = QX11Info::connection();
        m_window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, xcb_window_t(QX11Info::appRootWindow()), qint16(rect.x()),
                          qint16(rect.y()), quint16(rect.width()), quint16(rect.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t dock = Atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &dock);
        // A position of the program's own: otherwise the window manager places the panel itself.
        const quint32 hints[18] = {1 | 2 | 4 | 8, quint32(rect.x()), quint32(rect.y()), quint32(rect.width()),
                                   quint32(rect.height())};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                            18, hints);
        if (strut > 0) {
            const quint32 partial[12] = {0, 0, 0, strut, 0, 0, 0, 0, 0, 0, quint32(rect.left()),
                                         quint32(rect.right())};
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, Atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL,
                                32, 12, partial);
        }
        xcb_map_window(c, m_window);
        xcb_flush(c);
    }
    ~TestDock()
    {
        xcb_destroy_window(QX11Info::connection(), m_window);
        xcb_flush(QX11Info::connection());
    }

private:
    xcb_window_t m_window;
};

// Holds the compositing-manager selection, which is how programs learn that one runs.
class CompositorSelection {
public:
    CompositorSelection()
    {
        xcb_connection_t* c = QX11Info::connection();
        m_window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, xcb_window_t(QX11Info::appRootWindow()), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(c, m_window, Atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        xcb_flush(c);
    }
    ~CompositorSelection()
    {
        xcb_destroy_window(QX11Info::connection(), m_window);
        xcb_flush(QX11Info::connection());
    }

private:
    xcb_window_t m_window;
};

// Where the window really is: during an interactive move the window manager tells the client
// only at the end.
QPoint RootPosition(QWidget& w)
{
    xcb_connection_t* c = QX11Info::connection();
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, xcb_window_t(w.winId()), xcb_window_t(QX11Info::appRootWindow()), 0, 0),
        nullptr);
    const QPoint p = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint();
    free(reply);
    return p;
}

// The window's rectangle on the root as the X server has it, not as Qt last heard of it.
QRect RootGeometry(QWidget& w)
{
    xcb_connection_t* c = QX11Info::connection();
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(w.winId())), nullptr);
    const QSize size = reply ? QSize(reply->width, reply->height) : QSize();
    free(reply);
    return QRect(RootPosition(w), size);
}

// Releases the button however the test ends.
struct ButtonGuard {
    ~ButtonGuard() { PointerButton(false); }
};

QString ArtefactPath(const QString& name)
{
    const QString dir = velmo::test::BinaryDir() + "/test-artifacts/framix";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

void ShowAt(QWidget& w, const QRect& geometry)
{
    w.setGeometry(geometry);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.geometry() == geometry; }, kDeadlineMs))
        << w.geometry().x() << "," << w.geometry().y();
}

// Moves the pointer on in small steps until `follows` holds for a step: the window manager takes
// the pointer over asynchronously, and motion before its grab is not its to follow.
bool StepUntilFollowed(const QPoint& from, const QPoint& step, const std::function<bool(const QPoint&)>& follows)
{
    QPoint p = from;
    for (int i = 0; i < 50; ++i) {
        p += step;
        PointerTo(p);
        if (QTest::qWaitFor([&] { return follows(p - from); }, 200)) {
            return true;
        }
    }
    return false;
}

QPoint TitleCentre(CWinWindow& w)
{
    return w.titleBar()->mapToGlobal(w.titleBar()->titleLabel()->geometry().center());
}

} // namespace

extern "C" {

xcb_get_property_cookie_t xcb_get_property(xcb_connection_t* c, uint8_t remove, xcb_window_t window,
                                           xcb_atom_t property, xcb_atom_t type, uint32_t offset, uint32_t length)
{
    static const auto next = Next<decltype(&xcb_get_property)>("xcb_get_property");
    return Sent(next(c, remove, window, property, type, offset, length));
}

xcb_get_geometry_cookie_t xcb_get_geometry(xcb_connection_t* c, xcb_drawable_t drawable)
{
    static const auto next = Next<decltype(&xcb_get_geometry)>("xcb_get_geometry");
    return Sent(next(c, drawable));
}

xcb_translate_coordinates_cookie_t xcb_translate_coordinates(xcb_connection_t* c, xcb_window_t from, xcb_window_t to,
                                                             int16_t x, int16_t y)
{
    static const auto next = Next<decltype(&xcb_translate_coordinates)>("xcb_translate_coordinates");
    return Sent(next(c, from, to, x, y));
}

xcb_intern_atom_cookie_t xcb_intern_atom(xcb_connection_t* c, uint8_t onlyIfExists, uint16_t length, const char* name)
{
    static const auto next = Next<decltype(&xcb_intern_atom)>("xcb_intern_atom");
    return Sent(next(c, onlyIfExists, length, name));
}

void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e)
{
    static const auto next = Next<decltype(&xcb_wait_for_reply)>("xcb_wait_for_reply");
    if (g_roundTrips.counting && request == g_roundTrips.newest) {
        ++g_roundTrips.count;
    }
    return next(c, request, e);
}

} // extern "C"

TEST(FramixGui, RunsUnderAWindowManager)
{
    ASSERT_TRUE(IsX11());
    ASSERT_FALSE(IsCompositionEnabled());
}

TEST(FramixGui, CaptionDragMovesTheWindowWithThePointer)
{
    CCustomWindow window;
    ShowAt(window, QRect(300, 200, 500, 350));
    const QPoint start = window.pos();
    const QPoint grab = TitleCentre(window);
    QSignalSpy nonClientPress(&window, &CWinWindow::_onHideInfoWnd);

    PointerTo(grab);
    PointerButton(true);
    ButtonGuard release;
    ASSERT_TRUE(QTest::qWaitFor([&] { return nonClientPress.count() == 1; }, kDeadlineMs));
    PointerTo(grab + QPoint(30, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.pos() == start + QPoint(30, 20); }, kDeadlineMs));
    ASSERT_TRUE(StepUntilFollowed(grab + QPoint(30, 20), QPoint(2, 1), [&](const QPoint& d) {
        return RootPosition(window) == start + QPoint(30, 20) + d;
    }));
    PointerTo(grab + QPoint(120, 80));
    EXPECT_TRUE(QTest::qWaitFor([&] { return RootPosition(window) == start + QPoint(120, 80); }, kDeadlineMs));
    PointerButton(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.pos() == start + QPoint(120, 80); }, kDeadlineMs))
        << window.pos().x() << "," << window.pos().y();
    EXPECT_EQ(window.size(), QSize(500, 350));
}

TEST(FramixGui, CornerDragResizesTheWindow)
{
    CCustomWindow window;
    ShowAt(window, QRect(300, 200, 500, 350));
    const QPoint corner = window.mapToGlobal(QPoint(497, 347));
    QSignalSpy nonClientPress(&window, &CWinWindow::_onHideInfoWnd);

    PointerTo(corner);
    PointerButton(true);
    ButtonGuard release;
    ASSERT_TRUE(QTest::qWaitFor([&] { return nonClientPress.count() == 1; }, kDeadlineMs));
    ASSERT_TRUE(StepUntilFollowed(corner, QPoint(2, 1),
                                  [&](const QPoint& d) { return window.size() == QSize(500, 350) + QSize(d.x(), d.y()); }));
    PointerTo(corner + QPoint(60, 40));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.size() == QSize(560, 390); }, kDeadlineMs))
        << window.width() << "x" << window.height();
    PointerButton(false);
    EXPECT_EQ(window.pos(), QPoint(300, 200));
}

// As the client's main window is built: it filters its own events without passing them on, and a
// title bar of its own, installed on it after construction, swallows its resize events.
class OwnFilteringWindow : public CCustomWindow {
public:
    OwnFilteringWindow()
    {
        auto* layout = new QVBoxLayout(clientWidget());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QLabel("contents to the edges"));
        m_bar = new CWinTitlebar(this);
        installEventFilter(m_bar);
    }

protected:
    bool eventFilter(QObject*, QEvent*) override { return false; }

private:
    CWinTitlebar* m_bar;
};

TEST(FramixGui, EdgesResizeAWindowThatFiltersItsOwnEvents)
{
    // The right edge, the bottom edge and the corner, each grabbed on the window's last pixels.
    const struct {
        QPoint grab;
        QPoint by;
        QSize size;
    } cases[] = {
        {QPoint(499, 175), QPoint(60, 0), QSize(560, 350)},
        {QPoint(250, 349), QPoint(0, 40), QSize(500, 390)},
        {QPoint(498, 348), QPoint(60, 40), QSize(560, 390)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grab.x());
        OwnFilteringWindow window;
        ShowAt(window, QRect(300, 200, 500, 350));
        const QPoint from = window.mapToGlobal(c.grab);
        QSignalSpy nonClientPress(&window, &CWinWindow::_onHideInfoWnd);
        PointerTo(from);
        PointerButton(true);
        ButtonGuard release;
        // The press reached the frame, as a border press, before the pointer moves on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return nonClientPress.count() == 1; }, kDeadlineMs));
        const QPoint step(c.by.x() ? 2 : 0, c.by.y() ? 2 : 0);
        ASSERT_TRUE(StepUntilFollowed(from, step, [&](const QPoint& d) {
            return window.size() == QSize(500 + d.x(), 350 + d.y());
        })) << window.width() << "x" << window.height();
        PointerTo(from + c.by);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.size() == c.size; }, kDeadlineMs))
            << window.width() << "x" << window.height();
        PointerButton(false);
        EXPECT_EQ(window.pos(), QPoint(300, 200));
        // The frame's edge follows the window, though the window's own resize events are swallowed.
        const auto* edge = window.findChild<QWidget*>("frameEdge");
        ASSERT_NE(edge, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return edge->geometry() == window.rect(); }, kDeadlineMs))
            << edge->width() << "x" << edge->height();
    }
}

TEST(FramixGui, MaximisedAndRestoredTheEdgeFollowsTheWindow)
{
    OwnFilteringWindow window;
    ShowAt(window, QRect(300, 200, 500, 350));
    const auto* edge = window.findChild<QWidget*>("frameEdge");
    ASSERT_NE(edge, nullptr);
    window.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.width() > 500 && edge->geometry() == window.rect(); },
                                kDeadlineMs))
        << edge->width() << "x" << edge->height();
    // No stale line left inside: the old right edge's column is the window's own colour there.
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(shot.pixel(499, 200) & 0xFFFFFF, shot.pixel(520, 200) & 0xFFFFFF);
    window.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.width() == 500 && edge->geometry() == window.rect(); },
                                kDeadlineMs));
}

TEST(FramixGui, PanelsAreFoundAmongManyWindowsInFewRoundTrips)
{
    // Each maximising reads the panels: a wait on the X server per window of the desktop makes it
    // slow wherever many programs are open and the server is busy.
    TestDock panel(QRect(0, 1040, 1920, 40), 40);
    std::vector<std::unique_ptr<QWidget>> others;
    for (int i = 0; i < 30; ++i) {
        others.push_back(std::make_unique<QWidget>());
        others.back()->setGeometry(20 + 10 * i, 20 + 10 * i, 120, 80);
        others.back()->show();
    }
    const auto clients = [] {
        xcb_connection_t* c = QX11Info::connection();
        const xcb_window_t root = xcb_window_t(QX11Info::appRootWindow());
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096), nullptr);
        const int n = reply ? xcb_get_property_value_length(reply) / 4 : 0;
        free(reply);
        return n;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return clients() >= 31 && DockPanels().size() == 1; }, kDeadlineMs)) << clients();

    g_roundTrips = RoundTrips{true};
    const QVector<DockPanel> panels = DockPanels();
    g_roundTrips.counting = false;
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.first().rect, QRect(0, 1040, 1920, 40));
    EXPECT_TRUE(panels.first().reservesSpace);
    EXPECT_LE(g_roundTrips.count, 4);
}

TEST(FramixGui, NoWindowOpensLargerThanTheWorkAreaOrWithItsTitleBarOffIt)
{
    TestDock panel(QRect(0, 1040, 1920, 40), 40);
    ASSERT_TRUE(QTest::qWaitFor([] { return NetWorkArea() == QRect(0, 0, 1920, 1040); }, kDeadlineMs));
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::primaryScreen()->availableGeometry()
                                             == QRect(0, 0, 1920, 1040); }, kDeadlineMs));
    {
        // Contents that ask for more than the screen has.
        CCustomWindow window;
        window.clientWidget()->setMinimumSize(2000, 1200);
        window.move(-50, -20);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(QTest::qWaitFor([&] { return RootGeometry(window) == QRect(0, 0, 1920, 1040); }, kDeadlineMs))
            << RootGeometry(window).x() << "," << RootGeometry(window).y() << " " << RootGeometry(window).width()
            << "x" << RootGeometry(window).height();
    }
    {
        // Placed with its title bar above the screen, and a dialog hanging off the bottom.
        CCustomWindow window;
        window.setGeometry(200, -100, 600, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(QTest::qWaitFor([&] { return RootGeometry(window) == QRect(200, 0, 600, 400); }, kDeadlineMs));
        CCustomDialog dialog;
        dialog.setGeometry(1700, 900, 400, 300);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(QTest::qWaitFor([&] { return RootGeometry(dialog) == QRect(1520, 740, 400, 300); }, kDeadlineMs))
            << RootGeometry(dialog).x() << "," << RootGeometry(dialog).y();
    }
}

TEST(FramixGui, DoubleClickMaximisesToTheWorkAreaAndRestores)
{
    TestDock panel(QRect(0, 1040, 1920, 40), 40);
    ASSERT_TRUE(QTest::qWaitFor([] { return NetWorkArea() == QRect(0, 0, 1920, 1040); }, kDeadlineMs));

    CCustomWindow window;
    ShowAt(window, QRect(300, 200, 500, 350));
    const QPoint title = TitleCentre(window);
    PointerTo(title);
    for (int i = 0; i < 2; ++i) {
        PointerButton(true);
        PointerButton(false);
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window.isMaximized() && window.geometry() == QRect(0, 0, 1920, 1040); }, kDeadlineMs))
        << window.geometry().width() << "x" << window.geometry().height();

    window.showNormal();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !window.isMaximized() && window.geometry() == QRect(300, 200, 500, 350); }, kDeadlineMs));
}

TEST(FramixGui, DraggingAMaximisedWindowRestoresItUnderThePointer)
{
    const QByteArray maximised = "_NET_WM_STATE_MAXIMIZED_VERT";
    CCustomWindow window;
    ShowAt(window, QRect(300, 200, 500, 350));
    window.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return HasNetWmState(window.windowHandle(), maximised) && window.width() == 1920; }, kDeadlineMs));

    // Grabbed at a fifth of the width: the grab point keeps its distance from the left edge.
    const QPoint grab = window.titleBar()->mapToGlobal(QPoint(window.titleBar()->width() / 5, 15));
    const QPoint offset = grab - window.pos();
    QSignalSpy nonClientPress(&window, &CWinWindow::_onHideInfoWnd);
    PointerTo(grab);
    PointerButton(true);
    ButtonGuard release;
    ASSERT_TRUE(QTest::qWaitFor([&] { return nonClientPress.count() == 1; }, kDeadlineMs));
    PointerTo(grab + QPoint(40, 60));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window.size() == QSize(500, 350) && RootPosition(window) == grab + QPoint(40, 60) - offset; },
        kDeadlineMs))
        << window.width() << "x" << window.height() << " at " << RootPosition(window).x() << ","
        << RootPosition(window).y();
    PointerTo(grab + QPoint(100, 90));
    EXPECT_TRUE(QTest::qWaitFor([&] { return RootPosition(window) == grab + QPoint(100, 90) - offset; }, kDeadlineMs));
    PointerButton(false);

    // The window and the window manager agree, so the window can be maximised again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !HasNetWmState(window.windowHandle(), maximised); }, kDeadlineMs));
    EXPECT_FALSE(window.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(window.isMaximized());
    EXPECT_EQ(window.titleBar()->maximizeButton()->property("maximizeProperty").toString(), "maximize");
    PointerTo(TitleCentre(window));
    for (int i = 0; i < 2; ++i) {
        PointerButton(true);
        PointerButton(false);
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return HasNetWmState(window.windowHandle(), maximised) && window.width() == 1920; }, kDeadlineMs));
}

TEST(FramixGui, AutoHiddenPanelKeepsItsEdgeFree)
{
    // openbox answers a maximised window's geometry request with the work area: only the settled
    // geometry, on the server and in Qt, shows whether the gap held. It keeps a maximised window at
    // the work area's top-left corner, so a gap on the top or left edge is out of the frame's reach.
    const QRect monitor(0, 0, 1920, 1080);
    const struct {
        QRect panel;
        int edge;
        QRect maximised;
    } cases[] = {
        {QRect(0, 1078, 1920, 2), win::ABE_BOTTOM, QRect(0, 0, 1920, 1079)},
        {QRect(1918, 0, 2, 1080), win::ABE_RIGHT, QRect(0, 0, 1919, 1080)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        TestDock panel(c.panel, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return AutoHidePanelEdge(monitor) == c.edge; }, kDeadlineMs));
        ASSERT_TRUE(QTest::qWaitFor([] { return NetWorkArea() == QRect(0, 0, 1920, 1080); }, kDeadlineMs));

        CCustomWindow window;
        ShowAt(window, QRect(300, 200, 500, 350));
        window.showMaximized();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return HasNetWmState(window.windowHandle(), "_NET_WM_STATE_MAXIMIZED_VERT") && window.isMaximized()
                    && RootGeometry(window) == c.maximised && window.geometry() == c.maximised;
            },
            kDeadlineMs))
            << RootGeometry(window).x() << "," << RootGeometry(window).y() << " " << RootGeometry(window).width()
            << "x" << RootGeometry(window).height();
        EXPECT_EQ(window.titleBar()->maximizeButton()->property("maximizeProperty").toString(), "restore");

        window.showNormal();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !window.isMaximized() && window.geometry() == QRect(300, 200, 500, 350); }, kDeadlineMs));
    }
}

TEST(FramixGui, TaskbarPresence)
{
    const QByteArray skip = "_NET_WM_STATE_SKIP_TASKBAR";
    CWinDialog dialog;
    ShowAt(dialog, QRect(100, 100, 300, 200));
    EXPECT_TRUE(QTest::qWaitFor([&] { return HasNetWmState(dialog.windowHandle(), skip); }, kDeadlineMs));

    CCustomWindow window;
    ShowAt(window, QRect(500, 100, 300, 200));
    EXPECT_FALSE(HasNetWmState(window.windowHandle(), skip));
    window.showInTaskbar(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return HasNetWmState(window.windowHandle(), skip); }, kDeadlineMs));
    // The window manager drops the state when the window is withdrawn; showing it again restores it.
    window.hide();
    ShowAt(window, QRect(500, 100, 300, 200));
    EXPECT_TRUE(QTest::qWaitFor([&] { return HasNetWmState(window.windowHandle(), skip); }, kDeadlineMs));
    window.showInTaskbar(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !HasNetWmState(window.windowHandle(), skip); }, kDeadlineMs));
}

TEST(FramixGui, ShadowDialogWithACompositorMovesAndResizesThroughTheHelper)
{
    auto compositor = std::make_unique<CompositorSelection>();
    ASSERT_TRUE(QTest::qWaitFor([] { return IsCompositionEnabled(); }, kDeadlineMs));
    {
        CCustomDialog dialog;
        EXPECT_EQ(dialog.GetShadowSize(), 15);
        dialog.resize(400, 300);
        EXPECT_EQ(dialog.size(), QSize(430, 330));
        EXPECT_EQ(dialog.rootWidget()->contentsMargins(), QMargins(15, 15, 15, 15));
        ShowAt(dialog, QRect(400, 300, 430, 330));

        const QPoint grab = dialog.titleBar()->mapToGlobal(QPoint(100, 15));
        PointerTo(grab);
        PointerButton(true);
        // The press must have reached the dialog before the pointer moves on.
        ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::mouseButtons() & Qt::LeftButton; }, kDeadlineMs));
        PointerTo(grab + QPoint(20, 10));
        PointerTo(grab + QPoint(50, 30));
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.pos() == QPoint(450, 330); }, kDeadlineMs))
            << dialog.pos().x() << "," << dialog.pos().y();
        PointerButton(false);
    }
    {
        // The resizable form: the helper's border sits 8 px inside the dialog's edge.
        CShadowWindow<QDialog> dialog;
        dialog.resize(400, 300);
        ShowAt(dialog, QRect(400, 300, 430, 330));
        const QPoint border = dialog.mapToGlobal(QPoint(430 - 8, 150));
        PointerTo(border);
        PointerButton(true);
        ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::mouseButtons() & Qt::LeftButton; }, kDeadlineMs));
        PointerTo(border + QPoint(40, 0));
        // The new right edge is the pointer plus the shadow width, both ends counted.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.width() == 471; }, kDeadlineMs)) << dialog.width();
        PointerButton(false);
        EXPECT_EQ(dialog.pos(), QPoint(400, 300));
    }
    compositor.reset();
    EXPECT_TRUE(QTest::qWaitFor([] { return !IsCompositionEnabled(); }, kDeadlineMs));
}

TEST(FramixGui, MessageBoxIsCentredOnItsParent)
{
    CCustomWindow parent;
    parent.setWindowTitle("Velmo");
    auto* layout = new QVBoxLayout(parent.clientWidget());
    layout->addWidget(new QLabel("A custom window: title bar above, client widget below."));
    layout->addWidget(new QPushButton("A button"));
    ShowAt(parent, QRect(400, 250, 800, 500));
    ASSERT_TRUE(QTest::qWaitFor([&] { return parent.isActiveWindow(); }, kDeadlineMs));
    QScreen* screen = parent.screen();
    EXPECT_TRUE(screen->grabWindow(0, 400, 250, 800, 500).save(ArtefactPath("custom_window.png")));

    QPoint expected;
    QPoint actual;
    WhenModalShown<CCustomMessageBox>([&](CCustomMessageBox* box) {
        expected = parent.mapToGlobal(
            QPoint((parent.width() - box->width()) / 2, (parent.height() - box->height()) / 2));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->pos() == expected; }, kDeadlineMs));
        actual = box->pos();
        screen->grabWindow(0, box->x(), box->y(), box->width(), box->height()).save(ArtefactPath("message_box.png"));
        box->buttonBox()->button(QDialogButtonBox::Yes)->click();
    });
    const auto answer = CCustomMessageBox::showQuestion(&parent, "Tip", "Leave the session?",
                                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    EXPECT_EQ(answer, QMessageBox::Yes);
    EXPECT_EQ(actual, expected);
    EXPECT_TRUE(QFile::exists(ArtefactPath("message_box.png")));
}

// A window the window manager places itself, with a box asked for at once, before the window
// manager's configure has reached the program (Qt still has the window at 0,0): the box is centred
// on where the window really is, start after start.
TEST(FramixGui, MessageBoxFollowsTheWindowThatTheWindowManagerPlaced)
{
    for (int start = 0; start < 10; ++start) {
        SCOPED_TRACE(start);
        CCustomWindow parent;
        parent.resize(430, 542);
        parent.show();
        QRect frame;
        QRect box;
        WhenModalShown<CCustomMessageBox>([&](CCustomMessageBox* b) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(b));
            // Settled: both as the X server has them.
            QTest::qWait(100);
            frame = RootGeometry(parent);
            box = RootGeometry(*b);
            b->buttonBox()->button(QDialogButtonBox::Ok)->click();
        });
        CCustomMessageBox::showInformation(&parent, "Tip", "Saved.");
        ASSERT_TRUE(frame.isValid());
        EXPECT_TRUE(frame.contains(box.center())) << "window " << frame.x() << "," << frame.y() << " box "
                                                  << box.x() << "," << box.y();
        EXPECT_LE((box.center() - frame.center()).manhattanLength(), 4);
    }
}

// The same for a dialog of the window, shown at once: centred on the window where it really is.
TEST(FramixGui, DialogFollowsTheWindowThatTheWindowManagerPlaced)
{
    for (int start = 0; start < 10; ++start) {
        SCOPED_TRACE(start);
        CCustomWindow parent;
        parent.resize(500, 400);
        parent.show();
        CCustomDialog dialog(&parent);
        dialog.resize(300, 200);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(100);
        const QRect frame = RootGeometry(parent);
        const QRect box = RootGeometry(dialog);
        EXPECT_LE((box.center() - frame.center()).manhattanLength(), 4)
            << "window " << frame.x() << "," << frame.y() << " dialog " << box.x() << "," << box.y();
    }
}
