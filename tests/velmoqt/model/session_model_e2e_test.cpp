// The session and presence models on the real data managers (stores in a temporary folder)
// against the fake enterprise, signed in as alice (gid 55): colleagues' presence over the packet
// channel, the headers of a group and of a one-to-one session, the receipt map and avatar refreshes.

#include "model_e2e_env.h"
#include "model_tasks.h"
#include "presence_forwarding_callback.h"
#include "session_model_test_access.h"
#include "state_model.h"

#include "client_utils/protected_fields.h"
#include "client_utils/user_texts.h"
#include "org_data_mgr.h"
#include "session_data_mgr.h"
#include "signed_in_enterprise.h"
#include "sqlcipher_loader.h"
#include "user_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using velmo::model_test::PresenceForwardingCallback;
using velmo::net_test::SignedInEnterprise;

SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;
std::shared_ptr<PresenceForwardingCallback> g_presence;

constexpr qint64 kBob = 56;
constexpr qint64 kCarol = 57;
constexpr qint64 kErin = 59; // deleted
constexpr qint64 kFrank = 20002000101LL; // another enterprise's

class SessionModelE2e : public velmo::model_test::SignedInModelTest {
protected:
    void SetUp() override
    {
        PrepareManagers(g_server, g_startFailure);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(g_server->Packets({{"op", "presence_config"}, {"answer", true}}).value("ok").toBool(true));
        g_presence->SetStateModel(m_states);
        SignIn();
    }
    void TearDown() override
    {
        if (g_presence) {
            g_presence->SetStateModel(nullptr);
        }
        SignedInModelTest::TearDown();
    }

    // Sets the server's presence table (and tells the subscribed connection).
    void Presence(const std::vector<std::pair<qint64, int>>& states, bool rca)
    {
        QJsonArray list;
        for (const auto& [gid, state] : states) {
            list.append(QJsonObject{{"gid", gid}, {"state", state}});
        }
        ASSERT_TRUE(g_server->Packets({{"op", "presence"}, {"states", list}, {"rca", rca}}).value("ok").toBool(true));
    }
    // Waits until the presence model holds each of the states.
    bool WaitStates(const std::map<qint64, int>& expected)
    {
        return QTest::qWaitFor([&] {
            for (const auto& [gid, state] : expected) {
                if (m_states->GetUserState(gid) != state) {
                    return false;
                }
            }
            return true;
        }, 10000);
    }
    CUserInfoList Users(const std::set<qint64>& gids)
    {
        QVector<CUserInfo> users;
        m_context->org->GetUserInfoList(gids, users);
        return CUserInfoList(users.begin(), users.end());
    }
};

TEST_F(SessionModelE2e, ColleaguesPresenceIsAskedOnceByKindAndFollowsTheServersChanges)
{
    Presence({{kAlice, 1}, {kBob, 1}, {kCarol, 0}}, false);
    Presence({{kFrank, 1}}, true);

    std::vector<zr_gen::UserState> states;
    m_states->GetUserState({kBob, kCarol, kFrank}, states);
    EXPECT_TRUE(states.empty()) << "nothing is known before the server answers";
    ASSERT_TRUE(WaitStates({{kBob, 1}, {kCarol, 0}, {kFrank, 1}}));

    const QJsonObject subscribed = g_server->Packets({{"op", "presence_info"}}).value("subscriptions").toObject();
    EXPECT_EQ(subscribed.value("user").toArray(), (QJsonArray{kBob, kCarol}));
    EXPECT_EQ(subscribed.value("rca").toArray(), (QJsonArray{kFrank}));

    // A change the server pushes reaches the cache and the listeners.
    QSignalSpy changed(m_states.get(), &CStateModel::onUserStateChanged);
    Presence({{kBob, 0}}, false);
    ASSERT_TRUE(WaitStates({{kBob, 0}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }, 5000));
    EXPECT_EQ(changed.last()[0].value<std::set<qint64>>(), std::set<qint64>{kBob});
}

