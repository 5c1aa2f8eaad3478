// The read-receipt window and the announcement confirmation list with their controllers: who is
// listed where, the stretch of the message area, the chats they open and one window per key.

#include "ui/dialogs/check_detail_sub_controller.h"
#include "ui/dialogs/receipt_detail_sub_controller.h"
#include "ui/dialogs/check_detail_wnd.h"
#include "ui/message_list/items/flow_layout_list_view.h"
#include "ui/dialogs/receipt_detail_wnd.h"
#include "ui/shared/styled_buttons.h"

#include "data/content_segments.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTest>

#include "settings_test_util.h"

#include <gtest/gtest.h>

namespace {

// The ids lie above 2^32 = 4294967296, so code that cuts one to 32 bits fails these tests: kSelf
// would turn into 4.
constexpr qint64 kSelf = 4294967300;
constexpr qint64 kAda = 4294967301;
constexpr qint64 kBob = 4294967302;
constexpr qint64 kCyd = 4294967303;
// Someone who is no longer in the group: present in read or confirmed sets, but left out of the
// names and members.
constexpr qint64 kLeft = 4294967309;
const QString kGroup = QStringLiteral("group-77");

// Builds a name entry for the given ids only, such as "user 1" for kAda. Leaving an id out is how
// the tests stand for a person with no known name.
CSessionModel::MemberNameMap Names(std::initializer_list<qint64> gids)
{
    CSessionModel::MemberNameMap names;
    for (qint64 gid : gids) {
        names[gid] = {QStringLiteral("user %1").arg(gid % 100), QString()};
    }
    return names;
}

// A message with a single text segment; tests vary the text to change how much room it needs, and
// add a receipt map where they want one.
CMsgInfo Message(const QString& text)
{
    CMsgInfo msg;
    msg.msgId = 4294968000;
    msg.sessionId = kGroup;
    msg.msgType = 0;
    auto segment = std::make_shared<UITxtSegment>();
    segment->text = text;
    msg.segments.push_back(segment);
    msg.senderInfo.chsName = QStringLiteral("Ada");
    msg.sendTime = 1700000000000;
    return msg;
}

// Gives the page by object name, so the checks do not depend on the order of the pages in the
// stack.
QString PageOf(QWidget* wnd) { return Child<QStackedWidget>(wnd, "stackedWidget")->currentWidget()->objectName(); }

} // namespace

