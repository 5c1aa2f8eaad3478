// The emoticon window's grid and choice, and the two painted tip widgets.

#include "chat_test_env.h"
#include "data/sys_face_table.h"
#include "ui/chat/widgets/face_wnd.h"
#include "ui/chat/at_tip.h"
#include "ui/chat/widgets/msg_tip_widgets.h"
#include "ui/shared/small_widgets.h"

#include <QGridLayout>
#include <QImage>
#include <QMap>
#include <QSignalSpy>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

using namespace velmo::chat_test;

// How far the mouth's middle sits below its corners: positive in a smile, negative in a frown.
double MouthBend(const QImage& face)
{
    const int c = face.width() / 2;
    double centre = 0;
    double edges = 0;
    int centreCount = 0;
    int edgeCount = 0;
    // Only rows below the middle are read, which keeps the eyes out of the averages. The middle is
    // taken from the width, so the picture is expected to be square.
    for (int y = c + 1; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x) {
            const QRgb p = face.pixel(x, y);
            if (qAlpha(p) < 128 || qRed(p) > 200) { // the yellow face, its orange rim, red and pink
                continue;
            }
            // Five columns around the middle make up the centre, and those four or more away the
            // corners. The column at distance 3 belongs to neither, which keeps the two groups
            // apart.
            if (qAbs(x - c) <= 2) {
                centre += y;
                ++centreCount;
            } else if (qAbs(x - c) >= 4) {
                edges += y;
                ++edgeCount;
            }
        }
    }
    // y grows downwards, so a centre averaging 20 against corners at 17 gives +3, a smile. With
    // either group empty the result is 0, which fails the caller's check.
    return centreCount == 0 || edgeCount == 0 ? 0.0 : centre / centreCount - edges / edgeCount;
}

TEST(CFaceWnd, EmoticonsLookAsTheyAreNamed)
{
    const QMap<QString, int> moods = {{QStringLiteral("Smile"), 1},  {QStringLiteral("Grin"), 1},
                                      {QStringLiteral("Happy"), 1},  {QStringLiteral("Laugh"), 1},
                                      {QStringLiteral("Sob"), -1},   {QStringLiteral("Cry"), -1},
                                      {QStringLiteral("Frown"), -1}, {QStringLiteral("Angry"), -1}};
    int checked = 0;
    for (const SysFaceInfo& face : GetSysFaceList()) {
        const auto it = moods.constFind(face.name);
        // Names without an expected mood are passed over, and so are the animated ones.
        if (it == moods.constEnd() || face.file.endsWith(QLatin1String(".gif"))) {
            continue;
        }
        const QImage image(QStringLiteral(":/sysface/") + face.file);
        ASSERT_FALSE(image.isNull()) << face.file.toStdString();
        const double bend = MouthBend(image.convertToFormat(QImage::Format_ARGB32));
        // The expected sign turns both moods into one test: a frown bending by -2.5 gives -2.5 *
        // -1 = 2.5, above 1. A nearly straight mouth fails either way.
        EXPECT_GT(bend * it.value(), 1.0) << face.name.toStdString() << " bend " << bend;
        ++checked;
    }
    // Without this count, a name missing from the table would go unchecked and the test would
    // still pass.
    EXPECT_EQ(checked, moods.size());
}

TEST(CFaceWnd, OffersStillEmoticonsFourteenToARow)
{
    CFaceWnd wnd;
    QStringList expected;
    for (const SysFaceInfo& face : GetSysFaceList()) {
        if (!face.file.isEmpty() && !face.file.endsWith(QLatin1String(".gif"))) {
            expected << face.file;
        }
    }
    // More than two full rows, so that the position check below also covers a third row.
    ASSERT_GT(expected.size(), 28);
    QGridLayout* grid = wnd.Grid();
    QStringList offered;
    for (int i = 0; i < grid->count(); ++i) {
        int row = 0;
        int column = 0;
        int rowSpan = 0;
        int columnSpan = 0;
        grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        // The layout's item order has to follow reading order: with fourteen columns, item 16 sits
        // in row 1, column 2, and 1 * 14 + 2 = 16.
        EXPECT_EQ(row * CFaceWnd::kColumns + column, i);
        auto* cell = qobject_cast<CSysFaceItem*>(grid->itemAt(i)->widget());
        ASSERT_NE(cell, nullptr);
        offered << cell->SysFace();
    }
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(grid->columnCount(), CFaceWnd::kColumns);
    EXPECT_EQ(wnd.size(), QSize(425, 340));
    EXPECT_FALSE(wnd.isVisible());
}

