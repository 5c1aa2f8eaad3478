// The session and presence models on the real data managers (stores in a temporary folder)
// against the fake enterprise, signed in as alice (gid 55): colleagues' presence over the packet
// channel, the headers of a group and of a one-to-one session, the receipt map and avatar
// refreshes; messages received, sent and paged, and the recent-session list.

#include "model_e2e_env.h"
#include "model_tasks.h"
#include "presence_forwarding_callback.h"
#include "session_model_rules.h"
#include "session_model_test_access.h"
#include "state_model.h"

#include "client_utils/protected_fields.h"
#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "org_data_mgr.h"
#include "data/net/session_service.h"
#include "session_data_mgr.h"
#include "signed_in_enterprise.h"
#include "sqlcipher_loader.h"
#include "user_folder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <limits>
#include <map>

namespace {

using velmo::model_test::FixtureMsgId;
using velmo::model_test::PresenceForwardingCallback;
using velmo::net_test::SignedInEnterprise;

// Tests the models against a fake server, and the same program also serves as a second client:
// main either runs the tests or, given a send argument, becomes bob's sending process for the kill
// tests. SessionModelE2e signs alice in and sets presence over the packet channel;
// SessionMessagesE2e adds the control path that writes messages on the server. A test typically
// writes or sends, waits on a signal spy, then compares the signals with the local store or the
// server. The server and the callback outlive single tests, so the fixtures attach their models
// and restore the settings around each one.
SignedInEnterprise* g_server = nullptr;
// Handed to PrepareManagers together with g_server, so that each test's SetUp learns of a server
// that did not start.
std::string g_startFailure;
// Made once by the callback wrapper in main and kept across tests. It forwards into whichever
// models are attached, so each fixture must attach its own and detach them again.
std::shared_ptr<PresenceForwardingCallback> g_presence;

// A one-to-one session is named by its two gids, so "55-56" is the chat between alice and bob
// throughout.
constexpr qint64 kBob = 56;
constexpr qint64 kCarol = 57;
constexpr qint64 kErin = 59; // deleted
constexpr qint64 kFrank = 20002000101LL; // another enterprise's
// AllowBob maps this token to bob's gid, so that the child process's HTTP requests count as his
// while alice keeps her own token.
const char kBobToken[] = "bob-http-token";
// The child creates its store with this password and the test opens the same folder with it after
// the kill, so both must use this one constant.
const QString kChildPassword = QStringLiteral("kill_test_key");
// Used by the child for the number of sends and by the test for the range it checks; both run this
// same program, so the two cannot drift apart.
constexpr int kKillTestSends = 100;

// The index of a kill-test message ("<tag> #<i>"), -1 for any other text.
int KillTestIndex(const QString& text, const QString& tag)
{
    // With the tag "kill10-5", the text "kill10-5 #42" gives 42, while a text of another round or
    // another test gives -1. The separator belongs to the prefix, so a tag that merely begins with
    // this one does not match.
    const QString prefix = tag + QStringLiteral(" #");
    return text.startsWith(prefix) ? text.mid(prefix.size()).toInt() : -1;
}

// A text message as the chat window hands it to the model: a local id of minus its time.
CMsgInfo OutgoingText(const QString& sessId, int sessType, qint64 sender, const QString& text)
{
    CMsgInfo msg;
    // The request id ties the pieces of a send together: the tests find the unsent row, the
    // confirmation and the failure of a message by it.
    msg.reqId = ClientUtils::CreateUuid();
    msg.sessionId = sessId;
    msg.sessType = sessType;
    msg.sender = sender;
    msg.sendTime = QDateTime::currentMSecsSinceEpoch();
    // A send time of 1700000000000 becomes the id -1700000000000. Local ids are therefore negative
    // and cannot meet the positive ids the server gives out. Two messages of the same millisecond
    // would share an id, which is why tests that make several set the times apart.
    msg.msgId = -static_cast<double>(msg.sendTime);
    msg.msgType = kMsgTypeText;
    msg.content = QJsonDocument(QJsonObject{{"msgType", kMsgTypeText}, {"text", QJsonArray{QJsonObject{{"txt", text}}}}})
                      .toJson(QJsonDocument::Compact);
    // Must follow the assignment of the content, since it works from that JSON.
    msg.ParseContent();
    return msg;
}

// The base of all fixtures here. It builds on a signed-in test that supplies the models and the
// context, and adds the presence table and the organisation lookup that the header tests need.
class SessionModelE2e : public velmo::model_test::SignedInModelTest {
protected:
    void SetUp() override
    {
        PrepareManagers(g_server, g_startFailure);
        // A skip or a fatal failure inside PrepareManagers returns only from that function, so
        // SetUp has to look for it and stop by itself.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The default of true means that a reply without "ok" passes and only an explicit false
        // fails. Calls elsewhere that use toBool() without a default demand the field.
        ASSERT_TRUE(g_server->Packets({{"op", "presence_config"}, {"answer", true}}).value("ok").toBool(true));
        // Attached before SignIn, so that presence arriving with the sign-in already has a model
        // to go to.
        g_presence->SetStateModel(m_states);
        SignIn();
    }
    void TearDown() override
    {
        // The callback is missing when the server never started. It is detached before the base
        // class tears down, because it lives on and would otherwise keep forwarding into this
        // test's model.
        if (g_presence) {
            g_presence->SetStateModel(nullptr);
        }
        SignedInModelTest::TearDown();
    }

    // Sets the server's presence table (and tells the subscribed connection).
    void Presence(const std::vector<std::pair<qint64, int>>& states, bool rca)
    {
        // One call carries a single rca flag for its whole list, so people of the two kinds need
        // separate calls.
        QJsonArray list;
        for (const auto& [gid, state] : states) {
            list.append(QJsonObject{{"gid", gid}, {"state", state}});
        }
        ASSERT_TRUE(g_server->Packets({{"op", "presence"}, {"states", list}, {"rca", rca}}).value("ok").toBool(true));
    }
    // Waits until the presence model holds each of the states.
    bool WaitStates(const std::map<qint64, int>& expected)
    {
        // Asks the model again on each round, for up to ten seconds, and gives false at the
        // deadline instead of failing, so the caller decides with ASSERT_TRUE.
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
        // The organisation manager fills a QVector while the header code takes a CUserInfoList,
        // hence the copy.
        QVector<CUserInfo> users;
        m_context->org->GetUserInfoList(gids, users);
        return CUserInfoList(users.begin(), users.end());
    }
};

TEST_F(SessionModelE2e, ColleaguesPresenceIsAskedOnceByKindAndFollowsTheServersChanges)
{
    Presence({{kAlice, 1}, {kBob, 1}, {kCarol, 0}}, false);
    // Frank belongs to another enterprise and goes in with the rca flag; the subscription check
    // below expects him apart from the colleagues.
    Presence({{kFrank, 1}}, true);

    std::vector<zr_gen::UserState> states;
    // The first question finds an empty cache but also starts the subscription, whose answers
    // WaitStates then sees.
    m_states->GetUserState({kBob, kCarol, kFrank}, states);
    EXPECT_TRUE(states.empty()) << "nothing is known before the server answers";
    ASSERT_TRUE(WaitStates({{kBob, 1}, {kCarol, 0}, {kFrank, 1}}));

    const QJsonObject subscribed = g_server->Packets({{"op", "presence_info"}}).value("subscriptions").toObject();
    // WaitStates has asked for these people many times by now. Comparing the whole array shows
    // that each is subscribed once, and under the right kind.
    EXPECT_EQ(subscribed.value("user").toArray(), (QJsonArray{kBob, kCarol}));
    EXPECT_EQ(subscribed.value("rca").toArray(), (QJsonArray{kFrank}));

    // A change the server pushes reaches the cache and the listeners.
    QSignalSpy changed(m_states.get(), &CStateModel::onUserStateChanged);
    Presence({{kBob, 0}}, false);
    ASSERT_TRUE(WaitStates({{kBob, 0}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }, 5000));
    // The set carries only whose state changed. Carol and Frank were known before and did not
    // change, so they are absent.
    EXPECT_EQ(changed.last()[0].value<std::set<qint64>>(), std::set<qint64>{kBob});
}

TEST_F(SessionModelE2e, AGroupHeaderListsItsMembersOnlineFirstAndAOneToOneHeaderDescribesThePeer)
{
    Presence({{kAlice, 1}, {kBob, 0}, {kCarol, 1}}, false);
    // The header counts from the cached states, so they must be there before it is built;
    // otherwise the online count would depend on timing.
    ASSERT_TRUE(WaitStates({{kAlice, 1}, {kBob, 0}, {kCarol, 1}}));
    SessionModelTestAccess access{*m_model};

    CSessionInfo group;
    ASSERT_TRUE(m_context->session->GetSessionInfo(QStringLiteral("g-engineering"), group));
    IMShowInfo groupInfo;
    ASSERT_TRUE(access.Header(group, Users(group.members), groupInfo, false));
    EXPECT_EQ(groupInfo.title, "Engineering");
    // Alice and Carol are at state 1 and Bob at 0, so two of the three members count as online,
    // the signed-in user among them.
    EXPECT_EQ(groupInfo.onlineCount, 2);
    ASSERT_EQ(groupInfo.members.size(), 3u);
    EXPECT_EQ(groupInfo.members.back().gid, kBob) << "the one offline member comes last";

    CSessionInfo single;
    ASSERT_TRUE(m_context->session->GetSessionInfo(QStringLiteral("55-56"), single));
    IMShowInfo peer;
    ASSERT_TRUE(access.Header(single, Users(single.members), peer, false));
    // Of the two members the header describes the one who is not signed in: gid 55 is alice, so
    // title, account, mobile and state are those of 56.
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
    // Four members lead to two receipts: alice is the sender's side and drops out, and erin is
    // deleted.
    session.members = {kAlice, kBob, kCarol, kErin};
    CMsgInfo msg;
    msg.sessionId = session.sessionId;
    msg.sessType = 1;

    access.InitReceiptMap(msg, session);
    EXPECT_TRUE(msg.receiptMap.empty()) << "receipts are off for this session";
    // "xg-receipt;" contains the text "g-receipt;" and "g-receipt2;" starts with the session's id.
    // A plain substring search would be misled by such neighbours, so an entry has to match from
    // one separator to the next.
    m_context->receiptSessions = QStringLiteral("xg-receipt;g-receipt2;");
    access.InitReceiptMap(msg, session);
    EXPECT_TRUE(msg.receiptMap.empty()) << "keys that only contain the session's id";

    m_context->receiptSessions = QStringLiteral("g-other;") + session.sessionId + QLatin1Char(';');
    access.InitReceiptMap(msg, session);
    EXPECT_EQ(msg.receiptMap.size(), 2);
    EXPECT_TRUE(msg.receiptMap.contains(kBob) && msg.receiptMap.contains(kCarol));
    // An entry starts as false. Since value() also gives false for a missing key, the contains
    // checks above are what prove that the entry exists.
    EXPECT_FALSE(msg.receiptMap.value(kBob));
}

TEST_F(SessionModelE2e, AvatarsOfAPeerAndAGroupComeFromTheSessionManagerAndAPeerIsRefreshedOnceAMinute)
{
    // The model reads this clock instead of the real one, so the test can let a minute pass at
    // once. It is atomic because the model may read it from another thread.
    std::atomic<qint64> now{1'000'000};
    m_model->SetClock([&now] { return now.load(); });
    QSignalSpy avatars(m_model.get(), &CSessionModel::onGetChangedAvatarInfoListSucc);
    SessionModelTestAccess access{*m_model};

    access.UpdatePeer(kBob, "55-56");
    // The answer is waited for before the next request, so that index 0 is the peer's avatar and
    // index 1 the group's.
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
    // One millisecond past the interval makes the next call due. The call above came at an
    // unchanged time and should have asked nothing, so a single recorded request accounts for both
    // calls.
    now += CSessionModel::kPeerRefreshIntervalMs + 1;
    access.UpdatePeer(kBob, "55-56");
    ASSERT_TRUE(QTest::qWaitFor([&] { return g_server->Requests("/v3/api/zrfile/avatar.fileid.list").size() >= 1; },
                                10000));
    EXPECT_EQ(g_server->Requests("/v3/api/zrfile/avatar.fileid.list").size(), 1);
    EXPECT_EQ(avatars.size(), 2) << "an unchanged avatar is not announced";
}


// The message road against the fake enterprise: bob writes through the server's control path (as
// his send would keep the message and push it to the members), alice's model gets the pushes
// through the core library and sends through its own road.
class SessionMessagesE2e : public SessionModelE2e {
protected:
    void SetUp() override
    {
        SessionModelE2e::SetUp();
        // The early return in the base SetUp leaves only that function, so the same check is
        // needed here before the server is used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The control path learns the packet channel's port so that messages written through it
        // can be pushed. Failure and reply settings are cleared as well, since the server is
        // shared and an earlier test may have left some.
        Config({{"packet_control", g_server->PacketControlPort()}, {"send_failures", QJsonValue()},
                {"path_replies", QJsonObject()}});
        // The base SetUp has signed in by now, so this model belongs to a finished sign-in when
        // pushes start to reach it.
        g_presence->SetSessionModel(m_model);
    }
    void TearDown() override
    {
        if (g_presence) {
            g_presence->SetSessionModel(nullptr);
        }
        // Settings are also restored at the end, so that a test which stopped early does not pass
        // its failures on to the next one. Without a server there is nothing to restore.
        if (g_server != nullptr) {
            Config({{"send_failures", QJsonValue()}, {"path_replies", QJsonObject()}});
        }
        SessionModelE2e::TearDown();
    }

