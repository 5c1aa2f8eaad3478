/*
 * Exercises the widget helpers against live Qt objects: geometry is compared as exact rectangles
 * and positions, painting by reading pixels back from an in-memory image, and style sheet loading
 * through a file in a temporary directory. The tests share no state, so each builds the widgets,
 * model or file it needs. Screen positions are worked out from the geometry of the screen found at
 * run time, not fixed in advance.
 */
#include "client_utils/gui/elevation.h"
#include "client_utils/gui/widget_helpers.h"

#include "gui_test_support.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace ClientUtils;

namespace {

TEST(CheckBox, RectSitsTenPixelsInAndCentredTowardTheTop)
{
    // The expected y is the row's top plus (height - 16) / 2 in integer division: 100 + (40 - 16)
    // / 2 = 112. A spare odd pixel goes below the box, so height 17 still gives 0.
    const struct {
        QRect row;
        QRect box;
    } cases[] = {
        {{0, 100, 200, 40}, {10, 112, 16, 16}},
        {{5, 0, 200, 15}, {15, 0, 16, 16}}, // (15 - 16) / 2 truncates to 0
        {{0, 20, 100, 16}, {10, 20, 16, 16}},
        {{0, 0, 100, 17}, {10, 0, 16, 16}},
    };
    for (const auto& c : cases) {
        QStyleOptionViewItem option;
        option.rect = c.row;
        EXPECT_EQ(GetCheckBoxRect(option), c.box) << c.row.height();
    }
}

TEST(CheckBox, PaintsTheCheckedOrUncheckedSquareOfThePicture)
{
    QStandardItemModel model(2, 1);
    model.setData(model.index(0, 0), true, kCheckedRole);
    model.setData(model.index(1, 0), false, kCheckedRole);
    for (int row = 0; row < 2; ++row) {
        QImage canvas(40, 40, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 40, 40);
        {
            // The inner scope destroys the painter, which ends painting before the canvas is read.
            QPainter painter(&canvas);
            DrawCheckBox(&painter, option, model.index(row, 0));
        }
        // In a 40 by 40 row the box covers (10, 12) to (25, 27), so (18, 20) lies inside it and
        // (5, 20) to its left.
        EXPECT_EQ(canvas.pixelColor(18, 20), row == 0 ? QColor(Qt::green) : QColor(Qt::red)) << row;
        EXPECT_EQ(canvas.pixelColor(5, 20), QColor(Qt::white));
    }
}

TEST(WindowPlacement, CentresOverAnotherWidgetAndOnTheCursorScreen)
{
    QWidget window;
    window.setGeometry(100, 50, 600, 400);
    QWidget* panel = new QWidget(&window);
    panel->setGeometry(20, 30, 400, 300);
    window.show();

    QWidget dialog;
    dialog.resize(100, 50);
    MoveToParentCenter(&dialog, panel);
    // The panel is a child, so its own position is relative to the window and must be mapped to
    // the screen. The offset is ((400 - 100) / 2, (300 - 50) / 2).
    EXPECT_EQ(dialog.pos(), panel->mapToGlobal(QPoint(150, 125)));

    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // screenAt returns null when the cursor lies on no screen.
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->geometry();
    MoveToCursorScreenCenter(&dialog);
    EXPECT_EQ(dialog.pos(), area.topLeft() + QPoint((area.width() - 100) / 2, (area.height() - 50) / 2));

    QWidget huge;
    // The excess of 201 is odd on purpose: -201 / 2 truncates toward zero to -100, not -101.
    huge.resize(area.width() + 201, area.height() + 100);
    MoveToCursorScreenCenter(&huge);
    EXPECT_EQ(huge.pos(), area.topLeft() + QPoint(-100, -50)); // partly above and left of the corner
}

TEST(StyleSheet, TheWholeFileOrNothing)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/style.qss");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("QWidget { color: red; }\n/* \xe4\xb8\xad */\n");
    file.close();

    QWidget widget;
    LoadStyleSheet(path, &widget);
    EXPECT_EQ(widget.styleSheet(), QString::fromUtf8("QWidget { color: red; }\n/* 中 */\n"));
    // The widget still carries the sheet loaded above, so an empty result shows that a failed load
    // clears it.
    LoadStyleSheet(dir.path() + QStringLiteral("/missing.qss"), &widget);
    EXPECT_TRUE(widget.styleSheet().isEmpty());
}

TEST(StateButton, KnownStatesSetTheirIconOthersOnlyTheSize)
{
    QPushButton button;
    SetStateButtonIcon(1, &button);
    EXPECT_EQ(button.iconSize(), QSize(14, 14));
    ASSERT_FALSE(button.icon().isNull());
    const qint64 online = button.icon().cacheKey();

    // A different size first, so that 14 by 14 below can only come from the second call.
    button.setIconSize(QSize(30, 30));
    SetStateButtonIcon(8, &button);
    EXPECT_EQ(button.iconSize(), QSize(14, 14));
    EXPECT_EQ(button.icon().cacheKey(), online);
}

TEST(UacType, RootIsFullAdministratorsLimitedOthersUser)
{
    // Uid 0 decides before the groups do, and "sudoers" shows that a group must match by its whole
    // name.
    const struct {
        uint uid;
        QStringList groups;
        const char* type;
    } cases[] = {
        {0, {}, "full"},
        {0, {QStringLiteral("users")}, "full"},
        {1000, {QStringLiteral("users"), QStringLiteral("sudo")}, "limited"},
        {1000, {QStringLiteral("wheel")}, "limited"},
        {1000, {QStringLiteral("admin")}, "limited"},
        {1000, {QStringLiteral("users"), QStringLiteral("sudoers")}, "user"},
        {1000, {}, "user"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UacTypeFor(c.uid, c.groups), QString::fromLatin1(c.type)) << c.uid << c.groups.join(',').toStdString();
    }
    // This process starts no remote assistance.
    EXPECT_FALSE(IsRemoteAssistanceRunning());
}

} // namespace
