// Pictures of the chat window for three kinds of session, for people to look at: written to
// <build>/screenshots/chat/ as "imwnd_<kind>@<scale>.png".

#include "test_support.h"
#include "ui/chat/at_user_controller.h"
#include "ui/chat/at_user_wnd.h"
#include "ui/chat/im_wnd.h"
#include "ui/chat/widgets/input_textedit.h"
#include "ui/chat/widgets/participant_list.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString ImWndShotPath(const QString& name)
{
    const QString dir = velmo::test::BinaryDir() + QStringLiteral("/screenshots/chat");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QLatin1Char('@') + qEnvironmentVariable("QT_SCALE_FACTOR", "1")
           + QStringLiteral(".png");
}

CMsgInfo Text(double id, qint64 sender, qint64 time, const QString& text)
{
    CMsgInfo msg;
    msg.sessionId = "g-4294967311";
    msg.msgId = 4294967296.0 * 7 + id;
    msg.sender = sender;
    msg.senderInfo.chsName = sender == 4294967300 ? "Me" : "Li Na";
    msg.senderName = msg.senderInfo.chsName;
    msg.sendTime = 1765000000000 + time;
    msg.msgType = 0;
    msg.content = QString(R"({"text":[{"txt":"%1"}]})").arg(text);
    msg.ParseContent();
    msg.sendState = 0;
    return msg;
}

TEST(IMWndGui, ThreeSessionKinds)
{
    struct Kind {
        const char* name;
        int type;
        QString title;
        QString subTitle;
        int sidePage;
    };
    const std::vector<Kind> kinds = {
        {"imwnd_single", 0, "Li Na", "Research <b>&</b> Development", 0},
        {"imwnd_group", 1, "Release planning", "12 members", 1},
        {"imwnd_app", 6, "Travel desk", "", 4},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        CIMWnd wnd;
        wnd.SetMyGid(4294967300);
        wnd.resize(900, 640);
        wnd.ResetWnd();
        CSessionInfo s;
        s.sessionId = QString("s-%1").arg(k.type);
        s.type = k.type;
        wnd.SetCurSession(s);
        wnd.SetMainTitle(k.title);
        wnd.SetSubTitle(k.subTitle);
        wnd.SetSettingBtnVisible(k.type != 6);
        wnd.SetSidePage(k.sidePage);
        wnd.ShowSidePanel(k.sidePage != 4);
        if (k.type == 1) {
            auto* members = wnd.GetParticipantListView();
            auto* model = new CParticipantItemModel(members);
            members->SetModel(model);
            members->SetDelegate(new SessParticipantListDelegate(members));
            for (const char* name : {"Li Na", "Wu Bo", "Qian Li"}) {
                ParticipantItemInfo row;
                row.name = name;
                row.userId = 4294967301;
                members->AddItem(row);
            }
        }
        wnd.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
        wnd.InitMsgList({Text(1, 4294967301, 0, "Morning! Is the build green?"),
            Text(2, 4294967300, 30000, "Yes, all tests passed."), Text(3, 4294967301, 200000, "Great, thanks.")});
        wnd.GetInputEdit()->textCursor().insertText("Draft reply");
        QTest::qWait(150);
        const QImage image = wnd.grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(ImWndShotPath(k.name)));
    }
}

TEST(IMWndGui, TipsAndMentionPopup)
{
    CIMWnd wnd;
    wnd.SetMyGid(4294967300);
    wnd.resize(900, 640);
    CSessionInfo s;
    s.sessionId = "g-4294967311";
    s.type = 1;
    wnd.SetCurSession(s);
    wnd.SetMainTitle("Release planning");
    wnd.SetMemberCount(3, 2);
    wnd.SetSidePage(1);
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    CMsgInfoList list;
    for (int i = 1; i <= 30; ++i)
        list.push_back(Text(i, i % 3 ? 4294967301 : 4294967300, i * 20000, QString("Message number %1").arg(i)));
    wnd.SetAtMsgList({qint64(4294967296.0 * 7 + 3), qint64(4294967296.0 * 7 + 5)}, s.sessionId);
    wnd.SetUnreadMsgList({qint64(4294967296.0 * 7 + 2)}, s.sessionId);
    wnd.InitMsgList(list);
    wnd.ShowAtTip(s.sessionId);
    wnd.AddNewMsgList(s.sessionId, 4294967296LL * 7 + 40);

    auto controller = std::make_shared<CAtUserController>();
    controller->Init();
    controller->SetIMWnd(&wnd);
    controller->SetMainWnd(&wnd);
    controller->SetUserSource([](const std::set<qint64>&, QVector<CUserInfo>& out) {
        for (const char* name : {"Li Na", "Wu Bo", "Qian Li", "Sun Yu", "Zhao Lei", "Zhou Min"}) {
            CUserInfo user;
            user.gid = 4294967301 + out.size();
            user.chsName = name;
            user.account = QString(name).toLower().remove(' ');
            out.append(user);
        }
        return true;
    });
    wnd.GetInputEdit()->setFocus();
    controller->SetAtFilter(s.sessionId, {4294967301});
    wnd.GetInputEdit()->textCursor().insertText("Please check @");
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->IsAtUserWndVisible(); }));
    const QImage image = wnd.grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(ImWndShotPath("imwnd_tips")));
    const QImage popup = controller->GetAtUserWnd()->grab().toImage();
    EXPECT_TRUE(popup.save(ImWndShotPath("imwnd_mention_popup")));
    EXPECT_EQ(controller->GetAtUserWnd()->height(), 180);
}

} // namespace
