// The tray's flashing, clicks and hover check, and the unread-session popup's rows, heights and
// painting, fed as the recent-session list would feed them (offscreen).

#include "ui/tray/mini_sess_controller.h"
#include "ui/tray/tray_controller.h"
#include "ui/tray/mini_sess_wnd.h"
#include "ui/shared/popup_menu.h"
#include "ui/shared/small_widgets.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

RecentSessShowInfo Row(const QString& id, int32_t sessType, int32_t unread, qint64 time = 1000)
{
    RecentSessShowInfo row;
    row.sessionId = id;
    row.sessType = sessType;
    row.unreadCount = unread;
    row.time = time;
    row.title = id;
    row.lastMsgText = QStringLiteral("hello");
    return row;
}

class TrayAndPopup : public ::testing::Test {
protected:
    void SetUp() override
    {
        tray = std::make_shared<CTrayController>();
        popup = std::make_shared<CMiniSessController>();
        tray->SetMiniSessController(popup);
        tray->SetAccountSource([] { return QStringLiteral("alice"); });
        tray->SetCursorSource([this] { return cursor; });
        tray->SetIconGeometrySource([this] { return iconGeometry; });
        popup->SetOpenSession([this](const QString& id) { opened.append(id); });
        tray->Init(nullptr, nullptr);
        popup->Init(nullptr);
        tray->_onLoginDone(55);
    }

    std::shared_ptr<CTrayController> tray;
    std::shared_ptr<CMiniSessController> popup;
    QPoint cursor;
    // A host that tells where the icon is, unless a test says otherwise.
    QRect iconGeometry = QRect(1000, 1050, 16, 16);
    QStringList opened;
};

