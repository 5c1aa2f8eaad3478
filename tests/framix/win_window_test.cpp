/*
 * Drives a frameless top-level window in two ways: messages handed straight to mainWindowEvent,
 * and mouse and key events sent through Qt. The fixture shows a fresh 400 x 300 window at (100,
 * 100) for each of its tests, and the literal points below depend on that size. Changes that can
 * arrive late from the windowing system are polled with qWaitFor instead of being read at once.
 * Tests that need a different state before the first show build their own window or dialog.
 */
#include "test_window_helpers.h"

#include "custom_window.h"
#include "win_dialog.h"
#include "win_titlebar.h"
#include "window/win_message.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace velmo::native::win;

namespace {

// Turns a test's arguments into the message form that the window's handler expects and returns the
// handler's answer.
class TestWindow : public CCustomWindow {
public:
    using CCustomWindow::CCustomWindow;

    long Send(UINT message, WPARAM wParam, LPARAM lParam, bool* handled = nullptr)
    {
        // Starts at -1, so a message that sets no result can be told from one that answers 0.
        long result = -1;
        const bool h = mainWindowEvent(HWND(winId()), message, wParam, lParam, &result);
        if (handled) {
            *handled = h;
        }
        return result;
    }
    long HitAt(const QPoint& local) { return Send(WM_NCHITTEST, 0, LParamAt(local)); }
    LPARAM LParamAt(const QPoint& local) const
    {
        // WM_NCHITTEST carries screen coordinates, so the local point is mapped before it is
        // packed.
        const QPoint g = mapToGlobal(local);
        return MakeLParam(g.x(), g.y());
    }
};

class WinWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.setGeometry(100, 100, 400, 300);
        window.show();
        // A fatal failure in SetUp keeps the test body from running on a window that is not up.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The label's geometry is relative to the bar, so the bar's own position is added to get
    // window coordinates.
    QPoint TitlePoint() const
    {
        return window.titleBar()->titleLabel()->geometry().center() + window.titleBar()->pos();
    }

    TestWindow window;
};

} // namespace

TEST_F(WinWindowTest, HitTestFindsBordersCaptionAndClient)
{
    CWinTitlebar* bar = window.titleBar();
    const QPoint minimize = bar->minimizeButton()->geometry().center() + bar->pos();

    auto* strip = new QWidget(window.clientWidget());
    // The strip starts at the client's origin. Offset 10 falls on the button (0..29), 60 on bare
    // strip and 120 on the label (100..149).
    strip->setGeometry(0, 0, 200, 40);
    auto* stripButton = new QPushButton(strip);
    stripButton->setGeometry(0, 0, 30, 30);
    auto* stripLabel = new QLabel("x", strip);
    stripLabel->setGeometry(100, 0, 50, 30);
    // Mouse lookups pass through this label, so a point on it counts as the strip and still drags.
    stripLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    strip->show();
    window.addNonClientWidget(strip);
    // Registering the same widget twice must change nothing.
    window.addNonClientWidget(strip);
    const QPoint clientTop = window.clientWidget()->pos();

    // At ratio 1, x = 2 lies in the 4 px left border, and (397, 297) lies in the 8 px corner
    // square that starts at (392, 292).
    struct {
        const char* name;
        QPoint local;
        long expected;
    } const cases[] = {
        {"left border", {2, 150}, HTLEFT},
        {"bottom-right corner", {397, 297}, HTBOTTOMRIGHT},
        {"title label drags", TitlePoint(), HTCAPTION},
        {"title button clicks", minimize, HTCLIENT},
        {"registered widget drags", clientTop + QPoint(60, 10), HTCAPTION},
        {"its button clicks", clientTop + QPoint(10, 10), HTCLIENT},
        {"its mouse-transparent label drags", clientTop + QPoint(120, 10), HTCAPTION},
        {"plain client area", {200, 200}, HTCLIENT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(window.HitAt(c.local), c.expected) << c.name;
    }

    // Where no child covers the window the point is caption too.
    window.clientWidget()->hide();
    EXPECT_EQ(window.HitAt({200, 200}), HTCAPTION);
}

TEST(WinWindowFixedSize, SizeBeforeShowIsWholeWindowAfterShowIsClientArea)
{
    TestWindow before;
    before.setFixedSize(400, 300);
    before.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&before));
    EXPECT_EQ(before.size(), QSize(400, 300));
    // Fixed windows have no resize border.
    EXPECT_EQ(before.HitAt({1, 1}), HTCAPTION);

    // The same call now means the client area, because the window has been shown: the 30 px title
    // bar is added and the height becomes 330.
    before.setFixedSize(400, 300);
    EXPECT_EQ(before.size(), QSize(400, 330));
}

