/*
 * Drives the zr::Api facade against fake sign-in and QR logic, then checks two free functions that
 * extend a uri and read an error reply. A test calls the facade or fires the event functions it
 * installed in a fake, then compares the calls the fake recorded, the lines the recording callback
 * received and the platform log. The factory keeps the logic objects it has made, newest last, so
 * a test can hold a replaced generation and fire its events late. Service addresses and the curl
 * handle pool belong to the whole process, not to one test.
 */
#include "fake_logic.h"
#include "model_test_platform.h"
#include "recording_callback.h"

#include "core/curl_handle.h"
#include "core/curl_handle_pool.h"
#include "core/http_resp.h"
#include "core/memory_secret_store.h"
#include "core/string_util.h"
#include "core/task.h"
#include "model/account_info_impl.h"
#include "model/account_mgr.h"
#include "model/api.h"
#include "model/buin_dns_cache.h"
#include "model/dns_mgr.h"
#include "model/dns_svr_info.h"
#include "model/service_config.h"
#include "zr_gen/cipher_http.h"
#include "zr_gen/redirect_http.h"

#include "kvex_client_push.pb.h"
#include "kvex_pack_comm.pb.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using zrtest::FakeAuthLogic;
using zrtest::FakeLogicFactory;
using zrtest::FakeQrLogic;
using zrtest::RecordingCallback;

constexpr int32_t kNewMessageReq = 0x10030;
constexpr int32_t kNewMessageRsp = 0x10031;
constexpr int32_t kGetUserStateReq = 0x10020;
constexpr int32_t kQrcodeScanReq = 0x10040;

// The session and message id come back in the callback's line, so ("s-1", 7) is expected as
// "OnNewMessage s-1 7".
std::shared_ptr<pb::KVEXPacket> NewMessagePush(const std::string& sessionId, int64_t msgId)
{
    auto packet = std::make_shared<pb::KVEXPacket>();
    packet->set_cmd(kNewMessageReq);
    packet->set_packet_id("{push-1}");
    auto* push = packet->MutableExtension(pb::new_message_req);
    push->set_session_id(sessionId);
    push->set_msg_id(msgId);
    return packet;
}

// Carries no extension, for cases where the command number alone decides who gets the packet.
std::shared_ptr<pb::KVEXPacket> Bare(int32_t cmd)
{
    auto packet = std::make_shared<pb::KVEXPacket>();
    packet->set_cmd(cmd);
    packet->set_packet_id("{bare}");
    return packet;
}

// A facade over fake sign-in and QR logic (the presence, push and statistics logic are real and
// write to the fake sign-in logic's packet sink), with a recording callback and an account store
// in a temporary folder.
class ApiTest : public ::testing::Test {
protected:
    ApiTest()
        : m_platformObject(std::make_shared<zr::test::ModelTestPlatform>(m_dir.path().toStdString())),
          m_platform(m_platformObject)
    {
        // Made in the body, not in the initialiser list, because it needs m_factory and
        // m_callback, which are declared after the platform and are set only once the list's own
        // members are done.
        m_api = MakeApi(m_callback);
    }

    std::shared_ptr<zr::Api> MakeApi(std::shared_ptr<zr_gen::ApiCallback> callback)
    {
        // Each facade gets its own empty secret store but shares m_factory, so after a second call
        // Auth() and Qr() name the logic objects of the newest facade.
        return zr::Api::Make("", m_dir.path().toStdString(), std::move(callback),
                             {m_factory, std::make_shared<zr::MemorySecretStore>()});
    }

    // Asks the manager each time, since CreateLoginAccount puts another object in place; a pointer
    // kept across that call would show the old account.
    std::shared_ptr<zr::AccountInfoImpl> Account() { return m_api->GetAccountMgr()->GetCurrentAccount(); }
    // The newest generation only. A login that replaces the logic objects makes the next call
    // return a different fake, so keep the shared pointer from m_factory->auths to look at the old
    // one.
    FakeAuthLogic& Auth() { return *m_factory->auths.back(); }
    FakeQrLogic& Qr() { return *m_factory->qrs.back(); }

    // What the sign-in logic leaves behind after an accepted login, then its report.
    void SignIn(const std::string& token = "token-1")
    {
        // The account must be filled before the event fires, because the facade takes its own copy
        // of the token from the account while it handles the login result. The gid 55 is the
        // number seen in "OnLoginSucc 55".
        Account()->SetGid(55);
        Account()->SetAuthed(true);
        Account()->SetHttpToken(token);
        Auth().state = 3;
        Auth().events.onLoginResult(0, "", "");
    }

    bool Logged(const std::string& part) { return m_platformObject->log->Contains(part); }

