// The photo picker's zoom, placement and hand-out, and the about window.

#include "ui/dialogs/about_wnd.h"
#include "ui/dialogs/avatar/avatar_select_wnd.h"
#include "ui/dialogs/avatar/drag_scroll_area.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "../message_box_answer.h"
#include "settings_test_util.h"

#include <gtest/gtest.h>

namespace {

// Columns coloured by x so a hand-out shows which part of the picture it took.
QPixmap Striped(int width, int height)
{
    // An opaque format, so the colours read back by pixelColor are not blended with any alpha.
    QImage image(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x) {
        // Scaling by 359 keeps the hue inside QColor's 0 to 359 range: at width 1000 the last
        // column, x = 999, gets 358. Pictures wider than 359 repeat a hue over neighbouring
        // columns, so a colour tells the region, not always the exact column.
        const QColor colour = QColor::fromHsv((x * 359) / width, 255, 255);
        for (int y = 0; y < height; ++y) {
            image.setPixelColor(x, y, colour);
        }
    }
    return QPixmap::fromImage(image);
}

// Sends one wheel step to the middle of the target. sendEvent delivers it before returning, so
// callers can check the result on the next line. Tests pass the scroll area's viewport, where a
// real wheel event would land.
void Wheel(QWidget* target, int delta)
{
    const QPoint pos = target->rect().center();
    // The delta goes in as the vertical angle, where 120 is one notch of an ordinary wheel; the
    // pixel delta stays empty.
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// Pointers to widgets that belong to the window, so a View must not be used after its window is
// gone.
struct View {
    QSlider* slider;
    DragScrollArea* area;
    QLabel* header;
};

View Parts(AvatarSelectWnd& wnd)
{
    return {Child<QSlider>(&wnd, "horizontalSlider"), Child<DragScrollArea>(&wnd, "scrollArea"),
            Child<QLabel>(&wnd, "label_header")};
}

} // namespace

TEST(AvatarSelectWnd, FitsZoomsAndCentresTheFirstPicture)
{
    AvatarSelectWnd wnd;
    const View v = Parts(wnd);
    wnd.SetAvatarPixmap(Striped(1000, 800));
    // The shorter side is brought to 280: 800 becomes 280, and 1000 x 0.35 gives 350.
    EXPECT_EQ(wnd.BaseSize(), QSize(350, 280));
    // The slider counts in half pixels of width: 175 stands for the base width of 350, and the
    // maximum of 875 for 1750, five times that.
    EXPECT_EQ(v.slider->minimum(), 175);
    EXPECT_EQ(v.slider->maximum(), 875);
    EXPECT_EQ(v.slider->value(), 175);
    EXPECT_EQ(v.header->pixmap()->size(), QSize(350, 280));
    // Centred in a 280 wide view: (350 - 280) / 2 = 35. The height fits exactly, so there is
    // nothing to scroll vertically.
    EXPECT_EQ(v.area->horizontalScrollBar()->value(), 35);
    EXPECT_EQ(v.area->verticalScrollBar()->value(), 0);

    Wheel(v.area->viewport(), 120);
    // One notch of 120 moves the slider by 240, from 175 to 415. The picture is then 830 wide and
    // 664 high, and stays centred at (830 - 280) / 2 = 275 and (664 - 280) / 2 = 192.
    EXPECT_EQ(v.slider->value(), 415);
    EXPECT_EQ(v.header->pixmap()->size(), QSize(830, 664));
    EXPECT_EQ(v.area->horizontalScrollBar()->value(), 275);
    EXPECT_EQ(v.area->verticalScrollBar()->value(), 192);
    // The wheel stops at the ends of the range.
    for (int i = 0; i < 10; ++i) {
        // From 415 the next notch gives 655 and the one after would give 895, past the maximum of
        // 875; the remaining turns must leave the slider there.
        Wheel(v.area->viewport(), 120);
    }
    EXPECT_EQ(v.slider->value(), 875);
}

TEST(AvatarSelectWnd, PortraitStartValue)
{
    AvatarSelectWnd wnd;
    wnd.SetAvatarPixmap(Striped(600, 900));
    // Here the width is the shorter side: 600 becomes 280 and 900 becomes 420. The slider starts
    // at 233, not at half the base width as it does for the landscape picture.
    EXPECT_EQ(wnd.BaseSize(), QSize(280, 420));
    EXPECT_EQ(Parts(wnd).slider->value(), 233);
    // A null pixmap is ignored, and the earlier picture's size remains.
    wnd.SetAvatarPixmap(QPixmap());
    EXPECT_EQ(wnd.BaseSize(), QSize(280, 420));
}

TEST(AvatarSelectWnd, OkHandsOutTheSquareAtAnyZoom)
{
    AvatarSelectWnd wnd;
    const View v = Parts(wnd);
    QSignalSpy handed(&wnd, &AvatarSelectWnd::onUiUpdateAvatar);
    wnd.SetAvatarPixmap(Striped(1000, 800));
    // The first value equals the one the slider already has, so that pass checks the hand-out
    // straight after loading, with no zoom change in between.
    for (int value : {175, 415, 875}) {
        v.slider->setValue(value);
        wnd._onOk();
        ASSERT_FALSE(handed.isEmpty());
        // takeLast also empties the spy, so the check above proves that each pass emitted a signal
        // of its own.
        EXPECT_EQ(handed.takeLast().at(0).value<QPixmap>().size(), QSize(280, 280)) << value;
    }
    // At the right-most scroll position the hand-out ends with the picture's last column.
    v.slider->setValue(175);
    // At 350 wide the last scroll position is 70, so the square covers columns 70 to 349. Left
    // centred at 35 it would end at column 314, which has another hue.
    v.area->horizontalScrollBar()->setValue(v.area->horizontalScrollBar()->maximum());
    wnd._onOk();
    const QImage taken = handed.takeLast().at(0).value<QPixmap>().toImage();
    const QImage shown = v.header->pixmap()->toImage();
    // Any row would do, since the stripes differ only by x.
    EXPECT_EQ(taken.pixelColor(279, 140), shown.pixelColor(shown.width() - 1, 140));
}

TEST(AvatarSelectWnd, UnreadablePictureKeepsOkDisabledAndSaysWhy)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    // Closing flushes the buffered bytes, so the window reads the bad content and not an empty
    // file.
    file.close();
    const QString good = dir.filePath(QStringLiteral("good.png"));
    ASSERT_TRUE(Striped(400, 300).save(good));

