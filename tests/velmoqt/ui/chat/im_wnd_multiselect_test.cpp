// The chat window's multi-select mode (offscreen): entering and leaving, the checked messages,
// the delete split, action pages, multi copy and the auto-scroll arithmetic.

#include "ui/chat/im_wnd.h"

#include "ui/message_list/delegate/msg_list_delegate.h"

#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kMe = 4294967351LL;
constexpr double kBase = 4294968296.0;

CMsgInfo Msg(double id, int sendState = 0, const QString& reqId = QString())
{
    CMsgInfo m;
    m.sessionId = QStringLiteral("g1");
    m.msgId = id;
    m.sender = kMe;
    m.msgType = kMsgTypeText;
    m.sendState = sendState;
    m.reqId = reqId.isEmpty() ? QStringLiteral("{r%1}").arg(id) : reqId;
    m.sendTime = 1765000000000;
    m.content = QStringLiteral("{\"msgType\":0,\"text\":[{\"txt\":\"m\"}]}");
    m.ParseContent();
    return m;
}

class MultiSelect : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_wnd.resize(900, 700);
        m_wnd.show();
        CSessionInfo group;
        group.sessionId = QStringLiteral("g1");
        group.type = 1;
        m_wnd.SetMyGid(kMe);
        m_wnd.SetCurSession(group);
        QTest::qWait(20);
    }
    QStackedWidget* Bottom() { return m_wnd.findChild<QStackedWidget*>(QStringLiteral("bottomStackedWidget")); }
    QToolButton* Button(const QString& name)
    {
        for (QToolButton* b : m_wnd.findChildren<QToolButton*>(name)) {
            if (!b->property("deleted").toBool()) {
                return b;
            }
        }
        return nullptr;
    }
    CIMWnd m_wnd;
};

TEST_F(MultiSelect, EnterFixesTheBarAndLeaveRestoresTheResizableInput)
{
    const int before = Bottom()->height();
    m_wnd._onMultiSelectAction(QPoint(-100, -100)); // no row there: nothing checked by position
    EXPECT_TRUE(m_wnd.IsMultiSelectMode());
    // The bar holds its 12-pixel margin, the cancel row (28), a 3-pixel gap and the buttons (100) whole.
    EXPECT_EQ(Bottom()->minimumHeight(), 143);
    EXPECT_EQ(Bottom()->maximumHeight(), 143);
    EXPECT_TRUE(m_wnd.GetSelectedMsgList().empty());

    m_wnd._onExitMultiSelectModel();
    EXPECT_FALSE(m_wnd.IsMultiSelectMode());
    EXPECT_EQ(Bottom()->minimumHeight(), 170);
    EXPECT_EQ(Bottom()->maximumHeight(), 250);
    QTest::qWait(20);
    EXPECT_EQ(Bottom()->height(), std::clamp(before, 170, 250));
}

TEST_F(MultiSelect, CheckedMessagesAndTheDeleteSplit)
{
    m_wnd.InsertHistoryMsgList({Msg(kBase + 1), Msg(-5.0, 1, "{neg}"), Msg(0.0, 2, "{failed}"), Msg(kBase + 2),
                                Msg(kBase + 3)},
                               false);
    m_wnd._onChangeToMultiSelect();
    MsgListDelegate* delegate = m_wnd.GetMsgListDelegate();
    delegate->SetMsgChecked(kBase + 3, true);
    delegate->SetMsgChecked(kBase + 1, true);
    delegate->SetMsgCheckedByReqId(QStringLiteral("{neg}"), true);
    delegate->SetMsgCheckedByReqId(QStringLiteral("{failed}"), true);
    const CMsgInfoList checked = m_wnd.GetSelectedMsgList();
    ASSERT_EQ(checked.size(), 4u);
    EXPECT_EQ(checked[0].msgId, kBase + 1);
    EXPECT_EQ(checked[3].msgId, kBase + 3);
    EXPECT_EQ(checked[0].sessType, 1);

    QSignalSpy spy(&m_wnd, &CIMWnd::onMultiSelDeleteLocalMsgList);
    QToolButton* del = Button(QStringLiteral("Delete"));
    ASSERT_NE(del, nullptr);
    del->click();
    ASSERT_EQ(spy.count(), 1);
    const auto ids = spy.at(0).at(1).value<std::vector<qreal>>();
    const auto reqIds = spy.at(0).at(2).value<std::vector<QString>>();
    EXPECT_EQ(ids, (std::vector<qreal>{kBase + 1, kBase + 3}));
    EXPECT_EQ(reqIds, (std::vector<QString>{"{neg}", "{failed}"}));

    QSignalSpy forward(&m_wnd, &CIMWnd::onForwardMsgList);
    Button(QStringLiteral("Combine and forward"))->click();
    ASSERT_EQ(forward.count(), 1);
    EXPECT_TRUE(forward.at(0).at(2).toBool());

    m_wnd._onExitMultiSelectModel();
    EXPECT_TRUE(m_wnd.GetSelectedMsgList().empty()) << "leaving clears every check";
}