    // The order of these members matters: the platform object and the facade take their paths from
    // the folder, so it is built first. Destruction runs backwards, so the facade goes first and
    // the folder is removed last.
    QTemporaryDir m_dir;
    std::shared_ptr<zr::test::ModelTestPlatform> m_platformObject;
    zr::test::ScopedModelPlatform m_platform;
    std::shared_ptr<FakeLogicFactory> m_factory = std::make_shared<FakeLogicFactory>();
    std::shared_ptr<RecordingCallback> m_callback = std::make_shared<RecordingCallback>();
    std::shared_ptr<zr::Api> m_api;
};

struct LoginCase {
    const char* name;
    std::function<void(zr::Api&)> run;
    // True where the call must shut down the current logic objects and make new ones. The two
    // account logins that follow a mobile login keep them, since they carry on an exchange that is
    // already open.
    bool replacesGeneration;
    // The call the current sign-in logic receives last ("" for none), and the login type left in
    // the account (-1: not checked).
    const char* authCall;
    int32_t loginType;
};

// The rows run one after another on the same facade, so each starts from the generation the
// previous row left.
TEST_F(ApiTest, LoginOperationsReplaceTheLogicObjectsOrKeepThemAsEachNeeds)
{
    // Keep "QR channel" and "prefetch" as the last two rows: the checks after the loop look at the
    // QR logic those two leave behind.
    const std::vector<LoginCase> cases = {
        {"user name", [](zr::Api& api) { api.LoginWithUserName("alice", 10001, "pw", true, false); }, true,
         "LoginWithUserName", 0},
        {"mobile", [](zr::Api& api) { api.LoginWithMobile("1234", true); }, true, "LoginWithMobile", 2},
        {"e-mail", [](zr::Api& api) { api.LoginWithEmail("1234", false); }, true, "LoginWithEmail", 7},
        {"QR code", [](zr::Api& api) { api.LoginWithQrCode(true); }, true, "LoginWithQrCode", 6},
        {"reverse key", [](zr::Api& api) { api.ReverseLogin("rev-1", 10001); }, true, "ReverseLogin", 3},
        {"mobile and account", [](zr::Api& api) { api.LoginWithMobileAndAccount("1234", true); }, false,
         "LoginWithMobileAndAccount", 4},
        {"mobile, account and password",
         [](zr::Api& api) { api.LoginWithMobileAndAccountPwd("1234", "alice", "pw", false); }, false,
         "LoginWithMobileAndAccount", 5},
        {"QR channel", [](zr::Api& api) { api.ConnectQrCodeServer("uuid-1"); }, true, "", -1},
        {"prefetch", [](zr::Api& api) { api.PrefetchServerAddress(); }, true, "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Held as a shared pointer so that the calls of this generation can still be read after
        // the login has replaced it.
        const auto before = m_factory->auths.back();
        const std::size_t generations = m_factory->auths.size();
        c.run(*m_api);
        EXPECT_EQ(m_factory->auths.size(), generations + (c.replacesGeneration ? 1 : 0));
        const auto beforeCalls = before->Calls();
        // Checks both directions: a replaced generation must end with "Shutdown", and a kept one
        // must not, its last call being the login itself.
        EXPECT_EQ(!beforeCalls.empty() && beforeCalls.back() == "Shutdown", c.replacesGeneration);
        const auto calls = Auth().Calls();
        EXPECT_EQ(calls.empty() ? "" : calls.back(), c.authCall);
        if (c.loginType >= 0) {
            EXPECT_EQ(Account()->LoginType(), c.loginType);
        }
    }
    // The last row made this QR logic and asked nothing of it.
    EXPECT_EQ(Qr().Calls(), std::vector<std::string>{});
    // The one before it belongs to the "QR channel" row: connected there, then shut down when
    // prefetch swapped the generation.
    EXPECT_EQ(m_factory->qrs[m_factory->qrs.size() - 2]->Calls(), (std::vector<std::string>{"Connect", "Shutdown"}));
    // The uuid lives in the account, so it outlasts the swap that prefetch made.
    EXPECT_EQ(Account()->QrCodeUuid(), "uuid-1");
}

TEST_F(ApiTest, LoginOperationsStoreTheLoginDataInTheCurrentAccount)
{
    m_api->LoginWithUserName("alice", 10001, "pw", true, true);
    EXPECT_EQ(Account()->Account(), "alice");
    EXPECT_EQ(Account()->Buin(), 10001);
    EXPECT_EQ(Account()->Password(), "pw");
    EXPECT_FALSE(Account()->AesPassword().empty());
    EXPECT_TRUE(Account()->IsAutoLogin());
    EXPECT_TRUE(Account()->IsRememberPassword());

    m_api->LoginWithMobileAndAccountPwd("2468", "bob", "pw2", false);
    EXPECT_EQ(Account()->SmsCode(), "2468");
    EXPECT_EQ(Account()->Account(), "bob");
    EXPECT_EQ(Account()->Password(), "pw2");
    // The first login had turned auto login on; the false passed here must overwrite it, not leave
    // it standing.
    EXPECT_FALSE(Account()->IsAutoLogin());

    // Set by hand first, so that the check below can only pass if the QR login itself clears the
    // flag.
    Account()->SetAuthed(true);
    m_api->LoginWithQrCode(false);
    EXPECT_FALSE(Account()->IsAuthed());

    m_api->ReverseLogin("rev-9", 20002);
    EXPECT_EQ(Account()->ReverseKey(), "rev-9");
    EXPECT_EQ(Account()->Buin(), 20002);
    // A name from the earlier logins, such as "bob", must not stay beside the new key and buin.
    EXPECT_EQ(Account()->Account(), "");

    // Keeping the old account alive means its address cannot be used again, so the inequality
    // below really shows a new object.
    const auto before = Account();
    m_api->CreateLoginAccount();
    EXPECT_NE(Account(), before);
    EXPECT_EQ(m_api->GetLoginAccountInfo(), Account());
}

TEST_F(ApiTest, EventsOfAReplacedGenerationReachNoCallbackAndLeaveTheTokenAlone)
{
    SignIn();
    ASSERT_EQ(m_callback->Lines(), std::vector<std::string>{"OnLoginSucc 55"});
    const auto old = m_factory->auths.back();
    // A copy of the event functions, so that they can still be fired after the swap whatever
    // happens to the ones in the old logic object.
    const auto oldEvents = old->events;

    m_api->LoginWithMobile("1234", false);
    ASSERT_NE(&Auth(), old.get());
    // Sets a trap for the late login result: had the facade handled it, it would have copied this
    // empty token and IsHttpTokenValid would turn false below.
    Account()->SetHttpToken("");
    oldEvents.onLoginResult(0, "", "");
    oldEvents.onKickOut(55, 0, "elsewhere");
    oldEvents.onConnectStateChanged();
    oldEvents.onProtocol(NewMessagePush("s-1", 7));
    EXPECT_EQ(m_callback->Lines(), std::vector<std::string>{"OnLoginSucc 55"});
    EXPECT_TRUE(m_api->IsHttpTokenValid());
    // A push that was handled would have been acknowledged through this writer, so an empty list
    // shows it was dropped before the push logic.
    EXPECT_TRUE(old->writer->Commands().empty());

    // The new generation is heard as usual, and after its refusal the facade no longer holds a
    // valid token.
    Auth().events.onConnectStateChanged();
    Auth().events.onLoginResult(303, "wrong password", "");
    EXPECT_EQ(m_callback->Lines(), (std::vector<std::string>{"OnLoginSucc 55", "OnConnectStateChanged",
                                                             "OnLoginFailed 303 wrong password "}));
    EXPECT_FALSE(m_api->IsHttpTokenValid());
}

TEST_F(ApiTest, TheMobileAndAccountLoginAnswersFromTheGenerationOfTheMobileLogin)
{
    m_api->LoginWithMobile("1234", false);
    const auto mobile = m_factory->auths.back();
    Auth().events.onLoginResult(311, "sms code required", "");
    m_api->LoginWithMobileAndAccount("5678", false);
    // The same object as before: the answer to the SMS code has to arrive on the logic that asked
    // for it.
    EXPECT_EQ(m_factory->auths.back(), mobile);
    Auth().events.onLoginResult(0, "", "");
    // The success line ends in 0 because nothing set a gid on this account.
    EXPECT_EQ(m_callback->Lines(), (std::vector<std::string>{"OnLoginFailed 311 sms code required ", "OnLoginSucc 0"}));
}

TEST_F(ApiTest, SignedInPacketsGoToTheHandlersInOrderAndQrChannelPacketsOnlyToTheQrLogic)
{
    SignIn();
    // Drops the "OnLoginSucc 55" line, so the comparisons below cover only what the packets
    // caused.
    m_callback->Clear();
    Auth().events.onProtocol(NewMessagePush("s-1", 7));
    EXPECT_EQ(m_callback->Lines(), std::vector<std::string>{"OnNewMessage s-1 7"});
    EXPECT_EQ(Auth().writer->Commands(), std::vector<int32_t>{kNewMessageRsp});

    // A command nobody knows is dropped.
    Auth().events.onProtocol(Bare(0x7777));
    // The sign-in logic's own handler comes first and keeps the packet from the push logic.
    int takenBySignIn = 0;
    // Returning true marks the packet as taken. The increment makes the expression true each time,
    // so the handler counts and takes in one step.
    Auth().handler->RegisterHandler(kNewMessageReq, [&](const auto&) { return ++takenBySignIn > 0; });
    Auth().events.onProtocol(NewMessagePush("s-2", 8));
    EXPECT_EQ(takenBySignIn, 1);

    // The QR-code server is another peer: a push from it reaches neither the push logic nor the
    // client, and its own handler sees it; a QR command on the signed-in connection is not the
    // QR logic's.
    int takenByQr = 0;
    // Both handlers share one counter. The push from the QR channel raises it to 1; the scan
    // command on the signed-in connection must not raise it to 2.
    Qr().handler->RegisterHandler(kNewMessageReq, [&](const auto&) { return ++takenByQr > 0; });
    Qr().handler->RegisterHandler(kQrcodeScanReq, [&](const auto&) { return ++takenByQr > 0; });
    Qr().events.onProtocol(NewMessagePush("s-3", 9));
    Auth().events.onProtocol(Bare(kQrcodeScanReq));
    EXPECT_EQ(takenByQr, 1);
    // Neither "s-2" nor "s-3" may show up: the first was taken by the sign-in handler, the second
    // came from the QR channel.
    EXPECT_EQ(m_callback->Lines(), std::vector<std::string>{"OnNewMessage s-1 7"});
}

TEST_F(ApiTest, ALoginFailureDeletesTheServerCachesFirstUnlessAnSmsCodeIsAsked)
{
    const QString looseCache = QDir(m_dir.path()).filePath("velmoqt/10001.dns.store");
    // 310 is a refusal that must wipe the caches; 311 asks for an SMS code, so the same login goes
    // on and still needs them.
    for (const int32_t code : {310, 311}) {
        SCOPED_TRACE(code);
        // Folder and file are made again in each round, because the 310 round deletes the file.
        QDir().mkpath(QFileInfo(looseCache).path());
        QFile file(looseCache);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        // Holding the pointer keeps the old cache alive, so a newly made one cannot have the same
        // address and pass for it.
        const auto cache = m_api->GetDnsMgr()->GetBuinDnsCache(10001, 0, "alice");
        bool fileAtCall = false;
        bool sameCacheAtCall = false;
        // Looks at the caches from inside the callback, at the moment the client is told. A check
        // after the event could not tell whether they were deleted before or after the report.
        m_callback->onEvent = [&](const std::string& line) {
            if (line.rfind("OnLoginFailed", 0) == 0) {
                fileAtCall = QFile::exists(looseCache);
                sameCacheAtCall = m_api->GetDnsMgr()->GetBuinDnsCache(10001, 0, "alice") == cache;
            }
        };
        Auth().events.onLoginResult(code, "refused", "");
        // The function refers to locals of this loop round, so it must be gone before they are.
        m_callback->onEvent = nullptr;
        EXPECT_EQ(fileAtCall, code == 311);
        EXPECT_EQ(sameCacheAtCall, code == 311);
    }
}

TEST_F(ApiTest, TheTokenIsCopiedOnLoginAndClearedOnKickOutAndLogoutBeforeTheClientHears)
{
    std::vector<std::string> seen;
    m_callback->onEvent = [&](const std::string& line) {
        // Asks the facade from within the delivery, which shows the token state the client would
        // meet there and also that such a call back into the facade does not lock up.
        const bool created = m_api->CreateCipherHttp("/v3/api/zrmsg/client.message.send") != nullptr;
        seen.push_back(line + (m_api->IsHttpTokenValid() ? " valid" : " invalid") + (created ? " made" : " refused"));
    };
    SignIn("token-1");
    Auth().events.onKickOut(55, 2, "by admin");
    EXPECT_EQ(seen, (std::vector<std::string>{"OnLoginSucc 55 valid made", "OnKickOutEvent 55 2 by admin invalid refused"}));
    EXPECT_TRUE(Logged("since account is NOT authenticated or http token is INVALID. httpToken: ("));

    seen.clear();
    SignIn("token-2");
    Auth().events.onLogoutResult(0);
    EXPECT_EQ(seen, (std::vector<std::string>{"OnLoginSucc 55 valid made", "OnLogout 0 invalid refused"}));
    // The account keeps its token; only the facade's copy is gone.
    EXPECT_EQ(m_api->GetHttpToken(), "token-2");
}

TEST_F(ApiTest, ARefusalLogsNoToken)
{
    SignIn("secret-token");
    // Leaves the token in place and withdraws only the sign-in, so the refusal happens while there
    // is a real token that the log line could give away.
    Account()->SetAuthed(false);
    EXPECT_EQ(m_api->CreateCipherHttp("/v3/api/zrmsg/x"), nullptr);
    EXPECT_FALSE(Logged("secret-token"));
    // "secret-token" has 12 characters; the log gives the length in place of the text.
    EXPECT_TRUE(Logged("httpToken:<12 bytes>"));
}

TEST_F(ApiTest, WithoutACallbackEventsAreSwallowedAndTheTokenStillFollows)
{
    // The new facade is built before the assignment releases the old one. From here Auth() is the
    // new facade's sign-in logic, and m_callback belongs only to the old facade, so it must stay
    // empty.
    m_api = MakeApi(nullptr);
    SignIn();
    EXPECT_TRUE(m_api->IsHttpTokenValid());
    Auth().events.onKickOut(55, 0, "");
    EXPECT_FALSE(m_api->IsHttpTokenValid());
    Auth().events.onConnectStateChanged();
    EXPECT_TRUE(m_callback->Lines().empty());
}

TEST_F(ApiTest, HttpClientFactoriesRefuseUnlessSignedInWithAToken)
{
    // A loopback address with a port where no service is expected, so the JWT request fails
    // without leaving the machine.
    zr::ServiceConfig::SetJwtServiceUrl("https://127.0.0.1:1/v4/security/jwt.token.get");
    const std::string uri = "/v3/api/zrmsg/client.message.send";
    EXPECT_EQ(m_api->CreateCipherHttp(uri), nullptr);
    EXPECT_EQ(m_api->CreateCipherHttpEx(uri, 5, 5), nullptr);
    EXPECT_EQ(m_api->CreateJwtCipherHttp(uri), nullptr);
    // These carry whatever token there is, none before the first login.
    EXPECT_NE(m_api->CreateCipherHttpWithBuin(uri), nullptr);
    EXPECT_NE(m_api->CreateRedirectHttp("statisc", "/v3/api/statisc/report"), nullptr);
    EXPECT_NE(m_api->CreateRedirectHttpEx("https://example.invalid/x"), nullptr);

    Account()->SetAuthed(true);
    // The flag alone is not enough, since the facade gets its token copy only when a login result
    // arrives.
    EXPECT_EQ(m_api->CreateCipherHttp(uri), nullptr) << "authenticated, but no token yet";
    SignIn();
    EXPECT_NE(m_api->CreateCipherHttp(uri), nullptr);
    EXPECT_NE(m_api->CreateCipherHttpEx(uri, 5, 5), nullptr);
    // No JWT was ever obtained (the service is unreachable).
    EXPECT_EQ(m_api->CreateJwtCipherHttp(uri), nullptr);
    EXPECT_EQ(m_api->GetJwtToken(), "");
    EXPECT_TRUE(Logged("Get jwt token error"));
}

// A server on 127.0.0.1 that accepts a connection and never answers.
class SilentServer final {
public:
    // The port is left at 0, so the system picks a free one and getsockname reads back which.
    // Tests can then run side by side without a fixed number.
    SilentServer()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // Stops at the first step that fails. A failed socket() leaves -1 in m_listener, which
        // makes bind fail, so m_ok covers that case too.
        m_ok = bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
               listen(m_listener, 1) == 0 &&
               getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        m_port = ntohs(address.sin_port);
    }
    ~SilentServer() { Close(); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    [[nodiscard]] bool Ok() const { return m_ok; }
    [[nodiscard]] int Port() const { return m_port; }
    // Waits for the caller's connection.
    bool AcceptOne()
    {
        // Blocks until a caller connects, with no time limit of its own. When it returns, the
        // caller is known to have reached the server.
        m_connection = accept(m_listener, nullptr, nullptr);
        return m_connection >= 0;
    }
    // The waiting caller then fails.
    void Close()
    {
        // Setting each descriptor to -1 makes a second call harmless, which is needed because the
        // tests close early and the destructor closes again.
        for (int* fd : {&m_connection, &m_listener}) {
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
        }
    }

private:
    // Opened by the member initialiser, which runs before the constructor body that binds it.
    int m_listener = socket(AF_INET, SOCK_STREAM, 0);
    int m_connection = -1;
    bool m_ok = false;
    int m_port = 0;
};

TEST_F(ApiTest, AJwtRenewalWaitingOnTheNetworkBlocksNoOtherCaller)
{
    SilentServer jwtService;
    ASSERT_TRUE(jwtService.Ok());
    // The url asks for https, so the caller connects and then waits for a handshake reply that
    // does not come.
    zr::ServiceConfig::SetJwtServiceUrl("https://127.0.0.1:" + std::to_string(jwtService.Port()) +
                                        "/v4/security/jwt.token.get");
    SignIn();

    auto jwt = std::async(std::launch::async, [this] { return m_api->GetJwtToken(); });
    // Only after this is the renewal sure to be in its network wait; starting the other calls
    // sooner might let them finish before it.
    ASSERT_TRUE(jwtService.AcceptOne());
    // The renewal now waits for the server; everything else of the facade goes on.
    auto others = std::async(std::launch::async, [this] {
        return m_api->CreateCipherHttp("/v3/api/zrmsg/x") != nullptr && m_api->IsHttpTokenValid() &&
               m_api->CreateRedirectHttp("statisc", "/v3/api/statisc/report") != nullptr;
    });
    // The results are stored here and checked after Close(). If the other calls were stuck behind
    // the renewal, get() would wait until the renewal ended, and that takes the server going away.
    const bool othersDone = others.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // A wait of zero seconds just asks whether the call is done. Still running at this point means
    // the others did not simply finish after it.
    const bool renewalWaiting = jwt.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
    // The renewal fails once the service goes away, whatever the checks above found.
    jwtService.Close();
    EXPECT_TRUE(othersDone);
    EXPECT_TRUE(others.get());
    EXPECT_TRUE(renewalWaiting);
    EXPECT_EQ(jwt.get(), "");
}

TEST_F(ApiTest, AFullUrlWaitingOnDiscoveryBlocksNoOtherCaller)
{
    SilentServer discovery;
    ASSERT_TRUE(discovery.Ok());
    // The discovery address is shared by the whole process, so it is saved here and put back for
    // the tests that follow.
    const std::string host = zr::ServiceConfig::DiscoveryHost();
    const int32_t port = zr::ServiceConfig::DiscoveryPort();
    zr::ServiceConfig::SetDiscovery("127.0.0.1", discovery.Port());
    SignIn();

    // A cache miss on a worker thread: discovery waits for the server.
    auto url = std::async(std::launch::async, [this] { return m_api->GetFullUrl("/v3/api/zrmsg/x"); });
    ASSERT_TRUE(discovery.AcceptOne());
    auto others = std::async(std::launch::async, [this] {
        return m_api->IsHttpTokenValid() && m_api->CreateCipherHttp("/v3/api/zrmsg/x") != nullptr;
    });
    const bool othersDone = others.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    const bool resolving = url.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
    discovery.Close();
    // Comes before the restore, so the worker has finished with the discovery address when it
    // changes. A failed lookup gives an empty url.
    EXPECT_EQ(url.get(), "");
    zr::ServiceConfig::SetDiscovery(host, port);
    EXPECT_TRUE(othersDone) << "the facade's lock was held while discovery waited";
    EXPECT_TRUE(others.get());
    EXPECT_TRUE(resolving);
}

TEST_F(ApiTest, AFacadeThatGoesAwayDetachesItsLogicObjects)
{
    SignIn();
    // The fake and a copy of its events are kept, so that both can be used after the facade is
    // destroyed.
    const auto auth = m_factory->auths.back();
    const auto events = auth->events;
    m_api.reset();
    EXPECT_EQ(auth->Calls(), std::vector<std::string>{"Shutdown"});
    // Nothing reaches the client or acknowledges a push in its name any more.
    events.onProtocol(NewMessagePush("s-1", 7));
    events.onConnectStateChanged();
    EXPECT_TRUE(auth->writer->Commands().empty());
    EXPECT_EQ(m_callback->Lines(), std::vector<std::string>{"OnLoginSucc 55"});
}

TEST_F(ApiTest, FullUrlsComeFromTheAccountsServerCache)
{
    auto server = std::make_shared<zr::DnsSvrInfo>();
    server->kind = "zrp2p";
    server->host = "p2p.example";
    server->port = 8443;
    server->proto = "https";
    // Filling the cache by hand lets the urls be built without asking a discovery server.
    m_api->GetDnsMgr()->GetBuinDnsCache(0, 0, "")->SetServerArray("zrp2p", {server});
    EXPECT_EQ(m_api->GetZRP2PUrl("/v3/api/zrp2p/init"), "https://p2p.example:8443/v3/api/zrp2p/init");
    // No server kind is passed here, yet the uri alone leads to the same cached server.
    EXPECT_EQ(m_api->GetFullUrl("/v3/api/zrp2p/init"), "https://p2p.example:8443/v3/api/zrp2p/init");
    // Not a REST path: no url at all.
    EXPECT_EQ(m_api->GetZRP2PUrl("ftp://p2p.example/x"), "");
    EXPECT_TRUE(Logged("failed to get full url for uri:ftp://p2p.example/x"));
    EXPECT_EQ(m_api->GetFullUrl("ftp://p2p.example/x"), "");
}

TEST(AddRandomSequence, AppendsTheItemWithTheRightSeparator)
{
    // The separator is "?" when the uri has none, nothing when it already ends in "?", and "&"
    // otherwise. So "/a?b=?c" gets "&", while "/a?x=1?" gets the item directly. The number is
    // written as given, sign included.
    const struct {
        std::string uri;
        int64_t now;
        std::string expected;
    } cases[] = {
        {"/v3/api/zrinfo/code.login.get", 1700000000123, "/v3/api/zrinfo/code.login.get?vm_random_sequence=1700000000123"},
        {"/a?", 5, "/a?vm_random_sequence=5"},
        {"/a?x=1", 5, "/a?x=1&vm_random_sequence=5"},
        {"/a?b=?c", 5, "/a?b=?c&vm_random_sequence=5"},
        {"/a?x=1?", 5, "/a?x=1?vm_random_sequence=5"},
        {"", 5, "?vm_random_sequence=5"},
        {"/a", -7, "/a?vm_random_sequence=-7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zr::AddRandomSequence(c.uri, c.now), c.expected) << c.uri;
    }
    // Without a second argument the current time in milliseconds is used, which has 13 digits from
    // 2001 until 2286.
    const std::string now = zr::AddRandomSequence("/a");
    EXPECT_EQ(now.size(), std::string("/a?vm_random_sequence=").size() + 13) << now;
}

// Fills the reply the way a transfer would, with a raw header line ending in CRLF and then the
// body bytes.
std::shared_ptr<zr::HttpRespImpl> Reply(int32_t httpCode, const std::string& contentType, const std::string& body)
{
    auto reply = std::make_shared<zr::HttpRespImpl>();
    reply->SetHttpCode(httpCode);
    const std::string header = "Content-Type: " + contentType + "\r\n";
    reply->OnHeaderLine(header.data(), header.size());
    reply->AppendBody(body.data(), body.size());
    return reply;
}

TEST(ParseErrorStatus, TellsTransferHttpAndServerFailuresApart)
{
    const std::string json = "application/json";
    // The expected codes fall into three groups: -1 when there is no 200 reply, even if the body
    // holds a status; -2 when a 200 reply has no readable status, such as a code given as the text
    // "5"; otherwise the server's own code. A message that is not text becomes empty and the code
    // is kept, as with 7.
    const struct {
        std::shared_ptr<zr::HttpRespImpl> reply;
        int32_t code;
        std::string message;
    } cases[] = {
        {Reply(0, json, ""), -1, ""},
        {Reply(500, json, R"({"status":{"code":5}})"), -1, ""},
        {Reply(200, "text/html", "<html/>"), -2, ""},
        {Reply(200, json, "{not json"), -2, ""},
        {Reply(200, json, R"({"prompt":"x"})"), -2, ""},
        {Reply(200, json, R"({"status":{"code":"5"}})"), -2, ""},
        {Reply(200, json, R"({"status":{"code":5,"message":"too many codes"}})"), 5, "too many codes"},
        {Reply(200, json, R"({"status":{"code":7,"message":3}})"), 7, ""},
    };
    for (const auto& c : cases) {
        const auto [code, message] = zr::_ParseErrorStatus(c.reply);
        EXPECT_EQ(code, c.code) << c.reply->Body();
        EXPECT_EQ(message, c.message) << c.reply->Body();
    }
    // A null reply counts as a failed transfer.
    EXPECT_EQ(zr::_ParseErrorStatus(nullptr).first, -1);
}

TEST_F(ApiTest, ReloginStartsOnlyForASignedInAccountOnAnIdleConnection)
{
    m_api->Relogin();
    // The two trailing blanks are the separators before two empty texts.
    EXPECT_EQ(m_callback->Lines(), std::vector<std::string>{"OnLoginFailed 1  "});
    EXPECT_TRUE(Logged("OnLoginFailed: ReloginWithUnauthedAccount"));
    EXPECT_TRUE(Auth().Calls().empty());

    Account()->SetAuthed(true);
    // With state 2 the facade takes a relogin to be under way and starts no second one; state 0
    // below counts as idle.
    Auth().state = 2;
    m_api->Relogin();
    EXPECT_TRUE(Logged("already in progress of relogin"));
    EXPECT_TRUE(Auth().Calls().empty());

    Auth().state = 0;
    m_api->Relogin();
    EXPECT_EQ(Auth().Calls(), std::vector<std::string>{"Relogin"});
}

TEST_F(ApiTest, ConnectionOperationsCalledFromAnotherThreadRunOnTheMainLoop)
{
    SignIn();
    bool mainLoopRan = false;
    // Shows that work posted to the main loop runs at all under this test, before anything depends
    // on it.
    zr::RunOnMainLoop([&] { mainLoopRan = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainLoopRan; }, 5000));
    Auth().state = 0;
    // Joined at once, and the main loop does not turn in the meantime, so whatever the thread
    // posted is still waiting when the next check finds no calls.
    std::thread([this] {
        // The answer is false because the work is only queued at this point; it still runs later,
        // as the first "Relogin" shows.
        EXPECT_FALSE(m_api->SetMyState(1));
        m_api->Relogin();
        m_api->Logout();
    }).join();
    EXPECT_TRUE(Auth().Calls().empty()) << "the logic objects were touched off the main loop";
    EXPECT_TRUE(Logged("Api::Logout called off the main loop"));
    // qWaitFor turns the event loop, which lets the queued calls run. The fake stays at state 0,
    // so the second relogin is not turned away as already in progress.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Auth().Calls().size() == 3; }, 5000));
    // SetMyState on an idle connection relogins first.
    EXPECT_EQ(Auth().Calls(), (std::vector<std::string>{"Relogin", "Relogin", "Logout"}));
}

TEST_F(ApiTest, NetworkChangesDropIdleTransfersAndDisconnectOrRelogin)
{
    const auto pool = zr::CUrlHandlePool::Instance();
    // Borrowing a handle and giving it back leaves one idle in the pool, so the network change has
    // something to drop.
    pool->ReturnHandle(pool->GetHandle());
    ASSERT_EQ(pool->IdleCount(), 1u);
    Account()->SetAuthed(true);
    // In these calls the second argument decides: false disconnects, true relogins.
    m_api->NotifyNetworkState(true, false);
    EXPECT_EQ(pool->IdleCount(), 0u);
    m_api->NotifyNetworkState(true, true);
    m_api->ResumeNetwork();
    EXPECT_EQ(Auth().Calls(), (std::vector<std::string>{"Disconnect", "Relogin", "ResumeNetwork"}));

    Account()->SetAuthed(false);
    m_api->NotifyNetworkState(true, true);
    // Still the three calls from above: an account that is not signed in gets no relogin when the
    // network returns.
    EXPECT_EQ(Auth().Calls().size(), 3u);
}

TEST_F(ApiTest, RequestsThatNeedTheConnectionAreRefusedUntilSignedIn)
{
    EXPECT_FALSE(m_api->FetchUserState({1, 2}));
    EXPECT_FALSE(m_api->UnsubscribeRcaState({1}));
    EXPECT_FALSE(m_api->SetStatisReportResult(true));
    EXPECT_TRUE(Auth().writer->Commands().empty());
    EXPECT_FALSE(m_api->SetMyState(1));
    // Unlike the requests above, SetMyState starts a relogin before it returns false, even though
    // this account is not signed in.
    EXPECT_EQ(Auth().Calls(), std::vector<std::string>{"Relogin"});

    SignIn();
    EXPECT_TRUE(m_api->FetchUserState({1, 2}));
    EXPECT_EQ(Auth().writer->Commands(), std::vector<int32_t>{kGetUserStateReq});
    m_api->SendProtocolData("raw");
    m_api->SendProtocolData2("raw");
    // Both raw senders end in the same call on the sign-in logic.
    EXPECT_EQ(Auth().Calls(), (std::vector<std::string>{"Relogin", "SendProtocolData raw", "SendProtocolData raw"}));
}

TEST_F(ApiTest, AGenerationSwapWaitsForADeliveryOfTheOldGenerationUnderWay)
{
    SignIn();
    const auto oldEvents = Auth().events;
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    // Holds the delivery open on the network thread until the test releases it. Only value 42
    // blocks, so the later 43 would pass straight through.
    m_callback->onEvent = [&](const std::string& line) {
        if (line == "OnServerTime 42") {
            entered.set_value();
            released.wait();
        }
    };
    std::thread network([&] { oldEvents.onServerTime(42); });
    // Makes sure the delivery is under way before the login starts; otherwise the swap could
    // finish first and the test would prove nothing.
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

    // The login runs on the main thread; the swap cannot finish while the old generation's event
    // is still being delivered.
    std::promise<void> loginDone;
    bool loginReturnedEarly = false;
    // The release has to come from another thread, since this one is expected to be stuck inside
    // the login. If the login returns within 300 ms, the swap did not wait.
    std::thread releaser([&] {
        const auto done = loginDone.get_future();
        loginReturnedEarly = done.wait_for(std::chrono::milliseconds(300)) == std::future_status::ready;
        release.set_value();
    });
    m_api->LoginWithMobile("1234", false);
    loginDone.set_value();
    releaser.join();
    // After both joins no thread uses the callback function or the locals it refers to, so it can
    // be removed and loginReturnedEarly read without a race.
    network.join();
    EXPECT_FALSE(loginReturnedEarly);
    m_callback->onEvent = nullptr;

    // Fired after the swap, so 43 must not reach the client.
    oldEvents.onServerTime(43);
    EXPECT_EQ(m_callback->Lines("OnServerTime"), std::vector<std::string>{"OnServerTime 42"});
    EXPECT_EQ(Auth().Calls(), std::vector<std::string>{"LoginWithMobile"});
}

TEST_F(ApiTest, AClientMaySignInFromInsideADelivery)
{
    // The login replaces the very generation whose event is being delivered. A swap that waited
    // here for all deliveries to end, as it does for one on another thread, would wait for itself.
    m_callback->onEvent = [this](const std::string& line) {
        if (line == "OnQrConfirm 1") {
            m_api->LoginWithQrCode(false);
        }
    };
    Qr().events.onConfirm(1);
    m_callback->onEvent = nullptr;
    EXPECT_EQ(Auth().Calls(), std::vector<std::string>{"LoginWithQrCode"});
    // One generation from the fixture's facade and one from the login.
    EXPECT_EQ(m_factory->auths.size(), 2u);
}

TEST_F(ApiTest, CreateInstallsTheProcessInstanceAndToleratesAMissingCaFile)
{
    EXPECT_EQ(zr::Api::Create(nullptr, m_callback, {}), nullptr);
    const zr::Api::Parts parts{m_factory, std::make_shared<zr::MemorySecretStore>()};
    const auto first = zr::Api::Create(m_platformObject, m_callback, parts);
    const auto second = zr::Api::Create(m_platformObject, m_callback, parts);
    ASSERT_NE(second, nullptr);
    // The later Create takes over as the process instance, while the first facade lives on through
    // the pointer held here.
    EXPECT_EQ(zr::GetApiInstance(), second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(Logged("----------------------------Velmo Started 242.8.9, Build Date: "));
    // The missing CA file is only logged; Create still returned a facade above.
    EXPECT_TRUE(Logged(" not found, You can't connect to ssl!!!!"));
}

} // namespace