TEST(CFaceWnd, ChoosingHidesTheWindowBeforeItReports)
{
    CFaceWnd wnd;
    wnd.show();
    // Starts as true, so the test also fails when the signal never comes.
    bool visibleWhenReported = true;
    QString chosen;
    QObject::connect(&wnd, &CFaceWnd::onSysFaceItemClicked, [&](const QString& name) {
        visibleWhenReported = wnd.isVisible();
        chosen = name;
    });
    auto* cell = qobject_cast<CSysFaceItem*>(wnd.Grid()->itemAt(2)->widget());
    ASSERT_NE(cell, nullptr);
    // The release alone makes the choice; no press is sent before it.
    Release(cell, QPoint(5, 5));
    EXPECT_EQ(chosen, QStringLiteral("106_Happy.png"));
    EXPECT_FALSE(visibleWhenReported);
}

TEST(CAtBtn, TheNarrowPillShowsItsArrowOverItsCount)
{
    QWidget parent;
    parent.resize(400, 60);
    for (const QString& count : {QStringLiteral("3"), QStringLiteral("99+")}) {
        CAtBtn button(&parent);
        // The size is fixed before the text is set, and the wider "99+" must then fit into the
        // same pill as "3".
        button.setFixedSize(CAtTip::kWidth, CAtTip::kHeight);
        button.SetText(count);
        const QImage painted = button.grab().toImage();
        EXPECT_EQ(button.width(), CAtTip::kWidth) << "the pill keeps its width";
        // The arrow's box is 14 pixels square, centred, and covers y 6 to 19. The scans for the
        // count start at y 21, so neither reads the other's pixels.
        EXPECT_GT(InkIn(painted, QRect((CAtTip::kWidth - 14) / 2, 6, 14, 14)), 30) << "the arrow on top";
        int blueText = 0;
        for (int x = 2; x < painted.width() - 2; ++x) {
            for (int y = 21; y < painted.height() - 2; ++y) {
                const QColor c = painted.pixelColor(x, y);
                // The thresholds are loose because smoothed text blends its blue with the
                // background.
                blueText += c.blue() > 200 && c.red() < 150 ? 1 : 0;
            }
        }
        EXPECT_GT(blueText, 10) << count.toStdString();
        // Nothing of the count at the pill's side edges: it fits.
        for (int y = 21; y < painted.height() - 2; ++y) {
            for (int x : {0, painted.width() - 1}) {
                const QColor c = painted.pixelColor(x, y);
                EXPECT_FALSE(c.blue() > 200 && c.red() < 150) << count.toStdString() << " at " << x << "," << y;
            }
        }
    }
}

TEST(CNewMsgTipTextWidget, PeerMarkupIsShownAsTextAndTheMentionIsRed)
{
    CNewMsgTipTextWidget tip;
    tip.resize(196, 34);
    tip.SetTipText(QStringLiteral("<img src=\"http://evil.example/x.png\"> hi"), false);
    EXPECT_FALSE(tip.Html().contains(QStringLiteral("<img")));
    EXPECT_TRUE(tip.Html().contains(QStringLiteral("&lt;img src=")));
    // Parsing the markup back must give the peer's text unchanged, which shows that escaping
    // neither lost nor altered a character.
    QTextDocument document;
    document.setHtml(tip.Html());
    EXPECT_EQ(document.toPlainText(), QStringLiteral("<img src=\"http://evil.example/x.png\"> hi"));

    tip.SetTipText(QStringLiteral("see the report"), true);
    EXPECT_EQ(tip.ShownText(), QStringLiteral("[You're mentioned] see the report"));
    EXPECT_EQ(tip.Html(), QStringLiteral("<font color=\"#ff3636\">[You're mentioned] </font>"
                                         "<font color=\"#7f7f7f\">see the report</font>"));
    const QImage first = tip.grab().toImage();
    const QImage second = tip.grab().toImage();
    // Painting must not change the widget's state: a second grab has to match the first pixel for
    // pixel.
    EXPECT_EQ(first, second);
    int red = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QColor c = first.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 120 && c.alpha() > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 10);

    // 300 letters are far more than the tip can show, so the text has to be cut and end in an
    // ellipsis (U+2026).
    const QString longText = QString(300, QLatin1Char('x'));
    tip.SetTipText(longText, false);
    EXPECT_TRUE(tip.ShownText().endsWith(QChar(0x2026)));
    QFont font = QApplication::font();
    font.setPixelSize(12);
    // Measured in the application's font at 12 pixels, with the ellipsis included in the limit.
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(tip.ShownText()), 390);
}

} // namespace
