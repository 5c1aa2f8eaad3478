/*
 * Checks the geometry behind a frameless window: which hit code a point gets, how the border
 * scales, and what rectangle a maximised or dragged window takes. No window is created; each test
 * passes in plain rectangles and points and compares the result. The last test covers packing
 * coordinates into a message parameter and reading them back.
 */
#include "window/hit_test.h"
#include "window/win_message.h"

#include <gtest/gtest.h>

using namespace velmo::native;
using namespace velmo::native::win;

namespace {

// An axis whose minimum equals its maximum cannot be resized: {400, 0} with {400, 16777215} fixes
// the width and leaves the height free.
struct HitCase {
    const char* name;
    qreal dpr;
    QSize minimum;
    QSize maximum;
    QPoint point;
    int expected;
};

const QSize kFree(0, 0);
// Qt's default maximum widget size, so with kFree neither axis is limited.
const QSize kMax(16777215, 16777215);

// The window covers x 100..499 and y 100..399 (native pixels; right and bottom exclusive at 500, 400).
const HitCase kHitCases[] = {
    {"bottom-left corner", 1.0, kFree, kMax, {107, 392}, HTBOTTOMLEFT},
    {"bottom-right corner", 1.0, kFree, kMax, {499, 399}, HTBOTTOMRIGHT},
    {"top-left corner", 1.0, kFree, kMax, {100, 100}, HTTOPLEFT},
    {"top-right corner", 1.0, kFree, kMax, {492, 107}, HTTOPRIGHT},
    {"past the corner square", 1.0, kFree, kMax, {108, 392}, HTCLIENT},
    {"left border", 1.0, kFree, kMax, {103, 250}, HTLEFT},
    {"inside the left border", 1.0, kFree, kMax, {104, 250}, HTCLIENT},
    {"right border", 1.0, kFree, kMax, {496, 250}, HTRIGHT},
    {"top border", 1.0, kFree, kMax, {300, 103}, HTTOP},
    {"bottom border", 1.0, kFree, kMax, {300, 396}, HTBOTTOM},
    {"inside the bottom border", 1.0, kFree, kMax, {300, 395}, HTCLIENT},
    {"outside the window", 1.0, kFree, kMax, {99, 250}, HTCLIENT},
    {"dpr 1.5 corner is 12 px", 1.5, kFree, kMax, {111, 399}, HTBOTTOMLEFT},
    {"dpr 1.5 past the corner", 1.5, kFree, kMax, {112, 399}, HTBOTTOM},
    {"dpr 1.5 border is 6 px", 1.5, kFree, kMax, {105, 250}, HTLEFT},
    {"dpr 1.5 inside the border", 1.5, kFree, kMax, {106, 250}, HTCLIENT},
    {"fixed width: no corner", 1.0, {400, 0}, {400, 16777215}, {100, 100}, HTTOP},
    {"fixed width: no side", 1.0, {400, 0}, {400, 16777215}, {103, 250}, HTCLIENT},
    {"fixed width: bottom stays", 1.0, {400, 0}, {400, 16777215}, {300, 399}, HTBOTTOM},
    {"fixed height: side stays", 1.0, {0, 300}, {16777215, 300}, {103, 250}, HTLEFT},
    {"fixed height: no top", 1.0, {0, 300}, {16777215, 300}, {300, 100}, HTCLIENT},
};

} // namespace

TEST(NativeHitTest, Table)
{
    for (const HitCase& c : kHitCases) {
        HitTestFrame frame;
        frame.windowRect = QRect(100, 100, 400, 300);
        // At ratio 1 the border is 4 px and the corner square 8 px. So x 100..103 is the left
        // border, while (107, 392) is still a corner because 400 - 8 = 392.
        frame.border = HitTestBorder(c.dpr);
        frame.minimumSize = c.minimum;
        frame.maximumSize = c.maximum;
        EXPECT_EQ(HitTest(frame, c.point), c.expected) << c.name;
    }
}

