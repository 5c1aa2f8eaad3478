#include "auth_fixture.h"

namespace {

using zrtest::AuthLogicFixture;
using zrtest::FakeStreamTransport;
using zrtest::Frame;
using zrtest::Written;

// Heartbeat, recovery of the connection, kick-out and logout of a signed-in auth logic.
class AuthSessionTest : public AuthLogicFixture {
protected:
    // Answers the pending heartbeat request and returns how long until the next one goes out.
    int64_t NextHelloAfter(FakeStreamTransport& transport, const pb::KVEXPacket& answer)
    {
        const int before = CountOf(transport, 0x9000);
        transport.Feed(Frame(answer));
        int64_t waited = 0;
        while (CountOf(transport, 0x9000) == before && waited < 700000) {
            Loop().Advance(1000);
            waited += 1000;
        }
        return waited;
    }

    // Loses the connection of transport and waits for the relogin's new connection.
    FakeStreamTransport& LoseConnection(FakeStreamTransport& transport)
    {
        const auto count = transports.size();
        transport.ReportDisconnected();
        return AwaitTransport(count + 1);
    }
};

TEST_F(AuthSessionTest, TheHeartbeatIntervalFollowsTheServerWithinItsBounds)
{
    struct Case {
        int64_t interval;  // seconds in the answer; -1 leaves the field out
        int64_t expectedMs;
    };
    auto& transport = LoggedIn();
    for (const Case testCase : {Case{-1, 180000}, Case{60, 60000}, Case{2, 5000}, Case{700, 600000},
                                // 3000000 s in milliseconds is negative as a signed 32-bit number.
                                Case{3000000, 600000}}) {
        SCOPED_TRACE(testCase.interval);
        Log().ClearLines();
        const int64_t waited = NextHelloAfter(transport, HelloAnswer(testCase.interval));
        EXPECT_EQ(waited, testCase.expectedMs);
        EXPECT_EQ(Log().Contains("HelloRsp next helloReq interval=2000"), testCase.interval == 2);
        EXPECT_TRUE(transport.connected);
    }
}

TEST_F(AuthSessionTest, TheServerTimeIsCorrectedByHalfTheRoundTripUnlessItIsImplausible)
{
    auto& transport = LoggedIn();
    Loop().Advance(4000);
    transport.Feed(Frame(HelloAnswer(-1, 2000000000)));
    ASSERT_EQ(events.serverTimes.size(), 1u);
    EXPECT_EQ(events.serverTimes[0], 2000000002u);

    // The wall clock jumps by ten minutes between a request and its answer: a net wait of 301 s
    // is not believed and the server's time is taken as it is.
    auth->ResumeNetwork();
    clockSkewMs = 602000;
    transport.Feed(Frame(HelloAnswer(-1, 2000000000)));
    ASSERT_EQ(events.serverTimes.size(), 2u);
    EXPECT_EQ(events.serverTimes[1], 2000000000u);
    EXPECT_TRUE(Log().Contains("netWait=0"));
}

TEST_F(AuthSessionTest, AnAnswerInTheSecondOfTheRequestKeepsTheConnectionAnEarlierOneDoesNot)
{
    auto& transport = LoggedIn();
    // Answer at once: the check 5 s later finds it.
    transport.Feed(Frame(HelloAnswer(30)));
    Loop().Advance(5000);
    EXPECT_TRUE(transport.connected);

    // The next request goes out at 30 s and stays unanswered: 5 s later the socket is closed and,
    // for an account that signed in before, a relogin starts at once.
    // The closes are counted as the relogin starts: its server query runs on a task thread, and
    // its answer (which closes the old socket again and lets it go) may reach the loop within
    // the same step.
    std::vector<int> closesAtReloginStart;
    auth->m_onReloginStart = [&](zr::AuthLogic*) {
        ++events.reloginStarts;
        closesAtReloginStart.push_back(transport.disconnects);
    };
    Loop().Advance(25000);
    ASSERT_EQ(CountOf(transport, 0x9000), 2);
    EXPECT_EQ(events.reloginStarts, 0);
    Loop().Advance(4999);
    EXPECT_TRUE(transport.connected);
    Loop().Advance(1);
    EXPECT_FALSE(transport.connected);
    EXPECT_EQ(closesAtReloginStart, std::vector<int>{1});
    ASSERT_TRUE(Loop().RunUntil([&] { return transports.size() == 2; }));
    EXPECT_EQ(events.reloginStarts, 1);
    EXPECT_EQ(events.states,
              (std::vector<int32_t>{zr::ConnectStateDisconnected, zr::ConnectStateConnecting}));
}

TEST_F(AuthSessionTest, AHeartbeatAnswerBeforeLoginSchedulesNothing)
{
    auto& transport = ConnectLogin();
    transport.Feed(Frame(HelloAnswer(5, 2000000000)));
    EXPECT_TRUE(Loop().PendingDelays().empty());
    EXPECT_TRUE(events.serverTimes.empty());
    EXPECT_EQ(CountOf(transport, 0x9000), 0);
}

TEST_F(AuthSessionTest, ALostConnectionRelogsInWithTheKeyAndAnnouncesTheStates)
{
    auto& transport = LoggedIn();
    auto& next = LoseConnection(transport);
    EXPECT_EQ(events.reloginStarts, 1);
    next.ReportConnected();
    const auto written = Written(next);
    ASSERT_EQ(written.size(), 1u);
    ASSERT_EQ(written[0].cmd(), 0x10001);
    const auto& request = written[0].GetExtension(pb::user_re_login_req);
    EXPECT_EQ(request.relogin_key(), "relogin-key-1");
    EXPECT_EQ(request.device_id(), "device-1");
    EXPECT_EQ(request.version(), "242.8.9");
    EXPECT_FALSE(request.has_state());
    EXPECT_EQ(request.client_info().device_type_desc(), "qt");

    next.Feed(Frame(LoginAnswer(0)));
    EXPECT_EQ(events.states,
              (std::vector<int32_t>{zr::ConnectStateDisconnected, zr::ConnectStateConnecting,
                                    zr::ConnectStateConnected, zr::ConnectStateLoggedIn}));
    EXPECT_EQ(events.Codes(), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(CountOf(next, 0x9000), 1);
}

TEST_F(AuthSessionTest, ABusyServerIsTriedAgainAfterThreeSecondsForASignedInAccount)
{
    auto& transport = LoggedIn();
    auto& next = LoseConnection(transport);
    next.ReportConnected();
    next.Feed(Frame(LoginAnswer(8)));
    EXPECT_FALSE(next.connected);
    EXPECT_EQ(events.Codes(), std::vector<int32_t>{0});
    // The relogin starts on the main loop; its server query then runs on a task thread.
    const int startsBefore = events.reloginStarts;
    Loop().Advance(2999);
    EXPECT_EQ(events.reloginStarts, startsBefore) << "tried again before three seconds";
    Loop().Advance(1);
    EXPECT_EQ(events.reloginStarts, startsBefore + 1);
    AwaitTransport(3);
}

TEST_F(AuthSessionTest, BeforeTheFirstLoginFailuresAreReportedNotRetried)
{
    // An account that signed in earlier but not with this object: a failed connection is
    // reported as 101 after the relogin delay, not at once.
    account->SetAuthed(true);
    auto& transport = [&]() -> FakeStreamTransport& {
        auth->LoginWithUserName();
        return AwaitTransport(1);
    }();
    transport.ReportFailure();
    EXPECT_TRUE(events.results.empty());
    Loop().Advance(3000);
    EXPECT_EQ(events.Codes(), std::vector<int32_t>{zr::kLoginConnectFailed});

    // Without authentication it is reported at once, and so is a lost connection (102).
    account->SetAuthed(false);
    events.results.clear();
    auth->LoginWithUserName();
    AwaitTransport(2).ReportFailure();
    EXPECT_EQ(events.Codes(), std::vector<int32_t>{zr::kLoginConnectFailed});
    auth->LoginWithUserName();
    auto& third = AwaitTransport(3);
    third.ReportConnected();
    third.ReportDisconnected();
    EXPECT_EQ(events.Codes(), (std::vector<int32_t>{zr::kLoginConnectFailed, zr::kLoginConnectionLost}));
}

TEST_F(AuthSessionTest, ARunningReloginIsLeftAloneForAMinuteThenReplaced)
{
    auto& transport = LoggedIn();
    auto& next = LoseConnection(transport);
    Loop().Advance(10000);
    auth->Relogin();
    EXPECT_TRUE(Log().Contains("already trying relogin"));
    EXPECT_EQ(transports.size(), 2u);
    EXPECT_EQ(next.disconnects, 0);

    Loop().Advance(51000);
    auth->Relogin();
    EXPECT_EQ(next.disconnects, 1);
    AwaitTransport(3);
    EXPECT_EQ(events.reloginStarts, 2);
}

TEST_F(AuthSessionTest, ReloginOfAnUnauthenticatedAccountReports1)
{
    auth->Relogin();
    EXPECT_EQ(events.Codes(), std::vector<int32_t>{zr::kLoginReloginUnauthed});
}

TEST_F(AuthSessionTest, ResumingTheNetworkSendsAHeartbeatAtOnceOnALiveConnection)
{
    auto& transport = LoggedIn();
    transport.Feed(Frame(HelloAnswer(60)));
    ASSERT_EQ(CountOf(transport, 0x9000), 1);
    auth->ResumeNetwork();
    EXPECT_EQ(CountOf(transport, 0x9000), 2);
}

TEST_F(AuthSessionTest, TheServersHeartbeatIsAnsweredOnTheMainLoop)
{
    auto& transport = LoggedIn();
    pb::KVEXPacket hello;
    hello.set_cmd(0x9000);
    hello.set_packet_id("{server-hello}");
    hello.MutableExtension(pb::hello_req)->set_client_time(1);
    transport.Feed(Frame(hello));
    EXPECT_EQ(CountOf(transport, 0x9001), 0);
    Loop().RunPending();
    const auto written = Written(transport);
    ASSERT_EQ(written.back().cmd(), 0x9001);
    EXPECT_FALSE(written.back().GetExtension(pb::hello_rsp).has_interval());
}

TEST_F(AuthSessionTest, AKickOutEndsTheSessionWithoutAnswerOrRelogin)
{
    account->SetAutoLogin(true);
    account->SetRememberPassword(true);
    auto& transport = LoggedIn();
    const std::size_t written = transport.writes.size();
    pb::KVEXPacket kick;
    kick.set_cmd(0x10009);
    kick.set_packet_id("{kick}");
    kick.MutableExtension(pb::user_kick_out_event);
    transport.Feed(Frame(kick));

    ASSERT_EQ(events.kicks.size(), 1u);
    EXPECT_EQ(events.kicks[0], std::make_tuple(int64_t(55), -1, std::string()));
    EXPECT_EQ(transport.writes.size(), written);
    EXPECT_FALSE(transport.connected);
    EXPECT_FALSE(account->IsAuthed());
    EXPECT_FALSE(account->IsAutoLogin());
    EXPECT_FALSE(account->IsRememberPassword());
    EXPECT_EQ(events.states, std::vector<int32_t>{zr::ConnectStateDisconnected});
    Loop().Advance(10000);
    EXPECT_EQ(transports.size(), 1u);
}

TEST_F(AuthSessionTest, LogoutWhileNotSignedInSendsNothing)
{
    account->SetAuthed(true);
    account->SetIdentifyToken("identify-1");
    auth->Logout();
    Loop().Advance(20000);
    EXPECT_TRUE(events.logouts.empty());
    EXPECT_FALSE(account->IsAuthed());
    EXPECT_EQ(account->IdentifyToken(), "");
    EXPECT_TRUE(Log().Contains("start to logout"));
    EXPECT_FALSE(Log().Contains("logout failed"));
}

} // namespace
