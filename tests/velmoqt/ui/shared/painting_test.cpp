// The painted widgets: the round progress bar, the shadow effect, the watermark and the banner.

#include "ui/shared/custom_shadow_effect.h"
#include "ui/shared/progress_bar_round.h"
#include "ui/shared/remind_banner.h"
#include "ui/shared/water_mark.h"
#include "widget_test_env.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

using velmo::widget_test::Render;
using velmo::widget_test::ScopedFolderContext;

// Whether the bar's fill shows at a point given as fractions of the side.
bool Filled(const QImage& image, const ProgressBarRound& bar, double fx, double fy)
{
    // The fill uses the palette's highlight colour. Only an exact, opaque match counts, so blended
    // edge pixels are not taken for fill.
    const QColor fill = bar.palette().highlight().color();
    const QColor c = image.pixelColor(int(fx * image.width()), int(fy * image.height()));
    return c.alpha() == 255 && c.rgb() == fill.rgb();
}

TEST(ProgressBarRound, PaintsTheSweepFromItsNullPositionInItsDirection)
{
    struct Case {
        double value;
        bool clockwise;
        bool topRight, topLeft, bottomLeft;
    };
    // The points lie about 0.28 of the side from the centre, inside the disc and clear of the
    // quarter lines, so each stands for its whole quarter.
    const Case cases[] = {
        {25, true, true, false, false},   // twelve to three o'clock
        {25, false, false, true, false},  // twelve to nine o'clock
        {75, true, true, false, true},    // three quarters, the top-left quarter left out
        {0, true, false, false, false},   // no bar at the ends
        {100, true, false, false, false},
    };
    for (const Case& c : cases) {
        ProgressBarRound bar;
        bar.resize(100, 100);
        bar.setBarStyle(ProgressBarRound::BarStyle_Pie);
        bar.setClockWise(c.clockwise);
        bar.setValue(c.value);
        const QImage image = Render(bar);
        EXPECT_EQ(Filled(image, bar, 0.7, 0.3), c.topRight) << c.value << " " << c.clockwise;
        EXPECT_EQ(Filled(image, bar, 0.3, 0.3), c.topLeft) << c.value << " " << c.clockwise;
        EXPECT_EQ(Filled(image, bar, 0.3, 0.7), c.bottomLeft) << c.value << " " << c.clockwise;
        if (c.value == 0 || c.value == 100) {
            EXPECT_EQ(qAlpha(image.pixel(50, 50)), 0) << "a bevel at " << c.value;
        }
    }
}

TEST(ProgressBarRound, TheLineStyleDrawsOnlyTheArc)
{
    ProgressBarRound bar;
    bar.resize(100, 100);
    bar.setBarStyle(ProgressBarRound::BarStyle_Line);
    bar.setDataPenWidth(6);
    bar.setValue(50);
    const QImage image = Render(bar);
    // Half a turn clockwise from the top covers the right side. Two neighbouring points are tried
    // because the outermost pixel may be blended.
    EXPECT_TRUE(Filled(image, bar, 0.99, 0.5) || Filled(image, bar, 0.98, 0.5));
    // Inside the ring but within the sweep: a pie would be filled here.
    EXPECT_FALSE(Filled(image, bar, 0.7, 0.5));
}

TEST(ProgressBarRound, KeepsTheValueInsideAnOrderedRange)
{
    ProgressBarRound bar;
    // Bounds given in reverse are swapped, and the value, still 0, is raised to the new minimum of
    // 5.
    bar.setRange(10, 5);
    EXPECT_DOUBLE_EQ(bar.minValue(), 5);
    EXPECT_DOUBLE_EQ(bar.maxValue(), 10);
    EXPECT_DOUBLE_EQ(bar.value(), 5);

    ProgressBarRound other;
    other.setValue(150);
    // A value out of range is ignored, not clamped to 100.
    EXPECT_DOUBLE_EQ(other.value(), 0);
    // A minimum above the maximum swaps with it: 0..100 becomes 100..200, and the value 0 moves up
    // to 100.
    other.setMinValue(200);
    EXPECT_DOUBLE_EQ(other.minValue(), 100);
    EXPECT_DOUBLE_EQ(other.maxValue(), 200);
    EXPECT_DOUBLE_EQ(other.value(), 100);

    // A 540 degree sweep (range 50..100, value 75) covers the whole disc.
    ProgressBarRound wide;
    wide.resize(100, 100);
    wide.setBarStyle(ProgressBarRound::BarStyle_Pie);
    wide.setRange(50, 100);
    // 540 is 360 * 75 / 50, the value over the width of the range.
    wide.setValue(75);
    const QImage image = Render(wide);
    for (auto [fx, fy] : {std::pair{0.7, 0.3}, {0.3, 0.3}, {0.3, 0.7}, {0.7, 0.7}}) {
        EXPECT_TRUE(Filled(image, wide, fx, fy)) << fx << "," << fy;
    }
}