    static void Config(const QJsonObject& changes)
    {
        // Only the settings to change are sent. An empty QJsonValue travels as null, which is how
        // the tests switch send_failures off again.
        g_server->Control("/control/config", QJsonDocument(changes).toJson(QJsonDocument::Compact).toStdString());
    }
    // Messages by sender into the session on the server; their ids.
    static std::vector<qint64> Write(const QString& sessId, qint64 sender, const QStringList& texts, bool push = true)
    {
        // With push set to false the message exists on the server alone. The client then finds out
        // through a later push or its own fetch, which is how the tests open gaps.
        const QJsonObject body{{"sessionId", sessId}, {"sender", sender}, {"texts", QJsonArray::fromStringList(texts)},
                               {"push", push}};
        const QJsonObject reply = g_server->Control("/control/enterprise/messages",
                                                    QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
        std::vector<qint64> ids;
        for (const auto& id : reply.value("msgIds").toArray()) {
            // The ids are larger than 32 bits, so toInt would not hold them; going through
            // QVariant gives the full 64-bit value.
            ids.push_back(id.toVariant().toLongLong());
        }
        return ids;
    }
    // Every pushed message was taken by the client and its receive task has run.
    void DrainPushes()
    {
        // Counts the pushes made so far and waits for as many acknowledgements. An acknowledgement
        // does not mean the message was handled, so a marker task is then put on the queue of the
        // receive tasks; once it has run, the ones ahead of it are done.
        const int pushes = g_server->Packets({{"op", "acks"}}).value("pushes").toArray().size();
        ASSERT_TRUE(g_server->Packets({{"op", "wait_acks"}, {"count", pushes}}).value("ok").toBool());
        std::atomic<bool> ran{false};
        model_tasks::PostToQueue(CSessionDataMgr::kMsgQueue, [&ran] { ran = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return ran.load(); }, 10000));
    }
    // Reads the local store only, without asking the server, so it shows what the client has
    // really kept. The result of the lookup is not checked: a session that is not stored comes
    // back as a default record.
    CSessionInfo Stored(const QString& sessId)
    {
        CSessionInfo info;
        m_context->session->GetSessionInfoFromLocal(sessId, info);
        return info;
    }
    // The ids of every message onNewMessage carried, in order.
    static std::vector<qint64> Announced(const QSignalSpy& spy)
    {
        std::vector<qint64> ids;
        for (const auto& call : spy) {
            // One signal can carry several messages, for instance the missed ones together with
            // the pushed one, so both levels have to be walked.
            for (const CMsgInfo& msg : call[1].value<CMsgInfoList>()) {
                // Message ids are held as double; the cast drops a fraction, so this helper cannot
                // tell a renumbered message from the original id.
                ids.push_back(static_cast<qint64>(msg.msgId));
            }
        }
        return ids;
    }
    static bool WaitAnnounced(const QSignalSpy& spy, qint64 id)
    {
        // Looks through all that the spy has recorded, so an id announced before this call is
        // found at once. The spy must exist before the message is written.
        return QTest::qWaitFor([&] {
            const auto ids = Announced(spy);
            return std::find(ids.begin(), ids.end(), id) != ids.end();
        }, 15000);
    }
    static CMsgInfo Outgoing(const QString& sessId, int sessType, const QString& text)
    {
        return OutgoingText(sessId, sessType, kAlice, text);
    }
    // bob's account for a client of his own in another process, until RestoreAliceToken.
    static void AllowBob()
    {
        // Both accounts are sent along, so alice stays known to the login server while bob is
        // added.
        const QJsonObject alice{{"account", "alice"}, {"password", "secret-1"}, {"gid", "55"}, {"buin", 10001},
                                {"mobile", "13800000000"}, {"email", "alice@example.com"}, {"chs_name", "Alice"},
                                {"eng_name", "Alice A"}, {"phone", "100"}, {"gender", 2}, {"org_id", 7}};
        const QJsonObject bob{{"account", "bob"}, {"password", "secret-2"}, {"gid", "56"}, {"buin", 10001},
                              {"mobile", "13800000001"}, {"email", "bob@example.com"}, {"chs_name", "Bob"},
                              {"eng_name", "Bob B"}, {"phone", "101"}, {"gender", 1}, {"org_id", 2}};
        ASSERT_TRUE(g_server->Packets({{"op", "login_config"}, {"users", QJsonArray{alice, bob}},
                                       {"http_token", kBobToken}})
                        .value("ok").toBool());
        // The login hands out the token, but the HTTP side has its own table and would not know
        // whose it is without this entry.
        Config({{"tokens", QJsonObject{{kBobToken, kBob}}}});
    }
    static void RestoreAliceToken()
    {
        // The login server has one token setting for whoever signs in next. It has to go back as
        // soon as bob's client is signed in, or alice would be given bob's token at a reconnect.
        g_server->Packets({{"op", "login_config"}, {"http_token", "test-http-token"}});
    }
    // Sends through the model and waits for the promise.
    bool Send(const CMsgInfo& msg, qint64 parentMsgId = 0)
    {
        // The row is saved before the send, as a send without a row would leave nothing to mark
        // failed or to offer for a resend.
        m_model->SaveUnsendMsg(msg, parentMsgId);
        // -1 means no answer yet, 0 a failed and 1 a confirmed send, so a promise that never
        // resolves is told apart from a refusal.
        std::atomic<int> result{-1};
        m_model->SendMsg(msg).then([&result](bool ok) { result = ok ? 1 : 0; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.load() >= 0; }, 20000));
        return result.load() == 1;
    }
    // The texts of the session's messages on the server, oldest first.
    static QStringList ServerTexts(const QString& sessId)
    {
        std::vector<CMsgInfo> onServer;
        CServiceError error;
        // Asks the server directly, past the model and its store, from id 1 up to a bound no real
        // id reaches.
        EXPECT_TRUE(CSessionService().GetMsgInfoList(sessId, 1, std::numeric_limits<qint64>::max() / 2, onServer, error));
        QStringList texts;
        for (const CMsgInfo& msg : onServer) {
            texts << msg.ContentString();
        }
        return texts;
    }
    std::vector<CMsgInfo> Unsent(const QString& sessId)
    {
        std::vector<CMsgInfo> rows;
        // Unsent rows carry negative send times as ids, at present around -1.7e12, so a range of
        // plus and minus 1e15 covers every one that OutgoingText makes.
        m_context->session->GetUnsendMsgInfoList(sessId, -1e15, 1e15, rows);
        return rows;
    }
};

TEST_F(SessionMessagesE2e, TwoAccountsExchangeMessagesAndTheRecentListOrdersAndCountsThem)
{
    CSessionInfo seed;
    ASSERT_TRUE(m_context->session->GetSessionInfo("55-56", seed));
    QSignalSpy arrived(m_model.get(), &CSessionModel::onNewMessage);
    QSignalSpy rowsUpdated(m_model.get(), &CSessionModel::onOneRecentSessUpdateSucc);

    const auto ids = Write("55-56", kBob, {"hi alice"});
    ASSERT_EQ(ids.size(), 1u);
    ASSERT_TRUE(WaitAnnounced(arrived, ids[0]));
    const CMsgInfo got = arrived[0][1].value<CMsgInfoList>().at(0);
    EXPECT_EQ(arrived[0][0].toString(), "55-56");
    EXPECT_EQ(got.sender, kBob);
    EXPECT_EQ(got.ContentString(), "hi alice");
    EXPECT_EQ(got.senderAccount, "bob") << "the sender is filled in";
    EXPECT_EQ(Stored("55-56").maxMsgId, ids[0]);
    // The mark still stands just below the first message, so with a newest id one above it the row
    // below counts one unread.
    EXPECT_EQ(Stored("55-56").lastReadMsgId, FixtureMsgId(0)) << "bob's message waits unread";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rowsUpdated.isEmpty(); }, 10000));
    EXPECT_EQ(rowsUpdated[0][1].toInt(), 8);
    EXPECT_EQ(rowsUpdated[0][2].value<RecentSessShowInfo>().unreadCount, 1);

    QSignalSpy sent(m_model.get(), &CSessionModel::onSendMsgSucc);
    const CMsgInfo reply = Outgoing("55-56", 0, "hello bob");
    ASSERT_TRUE(Send(reply, ids[0]));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sent.isEmpty(); }, 10000));
    EXPECT_EQ(sent[0][0].toString(), reply.reqId);
    const qint64 replyId = static_cast<qint64>(sent[0][1].value<CMsgInfo>().msgId);
    // The server numbers a session's messages one after another, whoever writes them, so the reply
    // follows bob's message directly.
    EXPECT_EQ(replyId, ids[0] + 1);
    EXPECT_EQ(Stored("55-56").maxMsgId, replyId);
    EXPECT_EQ(Stored("55-56").lastReadMsgId, replyId) << "an own message is never unread";
    EXPECT_TRUE(Unsent("55-56").empty()) << "the unsent row goes once the history holds the message";

    QSignalSpy listed(m_model.get(), &CSessionModel::onGetRecentSessListSucc);
    m_model->GetRecentSessListFromNet(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listed.isEmpty(); }, 15000));
    // 1 marks a list that came from the server; the stored list of GetRecentSessListFromLocal is
    // announced with 0.
    EXPECT_EQ(listed[0][0].toInt(), 1);
    const auto rows = listed[0][2].value<RecentSessShowInfoList>();
    QStringList order;
    for (const auto& row : rows) {
        order << row.sessionId;
    }
    EXPECT_EQ(order, (QStringList{"55-56", "g-sales", "g-engineering"})) << "newest activity first";
    EXPECT_EQ(rows[0].unreadCount, 0);
    EXPECT_EQ(rows[0].lastMsgText, "hello bob");
    EXPECT_EQ(rows[2].unreadCount, 2) << "3 messages, one counted as seen by the server's visibility";
    EXPECT_EQ(rows[2].title, "Engineering");

    // The next load, as after a restart, merges the server's snippets into the stored sessions:
    // the same counts, and the newest message keeps its time and place.
    m_model->GetRecentSessListFromNet(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed.size() == 2; }, 15000));
    const auto again = listed[1][2].value<RecentSessShowInfoList>();
    ASSERT_EQ(again.size(), rows.size());
    // Compares row by row, so a changed order fails too. The time matters because the list is
    // sorted by activity: a merge that took an older time would move the row.
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(again[i].sessionId, rows[i].sessionId);
        EXPECT_EQ(again[i].unreadCount, rows[i].unreadCount) << rows[i].sessionId.toStdString();
        EXPECT_EQ(again[i].time, rows[i].time) << rows[i].sessionId.toStdString();
    }
}

