// The shared small widgets: scroll bars, key chords, menus, buttons, tips and the signature field.

#include "ui/shared/app_translations.h"
#include "ui/shared/popup_menu.h"
#include "ui/shared/scroll_bars.h"
#include "ui/shared/small_widgets.h"
#include "ui/shared/styled_buttons.h"
#include "ui/shared/tip_wnd.h"
#include "widget_test_env.h"
#include "../shown_text.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QMovie>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

using velmo::widget_test::Render;

TEST(SmoothScrollBar, StepsFromItsTargetAndStopsAtTheEnds)
{
    SmoothScrollBar bar;
    bar.setRange(0, 500);
    bar.posTo(100);
    EXPECT_EQ(bar.TargetValue(), 100);

    // A positive step moves towards the start. 100 - 150 would be -50, so the animation ends at 0,
    // while the target stays at 100 because the step overshot.
    bar.scroll(150);
    EXPECT_EQ(bar.Animation()->endValue().toInt(), 0);
    EXPECT_EQ(bar.TargetValue(), 100);
    // Counts from the kept target of 100 and not from the end of the animation: 100 + 50 = 150.
    // This step fits the range, so the target moves along.
    bar.scroll(-50);
    EXPECT_EQ(bar.Animation()->endValue().toInt(), 150);
    EXPECT_EQ(bar.TargetValue(), 150);
    // 150 + 400 is past the maximum, so the animation ends at 500 and the target again stays where
    // it was.
    bar.scroll(-400);
    EXPECT_EQ(bar.Animation()->endValue().toInt(), 500);
    EXPECT_EQ(bar.TargetValue(), 150);
    // Steps add up while the bar is still moving.
    bar.scroll(-10);
    // No event loop runs between the two steps, so the bar has not arrived yet; the target still
    // goes from 150 to 160 and on to 170.
    bar.scroll(-10);
    EXPECT_EQ(bar.TargetValue(), 170);
}

TEST(ScrollBars, ANegativeOrEmptyRangeHidesThem)
{
    SmoothScrollBar smooth;
    CScrollbar overlay(Qt::Vertical);
    EXPECT_TRUE(overlay.isHidden());
    // A change of value brings the overlay bar into view, so that the hiding checked below can
    // only come from the range.
    overlay._onValueChanged(0);
    EXPECT_FALSE(overlay.isHidden());
    // The maximum of 0 leaves nothing to scroll; both bars fall back to 0..0 and do not keep the
    // minimum of 5.
    smooth._onRangeChanged(5, 0);
    overlay._onRangeChanged(5, 0);
    for (QScrollBar* bar : {static_cast<QScrollBar*>(&smooth), static_cast<QScrollBar*>(&overlay)}) {
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), 0);
        EXPECT_TRUE(bar->isHidden());
    }
    // The minimum passed in is not taken over: 3..40 becomes 0..40.
    overlay._onRangeChanged(3, 40);
    EXPECT_EQ(overlay.minimum(), 0);
    EXPECT_EQ(overlay.maximum(), 40);
    // The page step follows the length of the bar itself.
    EXPECT_EQ(overlay.pageStep(), overlay.height());
}

