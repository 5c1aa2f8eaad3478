/*
 * Checks how title bars and their windows keep in step, how the buttons look, where keyboard focus
 * starts and how a frame is fitted to a screen. The bar reports clicks as signals and learns its
 * window's state through an event filter, so the early tests drive those two paths separately.
 * Later tests use whole windows and dialogs, and two helpers from framix_detail are called
 * directly.
 */
#include "win_titlebar.h"

#include "custom_dialog.h"
#include "custom_window.h"
#include "title_bar.h"
#include "window_keeper.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include <QIcon>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(WinTitlebar, MaximizeButtonTogglesBetweenMaximiseAndRestore)
{
    CWinTitlebar bar;
    EXPECT_EQ(bar.titleLabel()->text(), "Velmo");
    EXPECT_EQ(bar.maximizeButton()->objectName(), "maximizeButton");
    EXPECT_EQ(bar.maximizeButton()->property("maximizeProperty").toString(), "maximize");
    // A spy accepts signals only, so these four are signals of the bar that share their names with
    // QWidget functions. Nothing is connected to them here besides the spies.
    QSignalSpy maximized(&bar, &CWinTitlebar::showMaximized);
    QSignalSpy normal(&bar, &CWinTitlebar::showNormal);
    QSignalSpy minimized(&bar, &CWinTitlebar::showMinimized);
    QSignalSpy closed(&bar, &CWinTitlebar::close);

    bar.maximizeButton()->click();
    EXPECT_EQ(maximized.count(), 1);
    EXPECT_TRUE(bar.maximizeButton()->isChecked());
    // The checked state left by the first click decides which signal the second one sends.
    bar.maximizeButton()->click();
    EXPECT_EQ(normal.count(), 1);
    bar.minimizeButton()->click();
    bar.closeButton()->click();
    EXPECT_EQ(minimized.count(), 1);
    EXPECT_EQ(closed.count(), 1);
}

TEST(WinTitlebar, FollowsTheWatchedWindowsZoomAndIcon)
{
    QWidget top;
    CWinTitlebar bar(&top);
    // The bar sees the window's resize and icon events through this filter.
    top.installEventFilter(&bar);
    top.setGeometry(50, 50, 300, 200);
    top.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));

    // The event reports just 300 x 200, yet the button must read "restore": the window's state
    // counts, not its size.
    QResizeEvent topResize(QSize(300, 200), QSize(200, 100));
    QCoreApplication::sendEvent(&top, &topResize);
    EXPECT_TRUE(bar.maximizeButton()->isChecked());
    EXPECT_EQ(bar.maximizeButton()->property("maximizeProperty").toString(), "restore");

    // The bar's own resize follows its window's, so it shows the window's state too.
    QResizeEvent barResize(QSize(300, 30), QSize(200, 30));
    QCoreApplication::sendEvent(&bar, &barResize);
    EXPECT_TRUE(bar.maximizeButton()->isChecked());
    EXPECT_EQ(bar.maximizeButton()->property("maximizeProperty").toString(), "restore");

    // Setting the icon sends the window a change event, which the filter uses to update the bar's
    // picture.
    top.setWindowIcon(QIcon(":/images/300_050.ico"));
    EXPECT_FALSE(bar.titleIcon()->pixmap(Qt::ReturnByValue).isNull());

    bar.setWndTitle("Chats");
    bar.setTitleLabelCenter();
    EXPECT_EQ(bar.titleLabel()->text(), "Chats");
    EXPECT_EQ(bar.titleLabel()->alignment(), Qt::AlignCenter);
}

TEST(WinTitlebar, ShowsTheLibrarysGlyphsUnlessAStyleSheetNamesTheButton)
{
    CWinTitlebar bar;
    for (const QPushButton* button : {bar.minimizeButton(), bar.maximizeButton(), bar.closeButton()}) {
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
    }
    // The application's style sheet is shared by every test in the process, so it is saved here
    // and put back below.
    const QString before = qApp->styleSheet();
    qApp->setStyleSheet("QPushButton#closeButton { border-image: url(:/images/closeBtnWhite_16.png); }");
    // Only the button named in the sheet gives up its glyph; otherwise it would be drawn on top of
    // the sheet's image.
    EXPECT_TRUE(bar.closeButton()->icon().isNull());
    EXPECT_FALSE(bar.minimizeButton()->icon().isNull());
    qApp->setStyleSheet(before);
    // The glyph has to come back once the rule is gone, so the button must react to each style
    // change and not just to the first.
    EXPECT_FALSE(bar.closeButton()->icon().isNull());
}