TEST_F(SessionMessagesE2e, AGapIsFilledAndAPushDeliveredTwiceIsStoredAndShownOnce)
{
    CSessionInfo seed;
    ASSERT_TRUE(m_context->session->GetSessionInfo("55-56", seed));
    QSignalSpy arrived(m_model.get(), &CSessionModel::onNewMessage);

    ASSERT_TRUE(WaitAnnounced(arrived, Write("55-56", kBob, {"one"}).at(0)));
    // Three messages are kept without a push, so the client holds only message 1 when the push for
    // message 5 arrives and has to fetch 2 to 4 itself.
    Write("55-56", kBob, {"two", "three", "four"}, false);
    const qint64 five = Write("55-56", kBob, {"five"}).at(0);
    ASSERT_TRUE(WaitAnnounced(arrived, five));
    const std::vector<qint64> firstFive{FixtureMsgId(1), FixtureMsgId(2), FixtureMsgId(3), FixtureMsgId(4),
                                        FixtureMsgId(5)};
    EXPECT_EQ(Announced(arrived), firstFive) << "the missed ones come with the next";

    // Names a message that is already stored. The push carries only ids and a version, so the
    // client must recognise the repetition by the id.
    const QJsonObject again{{"kind", "new_message"},
                            {"payload", QJsonObject{{"session_id", "55-56"}, {"session_ver", 1},
                                                    {"msg_id", QString::number(five)}}}};
    ASSERT_TRUE(g_server->Packets({{"op", "push"}, {"pushes", QJsonArray{again, again}}}).value("ok").toBool());
    DrainPushes();
    // This message acts as an end mark: the repeated pushes were drained before it, so a second
    // announcement of "five" would already stand in the list when "six" appears.
    const qint64 six = Write("55-56", kBob, {"six"}).at(0);
    ASSERT_TRUE(WaitAnnounced(arrived, six));
    std::vector<qint64> all = firstFive;
    all.push_back(FixtureMsgId(6));
    EXPECT_EQ(Announced(arrived), all) << "the repeated push of the newest message announced nothing";
    std::vector<CMsgInfo> stored;
    ASSERT_TRUE(m_context->session->GetSessHistoryMsgInfoListFromLocal(
        {"55-56", double(FixtureMsgId(1)), double(FixtureMsgId(6)), 0, 0}, stored));
    // Six rows for six messages show that the repeated push did not add a second copy to the store
    // either.
    EXPECT_EQ(stored.size(), 6u);
    for (const CMsgInfo& msg : stored) {
        // Renumbering gives messages ids with a fraction, so an id equal to its floor was left
        // alone.
        EXPECT_EQ(msg.msgId, std::floor(msg.msgId)) << "nothing was renumbered";
    }
}

TEST_F(SessionMessagesE2e, AReadMarkBelowABurstsNewestLeavesTheRowPreviewingTheNewest)
{
    QSignalSpy arrived(m_model.get(), &CSessionModel::onNewMessage);
    const std::vector<qint64> ids = Write("55-56", kBob, {"notice one", "notice two", "notice three"});
    ASSERT_EQ(ids.size(), 3u);
    ASSERT_TRUE(WaitAnnounced(arrived, ids.back()));
    // A chat in view marks read what it shows, which may stop short of the burst's last message.
    QSignalSpy changed(m_model.get(), &CSessionModel::onSessionChanged);
    // The first mark stops at the second of three messages and the next one reaches the last. The
    // preview must show the third message both times, because it follows the newest id and not the
    // read mark.
    for (const qint64 read : {ids[1], ids[2]}) {
        // The count is taken before the call, so each round waits for its own signal and does not
        // accept the one from the round before.
        const int before = changed.size();
        EXPECT_TRUE(m_model->UpdateLastReadMsgId("55-56", read, 1700000400000LL));
        ASSERT_TRUE(QTest::qWaitFor([&] { return changed.size() > before; }, 15000));
        const auto session = changed.last()[0].value<CSessionInfo>();
        EXPECT_EQ(session.lastReadMsgId, read);
        EXPECT_EQ(session.maxMsgId, ids.back());
        // Compares only the end, which leaves room for something in front of the message's own
        // words.
        EXPECT_TRUE(session.lastMsgText.endsWith("notice three")) << session.lastMsgText.toStdString();
    }
}

TEST_F(SessionMessagesE2e, OnlyANewVersionRefreshesTheRecordAndOnlyOwnMessagesAreNotUnread)
{
    CSessionInfo seed;
    ASSERT_TRUE(m_context->session->GetSessionInfo("55-56", seed));
    QSignalSpy arrived(m_model.get(), &CSessionModel::onNewMessage);
    ASSERT_TRUE(WaitAnnounced(arrived, Write("55-56", kBob, {"one"}).at(0))); // the record takes this version
    // The version after the first message. A push made up with exactly this number tells the
    // client that its record is up to date.
    const qint64 held = Stored("55-56").version;

    const QString getInfo = "/v3/api/zrmsg/client.session.get.info";
    g_server->Control("/control/reset");
    // Written without a push, because the server's own push would carry a newer version than the
    // one this step needs.
    const qint64 two = Write("55-56", kBob, {"two"}, false).at(0);
    const QJsonObject push{{"kind", "new_message"},
                           {"payload", QJsonObject{{"session_id", "55-56"}, {"session_ver", held},
                                                   {"msg_id", QString::number(two)}}}};
    ASSERT_TRUE(g_server->Packets({{"op", "push"}, {"pushes", QJsonArray{push}}}).value("ok").toBool());
    ASSERT_TRUE(WaitAnnounced(arrived, two));
    EXPECT_TRUE(g_server->Requests(getInfo).isEmpty()) << "the version it holds: no refresh";
    EXPECT_EQ(Stored("55-56").lastReadMsgId, FixtureMsgId(0));

    // Own messages move the read mark; a colleague's counts one whatever its kind, a file summary
    // (kind 14) too, and leaves the unread ones before it unread.
    const QJsonObject text{{"text", QJsonArray{QJsonObject{{"txt", "text"}}}}, {"msgType", 0}};
    const QJsonObject summary{{"msgType", 14}, {"fileId", "fd1-45678"}, {"name", "Summary test.zip"},
                              {"size", 45678}};
    const struct {
        const char* what;
        qint64 sender;
        QJsonObject content;
        bool unread;
    } arrivals[] = {{"written on another device of alice's", kAlice, text, false},
                    {"bob's text", kBob, text, true},
                    {"bob's file summary", kBob, summary, true},
                    {"bob's text after it", kBob, text, true}};
    // Two of bob's messages are unread at the start. Alice's own message brings the count to 0 and
    // moves the mark to itself; then text, file summary and text count 1, 2 and 3 while the mark
    // stays.
    for (const auto& c : arrivals) {
        const CSessionInfo before = Stored("55-56");
        const QJsonObject body{{"sessionId", "55-56"}, {"sender", c.sender}, {"contents", QJsonArray{c.content}}};
        const auto reply = g_server->Control("/control/enterprise/messages",
                                             QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
        const qint64 id = reply.value("msgIds").toArray().at(0).toVariant().toLongLong();
        ASSERT_TRUE(WaitAnnounced(arrived, id)) << c.what;
        // Read again from the store after the announcement and compared with the record taken
        // before this arrival, so each case stands on the result of the previous one.
        const CSessionInfo after = Stored("55-56");
        EXPECT_EQ(after.lastReadMsgId, c.unread ? before.lastReadMsgId : id) << c.what;
        EXPECT_EQ(session_rules::UnreadCount(after, false), c.unread ? session_rules::UnreadCount(before, false) + 1 : 0)
            << c.what;
    }
    EXPECT_FALSE(g_server->Requests(getInfo).isEmpty()) << "a new version refreshes the record";
}

// A push brings every message written since the stored ones: alice's from another device among
// them reads the chat up to it, and only bob's later ones wait.
TEST_F(SessionMessagesE2e, AnOwnMessageAmongPushedOnesReadsUpToItself)
{
    QSignalSpy arrived(m_model.get(), &CSessionModel::onNewMessage);
    QSignalSpy rowsUpdated(m_model.get(), &CSessionModel::onOneRecentSessUpdateSucc);
    ASSERT_TRUE(WaitAnnounced(arrived, Write("55-56", kBob, {"one"}).at(0)));
    // The row of the first message is updated first, on its own: the push's update is the next one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rowsUpdated.isEmpty(); }, 10000));
    // Without this the wait further down would be satisfied at once by the row update of the first
    // message.
    rowsUpdated.clear();
    const qint64 held = Stored("55-56").version;
    Write("55-56", kBob, {"two"}, false);
    const qint64 own = Write("55-56", kAlice, {"from my phone"}, false).at(0);
    const qint64 last = Write("55-56", kBob, {"three", "four"}, false).back();
    // Only the last id is named, with the version already held, so the client has to find the
    // others by itself and judge who wrote each.
    const QJsonObject push{{"kind", "new_message"},
                           {"payload", QJsonObject{{"session_id", "55-56"}, {"session_ver", held},
                                                   {"msg_id", QString::number(last)}}}};
    ASSERT_TRUE(g_server->Packets({{"op", "push"}, {"pushes", QJsonArray{push}}}).value("ok").toBool());
    ASSERT_TRUE(WaitAnnounced(arrived, last));
    // "one" and "two" are messages 1 and 2, alice's is 3, "three" and "four" are 4 and 5. The read
    // mark stops at 3, which leaves two unread.
    EXPECT_EQ(Stored("55-56").lastReadMsgId, own);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rowsUpdated.isEmpty(); }, 10000));
    EXPECT_EQ(rowsUpdated.last()[2].value<RecentSessShowInfo>().unreadCount, 2);
}

// A server that restarted without the day's messages (as the demo's does) refreshes the record of a
// session whose newest message was sent minutes ago: the record keeps that message and its time,
// so the row neither dates it with the server's older activity nor sorts it below older sessions.
TEST_F(SessionMessagesE2e, ARefreshedRecordKeepsTheTimeOfTheNewestStoredMessage)
{
    CSessionInfo seed;
    ASSERT_TRUE(m_context->session->GetSessionInfo("55-56", seed));
    // bob's two messages of an earlier day, then alice's answer now.
    const qint64 earlierDay = QDateTime::currentMSecsSinceEpoch() - 7 * 86400000LL;
    // Used before and after the server's restart with the same texts and time, so the server ends
    // up with the same two messages but a later run without alice's answer.
    const auto WriteEarlier = [&](bool push) {
        const QJsonObject body{{"sessionId", "55-56"}, {"sender", kBob}, {"texts", QJsonArray{"one", "two"}},
                               {"push", push}, {"sendTime", earlierDay}};
        return g_server->Control("/control/enterprise/messages", QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
    };
    QSignalSpy arrived(m_model.get(), &CSessionModel::onNewMessage);
    const qint64 bobs = WriteEarlier(true).value("msgIds").toArray().last().toVariant().toLongLong();
    ASSERT_TRUE(WaitAnnounced(arrived, bobs));
    QSignalSpy sent(m_model.get(), &CSessionModel::onSendMsgSucc);
    ASSERT_TRUE(Send(Outgoing("55-56", 0, "sent minutes ago"), bobs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sent.isEmpty(); }, 10000));
    const CMsgInfo own = sent[0][1].value<CMsgInfo>();
    // The server also pushes alice's message to her own client. That push is worked off first, so
    // it cannot change the record between the checks.
    DrainPushes();
    ASSERT_EQ(Stored("55-56").maxMsgId, static_cast<qint64>(own.msgId));
    ASSERT_EQ(Stored("55-56").activeTime, own.sendTime);

    // The server starts again without alice's answer: its record ends at bob's messages.
    g_server->Control("/control/enterprise/reset");
    const QJsonObject kept = WriteEarlier(false);
    // The ids match those from before the reset, so the server's newest message is now one that
    // the client already holds, below alice's own.
    ASSERT_EQ(kept.value("msgIds").toArray().last().toVariant().toLongLong(), bobs);
    QSignalSpy changed(m_model.get(), &CSessionModel::onRecvSessChangedSucc);
    // Session changes are forwarded only around this one push, so that earlier ones do not fill
    // the spy.
    g_presence->SetForwardSessionChanges(true);
    const QJsonObject push{{"kind", "session_changed"},
                           {"payload", QJsonObject{{"session_id", "55-56"}, {"session_ver", kept.value("version")}}}};
    ASSERT_TRUE(g_server->Packets({{"op", "push"}, {"pushes", QJsonArray{push}}}).value("ok").toBool());
    // The result is kept instead of asserted here: a failing ASSERT would leave the test with the
    // forwarding still on, and the callback outlives the test.
    const bool refreshed = QTest::qWaitFor([&] { return !changed.isEmpty(); }, 15000);
    g_presence->SetForwardSessionChanges(false);
    ASSERT_TRUE(refreshed);

    const CSessionInfo stored = Stored("55-56");
    EXPECT_EQ(stored.maxMsgId, static_cast<qint64>(own.msgId)) << "the newest stored message stays";
    EXPECT_EQ(stored.activeTime, own.sendTime) << "and so does its time";
    EXPECT_EQ(changed[0][0].value<CSessionInfo>().activeTime, own.sendTime);
    EXPECT_EQ(session_rules::RowTime(stored), own.sendTime);
}

