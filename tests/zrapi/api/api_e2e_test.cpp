/*
 * Drives the zrcli program from outside, as a user at its prompt would. A test prepares the fake
 * server, starts the process, sends it command lines and then waits for the events and results it
 * prints. Configure sets how the HTTPS side answers and Packets gives orders to the packet side,
 * so either has to come before the command that depends on it. Most checks attach the transcript,
 * which shows on failure what the client had printed.
 */
#include "full_server_test.h"
#include "zrcli_process.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using zrtest::ZrcliProcess;

// The command number that the packet server must have recorded for the sign-in after a lost
// connection.
constexpr int kUserReLoginReq = 0x10001;

// zrcli against both halves of the fake enterprise server: the HTTPS side (discovery, REST, JWT,
// login codes) and the packet side (sign-in, heartbeat, pushes, kick-out). Every server is checked
// against a bundle of the two test CAs.
class ZrcliE2e : public zr::test::FullServerTest {
protected:
    void SetUp() override
    {
        EnterpriseServerTest::SetUp();
        ASSERT_TRUE(s_packetsStarted);
        // The packet server is shared between tests, so the sign-ins and settings left by an
        // earlier one are cleared first.
        s_packets->Must({{"op", "reset"}});
        m_bundle = m_dir.filePath("bundle.pem");
        ASSERT_TRUE(WriteCaBundle(m_bundle));
        // Discovery must lead the client to the packet server, whose port is known only at run
        // time.
        Configure(R"({"servers":{"zrmfront":[{"host":"127.0.0.1","port":)" +
                  std::to_string(s_packets->PacketPort()) + R"(,"proto":"https"}]}})");
    }

    // The storage lies in the test's own directory, so no saved account or key from another run is
    // picked up.
    QStringList Args() const
    {
        return {"--ca", m_bundle, "--rest", QString::fromStdString(Url("")), "--storage", m_dir.filePath("cli")};
    }

    static QJsonObject Packets(const QJsonObject& request) { return s_packets->Must(request); }

    // The ASSERT leaves only this helper when it fails; the calling test goes on with its next
    // line.
    void SignIn(ZrcliProcess& cli)
    {
        cli.Send("login alice 10001 secret-1");
        const auto succ = cli.NextEvent("OnLoginSucc");
        ASSERT_EQ(succ.value("gid").toInt(), 55) << cli.Transcript();
    }

    QString m_bundle;
};

TEST_F(ZrcliE2e, DiscoverySignInHeartbeatPushesReloginKickOutAndLogout)
{
    // Set before the client starts, so that the server already has this time when the first
    // heartbeat asks for it.
    Packets({{"op", "login_config"}, {"hello_server_time", 1700000000}});
    ZrcliProcess cli;
    ASSERT_TRUE(cli.Start(Args()));

    SignIn(cli);
    EXPECT_EQ(cli.NextEvent("OnLoginServerAddress").value("port").toInt(), s_packets->PacketPort());
    const QJsonArray frontQueries = Requests("/v3/api/zrdns/server.list");
    // Exactly one query: signing in must look up the address once and not repeat it.
    ASSERT_EQ(frontQueries.size(), 1);
    EXPECT_EQ(frontQueries[0].toObject().value("query").toObject().value("server").toString(), "zrmfront");
    // The heartbeat answer carries the server's time.
    EXPECT_EQ(cli.NextEvent("OnServerTime").value("serverTime").toInt(), 1700000000) << cli.Transcript();

    // Three messages go out in one order, numbered 1 to 3. The loop after it expects them in the
    // same order, and the ids sent as text come back as numbers.
    QJsonArray pushes;
    for (int i = 1; i <= 3; ++i) {
        pushes.append(QJsonObject{{"kind", "new_message"},
                                  {"payload", QJsonObject{{"session_id", "s-1"}, {"session_ver", 2},
                                                          {"msg_id", QString::number(i)}}}});
    }
    Packets({{"op", "push"}, {"pushes", pushes}});
    for (int i = 1; i <= 3; ++i) {
        const auto message = cli.NextEvent("OnNewMessage");
        EXPECT_EQ(message.value("sessionId").toString(), "s-1");
        EXPECT_EQ(message.value("msgId").toInt(), i) << cli.Transcript();
    }
    // Showing the messages is not enough; the client must also have acknowledged all three to the
    // server.
    Packets({{"op", "wait_acks"}, {"count", 3}});

    cli.Send("rest /v3/api/zrmsg/client.message.send {}");
    // The default of -1 matters: a reply without a status would otherwise read as 0 and pass for
    // success.
    EXPECT_EQ(cli.NextResult("rest").value("status").toInt(-1), 0) << cli.Transcript();

    // A lost connection is recovered with the relogin key.
    Packets({{"op", "close"}, {"how", "abort"}});
    EXPECT_FALSE(cli.NextEvent("OnReloginStart").isEmpty()) << cli.Transcript();
    // Waiting for this event first makes sure that the second sign-in is on the server's list
    // before it is read.
    EXPECT_EQ(cli.NextEvent("OnLoginSucc").value("gid").toInt(), 55) << cli.Transcript();
    const QJsonArray logins = Packets({{"op", "login_info"}}).value("logins").toArray();
    ASSERT_EQ(logins.size(), 2);
    // Entry 0 is the sign-in with the password and entry 1 the recovery, which must use the
    // relogin command instead of a full login.
    EXPECT_EQ(logins[1].toObject().value("cmd").toInt(), kUserReLoginReq);

    Packets({{"op", "kick"}, {"reason", 2}, {"message", "by admin"}});
    const auto kicked = cli.NextEvent("OnKickOutEvent");
    EXPECT_EQ(kicked.value("reason").toInt(), 2);
    EXPECT_EQ(kicked.value("message").toString(), "by admin");
    cli.Send("state");
    const auto state = cli.NextResult("state");
    EXPECT_EQ(state.value("state").toInt(-1), 0);
    // The default is true so that a missing field fails the check. After a kick the token must be
    // gone, and the REST call below is therefore refused.
    EXPECT_FALSE(state.value("httpTokenValid").toBool(true));
    cli.Send("rest /v3/api/zrmsg/client.message.send {}");
    EXPECT_EQ(cli.NextResult("rest").value("error").toString(), "refused");

    // A kick ends the session but not the client: the same process can sign in again.
    SignIn(cli);
    cli.Send("logout");
    EXPECT_EQ(cli.NextEvent("OnLogout").value("result").toInt(-1), 0) << cli.Transcript();
    EXPECT_EQ(Requests("/v3/api/zrinfo/logout").size(), 1);
    EXPECT_EQ(cli.Quit(), 0) << cli.Transcript();
}

