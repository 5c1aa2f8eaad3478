// The broadcast and system message page: paging ranges and marks, new messages at the top of
// the delegate and the table alike, duplicates in one push, the mark-all question, and the
// unread-list request forgotten once answered.

#include "../message_box_answer.h"
#include "ui/dialogs/broad_and_sys_msg_controller.h"
#include "special_msg_page_fake.h"
#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/table_view/table_view.h"

#include "model/session_model.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kBroadcast = QStringLiteral("broadcast-7");
const QString kSystem = QStringLiteral("system-7");

// The send time follows the whole part of the id: 1234 and 1234.000001 both get 1700000001234, so
// the two can be told apart by id but not by time.
CMsgInfo Msg(double id, const QString& sess = kBroadcast)
{
    CMsgInfo msg;
    msg.msgId = id;
    msg.sessionId = sess;
    msg.sender = 4294967301;
    msg.sendTime = 1700000000000 + static_cast<qint64>(id);
    return msg;
}

// The page and the controller are initialised before the constructor body uses them. The first
// hook reads current at each call, so a test can change the shown session after construction.
struct Fixture {
    explicit Fixture(std::shared_ptr<CSessionModel> session = nullptr)
    {
        controller->SetHooks({[this] { return current; }, nullptr, [] { return qint64(4294967300); }});
        controller->Init(std::move(session), page);
    }
    std::shared_ptr<FakePage> page = std::make_shared<FakePage>();
    std::shared_ptr<CBroadAndSysMsgController> controller = std::make_shared<CBroadAndSysMsgController>();
    QString current = kBroadcast;
};

} // namespace

// Ids carry a second counter in steps of 0.000001. Below 120 the range is the 15 ids 105 to 119;
// below 120.000020 it is the 15 steps from 120.000005 to 120.000019. With few steps left, as at
// 120.000005, the range runs on into the whole numbers below.
TEST(CBroadAndSysMsgController, LoadMoreRanges)
{
    const struct {
        double m;
        bool loads;
        double lower;
        double upper;
    } cases[] = {
        {120, true, 105, 119},
        {120.000001, true, 105, 120},
        {120.000005, true, 110.000005, 120.000004},
        {120.000020, true, 120.000005, 120.000019},
        {96, false, 95, 95},
    };
    for (const auto& c : cases) {
        double lower = 0;
        double upper = 0;
        // The bounds are compared in the refused case too: below 96 only 95 is left, and the range
        // is filled with 95 to 95 although the result is false.
        EXPECT_EQ(CBroadAndSysMsgController::LoadMoreRange(c.m, 95, 130, lower, upper), c.loads) << c.m;
        // The tolerance is a tenth of one id step, so rounding passes but a neighbouring id does
        // not.
        EXPECT_NEAR(lower, c.lower, 1e-7) << c.m;
        EXPECT_NEAR(upper, c.upper, 1e-7) << c.m;
    }
    // The key writes the fraction as a count of steps: .000003 becomes "3", and a whole id gets
    // "0".
    EXPECT_EQ(CBroadAndSysMsgController::LoadMoreKey(kBroadcast, 1234.000003), QStringLiteral("broadcast-7-1234.3"));
    EXPECT_EQ(CBroadAndSysMsgController::LoadMoreKey(kBroadcast, 1234), QStringLiteral("broadcast-7-1234.0"));

}

