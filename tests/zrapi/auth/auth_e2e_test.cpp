/*
 * Runs the auth, QR-code, presence and push logic against the fixture's servers over real
 * connections. A test scripts the server through Packets().Must or Configure where it needs
 * special behaviour, starts an operation and runs the main loop until a recorded event arrives. It
 * then compares the client's events, the account and the requests the server saw. Scripting has to
 * come before the request it is meant to affect, and the waits on the loop use ASSERT because the
 * lines after them index what was waited for.
 */
#include "auth_e2e_fixture.h"
#include "recorded_events.h"

#include "model/qr_logic.h"

namespace {

using zrtest::AuthE2eFixture;
using zrtest::Flatten;
using zrtest::PushRecords;
using zrtest::States;

class AuthE2eTest : public AuthE2eFixture {};

TEST_F(AuthE2eTest, EveryLoginKindSignsInThroughDiscoveryAndStartsTheHeartbeat)
{
    // accountLoginType is set on the account, requestLoginType is what the login packet must then
    // carry. The two are numbered differently: 2 on the account is sent as 1, and 3 as 5.
    struct Case {
        const char* name;
        int32_t accountLoginType;
        void (zr::AuthLogic::*login)();
        int requestLoginType;
    };
    // The rows for 4 and 5 call the same method, so only the account's login type decides whether
    // the request says 2 or 3.
    const Case cases[] = {
        {"account", 0, &zr::AuthLogic::LoginWithUserName, 0},
        {"mobile", 2, &zr::AuthLogic::LoginWithMobile, 1},
        {"reverse", 3, &zr::AuthLogic::ReverseLogin, 5},
        {"mobile and account", 4, &zr::AuthLogic::LoginWithMobileAndAccount, 2},
        {"mobile and password", 5, &zr::AuthLogic::LoginWithMobileAndAccount, 3},
        {"email", 7, &zr::AuthLogic::LoginWithEmail, 7},
    };
    // The check on serverTimes below uses this time as a lower bound, not as an exact value.
    Packets().Must({{"op", "login_config"}, {"hello_server_time", 2000000000}, {"hello_interval", 30}});
    int index = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // One account and one auth logic serve all the cases, so each round starts by taking back
        // the signed-in state of the round before.
        account->SetAuthed(false);
        account->SetLoginType(testCase.accountLoginType);
        account->SetMobile(testCase.accountLoginType == 0 ? "" : "13800000000");
        account->SetEmail("alice@example.com");
        account->SetSmsCode("246810");
        account->SetReverseKey("rev-1");
        // Without this the wait below would end at once on the previous case's result. The same
        // goes for serverTimes.
        events.results.clear();
        events.serverTimes.clear();

        (auth.get()->*testCase.login)();
        ASSERT_TRUE(Loop().RunUntil([&] { return !events.results.empty(); }));
        ASSERT_EQ(events.Codes(), std::vector<int32_t>{0}) << std::get<1>(events.results[0]);
        EXPECT_TRUE(auth->IsAuthed());
        EXPECT_EQ(account->Gid(), 55);
        EXPECT_EQ(account->HttpToken(), "test-http-token");
        EXPECT_FALSE(account->ReloginKey().empty());
        // The addresses are not cleared between cases, so they grow by one per round: 1 in the
        // first case, 6 in the last.
        ASSERT_EQ(events.addresses.size(), std::size_t(index + 1));
        EXPECT_EQ(events.addresses.back(), "127.0.0.1:" + std::to_string(Packets().PacketPort()));
        // The heartbeat went out at once and its answer carried the server's time.
        ASSERT_TRUE(Loop().RunUntil([&] { return !events.serverTimes.empty(); }));
        EXPECT_GE(events.serverTimes[0], 2000000000u);

        // The server's list also runs on across the cases. The index finds the right entry only as
        // long as each case sends exactly one login.
        const QJsonObject login = Logins().at(index).toObject();
        // A login with credentials uses this command; the tests that sign in again with a relogin
        // key expect 0x10001.
        EXPECT_EQ(login.value("cmd").toInt(), 0x10002);
        // The default of -1 keeps a missing login_type from passing as the 0 that the account case
        // expects.
        EXPECT_EQ(login.value("payload").toObject().value("login_type").toInt(-1), testCase.requestLoginType);
        EXPECT_EQ(login.value("result").toInt(), 0);
        // Ends the session so that the next case has to connect and sign in afresh.
        auth->Disconnect();
        ++index;
    }
    const QJsonArray serverLists = Requests("/v3/api/zrdns/server.list");
    ASSERT_FALSE(serverLists.isEmpty());
    // The fixture publishes the packet port under this name, so the first discovery request must
    // ask for it.
    EXPECT_EQ(serverLists[0].toObject().value("query").toObject().value("server").toString(), "zrmfront");
}

