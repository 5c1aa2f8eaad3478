#include "win_titlebar.h"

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
    QSignalSpy maximized(&bar, &CWinTitlebar::showMaximized);
    QSignalSpy normal(&bar, &CWinTitlebar::showNormal);
    QSignalSpy minimized(&bar, &CWinTitlebar::showMinimized);
    QSignalSpy closed(&bar, &CWinTitlebar::close);

    bar.maximizeButton()->click();
    EXPECT_EQ(maximized.count(), 1);
    EXPECT_TRUE(bar.maximizeButton()->isChecked());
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
    top.installEventFilter(&bar);
    top.setGeometry(50, 50, 300, 200);
    top.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));

    QResizeEvent topResize(QSize(300, 200), QSize(200, 100));
    QCoreApplication::sendEvent(&top, &topResize);
    EXPECT_TRUE(bar.maximizeButton()->isChecked());
    EXPECT_EQ(bar.maximizeButton()->property("maximizeProperty").toString(), "restore");

    // The bar's own resize follows its window's, so it shows the window's state too.
    QResizeEvent barResize(QSize(300, 30), QSize(200, 30));
    QCoreApplication::sendEvent(&bar, &barResize);
    EXPECT_TRUE(bar.maximizeButton()->isChecked());
    EXPECT_EQ(bar.maximizeButton()->property("maximizeProperty").toString(), "restore");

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
    const QString before = qApp->styleSheet();
    qApp->setStyleSheet("QPushButton#closeButton { border-image: url(:/images/closeBtnWhite_16.png); }");
    EXPECT_TRUE(bar.closeButton()->icon().isNull());
    EXPECT_FALSE(bar.minimizeButton()->icon().isNull());
    qApp->setStyleSheet(before);
    EXPECT_FALSE(bar.closeButton()->icon().isNull());
}