TEST_F(SessionMessagesE2e, WhenTheServersNumberingWentBackTheStoredLaterMessagesAreRenumbered)
{
    CSessionInfo seed;
    ASSERT_TRUE(m_context->session->GetSessionInfo("55-56", seed));
    QSignalSpy arrived(m_model.get(), &CSessionModel::onNewMessage);
    QSignalSpy renumbered(m_model.get(), &CSessionModel::onChangeMsgIdToFloatSucc);
    ASSERT_TRUE(WaitAnnounced(arrived, Write("55-56", kBob, {"a", "b", "c"}).back()));
    // Taken after "c" arrived and before the reset, as the base for showing that the next push
    // adds no announcement.
    const int announcements = arrived.size();

    g_server->Control("/control/enterprise/reset"); // the server starts counting at 1 again
    // After the reset the new text gets the id that the client has stored for "a". The same number
    // for another message is the sign that the numbering went back.
    ASSERT_EQ(Write("55-56", kBob, {"a new first"}).at(0), FixtureMsgId(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !renumbered.isEmpty(); }, 15000));
    EXPECT_EQ(renumbered[0][0].value<CSessionInfo>().sessionId, "55-56");
    DrainPushes();
    // Signals from worker threads wait in this thread's event queue; they are delivered here, so a
    // late announcement would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(arrived.size(), announcements) << "that push announces nothing";
    std::vector<CMsgInfo> later;
    // Lists everything above 0. Three rows mean that "a", "b" and "c" survived; they moved aside
    // and were not overwritten.
    m_context->session->GetSessLaterMsgInfoListFromLocal("55-56", 0, later);
    ASSERT_EQ(later.size(), 3u);
    for (const CMsgInfo& msg : later) {
        EXPECT_NE(msg.msgId, std::floor(msg.msgId)) << "moved off the server's whole numbers";
    }
}

// One's own confirmed message pushed again once later ones are stored (a sign-in replays it): its
// stored copy is that message even where its time differs from the server's, so nothing moves.
TEST_F(SessionMessagesE2e, AnOwnStoredMessagePushedAgainIsKnownByIdAndSenderAndNothingIsRenumbered)
{
    CSessionInfo seed;
    ASSERT_TRUE(m_context->session->GetSessionInfo("55-56", seed));
    QSignalSpy arrived(m_model.get(), &CSessionModel::onNewMessage);
    QSignalSpy sent(m_model.get(), &CSessionModel::onSendMsgSucc);
    QSignalSpy renumbered(m_model.get(), &CSessionModel::onChangeMsgIdToFloatSucc);
    ASSERT_TRUE(Send(Outgoing("55-56", 0, "mine, confirmed")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sent.isEmpty(); }, 10000));
    const qint64 mine = static_cast<qint64>(sent[0][1].value<CMsgInfo>().msgId);
    // Two later messages are needed because a stored message lying below the newest one is the
    // case that could be taken for numbering that went back.
    ASSERT_TRUE(WaitAnnounced(arrived, Write("55-56", kBob, {"later 1", "later 2"}).back()));
    DrainPushes();

    CMsgInfo stored;
    ASSERT_TRUE(m_context->session->GetSessHistoryOneMsgInfoFromLocal("55-56", double(mine), stored));
    EXPECT_EQ(stored.sender, kAlice);
    stored.sendTime -= 3; // the send's answer and the history may tell its time apart
    // Stored again under the same id, so the copy now differs from the server's in its time alone;
    // id and sender still agree.
    ASSERT_TRUE(m_context->session->SaveHistoryMsgInfoList(stored));

    const int announcements = arrived.size();
    const QJsonObject again{{"kind", "new_message"},
                            {"payload", QJsonObject{{"session_id", "55-56"}, {"session_ver", Stored("55-56").version},
                                                    {"msg_id", QString::number(mine)}}}};
    ASSERT_TRUE(g_server->Packets({{"op", "push"}, {"pushes", QJsonArray{again}}}).value("ok").toBool());
    DrainPushes();
    QCoreApplication::processEvents();
    EXPECT_TRUE(renumbered.isEmpty()) << "taken for the server's numbering going back";
    EXPECT_EQ(arrived.size(), announcements);
    std::vector<CMsgInfo> later;
    // The lower bound lies one below the own message, so the list holds that message and the two
    // after it.
    m_context->session->GetSessLaterMsgInfoListFromLocal("55-56", double(mine) - 1.0, later);
    ASSERT_EQ(later.size(), 3u);
    for (const CMsgInfo& msg : later) {
        EXPECT_EQ(msg.msgId, std::floor(msg.msgId)) << "renumbered: " << msg.msgId;
    }
}

// A retried send whose push reaches the client before its answer: the answer still comes, by the
// request id, with the server's id; the message is stored and announced once.
TEST_F(SessionMessagesE2e, ASendAnsweredAfterItsOwnPushIsStillConfirmedByItsRequestId)
{
    CSessionInfo seed;
    ASSERT_TRUE(m_context->session->GetSessionInfo("55-56", seed));
    // The first try is refused with status 9, which makes the client try again. The answer to the
    // next try is held for 1.5 seconds, long enough for the push of the stored message to overtake
    // it.
    Config({{"send_failures", QJsonObject{{"tries", 1}, {"status", 9}, {"late_reply_ms", 1500}}}});
    QSignalSpy arrived(m_model.get(), &CSessionModel::onNewMessage);
    QSignalSpy sent(m_model.get(), &CSessionModel::onSendMsgSucc);
    const CMsgInfo msg = Outgoing("55-56", 0, "pushed before answered");
    ASSERT_TRUE(Send(msg));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sent.isEmpty(); }, 10000)) << "no answer for the waiting row";
    EXPECT_EQ(sent[0][0].toString(), msg.reqId);
    const qint64 id = static_cast<qint64>(sent[0][1].value<CMsgInfo>().msgId);
    const auto announced = Announced(arrived);
    // Counted as soon as the confirmation is there: the message has already been announced by its
    // push, and the answer did not announce it again.
    EXPECT_EQ(std::count(announced.begin(), announced.end(), id), 1) << "its push came first";
    DrainPushes();
    QCoreApplication::processEvents();
    // Checked again after pushes and events are worked off, so a second confirmation would have
    // shown up by now.
    EXPECT_EQ(sent.size(), 1);
    EXPECT_EQ(Stored("55-56").maxMsgId, id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Unsent("55-56").empty(); }, 5000));
}

// Messages typed faster than the server answers all get the newest confirmed id as their parent.
// Once the first is confirmed, the ones typed after it stand after it: a crash before their own
// answers leaves them in place, not before it. Its push coming first moves them the same way.
TEST_F(SessionMessagesE2e, UnsentRowsTypedAfterAConfirmedMessageStandAfterIt)
{
    CSessionInfo seed;
    ASSERT_TRUE(m_context->session->GetSessionInfo("55-56", seed));
    // Not pushed, so the client meets this parent only as an id on the rows it saves.
    const qint64 parent = Write("55-56", kBob, {"before"}, false).at(0);
    const struct {
        const char* what;
        QJsonValue failures;
    } roads[] = {{"answered", QJsonValue()},
                 {"pushed first", QJsonObject{{"tries", 1}, {"status", 9}, {"late_reply_ms", 1200}}}};
    for (const auto& road : roads) {
        // Null lets the first road answer normally. The other one refuses once and then delays its
        // answer, so that the push arrives first.
        Config({{"send_failures", road.failures}});
        CMsgInfo first = Outgoing("55-56", 0, QStringLiteral("first, ") + road.what);
        CMsgInfo second = Outgoing("55-56", 0, QStringLiteral("second, ") + road.what);
        // Both messages may be made within the same millisecond. The later time gives the second
        // its own local id and places it after the first.
        second.sendTime = first.sendTime + 1;
        second.msgId = -static_cast<double>(second.sendTime);
        m_model->SaveUnsendMsg(second, parent); // typed next; never answered before the crash
        QSignalSpy sent(m_model.get(), &CSessionModel::onSendMsgSucc);
        ASSERT_TRUE(Send(first, parent)) << road.what;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sent.isEmpty(); }, 10000)) << road.what;
        const qint64 confirmed = static_cast<qint64>(sent[0][1].value<CMsgInfo>().msgId);
        const auto rows = Unsent("55-56");
        ASSERT_EQ(rows.size(), 1u) << road.what;
        EXPECT_EQ(rows[0].reqId, second.reqId);
        EXPECT_EQ(rows[0].parentMsgId, confirmed) << road.what << ": shown before the message typed first";
        // Removed so that the next round again finds exactly one unsent row, its own.
        m_model->RemoveUnsendMsg(second.reqId);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Unsent("55-56").empty(); }, 5000));
    }
}

// At sign-in, a row an earlier run left "sending" whose message reached the server (its answer was
// lost in the crash) is settled, not failed: it would show twice and a resend would store it twice.
// A row the server never got fails; an older message of the same words does not count.
TEST_F(SessionMessagesE2e, AtSignInARowWhoseMessageTheServerHoldsIsSettledAndTheOthersFail)
{
    CSessionInfo seed;
    ASSERT_TRUE(m_context->session->GetSessionInfo("55-56", seed));
    // These words stand at the parent id itself, so they are older than the rows and must not
    // settle any of them.
    const qint64 parent = Write("55-56", kAlice, {"same words"}, false).at(0);
    const CMsgInfo inFlight = Outgoing("55-56", 0, "same words");
    CMsgInfo neverSent = Outgoing("55-56", 0, "never reached the server");
    // Times one and two milliseconds later keep the local ids apart and fix the order of the rows,
    // on which the indexes at the end rely.
    neverSent.sendTime = inFlight.sendTime + 1;
    neverSent.msgId = -static_cast<double>(neverSent.sendTime);
    CMsgInfo repeated = Outgoing("55-56", 0, "same words");
    repeated.sendTime = inFlight.sendTime + 2;
    repeated.msgId = -static_cast<double>(repeated.sendTime);
    for (const CMsgInfo& row : {inFlight, neverSent, repeated}) {
        m_model->SaveUnsendMsg(row, parent);
    }
    // Saving goes through a queue; without this wait the settling could start before all three
    // rows are there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Unsent("55-56").size() == 3; }, 10000));
    Write("55-56", kAlice, {"same words"}, false); // the one in flight, kept by the server

    m_model->UpdateAllUnsendMsgInfoToFail();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The size is tested first, so the rows are indexed only when there are two. State 2
            // is failed, while a freshly saved row has state 1, still sending.
            const auto rows = Unsent("55-56");
            return rows.size() == 2 && rows[0].sendState == 2 && rows[1].sendState == 2;
        },
        10000));
    const auto rows = Unsent("55-56");
    EXPECT_EQ(rows[0].reqId, neverSent.reqId);
    // The first and the third row have the same words, and the server holds them once after the
    // parent. The earlier row takes that message and the later one stays, so both would not vanish
    // for a single copy.
    EXPECT_EQ(rows[1].reqId, repeated.reqId) << "one server message settles one row";
}