// The same process goes through both bad replies and then an ordinary sign-in. That last step and
// the exit code 0 show that it neither crashed nor stayed stuck in a failed state.
TEST_F(ZrcliE2e, AHostileReplyFailsTheSignInAndTheClientLivesOn)
{
    ZrcliProcess cli;
    ASSERT_TRUE(cli.Start(Args()));
    // 200,000 nested "[" overflowed the stack of a recursive parser; a body over the cap is dropped.
    for (const char* config : {R"({"hostile_reply":"deep"})", R"({"hostile_reply":"huge","hostile_size":17000000})"}) {
        Configure(config);
        cli.Send("login alice 10001 secret-1");
        EXPECT_FALSE(cli.NextEvent("OnLoginFailed").isEmpty()) << config << cli.Transcript();
    }
    // null takes the bad reply away again, so the server answers normally.
    Configure(R"({"hostile_reply":null})");
    SignIn(cli);
    EXPECT_EQ(cli.Quit(), 0) << cli.Transcript();
}

// With an address given by --front the client must not ask the discovery service at all. The
// counts are taken after the REST and JWT commands, so these are covered as well.
TEST_F(ZrcliE2e, AGivenServerAddressSkipsDiscovery)
{
    ZrcliProcess cli;
    ASSERT_TRUE(cli.Start(Args() << "--front" << QString("127.0.0.1:%1").arg(s_packets->PacketPort())));
    SignIn(cli);
    cli.Send("rest /v3/api/zrmsg/client.message.send {}");
    EXPECT_EQ(cli.NextResult("rest").value("status").toInt(-1), 0) << cli.Transcript();
    cli.Send("jwt");
    EXPECT_TRUE(cli.NextResult("jwt").value("ok").toBool()) << cli.Transcript();
    EXPECT_EQ(Requests("/v3/api/zrdns/dns.list").size(), 0);
    EXPECT_EQ(Requests("/v3/api/zrdns/server.list").size(), 0);
    EXPECT_EQ(cli.Quit(), 0) << cli.Transcript();
}

// Follows a QR code from connecting through scan and confirmation to the login that uses it.
TEST_F(ZrcliE2e, QrCodeChannelScanConfirmAndQrCodeLogin)
{
    const std::string packet = std::to_string(s_packets->PacketPort());
    const std::string qr = std::to_string(s_packets->QrPort());
    // Discovery now lists two services on separate ports: zrmfront for the sign-in and zrqrcode
    // for the channel that waits for the scan.
    Configure(R"({"servers":{"zrmfront":[{"host":"127.0.0.1","port":)" + packet +
              R"(,"proto":"https"}],"zrqrcode":[{"host":"127.0.0.1","port":)" + qr + R"(,"proto":"https"}]}})");
    ZrcliProcess cli;
    ASSERT_TRUE(cli.Start(Args()));

    cli.Send("qr-connect uuid-1");
    // The channel has to be up before the server is told to report a scan, or there would be no
    // one to receive it.
    ASSERT_FALSE(cli.NextEvent("OnQrConnected").isEmpty()) << cli.Transcript();
    Packets({{"op", "qr_scan"}, {"gid", "55"}, {"buin", 10001}, {"name", "Alice"}, {"gender", 2}});
    const auto scan = cli.NextEvent("OnQrScan");
    EXPECT_EQ(scan.value("gid").toInt(), 55);
    EXPECT_EQ(scan.value("name").toString(), "Alice");
    Packets({{"op", "qr_confirm"}, {"action", 1}});
    EXPECT_EQ(cli.NextEvent("OnQrConfirm").value("action").toInt(-1), 1) << cli.Transcript();

    // The login replaces the generation that ran the channel.
    cli.Send("qr-login");
    EXPECT_EQ(cli.NextEvent("OnLoginSucc").value("gid").toInt(), 55) << cli.Transcript();
    // Events looks at what has been printed so far. The old channel ends as part of the login, and
    // that must not be reported as a lost connection.
    EXPECT_TRUE(cli.Events("OnQrDisConnected").empty());
    EXPECT_EQ(cli.Quit(), 0) << cli.Transcript();
}