TEST(ProgressBarRound, FormatFlagsFollowTheFormat)
{
    ProgressBarRound bar;
    EXPECT_EQ(bar.formatFlags(), 2);
    bar.setFormat(QStringLiteral("%v of %m"));
    // The flags are bits: the two placeholders give 1 + 4, and the 2 of the default format is
    // gone.
    EXPECT_EQ(bar.formatFlags(), 5);
    // setProperty returns true only for a property declared in the class, so this also checks the
    // declaration.
    EXPECT_TRUE(bar.setProperty("nullPosition", 0.0));
    EXPECT_DOUBLE_EQ(bar.nullPosition(), 0.0);
}

TEST(CustomShadowEffect, GrowsTheBoundsByBlurAndDistanceAndShadesOutsideTheSource)
{
    CustomShadowEffect effect;
    // The defaults add 14 on every side: 100 + 28 = 128 and 50 + 28 = 78.
    EXPECT_EQ(effect.boundingRectFor(QRectF(0, 0, 100, 50)), QRectF(-14, -14, 128, 78));
    effect.setDistance(0);
    effect.setBlurRadius(0);
    EXPECT_EQ(effect.boundingRectFor(QRectF(0, 0, 100, 50)), QRectF(0, 0, 100, 50));

    // Renders a 40 pixel label in the middle of an 80 pixel host, leaving a 20 pixel margin in
    // which only the shadow can show.
    auto shoot = [](qreal distance, qreal blur) {
        QWidget host;
        host.resize(80, 80);
        auto* label = new QLabel(&host);
        label->setGeometry(20, 20, 40, 40);
        label->setStyleSheet(QStringLiteral("background:#1E83E9;"));
        auto* shadow = new CustomShadowEffect();
        shadow->setDistance(distance);
        shadow->setBlurRadius(blur);
        shadow->setColor(QColor(0, 0, 0, 200));
        // The label takes ownership of the effect, and the host owns the label.
        label->setGraphicsEffect(shadow);
        return Render(host);
    };
    const QImage shaded = shoot(1, 10);
    // Five pixels left of the label, within the 11 that distance 1 and blur 10 add.
    EXPECT_GT(qAlpha(shaded.pixel(15, 40)), 0);
    EXPECT_EQ(shaded.pixelColor(40, 40).rgb(), QColor("#1E83E9").rgb());
    const QImage plain = shoot(0, 0);
    EXPECT_EQ(qAlpha(plain.pixel(15, 40)), 0);
    EXPECT_EQ(plain.pixelColor(40, 40).rgb(), QColor("#1E83E9").rgb());
}

// Must match the font the watermark draws with, since the expected steps are computed from its
// metrics. The letter spacing counts in every advance.
QFont WaterMarkFont()
{
    QFont font;
    font.setFamily(QApplication::font().family());
    font.setPixelSize(12);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
    return font;
}

TEST(CWaterMark, TilesTheRotatedGridOverTheArea)
{
    CWaterMark mark;
    const auto grid = mark.Layout(1920, 1040, QStringLiteral("Alice Zhang##alice@example.test"));
    const QFontMetricsF metrics(WaterMarkFont());
    // Turning the area by 30 degrees gives the numbers here: 1040 sin 30 = 520, 1920 cos 30 + 1040
    // sin 30 = 2182.8 across, and 1920 sin 30 + 1040 cos 30 = 1860.7 down.
    EXPECT_EQ(grid.translateX, -520);
    // The longer line sets the column step, with a gap of 100; the row step is two line heights
    // and the same gap.
    EXPECT_EQ(grid.stepX, int(100 + metrics.horizontalAdvance(QStringLiteral("alice@example.test"))));
    EXPECT_EQ(grid.stepY, int(100 + 2 * metrics.height()));
    // One more than the whole steps, to cover the remainder the integer division drops.
    EXPECT_EQ(grid.columns, 2182 / grid.stepX + 1);
    EXPECT_EQ(grid.rows, 1860 / grid.stepY + 1);
}

// The marks cover the whole area: each quarter of the width holds about as much ink as the others,
// the right quarter too.
TEST(CWaterMark, MarksReachTheRightQuarter)
{
    for (const QSize size : {QSize(640, 360), QSize(1920, 1040), QSize(1280, 720), QSize(800, 1200)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // Starting transparent, any pixel with alpha is ink.
        image.fill(Qt::transparent);
        CWaterMark().Paint(&image, size.width(), size.height(), QStringLiteral("Alice Zhang##alice@example.test"));
        int quarters[4] = {};
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                // Maps x to a quarter 0..3: at width 640, x = 639 gives 2556 / 640 = 3.
                quarters[x * 4 / size.width()] += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
            }
        }
        const int most = *std::max_element(std::begin(quarters), std::end(quarters));
        for (int q = 0; q < 4; ++q) {
            // A third of the fullest quarter is a loose bound, as the slanted marks do not fall
            // evenly.
            EXPECT_GT(quarters[q], most / 3) << "quarter " << q << ": " << quarters[q] << " of " << most;
        }
    }
}