// Only the user's own message of the same words, written after the row's parent, settles a row an
// earlier run left sending; every other row fails and keeps its resend.
TEST_F(SessionMessagesE2e, AtSignInOnlyTheUsersOwnSameWordsAfterTheParentSettleARow)
{
    CSessionInfo seed;
    ASSERT_TRUE(m_context->session->GetSessionInfo("55-56", seed));
    const qint64 olderOwn = Write("55-56", kAlice, {"own words before"}, false).at(0);
    const qint64 atParent = Write("55-56", kAlice, {"own words at"}, false).at(0);
    const qint64 parent = Write("55-56", kBob, {"the parent"}, false).at(0);
    const struct {
        const char* row;
        qint64 parent;
        qint64 sender; // of the server's message written after the rows, 0: none
        const char* written;
        bool settled;
    } cases[] = {
        {"another's words", parent, kBob, "another's words", false},
        {"own words after", parent, kAlice, "own words after", true},
        {"own words at", atParent, 0, "", false},
        {"own words before", parent, 0, "", false},
        {"own words, other text", parent, kAlice, "other text altogether", false},
    };
    // The rows start a second in the past and lie a millisecond apart, so each has its own local
    // id and all are older than the server messages written after them.
    qint64 time = QDateTime::currentMSecsSinceEpoch() - 1000;
    std::map<QString, bool> expected;
    for (const auto& c : cases) {
        CMsgInfo row = Outgoing("55-56", 0, c.row);
        row.sendTime = ++time;
        row.msgId = -static_cast<double>(row.sendTime);
        m_model->SaveUnsendMsg(row, c.parent);
        // Keyed by request id, since the rows are read back from the store and have to be matched
        // to their case.
        expected[row.reqId] = c.settled;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Unsent("55-56").size() == std::size(cases); }, 10000));
    // Written only after every row is saved, so each message comes after the parents. A sender of
    // 0 marks the cases that rely on a message from before.
    for (const auto& c : cases) {
        if (c.sender != 0) {
            Write("55-56", c.sender, {c.written}, false);
        }
    }
    // The cases for "before" and "at" depend on rising ids: one message lies below its row's
    // parent and the other is the parent itself. Only an id above the parent may settle a row.
    ASSERT_GT(atParent, olderOwn);

    m_model->UpdateAllUnsendMsgInfoToFail();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto rows = Unsent("55-56");
            // Four of the five rows must remain, all failed. The size is part of the condition
            // because all_of is also true for an empty list.
            return std::all_of(rows.begin(), rows.end(), [](const CMsgInfo& r) { return r.sendState == 2; }) &&
                   rows.size() == 4;
        },
        10000))
        << Unsent("55-56").size();
    std::map<QString, bool> left;
    for (const CMsgInfo& row : Unsent("55-56")) {
        left[row.reqId] = true;
    }
    for (const auto& [reqId, settled] : expected) {
        EXPECT_EQ(left.count(reqId) == 0, settled) << reqId.toStdString();
    }
}

// While one send waits for its answer (held by the server), a colleague's pushed message is
// announced, a page is answered and a send of another session is confirmed, all before that answer.
TEST_F(SessionMessagesE2e, ASendWaitingForItsAnswerHoldsUpNeitherPushesNorPagesNorOtherSessions)
{
    CSessionInfo seed;
    ASSERT_TRUE(m_context->session->GetSessionInfo("55-56", seed));
    ASSERT_TRUE(m_context->session->GetSessionInfo("g-engineering", seed));
    // With 0 tries nothing fails; only the answer to the message with the matching text is held
    // back, for ten seconds. The other session's send is answered as usual.
    Config({{"send_failures", QJsonObject{{"tries", 0}, {"late_reply_ms", 10000}, {"match", "held answer"}}}});
    std::vector<QString> events; // in arrival order
    // Stands for the lifetime of the connections below. It is declared after the events and so
    // destroyed before them, which cuts the connections before the list they write to is gone. As
    // their receiver it also brings the slots onto the test's thread, so the list needs no lock.
    QObject receiver;
    QObject::connect(m_model.get(), &CSessionModel::onNewMessage, &receiver, [&](QString sessId, CMsgInfoList list) {
        for (const CMsgInfo& msg : list) {
            if (msg.sender == kBob) {
                events.push_back(QStringLiteral("pushed in ") + sessId);
            }
        }
    });
    QObject::connect(m_model.get(), &CSessionModel::onSendMsgSucc, &receiver,
                     [&](QString, CMsgInfo msg) { events.push_back(QStringLiteral("answered ") + msg.ContentString()); });
    QObject::connect(m_model.get(), &CSessionModel::onGetSessHistoryMsgInfoListSucc, &receiver,
                     [&](QString reqId, CMsgInfoList, int) { events.push_back(QStringLiteral("page ") + reqId); });
    const auto sentToServer = [](const QString& text) {
        for (const QJsonValue& request : g_server->Requests("/v3/api/zrmsg/client.message.send")) {
            // The request carries the text in Base64, so the same content is built again and
            // looked for in the recorded bodies. Session and sender do not enter the content,
            // hence the empty values.
            if (request.toObject().value("body").toString().contains(OutgoingText("", 0, 0, text).GetBase64Content())) {
                return true;
            }
        }
        return false;
    };

    const CMsgInfo held = Outgoing("55-56", 0, "held answer");
    m_model->SaveUnsendMsg(held, seed.maxMsgId);
    m_model->SendMsg(held);
    // Waits until the request has arrived, so everything started below really runs while this send
    // is open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sentToServer("held answer"); }, 10000));
    const CMsgInfo other = Outgoing("g-engineering", 1, "another session");
    m_model->SaveUnsendMsg(other, 0);
    m_model->SendMsg(other);
    Write("55-56", kBob, {"meanwhile from bob"});
    m_model->GetSessMsgInfoList("a page", "g-engineering", 1, 1e15, true, 4);
    // Four events are expected: the push, the page, the other session's answer and the held one.
    // The texts collected so far are printed if one is missing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() >= 4; }, 30000))
        << QStringList(events.begin(), events.end()).join(" | ").toStdString();
    // Being last is the proof: had the open send blocked any of the others, that one would have
    // come after its answer.
    EXPECT_EQ(events.back(), QStringLiteral("answered held answer"))
        << QStringList(events.begin(), events.end()).join(" | ").toStdString();
    for (const QString& event : {QStringLiteral("pushed in 55-56"), QStringLiteral("page a page"),
                                 QStringLiteral("answered another session")}) {
        EXPECT_EQ(std::count(events.begin(), events.end(), event), 1) << event.toStdString();
    }
}

// Five messages of one session sent faster than the server answers them reach it in the order sent.
TEST_F(SessionMessagesE2e, ABurstWithLateAnswersReachesTheServerInTheOrderSent)
{
    CSessionInfo seed;
    ASSERT_TRUE(m_context->session->GetSessionInfo("55-56", seed));
    // Each matching answer takes 700 ms, much longer than the loop below needs to hand over all
    // five messages.
    Config({{"send_failures", QJsonObject{{"tries", 0}, {"late_reply_ms", 700}, {"match", "burst"}}}});
    std::atomic<int> done{0};
    qint64 time = QDateTime::currentMSecsSinceEpoch();
    for (int i = 1; i <= 5; ++i) {
        CMsgInfo msg = Outgoing("55-56", 0, QStringLiteral("burst %1").arg(i));
        msg.sendTime = ++time;
        msg.msgId = -static_cast<double>(msg.sendTime);
        m_model->SaveUnsendMsg(msg, seed.maxMsgId);
        // A failure adds 100, so the wait ends for it too, and a total of exactly 5 can only come
        // from five confirmations.
        m_model->SendMsg(msg).then([&done](bool ok) { done += ok ? 1 : 100; });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load() >= 5; }, 30000));
    EXPECT_EQ(done.load(), 5);
    // The server's list is in the order of its ids, so the joined texts show the order in which it
    // took the messages.
    EXPECT_EQ(ServerTexts("55-56").filter("burst").join(" | ").toStdString(),
              "burst 1 | burst 2 | burst 3 | burst 4 | burst 5");
    DrainPushes();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Unsent("55-56").empty(); }, 5000));
}

TEST_F(SessionMessagesE2e, ASendFetchesTheMessagesWrittenMeanwhileAndItsOwnPushShowsNothingMore)
{
    CSessionInfo seed;
    ASSERT_TRUE(m_context->session->GetSessionInfo("g-engineering", seed));
    ASSERT_EQ(seed.maxMsgId, FixtureMsgId(3));
    QSignalSpy arrived(m_model.get(), &CSessionModel::onNewMessage);
    QSignalSpy sent(m_model.get(), &CSessionModel::onSendMsgSucc);
    // These become messages 4 and 5 on the server while the client still ends at 3 and has heard
    // of neither.
    const auto missed = Write("g-engineering", kBob, {"four", "five"}, false);

    ASSERT_TRUE(Send(Outgoing("g-engineering", 1, "six")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sent.isEmpty(); }, 10000));
    // An id of 6 after a stored 3 tells the client that two messages lie between, which it has to
    // fetch.
    EXPECT_EQ(sent[0][1].value<CMsgInfo>().msgId, FixtureMsgId(6));
    // Sends wait on workers of their own, so the push of "six" is often handled before the answer:
    // then the receive road announces it, once, after the two it fetched.
    const auto withoutOwn = [&] {
        // Whether the own message is announced depends on timing. It is checked to come at most
        // once and then removed, so that the rest can be compared exactly.
        std::vector<qint64> ids = Announced(arrived);
        EXPECT_LE(std::count(ids.begin(), ids.end(), FixtureMsgId(6)), 1);
        ids.erase(std::remove(ids.begin(), ids.end(), FixtureMsgId(6)), ids.end());
        return ids;
    };
    EXPECT_EQ(withoutOwn(), (std::vector<qint64>{FixtureMsgId(4), FixtureMsgId(5)}))
        << "fetched before the sent one is confirmed";

    DrainPushes(); // the server pushed "six" to alice's device too: no second announcement
    // The same push once more: the stored message is not announced again.
    ASSERT_TRUE(g_server->Packets({{"op", "push_to_users"}, {"gids", QJsonArray{kAlice}},
                                   {"pushes", QJsonArray{QJsonObject{{"kind", "new_message"},
                                       {"payload", QJsonObject{{"session_id", "g-engineering"},
                                                               {"session_ver", Stored("g-engineering").version},
                                                               {"msg_id", FixtureMsgId(6)}}}}}}})
                    .value("ok").toBool(true));
    DrainPushes();
    // A further message closes the test: whatever the repeated push might have announced would
    // stand before "seven" in the list.
    ASSERT_TRUE(WaitAnnounced(arrived, Write("g-engineering", kCarol, {"seven"}).at(0)));
    EXPECT_EQ(withoutOwn(), (std::vector<qint64>{FixtureMsgId(4), FixtureMsgId(5), FixtureMsgId(7)}));
    EXPECT_EQ(Stored("g-engineering").maxMsgId, FixtureMsgId(7));
}