TEST_F(TrayAndPopup, FlashesForAnUnreadMessageButNotForSystemMutedReadOrEmptyUpdates)
{
    struct Case {
        const char* name;
        RecentSessShowInfo info;
        int32_t updateType;
        bool flashes;
    };
    RecentSessShowInfo muted = Row("u1", 0, 2);
    muted.noDisturb = true;
    const Case cases[] = {
        {"system", Row("system-1", 3, 2), 0, false},
        {"muted", muted, 0, false},
        {"read notice", Row("u1", 0, 2), 11, false},
        {"nothing unread", Row("u1", 0, 0), 0, false},
        {"chat", Row("u1", 0, 1), 0, true},
        {"group", Row("g1", 1, 5), 3, true},
        {"broadcast", Row("broadcast-1", 2, 1), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        tray->_onOneRecentSessUpdateDone(c.info.sessionId, c.updateType, c.info);
        EXPECT_EQ(tray->IsFlashing(), c.flashes);
        EXPECT_EQ(tray->IsHoverCheckRunning(), c.flashes);
    }
}

TEST_F(TrayAndPopup, TheBroadcastLastOpenedFromThePopupFlashesOnlyOnceItsTimeChanges)
{
    popup->ShowWnd();
    popup->_onRefreshUnreadList({Row("broadcast-1", 2, 1, 5000), Row("u1", 0, 1)});
    popup->_onMiniSessListItemDbClick(popup->GetWnd()->GetListView()->GetModel()->index(0, 0));
    EXPECT_EQ(opened, QStringList{"broadcast-1"});
    EXPECT_EQ(popup->GetLastOpenedBroadcast().sessionId, "broadcast-1");
    EXPECT_EQ(popup->GetLastOpenedBroadcast().time, 5000);

    tray->_onOneRecentSessUpdateDone("broadcast-1", 0, Row("broadcast-1", 2, 1, 5000));
    EXPECT_FALSE(tray->IsFlashing());
    tray->_onOneRecentSessUpdateDone("broadcast-1", 0, Row("broadcast-1", 2, 2, 6000));
    EXPECT_TRUE(tray->IsFlashing());
}

TEST_F(TrayAndPopup, FlashTicksAlternateTheBlankImageAndStopFlashCancels)
{
    tray->_onOneRecentSessUpdateDone("u1", 0, Row("u1", 0, 1));
    tray->_onTrayFlash();
    EXPECT_EQ(tray->ShownImage(), CTrayController::kBlankIcon);
    tray->_onTrayFlash();
    EXPECT_EQ(tray->ShownImage(), CTrayController::kNormalIcon);
    tray->_onTrayFlash();
    EXPECT_EQ(tray->ShownImage(), CTrayController::kBlankIcon);

    tray->StopFlash();
    EXPECT_FALSE(tray->IsFlashing());
    EXPECT_TRUE(tray->IsFlashCancelled());
    EXPECT_FALSE(tray->IsHoverCheckRunning());
    EXPECT_EQ(tray->ShownImage(), CTrayController::kNormalIcon);

    // Cancelled: a refreshed list does not flash again, a new message does.
    tray->_onRefreshUnreadList({Row("u1", 0, 1)});
    EXPECT_FALSE(tray->IsFlashing());
    tray->_onOneRecentSessUpdateDone("u1", 0, Row("u1", 0, 2));
    EXPECT_TRUE(tray->IsFlashing());
    EXPECT_FALSE(tray->IsFlashCancelled());

    // An empty list ends the flash without cancelling it.
    tray->_onRefreshUnreadList({});
    EXPECT_FALSE(tray->IsFlashing());
    EXPECT_FALSE(tray->IsFlashCancelled());
    // Stopping when nothing flashes changes nothing.
    tray->StopFlash();
    EXPECT_FALSE(tray->IsFlashCancelled());
}

TEST_F(TrayAndPopup, AClickOpensTheFirstWaitingSessionAndKeepsReachedBroadcastAndSystemOut)
{
    QSignalSpy clicked(tray.get(), &CTrayController::onTrayClicked);
    tray->_onIconActivated(QSystemTrayIcon::Trigger);
    tray->_onIconActivated(QSystemTrayIcon::Context);
    tray->_onIconActivated(QSystemTrayIcon::DoubleClick);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), QString());

    // Reached through the tray: the broadcast with 3 and the system session with 4.
    tray->_onRefreshUnreadList({Row("broadcast-1", 2, 3)});
    tray->_onIconActivated(QSystemTrayIcon::Trigger);
    tray->_onRefreshUnreadList({Row("system-1", 3, 4)});
    tray->_onIconActivated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(clicked.at(1).at(0).toString(), "broadcast-1");
    EXPECT_EQ(clicked.at(2).at(0).toString(), "system-1");

    // Both taken out in one refresh (the two removals), a changed count stays in.
    tray->_onRefreshUnreadList({Row("system-1", 3, 4), Row("broadcast-1", 2, 3), Row("u1", 0, 1)});
    ASSERT_EQ(tray->UnreadList().size(), 1);
    EXPECT_EQ(tray->UnreadList().at(0).sessionId, "u1");
    tray->_onRefreshUnreadList({Row("broadcast-1", 2, 4), Row("system-1", 3, 4)});
    ASSERT_EQ(tray->UnreadList().size(), 1);
    EXPECT_EQ(tray->UnreadList().at(0).sessionId, "broadcast-1");
    // Only two removals: a third matching entry stays.
    tray->_onRefreshUnreadList({Row("broadcast-1", 2, 3), Row("system-1", 3, 4), Row("broadcast-2", 2, 3)});
    ASSERT_EQ(tray->UnreadList().size(), 1);
    EXPECT_EQ(tray->UnreadList().at(0).sessionId, "broadcast-2");
}

TEST_F(TrayAndPopup, OneMenuForEverySignIn)
{
    CMenu* menu = tray->GetTrayMenu();
    ASSERT_NE(menu, nullptr);
    tray->_onLoginDone(55);
    EXPECT_EQ(tray->GetTrayMenu(), menu);
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions().at(0)->text(), CTrayController::tr("&Open"));
    EXPECT_EQ(menu->actions().at(1)->text(), CTrayController::tr("&Unread messages"));
    EXPECT_EQ(menu->actions().at(2)->text(), CTrayController::tr("&Exit"));
    EXPECT_TRUE(tray->GetTrayIcon()->toolTip().endsWith("alice"));

    int exits = 0;
    tray->SetExitHandler([&exits] { ++exits; });
    menu->actions().at(2)->trigger();
    EXPECT_EQ(exits, 1);
}

