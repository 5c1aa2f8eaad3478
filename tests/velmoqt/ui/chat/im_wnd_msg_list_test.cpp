// The chat window's message view: single inserts, history pages, the id range and locating.

#include "chat_test_env.h"
#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/chat/im_wnd.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTextEdit>

#include "ui/chat/at_tip.h"
#include "ui/chat/widgets/msg_tip_widgets.h"
#include "ui/message_list/table_view/table_view_cell.h"

#include <gtest/gtest.h>

namespace {

constexpr double kBase = 4294967296.0 * 5;
constexpr qint64 kT = 1765000000000;
constexpr qint64 kMe = 4294967300;
constexpr qint64 kPeer = 4294967301;

CMsgInfo Msg(double idOffset, qint64 time, qint64 sender = kPeer)
{
    CMsgInfo msg;
    msg.sessionId = "g-4294967311";
    msg.msgId = idOffset > 0 ? kBase + idOffset : 0;
    msg.sendTime = kT + time;
    msg.msgType = 0;
    msg.sender = sender;
    msg.content = R"({"text":[{"txt":"hello"}]})";
    msg.text = "hello";
    msg.sendState = 0;
    return msg;
}

// "d" for a divider, else the id offset.
QStringList Shape(const std::vector<CMsgInfo>& list)
{
    QStringList out;
    for (const CMsgInfo& m : list)
        out << (m.msgType == kMsgTypeTimeDivider ? QString("d") : QString::number(qint64(m.msgId - kBase)));
    return out;
}

class IMWndMsgListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CSessionInfo s;
        s.sessionId = "g-4294967311";
        s.type = 1;
        m_wnd.resize(800, 600);
        m_wnd.SetMyGid(kMe);
        m_wnd.SetCurSession(s);
        m_wnd.show();
        QApplication::processEvents();
    }
    QStringList Rows() const { return Shape(m_wnd.GetMsgListDelegate()->GetMsgInfoList()); }
    CTableView* View() const { return m_wnd.GetMsgListWidget(); }
    void Fill(int n)
    {
        CMsgInfoList list;
        for (int i = 1; i <= n; ++i)
            list.push_back(Msg(i, i * 1000));
        m_wnd.InitMsgList(list);
        QApplication::processEvents();
    }

    CIMWnd m_wnd;
};

