// The session model's frame and its pure builders: the signal table and queued delivery, promise
// timing, sign-in wiring, default group titles, member order, row texts, vote languages and at-me
// marks.

#include "model_tasks.h"
#include "recording_api.h"
#include "session_model_test_access.h"
#include "state_model.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using velmo::model_test::RecordingApi;
using velmo::model_test::TestModelContext;

class SessionModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_context->api = m_api;
        m_context->gid = 100;
        m_context->buin = 7;
        SetModelContext(m_context);
        m_model = model_tasks::MakeSharedQObject<CSessionModel>();
        m_model->Init();
        m_model->SetStateModel(m_states);
        emit CModelHub::Instance()->onLoginSucc(100);
    }
    void TearDown() override
    {
        velmo::model_test::ReleaseAndWait(m_model);
        velmo::model_test::ReleaseAndWait(m_states);
        SetModelContext(nullptr);
    }
    static CUserInfo User(qint64 gid, const QString& name, bool deleted = false, int gender = 0)
    {
        CUserInfo user;
        user.gid = gid;
        user.account = name.toLower();
        user.chsName = name;
        user.isDeleted = deleted;
        user.gender = gender;
        return user;
    }

    std::shared_ptr<TestModelContext> m_context = std::make_shared<TestModelContext>();
    std::shared_ptr<RecordingApi> m_api = std::make_shared<RecordingApi>();
    std::shared_ptr<CSessionModel> m_model;
    std::shared_ptr<CStateModel> m_states = model_tasks::MakeSharedQObject<CStateModel>(false);
};

TEST_F(SessionModelTest, EverySignalOfTheTableExistsInOrderWithRegisteredArgumentTypes)
{
    const char* names[] = {"onSendSMSResult", "onSendSMSArgsError", "onNewMessage", "onSessionChanged",
        "onGetSMSHistoryMsgInfoListSucc", "onUpdateItemSessItemInfo", "onUpdateReceiptHasReadDone",
        "onGetRecentSessListSucc", "onGetSessListDraftListSucc", "onGetSessHistoryMsgInfoListSucc",
        "onMsgInfoListForTotalViewWndSucc", "onOpenSMSSucc", "onGetGlobalSearchSucc",
        "onGetSessHistoryMsgInfoListByKeyWordSucc", "onGetFileHistoryMsgInfoListSucc",
        "onGetImagesHistoryMsgInfoListSucc", "onGetTransMsgInfoListSucc", "onGetSingleSessStateSucc",
        "onGetSessMemberStateSortSucc", "onRecvSessChangedSucc", "onUpdateSessMemberFail",
        "onOneRecentSessUpdateSucc", "onSendMsgSucc", "onSendMsgFail", "onCreateSingleSessSucc",
        "onCreateMultipleSessSucc", "onCreateAppSessionSucc", "onOpenSessSucc", "onSessFail",
        "onUpdateSessInfoSucc", "onGetRevokeEvent", "onRevokeMsgSucc", "onRevokeMsgFail",
        "onGetStickChangedUpdate", "onDestoryGroupSessEvent", "onUpdateSessRightRsp", "onUpdateSessAdminRsp",
        "onDestoryMultipleSessSuss", "onExitMultiSessRsp", "onGetSessNoDisturbSucc", "onSetSessNoDisturbDone",
        "onUpdateSpecialMsgHasReadSucc", "onUpdateSpecialMsgHasReadFail", "onUpdateSpecialMsgListHasReadSucc",
        "onUpdateSpecialMsgListHasReadFailed", "onGetSpecialSessAllUnreadMsgInfoListSucc",
        "onGetSpecialSessAllUnreadMsgInfoListFailed", "onPrepareRecordMsgListSucc", "onDeleteMsgSucc",
        "onDeleteMsgFail", "onGetNextImageInOneSessSucc", "onGetNextImageInOneSessFail",
        "onGetPreImageInOneSessSucc", "onGetPreImageInOneSessFail", "onImagesAroundInOneSess",
        "onUpdateReceiptStatus", "onGetSentiveWordsSuccess", "onGetAnnouncementUpdate",
        "onGetAnnouncementModifiersUpdate",
        "onShowUncheckedAnnoce", "onCustomMenuPostUploadPercent", "onCustomMenuInfoListUpdateSucc",
        "onCustomMenuOptPostSuccess", "onSessMuteStateUpdate", "onSessMuteUpdateFailed", "onCaptureDone",
        "onGetChatExtVoteSucc", "onGetChangedAvatarInfoListSucc", "onUpdateMultiSessAdminRsp",
        "onGetAppSessLinkPicUrlSucc", "onChangeMsgIdToFloatSucc", "onOpenExternalLink",
        "onGetRemoteAssistanceOnOff", "onMeetingGetCall", "onPrepareCustomMenuDataDone",
        "onPrepareCustomMenuDataNewDone", "onPostCustomMenuSuccAndLoadResponse", "onPostCustomMenuFailed"};
    const QMetaObject& meta = CSessionModel::staticMetaObject;
    std::vector<QMetaMethod> signalList;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal) {
            signalList.push_back(meta.method(i));
        }
    }
    ASSERT_EQ(signalList.size(), std::size(names));
    for (size_t i = 0; i < signalList.size(); ++i) {
        const QMetaMethod& method = signalList[i];
        EXPECT_EQ(method.name(), QByteArray(names[i])) << "signal " << i;
        for (int p = 0; p < method.parameterCount(); ++p) {
            const QByteArray type = method.parameterTypes().at(p);
            EXPECT_NE(QMetaType::type(type), QMetaType::UnknownType) << names[i] << " argument " << type.constData();
            EXPECT_FALSE(type.contains("int64_t")) << names[i] << ": 64-bit ids travel as qint64";
        }
    }
    for (const QMetaObject* other : {&CStateModel::staticMetaObject, &CModelHub::staticMetaObject}) {
        for (int i = other->methodOffset(); i < other->methodCount(); ++i) {
            for (const QByteArray& type : other->method(i).parameterTypes()) {
                EXPECT_NE(QMetaType::type(type), QMetaType::UnknownType) << type.constData();
            }
        }
    }
}