TEST(CKeySequenceEdit, HoldsOneChordAtATime)
{
    // Qt starts a new recording after the edit's sequence was set, so each chord replaces the last.
    CKeySequenceEdit edit;
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit.keySequence(), QKeySequence(Qt::CTRL | Qt::Key_A));
    QTest::keyClick(&edit, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    // A second chord added to the first would give a count of 2.
    EXPECT_EQ(edit.keySequence().count(), 1);
    EXPECT_EQ(edit.keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
}

TEST(CPopupMenu, OpensCentredAboveItsAnchor)
{
    QWidget window;
    // Away from the screen's top left corner, so the menu has room above and beside its anchor.
    window.move(480, 290);
    window.resize(200, 100);
    auto* anchor = new QWidget(&window);
    anchor->setGeometry(20, 10, 30, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Read only after the window is exposed, when its place on the screen is settled.
    const QPoint global = window.mapToGlobal(QPoint(20, 10));

    CPopupMenu menu(anchor);
    menu.addAction(QStringLiteral("Send messages"));
    menu.setFixedWidth(140);
    menu.show();
    // The anchor is 30 wide and the menu 140, so the menu starts 55 to the left of the anchor. Its
    // lower edge ends 10 below the anchor's top, halfway down the anchor's 20 pixels.
    EXPECT_EQ(menu.pos(), QPoint(global.x() + (30 - 140) / 2, global.y() - menu.height() + 10));
    EXPECT_EQ(menu.minimumHeight(), 40);
    EXPECT_TRUE(menu.testAttribute(Qt::WA_TranslucentBackground));
    menu.hide();

    CMenu plain;
    plain.SetRedDotVisible(true);
    // Hiding the dot keeps its widget, so it can still be looked at afterwards.
    plain.SetRedDotVisible(false);
    ASSERT_NE(plain.RedDot(), nullptr);
    EXPECT_TRUE(plain.RedDot()->isHidden());
}

TEST(CBlueTextButton, IsAsWideAsItsTextPlusThePadding)
{
    CBlueTextButton button;
    QFont font = QApplication::font();
    // The expected width is measured in the 13 pixel font that the button starts with.
    font.setPixelSize(13);
    const int textWidth = QFontMetrics(font).horizontalAdvance(QStringLiteral("Select all"));
    button.SetText(QStringLiteral("Select all"));
    EXPECT_EQ(button.width(), textWidth + 40);
    // A negative padding is ignored and the default stays, 20 on each side.
    button.SetPadding(-3);
    EXPECT_EQ(button.width(), textWidth + 40);
    button.SetPadding(5);
    EXPECT_EQ(button.width(), textWidth + 10);
    // A new font size alone does not change the width, which still fits the text as measured in 13
    // pixels.
    button.SetFontPixelSize(20);
    EXPECT_EQ(button.width(), textWidth + 10);
    EXPECT_TRUE(button.isCheckable());
}

// Whether each path the widgets name is in the resources is checked over all the sources at once
// (resource_paths_test.cpp); here, that the primary button's style sheet is the one it loads.
TEST(CButtonType1, TakesTheBlueOfItsStyleSheet)
{
    CButtonType1 primary;
    EXPECT_TRUE(primary.styleSheet().contains(QStringLiteral("#1E83E9")));
}

TEST(CSettingAvatarLabel, ShowsTheBandAndAnswersClicksOnlyWhileChangeable)
{
    CSettingAvatarLabel label;
    label.resize(80, 80);
    QSignalSpy clicked(&label, &CSettingAvatarLabel::onUiChangeSelfAvatar);
    // The label has no picture, so anything painted at (40, 70), near its lower edge, belongs to
    // the band.
    EXPECT_GT(qAlpha(Render(label).pixel(40, 70)), 0);
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(clicked.count(), 1);

    label.SetModifyEnable(false);
    EXPECT_EQ(qAlpha(Render(label).pixel(40, 70)), 0);
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(40, 40));
    // The count is still 1, so the click on the locked label emitted nothing.
    EXPECT_EQ(clicked.count(), 1);
}

TEST(CTipWnd, SizesItselfToItsText)
{
    CTipWnd tip;
    // The ending .gif alone decides that a movie is made; the name need not lead to an existing
    // file.
    tip.SetIcon(QStringLiteral("whatever.gif"));
    ASSERT_NE(tip.LoadingMovie(), nullptr);
    EXPECT_EQ(tip.IconWidth(), 16);

    QFont line = QApplication::font();
    line.setPixelSize(14);
    const QRect bounds = QFontMetrics(line).boundingRect(QStringLiteral("Copied"));
    tip.SetText(QStringLiteral("Copied"));
    EXPECT_EQ(tip.height(), bounds.height() + 9);
    // Only a lower bound, since the width may grow beyond the text, the movie's 16 pixels and the
    // fixed 25 beside them.
    EXPECT_GE(tip.width(), bounds.width() + 16 + 5 + 20);

    CTipWnd upper;
    // The ending is compared with case, so .GIF is not treated as a movie.
    upper.SetIcon(QStringLiteral(":/im_wnd/LOADING.GIF"));
    EXPECT_EQ(upper.LoadingMovie(), nullptr);
    upper.SetIcon(QStringLiteral(":/im_wnd/ic.png"));
    EXPECT_EQ(upper.IconWidth(), 30);
    // The second argument limits the width of the text: at 150 the sentence wraps, so the tip
    // grows taller than the one for a single line.
    upper.SetText(QStringLiteral("A longer text that has to wrap over more than one line in the tip"), 150);
    EXPECT_LE(upper.TextEdit()->width(), 150);
    EXPECT_GT(upper.height(), bounds.height() + 9);
    EXPECT_EQ(upper.TextEdit()->toPlainText(), QStringLiteral("A longer text that has to wrap over more than one line in the tip"));
}

// A toast shows its whole text on its one line, in every language: the offline tip in Traditional
// Chinese was cut at its edge where the tip measured the text with another font than it draws.
TEST(CTipWnd, AToastShowsItsWholeTextOnOneLineInEveryLanguage)
{
    QWidget over;
    over.resize(900, 500);
    over.show();
    for (const char* text : {"Cannot send: you are offline.", "发送失败，你已离线！", "傳送失敗，你已離線！",
                             "Failed to send: the session no longer exists", "Save success"}) {
        const QString shown = QString::fromUtf8(text);
        CTipWnd* tip = ShowToast(&over, shown, QStringLiteral(":/common_res/10000_001.png"), 0);
        ASSERT_NE(tip, nullptr);
        QTextEdit* edit = tip->TextEdit();
        // Lets pending layout and resize events run before anything is measured.
        QCoreApplication::processEvents();
        const QTextLayout* layout = edit->document()->firstBlock().layout();
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->lineCount(), 1) << text;
        // The ideal width is what the text needs without wrapping. If it were greater than the
        // viewport, the end of the line would be cut off.
        EXPECT_LE(edit->document()->idealWidth(), edit->viewport()->width()) << text;
        // Document heights are fractional while the viewport's is whole, hence the half pixel of
        // tolerance.
        EXPECT_LE(edit->document()->size().height(), edit->viewport()->height() + 0.5) << text;
        // The edit's geometry is relative to its parent, so it is moved into the tip's coordinates
        // before it is compared with the tip's area.
        EXPECT_TRUE(QRect(QPoint(0, 0), tip->size()).contains(edit->geometry().translated(
            edit->parentWidget()->mapTo(tip, QPoint(0, 0))))) << text;
        // Removed at once, so that the next text gets a window of its own with no earlier toast
        // left over.
        delete tip;
    }
}