TEST_F(WinWindowTest, CommandsChangeTheWindowState)
{
    bool handled = false;
    window.Send(WM_COMMAND, SC_MAXIMIZE, 0, &handled);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isMaximized(); }));

    window.Send(WM_COMMAND, SC_RESTORE, 0);
    EXPECT_EQ(window.windowState(), Qt::WindowNoState);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isMaximized(); }));

    // In WM_COMMAND the high word tells where the command came from. With a non-zero one the
    // message is not taken as a system command, so the window stays open.
    window.Send(WM_COMMAND, 0x10000 | SC_CLOSE, 0, &handled);
    EXPECT_FALSE(handled);
    EXPECT_TRUE(window.isVisible());

    // Once the size is fixed, maximising is swallowed: the message still counts as handled, but
    // the state does not change.
    window.setFixedSize(window.size());
    window.Send(WM_COMMAND, SC_MAXIMIZE, 0, &handled);
    EXPECT_TRUE(handled);
    EXPECT_FALSE(window.windowState() & Qt::WindowMaximized);

    window.Send(WM_NCXBUTTONDBLCLK, HTCAPTION, 0, &handled);
    EXPECT_TRUE(handled);

    // The same code with a zero high word does close the window.
    window.Send(WM_COMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(WinWindowTest, MaximisedFrameIsTheWorkArea)
{
    // For this message lParam points to a structure that begins with the proposed window
    // rectangle, so a bare RECT is enough as long as the handler touches nothing beyond it.
    RECT rect{100, 100, 500, 400};
    bool handled = false;
    // Answering 0 with the rectangle left alone makes the client area cover the whole window,
    // which leaves no system frame.
    EXPECT_EQ(window.Send(WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&rect), &handled), 0);
    EXPECT_TRUE(handled);
    EXPECT_EQ(rect.right, 500);

    window.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isMaximized(); }));
    window.Send(WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&rect));
    const QRect work = window.screen()->availableGeometry();
    // RECT excludes its right and bottom edges while a QRect built from two points includes them,
    // hence the - 1.
    EXPECT_EQ(QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)), work);
    // Without a window manager only the frame sizes the window, once the server has applied it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.geometry() == work; }));
    // Applying the geometry must not knock the window out of its maximised state.
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
}

TEST_F(WinWindowTest, EscClosesTheWindow)
{
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }));
}

TEST_F(WinWindowTest, SetClientWidgetReplacesTheOldOne)
{
    QPointer<QWidget> old = window.clientWidget();
    // Setting the current client again must not delete it.
    window.setClientWidget(old);
    EXPECT_EQ(window.clientWidget(), old.data());

    auto* fresh = new QWidget;
    window.setClientWidget(fresh);
    EXPECT_EQ(window.clientWidget(), fresh);
    EXPECT_EQ(fresh->parentWidget(), &window);
    // A child added to a window that is already visible stays hidden until it is shown, so
    // setClientWidget has to show it.
    EXPECT_TRUE(fresh->isVisible());
    // The old client may be deleted only when the event loop runs, so its QPointer is polled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return old.isNull(); }));
}