// The server answers the first login with 4, and the client must send a second one by itself with
// the other form of the password. SignIn checks that the latest result is 0, so it would fail if
// the first answer were reported as the outcome.
TEST_F(AuthE2eTest, TheServerMayAskForThePasswordFormOnlyItCanRead)
{
    Packets().Must({{"op", "login_config"}, {"require_aes", true}});
    SignIn();
    const QJsonArray logins = Logins();
    ASSERT_EQ(logins.size(), 2);
    EXPECT_EQ(logins[0].toObject().value("result").toInt(), 4);
    const QJsonObject second = logins[1].toObject().value("payload").toObject();
    EXPECT_TRUE(second.contains("aes_pwd"));
    EXPECT_FALSE(second.contains("std_md5_pwd"));
    EXPECT_EQ(logins[1].toObject().value("result").toInt(), 0);
}

// Covers a refusal the server decides on from the password and one that is scripted, including the
// extra data that comes with it.
TEST_F(AuthE2eTest, RefusedLoginsArriveWithTheirCodesAndData)
{
    account->SetPassword("wrong");
    auth->LoginWithUserName();
    ASSERT_TRUE(Loop().RunUntil([&] { return !events.results.empty(); }));
    EXPECT_EQ(events.Codes(), std::vector<int32_t>{303});

    // The password is right again, so the next refusal can only come from the scripted result.
    account->SetPassword("secret-1");
    Packets().Must({{"op", "login_config"},
                    {"login_results", QJsonArray{QJsonObject{
                                          {"result", 22},
                                          {"error_message", "bind a mobile"},
                                          {"user_info", QJsonObject{{"mobile", "138"}, {"email", "x"}}}}}}});
    auth->LoginWithUserName();
    ASSERT_TRUE(Loop().RunUntil([&] { return events.results.size() == 2; }));
    // The server's 22 arrives as 322, just as 10 arrives as 310 in the relogin test below. The
    // user_info object reaches the event as compact JSON text with its keys in alphabetical order.
    EXPECT_EQ(events.results[1], std::make_tuple(322, std::string("bind a mobile"),
                                                 std::string(R"({"email":"x","mobile":"138"})")));
    EXPECT_FALSE(account->IsAuthed());
}