    AvatarSelectWnd wnd;
    QString chosen = broken;
    // The chooser captures the variable by reference, so assigning to chosen decides what the next
    // click on upload picks.
    wnd.SetFileChooser([&chosen] { return chosen; });
    auto* ok = Child<QPushButton>(&wnd, "pushButton_ok");
    Child<QPushButton>(&wnd, "pushButton_upload")->click();
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(Child<QLabel>(&wnd, "label")->text().contains(QStringLiteral("broken.png")));
    EXPECT_TRUE(wnd.BaseSize().isEmpty());

    chosen = good;
    Child<QPushButton>(&wnd, "pushButton_upload")->click();
    EXPECT_TRUE(ok->isEnabled());
    // 300 becomes 280, and 400 x 280 / 300 = 373.3 is rounded up to 374.
    EXPECT_EQ(wnd.BaseSize(), QSize(374, 280));

    // An empty path, as from a chooser that was dismissed, must keep the picture already loaded.
    chosen.clear();
    Child<QPushButton>(&wnd, "pushButton_upload")->click();
    EXPECT_EQ(wnd.BaseSize(), QSize(374, 280));
}

TEST(AvatarSelectWnd, CancelAndTitleBarCloseReportIt)
{
    AvatarSelectWnd wnd;
    QSignalSpy closed(&wnd, &AvatarSelectWnd::onClose);
    wnd.show();
    Child<QPushButton>(&wnd, "pushButton_cancel")->click();
    // Exactly one: Cancel must not report a second time through the window's own closing.
    EXPECT_EQ(closed.count(), 1);
    wnd.show();
    wnd.close();
    EXPECT_EQ(closed.count(), 2);
    // isVisibleTo asks whether the child would show if the window did, so it gives a meaningful
    // answer although the window is closed by now.
    EXPECT_FALSE(Child(&wnd, "horizontalSlider")->isVisibleTo(&wnd));
    EXPECT_FALSE(Child(&wnd, "pushButton_default")->isVisibleTo(&wnd));
}