// StatusNotifierItem hosts tell no geometry: resting on the icon cannot open the popup, so a
// click on the icon, or "Unread messages" in its menu, opens it near the pointer.
TEST_F(TrayAndPopup, WithoutTheIconsGeometryAClickOrTheMenuOpensThePopupAtThePointer)
{
    iconGeometry = QRect();
    cursor = QPoint(400, 450);
    QSignalSpy clicked(tray.get(), &CTrayController::onTrayClicked);
    CMenu* menu = tray->GetTrayMenu();
    QAction* unread = menu->actions().at(1);
    emit menu->aboutToShow();
    EXPECT_FALSE(unread->isVisible()); // nothing waits

    const RecentSessShowInfoList waiting{Row("u1", 0, 2), Row("g1", 1, 1)};
    popup->_onRefreshUnreadList(waiting);
    tray->_onRefreshUnreadList(waiting);
    ASSERT_TRUE(tray->IsFlashing());
    tray->_checkMousePos(); // resting gives nothing to go on
    EXPECT_FALSE(popup->IsShown());

    tray->_onIconActivated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(clicked.count(), 0);
    ASSERT_TRUE(popup->IsShown());
    CMiniSessWnd* wnd = popup->GetWnd();
    ASSERT_NE(wnd, nullptr);
    EXPECT_TRUE(wnd->isVisible());
    // Above the pointer, clear of it by the gap the icon's menu needs, on the screen.
    EXPECT_EQ(wnd->y() + wnd->height(), cursor.y() - CMiniSessController::kPopupGap);
    EXPECT_LE(qAbs(wnd->x() + wnd->width() / 2 - cursor.x()), 1);
    tray->_onIconActivated(QSystemTrayIcon::Trigger); // a second click puts it away
    EXPECT_FALSE(popup->IsShown());

    emit menu->aboutToShow();
    EXPECT_TRUE(unread->isVisible());
    unread->trigger();
    EXPECT_TRUE(popup->IsShown());
    // "Cancel the flashing" is reachable there.
    wnd->StopFlashButton()->click();
    EXPECT_FALSE(tray->IsFlashing());
    EXPECT_FALSE(popup->IsShown());
    emit menu->aboutToShow();
    EXPECT_FALSE(unread->isVisible());
}

// The icon's menu opens where the popup stands: the popup goes while the menu shows, and comes back
// when the pointer rests on the icon once the menu is gone.
TEST_F(TrayAndPopup, TheIconsMenuPutsThePopupAway)
{
    const RecentSessShowInfoList waiting{Row("u1", 0, 2)};
    popup->_onRefreshUnreadList(waiting);
    tray->_onRefreshUnreadList(waiting);
    ASSERT_TRUE(tray->IsFlashing());
    cursor = iconGeometry.center();
    tray->_checkMousePos();
    ASSERT_TRUE(popup->IsShown());
    emit tray->GetTrayMenu()->aboutToShow();
    EXPECT_FALSE(popup->IsShown());
    EXPECT_FALSE(popup->GetWnd()->isVisible());
    tray->_checkMousePos();
    EXPECT_TRUE(popup->IsShown());
}

TEST(PopupPlace, NearTheScreensTopItOpensBelow)
{
    const QRect screen(0, 0, 1920, 1040);
    EXPECT_EQ(CMiniSessController::PopupPosition(QRect(1000, 10, 1, 1), QSize(310, 190), screen),
              QPoint(845, 11 + CMiniSessController::kPopupGap));
}

TEST(TrayTooltip, AnAccountThatLooksLikeMarkupIsShownAsItIs)
{
    CTrayController tray;
    tray.SetAccountSource([] { return QStringLiteral("<b>bob</b>"); });
    tray._onLoginDone(55);
    QTextDocument shown;
    shown.setHtml(tray.GetTrayIcon()->toolTip());
    EXPECT_EQ(shown.toPlainText(), "Velmo: <b>bob</b>");
}