TEST_F(SessionModelTest, SignalsEmittedOnAWorkerReachTheMainThreadQueuedWithTheirValues)
{
    QObject receiver;
    std::atomic<int> got{0};
    QThread* mainThread = QThread::currentThread();
    IMShowInfo show;
    show.title = "T";
    show.members.push_back({3000000001LL, "icon", "name"});
    QObject::connect(m_model.get(), &CSessionModel::onRecvSessChangedSucc, &receiver,
            [&](CSessionInfo session, IMShowInfo info, CUserInfoList users) {
                EXPECT_EQ(QThread::currentThread(), mainThread);
                EXPECT_EQ(session.sessionId, "s1");
                EXPECT_EQ(info.members.at(0).gid, 3000000001LL);
                EXPECT_EQ(users.size(), 1u);
                ++got;
            });
    QObject::connect(m_model.get(), &CSessionModel::onRevokeMsgSucc, &receiver,
            [&](QString, qint64 msgId, RevokeMsgShowInfo) { EXPECT_EQ(msgId, 5000000000LL); ++got; });
    QObject::connect(m_model.get(), &CSessionModel::onGetSessNoDisturbSucc, &receiver,
            [&](std::vector<QString> added, std::vector<QString>) { EXPECT_EQ(added.size(), 2u); ++got; });
    QObject::connect(m_model.get(), &CSessionModel::onGetSessListDraftListSucc, &receiver,
            [&](std::map<QString, CMsgInfoList> drafts) { EXPECT_EQ(drafts.count("a"), 1u); ++got; });
    QObject::connect(m_model.get(), &CSessionModel::onCustomMenuPostUploadPercent, &receiver,
            [&](QUrl, int percent, CAutoTimeOutEventLoop* loop) { EXPECT_EQ(percent, 40); EXPECT_EQ(loop, nullptr); ++got; });
    std::thread worker([&] {
        CSessionInfo session;
        session.sessionId = "s1";
        emit m_model->onRecvSessChangedSucc(session, show, CUserInfoList{User(1, "A")});
        emit m_model->onRevokeMsgSucc("s1", 5000000000LL, RevokeMsgShowInfo{});
        emit m_model->onGetSessNoDisturbSucc({"a", "b"}, {});
        emit m_model->onGetSessListDraftListSucc({{"a", CMsgInfoList{}}});
        emit m_model->onCustomMenuPostUploadPercent(QUrl(), 40, nullptr);
    });
    worker.join();
    EXPECT_EQ(got.load(), 0) << "nothing runs on the worker";
    EXPECT_TRUE(QTest::qWaitFor([&] { return got.load() == 5; }, 5000));
}