TEST(CSignLineEdit, CommitsAChangedSignatureOnceWhenLeft)
{
    QWidget window;
    auto* edit = new CSignLineEdit(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    edit->resize(200, 24);
    edit->SetSign(QStringLiteral("Out of office"));
    window.show();
    // Focus changes reach the widgets only in an active window, and the signature field commits on
    // losing focus.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QSignalSpy done(edit, &CSignLineEdit::editMySignDone);

    // Entering and leaving without a change must not emit anything.
    edit->setFocus();
    other->setFocus();
    EXPECT_EQ(done.count(), 0);

    edit->setFocus();
    edit->setText(QStringLiteral("In the lab"));
    // Return takes the focus away and the text is committed once, although both the key and the
    // loss of focus could lead to it.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(edit->hasFocus());
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.at(0).at(0).toString(), QStringLiteral("In the lab"));
    EXPECT_EQ(edit->Sign(), QStringLiteral("In the lab"));

    // A long signature rests elided and comes back whole for editing.
    edit->SetSign(QString(200, 'x'));
    // 200 letters do not fit a field 200 pixels wide, so the text at rest ends in an ellipsis.
    EXPECT_TRUE(edit->text().endsWith(QChar(0x2026)));
    edit->setFocus();
    EXPECT_EQ(edit->text(), QString(200, 'x'));
    // Leaving puts the elided form back. If that were compared with the signature as typed text,
    // it would count as a change and be emitted.
    other->setFocus();
    EXPECT_EQ(done.count(), 1);
}