TEST_F(ZrcliE2e, LoginCodesSmsCheckAndEnterpriseQueries)
{
    // Tables for the fake server: one known mobile and one known QR key. Later Configure calls
    // name other keys and leave these in place, so the queries further down still find them.
    Configure(R"({"mobiles":{"13800000000":{"result":0,"buin":10001}},)"
              R"("qr_keys":{"k1":[{"buin":10001,"name":"Acme","addr":"127.0.0.1","port":443}]}})");
    ZrcliProcess cli;
    ASSERT_TRUE(cli.Start(Args()));

    cli.Send("sms-code 13800000000 10001");
    const auto sms = cli.NextEvent("OnSendSmsCodeSucc");
    EXPECT_EQ(sms.value("buin").toInt(), 10001);
    EXPECT_EQ(sms.value("ttl").toInt(), 300) << cli.Transcript();
    const QJsonArray sent = Requests("/v3/api/zrinfo/code.login.get");
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject envelope = sent[0].toObject().value("envelope").toObject();
    // The order of the members is compared too, smsreq before header.
    EXPECT_EQ(envelope.value("members").toArray(), (QJsonArray{"smsreq", "header"}));
    // The request is made before any sign-in, so its header must not carry a token.
    EXPECT_FALSE(envelope.value("headers").toArray()[0].toObject().contains("token"));

    Configure(R"({"code_expire_in":null})");
    cli.Send("login-code 10001 13800000000 alice@example.com alice");
    // With code_expire_in set to null the client reports 120 here, against 300 for the first code.
    EXPECT_EQ(cli.NextEvent("OnSendLoginCodeSucc").value("ttl").toInt(), 120) << cli.Transcript();
    Configure(R"({"code_status":5,"code_message":"too often"})");
    cli.Send("sms-code 13800000000 10001");
    const auto refused = cli.NextEvent("OnSendSmsCodeFail");
    EXPECT_EQ(refused.value("code").toInt(), 5);
    EXPECT_EQ(refused.value("message").toString(), "too often");

    cli.Send("verify-sms 111111");
    EXPECT_EQ(cli.NextEvent("OnVerifySmsCodeFail").value("code").toInt(), 5) << cli.Transcript();
    // The refusal set above still stands but applies to sending codes; checking the right one
    // succeeds.
    cli.Send("verify-sms 246810");
    EXPECT_FALSE(cli.NextEvent("OnVerifySmsCodeSucc").isEmpty()) << cli.Transcript();

    cli.Send("enterprises 13800000000");
    const auto enterprises = cli.NextEvent("OnFetchEnterpriseInfoSucc").value("accounts").toArray();
    ASSERT_EQ(enterprises.size(), 1) << cli.Transcript();
    EXPECT_EQ(enterprises[0].toObject().value("buin").toInt(), 10001);
    cli.Send("enterprises 13900000000");
    // This mobile is not in the table, so the query must fail with the server's code and not
    // return an empty list.
    EXPECT_EQ(cli.NextEvent("OnFetchEnterpriseInfoFailed").value("code").toInt(), 7) << cli.Transcript();

    cli.Send("qr-servers k1");
    const auto servers = cli.NextEvent("OnQueryQrCodeServerInfoSucc").value("servers").toArray();
    ASSERT_EQ(servers.size(), 1) << cli.Transcript();
    EXPECT_EQ(servers[0].toObject().value("name").toString(), "Acme");
    cli.Send("qr-servers nope");
    EXPECT_EQ(cli.NextEvent("OnQueryQrCodeServerInfoFailed").value("code").toInt(), 3) << cli.Transcript();

    // The enterprise query left the mobile in the account: an SMS-code login follows.
    cli.Send("login-mobile 246810");
    EXPECT_EQ(cli.NextEvent("OnLoginSucc").value("gid").toInt(), 55) << cli.Transcript();
    EXPECT_EQ(cli.Quit(), 0) << cli.Transcript();
}

} // namespace
