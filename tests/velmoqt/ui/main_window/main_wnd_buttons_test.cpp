// The tool column's badge buttons, the underlined tab buttons and the left panel's tabs.

#include "ui/main_window/main_dialog.h"
#include "ui/main_window/tab_buttons.h"
#include "../shared/widget_test_env.h"

#include <QApplication>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using velmo::widget_test::Render;

const QColor kBadge("#ff6260");

// The badge's painted extent along the row through its middle.
std::pair<int, int> BadgeSpan(const QImage& image, int y)
{
    int left = -1;
    int right = -1;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.alpha() >= 128 && qAbs(c.red() - kBadge.red()) < 12 && qAbs(c.green() - kBadge.green()) < 12) {
            left = left < 0 ? x : left;
            right = x;
        }
    }
    return {left, right};
}

std::unique_ptr<CDbClickBtn> ToolButton()
{
    auto button = std::make_unique<CDbClickBtn>();
    button->SetIcons(QStringLiteral(":/main_wnd/new/17000_092.png"), QStringLiteral(":/main_wnd/new/17000_106.png"),
                     QStringLiteral(":/main_wnd/new/17000_093.png"));
    button->SetTitle(QStringLiteral("Messages"));
    button->SetTextOffset(2);
    button->setFixedSize(65, 70);
    return button;
}

TEST(CDbClickBtn, BadgeWidthFollowsTheCount)
{
    struct Case {
        int count;
        int width;  // 0: no badge
    };
    const Case cases[] = {{1, 14}, {9, 14}, {10, 24}, {99, 24}, {100, 30}, {12345, 30}, {0, 0}, {-3, 0}};
    for (const Case& c : cases) {
        auto button = ToolButton();
        button->SetUnreadCount(c.count);
        const QImage image = Render(*button);
        // The icon is 26 x 26 in the middle of the button; the badge sits 4 above its top.
        const QRect icon((65 - 26) / 2, (70 - 26) / 2, 26, 26);
        const QRect expected = CDbClickBtn::BadgeRect(icon, c.count);
        EXPECT_EQ(expected.width(), c.width) << c.count;
        if (c.width == 0) {
            EXPECT_EQ(BadgeSpan(image, icon.top() + 3).first, -1) << c.count;
            continue;
        }
        const auto span = BadgeSpan(image, expected.center().y());
        // Antialiased ends: within a pixel on each side.
        EXPECT_NEAR(span.first, expected.left(), 1) << c.count;
        EXPECT_NEAR(span.second - span.first + 1, c.width, 2) << c.count;
    }
}

TEST(CDbClickBtn, DrawsTheNormalIcon26PixelsWideAtEveryScale)
{
    auto button = ToolButton();
    QImage image = Render(*button);
    // A column of the icon: something opaque at the icon's middle, nothing just outside its box.
    EXPECT_GT(image.pixelColor(32, 35).alpha(), 0);
    EXPECT_EQ(image.pixelColor(32 - 14, 35).alpha(), 0);

    // Painted on a 2x device the icon keeps its logical size.
    QImage doubled(button->size() * 2, QImage::Format_ARGB32_Premultiplied);
    doubled.setDevicePixelRatio(2);
    doubled.fill(Qt::transparent);
    button->render(&doubled, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_GT(doubled.pixelColor(64, 70).alpha(), 0);
    EXPECT_EQ(doubled.pixelColor(64 - 28, 70).alpha(), 0);
}

TEST(CDbClickBtn, OnlyALeftDoubleClickIsReported)
{
    auto button = ToolButton();
    QSignalSpy doubled(button.get(), &CDbClickBtn::doubleClicked);
    QTest::mouseDClick(button.get(), Qt::RightButton);
    EXPECT_EQ(doubled.count(), 0);
    QTest::mouseDClick(button.get(), Qt::LeftButton);
    EXPECT_EQ(doubled.count(), 1);
}

int LitColumns(const QImage& image, int y)
{
    int n = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        n += (c.alpha() == 255 && c.blue() > 200 && c.red() < 80) ? 1 : 0;
    }
    return n;
}