TEST(MoveableWidget, DragsTheWindowUnlessMaximisedAndToggles)
{
    QWidget window;
    window.resize(300, 200);
    window.move(100, 100);
    auto* handle = new MoveableWidget(&window);
    handle->setGeometry(0, 0, 300, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint start = window.pos();
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 10));
    // Made by hand so that the left button is reported as held during the move. From the press at
    // (10, 10) to (40, 30) the window has to follow by (30, 20).
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(window.pos(), start + QPoint(30, 20));

    int toggles = 0;
    QObject::connect(handle, &MoveableWidget::onToggleMaximized, [&] { ++toggles; });
    QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(toggles, 1);
}

// The multi-select bar's buttons side by side: icons on one line and captions starting on one line,
// whether a caption takes one line or two and whatever size a menu's logo has.
TEST(CCustomMenuToolButton, ABarsIconsAndCaptionsStandInLine)
{
    // One picture for all: only the captions differ, one line or two.
    const QString icon = QStringLiteral(":/multiselectforwardmsg/17000_113.png");
    const struct {
        const char* caption;
    } buttons[] = {{"Forward one by one"}, {"Delete"}, {"Share to wiki"}};
    // The first row with ink from the top, and the first below the icon's room: the icon's and the
    // caption's tops as painted.
    const auto firstInk = [](const QImage& image, int from, int to) {
        for (int y = from; y < to; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 60 && QColor(image.pixel(x, y)).lightness() < 230) {
                    return y;
                }
            }
        }
        return -1;
    };
    QList<int> iconTops;
    QList<int> captionTops;
    for (const auto& b : buttons) {
        QWidget bar;
        auto* button = new CCustomMenuToolButton(&bar);
        button->SetIconUrl(icon);
        button->SetMenuText(QString::fromLatin1(b.caption));
        bar.resize(button->size());
        QImage image(button->size(), QImage::Format_ARGB32);
        // On a transparent ground only what the button itself paints can be found as ink.
        image.fill(Qt::transparent);
        button->render(&image);
        iconTops << firstInk(image, 0, CCustomMenuToolButton::kIconRoom);
        captionTops << firstInk(image, CCustomMenuToolButton::kIconRoom, image.height());
    }
    // Each button is compared with the first one. The few pixels of tolerance allow for glyphs of
    // different heights, such as captions that begin with different letters.
    for (int i = 1; i < iconTops.size(); ++i) {
        EXPECT_NEAR(iconTops[i], iconTops[0], 3) << buttons[i].caption << ": its icon out of line";
        EXPECT_NEAR(captionTops[i], captionTops[0], 2) << buttons[i].caption << ": its caption out of line";
    }
    // If no caption were painted at all, every top would be -1 and the comparisons above would
    // still agree.
    EXPECT_GE(captionTops[0], 0);
}