TEST_F(IMWndMsgListTest, SingleInserts)
{
    struct Case {
        const char* name;
        std::vector<CMsgInfo> before; // inserted one by one first
        CMsgInfo msg;
        QStringList rows;
    };
    const std::vector<Case> cases = {
        {"empty view: a divider and the message", {}, Msg(1, 0), {"d", "1"}},
        {"exactly 60000 ms later: no divider", {Msg(1, 0)}, Msg(2, 60000), {"d", "1", "2"}},
        {"60001 ms later: a divider", {Msg(1, 0)}, Msg(2, 60001), {"d", "1", "d", "2"}},
        {"older than the last: no divider", {Msg(1, 100000)}, Msg(2, 0), {"d", "1", "2"}},
        {"duplicate id: no row", {Msg(1, 0)}, Msg(1, 10), {"d", "1"}},
        {"older id goes in id order", {Msg(1, 0), Msg(3, 10)}, Msg(2, 20), {"d", "1", "2", "3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_wnd.ClearMsgList();
        for (const CMsgInfo& m : c.before)
            m_wnd.InsertMsg(m);
        m_wnd.InsertMsg(c.msg);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(View()->GetRowHeights().value(0) ? View()->GetRowHeights().value(0)->size() : 0, c.rows.size());
    }
}

TEST_F(IMWndMsgListTest, FollowsTheBottomOnlyWhenAtItOrForOwnMessages)
{
    Fill(60);
    ASSERT_GT(View()->GetScrollMaximum(), 300);
    m_wnd.ClearNewMsgList();
    View()->SetScrollValue(View()->GetScrollMaximum() - 100); // exactly 100 above: not at bottom
    const int value = View()->GetScrollValue();
    m_wnd.InsertMsg(Msg(100, 70000));
    EXPECT_EQ(View()->GetScrollValue(), value);
    ASSERT_EQ(m_wnd.NewMsgList().size(), 1);
    EXPECT_EQ(m_wnd.NewMsgList().first(), qint64(kBase + 100));

    m_wnd.InsertMsg(Msg(101, 71000, kMe));
    EXPECT_EQ(View()->GetScrollValue(), View()->GetScrollMaximum());
    EXPECT_EQ(m_wnd.NewMsgList().size(), 1);

    View()->SetScrollValue(View()->GetScrollMaximum() - 99); // within 100: follows
    m_wnd.InsertMsg(Msg(102, 72000));
    EXPECT_EQ(View()->GetScrollValue(), View()->GetScrollMaximum());
    EXPECT_EQ(m_wnd.NewMsgList().size(), 1);
}

TEST_F(IMWndMsgListTest, TopPageKeepsTheVisibleRowsInPlace)
{
    Fill(30);
    View()->SetScrollValue(200);
    const int before = View()->GetScrollValue();
    CMsgInfoList page;
    for (int i = -5; i <= -1; ++i)
        page.push_back(Msg(1000 + i, i * 1000)); // within a minute: one divider on top
    m_wnd.InsertHistoryMsgList(page, true);
    const QList<int>* heights = View()->GetRowHeights().value(0);
    ASSERT_NE(heights, nullptr);
    // Six entries (a divider and five messages); all but the topmost are made up for.
    int expected = before;
    for (int i = 1; i < 6; ++i)
        expected += heights->at(i);
    EXPECT_EQ(View()->GetScrollValue(), std::min(expected, View()->GetScrollMaximum()));
    EXPECT_EQ(Rows().mid(0, 7), (QStringList{"d", "995", "996", "997", "998", "999", "d"}));
}

TEST_F(IMWndMsgListTest, IdRangeAndLocating)
{
    CMsgInfoList list = {Msg(0, 0), Msg(7, 1000), Msg(9, 2000), Msg(8, 200000)};
    m_wnd.InitMsgList(list);
    qint64 minId = 0;
    qint64 maxId = 0;
    int count = 0;
    m_wnd.GetMsgIdRange(minId, maxId, count);
    EXPECT_EQ(minId, qint64(kBase + 7));
    EXPECT_EQ(maxId, qint64(kBase + 9));
    EXPECT_EQ(count, 3);

    const int value = View()->GetScrollValue();
    EXPECT_FALSE(m_wnd.ScrollToMsg(qint64(kBase + 55)));
    EXPECT_EQ(View()->GetScrollValue(), value);
    EXPECT_TRUE(m_wnd.ScrollToMsg(qint64(kBase + 7)));
    EXPECT_TRUE(m_wnd.PosToMsg(qint64(kBase + 9)));
}

TEST_F(IMWndMsgListTest, DeleteAndRecallChangeOnlyTheirMessage)
{
    m_wnd.InitMsgList({Msg(1, 0), Msg(2, 1000)});
    m_wnd.DeleteMsg(kBase + 2, QString());
    const auto list = m_wnd.GetMsgListDelegate()->GetMsgInfoList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FALSE(list[1].isDelete);
    EXPECT_TRUE(list[2].isDelete);
    m_wnd.DeleteMsg(kBase + 77, QString()); // not listed: nothing

    EventInfo event;
    event.msgId = kBase + 1;
    RevokeMsgShowInfo info;
    info.adminRevoke = true;
    m_wnd.SetMsgRevoked(event, info);
    const auto after = m_wnd.GetMsgListDelegate()->GetMsgInfoList();
    EXPECT_EQ(after[1].msgType, kMsgTypeRecall);
    EXPECT_TRUE(after[1].adminRevoke);
    EXPECT_EQ(after[2].msgType, 0);
}

} // namespace

namespace {

TEST_F(IMWndMsgListTest, BottomTipScrollsOrAsksForAReload)
{
    CMsgInfoList list;
    for (int i = 101; i <= 110; ++i)
        list.push_back(Msg(i, i * 1000));
    m_wnd.InitMsgList(list);
    const auto id = [](int offset) { return qint64(kBase + offset); };
    struct Case {
        std::vector<int> newIds;
        bool reload;
    };
    for (const Case& c : {Case{{108, 109, 110}, false}, Case{{108, 111}, true}}) {
        SCOPED_TRACE(c.reload);
        m_wnd.ClearNewMsgList();
        for (int n : c.newIds)
            m_wnd.AddNewMsgList("any session", id(n));
        EXPECT_TRUE(m_wnd.BottomUnreadTip()->isVisible());
        QSignalSpy reload(&m_wnd, &CIMWnd::onUIReLoadUnreadMsgListAtBottom);
        QMetaObject::invokeMethod(&m_wnd, "_onUnreadBtnAtBottomClicked");
        EXPECT_EQ(reload.count(), c.reload ? 1 : 0);
        EXPECT_EQ(m_wnd.NewMsgList().isEmpty(), !c.reload);
        if (c.reload) {
            EXPECT_EQ(reload.first().at(1).toLongLong(), id(108));
            EXPECT_EQ(reload.first().at(2).toLongLong(), id(111));
        }
    }
}

TEST_F(IMWndMsgListTest, TipsPlacesAndVisits)
{
    Fill(3);
    const QString sess = m_wnd.GetSessionId();
    m_wnd.SetUnreadMsgList({qint64(kBase + 2)}, sess);
    m_wnd.SetUnreadMsgList({qint64(kBase + 99)}, "another session"); // ignored
    m_wnd.InitMsgList({Msg(1, 1000), Msg(2, 2000), Msg(3, 3000)});
    ASSERT_TRUE(m_wnd.TopUnreadTip()->isVisible());
    EXPECT_EQ(m_wnd.TopUnreadTip()->y(), 30);
    m_wnd.SetAtMsgList({qint64(kBase + 1), qint64(kBase + 3)}, sess);
    m_wnd.ShowAtTip(sess);
    ASSERT_TRUE(m_wnd.AtTip()->isVisible());
    EXPECT_EQ(m_wnd.AtTip()->Text(), "2 Messages");
    m_wnd.AddNewMsgList(sess, 7);
    m_wnd.SetUnreadMsgList({qint64(kBase + 2)}, sess);
    m_wnd.InitMsgList({Msg(1, 1000), Msg(2, 2000), Msg(3, 3000)});
    EXPECT_EQ(m_wnd.TopUnreadTip()->y(), 30 + CAtTip::kHeight + 10) << "below the mention tip";

    // A visible message leaves the lists once per visit; a duplicate needs a second one.
    m_wnd.ClearNewMsgList();
    m_wnd.AddNewMsgList(sess, qint64(kBase + 3));
    m_wnd.AddNewMsgList(sess, qint64(kBase + 3));
    QApplication::processEvents();
    m_wnd.UpdateMsgTips();
    EXPECT_EQ(m_wnd.NewMsgList().size(), 1);
    EXPECT_TRUE(m_wnd.BottomUnreadTip()->isVisible());
    m_wnd.UpdateMsgTips();
    EXPECT_TRUE(m_wnd.NewMsgList().isEmpty());
    EXPECT_FALSE(m_wnd.BottomUnreadTip()->isVisible());

    // Jumping to a mention passes unread messages newer than it.
    m_wnd.SetUnreadMsgList({qint64(kBase + 2)}, sess);
    QMetaObject::invokeMethod(&m_wnd, "_onAtButtonClicked");
    EXPECT_TRUE(m_wnd.GetUnreadMsgList().isEmpty());
    EXPECT_EQ(m_wnd.GetAtMsgList(), QList<qint64>{qint64(kBase + 3)});
    EXPECT_EQ(m_wnd.AtTip()->Text(), "1 Messages");

    // The next chat opened shows none of this chat's unread tips.
    m_wnd.SetUnreadMsgList({qint64(kBase + 2)}, sess);
    m_wnd.AddNewMsgList(sess, qint64(kBase + 90));
    m_wnd.InitMsgList({Msg(1, 1000), Msg(2, 2000), Msg(3, 3000)});
    ASSERT_TRUE(m_wnd.TopUnreadTip()->isVisible());
    CSessionInfo next;
    next.sessionId = QStringLiteral("g-next");
    next.type = 1;
    m_wnd.SetCurSession(next);
    m_wnd.InitMsgList({Msg(1, 1000)});
    m_wnd.UpdateMsgTips();
    EXPECT_TRUE(m_wnd.GetUnreadMsgList().isEmpty());
    EXPECT_FALSE(m_wnd.TopUnreadTip()->isVisible());
    EXPECT_FALSE(m_wnd.BottomUnreadTip()->isVisible());
}

TEST_F(IMWndMsgListTest, TipsDropWhatTheViewJumpedOver)
{
    // Sixty unread messages, the view at the newest: the top tip counts those above.
    CMsgInfoList page;
    QList<qint64> unread;
    for (int i = 1; i <= 60; ++i) {
        page.push_back(Msg(i, i * 1000));
        unread << qint64(kBase + i);
    }
    m_wnd.SetUnreadMsgList(unread, m_wnd.GetSessionId());
    m_wnd.InitMsgList(page);
    QApplication::processEvents();
    m_wnd.UpdateMsgTips();
    const int above = m_wnd.GetUnreadMsgList().size();
    ASSERT_GT(above, 20);
    ASSERT_TRUE(m_wnd.TopUnreadTip()->isVisible());
    // The scroll bar's thumb dragged to the top: the rows in between never came into view, yet the
    // view is above them now, and on the way back down nothing of them is left above it.
    View()->SetScrollValue(0);
    QApplication::processEvents();
    m_wnd.UpdateMsgTips();
    EXPECT_LT(m_wnd.GetUnreadMsgList().size(), 10);
    for (const qint64 id : m_wnd.GetUnreadMsgList()) {
        EXPECT_LT(id, qint64(kBase + 10));
    }
    View()->ScrollToBottom();
    QApplication::processEvents();
    m_wnd.UpdateMsgTips();
    EXPECT_TRUE(m_wnd.GetUnreadMsgList().isEmpty() || m_wnd.GetUnreadMsgList().back() < qint64(kBase + 10));

    // New messages below the view: a jump down past them leaves the bottom tip empty.
    View()->SetScrollValue(0);
    QApplication::processEvents();
    for (int i = 20; i <= 50; ++i) {
        m_wnd.AddNewMsgList(m_wnd.GetSessionId(), qint64(kBase + i));
    }
    ASSERT_TRUE(m_wnd.BottomUnreadTip()->isVisible());
    View()->ScrollToBottom();
    QApplication::processEvents();
    m_wnd.UpdateMsgTips();
    EXPECT_TRUE(m_wnd.NewMsgList().isEmpty());
    EXPECT_FALSE(m_wnd.BottomUnreadTip()->isVisible());
}

} // namespace

namespace {

// Long texts on both sides, own ones on the right where the tips stand.
CMsgInfoList LongTexts(int n)
{
    CMsgInfoList page;
    for (int i = 1; i <= n; ++i) {
        CMsgInfo msg = Msg(i, i * 1000, i % 2 == 0 ? kMe : kPeer);
        const QString words = QStringLiteral("This message is long enough to reach across its bubble to the edge %1").arg(i);
        msg.content = QStringLiteral(R"({"text":[{"txt":"%1"}]})").arg(words);
        msg.text = words;
        page.push_back(msg);
    }
    return page;
}

} // namespace

// The tips float beside the messages, over the column of own messages' avatars: no text of a
// message in view lies under them.
TEST_F(IMWndMsgListTest, TheUnreadTipsCoverNoMessageText)
{
    const CMsgInfoList page = LongTexts(40);
    QList<qint64> unread;
    for (const CMsgInfo& msg : page) {
        unread << qint64(msg.msgId);
    }
    m_wnd.SetUnreadMsgList(unread, m_wnd.GetSessionId());
    m_wnd.InitMsgList(page);
    QApplication::processEvents();
    m_wnd.UpdateMsgTips();
    for (int i = 0; i < 5; ++i) {
        m_wnd.AddNewMsgList(m_wnd.GetSessionId(), qint64(kBase + 1000 + i));
    }
    QApplication::processEvents();
    ASSERT_TRUE(m_wnd.TopUnreadTip()->isVisible());
    ASSERT_TRUE(m_wnd.BottomUnreadTip()->isVisible());
    EXPECT_EQ(m_wnd.TopUnreadTip()->Text(), QStringLiteral("%1 unread messages").arg(m_wnd.GetUnreadMsgList().size()));
    EXPECT_EQ(m_wnd.TopUnreadTip()->Button()->toolTip(), m_wnd.TopUnreadTip()->Text()) << "the whole words";
    int texts = 0;
    for (CAtTip* tip : {m_wnd.TopUnreadTip(), m_wnd.BottomUnreadTip()}) {
        const QRect under = tip->geometry();
        EXPECT_TRUE(View()->rect().contains(under)) << "inside the view";
        for (CTableViewCell* cell : View()->GetVisibleCells()) {
            for (QTextEdit* text : cell->findChildren<QTextEdit*>()) {
                if (!text->isVisible()) {
                    continue;
                }
                ++texts;
                const QRect shown(text->mapTo(View(), QPoint(0, 0)), text->size());
                EXPECT_FALSE(shown.intersects(under))
                    << "a text at " << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
            }
        }
    }
    EXPECT_GT(texts, 4) << "own and received texts were in view";
}

// A chat opened while its window was in the back, its unread messages all in view: once the window
// comes to the front they are read and the tip goes.
TEST_F(IMWndMsgListTest, ATipForMessagesInViewGoesWhenTheWindowComesToTheFront)
{
    QWidget front;
    front.show();
    QApplication::setActiveWindow(&front);
    QApplication::processEvents();
    ASSERT_FALSE(m_wnd.isActiveWindow());
    m_wnd.SetUnreadMsgList({qint64(kBase + 1), qint64(kBase + 2)}, m_wnd.GetSessionId());
    m_wnd.InitMsgList({Msg(1, 1000), Msg(2, 2000), Msg(3, 3000)});
    QApplication::processEvents();
    ASSERT_TRUE(m_wnd.TopUnreadTip()->isVisible());
    QApplication::setActiveWindow(&m_wnd);
    QApplication::processEvents();
    EXPECT_TRUE(m_wnd.GetUnreadMsgList().isEmpty());
    EXPECT_FALSE(m_wnd.TopUnreadTip()->isVisible());
}