TEST(CBroadAndSysMsgController, NewMessagesGoOnTopOfDelegateAndTableOnceEach)
{
    Fixture f;
    f.page->delegate.SetMsgInfoList({Msg(1000)}, false);
    f.page->list.ReloadData();
    // 1234 and 1234.000001 share the whole id 1234 and count as one message, so of three pushed
    // entries two remain, and the unread count must become 2 and not 3.
    const CMsgInfoList push{Msg(1234), Msg(1234.000001), Msg(1300)};
    EXPECT_EQ(CBroadAndSysMsgController::FirstOfEachId(push).size(), 2u);
    f.controller->_onRecvNewMsgDone(kBroadcast, push);
    EXPECT_EQ(f.page->unread, 2);
    // The messages in list order, without the list's own rows (dividers, tips).
    std::vector<double> ids;
    for (const CMsgInfo& row : f.page->delegate.GetMsgInfoList()) {
        // The list's own rows have ids below those of the test messages, so the limit of 1000
        // leaves them out.
        if (row.msgId >= 1000) {
            ids.push_back(row.msgId);
        }
    }
    EXPECT_EQ(ids, (std::vector<double>{1300, 1234, 1000}));
    // The rows the table inserted are the ones a full reload builds from the delegate.
    const int inserted = f.page->list.GetContentHeight();
    f.page->list.ReloadData();
    EXPECT_EQ(f.page->list.GetContentHeight(), inserted);

    // Only the session the chat controller shows counts.
    const size_t before = f.page->delegate.GetMsgInfoList().size();
    // The fixture shows the broadcast session, so a push for the system session may change neither
    // the count nor the rows.
    f.controller->_onRecvNewMsgDone(kSystem, {Msg(1400, kSystem)});
    EXPECT_EQ(f.page->unread, 2);
    EXPECT_EQ(f.page->delegate.GetMsgInfoList().size(), before);
}

TEST(CBroadAndSysMsgController, MarkAllAsksOnlyAboveThreeUnread)
{
    Fixture f;
    f.current = kSystem;
    // The two values lie on either side of the limit: 3 unread are marked without a question, 4
    // bring it up.
    for (int unread : {3, 4}) {
        f.page->unread = unread;
        MessageBoxAnswer no(QDialogButtonBox::No);
        f.controller->_onUIMarkAllMsgHasReadClick(kSystem);
        // The event loop runs for a moment while the answer object is still alive, so work queued
        // by the click is done before the check.
        QTest::qWait(30);
        EXPECT_EQ(no.asked, unread == 4) << unread;
        if (no.asked) {
            EXPECT_EQ(no.text, QStringLiteral("Set all 4 unread system messages as read?"));
        }
    }
    f.page->unread = 5;
    MessageBoxAnswer no(QDialogButtonBox::No);
    // The shown session is still the system one, so the word "broadcast" in the question has to
    // come from the session passed in.
    f.controller->_onUIMarkAllMsgHasReadClick(kBroadcast);
    EXPECT_EQ(no.text, QStringLiteral("Set all 5 unread broadcast messages as read?"));
}

TEST(CBroadAndSysMsgController, ReadMarksLowerTheCountNotBelowZero)
{
    Fixture f;
    f.page->delegate.SetMsgInfoList({Msg(10), Msg(11)}, false);
    f.page->list.ReloadData();
    f.page->unread = 2;
    f.controller->_onUpdateSpecialMsgHasReadDone(QStringLiteral("r"), kBroadcast, 10);
    EXPECT_EQ(f.page->unread, 1);
    // Five ids arrive while one message is still unread. Subtracting the number of ids would give
    // -4; the count has to stop at 0.
    f.controller->_onUpdateSpecialMsgListHasReadDone(QStringLiteral("r"), kBroadcast, {10, 11, 12, 13, 14});
    EXPECT_EQ(f.page->unread, 0);
    f.controller->_onUpdateSpecialMsgHasReadDone(QStringLiteral("r"), kBroadcast, 11);
    EXPECT_EQ(f.page->unread, 0);
}