TEST_F(SessionModelE2e, AGroupHeaderListsItsMembersOnlineFirstAndAOneToOneHeaderDescribesThePeer)
{
    Presence({{kAlice, 1}, {kBob, 0}, {kCarol, 1}}, false);
    ASSERT_TRUE(WaitStates({{kAlice, 1}, {kBob, 0}, {kCarol, 1}}));
    SessionModelTestAccess access{*m_model};

    CSessionInfo group;
    ASSERT_TRUE(m_context->session->GetSessionInfo(QStringLiteral("g-engineering"), group));
    IMShowInfo groupInfo;
    ASSERT_TRUE(access.Header(group, Users(group.members), groupInfo, false));
    EXPECT_EQ(groupInfo.title, "Engineering");
    EXPECT_EQ(groupInfo.onlineCount, 2);
    ASSERT_EQ(groupInfo.members.size(), 3u);
    EXPECT_EQ(groupInfo.members.back().gid, kBob) << "the one offline member comes last";

    CSessionInfo single;
    ASSERT_TRUE(m_context->session->GetSessionInfo(QStringLiteral("55-56"), single));
    IMShowInfo peer;
    ASSERT_TRUE(access.Header(single, Users(single.members), peer, false));
    EXPECT_EQ(peer.title, ClientUtils::FormatUserName(2, "bob", "Bob"));
    EXPECT_EQ(peer.peerAccount, "bob");
    EXPECT_EQ(peer.peerMobile, "13800000001");
    EXPECT_EQ(peer.peerState, 0);
    EXPECT_FALSE(peer.peerDeptText.isEmpty()) << "from the organisation";
    EXPECT_FALSE(peer.peerOtherEnt);
}

TEST_F(SessionModelE2e, TheReceiptMapHoldsTheOtherLiveMembers)
{
    SessionModelTestAccess access{*m_model};
    CSessionInfo session;
    session.sessionId = QStringLiteral("g-receipt");
    session.type = 1;
    session.members = {kAlice, kBob, kCarol, kErin};
    CMsgInfo msg;
    msg.sessionId = session.sessionId;
    msg.sessType = 1;

    access.InitReceiptMap(msg, session);
    EXPECT_TRUE(msg.receiptMap.empty()) << "receipts are off for this session";

    m_context->receiptSessions = session.sessionId;
    access.InitReceiptMap(msg, session);
    EXPECT_EQ(msg.receiptMap.size(), 2);
    EXPECT_TRUE(msg.receiptMap.contains(kBob) && msg.receiptMap.contains(kCarol));
    EXPECT_FALSE(msg.receiptMap.value(kBob));
}

TEST_F(SessionModelE2e, AvatarsOfAPeerAndAGroupComeFromTheSessionManagerAndAPeerIsRefreshedOnceAMinute)
{
    std::atomic<qint64> now{1'000'000};
    m_model->SetClock([&now] { return now.load(); });
    QSignalSpy avatars(m_model.get(), &CSessionModel::onGetChangedAvatarInfoListSucc);
    SessionModelTestAccess access{*m_model};

    access.UpdatePeer(kBob, "55-56");
    ASSERT_TRUE(QTest::qWaitFor([&] { return avatars.size() == 1; }, 10000));
    const auto peerList = avatars[0][0].value<CAvatarInfoList>();
    ASSERT_FALSE(peerList.empty());
    EXPECT_EQ(peerList[0].keyId, "55-56") << "keyed by the session";

    access.UpdateSessAvatar("g-engineering");
    ASSERT_TRUE(QTest::qWaitFor([&] { return avatars.size() == 2; }, 10000));
    EXPECT_EQ(avatars[1][0].value<CAvatarInfoList>().at(0).keyId, "g-engineering");

    // Within the minute nothing is asked; after it the peer is looked up again (and unchanged).
    g_server->Control("/control/reset");
    access.UpdatePeer(kBob, "55-56");
    now += CSessionModel::kPeerRefreshIntervalMs + 1;
    access.UpdatePeer(kBob, "55-56");
    ASSERT_TRUE(QTest::qWaitFor([&] { return g_server->Requests("/v3/api/zrfile/avatar.fileid.list").size() >= 1; },
                                10000));
    EXPECT_EQ(g_server->Requests("/v3/api/zrfile/avatar.fileid.list").size(), 1);
    EXPECT_EQ(avatars.size(), 2) << "an unchanged avatar is not announced";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    velmo::net_test::SetCallbackWrapper([](std::shared_ptr<zr_gen::ApiCallback> counting) {
        g_presence = std::make_shared<PresenceForwardingCallback>(std::move(counting));
        return std::static_pointer_cast<zr_gen::ApiCallback>(g_presence);
    });
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