TEST(CWaterMark, SplitsAtTheLastDoubleHashAndFollowsTheLongerLine)
{
    struct Case {
        const char* text;
        const char* line1;
        const char* line2;
    };
    const Case cases[] = {
        {"a##b##c", "a##b", "c"},
        {"no marks", "", ""},
        {"##only the second", "", "only the second"},
        {"only the first##", "only the first", ""},
    };
    const QFontMetricsF metrics(WaterMarkFont());
    for (const Case& c : cases) {
        CWaterMark mark;
        const auto grid = mark.Layout(800, 600, QString::fromUtf8(c.text));
        EXPECT_EQ(grid.line1, QString::fromUtf8(c.line1)) << c.text;
        EXPECT_EQ(grid.line2, QString::fromUtf8(c.line2)) << c.text;
        // Without a separator both lines are empty, wider is 0 and the step is the bare gap of
        // 100.
        const double wider = qMax(metrics.horizontalAdvance(grid.line1), metrics.horizontalAdvance(grid.line2));
        EXPECT_EQ(grid.stepX, int(100 + wider)) << c.text;
    }
}

TEST(CWaterMark, WritesTheImageToTheUsersImageFolder)
{
    ScopedFolderContext folder;
    const CWaterMarkImageInfo info = CWaterMark().CreateImage(600, 400, QStringLiteral("Alice##10086"));
    ASSERT_EQ(info.path, folder.Path("WaterMark.png"));
    EXPECT_TRUE(info.modified.isValid());
    // Read back from disk, so the check covers the saved file and not just the drawing.
    const QImage image(info.path);
    ASSERT_EQ(image.size(), QSize(600, 400));
    int inked = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            inked += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 50);

    // Without "##" nothing is drawn, and the image is still written.
    const CWaterMarkImageInfo blank = CWaterMark().CreateImage(200, 100, QStringLiteral("plain"));
    const QImage empty(blank.path);
    // A null image has no rows, and the loop below would pass without checking a pixel.
    ASSERT_FALSE(empty.isNull());
    for (int y = 0; y < empty.height(); ++y) {
        for (int x = 0; x < empty.width(); ++x) {
            ASSERT_EQ(qAlpha(empty.pixel(x, y)), 0);
        }
    }

    CWaterMark unwritable;
    // The folder does not exist, so the save fails; an empty path and an invalid time report that.
    unwritable.SetImageDir(folder.Path("missing"));
    const CWaterMarkImageInfo failed = unwritable.CreateImage(100, 100, QStringLiteral("a##b"));
    EXPECT_TRUE(failed.path.isEmpty());
    EXPECT_FALSE(failed.modified.isValid());
}

TEST(CRemindBanner, ShowsOneElidedPlainLineAndFollowsItsParent)
{
    QWidget chatArea;
    chatArea.resize(600, 400);
    // Declared after its parent, so it is destroyed first and leaves the parent's children; in the
    // other order the parent would delete a stack object.
    CRemindBanner banner(&chatArea);
    // The parent's width less 10.
    EXPECT_EQ(banner.width(), 590);
    const QString text = QStringLiteral("  <b>Meeting</b> moved\nto Friday, please read the whole announcement before you go  ");
    banner.SetTipText(text);
    auto* tip = banner.findChild<QLabel*>(QStringLiteral("tipLabel"));
    ASSERT_NE(tip, nullptr);
    // As plain text the tags appear literally instead of making the word bold.
    EXPECT_EQ(tip->textFormat(), Qt::PlainText);
    EXPECT_FALSE(tip->text().contains('\n'));
    EXPECT_TRUE(tip->text().startsWith(QStringLiteral("<b>Meeting")));
    EXPECT_TRUE(tip->text().endsWith(QChar(0x2026)));
    EXPECT_LE(tip->fontMetrics().horizontalAdvance(tip->text()), 280);
    // Trimming, joining and eliding affect only the label; the banner keeps the text as given.
    EXPECT_EQ(banner.TipText(), text);

    int clicks = 0;
    QObject::connect(&banner, &CRemindBanner::onClick, [&] { ++clicks; });
    // The click is signalled on release, without a press before it, and only for the left button.
    QTest::mouseRelease(&banner, Qt::RightButton);
    EXPECT_EQ(clicks, 0);
    QTest::mouseRelease(&banner, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    chatArea.resize(800, 400);
    // The parent was never shown, and Qt holds back resize events of such widgets, so the width is
    // read only after a render.
    Render(banner);
    EXPECT_EQ(banner.width(), 790);
}

} // namespace