TEST(CBroadAndSysMsgController, OpeningFillsThePageAndForgetsAnsweredRequests)
{
    auto session = std::make_shared<CSessionModel>();
    Fixture f(session);
    // A row left from before, so the empty list checked after opening proves that the page was
    // cleared and not just never filled.
    f.page->delegate.SetMsgInfoList({Msg(1)}, false);
    CSessionInfo info;
    info.sessionId = kBroadcast;
    info.maxMsgId = 100;
    info.firstMsgIdLocal = 95;
    IMShowInfo header;
    header.title = QStringLiteral("Company news");
    // The spy is in place before the session is opened, because opening sends the request whose
    // failure is awaited below.
    QSignalSpy failed(session.get(), &CSessionModel::onGetSpecialSessAllUnreadMsgInfoListFailed);
    emit session->onOpenSessSucc(QStringLiteral("open"), info, header, {});
    EXPECT_EQ(f.page->shownSess, kBroadcast);
    EXPECT_EQ(f.page->shownTitle, QStringLiteral("Company news"));
    EXPECT_TRUE(f.page->delegate.GetMsgInfoList().empty());
    EXPECT_EQ(f.controller->CurrentSession().maxMsgId, 100);
    EXPECT_EQ(f.controller->PendingRequestCount(), 1);
    // Without a store the unread list fails; the request is forgotten all the same.
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(f.controller->PendingRequestCount(), 0);
    // An answer to a request this controller did not send changes nothing.
    f.page->unread = 7;
    // The request id is unknown to the controller, so its zero may not replace the count of 7 set
    // just before.
    f.controller->_onGetSpecialSessAllUnreadMsgInfoListDone(QStringLiteral("elsewhere"), {Msg(1), Msg(2)}, 0);
    EXPECT_EQ(f.page->unread, 7);

    // A session of another kind leaves the page alone.
    info.sessionId = QStringLiteral("single-4294967300-4294967301");
    emit session->onOpenSessSucc(QStringLiteral("open"), info, header, {});
    EXPECT_EQ(f.controller->CurrentSession().sessionId, kBroadcast);
}

TEST(CBroadAndSysMsgController, AMessageWithAFractionalIdTurnsReadByItsIntegerId)
{
    Fixture f;
    CMsgInfo part = Msg(1234.000003);
    part.msgType = kMsgTypeBroadcast;
    CMsgInfo other = Msg(1000);
    other.msgType = kMsgTypeBroadcast;
    f.page->delegate.SetMsgInfoList({part, other}, false);
    f.page->list.ReloadData();
    f.page->unread = 2;
    f.controller->_onUpdateSpecialMsgHasReadDone(QStringLiteral("r"), kBroadcast, 1234);
    for (const CMsgInfo& row : f.page->delegate.GetMsgInfoList()) {
        if (row.msgId > 0) {
            // The mark names 1234 while the row's id is 1234.000003. Only that row may turn read;
            // 1000 stays unread, and the count drops from 2 to 1.
            EXPECT_EQ(row.readState, row.msgId > 1200 ? 1 : 0) << row.msgId;
        }
    }
    EXPECT_EQ(f.page->unread, 1);
}

TEST(CBroadAndSysMsgController, BothListsAskForTheMessagesBelowTheirLastRow)
{
    const struct {
        QString sess;
        int type;
    } pages[] = {{kBroadcast, kMsgTypeBroadcast}, {kSystem, kMsgTypeSystem}};
    for (const auto& p : pages) {
        Fixture f;
        std::vector<CMsgInfo> rows;
        // The rows run from the newest down, so the last one, 120.000002, is where the next older
        // page begins.
        for (double id : {130.0, 125.0, 120.000002}) {
            CMsgInfo msg = Msg(id, p.sess);
            msg.msgType = p.type;
            rows.push_back(msg);
        }
        f.page->delegate.SetMsgInfoList(rows, false);
        QSignalSpy asked(&f.page->delegate, &MsgListDelegate::onLoadMoreMsgAtBottom);
        f.page->delegate.LoadMoreMsgAtBottom(&f.page->list);
        ASSERT_EQ(asked.count(), 1) << p.type;
        EXPECT_EQ(asked[0][0].toString(), p.sess);
        // The last row's id is passed on by its whole part, 120.0 and not 120.000002.
        EXPECT_EQ(asked[0][1].toDouble(), 120.0);
    }
    // A page this controller did not ask for leaves the list alone.
    Fixture f;
    f.page->delegate.SetMsgInfoList({Msg(10)}, false);
    const size_t before = f.page->delegate.GetMsgInfoList().size();
    // The answer carries the right source type but a request id that was never sent, so the id
    // alone must be enough to ignore it.
    f.controller->_onGetSessHistoryMsgInfoListDone(QStringLiteral("elsewhere"), {Msg(5), Msg(6)},
                                                   CBroadAndSysMsgController::kFromType);
    EXPECT_EQ(f.page->delegate.GetMsgInfoList().size(), before);
}
