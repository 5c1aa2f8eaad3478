/*
 * Follows a drawn window shadow from the inside out: the alpha picture, the nine rectangles it is
 * cut into, the widget that paints it, then the dialogs and title bar around it. The picture tests
 * pin exact pixel values, so a change to the falloff formula shows up here. The dialog tests run
 * without a compositor and set margins by hand where they need some.
 */
#include "custom_dialog.h"
#include "frameless_helper.h"
#include "shadow_widget.h"
#include "shadow_window.h"
#include "title_bar.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(ShadowImage, AlphaGrowsTowardTheFrame)
{
    const QImage image = CShadowWidget::MakeShadowImage(15);
    ASSERT_EQ(image.size(), QSize(40, 40));
    EXPECT_EQ(qAlpha(image.pixel(0, 20)), 0);      // outer edge
    EXPECT_EQ(qAlpha(image.pixel(20, 20)), 255);   // centre, never drawn
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);       // outer corner
    // Below any alpha, so the first column passes. Equal neighbours are allowed, since the ramp
    // may have flat stretches.
    int previous = -1;
    for (int x = 0; x < 15; ++x) {
        const int alpha = qAlpha(image.pixel(x, 20));
        EXPECT_GE(alpha, previous) << x;
        previous = alpha;
    }
    // d = 16 and, at x = W - a, d = a with the steeper factor 4.8.
    EXPECT_EQ(qAlpha(image.pixel(24, 20)), 70);
    EXPECT_EQ(qAlpha(image.pixel(25, 20)), 71);
    // Column 14 mirrors column 25 (39 - 14 = 25) but has 50 where the other has 71, so the two
    // sides differ.
    EXPECT_EQ(qAlpha(image.pixel(14, 20)), 50);
}

TEST(ShadowImage, NineSlices)
{
    CShadowWidget::Slices slices;
    ASSERT_TRUE(CShadowWidget::SplitNine(QRect(0, 0, 40, 40), 16, 16, slices));
    EXPECT_EQ(slices[0], QRect(0, 0, 17, 17));
    // A QRect made from two points includes both, so this slice spans columns 17 to 24, 8 px wide.
    EXPECT_EQ(slices[1], QRect(QPoint(17, 0), QPoint(24, 16)));
    EXPECT_EQ(slices[8], QRect(QPoint(25, 25), QPoint(40, 40)));
    // The height has ample room here; one axis that is too narrow is enough for a refusal.
    EXPECT_FALSE(CShadowWidget::SplitNine(QRect(0, 0, 33, 100), 16, 16, slices));
    EXPECT_FALSE(CShadowWidget::SplitNine(QRect(0, 0, 100, 100), 0, 16, slices));

    CShadowWidget widget(15, false, nullptr);
    EXPECT_EQ(widget.sourceSlices()[0].size(), QSize(17, 17));
}

TEST(ShadowWidget, TooSmallWidgetDrawsNoShadow)
{
    // 33 is a side that SplitNine refuses with 16 px corners; 60 leaves room for the middle
    // slices.
    for (int side : {33, 60}) {
        CShadowWidget widget(15, false, nullptr);
        widget.resize(side, side);
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Empty render flags leave out the window background, so alpha in the image comes from the
        // widget's own painting.
        widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        EXPECT_EQ(qAlpha(image.pixel(side - 15, side / 2)) > 0, side > 33) << side;
    }
}

// Offscreen there is no compositor: no shadow margin, and the frame fills the dialog.
TEST(ShadowWindow, NoCompositorNoShadow)
{
    CShadowWindow<QDialog> dialog(nullptr, true, 15);
    EXPECT_EQ(dialog.GetShadowSize(), 0);
    dialog.resize(400, 300);
    EXPECT_EQ(dialog.size(), QSize(400, 300));
    EXPECT_EQ(dialog.rootWidget()->contentsMargins(), QMargins());
    EXPECT_EQ(dialog.titleBar()->objectName(), "titleBar1");

    QPointer<QWidget> client = dialog.clientWidget();
    // Passing in the current client must leave it alive and in place.
    dialog.setClientWidget(client);
    EXPECT_EQ(dialog.clientWidget(), client.data());
    auto* fresh = new QWidget;
    dialog.setClientWidget(fresh);
    EXPECT_EQ(dialog.clientWidget(), fresh);
    // Polled because the old client may be destroyed only when the event loop runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.isNull(); }));
}

TEST(ShadowWindow, TitleBarDoubleClickMaximisesWithoutMargins)
{
    for (bool maximizable : {false, true}) {
        CShadowWindow<QDialog> dialog(nullptr, maximizable, 15);
        // Stands for the shadow margin, which is 0 without a compositor, so that the test can see
        // it dropped and put back.
        dialog.rootWidget()->setContentsMargins(15, 15, 15, 15);
        dialog.resize(300, 200);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseDClick(dialog.titleBar(), Qt::LeftButton, {}, QPoint(100, 10));
        EXPECT_EQ(dialog.windowState() == Qt::WindowMaximized, maximizable);
        EXPECT_EQ(dialog.rootWidget()->contentsMargins() == QMargins(), maximizable);
        // Restores the maximisable dialog; the other one never left its normal state, so both end
        // alike.
        QTest::mouseDClick(dialog.titleBar(), Qt::LeftButton, {}, QPoint(100, 10));
        EXPECT_EQ(dialog.windowState(), Qt::WindowNoState);
        EXPECT_EQ(dialog.rootWidget()->contentsMargins(), QMargins(15, 15, 15, 15));
    }
}

TEST(ShadowTitleBar, NegativeHeightCountsAsZero)
{
    QWidget window;
    QWidget margins;
    CTitleBar bar(&window, &window, &margins, false);
    EXPECT_EQ(bar.height(), 30);
    QSignalSpy heights(&bar, &CTitleBar::HeightChanged);
    bar.setTitleHeight(-5);
    EXPECT_EQ(bar.height(), 0);
    EXPECT_EQ(bar.closeButton()->height(), 0);
    // Fatal, because the next line reads the first entry.
    ASSERT_EQ(heights.count(), 1);
    EXPECT_EQ(heights.at(0).at(0).toInt(), 0);
    // The bar is not shown, so isVisible() would be false for every button; isVisibleTo() tells
    // whether this one is hidden itself.
    EXPECT_FALSE(bar.settingButton()->isVisibleTo(&bar));
}

TEST(CustomDialog, ModalFixedAndClosesOnEsc)
{
    CCustomDialog dialog;
    EXPECT_TRUE(dialog.isModal());
    EXPECT_FALSE(dialog.muFramelesshelper()->widgetResizable());
    EXPECT_FALSE(dialog.titleBar()->minimizeButton()->isVisibleTo(dialog.titleBar()));
    EXPECT_FALSE(dialog.titleBar()->maximizeButton()->isVisibleTo(dialog.titleBar()));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());

    dialog.show();
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    // Called by name through the meta-object, which ignores the method's access level.
    QMetaObject::invokeMethod(&dialog, "reject");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_GE(rejected.count(), 1);
}

// A dialog built with a parent stays a top-level dialog instead of becoming a child widget.
TEST(CustomDialog, WithParentIsStillAWindow)
{
    // Declared before the dialog so that it is destroyed after it; the other way round, the parent
    // would delete a dialog that lives on the stack.
    QWidget parent;
    parent.resize(600, 400);
    CCustomDialog dialog(&parent);
    EXPECT_TRUE(dialog.isWindow());
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.parentWidget(), &parent);
}