// A server showing a certificate the CA file does not trust is said to, whether it is discovery's
// or the packet server's: not told as a server that could not be found (100) or reached (101).
TEST_F(AuthE2eTest, AServerWhoseCertificateIsNotTrustedIsSaidSo)
{
    struct Case {
        const char* name;
        bool trustDiscovery;
        bool trustPackets;
    };
    const Case cases[] = {
        {"discovery's certificate", false, true},
        {"the packet server's certificate", true, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file of its own per case: a connection made under another file is never reused.
        const QString bundle = QDir(QString::fromStdString(StorageDir())).filePath(QStringLiteral("trust-%1.crt").arg(++index));
        QFile out(bundle);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Both cases write two CA files into the bundle. For the server that is not to be trusted,
        // the other CA takes the place of the right one, so the cases differ only in whom they
        // trust.
        for (const auto& [trusted, ca] : {std::make_pair(c.trustDiscovery, CaFile()), std::make_pair(c.trustPackets, Packets().CaFile())}) {
            QFile in(QString::fromStdString(trusted ? ca : Packets().OtherCaFile()));
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            out.write(in.readAll());
        }
        // Closing flushes the file, which must be complete before the client opens it by its path.
        out.close();
        platform->SetCaBundlePath(bundle.toStdString());
        events.results.clear();
        auth->LoginWithUserName();
        ASSERT_TRUE(Loop().RunUntil([&] { return !events.results.empty(); }, 60000));
        EXPECT_EQ(events.Codes(), std::vector<int32_t>{zr::kLoginUntrustedCertificate});
        EXPECT_FALSE(auth->IsAuthed());
    }
}

TEST_F(AuthE2eTest, ADroppedConnectionIsRecoveredWithTheReloginKey)
{
    SignIn();
    // Copied before the connection drops, because the relogin must present the key held at this
    // moment. The account may hold a different one afterwards, which is why the log check at the
    // end looks for both.
    const std::string key = account->ReloginKey();
    // Builds a condition that holds from count heartbeats upwards, so a poll that comes late and
    // sees more still succeeds.
    const auto hellos = [](int count) {
        return [count](const QJsonObject& info) { return info.value("hellos").toInt() >= count; };
    };
    // The first heartbeat is seen before the connection is cut, so the later wait for two is about
    // one that follows it.
    ASSERT_TRUE(RunUntilServer({{"op", "login_info"}}, hellos(1)));
    Packets().Must({{"op", "close"}, {"how", "abort"}});
    // The test asks for nothing here: the second result has to come from the client signing in
    // again by itself.
    ASSERT_TRUE(Loop().RunUntil([&] { return events.results.size() == 2; }));
    EXPECT_EQ(events.Codes(), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(events.reloginStarts, 1);
    // The whole list is compared, so the two sign-ins together must leave exactly these four
    // entries.
    EXPECT_EQ(events.states, (std::vector<int32_t>{zr::ConnectStateDisconnected, zr::ConnectStateConnecting,
                                                   zr::ConnectStateConnected, zr::ConnectStateLoggedIn}));
    const QJsonArray logins = Logins();
    ASSERT_EQ(logins.size(), 2);
    EXPECT_EQ(logins[1].toObject().value("cmd").toInt(), 0x10001);
    EXPECT_EQ(logins[1].toObject().value("payload").toObject().value("relogin_key").toString().toStdString(), key);
    // Differing connection values show that the relogin used a new connection.
    EXPECT_NE(logins[1].toObject().value("connection"), logins[0].toObject().value("connection"));
    // The new connection carries the heartbeat on.
    EXPECT_TRUE(RunUntilServer({{"op", "login_info"}}, hellos(2)));
    // Neither the password, its forms, the relogin keys nor the token reached the log.
    for (const std::string& secret : {std::string("secret-1"), account->AesPassword(), account->VezPassword(), key,
                                      account->ReloginKey(), account->HttpToken()}) {
        EXPECT_FALSE(platform->log->Contains(secret)) << secret;
    }
}

// Signs in by SMS code, rebuilds the account manager and the auth logic over the same storage and
// keyring, and expects the relogin key to be enough to sign in again.
TEST_F(AuthE2eTest, AfterARestartAnSmsCodeSignInReloginsWithTheStoredKey)
{
    account->SetLoginType(2);
    account->SetMobile("13800000000");
    account->SetSmsCode("246810");
    auth->LoginWithMobile();
    ASSERT_TRUE(Loop().RunUntil([&] { return !events.results.empty(); }));
    ASSERT_EQ(events.Codes(), std::vector<int32_t>{0}) << std::get<1>(events.results[0]);
    // If the password were remembered, the sign-in after the restart would not prove that the key
    // was used.
    ASSERT_FALSE(account->IsRememberPassword());
    const std::string key = account->ReloginKey();
    accountMgr->SaveLoginAccountIndex(1);
    auth->Shutdown();
    Loop().RunPending();
    // Work still waiting on this queue has to finish before the new account manager reads the same
    // storage.
    platform->serialQueue->WaitIdle("default");

    // The next start: the same storage and keyring, new objects.
    const auto restarted = std::make_shared<zr::AccountMgr>(secrets);
    restarted->SetLoginUserAccount("10001", 55);
    ASSERT_TRUE(restarted->GetCurrentAccount()->IsAuthed());
    // Kept in the fixture's member, so TearDown shuts down this logic; the first one was shut down
    // above.
    auth = std::make_shared<zr::AuthLogic>(dnsMgr, restarted);
    // Emptied so that the result of the relogin is again the first entry.
    events = {};
    events.BindTo(*auth);
    auth->Relogin();
    ASSERT_TRUE(Loop().RunUntil([&] { return !events.results.empty(); }));
    EXPECT_EQ(events.Codes(), std::vector<int32_t>{0}) << std::get<1>(events.results[0]);
    EXPECT_EQ(events.reloginStarts, 1);
    const QJsonArray logins = Logins();
    // The server kept running through the restart, so its list holds the SMS sign-in first and the
    // relogin second.
    ASSERT_EQ(logins.size(), 2);
    EXPECT_EQ(logins[1].toObject().value("cmd").toInt(), 0x10001);
    EXPECT_EQ(logins[1].toObject().value("payload").toObject().value("relogin_key").toString().toStdString(), key);
    // With -1 as the default, a missing result does not count as success.
    EXPECT_EQ(logins[1].toObject().value("result").toInt(-1), 0);
}

TEST_F(AuthE2eTest, ABusyServerIsAskedAgainAndARefusedReloginKeyEndsTheSession)
{
    SignIn();
    // The first relogin is answered with 8 and the second with 10. The 8 makes the client ask
    // again without raising a result, while the 10 ends the session and is reported as 310.
    Packets().Must({{"op", "login_config"}, {"relogin_results", QJsonArray{8, 10}}});
    Packets().Must({{"op", "close"}, {"how", "abort"}});
    ASSERT_TRUE(Loop().RunUntil([&] { return events.results.size() == 2; }, 20000));
    EXPECT_EQ(std::get<0>(events.results[1]), 310);
    EXPECT_FALSE(account->IsAuthed());
    EXPECT_EQ(account->HttpToken(), "");
    const QJsonArray logins = Logins();
    // One login and two relogins. Each relogin raises its own start event, hence the 2 below.
    ASSERT_EQ(logins.size(), 3);
    EXPECT_EQ(logins[1].toObject().value("result").toInt(), 8);
    EXPECT_EQ(logins[2].toObject().value("result").toInt(), 10);
    EXPECT_EQ(events.reloginStarts, 2);
}

TEST_F(AuthE2eTest, AHeartbeatAnsweredTooLateCountsAsALostConnection)
{
    // The answer is held back for longer than the client waits for it, so the heartbeat counts as
    // unanswered although the connection itself stays open.
    Packets().Must({{"op", "login_config"}, {"hello_delay", 8}});
    SignIn();
    // Closed 5 s after the unanswered request, then signed in again at once.
    ASSERT_TRUE(Loop().RunUntil([&] { return events.results.size() == 2; }, 20000));
    EXPECT_EQ(events.Codes(), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(events.reloginStarts, 1);
    // Ties the second sign-in to the missed heartbeat and not to some other loss of the
    // connection.
    EXPECT_TRUE(platform->log->Contains("hello request unanswered"));
}

TEST_F(AuthE2eTest, AKickOutEndsTheSessionAndTheServersHeartbeatIsAnsweredBefore)
{
    SignIn();
    Packets().Must({{"op", "server_hello"}});
    // The answer has to be seen before the kick is sent, since the kick ends the connection that
    // carries it.
    EXPECT_TRUE(RunUntilServer({{"op", "login_info"}}, [](const QJsonObject& info) {
        return info.value("hello_answers").toInt() == 1;
    }));

    Packets().Must({{"op", "kick"}, {"reason", 2}, {"message", "signed in elsewhere"}});
    ASSERT_TRUE(Loop().RunUntil([&] { return !events.kicks.empty(); }));
    EXPECT_EQ(events.kicks[0], std::make_tuple(int64_t(55), 2, std::string("signed in elsewhere")));
    EXPECT_EQ(auth->GetConnectState(), zr::ConnectStateDisconnected);
    EXPECT_FALSE(account->IsAuthed());
    Packets().Must({{"op", "wait_closed"}});
    // Asked once the connection is closed: a count of 1 means the client has not connected again
    // after the kick.
    EXPECT_EQ(Packets().Must({{"op", "stats"}}).value("stats").toObject().value("packet").toObject().value(
                  "accepted").toInt(),
              1);
}

TEST_F(AuthE2eTest, LogoutIsRetriedUntilTheServerTakesIt)
{
    SignIn();
    // Copied while signed in, to compare with the logout request after the account has been signed
    // out.
    const std::string key = account->ReloginKey();
    // The first logout request fails and the second is accepted, which gives two requests but a
    // single logout event with 0.
    Configure(R"({"logout_failures":1})");
    auth->Logout();
    // The local session ends as soon as Logout returns, before the loop has run and whatever the
    // server will answer.
    EXPECT_FALSE(account->IsAuthed());
    EXPECT_EQ(auth->GetConnectState(), zr::ConnectStateDisconnected);
    // The time allowed has to cover the 5 s pause before the second request.
    ASSERT_TRUE(Loop().RunUntil([&] { return !events.logouts.empty(); }, 30000));
    EXPECT_EQ(events.logouts, std::vector<int32_t>{0});
    const QJsonArray logouts = Requests("/v3/api/zrinfo/logout");
    ASSERT_EQ(logouts.size(), 2);
    const QJsonObject body = Json(logouts[1].toObject().value("body").toString().toStdString());
    EXPECT_EQ(body.value("reloginKey").toString().toStdString(), key);
    // The retry identifies the session by its relogin key and carries no token in the header.
    EXPECT_FALSE(body.value("header").toObject().contains("token"));
    EXPECT_TRUE(platform->log->Contains("logout failed, will retry after 5s (1)"));
}

TEST_F(AuthE2eTest, PushesAndPresenceTravelOverTheSignedInConnection)
{
    PushRecords pushed;
    pushed.BindTo(*push);
    std::vector<States> states;
    // The lambda refers to a local of this test. TearDown resets the callbacks before it runs the
    // loop again, so the lambda is not called once the local is gone.
    userState->m_onUserState = [&](zr::UserStateLogic*, const auto& list) { states.push_back(Flatten(list)); };
    SignIn();

    Packets().Must({{"op", "presence_config"}, {"answer", true}});
    userState->GetUserState({55, 56});
    ASSERT_TRUE(Loop().RunUntil([&] { return !states.empty(); }));
    EXPECT_EQ(states[0], (States{{55, 0}, {56, 0}}));

    const QJsonArray pushes{
        QJsonObject{{"kind", "new_message"}, {"payload", QJsonObject{{"session_id", "s1"}, {"msg_id", "42"}}}},
        QJsonObject{{"kind", "session_changed"}, {"payload", QJsonObject{{"session_id", "s2"}}}},
        QJsonObject{{"kind", "msg_read"}, {"payload", QJsonObject{{"session_id", "s3"}, {"msg_id", "7"}}}},
        QJsonObject{{"kind", "transmit"}, {"payload", QJsonObject{{"content", "AAE="}}}},
        QJsonObject{{"kind", "notice"}, {"payload", QJsonObject{{"content", "AAE="}}}},
    };
    Packets().Must({{"op", "push"}, {"pushes", pushes}});
    // The notice is the last push in the list. The pushes are expected to be handled in order, so
    // its arrival means the other four have been dealt with.
    ASSERT_TRUE(Loop().RunUntil([&] { return !pushed.notices.empty(); }));
    EXPECT_EQ(pushed.messages.size(), 1u);
    EXPECT_EQ(pushed.sessions.size(), 1u);
    EXPECT_EQ(pushed.reads.size(), 1u);
    EXPECT_EQ(pushed.transmits.size(), 1u);
    // Polled, because the acknowledgements reach the server some time after the pushes were
    // handled here. The five pushes must bring 3 in total and none the server cannot match to a
    // push.
    EXPECT_TRUE(RunUntilServer({{"op", "acks"}}, [](const QJsonObject& acks) {
        int acknowledged = 0;
        for (const auto& entry : acks.value("pushes").toArray()) {
            acknowledged += entry.toObject().value("acks").toInt();
        }
        return acknowledged == 3 && acks.value("stray").toArray().isEmpty();
    }));
}

// Follows the QR-code channel through connecting, scan and confirmation, then signs in on the
// packet socket with the key the confirmation delivered.
TEST_F(AuthE2eTest, TheQrCodeFlowEndsInAQrCodeLogin)
{
    // With no account name and no password, the sign-in can rest only on the uuid and the key from
    // the QR code.
    account->SetAccount("");
    account->SetPassword("");
    account->SetQrCodeUuid("uuid-e2e-1");
    account->SetLoginType(6);
    auto qr = std::make_shared<zr::QrLogic>(dnsMgr, accountMgr);
    std::vector<std::string> qrEvents;
    qr->m_onConnected = [&](zr::QrLogic*) { qrEvents.push_back("connected"); };
    qr->m_onConnectFailed = [&](zr::QrLogic*, int32_t code, const std::string&) {
        qrEvents.push_back("failed " + std::to_string(code));
    };
    qr->m_onScan = [&](zr::QrLogic*, int32_t, int64_t gid, const std::string& name, int32_t) {
        qrEvents.push_back("scan " + std::to_string(gid) + " " + name);
    };
    qr->m_onConfirm = [&](zr::QrLogic*, int32_t action) { qrEvents.push_back("confirm " + std::to_string(action)); };
    qr->m_onDisConnected = [&](zr::QrLogic*) { qrEvents.push_back("disconnected"); };

    qr->Connect();
    ASSERT_TRUE(Loop().RunUntil([&] { return !qrEvents.empty(); }));
    ASSERT_EQ(qrEvents, std::vector<std::string>{"connected"});
    EXPECT_EQ(Packets().Must({{"op", "login_info"}}).value("qr_ready").toArray(), QJsonArray{"uuid-e2e-1"});

    // A login answer on the QR channel is no login.
    Packets().Must({{"op", "send"},
                    {"channel", "qr"},
                    {"cmd", 0x10003},
                    {"packet_id", "{forged}"},
                    {"payload", QJsonObject{{"result", 0}, {"httpToken", "forged-token"}}}});
    Packets().Must({{"op", "qr_scan"}, {"gid", "55"}, {"name", "Alice"}});
    // The scan was sent after the login answer on the same channel, and it must be the second
    // event. So the earlier packet raised no event, and the checks below show that it did not sign
    // the account in either.
    ASSERT_TRUE(Loop().RunUntil([&] { return qrEvents.size() == 2; }));
    EXPECT_EQ(qrEvents[1], "scan 55 Alice");
    EXPECT_FALSE(account->IsAuthed());
    EXPECT_EQ(account->HttpToken(), "");

    // The server's reply names the login key it issued, which the account and later the login
    // request must both carry.
    const QJsonObject confirmed = Packets().Must({{"op", "qr_confirm"}, {"action", 1}});
    ASSERT_TRUE(Loop().RunUntil([&] { return qrEvents.size() == 3; }));
    EXPECT_EQ(qrEvents[2], "confirm 1");
    EXPECT_EQ(account->QrLoginKey(), confirmed.value("login_key").toString().toStdString());
    // After the confirmation the client still sends this packet and then the channel closes; the
    // test waits for both in that order before it signs in.
    Packets().Must({{"op", "wait_qr_packets"}, {"cmd", 0x10043}});
    Packets().Must({{"op", "wait_closed"}, {"channel", "qr"}});

    auth->LoginWithQrCode();
    ASSERT_TRUE(Loop().RunUntil([&] { return !events.results.empty(); }));
    ASSERT_EQ(events.Codes(), std::vector<int32_t>{0}) << std::get<1>(events.results[0]);
    const QJsonObject login = Logins().at(0).toObject().value("payload").toObject();
    // Unlike the logins in the first test, this one is told apart by its uuid and key and carries
    // no login_type.
    EXPECT_FALSE(login.contains("login_type"));
    EXPECT_EQ(login.value("uuid").toString(), "uuid-e2e-1");
    EXPECT_EQ(login.value("qrcode_login_key"), confirmed.value("login_key"));
    EXPECT_FALSE(login.value("client_info").toObject().contains("mac_address"));
    // Still three: the closing of the channel after the confirmation must not be reported as
    // "disconnected".
    EXPECT_EQ(qrEvents.size(), 3u);
    EXPECT_FALSE(platform->log->Contains(account->QrLoginKey()));
    // TearDown knows nothing of this local object, and its callbacks refer to qrEvents, so it is
    // shut down here while that still exists.
    qr->Shutdown();
}

} // namespace