TEST_F(SessionMessagesE2e, AFailedSendShowsFailedAndEveryUnsentRowTurnsFailedAtTheNextStart)
{
    QSignalSpy failed(m_model.get(), &CSessionModel::onSendMsgFail);
    // The server does not know this session, so the send is refused.
    const CMsgInfo refused = Outgoing("g-nowhere", 1, "lost?");
    EXPECT_FALSE(Send(refused));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 10000));
    EXPECT_EQ(failed[0][0].toString(), refused.reqId);
    EXPECT_EQ(failed[0][2].toInt(), 1007);
    ASSERT_EQ(Unsent("g-nowhere").size(), 1u) << "kept for a resend";
    EXPECT_EQ(Unsent("g-nowhere")[0].sendState, 2);

    // A row left "sending" by an earlier run.
    const CMsgInfo pending = Outgoing("55-56", 0, "pending");
    // Saved but never sent, which leaves the same row behind as a run that ended before its send
    // was answered.
    m_model->SaveUnsendMsg(pending, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Unsent("55-56").size() == 1; }, 10000));
    EXPECT_EQ(Unsent("55-56")[0].sendState, 1);
    m_model->UpdateAllUnsendMsgInfoToFail();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Unsent("55-56").at(0).sendState == 2; }, 10000));
}

TEST_F(SessionMessagesE2e, IncomingMessagesAreNotHeldUpWhileASendWaitsForItsRetry)
{
    CSessionInfo seed;
    ASSERT_TRUE(m_context->session->GetSessionInfo("55-56", seed));
    // The first try and the first retry fail; the next one comes after a pause.
    Config({{"send_failures", QJsonObject{{"tries", 2}, {"status", 9}}}});
    // Also read by the slot below to tell messages that arrive before the send has finished from
    // those after it.
    std::atomic<int> result{-1};
    std::vector<std::pair<QString, qint64>> events; // in arrival order
    QObject receiver;
    QObject::connect(m_model.get(), &CSessionModel::onNewMessage, &receiver, [&](QString, CMsgInfoList list) {
        for (const CMsgInfo& msg : list) {
            // The label is set at arrival: while the result is still -1 the send has not been
            // answered, neither with success nor with failure.
            events.emplace_back(result.load() < 0 ? "new while sending" : "new", qint64(msg.msgId));
        }
    });
    QObject::connect(m_model.get(), &CSessionModel::onSendMsgSucc, &receiver,
                     [&](QString, CMsgInfo msg) { events.emplace_back("sent", qint64(msg.msgId)); });

    const CMsgInfo msg = Outgoing("55-56", 0, "after a retry");
    m_model->SaveUnsendMsg(msg, 0);
    m_model->SendMsg(msg).then([&result](bool ok) { result = ok ? 1 : 0; });
    // Two recorded requests mean that the first try and the first retry are both out and refused,
    // so the send is now in its pause.
    ASSERT_TRUE(QTest::qWaitFor([&] { return g_server->Requests("/v3/api/zrmsg/client.message.send").size() >= 2; },
                                10000));
    const qint64 bobs = Write("55-56", kBob, {"meanwhile"}).at(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }, 10000));
    // Bob's message is the first event and carries the label for a send still open, so the receive
    // road did not wait for the retry.
    EXPECT_EQ(events[0], std::make_pair(QString("new while sending"), bobs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.load() >= 0; }, 20000));
    EXPECT_EQ(result.load(), 1);
    DrainPushes();
    QCoreApplication::processEvents();
    // Alice's message is confirmed by its send's answer once, and announced by its push at most once.
    const qint64 alices = bobs + 1;
    EXPECT_EQ(std::count(events.begin(), events.end(), std::make_pair(QString("sent"), alices)), 1);
    // Two at most: one entry for the confirmation and perhaps one for its push.
    EXPECT_LE(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.second == alices; }), 2);
    EXPECT_EQ(Stored("55-56").maxMsgId, alices);
    EXPECT_TRUE(Unsent("55-56").empty());
}

// The first of two messages fails twice and waits for its retries: the second one, sent just
// after it, waits behind it and reaches the server after it.
TEST_F(SessionMessagesE2e, AMessageWaitingForItsRetriesIsNotOvertakenByTheNextOneOfItsSession)
{
    CSessionInfo seed;
    ASSERT_TRUE(m_context->session->GetSessionInfo("55-56", seed));
    // Only the first text is refused, so nothing in the server's behaviour keeps the second one
    // from going ahead; the client alone has to hold it back.
    Config({{"send_failures", QJsonObject{{"tries", 2}, {"status", 9}, {"match", "first of two"}}}});
    const CMsgInfo first = Outgoing("55-56", 0, "first of two");
    const CMsgInfo second = Outgoing("55-56", 0, "second of two");
    m_model->SaveUnsendMsg(first, 0);
    m_model->SaveUnsendMsg(second, 0);
    std::atomic<int> done{0};
    std::atomic<int> succeeded{0};
    for (const CMsgInfo* msg : {&first, &second}) {
        m_model->SendMsg(*msg).then([&](bool ok) {
            succeeded += ok ? 1 : 0;
            ++done;
        });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load() == 2; }, 30000));
    EXPECT_EQ(succeeded.load(), 2);
    // The first message needs three requests, two refused and one accepted, and the second needs
    // one.
    EXPECT_EQ(g_server->Requests("/v3/api/zrmsg/client.message.send").size(), 4);
    EXPECT_EQ(ServerTexts("55-56").join(" | ").toStdString(), "first of two | second of two") << "stored in the order sent";
    DrainPushes();
    EXPECT_TRUE(Unsent("55-56").empty());
}

// A send reply without a message id (the server kept the message all the same): the message stays,
// failed and resendable, and is not tried again on its own.
TEST_F(SessionMessagesE2e, AReplyWithoutAMessageIdLeavesAFailedResendableRow)
{
    CSessionInfo seed;
    ASSERT_TRUE(m_context->session->GetSessionInfo("55-56", seed));
    const QString sendPath = QStringLiteral("/v3/api/zrmsg/client.message.send");
    // Three replies without a usable id: the field is missing, it is 0, or it is negative. Only a
    // positive number counts as an id.
    for (const QJsonValue& result : {QJsonValue(QJsonObject{{"timex", 1}}), QJsonValue(QJsonObject{{"msgId", 0}}),
                                     QJsonValue(QJsonObject{{"msgId", -3}})}) {
        SCOPED_TRACE(QJsonDocument(result.toObject()).toJson(QJsonDocument::Compact).toStdString());
        // Clears the recorded requests, so that the count below is that of this round alone.
        g_server->Control("/control/reset");
        Config({{"path_replies",
                 QJsonObject{{sendPath, QJsonObject{{"members", QJsonObject{{"result", result}}}}}}}});
        QSignalSpy failed(m_model.get(), &CSessionModel::onSendMsgFail);
        const CMsgInfo msg = Outgoing("55-56", 0, "without an id");
        EXPECT_FALSE(Send(msg));
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed[0][0].toString(), msg.reqId);
        EXPECT_EQ(failed[0][2].toInt(), -5);
        // The server has taken the message, so a second request would store it twice. The decision
        // is left to the user.
        EXPECT_EQ(g_server->Requests(sendPath).size(), 1) << "an accepted send is not retried";
        const auto rows = Unsent("55-56");
        ASSERT_EQ(rows.size(), 1u) << "the message is still there";
        EXPECT_EQ(rows[0].reqId, msg.reqId);
        EXPECT_EQ(rows[0].sendState, 2);

        // The user's resend, once the server answers properly.
        Config({{"path_replies", QJsonObject()}});
        QSignalSpy sent(m_model.get(), &CSessionModel::onSendMsgSucc);
        // The same message goes out with the same request id, so its success clears the very row
        // that was shown as failed.
        ASSERT_TRUE(Send(msg));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sent.isEmpty(); }, 10000));
        EXPECT_GT(sent[0][1].value<CMsgInfo>().msgId, 0.0);
        EXPECT_TRUE(Unsent("55-56").empty());
        // The pushes of this round are worked off before the next one makes its spies and counts
        // rows.
        DrainPushes();
    }
}

// The server keeps the message and the connection drops before its reply: the request goes again
// (the transport repeats a request whose kept-alive connection closed unanswered, and the send road
// retries a network failure), and the server stores it as a second message. The user sees the
// second copy confirmed and the first arrive like any message of the session: two copies.
TEST_F(SessionMessagesE2e, AReplyLostAfterTheServerStoredTheMessageEndsInTwoCopies)
{
    CSessionInfo seed;
    ASSERT_TRUE(m_context->session->GetSessionInfo("55-56", seed));
    QSignalSpy arrived(m_model.get(), &CSessionModel::onNewMessage);
    ASSERT_TRUE(WaitAnnounced(arrived, Write("55-56", kBob, {"before"}).at(0)));
    // The server stores the message first and then closes the connection without a reply, once. To
    // the client this looks like a request that never arrived.
    Config({{"send_failures", QJsonObject{{"tries", 1}, {"after_store", true}, {"drop", true}}}});
    QSignalSpy sent(m_model.get(), &CSessionModel::onSendMsgSucc);
    const CMsgInfo msg = Outgoing("55-56", 0, "lost reply");
    ASSERT_TRUE(Send(msg));
    const QJsonArray sends = g_server->Requests("/v3/api/zrmsg/client.message.send");
    ASSERT_EQ(sends.size(), 2);
    // The recorded request names the id under which the server kept the message, which the client
    // was never told.
    const qint64 kept = sends[0].toObject().value("stored_then_failed").toVariant().toLongLong();
    // Real ids lie above 32 bits; a smaller number would mean that the field was missing and read
    // as 0.
    ASSERT_GT(kept, qint64(1) << 32);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sent.isEmpty(); }, 10000));
    // The first copy has the kept id and the repeated request made the next one, so the
    // confirmation must carry the kept id plus one.
    EXPECT_EQ(static_cast<qint64>(sent[0][1].value<CMsgInfo>().msgId), kept + 1) << "the retry is confirmed";
    ASSERT_TRUE(WaitAnnounced(arrived, kept)) << "the first copy arrives as a message of the session";
    DrainPushes();
    QCoreApplication::processEvents();
    const auto announced = Announced(arrived);
    EXPECT_EQ(std::count(announced.begin(), announced.end(), kept), 1);
    // Its push may come before the answer (sends wait on workers of their own): never twice.
    EXPECT_LE(std::count(announced.begin(), announced.end(), kept + 1), 1) << "the confirmed copy only once";
    EXPECT_TRUE(Unsent("55-56").empty());
    EXPECT_EQ(Stored("55-56").maxMsgId, kept + 1);
}

