// Pictures of the unread-session popup with the rows' kinds side by side: plain, mentioned, a
// pending announcement, long texts and the three badge sizes; kept in
// <build>/screenshots/app_shell at the scale the run gives (QT_SCALE_FACTOR).

#include "ui/tray/mini_sess_controller.h"
#include "ui/tray/notifaction_controller.h"
#include "ui/tray/notify_detail_card.h"
#include "ui/tray/notify_msg_box.h"
#include "ui/tray/mini_sess_wnd.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

RecentSessShowInfo Row(const char* id, const char* title, const char* text, int32_t unread)
{
    RecentSessShowInfo row;
    row.sessionId = id;
    row.title = QString::fromUtf8(title);
    row.lastMsgText = QString::fromUtf8(text);
    row.unreadCount = unread;
    row.time = 1000;
    row.avatarPath = QStringLiteral(":/common_res/200_001.png");
    return row;
}

TEST(PopupScreenshots, RowsOfEveryKind)
{
    CMiniSessController popup;
    popup.SetOpenSession([](const QString&) {});
    popup.ShowWnd();
    RecentSessShowInfo mentioned = Row("g1", "Engineering", "@alice the build is green", 10);
    mentioned.atMe = true;
    RecentSessShowInfo announced = Row("g2", "Sales", "quarterly numbers", 1);
    announced.announcePending = true;
    popup._onRefreshUnreadList({Row("u1", "Bob", "hi alice", 9), mentioned, announced,
                                Row("u2", "A colleague with a very long name that will not fit",
                                    "a long message\nover two lines that has to be cut at the right edge", 100),
                                Row("u3", "<b>Carol</b>", "<i>markup stays as typed</i>", 1000)});
    popup.ShowWnd();
    ASSERT_TRUE(popup.IsShown());
    CMiniSessWnd* wnd = popup.GetWnd();
    ASSERT_EQ(wnd->GetListView()->height(), CMiniSessController::ListHeightForRows(5));
    QTest::qWait(200);
    const QString dir = qEnvironmentVariable("VELMO_TEST_BINARY_DIR") + QStringLiteral("/screenshots/app_shell");
    QDir().mkpath(dir);
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    EXPECT_TRUE(wnd->grab().save(dir + QStringLiteral("/unread_popup_rows_%1.png").arg(scale)));
}

// The card stack with three sessions' cards, the animations run to their ends.
TEST(PopupScreenshots, NewMessageCardStack)
{
    QTemporaryDir dir;
    auto controller = std::make_shared<CNotifactionController>();
    CNotifactionController::Hooks hooks;
    hooks.userDataDir = [&dir] { return dir.path(); };
    hooks.playSound = [](const QString&) {};
    hooks.settings = [] { return CNotifactionController::AlertSettings{false, true, false}; };
    controller->SetHooks(hooks);
    controller->Init(nullptr, nullptr, nullptr);
    for (const auto& row : {Row("u1", "Bob", "hi alice", 1), Row("g1", "Engineering", "the build is green", 3),
                            Row("u2", "A colleague with a very long name that will not fit",
                                "a long message over two lines that has to be cut at the right edge", 1)}) {
        RecentSessShowInfo info = row;
        info.sessType = 1;
        controller->_onOneRecentSessUpdateDone(info.sessionId, 8, info);
        QTest::qWait(350);
    }
    CNotifyMsgBox* box = controller->MsgBox();
    ASSERT_EQ(box->Cards().size(), 3);
    const QString out = qEnvironmentVariable("VELMO_TEST_BINARY_DIR") + QStringLiteral("/screenshots/app_shell");
    QDir().mkpath(out);
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    EXPECT_TRUE(box->grab().save(out + QStringLiteral("/new_message_cards_%1.png").arg(scale)));
}

} // namespace