// Every title bar's buttons look alike: the glyph on the bar's own colour, never a frame or a
// bevel, also once checked (a click checks them) and under the pointer's press.
TEST(TitleBarButtons, AreFlatGlyphsWithoutAFrameInEveryState)
{
    CCustomDialog dialog;
    CWinTitlebar bar;
    // Walks the outermost ring of pixels and compares each with the top-left one. The glyph in the
    // middle is not looked at.
    const auto edgesPlain = [](QPushButton* button) {
        const QImage image = button->grab().toImage();
        const QRgb corner = image.pixel(0, 0);
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, 0) != corner || image.pixel(x, image.height() - 1) != corner) {
                return false;
            }
        }
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(0, y) != corner || image.pixel(image.width() - 1, y) != corner) {
                return false;
            }
        }
        return true;
    };
    // None of these is on screen, and the dialog hides its minimise button, but grab() renders
    // hidden widgets too.
    for (QPushButton* button : {dialog.titleBar()->closeButton(), dialog.titleBar()->minimizeButton(),
                                bar.closeButton(), bar.minimizeButton(), bar.maximizeButton()}) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_FALSE(button->icon().isNull());
        for (const bool checked : {false, true}) {
            // Needed first, because a button that is not checkable ignores setChecked(true).
            button->setCheckable(true);
            button->setChecked(checked);
            EXPECT_TRUE(edgesPlain(button)) << "checked " << checked;
        }
        // Changes the look without emitting a click, so nothing is closed or minimised.
        button->setDown(true);
        EXPECT_TRUE(edgesPlain(button)) << "pressed";
        button->setDown(false);
    }
}

// A window's first keys go where the user types: Space on a focused title-bar button would
// minimise or close the window.
TEST(WindowFocus, StartsWhereTheUserTypesAndNeverOnATitleBarButton)
{
    struct Case {
        const char* name;
        // A factory, so that each window is built inside the loop and freed at the end of its
        // turn.
        std::function<QWidget*()> make;
    };
    const Case cases[] = {
        {"window", [] { return static_cast<QWidget*>(new CCustomWindow); }},
        {"dialog", [] { return static_cast<QWidget*>(new CCustomDialog); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window(c.make());
        QWidget* client = nullptr;
        if (auto* w = qobject_cast<CWinWindow*>(window.get())) {
            client = w->clientWidget();
        } else {
            // Valid because the table holds just two kinds, and the other one was caught by the
            // cast above.
            client = static_cast<CCustomDialog*>(window.get())->clientWidget();
        }
        auto* layout = new QVBoxLayout(client);
        // This button and the next two edits are decoys placed ahead of the real target: one takes
        // no text, one is read-only and one is hidden. A search that took the first focusable
        // child, or the first line edit, would stop at them.
        auto* button = new QPushButton("Apply", client);
        auto* readOnly = new QLineEdit("read only", client);
        readOnly->setReadOnly(true);
        auto* hidden = new QLineEdit(client);
        hidden->hide();
        auto* typing = new QTextEdit(client);
        layout->addWidget(button);
        layout->addWidget(readOnly);
        layout->addWidget(hidden);
        layout->addWidget(typing);
        for (QPushButton* b : window->findChildren<QPushButton*>()) {
            if (b != button) {
                EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->objectName().toStdString();
            }
        }
        // Nothing is visible before show(), so the search has to tell a child that was hidden
        // explicitly from one whose window is not up yet.
        EXPECT_EQ(framix_detail::FirstTypingWidget(window.get()), typing);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // focusWidget() is the window's own record of its focus child, so the check does not
        // depend on the window being active.
        EXPECT_EQ(window->focusWidget(), typing);
    }
    // No typing widget: the focus is left to the window's first control, not a title-bar button.
    CCustomWindow plain;
    EXPECT_EQ(framix_detail::FirstTypingWidget(&plain), nullptr);
}

TEST(WindowFit, InsideTheWorkAreaNoLargerThanIt)
{
    // The size is cut to the area first and the position moved afterwards. For (1100, 600, 400,
    // 300) the furthest allowed origin is 1280 - 400 = 880 and 704 - 300 = 404.
    const QRect work(0, 0, 1280, 704);
    const struct {
        QRect frame;
        QRect fitted;
    } cases[] = {
        {QRect(100, 100, 400, 300), QRect(100, 100, 400, 300)},   // inside: unchanged
        {QRect(120, 0, 1560, 1092), QRect(0, 0, 1280, 704)},      // larger than the screen
        {QRect(200, -40, 400, 300), QRect(200, 0, 400, 300)},     // title bar above the screen
        {QRect(1100, 600, 400, 300), QRect(880, 404, 400, 300)},  // hanging off the right and bottom
        {QRect(-500, 50, 400, 300), QRect(0, 50, 400, 300)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(framix_detail::FittedInto(c.frame, work), c.fitted) << c.frame.x() << "," << c.frame.y();
    }
    // With an empty work area there is nothing to fit into, and the frame comes back unchanged
    // instead of shrinking to nothing.
    EXPECT_EQ(framix_detail::FittedInto(QRect(1, 2, 3, 4), QRect()), QRect(1, 2, 3, 4));
}