TEST_F(MultiSelect, CustomActionsFillTwoOnTheFirstPageThenFivePerPage)
{
    EXPECT_EQ(CIMWnd::ActionPageOf(4), 0);
    EXPECT_EQ(CIMWnd::ActionPageOf(5), 0);
    EXPECT_EQ(CIMWnd::ActionPageOf(6), 1);
    EXPECT_EQ(CIMWnd::ActionPageOf(10), 1);
    EXPECT_EQ(CIMWnd::ActionPageOf(11), 2);

    QWidget* switcher = m_wnd.findChild<QWidget*>(QStringLiteral("switchPageWidget"));
    QWidget* pre = m_wnd.findChild<QWidget*>(QStringLiteral("prePageBtn"));
    QWidget* next = m_wnd.findChild<QWidget*>(QStringLiteral("nextPageBtn"));
    m_wnd.SetMultiSelectMenuList({});
    EXPECT_EQ(m_wnd.ActionPageCount(), 1);
    EXPECT_TRUE(switcher->isHidden());

    CustomMenuInfoList menus;
    for (int i = 1; i <= 3; ++i) {
        CustomMenuInfo m;
        m.menuName = QStringLiteral("C%1").arg(i);
        m.menuType = QStringLiteral("text");
        menus.push_back(m);
    }
    m_wnd.SetMultiSelectMenuList(menus);
    m_wnd._onMultiSelectAction(QPoint(-100, -100));
    EXPECT_EQ(m_wnd.ActionPageCount(), 2);
    EXPECT_FALSE(switcher->isHidden());
    EXPECT_FALSE(pre->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    m_wnd.ShowActionPage(true);
    EXPECT_EQ(m_wnd.CurrentActionPage(), 1);
    EXPECT_TRUE(pre->isEnabled());
    EXPECT_FALSE(next->isEnabled());

    QSignalSpy spy(&m_wnd, &CIMWnd::onCurrentMultiSelectMenuItem);
    QList<QToolButton*> page2 = m_wnd.findChildren<QToolButton*>();
    for (QToolButton* b : page2) {
        if (b->toolTip() == QLatin1String("C3") || b->text().contains(QLatin1String("C3"))) {
            b->click();
            break;
        }
    }
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<CustomMenuInfo>().menuName, "C3");
}

TEST(MultiSelectText, CopyJoinsSenderTimeAndTextLineByLine)
{
    EXPECT_EQ(CIMWnd::MultiCopyText({{"Bob", "10:01", "whole message"}, {"Me", "10:02", "part"}}),
              "Bob 10:01\nwhole message\nMe 10:02\npart\n");
    EXPECT_EQ(CIMWnd::MultiCopyText({}), "");
}

TEST(MultiSelectText, AutoScrollArithmetic)
{
    int target = 0;
    int step = 0;
    // 10 px above the view: 35 px above the current position, upwards.
    ASSERT_TRUE(CIMWnd::AutoScrollPlan(90, 105, 100, 500, 400, target, step));
    EXPECT_EQ(target, 365);
    EXPECT_EQ(step, -15);
    // Near the bottom edge: downwards, and the bottom wins when both hold.
    ASSERT_TRUE(CIMWnd::AutoScrollPlan(470, 485, 100, 500, 400, target, step));
    EXPECT_EQ(target, 400 + 370 + 35);
    EXPECT_EQ(step, 15);
    ASSERT_TRUE(CIMWnd::AutoScrollPlan(90, 490, 100, 500, 400, target, step));
    EXPECT_EQ(step, 15);
    EXPECT_FALSE(CIMWnd::AutoScrollPlan(200, 215, 100, 500, 400, target, step));

    // Steps of 15 until the target is passed, the top or the maximum is reached.
    std::vector<int> values;
    int value = 400;
    int next = 0;
    while (CIMWnd::AutoScrollNext(value, -15, 365, 1000, next)) {
        values.push_back(next);
        value = next;
    }
    EXPECT_EQ(values, (std::vector<int>{385, 370}));
    EXPECT_FALSE(CIMWnd::AutoScrollNext(10, -15, -100, 1000, next)) << "the top";
    EXPECT_FALSE(CIMWnd::AutoScrollNext(990, 15, 2000, 1000, next)) << "the maximum";
}

} // namespace