// The window sorts the read map into done and not done, dropping the user's own entry whichever
// value it has. The sets and tab numbers count people without a name, while the visible lists
// leave them out.
TEST(CReceiptDetailWnd, SelfIsInNeitherListAndEmptyUnreadShowsTheTip)
{
    CReceiptDetailWnd wnd(kGroup, 1);
    wnd.SetSelfGid(kSelf);
    wnd.SetReadMap({{kSelf, true}, {kAda, true}, {kBob, false}, {kCyd, false}, {kLeft, false}});
    wnd.SetNameImgMap(Names({kSelf, kAda, kBob, kCyd}));
    wnd.Refresh();
    EXPECT_EQ(wnd.Tabs()->Done(), (std::set<qint64>{kAda}));
    EXPECT_EQ(wnd.Tabs()->NotDone(), (std::set<qint64>{kBob, kCyd, kLeft}));
    // kLeft has no name, so it is missing from this list, yet it still counts in the tab number of
    // 3 below.
    EXPECT_EQ(wnd.Tabs()->NotDoneList()->GetUserIdList(), (std::vector<qint64>{kBob, kCyd}));
    EXPECT_EQ(wnd.Tabs()->DoneList()->GetUserIdList(), (std::vector<qint64>{kAda}));
    EXPECT_EQ(Child<CNumBtn>(&wnd, "unreadTabBtn")->Number(), 3);
    EXPECT_EQ(Child<CNumBtn>(&wnd, "readTabBtn")->Number(), 1);
    EXPECT_EQ(PageOf(&wnd), QStringLiteral("unreadPage"));

    QSignalSpy open(&wnd, &CReceiptDetailWnd::onUiReceiptDetailWndOpenSess);
    // The button opens one chat with everybody listed as unread; kLeft, counted but not listed, is
    // not passed on.
    Child<QPushButton>(&wnd, "createSessionBtn")->click();
    // Row 1 is the second listed person, Cyd, and opens a chat with that person alone.
    wnd._onUserItemClicked(wnd.Tabs()->NotDoneList()->Model()->index(1, 0));
    ASSERT_EQ(open.count(), 2);
    EXPECT_EQ(open.at(0).at(0).value<QList<qint64>>(), (QList<qint64>{kBob, kCyd}));
    EXPECT_EQ(open.at(1).at(0).value<QList<qint64>>(), (QList<qint64>{kCyd}));

    // The new map replaces the old one, so Bob and Cyd are gone. The only unread entry is the
    // user's own, which is dropped, leaving 0 unread and the tip in place of the list.
    wnd.SetReadMap({{kSelf, false}, {kAda, true}});
    wnd.Refresh();
    EXPECT_EQ(PageOf(&wnd), QStringLiteral("defaultPage"));
    EXPECT_EQ(Child<QLabel>(&wnd, "noMemberTipLabel")->text(), QStringLiteral("All members have read"));
    EXPECT_EQ(Child<CNumBtn>(&wnd, "unreadTabBtn")->Number(), 0);
    // Ada has read the message, so this tab still has a list to show and no tip.
    Child<QPushButton>(&wnd, "readTabBtn")->click();
    EXPECT_EQ(PageOf(&wnd), QStringLiteral("readPage"));
}

TEST(CReceiptDetailWnd, MessageAreaStretch)
{
    // Each pair adds up to 255, the largest stretch factor a Qt size policy holds. The first share
    // stops growing at 202, so heights 356 and 400 give the same result, while 20 gives only 41.
    EXPECT_EQ(CReceiptDetailWnd::ContentStretch(400), std::make_pair(202, 53));
    EXPECT_EQ(CReceiptDetailWnd::ContentStretch(356), std::make_pair(202, 53));
    EXPECT_EQ(CReceiptDetailWnd::ContentStretch(20), std::make_pair(41, 214));
    CReceiptDetailWnd wnd(kGroup, 1);
    wnd.SetMsgContent(Message(QStringLiteral("One line")));
    const auto oneLine = wnd.Stretch();
    EXPECT_LT(oneLine.first, oneLine.second);
    // 40 x 80 = 3200 letters, with every second one turned into a space. The text can therefore
    // wrap at any width, and is long enough to reach the upper limit.
    wnd.SetMsgContent(Message(QString(40, QLatin1Char('x')).repeated(80).replace(QLatin1String("xx"), QLatin1String("x "))));
    EXPECT_EQ(wnd.Stretch(), std::make_pair(202, 53));
}

TEST(CReceiptDetailSubController, OneWindowPerMessageAndTheChatsItOpens)
{
    auto controller = std::make_shared<CReceiptDetailSubController>(std::make_shared<CSessionModel>());
    int activated = 0;
    // The hooks go by position: the second counts activations, and the fourth supplies the user's
    // own id. The lambdas hold activated by reference.
    controller->SetHooks({nullptr, [&activated] { ++activated; }, [] { return 2; }, [] { return kSelf; }});
    CMsgInfo msg = Message(QStringLiteral("Lunch at noon"));
    msg.receiptMap = {{kSelf, true}, {kAda, false}};
    controller->_showReceipt(kGroup, 1, msg, Names({kAda}));
    CReceiptDetailWnd* first = controller->Window(kGroup, 1);
    ASSERT_NE(first, nullptr);
    // The same session and message key again must refresh the open window instead of making a
    // second one.
    controller->_showReceipt(kGroup, 1, msg, Names({kAda}));
    EXPECT_EQ(controller->Window(kGroup, 1), first);
    EXPECT_EQ(first->Tabs()->NotDone(), (std::set<qint64>{kAda}));

    // An empty list of people opens no chat, so nothing is activated.
    controller->_onReceiptDetailWndOpenSess({});
    EXPECT_EQ(activated, 0);
    controller->_onReceiptDetailWndOpenSess({kAda});
    controller->_onReceiptDetailWndOpenSess({kAda, kBob});
    // One activation per request, not per person: a single chat and a group of two make 2.
    EXPECT_EQ(activated, 2);

    first->close();
    // Closing removes the window from the controller's lookup at once, so first must not be used
    // from here on.
    EXPECT_EQ(controller->Window(kGroup, 1), nullptr);
}

