/*
 * Runs the presence, push and statistics logic against a packet server over a real connection and
 * compares what each side saw. A test tells the server what to do through JSON operations, then
 * runs the main loop by hand until the expected callback has been recorded. What the server
 * received is read back with further operations, after a wait, because a finished send does not
 * mean an arrived packet. One server serves the whole suite, so each test resets it first and
 * opens its own connection.
 */
#include "packet_server.h"
#include "recorded_events.h"
#include "socket_router.h"
#include "test_platform.h"

#include "model/push_logic.h"
#include "model/statis_report_logic.h"
#include "model/user_state_logic.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using zrtest::PacketServer;
using zrtest::Flatten;
using zrtest::States;

QJsonArray StateList(const States& states)
{
    QJsonArray list;
    for (const auto& [gid, state] : states) {
        // Ids are sent as decimal text, since a JSON number is commonly read as a double, which is
        // exact only up to 2^53. States are small and go as numbers.
        list.append(QJsonObject{{"gid", QString::number(gid)}, {"state", state}});
    }
    return list;
}

// The presence, push and statistics logic of one generation, sending through a router that holds
// a real packet socket to the packet server. The server runs for the whole program.
class LogicE2eTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        zrtest::InstallTestPlatform();
        s_server = new PacketServer;
        // The outcome is only stored here; SetUp asserts it, so that every test reports a server
        // that did not start.
        s_started = s_server->Start();
    }

    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_started) << "the packet server did not start";
        Server().Must({{"op", "reset"}});
        Server().Must({{"op", "presence_config"}, {"answer", true}});
        // Tasks left by an earlier test run now, before the log is cleared, so their lines cannot
        // be mistaken for this test's.
        Loop().RunPending();
        zrtest::InstallTestPlatform().Log().Clear();
        // Handlers and callbacks are in place before connecting, so a packet that arrives at once
        // already has a receiver.
        router->handlers = {userState, push, statis};
        Bind();
        ConnectRouter();
    }

    void TearDown() override
    {
        router->Disconnect();
        // Runs what the disconnect left in the loop while the logic objects and the records are
        // still alive.
        Loop().RunPending();
    }

    static PacketServer& Server() { return *s_server; }
    static zrtest::ManualMainLoop& Loop() { return zrtest::InstallTestPlatform().Loop(); }

    void ConnectRouter()
    {
        // A test may connect more than once, so success is one connection more than before, not a
        // fixed count. A failure also ends the wait, and the assertion after it then reports the
        // problem without running into a timeout.
        const int before = router->connected;
        router->Connect("127.0.0.1", Server().PacketPort(), Server().CaFile());
        ASSERT_TRUE(Loop().RunUntil([&] { return router->connected > before || router->failed > 0; }));
        ASSERT_EQ(router->connected, before + 1);
    }

    void Bind()
    {
        pushed.BindTo(*push);
        // The callbacks hold a bare this, so none may be raised after the fixture is destroyed.
        userState->m_onUserState = [this](zr::UserStateLogic*, const auto& states) {
            userStates.push_back(Flatten(states));
        };
        userState->m_onRcaState = [this](zr::UserStateLogic*, const auto& states) {
            rcaStates.push_back(Flatten(states));
        };
        statis->m_onStatisReportReq = [this](zr::StatisReportLogic*, const std::string& data) {
            statisRequests.push_back(data);
        };
    }

    // Changes users' states on the server; the number of connections told of it.
    static int ChangeStates(const States& states, bool rca = false)
    {
        const QJsonObject reply = Server().Must({{"op", "presence"}, {"rca", rca}, {"states", StateList(states)}});
        // toInt() gives 0 for a missing field as well, so 0 means that nobody was reported as
        // told.
        return reply.value("notified").toInt();
    }

    // Blocks until the server has received that many packets of the command.
    void WaitForServer(int cmd, int count = 1)
    {
        Server().Must({{"op", "wait_packets"}, {"cmd", cmd}, {"count", count}});
    }

    static inline PacketServer* s_server = nullptr;
    static inline bool s_started = false;

    // Declared before the logic objects because members are built in this order and each of them
    // is given the router.
    std::shared_ptr<zrtest::SocketRouter> router = std::make_shared<zrtest::SocketRouter>();
    std::shared_ptr<zr::UserStateLogic> userState = std::make_shared<zr::UserStateLogic>(router);
    std::shared_ptr<zr::PushLogic> push = std::make_shared<zr::PushLogic>(router);
    std::shared_ptr<zr::StatisReportLogic> statis = std::make_shared<zr::StatisReportLogic>(router);

    zrtest::PushRecords pushed;
    std::vector<States> userStates;
    std::vector<States> rcaStates;
    std::vector<std::string> statisRequests;
};

