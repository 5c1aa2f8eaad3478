// Pictures of the shell's widgets for people to look at, written to
// <build>/artifacts/screenshots/ as "shell_<name>@<scale>.png". ctest runs the program at
// QT_SCALE_FACTOR 1 and 1.5.

#include "ui/tray/notify_detail_card.h"
#include "ui/tray/notify_popup_card.h"
#include "ui/shared/popup_menu.h"
#include "ui/shared/progress_bar_round.h"
#include "ui/shared/remind_banner.h"
#include "ui/shared/small_widgets.h"
#include "ui/shared/styled_buttons.h"
#include "ui/shared/tip_wnd.h"
#include "ui/shared/water_mark.h"
#include "test_support.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString ShotPath(const QString& name)
{
    const QString dir = velmo::test::BinaryDir() + "/artifacts/screenshots";
    QDir().mkpath(dir);
    return dir + "/shell_" + name + "@" + qEnvironmentVariable("QT_SCALE_FACTOR", "1") + ".png";
}

// Shows the widget, saves it as drawn and checks that something was drawn.
void Shoot(QWidget* w, const QString& name)
{
    // Showing the top-level window lets a child widget, such as one placed in a parent area, be
    // shot too; grab below still takes only the widget itself.
    w->window()->show();
    // A failed ASSERT leaves only this function, so the calling test goes on to its next picture.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->window())) << name.toStdString();
    const QImage image = w->grab().toImage();
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    EXPECT_TRUE(image.save(ShotPath(name))) << ShotPath(name).toStdString();
    // Compares every second pixel of every second row with the corner and stops at the first
    // difference. A blank 640 by 360 image costs 320 * 180 = 57600 reads.
    const QRgb first = image.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 2) {
        for (int x = 0; x < image.width() && !varied; x += 2) {
            varied = image.pixel(x, y) != first;
        }
    }
    EXPECT_TRUE(varied) << name.toStdString() << ": blank";
}

RecentSessShowInfo Record(int32_t sessType)
{
    RecentSessShowInfo info;
    info.sessionId = QStringLiteral("g-1");
    info.sessType = sessType;
    info.title = QStringLiteral("Product design review");
    info.lastMsgText = QStringLiteral("The slides for Friday are in the shared folder now");
    info.avatarPath = QStringLiteral(":/common_res/200_025.png");
    return info;
}

TEST(ShellScreenshots, NotificationCards)
{
    CNotifyDetialCard detail(nullptr, Record(1), true, 60000);
    Shoot(&detail, "notify_detail_card");
    // The close glyph comes from the resources: drawn by the button, and in the card's own picture
    // where the button rests hidden.
    auto* close = detail.findChild<QWidget*>(QStringLiteral("closeBtn"));
    // grab renders a widget even while it is hidden, so the button need not be hovered first.
    const QImage button = close->grab().toImage();
    // The glyph covers the centre and leaves the corner free; with no glyph both pixels would have
    // the same background.
    EXPECT_NE(button.pixel(button.width() / 2, button.height() / 2), button.pixel(1, 1)) << "close glyph missing";
    const QImage card = detail.grab().toImage();
    const qreal ratio = card.devicePixelRatio();
    // Geometry is in logical pixels but the image is in device pixels, so at a ratio of 1.5 the
    // point 100 lies at pixel 150. The button's geometry is relative to its parent, so this holds
    // while the button sits directly on the card.
    const QPoint glyph = close->geometry().center() * ratio;
    // A point on the same row just inside the button's left edge, where only background is
    // expected.
    const QPoint beside = QPoint(close->geometry().left() + 1, close->geometry().center().y()) * ratio;
    EXPECT_NE(card.pixel(glyph), card.pixel(beside)) << "glyph missing on the card";

    CNotifyPopupCard popup(nullptr, Record(2), CMsgInfo());
    Shoot(&popup, "notify_popup_card");
}

TEST(ShellScreenshots, BannerTipAndWatermark)
{
    QWidget chatArea;
    chatArea.resize(600, 80);
    // The parent is declared first, so the banner is destroyed before it; the other way round the
    // parent would delete a child that lives on the stack.
    CRemindBanner banner(&chatArea);
    banner.SetTipText(QStringLiteral("Quarterly all-hands moves to Friday at 15:00 in the main hall"));
    Shoot(&banner, "remind_banner");

    CTipWnd tip;
    tip.SetIcon(QStringLiteral(":/im_wnd/ic.png"));
    tip.SetText(QStringLiteral("Copied to the clipboard"));
    Shoot(&tip, "tip_wnd");

    QLabel watermark;
    QPixmap pixmap(640, 360);
    // A new pixmap has undefined contents, so it is filled before the watermark is painted over
    // it.
    pixmap.fill(Qt::white);
    CWaterMark().Paint(&pixmap, 640, 360, QStringLiteral("Alice Zhang##alice@example.test"));
    watermark.setPixmap(pixmap);
    Shoot(&watermark, "watermark");
}

TEST(ShellScreenshots, SmallWidgets)
{
    QWidget panel;
    // The id selector keeps the white background to the panel itself; a bare rule would reach the
    // child widgets and change how they look. It matches through the object name set next.
    panel.setStyleSheet(QStringLiteral("QWidget#panel{background:white;}"));
    panel.setObjectName(QStringLiteral("panel"));
    auto* grid = new QGridLayout(&panel);
    int column = 0;
    // Empty, two partial values and full, side by side in columns 0 to 3.
    for (int value : {0, 25, 60, 100}) {
        auto* bar = new ProgressBarRound(&panel);
        bar->setFixedSize(48, 48);
        bar->setValue(value);
        grid->addWidget(bar, 0, column++);
    }
    auto* one = new CButtonType1(&panel);
    one->setText(QStringLiteral("OK"));
    auto* two = new CButtonType2(&panel);
    two->setText(QStringLiteral("Cancel"));
    auto* check = new CCheckBox(&panel);
    check->setText(QStringLiteral("Remember me"));
    check->setChecked(true);
    auto* radio = new CRadioBox(&panel);
    radio->setText(QStringLiteral("Everyone"));
    auto* combo = new CComboBox(&panel);
    combo->addItems({QStringLiteral("Online"), QStringLiteral("Away")});
    auto* blue = new CBlueTextButton(&panel);
    blue->SetText(QStringLiteral("Select all"));
    grid->addWidget(one, 1, 0);
    grid->addWidget(two, 1, 1);
    grid->addWidget(check, 1, 2);
    grid->addWidget(radio, 1, 3);
    // Spans columns 0 and 1, which is why the next widget goes into column 2.
    grid->addWidget(combo, 2, 0, 1, 2);
    grid->addWidget(blue, 2, 2);
    Shoot(&panel, "small_widgets");

    // A plain, a checked and a submenu entry show the three row forms in one picture. Shoot uses
    // show rather than exec, which would block waiting for a choice.
    CMenu menu;
    menu.addAction(QStringLiteral("Refresh organizational structure"));
    auto* checked = menu.addAction(QStringLiteral("Do not disturb"));
    checked->setCheckable(true);
    checked->setChecked(true);
    menu.addMenu(QStringLiteral("More"));
    Shoot(&menu, "menu");
    menu.hide();
}

} // namespace