TEST_F(WinWindowTest, DraggingTheCaptionMovesTheWindow)
{
    QSignalSpy hideInfo(&window, &CWinWindow::_onHideInfoWnd);
    // The events go to the QWindow and not to a widget, so they take the same route as real input
    // and the window decides what lies under the point.
    QWindow* handle = window.windowHandle();
    const QPoint start = window.pos();
    QTest::mousePress(handle, Qt::LeftButton, {}, TitlePoint());
    EXPECT_EQ(hideInfo.count(), 1);
    // Still in the coordinates of the window before it moved, so the offset (40, 25) is the
    // distance it must travel.
    QTest::mouseMove(handle, TitlePoint() + QPoint(40, 25));
    // The window has moved under the pointer: the same screen point is the old local one.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, TitlePoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.pos() == start + QPoint(40, 25); }));

    // A press on a title-bar button is the button's.
    const QPoint minimize = window.titleBar()->minimizeButton()->geometry().center() + window.titleBar()->pos();
    QTest::mousePress(handle, Qt::LeftButton, {}, minimize);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, minimize);
    // The count stays at 1: the press on the button did not start a caption drag.
    EXPECT_EQ(hideInfo.count(), 1);
}

TEST_F(WinWindowTest, DraggingABorderResizesTheWindow)
{
    QWindow* handle = window.windowHandle();
    // x = 398 is inside the right border (396..399). Moving to 448 adds 50, so the width goes from
    // 400 to 450 while the left edge stays.
    QTest::mousePress(handle, Qt::LeftButton, {}, {398, 150});
    QTest::mouseMove(handle, {448, 150});
    QTest::mouseRelease(handle, Qt::LeftButton, {}, {448, 150});
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.width() == 450; }));
    EXPECT_EQ(window.pos(), QPoint(100, 100));
}

TEST_F(WinWindowTest, RightClickOnCaptionOpensTheSystemMenu)
{
    QWindow* handle = window.windowHandle();
    QTest::mouseClick(handle, Qt::RightButton, {}, TitlePoint());
    QMenu* menu = nullptr;
    // The test has no pointer to the menu, so it waits for one to become the active popup.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu != nullptr;
    }));
    EXPECT_EQ(menu->objectName(), "systemMenu");
    const QList<QAction*> actions = menu->actions();
    // Fatal, because the entries are read by index below.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_FALSE(actions[0]->isEnabled());  // restore: not maximised
    EXPECT_TRUE(actions[2]->isEnabled());   // maximise
    actions[4]->trigger();                  // close
    // Triggering an action from code does not dismiss its menu, so it is closed here.
    menu->close();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(WinWindowTest, DoubleClickOnCaptionMaximisesAndRestores)
{
    QWindow* handle = window.windowHandle();
    QTest::mouseDClick(handle, Qt::LeftButton, {}, TitlePoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.windowState() & Qt::WindowMaximized; }));
    // TitlePoint() is worked out again here because the bar, and the label in it, may have been
    // stretched by maximising.
    QTest::mouseDClick(handle, Qt::LeftButton, {}, TitlePoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(window.windowState() & Qt::WindowMaximized); }));
}

TEST_F(WinWindowTest, TheMaximiseButtonMaximisesThenRestores)
{
    // Clicking the button takes the whole path: the bar's signal, the window's change of state,
    // and the resize that brings the new state back to the button.
    QPushButton* button = window.titleBar()->maximizeButton();
    button->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(window.windowState() & Qt::WindowMaximized); }));
    // Whatever the bar's own resizes said meanwhile, the button now offers to restore.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->property("maximizeProperty").toString() == "restore"; }));
    EXPECT_TRUE(button->isChecked());
    button->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(window.windowState() & Qt::WindowMaximized); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->property("maximizeProperty").toString() == "maximize"; }));
    EXPECT_FALSE(button->isChecked());
}