TEST_F(LogicE2eTest, EveryPushKindReachesItsCallbackAndOnlyTheAnsweredKindsAreAcknowledged)
{
    const QJsonArray pushes{
        QJsonObject{{"kind", "new_message"},
                    {"payload", QJsonObject{{"session_id", "s1"}, {"session_ver", 7}, {"msg_id", "42"}}}},
        QJsonObject{{"kind", "session_changed"}, {"payload", QJsonObject{{"session_id", "s2"}, {"session_ver", 3}}}},
        QJsonObject{{"kind", "transmit"}, {"payload", QJsonObject{{"content", "AAE="}, {"data_type", 1}}}},
        QJsonObject{{"kind", "notice"}, {"payload", QJsonObject{{"content", "bm90aWNl"}}}},
        QJsonObject{{"kind", "msg_read"},
                    {"payload", QJsonObject{{"session_id", "s3"}, {"msg_id", "77"}, {"timex", "1099511627776"}}}},
    };
    Server().Must({{"op", "push"}, {"pushes", pushes}});
    // The read push is last in the list, so when it has arrived the four before it have arrived
    // too, and their records can be checked without further waits.
    ASSERT_TRUE(Loop().RunUntil([&] { return !pushed.reads.empty(); }));
    // The field mapping is the unit tests' business; here the values crossed the wire.
    ASSERT_EQ(pushed.messages.size(), 1u);
    EXPECT_EQ(pushed.messages[0].msgId, 42.0);
    ASSERT_EQ(pushed.sessions.size(), 1u);
    EXPECT_EQ(pushed.sessions[0].sessionId, "s2");
    ASSERT_EQ(pushed.transmits.size(), 1u);
    // The leading zero byte would be lost if the content were handled as a C string.
    EXPECT_EQ(pushed.transmits[0].content, (std::vector<uint8_t>{0, 1}));
    ASSERT_EQ(pushed.notices.size(), 1u);
    // The notice was pushed without a data type, and -1 stands for "not given".
    EXPECT_EQ(pushed.notices[0].dataType, -1);
    ASSERT_EQ(pushed.reads.size(), 1u);
    // 2^40 does not fit into 32 bits, so a narrowed time would show here.
    EXPECT_EQ(pushed.reads[0].readTime, int64_t(1) << 40);

    // The read push came last, so once its answer is in every answer that will come is in.
    Server().Must({{"op", "wait_acks"}, {"count", 3}});
    const QJsonObject acks = Server().Must({{"op", "acks"}});
    // Answers expected for each kind; the three ones add up to the count waited for above. at()
    // throws for a kind that is not listed.
    const std::map<QString, int> expected{
        {"new_message", 1}, {"session_changed", 1}, {"transmit", 0}, {"notice", 0}, {"msg_read", 1}};
    const QJsonArray recorded = acks.value("pushes").toArray();
    ASSERT_EQ(recorded.size(), 5);
    for (const auto& entry : recorded) {
        // Inside this loop the name hides the fixture's records of the same name.
        const QJsonObject pushed = entry.toObject();
        const QString kind = pushed.value("kind").toString();
        EXPECT_EQ(pushed.value("acks").toInt(), expected.at(kind)) << kind.toStdString();
        if (expected.at(kind) > 0) {
            EXPECT_TRUE(pushed.value("ack_well_formed").toBool()) << kind.toStdString();
        }
    }
    EXPECT_TRUE(acks.value("stray").toArray().isEmpty());
    EXPECT_TRUE(router->unhandled.empty());
}

TEST_F(LogicE2eTest, PresenceQueriesSubscribeAndChangesArriveUntilUnsubscribed)
{
    // Nobody has asked for these users yet, so no connection is told, but the server keeps the
    // states and returns them to the query below.
    EXPECT_EQ(ChangeStates({{5, 1}, {7, 2}}), 0);

    // User 5 is asked for twice and still appears once in the answer.
    userState->GetUserState({5, 7, 5});
    ASSERT_TRUE(Loop().RunUntil([&] { return userStates.size() == 1; }));
    EXPECT_EQ(userStates[0], (States{{5, 1}, {7, 2}}));

    // The result counts connections, not states. The query above has subscribed this one as a side
    // effect.
    EXPECT_EQ(ChangeStates({{7, 3}}), 1);
    ASSERT_TRUE(Loop().RunUntil([&] { return userStates.size() == 2; }));
    EXPECT_EQ(userStates[1], (States{{7, 3}}));

    // Once the server answered the cancellation (an answer no handler takes), 7 is no longer sent.
    userState->DelUserState({7});
    ASSERT_TRUE(Loop().RunUntil([&] { return router->HasUnhandled(0x10023); }));
    // Two states change but only the one for user 5 is delivered; a single connection is told.
    EXPECT_EQ(ChangeStates({{7, 4}, {5, 0}}), 1);
    ASSERT_TRUE(Loop().RunUntil([&] { return userStates.size() == 3; }));
    EXPECT_EQ(userStates[2], (States{{5, 0}}));

    // The remote-assistance states travel apart from the presence.
    userState->GetRcaState({9});
    ASSERT_TRUE(Loop().RunUntil([&] { return rcaStates.size() == 1; }));
    // No state was ever set for user 9, and the answer says 0 instead of leaving the user out.
    EXPECT_EQ(rcaStates[0], (States{{9, 0}}));
    EXPECT_EQ(ChangeStates({{9, 1}}, true), 1);
    ASSERT_TRUE(Loop().RunUntil([&] { return rcaStates.size() == 2; }));
    EXPECT_EQ(rcaStates[1], (States{{9, 1}}));
    // Still three, so the remote-assistance packets did not also reach the presence callback.
    EXPECT_EQ(userStates.size(), 3u);

    const QJsonObject info = Server().Must({{"op", "presence_info"}});
    EXPECT_EQ(info.value("subscriptions").toObject().value("user").toArray(), (QJsonArray{5}));
    EXPECT_EQ(info.value("subscriptions").toObject().value("rca").toArray(), (QJsonArray{9}));
}