TEST(CCustomMenuToolButton, WrapsItsCaptionAtWordsWithinItsWidthAndShowsServerTextsAsTheyStand)
{
    CCustomMenuToolButton button;
    EXPECT_EQ(button.size(), QSize(76, 100));
    // The caption has the button's 76 pixels less the margin on both sides.
    const int width = button.width() - 2 * CCustomMenuToolButton::kCaptionMargin;
    const struct {
        QString text;
        QString tip;
        bool whole; // every word shown
    } cases[] = {
        {QStringLiteral("Leave"), QStringLiteral("Leave"), true},
        {QStringLiteral("Forward one by one"), QStringLiteral("Forward one by one"), true},
        {QStringLiteral("Combine and forward"), QStringLiteral("Combine and forward"), true},
        {QStringLiteral("逐条转发"), QStringLiteral("逐条转发"), true},
        {QStringLiteral("Expense reports and travel requests of the whole department"),
         QStringLiteral("Expense reports and travel requests of the whole department"), false},
        {QStringLiteral("<b>Bold</b> menu"), QStringLiteral("<b>Bold</b> menu"), false},
    };
    for (const auto& c : cases) {
        button.SetMenuText(c.text);
        const QStringList lines = button.text().split(QLatin1Char('\n'));
        EXPECT_LE(lines.size(), CCustomMenuToolButton::kMaxCaptionLines) << c.text.toStdString();
        // Never below the button's edge, whatever the font's line spacing.
        EXPECT_LE(CCustomMenuToolButton::kIconRoom + lines.size() * button.fontMetrics().lineSpacing(), button.height())
            << c.text.toStdString();
        for (const QString& line : lines) {
            EXPECT_LE(button.fontMetrics().horizontalAdvance(line), width) << line.toStdString();
        }
        if (c.whole) {
            // Lines joined by blanks must give the text back, so breaks replace blanks and never
            // split a word. The Chinese caption has no blanks and therefore has to stay on one
            // line.
            EXPECT_EQ(lines.join(QLatin1Char(' ')), c.text);
        } else {
            // The tags count as plain characters, so even the short bold caption gets too long and
            // is elided.
            EXPECT_TRUE(button.text().contains(QChar(0x2026))) << button.text().toStdString();
        }
        // The tip carries the whole text even where the caption is cut, with the tags shown as
        // characters.
        EXPECT_EQ(ShownToolTip(button.toolTip()), c.tip);
    }
    // A font of tall lines leaves room for two lines under the icon: the rest of the words go into the
    // second, elided.
    const QFontMetrics metrics = button.fontMetrics();
    // The width of "three" holds "one" but not "one two", so the first line breaks after one word
    // and the other five share the last line.
    const QStringList two = CCustomMenuToolButton::CaptionLines(QStringLiteral("one two three four five six"), metrics,
                                                                metrics.horizontalAdvance(QStringLiteral("three")), 2);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two.first(), QStringLiteral("one"));
    EXPECT_TRUE(two.last().endsWith(QChar(0x2026))) << two.last().toStdString();
    button.SetIconUrl(QStringLiteral(":/im_wnd/ic.png"));
    // The icon is handed over through the style sheet as a property, so the path shows up there.
    EXPECT_TRUE(button.styleSheet().contains(QStringLiteral("qproperty-icon: url(:/im_wnd/ic.png)")));
}

TEST(CLoadingTip, RunsItsMovieOnlyBetweenStartAndStop)
{
    QWidget page;
    page.resize(400, 300);
    auto* tip = new CLoadingTip(&page);
    // The tip takes over the size of its parent and stays hidden until it is started.
    EXPECT_EQ(tip->size(), QSize(400, 300));
    ASSERT_NE(tip->Movie(), nullptr);
    EXPECT_TRUE(tip->isHidden());
    tip->Start();
    EXPECT_FALSE(tip->isHidden());
    EXPECT_EQ(tip->Movie()->state(), QMovie::Running);
    tip->Stop();
    EXPECT_TRUE(tip->isHidden());
    EXPECT_EQ(tip->Movie()->state(), QMovie::NotRunning);

    // Without a parent there is no movie, and Start and Stop still have to show and hide the tip.
    CLoadingTip alone;
    EXPECT_EQ(alone.Movie(), nullptr);
    alone.Start();
    EXPECT_FALSE(alone.isHidden());
    alone.Stop();
    EXPECT_TRUE(alone.isHidden());
}

// The tips translate in their own contexts (a class without its meta-object would look its texts
// up under its base class and show them untranslated).
TEST(CTipWnd, TipsTranslateTheirTextsInTheirOwnContext)
{
    // Installed before the tips are built, so that the translation is in place when they set their
    // texts.
    AppTranslations::Install("zh-cn");
    CLoadingTip loading;
    CTipWnd tip;
    EXPECT_EQ(loading.windowTitle(), QString::fromUtf8("未读"));
    EXPECT_EQ(tip.windowTitle(), QString::fromUtf8("未读"));
    // Switches away from Chinese, so that tests running later in the same process do not meet its
    // texts.
    AppTranslations::Install("xx");
}

TEST(CClickableLabel, ClicksCountOnlyForTheLeftButtonInside)
{
    CSysFaceItem face;
    face.SetSysFace(QStringLiteral("smile"));
    QSignalSpy faces(&face, &CSysFaceItem::onSysFaceClicked);
    QTest::mouseClick(&face, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseClick(&face, Qt::LeftButton, {}, QPoint(5, 5));
    // A release at (50, 50) counts as outside the item. Of the three actions only the left click
    // at (5, 5) is reported, with the name of the face.
    QTest::mouseRelease(&face, Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_EQ(faces.count(), 1);
    EXPECT_EQ(faces.at(0).at(0).toString(), QStringLiteral("smile"));
}

} // namespace