// The client is killed after k of 100 confirmations (bob's client, a child process, pressed send
// 100 times at once), then starts again on its folder: every message is on the server exactly once
// or shown failed and resendable, none is lost, and the server holds them in the order sent. Only
// the message whose reply was on its way may be both.
TEST_F(SessionMessagesE2e, AClientKilledInTheMiddleOfAHundredSendsLosesNoneDoublesNoneAndKeepsTheOrder)
{
    CSessionInfo seed;
    ASSERT_TRUE(m_context->session->GetSessionInfo("55-56", seed));
    // The kill comes before any confirmation is required, after some, and past the middle.
    for (const int k : {0, 10, 57}) {
        SCOPED_TRACE(k);
        // Number and time make the tag unique. All rounds write into the same session on the same
        // server, and the tag keeps their messages apart.
        const QString tag = QStringLiteral("kill%1-%2").arg(k).arg(QDateTime::currentMSecsSinceEpoch());
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        // Must come before the child starts, because its sign-in uses the account and the token
        // set here.
        AllowBob();
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        // Option, folder, tag and the three parts of the address are six arguments; with the
        // program's name that makes the seven main checks for.
        child.setArguments(QStringList{QStringLiteral("--send-hundred"), folder.path(), tag} + g_server->Address());
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start();
        ASSERT_TRUE(child.waitForStarted(10000));
        int confirmed = 0;
        bool queued = false;
        QByteArray pending;
        QByteArray seen; // for the failure message
        bool ready = false;
        QElapsedTimer timer;
        timer.start();
        // Ends when enough is confirmed, when the child stops by itself, or after two minutes; the
        // checks below tell these apart.
        while (child.state() == QProcess::Running && timer.elapsed() < 120000) {
            // The queued line is needed even for k = 0: it says that the child has handed over all
            // hundred messages, so each must be found later.
            const bool enough = queued && confirmed >= k;
            if (enough) {
                break;
            }
            child.waitForReadyRead(200);
            const QByteArray got = child.readAllStandardOutput();
            pending += got;
            // Keeps at most the first 4000 bytes: once they are reached, left(0) adds nothing.
            seen += got.left(4000 - seen.size());
            int end = 0;
            // A read can end in the middle of a line. Only complete lines are parsed, and the rest
            // waits in the buffer for the next read.
            while ((end = pending.indexOf('\n')) >= 0) {
                const QJsonObject line = QJsonDocument::fromJson(pending.left(end)).object();
                pending.remove(0, end + 1);
                if (line.contains("ready") && !ready) {
                    ready = true;
                    // The child is signed in and keeps its token from here on, so the setting can
                    // go back to alice at once.
                    RestoreAliceToken();
                }
                queued = queued || line.contains("queued");
                confirmed += line.contains("confirmed") ? 1 : 0;
            }
        }
        // Only a running child: a pid of 0 would name this whole process group.
        if (child.state() != QProcess::NotRunning && child.processId() > 0) {
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        }
        // The process must be gone before its store is opened below; two processes would otherwise
        // work on the same files.
        child.waitForFinished(10000);
        // A child that never signed in left bob's token in place, so it is taken back here, before
        // an assertion can end the test.
        if (!ready) {
            RestoreAliceToken();
        }
        ASSERT_TRUE(queued) << seen.toStdString() << child.readAllStandardError().toStdString();
        // More than k is possible, since further lines can arrive in the same read as the one that
        // reached it.
        ASSERT_GE(confirmed, k);

        // The restart: the store of that folder, and every row still sending shown failed.
        auto restarted = std::make_shared<CSessionDataMgr>();
        // Opens what the killed client left on disk, with the same folder and password. The child
        // had no chance to close its store, so only what was already written counts.
        ASSERT_TRUE(restarted->Init(kBob, folder.path() + QStringLiteral("/db"), kChildPassword));
        ASSERT_TRUE(restarted->UpdateAllUnsendMsgInfoToFail());
        std::vector<CMsgInfo> rows;
        ASSERT_TRUE(restarted->GetUnsendMsgInfoList("55-56", -1e18, 1e18, rows));
        std::map<int, int> unsent;
        for (const CMsgInfo& row : rows) {
            EXPECT_EQ(row.sendState, 2) << "shown failed, resendable";
            // A row whose text is not one of this round's is counted under -1, which the end of
            // the round expects to be empty.
            ++unsent[KillTestIndex(row.ContentString(), tag)];
        }
        // Closed and released before the temporary folder is removed at the end of the round.
        restarted->Shutdown();
        restarted.reset();

        std::vector<CMsgInfo> onServer;
        CServiceError error;
        ASSERT_TRUE(CSessionService().GetMsgInfoList("55-56", 1, std::numeric_limits<qint64>::max() / 2, onServer,
                                                     error));
        std::map<int, int> stored;
        int previous = -1;
        for (const CMsgInfo& msg : onServer) {
            const int index = KillTestIndex(msg.ContentString(), tag);
            if (index < 0) {
                continue;
            }
            EXPECT_GT(msg.msgId, double(qint64(1) << 32));
            // The index has to rise from message to message. That rules out a swapped pair and
            // also a second copy.
            EXPECT_GT(index, previous) << "in the order sent";
            previous = index;
            ++stored[index];
        }
        int both = 0;
        for (int i = 0; i < kKillTestSends; ++i) {
            // Indexing a map adds a zero for a number that is absent, so the sums work without a
            // lookup. It adds only 0 to 99 and leaves the check for -1 untouched.
            EXPECT_LE(stored[i], 1) << "message " << i << " stored twice";
            EXPECT_LE(unsent[i], 1) << "message " << i;
            // For k = 10, message 4 must be stored once with no row left, message 60 may be a
            // failed row alone, and the one in flight at the kill may be both.
            EXPECT_GE(stored[i] + unsent[i], 1) << "message " << i << " lost";
            both += stored[i] + unsent[i] > 1 ? 1 : 0;
            if (i < k) {
                EXPECT_EQ(stored[i], 1) << "confirmed message " << i;
                EXPECT_EQ(unsent[i], 0) << "confirmed message " << i;
            }
        }
        EXPECT_LE(both, 1) << "only the send on its way can be both on the server and unsent";
        // Prints both sides and stops at the first failing round, as later rounds would only bury
        // its details.
        if (HasFailure()) {
            QStringList texts;
            for (const CMsgInfo& msg : onServer) {
                texts << msg.ContentString();
            }
            for (const CMsgInfo& row : rows) {
                texts << QStringLiteral("unsent:") + row.ContentString() + row.content;
            }
            ADD_FAILURE() << texts.join(QLatin1Char('|')).left(3000).toStdString() << " server " << onServer.size()
                          << " unsent " << rows.size() << " " << error.code;
            return;
        }
        EXPECT_EQ(unsent.count(-1), 0u);
    }
}

// bob's client (a child process) is killed while the server keeps his message but holds its answer;
// started again on its folder, sign-in settles the row or fails it, and the chat's page with the
// unsent rows shows the message once, after the message before it.
TEST_F(SessionMessagesE2e, ARestartAfterAKillWithAMessageStoredButUnansweredShowsItOnceInPlace)
{
    CSessionInfo seed;
    ASSERT_TRUE(m_context->session->GetSessionInfo("55-56", seed));
    // Kept by the server before the child starts, so the child finds it as the session's newest
    // message and uses it as the parent of its own.
    const qint64 before = Write("55-56", kAlice, {"before the kill"}, false).at(0);
    ASSERT_GT(before, qint64(1) << 32);
    const QString tag = QStringLiteral("held-%1").arg(QDateTime::currentMSecsSinceEpoch());
    // Only the text with this tag has its answer delayed. Twenty seconds leave time to see the
    // message on the server and kill the child before the answer.
    Config({{"send_failures", QJsonObject{{"tries", 0}, {"late_reply_ms", 20000}, {"match", tag}}}});
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    AllowBob();
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments(QStringList{QStringLiteral("--send-one"), folder.path(), tag} + g_server->Address());
    child.start();
    ASSERT_TRUE(child.waitForStarted(10000));
    bool ready = false;
    QByteArray said;
    // Goes on until the child reports its message as queued or has stopped. The token is given
    // back on the way, once the child is signed in.
    QTest::qWaitFor([&] {
        child.waitForReadyRead(50);
        said += child.readAllStandardOutput();
        if (!ready && said.contains("\"ready\"")) {
            ready = true;
            RestoreAliceToken();
        }
        return said.contains("\"queued\"") || child.state() != QProcess::Running;
    }, 30000);
    if (!ready) {
        RestoreAliceToken();
    }
    // The server keeps it (and pushes it) before the answer that never comes.
    qint64 held = 0;
    QTest::qWaitFor([&] {
        std::vector<CMsgInfo> onServer;
        CServiceError error;
        // Asks only for ids above the message written at the start, so nothing older can be taken
        // for the held one.
        CSessionService().GetMsgInfoList("55-56", before + 1, before + 50, onServer, error);
        for (const CMsgInfo& msg : onServer) {
            // A message with other text leaves the value as it is, so a match found earlier in the
            // list is not lost.
            held = msg.ContentString().startsWith(tag) ? static_cast<qint64>(msg.msgId) : held;
        }
        return held != 0;
    }, 15000);
    if (child.state() != QProcess::NotRunning && child.processId() > 0) {
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    }
    child.waitForFinished(10000);
    // Switches the delay off before the restart, so later requests are not held up by it.
    Config({{"send_failures", QJsonValue()}});
    ASSERT_TRUE(said.contains("\"queued\"")) << said.toStdString() << child.readAllStandardError().toStdString();
    ASSERT_GT(held, before) << "the server holds the message";
    EXPECT_FALSE(said.contains("confirmed")) << "its answer never reached the client";

    auto restarted = std::make_shared<CSessionDataMgr>();
    ASSERT_TRUE(restarted->Init(kBob, folder.path() + QStringLiteral("/db"), kChildPassword));
    // The work of the next sign-in, called directly on the manager with the present time: the row
    // left by the killed run is either matched with the server's message or marked failed.
    restarted->SettleOrFailEarlierUnsent(QDateTime::currentMSecsSinceEpoch());
    std::vector<CMsgInfo> page;
    // The range runs from the message before to the held one, so the page is expected to start
    // with the one and can show the other.
    ASSERT_TRUE(restarted->GetSessHistoryMsgInfoList(SessMsgReq{"55-56", double(before), double(held)}, page));
    std::vector<CMsgInfo> unsent;
    ASSERT_TRUE(restarted->GetUnsendMsgInfoList("55-56", -1e18, 1e18, unsent));
    restarted->Shutdown();
    restarted.reset();
    // Counts over the page and the unsent rows together, since the user sees both in one chat. One
    // means that it is neither lost nor doubled.
    int shown = 0;
    bool beforeShown = false;
    for (const CMsgInfo& msg : page) {
        beforeShown = beforeShown || static_cast<qint64>(msg.msgId) == before;
        if (msg.ContentString().startsWith(tag)) {
            ++shown;
            EXPECT_EQ(static_cast<qint64>(msg.msgId), held);
        }
    }
    EXPECT_TRUE(beforeShown);
    for (const CMsgInfo& row : unsent) {
        if (row.ContentString().startsWith(tag)) {
            ++shown;
            EXPECT_EQ(row.sendState, 2) << "failed, with a resend";
            // A row that remains must still have the earlier message or a later one as its parent,
            // or it would be shown above it.
            EXPECT_GE(row.parentMsgId, before) << "after the message before it";
        }
    }
    EXPECT_EQ(shown, 1) << "page " << page.size() << " unsent " << unsent.size();
}

TEST_F(SessionMessagesE2e, ADroppedConnectionLosesNoMessage)
{
    CSessionInfo seed;
    ASSERT_TRUE(m_context->session->GetSessionInfo("55-56", seed));
    QSignalSpy arrived(m_model.get(), &CSessionModel::onNewMessage);
    ASSERT_TRUE(WaitAnnounced(arrived, Write("55-56", kBob, {"before"}).at(0)));

    // Taken before the connection is cut, so that the wait below can ask for one sign-in more than
    // there were.
    const int logins = g_server->Packets({{"op", "login_info"}}).value("logins").toArray().size();
    ASSERT_TRUE(g_server->Packets({{"op", "close"}, {"how", "abort"}}).value("ok").toBool());
    // The push for this message finds no connection; the client can learn of it only after signing
    // in again.
    Write("55-56", kBob, {"while away"});
    ASSERT_TRUE(g_server->Packets({{"op", "wait_logins"}, {"count", logins + 1}, {"timeout", 30}}).value("ok").toBool());
    const qint64 after = Write("55-56", kBob, {"after"}).at(0);
    ASSERT_TRUE(WaitAnnounced(arrived, after));
    // The last push names message 3 while the client holds 1, so message 2 comes along with it,
    // once and in its place.
    EXPECT_EQ(Announced(arrived), (std::vector<qint64>{FixtureMsgId(1), FixtureMsgId(2), FixtureMsgId(3)}));
}