TEST(TrayHover, TheIconsEdgesCountAndNoGeometryNeverHolds)
{
    const QRect icon(100, 200, 16, 16);
    struct Case {
        QPoint cursor;
        bool on;
    };
    const Case cases[] = {
        {{100, 200}, true}, {{116, 216}, true}, {{108, 208}, true},  {{99, 208}, false},
        {{117, 208}, false}, {{108, 217}, false}, {{108, 199}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CTrayController::IsOnIcon(icon, c.cursor), c.on) << c.cursor.x() << "," << c.cursor.y();
    }
    EXPECT_FALSE(CTrayController::IsOnIcon(QRect(), QPoint(0, 0)));
}

TEST(PopupPlace, AboveTheIconOnTheScreenOrInTheScreensCornerWithoutOne)
{
    const QRect screen(0, 0, 1920, 1040);
    // Clear of the icon by a few pixels, so that no rounding puts the list over it.
    const int gap = CMiniSessController::kPopupGap;
    EXPECT_EQ(CMiniSessController::PopupPosition(QRect(1000, 1050, 16, 16), QSize(310, 190), screen),
              QPoint(1000 - 155, 1050 - 190 - gap));
    // An icon near either edge: the popup stays whole on the screen.
    EXPECT_EQ(CMiniSessController::PopupPosition(QRect(1800, 1050, 16, 16), QSize(310, 190), screen),
              QPoint(1920 - 310, 1050 - 190 - gap));
    EXPECT_EQ(CMiniSessController::PopupPosition(QRect(40, 1050, 16, 16), QSize(310, 190), screen),
              QPoint(0, 1050 - 190 - gap));
    EXPECT_EQ(CMiniSessController::PopupPosition(QRect(), QSize(310, 190), screen), QPoint(1610, 850));
}

TEST_F(TrayAndPopup, RowsLeaveOutSystemMutedAndTheOpenedBroadcast)
{
    popup->ShowWnd();  // no rows yet: nothing shows
    EXPECT_FALSE(popup->IsShown());

    RecentSessShowInfo muted = Row("u2", 0, 7);
    muted.noDisturb = true;
    popup->_onRefreshUnreadList({Row("system-1", 3, 2), Row("u1", 0, 3), muted, Row("g1", 1, 4)});
    MiniSessListModel* model = popup->GetWnd()->GetListView()->GetModel();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(MiniSessInfo::Of(model->index(0, 0)).sessionId, "u1");
    EXPECT_EQ(MiniSessInfo::Of(model->index(1, 0)).sessionId, "g1");
    // Painted rows still name themselves to a screen reader.
    EXPECT_EQ(model->index(1, 0).data(Qt::AccessibleTextRole).toString(), "g1");
    EXPECT_EQ(popup->GetWnd()->TitleLabel()->text(), CMiniSessWnd::tr("New message(%1)").arg(7));

    popup->ShowWnd();
    EXPECT_TRUE(popup->IsShown());
    popup->_onMiniSessListItemDbClick(model->index(1, 0));
    EXPECT_EQ(opened, QStringList{"g1"});
    EXPECT_FALSE(popup->IsShown());
    popup->_onMiniSessListItemDbClick(QModelIndex());
    EXPECT_EQ(opened.size(), 1);

    // Nothing but muted and system rows: the flash stops.
    tray->_onOneRecentSessUpdateDone("u1", 0, Row("u1", 0, 1));
    popup->_onRefreshUnreadList({Row("system-1", 3, 2), muted});
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_FALSE(tray->IsFlashing());
    EXPECT_TRUE(tray->IsFlashCancelled());
}

TEST_F(TrayAndPopup, TheCancelButtonStopsTheFlash)
{
    popup->ShowWnd();
    tray->_onOneRecentSessUpdateDone("u1", 0, Row("u1", 0, 1));
    popup->_onRefreshUnreadList({Row("u1", 0, 1)});
    popup->ShowWnd();
    ASSERT_TRUE(popup->IsShown());
    popup->GetWnd()->StopFlashButton()->click();
    EXPECT_FALSE(tray->IsFlashing());
    EXPECT_FALSE(popup->IsShown());
}

