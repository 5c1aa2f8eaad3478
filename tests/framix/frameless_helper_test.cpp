/*
 * Drives the frameless helper with synthetic hover and mouse events and checks the cursor,
 * position and size a widget ends up with. The fixture shows a frameless widget and puts the
 * helper on it; its small functions turn global points into events, and the tests compare the
 * result with hand-computed geometry. The maximised and destroyed-widget tests build their own
 * widgets, as they need another starting state or lifetime. Border width is shared between helper
 * objects, so a test that changes it has to put it back.
 */
#include "test_window_helpers.h"

#include "frameless_helper.h"

#include <QHoverEvent>
#include <QRubberBand>
#include <QScreen>
#include <gtest/gtest.h>

using framix_test::SendMouse;

namespace {

// Counts the presses that get past the helper; a count of 0 after a press means the helper
// consumed it.
class CountingWidget : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// A 400 x 300 widget at (100, 100) with a shadow of 8: its inner rectangle is (108, 108, 384, 284).
class FramelessHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widget.setWindowFlags(Qt::FramelessWindowHint);
        widget.setGeometry(100, 100, 400, 300);
        widget.show();
        // A failed assertion here also keeps the test body from running, so no test works on a
        // widget that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        helper.setShadowWidth(8);
        helper.activateOn(&widget, &content);
    }

    void Hover(const QPoint& global)
    {
        const QPoint local = widget.mapFromGlobal(global);
        // Old and new position are the same, so only the current point can decide the cursor.
        // sendEvent delivers before it returns, so the cursor can be read straight away.
        QHoverEvent event(QEvent::HoverMove, local, local);
        QCoreApplication::sendEvent(&widget, &event);
    }

    Qt::CursorShape CursorAt(const QPoint& global)
    {
        Hover(global);
        // Without WA_SetCursor the widget has no cursor of its own, which counts as the plain
        // arrow.
        return widget.testAttribute(Qt::WA_SetCursor) ? widget.cursor().shape() : Qt::ArrowCursor;
    }

    // Both points are global. The move names no causing button but reports the left one as held,
    // as real drags do, and covers the whole distance in one step.
    void Drag(const QPoint& from, const QPoint& to)
    {
        SendMouse(&widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        SendMouse(&widget, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        SendMouse(&widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    CountingWidget widget;
    QWidget content;
    // Declared last, so it is destroyed first, while both widgets still exist.
    CFramelessHelper helper;
};

} // namespace

TEST_F(FramelessHelperTest, CursorZones)
{
    // With a border of 5 the left and top zones reach 108 + 5 = 113 inclusive. The inner
    // rectangle's last row is 108 + 284 - 1 = 391, and the bottom zone starts just after it, at
    // 392.
    struct {
        QPoint global;
        Qt::CursorShape expected;
    } const cases[] = {
        {{103, 250}, Qt::SizeHorCursor},   {{113, 250}, Qt::SizeHorCursor},  {{114, 250}, Qt::ArrowCursor},
        {{250, 103}, Qt::SizeVerCursor},   {{250, 113}, Qt::SizeVerCursor},  {{250, 114}, Qt::ArrowCursor},
        {{250, 392}, Qt::SizeVerCursor},   {{250, 397}, Qt::SizeVerCursor},  {{250, 391}, Qt::ArrowCursor},
        {{105, 105}, Qt::SizeFDiagCursor}, {{490, 105}, Qt::SizeBDiagCursor}, {{490, 395}, Qt::SizeFDiagCursor},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CursorAt(c.global), c.expected) << c.global.x() << "," << c.global.y();
    }
}

TEST_F(FramelessHelperTest, DragInTitleMovesAndBelowItDoesNothing)
{
    Drag({200, 120}, {230, 160});
    EXPECT_EQ(widget.pos(), QPoint(130, 140));
    // Local y 40 is below the shadow (8) plus the title height (30).
    Drag({260, 180}, {300, 220});
    EXPECT_EQ(widget.geometry(), QRect(130, 140, 400, 300));
    // Neither press reached the widget, not even the second one, which started no move.
    EXPECT_EQ(widget.presses, 0);
}

TEST_F(FramelessHelperTest, BorderResizeStopsAtMinimumSize)
{
    Drag({492, 250}, {542, 250});
    // The new right edge is the pointer plus the shadow, 542 + 8 = 550, so the width becomes 451.
    EXPECT_EQ(widget.geometry(), QRect(QPoint(100, 100), QPoint(550, 399)));

    widget.setGeometry(100, 100, 400, 300);
    widget.setMinimumWidth(350);
    // The left edge would go to 200 - 8 = 192, leaving 499 - 192 + 1 = 308 pixels, under the
    // minimum of 350. The resize is dropped whole, not clamped to 350.
    Drag({108, 250}, {200, 250});
    EXPECT_EQ(widget.geometry(), QRect(100, 100, 400, 300));
    Drag({492, 250}, {400, 250});
    EXPECT_EQ(widget.geometry(), QRect(100, 100, 400, 300));
}

TEST_F(FramelessHelperTest, RightButtonIsSwallowed)
{
    SendMouse(&widget, QEvent::MouseButtonPress, {200, 120}, Qt::RightButton, Qt::RightButton);
    SendMouse(&widget, QEvent::MouseMove, {260, 160}, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(widget.presses, 0);
    EXPECT_EQ(widget.pos(), QPoint(100, 100));
}

TEST(FramelessHelper, DraggingAMaximisedWidgetRestoresItUnderTheGrabPoint)
{
    // Grabbed at 20 %, 50 % and 90 % of the inner width; the restored width is 400. Near an edge
    // the grab point keeps its distance from it; in the middle it keeps its share of the width.
    enum Keep { FromLeft, Share, FromRight };
    struct {
        double share;
        Keep keep;
    } const cases[] = {{0.2, FromLeft}, {0.5, Share}, {0.9, FromRight}};
    for (const auto& c : cases) {
        QWidget widget;
        widget.setWindowFlags(Qt::FramelessWindowHint);
        // Set before maximising, so this is the normal geometry the drag has to bring back.
        widget.setGeometry(100, 100, 400, 300);
        CFramelessHelper helper;
        helper.setShadowWidth(8);
        helper.activateOn(&widget, nullptr);
        widget.showMaximized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget.geometry() == widget.screen()->availableGeometry(); }))
            << c.share << " " << widget.geometry().width() << "x" << widget.geometry().height();
        ASSERT_EQ(widget.windowState(), Qt::WindowMaximized);
        const QRect inner = widget.frameGeometry().adjusted(8, 8, -8, -8);
        const QPoint press(inner.left() + int(inner.width() * c.share), inner.top() + 10);
        // Measured from the widget's outer left edge, hence the added shadow. In a work area 1920
        // wide the inner width is 1904, and the three shares give offsets of 388, 960 and 1721, so
        // 388, 201 and 217 are expected.
        const int pressOffset = press.x() - inner.left() + 8;
        const int expected = c.keep == FromLeft  ? pressOffset
                             : c.keep == Share   ? int(400 * double(pressOffset) / inner.width())
                                                 : 400 - (inner.width() - pressOffset);
        const QPoint to = press + QPoint(5, 40);
        SendMouse(&widget, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        SendMouse(&widget, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(widget.size(), QSize(400, 300)) << c.share;
        EXPECT_EQ(to.x() - widget.x(), expected) << c.share;
        EXPECT_EQ(to.y() - widget.y(), press.y() - inner.top() + 8 + 8) << c.share;
    }
}

TEST_F(FramelessHelperTest, SettersIgnoreInvalidValuesAndShareMetrics)
{
    helper.setShadowWidth(-1);
    EXPECT_EQ(CursorAt({103, 250}), Qt::SizeHorCursor);
    helper.setBorderWidth(0);
    EXPECT_EQ(helper.borderWidth(), 5u);
    CFramelessHelper other;
    other.setBorderWidth(7);
    EXPECT_EQ(helper.borderWidth(), 7u);
    // Restores the shared value, or later tests in the same process would run with a border of 7.
    other.setBorderWidth(5);
    helper.setTitleHeight(0);
    EXPECT_EQ(helper.titleHeight(), 30u);
}

TEST_F(FramelessHelperTest, RubberBandOnMoveMovesOnRelease)
{
    helper.setRubberBandOnMove(true);
    SendMouse(&widget, QEvent::MouseButtonPress, {200, 120}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(&widget, QEvent::MouseMove, {230, 160}, Qt::NoButton, Qt::LeftButton);
    // While the button is held only the band moves; the widget waits for the release.
    EXPECT_EQ(widget.pos(), QPoint(100, 100));
    SendMouse(&widget, QEvent::MouseButtonRelease, {230, 160}, Qt::LeftButton, Qt::NoButton);
    // The band stands for the inner rectangle, so the widget lands one shadow width further out.
    EXPECT_EQ(widget.geometry(), QRect(122, 132, 400, 300));
}

// A helper that outlives its widget forgets it, so a new widget at the same address registers.
TEST(FramelessHelper, DestroyedWidgetLeavesNoRecord)
{
    CFramelessHelper helper;
    auto* first = new QWidget;
    helper.activateOn(first, nullptr);
    void* address = first;
    delete first;
    QWidget* successor = nullptr;
    std::vector<QWidget*> others;
    // Rejected widgets stay alive during the search, so their addresses cannot be handed out again
    // and each round tries a new one.
    for (int i = 0; i < 64 && !successor; ++i) {
        auto* w = new QWidget;
        (static_cast<void*>(w) == address ? successor : others.emplace_back()) = w;
    }
    for (QWidget* w : others) {
        delete w;
    }
    // Without a reused address the case under test never arises, so the test is skipped instead of
    // passing emptily.
    if (!successor) {
        GTEST_SKIP() << "the allocator did not reuse the address";
    }
    helper.activateOn(successor, nullptr);
    // activateOn turns WA_Hover on and removeFrom turns it off, so the attribute shows whether the
    // new widget was really registered.
    EXPECT_TRUE(successor->testAttribute(Qt::WA_Hover));
    helper.removeFrom(successor);
    EXPECT_FALSE(successor->testAttribute(Qt::WA_Hover));
    delete successor;
}