TEST_F(SessionMessagesE2e, APageIsClampedToTheSessionAndMergesTheUnsentRowsInside)
{
    CSessionInfo seed;
    ASSERT_TRUE(m_context->session->GetSessionInfo("g-engineering", seed));
    CMsgInfo unsent = Outgoing("g-engineering", 1, "draft between");
    unsent.sendTime = 1700000090000; // between messages 2 and 3
    unsent.msgId = -static_cast<double>(unsent.sendTime);
    // Its parent is message 2, which is what places it in the page directly after that one.
    m_model->SaveUnsendMsg(unsent, FixtureMsgId(2));
    CMsgInfo outside = Outgoing("g-engineering", 1, "after 3");
    // Message 9 does not exist, since the session ends at 3, so this row lies outside the page and
    // must not appear in it.
    m_model->SaveUnsendMsg(outside, FixtureMsgId(9));

    QSignalSpy pages(m_model.get(), &CSessionModel::onGetSessHistoryMsgInfoListSucc);
    // The upper end of 100 is cut to the session's newest message, so the request amounts to
    // messages 1 to 3.
    m_model->GetSessMsgInfoList("up", "g-engineering", FixtureMsgId(1), FixtureMsgId(100), true, 7);
    m_model->GetSessMsgInfoList("none", "g-engineering", FixtureMsgId(50), FixtureMsgId(100), true, 7);
    m_model->GetSessMsgInfoList("down", "g-engineering", FixtureMsgId(1), FixtureMsgId(100), false, 8);
    // Three requests and two pages: the one for 50 to 100 was made before "down", so its silence
    // shows once "down" has answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages.size() == 2; }, 15000));
    EXPECT_EQ(pages[0][0].toString(), "up");
    EXPECT_EQ(pages[1][0].toString(), "down") << "a range beyond the session gets no answer";
    EXPECT_EQ(pages[1][2].toInt(), 8);
    auto ids = [](const QVariant& list) {
        std::vector<double> out;
        for (const CMsgInfo& msg : list.value<CMsgInfoList>()) {
            out.push_back(msg.msgId);
        }
        return out;
    };
    // The server names the id below the session's first message as its floor: pages start after it.
    ASSERT_EQ(Stored("g-engineering").firstMsgIdLocal, FixtureMsgId(1) - 1);
    const double local = unsent.msgId;
    const double one = static_cast<double>(FixtureMsgId(1));
    const double two = static_cast<double>(FixtureMsgId(2));
    const double three = static_cast<double>(FixtureMsgId(3));
    // The flag gives the direction: true lists upwards and false downwards. The unsent row stays
    // between 2 and 3 either way, although its own id is a large negative number.
    EXPECT_EQ(ids(pages[0][1]), (std::vector<double>{one, two, local, three}));
    EXPECT_EQ(ids(pages[1][1]), (std::vector<double>{three, local, two, one}));
    EXPECT_EQ(pages[0][1].value<CMsgInfoList>().back().senderAccount, "bob");

    std::atomic<int> files{-1};
    // The lambda turns the result into 1 or 0, while -1 means that it has not run; it also checks
    // that only the one file message comes back.
    m_model->GetDownloadFileMsgInfo("g-engineering", FixtureMsgId(2)).then([&files](const std::vector<CMsgInfo>& l) {
        files = l.size() == 1 && l[0].msgType == kMsgTypeFile ? 1 : 0;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.load() >= 0; }, 15000));
    EXPECT_EQ(files.load(), 1) << "the stored file message of that id";

    // Unclamped: the server has nothing there, and the promise still resolves.
    std::atomic<int> size{-1};
    // Asks for ids 50 to 60 past the session's end. The size is collected only to see that the
    // continuation runs even for an empty range.
    m_model->AsyncGetMsgInfoList({"g-engineering", double(FixtureMsgId(50)), double(FixtureMsgId(60)), 0, 0}, true).then([&size](const std::vector<CMsgInfo>& l) {
        size = static_cast<int>(l.size());
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return size.load() >= 0; }, 15000));
    EXPECT_EQ(g_server->Requests("/v3/api/zrmsg/client.message.list").size() > 0, true);
}

TEST_F(SessionMessagesE2e, PinnedSessionsLeadTheListAndAFailedLoadIsRetriedUpToTheFifthTry)
{
    ErrInfo error;
    // The pinned sessions are one stored JSON object, from session id to the time of pinning, and
    // that time comes back below as the row's stickTime.
    ASSERT_TRUE(m_context->session->SetStickSession(m_model->StickyKey(), R"({"g-engineering":1800000000000})", 0, 0,
                                                    error));
    QSignalSpy listed(m_model.get(), &CSessionModel::onGetRecentSessListSucc);
    m_model->GetRecentSessListFromNet(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listed.isEmpty(); }, 15000));
    const auto rows = listed[0][2].value<RecentSessShowInfoList>();
    ASSERT_FALSE(rows.isEmpty());
    // Without the pin this session came last in the earlier list test, so its place here is due to
    // the pin and not to its activity.
    EXPECT_EQ(rows[0].sessionId, "g-engineering");
    EXPECT_TRUE(rows[0].isSticky);
    EXPECT_EQ(rows[0].stickTime, 1800000000000LL);

    // The stored list, as at the next start: the drafts first, then the rows, pinned first.
    QSignalSpy drafts(m_model.get(), &CSessionModel::onGetSessListDraftListSucc);
    m_model->GetRecentSessListFromLocal(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed.size() == 2; }, 15000));
    // The drafts are announced ahead of the rows, so their signal is already counted when the list
    // arrives.
    EXPECT_EQ(drafts.size(), 1);
    EXPECT_EQ(listed[1][0].toInt(), 0);
    const auto stored = listed[1][2].value<RecentSessShowInfoList>();
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(stored[0].sessionId, "g-engineering");
    EXPECT_TRUE(stored[0].isSticky);

    const QString snippet = "/v3/api/zrmsg/client.session.history.snippet";
    Config({{"path_replies", QJsonObject{{snippet, QJsonObject{{"status", 5}, {"message", "busy"}}}}}});
    // Removes the pause between tries, so that the fifth one follows at once.
    m_model->SetRecentRetryDelay([] { return 0; });
    g_server->Control("/control/reset");
    // The argument is the number of the try. Starting at 4 gives a failed fourth and a failed
    // fifth request, two in all.
    m_model->GetRecentSessListFromNet(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return g_server->Requests(snippet).size() == 2; }, 15000))
        << "the fourth try fails and the fifth follows";
    Config({{"path_replies", QJsonObject()}});
    m_model->GetRecentSessListFromNet(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed.size() == 3; }, 15000));
    // Two requests from the failing round and one from this call make three; a sixth try after the
    // failed fifth would have raised the number.
    EXPECT_EQ(g_server->Requests(snippet).size(), 3) << "no try after the fifth";
}


TEST_F(SessionMessagesE2e, TheLastPageReloadsTheChatWindowOfAKnownSessionOnlyAndAChangedSessionIsAnnounced)
{
    // The unknown session is asked for first, so that it has had its turn by the time the known
    // one reloads its window.
    m_model->GetLastMsgList("g-unknown");
    m_model->GetLastMsgList("g-engineering");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_context->Refreshed().empty(); }, 15000));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_context->Refreshed(), std::vector<QString>{"g-engineering"}) << "no empty record is kept or shown";
    CSessionInfo none;
    // An empty lookup result that was saved by mistake would stand under an empty session id.
    EXPECT_FALSE(m_context->session->GetSessionInfoFromLocal("", none));

    QSignalSpy changed(m_model.get(), &CSessionModel::onRecvSessChangedSucc);
    zr_gen::PushSessionInfo push;
    push.sessionId = "g-engineering";
    // Raised directly on the hub and not through the server, so this tests only the model's
    // reaction: it loads the record, the header and the members and announces them together.
    emit CModelHub::Instance()->onSessionChanged(push);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }, 15000));
    EXPECT_EQ(changed[0][0].value<CSessionInfo>().sessionId, "g-engineering");
    EXPECT_EQ(changed[0][1].value<IMShowInfo>().title, "Engineering");
    EXPECT_EQ(changed[0][2].value<CUserInfoList>().size(), 3u);
}

} // namespace

// The kill tests' client: bob signs in to the first process's servers, his session model sends
// `count` messages into "55-56" as fast as the user presses send (one alone stands after the
// session's newest message, as the chat window saves it), and each confirmation is one line on
// standard output. It runs until it is killed.
[[noreturn]] static void SendMain(const QString& folder, const QString& tag, int count, const QStringList& address)
{
    velmo::net_test::SignedInEnterprise bob;
    std::string why;
    // Signs in at the servers the test process has started, whose address came with the arguments,
    // instead of starting its own.
    if (!bob.Join(address, "bob", "secret-2", kBob, why)) {
        bob.Print({{"ready", false}, {"why", QString::fromStdString(why)}});
        // _Exit leaves without running destructors or exit handlers. The codes 3, 4 and 5 tell
        // which step failed: sign-in, store or session.
        std::_Exit(3);
    }
    bob.Print({{"ready", true}});
    // Folder and password must be set before the store is opened below. The folder is the test's
    // temporary one, so the test can open the store after the kill.
    ClientUtils::SetAppContext(std::make_shared<velmo::datamgr_test::UserFolder>(folder));
    ClientUtils::SetDbPassword(kChildPassword);
    auto context = std::make_shared<velmo::model_test::TestModelContext>();
    context->session = std::make_shared<CSessionDataMgr>();
    if (!context->session->Init(kBob, folder + QStringLiteral("/db"), kChildPassword)) {
        std::_Exit(4);
    }
    context->gid = kBob;
    context->buin = bob.Context()->buin;
    context->avatarDir = bob.Context()->avatarDir;
    // Installed before the model is made, with the store, the gid and the avatar folder already
    // filled in.
    SetModelContext(context);
    CSessionInfo session;
    if (!context->session->GetSessionInfo(QStringLiteral("55-56"), session)) {
        std::_Exit(5);
    }
    auto model = model_tasks::MakeSharedQObject<CSessionModel>();
    model->Init();
    // Tells the models that bob is signed in, since Join only made the connection.
    emit CModelHub::Instance()->onLoginSucc(kBob);
    // The reference to bob stays valid because this function does not return. The parent counts
    // these lines to decide when to kill the process.
    QObject::connect(model.get(), &CSessionModel::onSendMsgSucc, model.get(),
                     [&bob](const QString& reqId, const CMsgInfo& msg) {
                         bob.Print({{"confirmed", reqId}, {"msgId", msg.msgId}});
                     });
    for (int i = 0; i < count; ++i) {
        const CMsgInfo msg = OutgoingText(QStringLiteral("55-56"), 0, kBob, QStringLiteral("%1 #%2").arg(tag).arg(i));
        model->SaveUnsendMsg(msg, count == 1 ? session.maxMsgId : 0);
        // The result is not awaited, so the loop runs ahead of the answers and most messages are
        // still waiting when it ends.
        model->SendMsg(msg);
    }
    // Printed after the last message is handed over; from this line on the parent may kill the
    // process.
    bob.Print({{"queued", count}});
    // Runs the event loop, which delivers the confirmations that come from other threads.
    QCoreApplication::exec();
    std::_Exit(0);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Done before either branch, since both the tests and the sending client open encrypted
    // stores.
    velmo::sqlcipher::RegisterPluginPath();
    const QStringList args = app.arguments();
    // Decided before the test framework sees the arguments, so that a child process never starts
    // the tests, and with them further children, itself.
    if (args.size() > 1 && (args[1] == QLatin1String("--send-hundred") || args[1] == QLatin1String("--send-one"))) {
        // The folder, the tag and the three parts of the servers' address; never the tests.
        if (args.size() != 7) {
            return 2;
        }
        // Does not return. The address is everything from the fifth argument on, counting the
        // program's name.
        SendMain(args[2], args[3], args[1] == QLatin1String("--send-one") ? 1 : kKillTestSends, args.mid(4));
    }
    // Has to be set before the tests are started, because the wrapper is applied to the callback
    // used for the sign-in. The given callback is wrapped and not replaced, and g_presence keeps a
    // second owner so that the fixtures can reach it.
    velmo::net_test::SetCallbackWrapper([](std::shared_ptr<zr_gen::ApiCallback> counting) {
        g_presence = std::make_shared<PresenceForwardingCallback>(std::move(counting));
        return std::static_pointer_cast<zr_gen::ApiCallback>(g_presence);
    });
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