// Those who have not confirmed are the members minus the sender and the confirmed. Unlike the read
// receipts, the user's own id is kept, since the user also has to confirm. Windows are keyed by
// session alone.
TEST(CCheckDetailSubController, SenderLeftOutMembersOfTheAnnouncementsOwnSession)
{
    auto controller = std::make_shared<CCheckDetailSubController>(std::make_shared<CSessionModel>());
    controller->SetHooks({nullptr, nullptr});
    // Ada sent the announcement; Bob confirmed, Cyd and the user did not; someone who left confirmed.
    controller->_showCheck(kGroup, kAda, {kBob, kLeft}, {kSelf, kAda, kBob, kCyd}, Names({kSelf, kAda, kBob, kCyd}));
    CCheckDetailWnd* wnd = controller->Window(kGroup);
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->windowModality(), Qt::WindowModal);
    // The confirmed set is not cut down to current members, so kLeft stays in it and counts in the
    // tab number of 2; without a name it is missing from the list.
    EXPECT_EQ(wnd->Tabs()->Done(), (std::set<qint64>{kBob, kLeft}));
    // Of the four members, Ada is the sender and Bob has confirmed, which leaves the user and Cyd.
    EXPECT_EQ(wnd->Tabs()->NotDone(), (std::set<qint64>{kSelf, kCyd}));
    EXPECT_EQ(wnd->Tabs()->DoneList()->GetUserIdList(), (std::vector<qint64>{kBob}));
    EXPECT_EQ(Child<CNumBtn>(wnd, "checkedTabBtn")->Number(), 2);
    EXPECT_FALSE(Child(wnd, "createSessionBtn")->isVisibleTo(wnd));

    // Everyone but the sender has now confirmed. The open window is reused with the new data, and
    // its empty unconfirmed list gives way to the tip.
    controller->_showCheck(kGroup, kAda, {kSelf, kBob, kCyd}, {kSelf, kAda, kBob, kCyd}, Names({kSelf, kBob, kCyd}));
    EXPECT_EQ(controller->Window(kGroup), wnd);
    EXPECT_EQ(PageOf(wnd), QStringLiteral("defaultPage"));
    EXPECT_EQ(Child<QLabel>(wnd, "noMemberTipLabel")->text(), QStringLiteral("All members have checked"));
    EXPECT_EQ(Child<CNumBtn>(wnd, "uncheckTabBtn")->Number(), 0);
    wnd->close();
    EXPECT_EQ(controller->Window(kGroup), nullptr);
}

TEST(CCheckDetailSubController, AsksForTheMembersOfTheGivenSession)
{
    auto controller = std::make_shared<CCheckDetailSubController>(std::make_shared<CSessionModel>());
    QStringList asked;
    controller->SetHooks({[&asked](const QString& sessId) {
                              asked << sessId;
                              // An already resolved promise stands in for the member request, so
                              // no server is needed.
                              return QtPromise::resolve(std::set<qint64>{kBob});
                          },
                          nullptr});
    controller->ShowCheckDetail(kGroup, kAda);
    // Runs the event loop, through which QtPromise delivers its callbacks, and stops as soon as
    // the hook was called or after 5 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty(); }, 5000));
    // Comparing the whole list checks both the session id and that only one request was made so
    // far.
    EXPECT_EQ(asked, QStringList{kGroup});
}
