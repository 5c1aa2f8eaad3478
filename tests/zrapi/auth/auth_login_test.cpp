/*
 * Drives an auth logic through signing in, from the data stored in the account to the first
 * packets after an accepted login. A test fills the shared account, calls a login operation, runs
 * the loop until a fake transport is asked for, and reports it connected, which makes the logic
 * write its request. Written decodes that request, and a framed answer fed to the same transport
 * moves the logic on. Outcomes are then read from the recorded events, the account, the connect
 * state and the transport. Account, events and transports live as long as one test, so tests that
 * loop over cases set or clear what an earlier row left behind.
 */
#include "auth_fixture.h"

#include "core/crypto_util.h"
#include "model/service_config.h"

#include "kvex_client_p2p.pb.h"
#include "kvex_client_push.pb.h"

namespace {

using zrtest::AuthLogicFixture;
using zrtest::Frame;
using zrtest::Written;

class AuthLoginTest : public AuthLogicFixture {};

// One login kind: what the owner stores in the account, the operation it calls, and what the
// request must carry.
struct LoginCase {
    // Shown by SCOPED_TRACE with a failure, since the rows run inside one test.
    const char* name;
    // The account's own numbering, which differs from the one sent: mobile is 2 here and goes out
    // as 1, reverse is 3 and goes out as 5.
    int32_t accountLoginType;
    void (zr::AuthLogic::*login)();
    int32_t requestLoginType;  // -1: the field is absent
    const char* mobile;        // the account's mobile, and the request's unless the kind is e-mail
    // Whether the account holds an SMS code, and so whether the request must carry one.
    bool smsCode;
};

// Checks absent fields as strictly as present ones, because protobuf reads an unset field as its
// default and a value comparison alone would not notice the difference.
TEST_F(AuthLoginTest, EachLoginKindSendsItsOwnRequestFields)
{
    // Kinds 4 and 5 call the same operation but must send 2 and 3, so the number follows the
    // account's login type and not the method called. Kind 42 shows the fallback: an unknown type
    // goes out as 0, like a plain account login.
    const LoginCase cases[] = {
        {"account", 0, &zr::AuthLogic::LoginWithUserName, 0, "", false},
        {"mobile", 2, &zr::AuthLogic::LoginWithMobile, 1, "13800000000", true},
        {"reverse", 3, &zr::AuthLogic::ReverseLogin, 5, "", false},
        {"mobile and account", 4, &zr::AuthLogic::LoginWithMobileAndAccount, 2, "13800000000", true},
        {"mobile and password", 5, &zr::AuthLogic::LoginWithMobileAndAccount, 3, "13800000000", true},
        {"email", 7, &zr::AuthLogic::LoginWithEmail, 7, "13800000000", true},
        {"unknown kind", 42, &zr::AuthLogic::LoginWithUserName, 0, "", false},
        {"qr code", 6, &zr::AuthLogic::LoginWithQrCode, -1, "", false},
    };
    for (const auto& loginCase : cases) {
        SCOPED_TRACE(loginCase.name);
        const bool qr = loginCase.accountLoginType == 6;
        const bool email = loginCase.accountLoginType == 7;
        // The e-mail address and the reverse and QR-code keys are stored for every kind, so a
        // field missing from a request shows the logic's choice and not missing data. For example,
        // rev-1 is always in the account, yet only kind 3 may send it.
        account->SetLoginType(loginCase.accountLoginType);
        account->SetMobile(loginCase.mobile);
        account->SetEmail("alice@example.com");
        // The empty string matters too: it removes the code that an earlier row stored.
        account->SetSmsCode(loginCase.smsCode ? "246810" : "");
        account->SetReverseKey("rev-1");
        account->SetQrCodeUuid("uuid-1");
        account->SetQrLoginKey("qr-key-1");

        (auth.get()->*loginCase.login)();
        // ConnectLogin would always use the account login, so its steps are repeated here around
        // the operation under test. The count asks for one transport more than earlier rows
        // created: 1 in the first row, 2 in the second.
        auto& transport = AwaitTransport(transports.size() + 1);
        transport.ReportConnected();
        const auto written = Written(transport);
        ASSERT_EQ(written.size(), 1u);
        ASSERT_EQ(written[0].cmd(), 0x10002);
        EXPECT_FALSE(written[0].packet_id().empty());
        // A reference into the decoded packets, so written has to outlive it.
        const auto& request = written[0].GetExtension(pb::user_login_req);

        EXPECT_EQ(request.has_login_type(), !qr);
        if (!qr) {
            EXPECT_EQ(request.login_type(), loginCase.requestLoginType);
        }
        EXPECT_EQ(request.buin(), 10001);
        EXPECT_EQ(request.account(), "alice");
        EXPECT_EQ(request.state(), 1);
        const std::string mobile = qr ? "" : email ? "alice@example.com" : loginCase.mobile;
        EXPECT_EQ(request.mobile(), mobile);
        // An empty number must leave the field out, not send it empty.
        EXPECT_EQ(request.has_mobile(), !mobile.empty());
        EXPECT_EQ(request.has_std_md5_pwd(), !qr);
        EXPECT_EQ(request.has_vez_md5_pwd(), !qr);
        if (!qr) {
            // The expected values come from the account itself: this checks which stored form goes
            // into which field, not how the forms are computed.
            EXPECT_EQ(request.std_md5_pwd(), account->AesPassword());
            EXPECT_EQ(request.vez_md5_pwd(), account->VezPassword());
        }
        // This form appears only after a second-factor answer, never in the first request.
        EXPECT_FALSE(request.has_aes_pwd());
        EXPECT_EQ(request.has_sms_code(), loginCase.smsCode && !qr);
        EXPECT_EQ(request.has_reverse_key(), loginCase.accountLoginType == 3);
        EXPECT_EQ(request.uuid(), qr ? "uuid-1" : "");
        EXPECT_EQ(request.qrcode_login_key(), qr ? "qr-key-1" : "");
        EXPECT_FALSE(request.has_from_sdk());

        const auto& info = request.client_info();
        EXPECT_EQ(info.client_ver(), "242.8.9");
        EXPECT_EQ(info.device_id(), "device-1");
        EXPECT_EQ(info.device_name(), "test-host");
        EXPECT_EQ(info.device_type_desc(), "qt");
        EXPECT_EQ(info.client_arch(), "x86_64");
        // The QR-code form names no network card.
        EXPECT_EQ(info.has_mac_address(), !qr);
        EXPECT_FALSE(info.has_label_name());
        // The request is out but unanswered, so the state is connected and not yet logged in.
        EXPECT_EQ(auth->GetConnectState(), zr::ConnectStateConnected);
        // Ends the unanswered attempt, so the next row starts with a connection of its own.
        auth->Disconnect();
    }
}

// The result is checked before the loop runs, so it has to be reported inside the login call
// itself.
TEST_F(AuthLoginTest, MissingLoginDataIsReportedAt103WithoutConnecting)
{
    struct Case {
        const char* name;
        void (zr::AuthLogic::*login)();
        // Removes one piece of data from an otherwise complete account.
        std::function<void(zr::AccountInfoImpl&)> spoil;
    };
    const Case cases[] = {
        {"no vez form", &zr::AuthLogic::LoginWithUserName, [](auto& a) { a.SetVezPassword(""); }},
        {"no account", &zr::AuthLogic::LoginWithUserName, [](auto& a) { a.SetAccount(""); }},
        {"negative buin", &zr::AuthLogic::LoginWithUserName, [](auto& a) { a.SetBuin(-1); }},
        {"no sms code", &zr::AuthLogic::LoginWithMobile, [](auto& a) { a.SetSmsCode(""); }},
        {"no email", &zr::AuthLogic::LoginWithEmail, [](auto& a) { a.SetEmail(""); }},
        {"no mobile", &zr::AuthLogic::LoginWithMobileAndAccount, [](auto& a) { a.SetMobile(""); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The full data is written back before each spoil, so exactly one thing is missing per
        // row. The order also matters for the first row, which empties a password form after
        // SetPassword has run.
        account->SetBuin(10001);
        account->SetAccount("alice");
        account->SetPassword("secret-1");
        account->SetMobile("13800000000");
        account->SetEmail("alice@example.com");
        account->SetSmsCode("246810");
        testCase.spoil(*account);
        events.results.clear();

        (auth.get()->*testCase.login)();
        EXPECT_EQ(events.Codes(), std::vector<int32_t>{zr::kLoginMissingData});
        // The state stays at connecting after the report, so each later row also shows that a
        // login called in that state is still checked.
        EXPECT_EQ(auth->GetConnectState(), zr::ConnectStateConnecting);
        // Lets work queued on the loop run first; otherwise a connection asked for a moment later
        // would go unnoticed.
        Loop().RunPending();
        EXPECT_TRUE(transports.empty());
    }
}

// Result 4 is an intermediate step: the logic writes a new request on the same connection and
// reports nothing. Two such answers give three packets, the original login and two repeats.
TEST_F(AuthLoginTest, ASecondFactorAnswerRepeatsTheLoginWithTheServerReadablePassword)
{
    auto& transport = ConnectLogin();
    transport.Feed(Frame(LoginAnswer(4)));
    transport.Feed(Frame(LoginAnswer(4)));
    const auto written = Written(transport);
    ASSERT_EQ(written.size(), 3u);
    // Starts at 1 because packet 0 is the original login, which still carries the two MD5 fields.
    for (std::size_t i = 1; i < written.size(); ++i) {
        const auto& request = written[i].GetExtension(pb::user_login_req);
        EXPECT_FALSE(request.has_std_md5_pwd());
        EXPECT_FALSE(request.has_vez_md5_pwd());
        // The key is the MD5 text of the configured word and this request's own packet id.
        const std::string seed = zr::ServiceConfig::LoginPasswordWord() + written[i].packet_id();
        std::string plain;
        // The 16-byte digest becomes 32 hex characters, and that text is the key, not the raw
        // digest. Decrypting with the id found in the packet proves that the id sent is the one
        // the key was made from.
        ASSERT_TRUE(zr::AesDecrypt(request.aes_pwd(), zr::HexEncode(zr::Md5(seed.data(), seed.size())), plain));
        EXPECT_EQ(plain, "secret-1");
    }
    // Were the first repeat merely sent again, both ids would be equal.
    EXPECT_NE(written[1].packet_id(), written[2].packet_id());
    EXPECT_TRUE(events.results.empty());
    EXPECT_EQ(auth->GetConnectState(), zr::ConnectStateConnected);
}

// Covers the whole effect of result 0: the account takes over the answer's values, the used SMS
// code is dropped, the server address is announced and a heartbeat request follows the login on
// the same transport.
TEST_F(AuthLoginTest, AnAcceptedLoginStoresTheAnswerAndStartsTheHeartbeat)
{
    account->SetSmsCode("246810");
    auto& transport = ConnectLogin();
    auto answer = LoginAnswer(0);
    auto* rsp = answer.MutableExtension(pb::user_login_rsp);
    rsp->set_buin(10002);
    auto* info = rsp->mutable_user_info();
    // LoginAnswer has already set gid 55 on the answer, so this checks that the user info's gid
    // wins. The value is 2^32 + 1, which would turn into 1 if it were cut to 32 bits anywhere.
    info->set_gid(4294967297);
    info->set_chs_name("Alice");
    info->set_org_id(9);
    rsp->mutable_server_info()->set_server_ver(3);
    transport.Feed(Frame(answer));

    EXPECT_EQ(events.Codes(), std::vector<int32_t>{0});
    // A first login is announced by its result alone.
    EXPECT_TRUE(events.states.empty());
    EXPECT_TRUE(auth->IsAuthed());
    EXPECT_TRUE(account->IsAuthed());
    EXPECT_EQ(account->Gid(), 4294967297);
    EXPECT_EQ(account->Buin(), 10002);
    EXPECT_EQ(account->ChsName(), "Alice");
    EXPECT_EQ(account->OrgId(), 9);
    EXPECT_EQ(account->ServerVer(), 3);
    EXPECT_EQ(account->ReloginKey(), "relogin-key-1");
    EXPECT_EQ(account->HttpToken(), "http-token-1");
    EXPECT_EQ(account->IdentifyToken(), "identify-1");
    EXPECT_EQ(account->SmsCode(), "");
    EXPECT_EQ(events.addresses, std::vector<std::string>{"10.1.2.3:4443"});
    const auto written = Written(transport);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1].cmd(), 0x9000);
    // Milliseconds become whole seconds, 1700000000 here. The equality holds because the virtual
    // clock has moved less than a second since the start.
    EXPECT_EQ(written[1].GetExtension(pb::hello_req).client_time(), uint32_t(kEpochMs / 1000));
}

// The reported code is 300 plus the server's result, so 3 becomes 303 and 15 becomes 315. Results
// 15 and 16 keep auto login, the remembered password and the token; the other rows lose them.
TEST_F(AuthLoginTest, RefusalsReportTheirCodeAndClearTheAccountUnlessMobileBinding)
{
    struct Case {
        int32_t result;
        bool keepsAccount;
    };
    for (const Case testCase : {Case{3, false}, Case{15, true}, Case{16, true}, Case{19, false}, Case{25, false}}) {
        SCOPED_TRACE(testCase.result);
        // Set again per row because a refusal may have cleared them. Buin, account name and
        // password are not set again, so the next login also relies on the refusal leaving those
        // in place.
        account->SetAutoLogin(true);
        account->SetRememberPassword(true);
        account->SetHttpToken("old-token");
        account->SetSmsCode("246810");
        events.results.clear();
        auto& transport = ConnectLogin();
        auto answer = LoginAnswer(testCase.result);
        answer.MutableExtension(pb::user_login_rsp)->set_error_message("refused");
        answer.MutableExtension(pb::user_login_rsp)->set_custom_data("{\"url\":\"u\"}");
        transport.Feed(Frame(answer));

        ASSERT_EQ(events.results.size(), 1u);
        EXPECT_EQ(std::get<0>(events.results[0]), 300 + testCase.result);
        EXPECT_EQ(std::get<1>(events.results[0]), "refused");
        EXPECT_EQ(std::get<2>(events.results[0]), "{\"url\":\"u\"}");
        EXPECT_EQ(account->IsAutoLogin(), testCase.keepsAccount);
        EXPECT_EQ(account->IsRememberPassword(), testCase.keepsAccount);
        EXPECT_EQ(account->HttpToken(), testCase.keepsAccount ? "old-token" : "");
        // The SMS code goes even when the rest of the account is kept.
        EXPECT_EQ(account->SmsCode(), "");
        EXPECT_EQ(auth->GetConnectState(), zr::ConnectStateDisconnected);
        EXPECT_FALSE(transport.connected);
        // Never retried by itself.
        const auto attempts = transports.size();
        // Ten seconds is well past the three-second delay after which a signed-in account tries a
        // busy server again.
        Loop().Advance(10000);
        EXPECT_EQ(events.results.size(), 1u);
        EXPECT_EQ(transports.size(), attempts);
    }
}

// No custom data is set, so the related data is built from the user info. The comparison is on the
// exact text: mobile is set first here but email must come first, without spaces.
TEST_F(AuthLoginTest, AMobileBindingRefusalCarriesTheContactsAsSortedJson)
{
    auto& transport = ConnectLogin();
    auto answer = LoginAnswer(22);
    answer.MutableExtension(pb::user_login_rsp)->mutable_user_info()->set_mobile("138");
    answer.MutableExtension(pb::user_login_rsp)->mutable_user_info()->set_email("x");
    transport.Feed(Frame(answer));
    ASSERT_EQ(events.results.size(), 1u);
    EXPECT_EQ(std::get<0>(events.results[0]), 322);
    EXPECT_EQ(std::get<2>(events.results[0]), R"({"email":"x","mobile":"138"})");
}

TEST_F(AuthLoginTest, ARefusedReloginKeyIsLoggedWithoutTheKey)
{
    account->SetReloginKey("very-secret-relogin-key");
    auto& transport = ConnectLogin();
    transport.Feed(Frame(LoginAnswer(10)));
    EXPECT_EQ(events.Codes(), std::vector<int32_t>{310});
    // The length, 23 characters, is all the log may tell about the key.
    EXPECT_TRUE(Log().Contains("local reloginKey refused, length:23"));
    EXPECT_FALSE(Log().Contains("very-secret-relogin-key"));
}

// A missing result reads as 0 in protobuf unless the field declares another default, and 0 means
// accepted. The logic therefore has to test for presence, both when the whole payload is missing
// and when only the result is.
TEST_F(AuthLoginTest, AnEmptyOrResultlessLoginAnswerIsAFailureNotASuccess)
{
    for (const bool withPayload : {false, true}) {
        SCOPED_TRACE(withPayload);
        events.results.clear();
        auto& transport = ConnectLogin();
        pb::KVEXPacket answer;
        answer.set_cmd(0x10003);
        answer.set_packet_id("{rsp}");
        if (withPayload) {
            answer.MutableExtension(pb::user_login_rsp)->set_httptoken("token-without-result");
        }
        transport.Feed(Frame(answer));
        EXPECT_EQ(events.Codes(), std::vector<int32_t>{zr::kLoginConnectionLost});
        EXPECT_FALSE(account->IsAuthed());
        // Nothing from the answer may be stored before its result has been checked.
        EXPECT_NE(account->HttpToken(), "token-without-result");
        EXPECT_EQ(auth->GetConnectState(), zr::ConnectStateDisconnected);
        EXPECT_FALSE(transport.connected);
    }
}

TEST_F(AuthLoginTest, AFrontServerQueryWithoutAnswerReports100)
{
    // The account has not signed in yet, so the lookup uses the cache of gid 0; the fixture's
    // entry for gid 55 can stay.
    dnsMgr->GetBuinDnsCache(10001, 0, "alice")->Clear();
    // No DNS server is known and the discovery host refuses connections: the query fails.
    const std::string host = zr::ServiceConfig::DiscoveryHost();
    const int32_t port = zr::ServiceConfig::DiscoveryPort();
    zr::ServiceConfig::SetDiscovery("127.0.0.1", 1);
    auth->LoginWithUserName();
    const bool reported = Loop().RunUntil([&] { return !events.results.empty(); }, 60000);
    // The discovery setting is static and outlives this test. It is put back before the assertion
    // below, because a failing ASSERT leaves the function at once and later tests would keep the
    // unreachable host.
    zr::ServiceConfig::SetDiscovery(host, port);
    ASSERT_TRUE(reported);
    EXPECT_EQ(events.Codes(), std::vector<int32_t>{zr::kLoginServerQueryFailed});
    EXPECT_EQ(auth->GetConnectState(), zr::ConnectStateDisconnected);
    EXPECT_TRUE(Log().Contains("start login query dns failed"));
    EXPECT_TRUE(transports.empty());
}

// The owner's callbacks receive the complete serialized packet, command and packet id included,
// for the first two kinds, but only the data text for a statistics request.
TEST_F(AuthLoginTest, PassThroughPacketsGoOutWholeAndStatisticsRequestsAreAnswered)
{
    auto& transport = LoggedIn();
    std::vector<std::string> p2p;
    std::vector<std::string> remote;
    std::vector<std::string> statis;
    auth->m_onP2PProtocol = [&](zr::AuthLogic*, const std::string& data) { p2p.push_back(data); };
    auth->m_onRemoteAccessProtocol = [&](zr::AuthLogic*, const std::string& data) { remote.push_back(data); };
    auth->m_onCustomStatis = [&](zr::AuthLogic*, const std::string& data) { statis.push_back(data); };

    pb::KVEXPacket p2pInit;
    p2pInit.set_cmd(0x10060);
    p2pInit.set_packet_id("{p2p}");
    // Touching the extension marks it present, although no field in it is set.
    p2pInit.MutableExtension(pb::p2p_init_req);
    transport.Feed(Frame(p2pInit));
    pb::KVEXPacket remoteInit;
    remoteInit.set_cmd(0x10073);
    remoteInit.set_packet_id("{rca}");
    remoteInit.MutableExtension(pb::init_remote_access_rsp);
    transport.Feed(Frame(remoteInit));
    pb::KVEXPacket statisReq;
    statisReq.set_cmd(0x10046);
    statisReq.set_packet_id("{statis}");
    statisReq.MutableExtension(pb::custom_statis_req)->set_data("report-1");
    transport.Feed(Frame(statisReq));

    ASSERT_EQ(p2p.size(), 1u);
    EXPECT_EQ(p2p[0], p2pInit.SerializeAsString());
    ASSERT_EQ(remote.size(), 1u);
    EXPECT_EQ(remote[0], remoteInit.SerializeAsString());
    EXPECT_EQ(statis, std::vector<std::string>{"report-1"});
    const auto written = Written(transport);
    // The statistics request was fed last, so its answer is the last packet written.
    const auto& answer = written.back();
    EXPECT_EQ(answer.cmd(), 0x10047);
    // The answer carries an id of its own instead of echoing the request's, and no payload: the
    // command alone acknowledges it.
    EXPECT_NE(answer.packet_id(), "{statis}");
    EXPECT_FALSE(answer.HasExtension(pb::custom_statis_rsp));
}

TEST_F(AuthLoginTest, PacketsGoToTheOwnersDispatcherAndNoneAfterDisconnect)
{
    auto& transport = LoggedIn();
    std::vector<int32_t> dispatched;
    // Installed after the login, so the login answer is not among the recorded commands. The
    // callback hands the packet back through HandleProtocol, as an owner that dispatches packets
    // itself would.
    auth->m_onProtocol = [&](zr::AuthLogic* source, const std::shared_ptr<pb::KVEXPacket>& packet) {
        dispatched.push_back(packet->cmd());
        source->HandleProtocol(packet);
    };
    pb::KVEXPacket push;
    push.set_cmd(0x10030);
    push.set_packet_id("{push}");
    push.MutableExtension(pb::new_message_req)->set_msg_id(1);
    transport.Feed(Frame(push));
    EXPECT_EQ(dispatched, std::vector<int32_t>{0x10030});

    events.states.clear();
    auth->Disconnect();
    // The second call must be silent: two calls, one state change.
    auth->Disconnect();
    EXPECT_EQ(events.states, std::vector<int32_t>{zr::ConnectStateDisconnected});
    // The transport ignores the socket's close here, as a stream still delivering would not.
    transport.connected = true;
    transport.Feed(Frame(push));
    // The count is still the 1 from before the disconnect, so the late packet never reached the
    // dispatcher. Writing is refused as well, even though the transport claims to be connected.
    EXPECT_EQ(dispatched.size(), 1u);
    EXPECT_FALSE(auth->WriteProtocol(std::make_shared<pb::KVEXPacket>(push)));
}

} // namespace