TEST(NativeHitTest, ZoomedOrFixedWindowsAreAllClient)
{
    HitTestFrame frame;
    frame.windowRect = QRect(0, 0, 400, 300);
    frame.minimumSize = kFree;
    frame.maximumSize = kMax;
    frame.zoomed = true;
    EXPECT_EQ(HitTest(frame, {0, 0}), HTCLIENT);
    // Cleared again so that the next check rests on resizable alone.
    frame.zoomed = false;
    frame.resizable = false;
    EXPECT_EQ(HitTest(frame, {0, 0}), HTCLIENT);
}

TEST(NativeHitTest, BorderFollowsDevicePixelRatio)
{
    EXPECT_EQ(HitTestBorder(1.0), 4);
    EXPECT_EQ(HitTestBorder(1.25), 5);
    EXPECT_EQ(HitTestBorder(1.5), 6);
    EXPECT_EQ(HitTestBorder(2.0), 8);
}

TEST(NativeFrameGeometry, MaximizedRectLeavesAutoHiddenPanelEdge)
{
    const QRect work(0, 0, 1920, 1040);
    EXPECT_EQ(MaximizedRect(work, std::nullopt), work);
    // One pixel stays uncovered so the pointer can still reach the hidden panel. For ABE_TOP the
    // origin moves down as the height shrinks, which keeps the bottom edge in place.
    EXPECT_EQ(MaximizedRect(work, ABE_BOTTOM), QRect(0, 0, 1920, 1039));
    EXPECT_EQ(MaximizedRect(work, ABE_TOP), QRect(0, 1, 1920, 1039));
    EXPECT_EQ(MaximizedRect(work, ABE_LEFT), QRect(1, 0, 1919, 1040));
    EXPECT_EQ(MaximizedRect(work, ABE_RIGHT), QRect(0, 0, 1919, 1040));
}

TEST(NativeFrameGeometry, PanelEdge)
{
    const QRect monitor(0, 0, 1920, 1080);
    // This panel touches the left, right and bottom edges at once (1078 + 2 = 1080), so contact
    // alone does not settle the side.
    EXPECT_EQ(PanelEdge(QRect(0, 1078, 1920, 2), monitor), ABE_BOTTOM);
    EXPECT_EQ(PanelEdge(QRect(0, 0, 1920, 30), monitor), ABE_TOP);
    EXPECT_EQ(PanelEdge(QRect(0, 0, 48, 1080), monitor), ABE_LEFT);
    EXPECT_EQ(PanelEdge(QRect(1872, 0, 48, 1080), monitor), ABE_RIGHT);
}

TEST(NativeFrameGeometry, ResizedRectKeepsLimitsAndOppositeEdges)
{
    const QRect start(100, 100, 400, 300);
    const QSize min(300, 200);
    const QSize max(600, 500);
    EXPECT_EQ(ResizedRect(start, Qt::RightEdge | Qt::BottomEdge, {50, 20}, min, max), QRect(100, 100, 450, 320));
    // Dragging the left edge inward past the minimum stops at the minimum; the right edge stays.
    EXPECT_EQ(ResizedRect(start, Qt::LeftEdge, {150, 0}, min, max), QRect(200, 100, 300, 300));
    // The drag asks for a height of 700 and the maximum caps it at 500. The bottom edge stays at
    // 400, so the top becomes 400 - 500 = -100.
    EXPECT_EQ(ResizedRect(start, Qt::TopEdge, {0, -400}, min, max), QRect(100, -100, 400, 500));
    EXPECT_EQ(EdgesForHitCode(HTCAPTION), Qt::Edges());
    EXPECT_EQ(EdgesForHitCode(HTTOPRIGHT), Qt::TopEdge | Qt::RightEdge);
}

TEST(NativeMessage, LParamCarriesSignedCoordinates)
{
    // Screens left of the primary one have negative coordinates, so the 16-bit halves need sign
    // extension.
    const LPARAM l = MakeLParam(-5, 1234);
    EXPECT_EQ(XFromLParam(l), -5);
    EXPECT_EQ(YFromLParam(l), 1234);
    // The plain words stay unsigned: read as signed, 0xF030 would be -4048.
    EXPECT_EQ(LoWord(0x1234F030u), 0xF030);
    EXPECT_EQ(HiWord(0x1234F030u), 0x1234);
}