TEST_F(SessionModelTest, APromiseNeverSettlesInsideTheCallThatReturnsIt)
{
    bool ran = false;
    bool value = true;
    auto promise = m_model->GetSmsEnabled().then(m_model.get(), [&](bool enabled) {
        ran = true;
        value = enabled;
    });
    EXPECT_FALSE(ran);
    promise.wait();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(value) << "no settings manager: the failure value";
}

TEST_F(SessionModelTest, EachSignInRebuildsTheStickyKeyWithItsOwnGid)
{
    EXPECT_EQ(m_model->LoginUserId(), 100);
    EXPECT_EQ(m_model->StickyKey(), "sticky_session:7:100");
    m_context->buin = 8;
    emit CModelHub::Instance()->onLoginSucc(200);
    EXPECT_EQ(m_model->LoginUserId(), 200);
    EXPECT_EQ(m_model->StickyKey(), "sticky_session:8:200");
}

TEST_F(SessionModelTest, DefaultGroupTitlesNameAtMostThreeLiveUsersInitiatorFirst)
{
    SessionModelTestAccess access{*m_model};
    const CUserInfo a = User(1, "A"), b = User(2, "B"), c = User(3, "C"), d = User(4, "D"), e = User(5, "E");
    const CUserInfo bGone = User(2, "B", true), cGone = User(3, "C", true);
    const struct {
        CUserInfoList users;
        qint64 initiator;
        QString title;
    } cases[] = {
        {{b, c, a, d}, 1, "A,B,C..."},
        {{b, a, c}, 1, "A,B,C"},
        {{a}, 1, "A"},
        {{User(100, "Me")}, 100, "Groups"},
        {{a, bGone, c, d, e}, 1, "A,C..."},
        {{a, b, cGone, d, e}, 1, "A,B,D..."},
        {{}, 1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(access.DefaultGroupTitle(c.users, c.initiator, 100), c.title) << c.title.toStdString();
    }
}

TEST_F(SessionModelTest, AGroupHeaderListsPresentMembersFirstCountsThemAndSkipsDeletedOnes)
{
    m_states->OnUserStateChanged({{11, 0}, {12, 1}, {13, 4}, {14, 1}});
    SessionModelTestAccess access{*m_model};
    CSessionInfo session;
    session.type = 1;
    session.isGroup = true;
    session.initiator = 11;
    session.members = {11, 12, 13, 14};
    CUserInfoList users{User(11, "Ann"), User(12, "Bob"), User(13, "Cid"), User(14, "Dan", true)};
    IMShowInfo info;
    access.GroupHeader(session, users, info);
    ASSERT_EQ(info.members.size(), 3u);
    EXPECT_EQ(info.members[0].gid, 12);
    EXPECT_EQ(info.members[1].gid, 13);
    EXPECT_EQ(info.members[2].gid, 11);
    EXPECT_EQ(info.onlineCount, 2);
    EXPECT_EQ(info.title, "Ann,Bob,Cid...");
    EXPECT_EQ(info.kind, 1);
}

TEST_F(SessionModelTest, RowTextsOfGroupsCarryTheSenderAndMentionsMarkAtMeOnlyPastTheReadPosition)
{
    SessionModelTestAccess access{*m_model};
    CSessionInfo group;
    group.sessionId = "g1";
    group.type = 1;
    group.title = "Team";
    group.lastReadMsgId = 10;
    CMsgInfo msg;
    msg.sender = 2;
    msg.text = "hello";
    msg.msgId = 11;
    access.Prepare(group, msg, User(2, "Bob"), {});
    EXPECT_EQ(group.lastMsgText, "Bob:hello");
    EXPECT_FALSE(group.atMe);

    msg.sender = 100;
    access.Prepare(group, msg, User(100, "Me"), {});
    EXPECT_EQ(group.lastMsgText, "hello");
    msg.text.clear();
    access.Prepare(group, msg, User(100, "Me"), {});
    EXPECT_EQ(group.lastMsgText, "No messages in this session");

    auto mention = [](std::set<qint64> gids) {
        auto at = std::make_shared<UIAtSegment>();
        at->gids = std::move(gids);
        return at;
    };
    CMsgInfo rich;
    rich.msgType = kMsgTypeRichText;
    rich.sender = 2;
    rich.text = "@all";
    rich.msgId = 9;
    rich.segments = {mention({1})};
    access.Prepare(group, rich, User(2, "Bob"), {});
    EXPECT_FALSE(group.atMe) << "at or before the read position";
    rich.msgId = 12;
    rich.segments = {mention({55}), mention({100})};
    access.Prepare(group, rich, User(2, "Bob"), {});
    EXPECT_FALSE(group.atMe) << "only the first mention counts";
    rich.segments = {mention({1})};
    access.Prepare(group, rich, User(2, "Bob"), {});
    EXPECT_TRUE(group.atMe);
    CSessionInfo again = group;
    again.atMe = false;
    access.Prepare(again, msg, User(100, "Me"), {});
    EXPECT_TRUE(again.atMe) << "the mark stays while the session is listed";
}

TEST_F(SessionModelTest, VoteTextsFollowTheLanguageWithTheSimplifiedFormAsFallback)
{
    const QString both = R"({"zh-cn":[{"txt":"cn"}],"en-us":[{"txt":"en"}],"zh-hk":null})";
    const QString old = R"({"simplified":[{"txt":"s"}],"english":null})";
    const struct {
        QString content;
        QString lang;
        QString text;
    } cases[] = {
        {both, "en-us", "en"}, {both, "zh-cn", "cn"}, {both, "zh-hk", "cn"}, {both, "fr", "cn"},
        {old, "en-us", "s"}, {old, "zh-hk", "s"}, {old, "zh-cn", "s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SessionModelTestAccess::VoteText(c.content, c.lang), c.text) << c.lang.toStdString();
    }
}

TEST_F(SessionModelTest, SpecialSessionHeadersGetTheirTitles)
{
    SessionModelTestAccess access{*m_model};
    const struct {
        int type;
        QString title;
        bool ok;
    } cases[] = {{3, "System message", true}, {2, "Broadcast", true}, {4, "", true}, {6, "", false}};
    for (const auto& c : cases) {
        CSessionInfo session;
        session.type = c.type;
        IMShowInfo info;
        EXPECT_EQ(access.Header(session, {}, info, true), c.ok) << c.type;
        EXPECT_EQ(info.title, c.title) << c.type;
    }
    // The file assistant is named in its header as in its row, whatever type the server gives it:
    // a one-to-one session with oneself has no peer to name.
    CUserInfo me;
    me.gid = 4294967301LL;
    me.chsName = QStringLiteral("Me");
    CSessionInfo assistant;
    assistant.sessionId = QStringLiteral("sysFileAssistant-4294967301");
    assistant.type = 0;
    IMShowInfo info;
    EXPECT_TRUE(access.Header(assistant, {me}, info, true));
    EXPECT_EQ(info.title, QStringLiteral("File transfer"));
}

} // namespace