TEST(CUnderLineButton, WidthFollowsSetTextOnlyAndTheUnderlineShowsWhenChecked)
{
    CUnderLineButton button;
    EXPECT_TRUE(button.isCheckable());
    QFont font = QApplication::font();
    font.setPixelSize(13);
    button.SetText(QStringLiteral("Common"));
    EXPECT_EQ(button.width(), QFontMetrics(font).horizontalAdvance(QStringLiteral("Common")) + 40);
    button.setText(QStringLiteral("A much longer plain text"));
    EXPECT_EQ(button.width(), QFontMetrics(font).horizontalAdvance(QStringLiteral("Common")) + 40);

    button.setFixedHeight(32);
    const int bottomRow = 31;
    EXPECT_EQ(LitColumns(Render(button), bottomRow), 0);
    button.setChecked(true);
    // The underline is 50 wide plus its pen outline.
    EXPECT_NEAR(LitColumns(Render(button), bottomRow), 50, 1);

    // With an icon the zone is 70 wide.
    button.setIcon(QIcon(QStringLiteral(":/main_wnd/org_dropdown_triangle_normal")));
    EXPECT_NEAR(LitColumns(Render(button), bottomRow), 70, 1);
}

TEST(CUnderLineButton, ANarrowButtonStartsItsUnderlineLeftOfItsEdge)
{
    CUnderLineButton button;
    button.setFixedSize(30, 32);
    button.setChecked(true);
    // The 50-pixel line starts at x = -10: the button's whole width is lit.
    EXPECT_EQ(LitColumns(Render(button), 31), 30);
}

TEST(CDialog, StartsOnContactsWithOrgCheckedAndExclusiveTabs)
{
    CDialog panel;
    EXPECT_EQ(panel.ui->stackedWidget->currentIndex(), 1);
    EXPECT_EQ(panel.ui->contactStackWidget->currentIndex(), 0);
    EXPECT_TRUE(panel.ui->orgTabBtn->isChecked());
    EXPECT_EQ(panel.ui->orgTabBtn->Label(), QStringLiteral("Org"));
    QTest::mouseClick(panel.ui->frequentTabBtn, Qt::LeftButton);
    EXPECT_TRUE(panel.ui->frequentTabBtn->isChecked());
    EXPECT_FALSE(panel.ui->orgTabBtn->isChecked());
    EXPECT_FALSE(panel.ui->groundTabBtn->isChecked());
}

TEST(CDialog, TheOrgTabShowsItsWholeLabelBesideItsTriangle)
{
    CDialog panel;
    panel.resize(panel.minimumSize());
    CUnderLineButton* org = panel.ui->orgTabBtn;
    QFont font = QApplication::font();
    font.setPixelSize(13);
    EXPECT_GE(org->width(), QFontMetrics(font).horizontalAdvance(org->Label()) + CUnderLineButton::kIconGap +
                                CUnderLineButton::kIconSize);
    // Nothing painted in the first columns above the underline: the label starts inside the button.
    const QImage image = Render(*org);
    const QColor back = image.pixelColor(0, 0);
    int inked = 0;
    for (int y = 0; y < image.height() - 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            inked += image.pixelColor(x, y) != back ? 1 : 0;
        }
    }
    EXPECT_EQ(inked, 0);
}

TEST(CDialog, TabClicksSwitchPagesAndReport)
{
    CDialog panel;
    panel.show();
    QSignalSpy dropdown(&panel, &CDialog::onOrgDropdown);
    QSignalSpy group(&panel, &CDialog::onFavoriteGroupTabSel);
    QSignalSpy common(&panel, &CDialog::onFreqTabSel);

    // Org while the tree shows: the drop-down point, 5 below the tab's bottom-left corner.
    QTest::mouseClick(panel.ui->orgTabBtn, Qt::LeftButton);
    ASSERT_EQ(dropdown.count(), 1);
    const QPoint expected =
        panel.ui->orgTabBtn->mapToGlobal(panel.ui->orgTabBtn->rect().bottomLeft()) + QPoint(0, 5);
    EXPECT_EQ(dropdown.at(0).at(0).toPoint(), expected);
    EXPECT_EQ(panel.ui->contactStackWidget->currentIndex(), 0);

    // Group and Common report every click.
    QTest::mouseClick(panel.ui->groundTabBtn, Qt::LeftButton);
    QTest::mouseClick(panel.ui->groundTabBtn, Qt::LeftButton);
    EXPECT_EQ(group.count(), 2);
    EXPECT_EQ(panel.ui->contactStackWidget->currentIndex(), 1);
    QTest::mouseClick(panel.ui->frequentTabBtn, Qt::LeftButton);
    QTest::mouseClick(panel.ui->frequentTabBtn, Qt::LeftButton);
    EXPECT_EQ(common.count(), 2);
    EXPECT_EQ(panel.ui->contactStackWidget->currentIndex(), 2);

    // Org from another page shows the tree without a drop-down.
    QTest::mouseClick(panel.ui->orgTabBtn, Qt::LeftButton);
    EXPECT_EQ(dropdown.count(), 1);
    EXPECT_EQ(panel.ui->contactStackWidget->currentIndex(), 0);
}

} // namespace