TEST_F(WinWindowTest, ShipsItsIconAndShowsAnEdgeWithoutACompositor)
{
    EXPECT_EQ(window.iconFileName(), ":/resources/300_050.ico");
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_FALSE(window.titleBar()->titleIcon()->pixmap(Qt::ReturnByValue).isNull());

    // No compositor runs here: a white window on white needs its own edge.
    const auto* edge = window.findChild<QWidget*>("frameEdge");
    ASSERT_NE(edge, nullptr);
    EXPECT_TRUE(edge->isVisible());
    // The edge widget covers the whole window, so it has to follow every resize.
    EXPECT_EQ(edge->geometry(), window.rect());
    const QImage shot = window.grab().toImage();
    const QRgb white = qRgb(255, 255, 255);
    // The middle of each side: in a 400 x 300 window the last column is 399 and the last row 299.
    // Image and window coordinates agree only at ratio 1.
    for (const QPoint& p : {QPoint(0, 150), QPoint(399, 150), QPoint(200, 299), QPoint(200, 0)}) {
        EXPECT_NE(shot.pixel(p) & 0xFFFFFF, white & 0xFFFFFF) << p.x() << "," << p.y();
    }
    // A point inside is still white, so the overlay draws its outline without filling the window.
    EXPECT_EQ(shot.pixel(200, 150) & 0xFFFFFF, white & 0xFFFFFF);
    // It takes no clicks: the caption under it still drags.
    EXPECT_EQ(window.HitAt(TitlePoint()), HTCAPTION);
}

// A registered widget that is destroyed must not make a new widget at the same address caption.
TEST_F(WinWindowTest, DestroyedNonClientWidgetDoesNotMatchItsSuccessor)
{
    auto* registered = new QWidget(window.clientWidget());
    window.addNonClientWidget(registered);
    // Kept for comparison only; it is not dereferenced after the delete.
    void* address = registered;
    delete registered;
    QWidget* successor = nullptr;
    std::vector<QWidget*> others;
    // Widgets of the same type are allocated until one lands on the old address. The misses are
    // kept alive during the loop, because freeing one would let the allocator hand out that same
    // block again.
    for (int i = 0; i < 64 && !successor; ++i) {
        auto* w = new QWidget(window.clientWidget());
        if (static_cast<void*>(w) == address) {
            successor = w;
        } else {
            others.push_back(w);
        }
    }
    for (QWidget* w : others) {
        delete w;
    }
    // Without a reused address there is nothing to test, so the case is skipped and not counted as
    // passed.
    if (!successor) {
        GTEST_SKIP() << "the allocator did not reuse the address";
    }
    successor->setGeometry(0, 0, 100, 50);
    successor->show();
    // The successor was not registered, so the point is ordinary client area even though its
    // address once was.
    EXPECT_EQ(window.HitAt(window.clientWidget()->pos() + QPoint(10, 10)), HTCLIENT);
}

TEST(WinDialog, FixedTaskbarlessDialogWhoseTitleBarFollowsIt)
{
    CWinDialog dialog;
    EXPECT_TRUE(dialog.windowFlags() & Qt::Dialog);
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.titleBar()->height(), 30);
    EXPECT_EQ(dialog.iconFileName(), ":/resources/300_050.ico");

    // No filter is installed here: the dialog connects its own title bar, so icon and title reach
    // it unaided.
    dialog.setWindowIcon(QIcon(":/images/300_050.ico"));
    EXPECT_FALSE(dialog.titleBar()->titleIcon()->pixmap(Qt::ReturnByValue).isNull());

    dialog.setWindowTitle("Title");
    EXPECT_EQ(dialog.titleBar()->titleLabel()->text(), "Title");
    EXPECT_EQ(dialog.windowTitle(), "Title");

    // Maximised while shown: the dialog's layout resizes the bar (unchecking it) before the
    // dialog's own resize reaches the bar's filter.
    dialog.setGeometry(100, 100, 300, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.showMaximized();
    // Polled because the button can be unchecked for a moment between the two resizes; only the
    // settled state matters.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.titleBar()->maximizeButton()->isChecked(); }));
    EXPECT_EQ(dialog.titleBar()->maximizeButton()->property("maximizeProperty").toString(), "restore");
}