TEST_F(LogicE2eTest, SetsTheOwnStateAndLogsARefusal)
{
    auto& log = zrtest::InstallTestPlatform().Log();
    EXPECT_TRUE(userState->SetMyState(2));
    // SetMyState returns before the server has the packet, so reading the server's record without
    // this wait would be a race.
    WaitForServer(0x10024);
    EXPECT_EQ(Server().Must({{"op", "presence_info"}}).value("my_states").toArray(), (QJsonArray{2}));

    Server().Must({{"op", "presence_config"}, {"set_my_state_result", 1}});
    // True even though the server refuses: the return value speaks of sending, and the refusal
    // comes later and is only logged.
    EXPECT_TRUE(userState->SetMyState(4));
    ASSERT_TRUE(Loop().RunUntil([&] { return log.Contains("FAILED to set my state:1"); }));
    EXPECT_TRUE(router->unhandled.empty());
}

TEST_F(LogicE2eTest, AnswersAStatisticsRequestAndReportsTheOutcome)
{
    const QJsonObject request = Server().Must({{"op", "statis_request"}, {"data", "report-1"}});
    const QString requestId = request.value("packet_id").toString();
    ASSERT_TRUE(Loop().RunUntil([&] { return !statisRequests.empty(); }));
    EXPECT_EQ(statisRequests, std::vector<std::string>{"report-1"});
    // The test calls nothing to cause this answer; the logic sends it by itself on receiving the
    // request. The outcome is a separate packet, sent only by the call below.
    WaitForServer(0x10047);

    statis->SetStatisReportResult(false);
    WaitForServer(0x10048);
    const QJsonObject exchange = Server().Must({{"op", "statis"}});
    const QJsonArray answers = exchange.value("answers").toArray();
    ASSERT_EQ(answers.size(), 1);
    // The answer must repeat the request's packet id, which is how the two are matched.
    EXPECT_EQ(answers[0].toObject().value("packet_id").toString(), requestId);
    EXPECT_EQ(answers[0].toObject().value("extensions").toArray(), (QJsonArray{0x10047}));
    const QJsonArray reports = exchange.value("reports").toArray();
    ASSERT_EQ(reports.size(), 1);
    // Present and false, not absent.
    EXPECT_EQ(reports[0].toObject().value("succ"), QJsonValue(false));
}

TEST_F(LogicE2eTest, NothingIsSentWhileDisconnectedAndPushesFlowAgainOnTheNextConnection)
{
    Server().Must({{"op", "close"}, {"how", "abort"}});
    // Until the router has noticed the abort it may still accept packets, so the sends below must
    // wait for this.
    ASSERT_TRUE(Loop().RunUntil([&] { return router->disconnected == 1; }));
    // Of the three sends, this one reports the lost connection in its result. The other two are
    // checked at the end, through what the server has recorded.
    EXPECT_FALSE(userState->SetMyState(1));
    userState->GetUserState({5});
    statis->SetStatisReportResult(true);

    // The same logic objects keep working once their writer has a new connection.
    ConnectRouter();
    // The connection made in SetUp was the first, so 2 means the new one. The server must have
    // accepted it before it is told to push.
    Server().Must({{"op", "wait_connection"}, {"accepted", 2}});
    const QString pushId = Server()
                               .Must({{"op", "push"},
                                      {"kind", "new_message"},
                                      {"payload", QJsonObject{{"session_id", "s9"}, {"msg_id", "9"}}}})
                               .value("packet_ids")
                               .toArray()
                               .at(0)
                               .toString();
    ASSERT_TRUE(Loop().RunUntil([&] { return pushed.messages.size() == 1; }));
    EXPECT_EQ(pushed.messages[0].sessionId, "s9");
    Server().Must({{"op", "wait_acks"}, {"count", 1}});
    EXPECT_EQ(Server().Must({{"op", "acks"}}).value("pushes").toArray().at(0).toObject().value("packet_id").toString(),
              pushId);

    // Read after the acknowledgement has arrived. Packets held back and sent on reconnecting would
    // have gone out ahead of it on the same connection, so empty records show that they were
    // dropped and not queued.
    const QJsonObject info = Server().Must({{"op", "presence_info"}});
    EXPECT_TRUE(info.value("my_states").toArray().isEmpty());
    EXPECT_TRUE(info.value("subscriptions").toObject().value("user").toArray().isEmpty());
    EXPECT_TRUE(Server().Must({{"op", "statis"}}).value("reports").toArray().isEmpty());
}

} // namespace