TEST(CAboutWnd, NewVersionDotHiddenButtonsAndUpdater)
{
    CAboutWnd wnd;
    int started = 0;
    // Replaces the real start of the updater with a counter, so that the clicks below launch
    // nothing.
    wnd.SetUpdateStarter([&started] { ++started; });
    auto* update = Child<QPushButton>(&wnd, "updateBtn");
    auto* dot = Child<QLabel>(&wnd, "newVersionDot");
    EXPECT_FALSE(dot->isVisibleTo(&wnd));
    wnd.SetNewVersionTipVisible(true);
    EXPECT_TRUE(dot->isVisibleTo(&wnd));
    EXPECT_GE(update->width(), 160);
    // An 8 by 8 dot with a gap of 8 to the top and right edges: in a button 160 wide it starts at
    // x = 144 and ends at 152.
    EXPECT_EQ(dot->geometry(), QRect(update->width() - 16, 8, 8, 8));
    EXPECT_FALSE(Child(&wnd, "feedbackBtn")->isVisibleTo(&wnd));
    EXPECT_FALSE(Child(&wnd, "featurebtn")->isVisibleTo(&wnd));
    update->click();
    update->click();
    // Each click starts the updater again; the first one does not block the second.
    EXPECT_EQ(started, 2);
    EXPECT_TRUE(Child<QLabel>(&wnd, "versionLabel")->text().startsWith(QStringLiteral("Build ")));
    EXPECT_TRUE(Child<QLabel>(&wnd, "dwixLabel")->text().startsWith(QStringLiteral("Velmo V")));
    QSignalSpy closing(&wnd, &CAboutWnd::onCloseWnd);
    wnd.show();
    wnd.close();
    EXPECT_EQ(closing.count(), 1);
}

// "Check for updates" centred in its button ends a dot's width clear of the new-version dot, in the test's font
// and in the CJK font the program falls back to, whose Latin letters are wider.
TEST(CAboutWnd, UpdateTextClearOfTheNewVersionDot)
{
    const QFont before = QApplication::font();
    for (const QString family : {before.family(), QStringLiteral("Noto Sans CJK SC")}) {
        // Set before the window is built, so each family is tried on a fresh window.
        QApplication::setFont(QFont(family));
        CAboutWnd wnd;
        wnd.SetNewVersionTipVisible(true);
        auto* update = Child<QPushButton>(&wnd, "updateBtn");
        // Centred text ends at half the sum of button width and text width: 160 and 110 would give
        // 135, and 8 more makes 143, just left of a dot at 144.
        const int textRight = (update->width() + update->fontMetrics().horizontalAdvance(update->text())) / 2;
        EXPECT_LE(textRight + 8, Child<QLabel>(&wnd, "newVersionDot")->x()) << family.toStdString();
    }
    // The font is global to the test program. The check in the loop is an EXPECT, which does not
    // return early, so this line is reached even on failure.
    QApplication::setFont(before);
}

TEST(CAboutWnd, ShowsTheProgramsLogoAndSaysWhenTheUpdaterIsMissing)
{
    QPixmap logo(64, 64);
    logo.fill(QColor(30, 131, 233));
    const QIcon before = QApplication::windowIcon();
    QApplication::setWindowIcon(QIcon(logo));
    CAboutWnd wnd;
    // Restored before the label is read, so the window must have taken the logo while it was being
    // constructed.
    QApplication::setWindowIcon(before);
    const QImage shown = Child<QLabel>(&wnd, "iconLabel")->pixmap(Qt::ReturnByValue).toImage();
    ASSERT_FALSE(shown.isNull());
    // The logo is one solid colour, so scaling it for the label does not change the middle pixel.
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(30, 131, 233));

    // No updater beside the test program: the click says so instead of doing nothing visible.
    MessageBoxAnswer answer(QDialogButtonBox::Ok);
    Child<QPushButton>(&wnd, "updateBtn")->click();
    EXPECT_TRUE(answer.asked);
    EXPECT_TRUE(answer.text.contains(QStringLiteral("update program is not installed"))) << answer.text.toStdString();
}