TEST_F(TrayAndPopup, EightRowsFitNineScrollAndTheLastShownRowIsWhole)
{
    popup->ShowWnd();
    int chrome = -1;
    for (int rows : {1, 8, 9, 12}) {
        RecentSessShowInfoList list;
        for (int i = 0; i < rows; ++i) {
            list.append(Row(QStringLiteral("u%1").arg(i), 0, 1));
        }
        popup->_onRefreshUnreadList(list);
        CMiniSessWnd* wnd = popup->GetWnd();
        // The list holds whole rows, eight at most: no row shows cut at its bottom.
        const int listHeight = wnd->GetListView()->height();
        EXPECT_EQ(listHeight, std::min(rows, 8) * CMiniSessController::kRowHeight) << rows;
        // The window is the list and its title and button rows, whatever the fonts make them.
        const int around = wnd->height() - listHeight;
        if (chrome < 0) {
            chrome = around;
        }
        EXPECT_EQ(around, chrome) << rows;
        EXPECT_GE(wnd->height(), wnd->minimumSizeHint().height()) << rows;
    }
    // Twelve rows scroll: the bar shows while the pointer is inside the list only.
    CMiniSessWnd* wnd = popup->GetWnd();
    wnd->show();
    QApplication::processEvents();
    CMiniSessListView* view = wnd->GetListView();
    ASSERT_GT(view->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(view->verticalScrollBar()->isVisible());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(view, &enter);
    QApplication::processEvents();
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    popup->_onRefreshUnreadList(popup->UnreadList());  // a new layout keeps it hidden
    QApplication::processEvents();
    EXPECT_FALSE(view->verticalScrollBar()->isVisible());
    wnd->hide();

    EXPECT_EQ(CMiniSessController::ListHeightForRows(8), 400);
    EXPECT_EQ(CMiniSessController::ListHeightForRows(9), 400);
}

// The columns of a painted row where the badge's red lies, on the badge's middle line.
std::pair<int, int> RedSpan(qint64 unread, const QString& text = QStringLiteral("hello"))
{
    MiniSessListModel model;
    MiniSessInfo info;
    info.sessionId = QStringLiteral("u1");
    info.title = QStringLiteral("Alice");
    info.text = text;
    info.unreadCount = unread;
    auto* item = new QStandardItem();
    item->setData(QVariant::fromValue(info), MiniSessInfo::kRole);
    model.appendRow(item);

    QImage image(270, 50, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    MiniSessListDelegate delegate;
    delegate.paint(&painter, option, model.index(0, 0));
    painter.end();

    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, 8 + 8);
        if (c.red() > 240 && c.green() < 80 && c.blue() < 80) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    return {first, last};
}

TEST(PopupPainting, BadgesGrowWithTheCountAndStopAt99Plus)
{
    struct Case {
        qint64 unread;
        int width;
        const char* label;
    };
    const Case cases[] = {{9, 19, "9"}, {10, 23, "10"}, {99, 23, "99"}, {100, 31, "99+"}, {1000, 31, "99+"}};
    const QRectF row(0, 0, 269, 49);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unread);
        const auto badge = MiniSessListDelegate::BadgeFor(c.unread, row);
        EXPECT_EQ(badge.rect.width(), c.width);
        EXPECT_EQ(badge.label, c.label);
        const auto [first, last] = RedSpan(c.unread);
        ASSERT_GE(first, 0);
        EXPECT_NEAR(last - first + 1, c.width, 2);
        EXPECT_NEAR(last, row.right() - (c.width == 19 ? 25 : c.width == 23 ? 30 : 40) + c.width, 2);
    }
    EXPECT_EQ(RedSpan(0).first, -1);  // no badge without unread messages
}

TEST(PopupPainting, ServerTextIsDrawnAsPlainText)
{
    // Markup in a name or message must not turn into red or anything else: no red outside the badge.
    const auto [first, last] = RedSpan(1, QStringLiteral("<font color=red>XXXXXXXXXXXXXXXX</font>"));
    EXPECT_GE(first, 269 - 25 - 2);
    Q_UNUSED(last)
}

} // namespace
