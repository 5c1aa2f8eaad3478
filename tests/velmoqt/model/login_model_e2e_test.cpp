// The login model signing in through the application model against the fake enterprise (alice,
// gid 55, enterprise 10001): by password, by SMS code and by QR code. The core library is
// process-wide and signs in once, so ctest runs each sign-in in a process of its own (filters).

#include "app_model.h"
#include "app_model_e2e_main.h"
#include "app_model_test_env.h"
#include "login_model.h"
#include "model_hub.h"
#include "qrcode_model.h"

#include "model/fixed_servers.h"
#include "platform/app_paths.h"
#include "run_guard.h"
#include "signed_in_enterprise.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using velmo::net_test::SignedInEnterprise;

// Null when the fake enterprise did not start; g_startFailure then says why and each test of the
// fixture skips. The application model is shared by the tests of one process, and so is its
// sign-in.
SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;
std::shared_ptr<AppModel> g_model;

// An upper bound only: the waits end as soon as their signal or condition is there.
constexpr int kWaitMs = 30000;
const QString kBuin = QStringLiteral("10001");

class LoginModelE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (g_server == nullptr) {
            GTEST_SKIP() << "fake server: " << g_startFailure;
        }
        m_login = g_model->GetLoginModel();
        m_qr = g_model->GetQrcodeModel();
        ASSERT_TRUE(m_login && m_qr);
    }

    // The guard of the account that signed in is held by this process.
    static bool SignedInAccountGuarded(const QString& outerHost, const QString& innerHost)
    {
        // The probe only asks and never takes the guard, so it can be repeated without changing
        // what it measures. A guard held through another object counts as running elsewhere, even
        // within this process.
        RunGuard probe(login_rules::GuardKey(outerHost, innerHost, QStringLiteral("alice"), kBuin));
        return probe.isAnotherRunning();
    }

    void ExpectSignedInAsAlice(QSignalSpy& succeeded)
    {
        // The signal may have come before this call, and wait sees new signals only, so the count
        // is checked first. A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_TRUE(succeeded.count() > 0 || succeeded.wait(kWaitMs));
        EXPECT_EQ(succeeded.at(0).at(0).toLongLong(), 55);
        const LoginInfo info = g_model->GetLoginInfo();
        EXPECT_EQ(info.account, QStringLiteral("alice"));
        EXPECT_EQ(info.gid, 55);
        EXPECT_EQ(info.buin, kBuin);
    }

    // The record of alice typed into the login page, against the fake enterprise.
    static LoginInfo Typed(const QString& account)
    {
        // The outer host stays empty, which is why the guard probes of the password test pass an
        // empty string for it.
        LoginInfo typed;
        typed.innerHost = QStringLiteral("127.0.0.1");
        typed.port = 443;
        typed.account = account;
        typed.buin = kBuin;
        return typed;
    }

    std::shared_ptr<CLoginModel> m_login;
    std::shared_ptr<QrcodeModel> m_qr;
};

TEST_F(LoginModelE2e, ByPasswordAfterAWrongOneAndTheEnterpriseNameFollows)
{
    // Spelled with a capital here, while the sign-in and the guard probe use "alice": the spelling
    // on the page must not make it another account.
    const LoginInfo typed = Typed(QStringLiteral("Alice"));
    // True means that nobody else holds the account, so the sign-in may go on; the last test shows
    // the false case.
    ASSERT_TRUE(m_login->HasBeenLoggined(typed));

    QSignalSpy failed(m_login.get(), &CLoginModel::onLoginFailed);
    m_login->LoginWithAccountPwd(QStringLiteral("alice"), 10001, QStringLiteral("wrong"), false, false);
    ASSERT_TRUE(failed.wait(kWaitMs));
    EXPECT_NE(failed.at(0).at(0).toInt(), 0);
    EXPECT_FALSE(SignedInAccountGuarded(QString(), typed.innerHost)); // the failure let go of it

    // Asked again because the failed attempt gave the guard up; the page does the same before each
    // try.
    ASSERT_TRUE(m_login->HasBeenLoggined(typed));
    QSignalSpy succeeded(m_login.get(), &CLoginModel::onLoginSucc);
    // Set up before the sign-in, since the name may arrive before or after the success signal.
    QSignalSpy entName(g_model.get(), &AppModel::onEntNameChanged);
    m_login->LoginWithAccountPwd(QStringLiteral("alice"), 10001, QStringLiteral("secret-1"), false, false);
    ExpectSignedInAsAlice(succeeded);
    EXPECT_TRUE(SignedInAccountGuarded(QString(), typed.innerHost));
    EXPECT_EQ(m_login->GetLoginInfo().innerHost, typed.innerHost);

    ASSERT_TRUE(entName.count() > 0 || entName.wait(kWaitMs));
    EXPECT_EQ(entName.at(0).at(0).toString(), QStringLiteral("Acme Trading"));
    EXPECT_EQ(GetModelContext()->GetLoginHost(), typed.innerHost);
    EXPECT_EQ(GetModelContext()->GetLoginPort(), 443);
}

TEST_F(LoginModelE2e, ByPasswordThenTheForgotPasswordRequestsSettle)
{
    // Relies on the sign-in left in g_model by the password test, so both must run in one process
    // and in this order. Run alone, it skips.
    if (g_model->GetGid() == 0) {
        GTEST_SKIP() << "needs the sign-in of the test before";
    }
    const auto permission = [this] {
        // Starts with a value that neither check below expects, so a promise that never settles
        // cannot pass by accident.
        E_FORGOT_PWD_PERMISSION got = FORGOT_PWD_ALLOWED;
        bool settled = false;
        m_login->GetOpenForgotPwdPermission().then([&](E_FORGOT_PWD_PERMISSION value) {
            got = value;
            settled = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return settled; }, kWaitMs));
        return got;
    };
    EXPECT_EQ(permission(), FORGOT_PWD_SERVER_TOO_OLD); // the fixture's server is version 30307
    // Replaces the server's reply on this one path. Both parts are needed: with the fixture's old
    // version the answer would still be that the server is too old, and the switch would not show.
    const QJsonObject disabled{{"path_replies",
        QJsonObject{{"/v3/api/zrinfo/serverinfo",
                     QJsonObject{{"members", QJsonObject{{"ack", QJsonObject{{"version", 23208024}}},
                                                         {"commonCfg", QJsonObject{{"forgetPwdEnable",
                                                             QJsonObject{{"onOff", "0"}}}}}}}}}}}};
    g_server->Control("/control/config", QJsonDocument(disabled).toJson(QJsonDocument::Compact).toStdString());
    EXPECT_EQ(permission(), FORGOT_PWD_DISABLED);
    // The replaced reply stays in force until it is reset, so later requests would meet it as
    // well.
    g_server->Control("/control/config/reset");

    // A step's reply reaches the page whole, as the server's object.
    QString answer;
    m_login->GetAccountVerifyResult(QStringLiteral("{\"account\":\"alice\"}")).then([&](const QString& text) {
        answer = text;
    });
    // An empty answer stands for not settled yet, so a reply with empty text fails here as a
    // time-out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answer.isEmpty(); }, kWaitMs));
    const QJsonObject reply = QJsonDocument::fromJson(answer.toUtf8()).object();
    EXPECT_TRUE(reply.contains("status")) << answer.toStdString();
}

// HasBeenLoggined is not called first, as nobody has typed an account when a code is used. The
// guard must therefore come from the sign-in itself, once the server has said who signed in.
TEST_F(LoginModelE2e, BySmsCodeTheSignedInAccountIsGuardedThoughNobodyAskedBefore)
{
    QSignalSpy codeSent(m_login.get(), &CLoginModel::onSendSmsCodeSucc);
    m_login->SendSmsCode(QStringLiteral("13800000000"), 10001, false);
    ASSERT_TRUE(codeSent.wait(kWaitMs));
    EXPECT_GT(codeSent.at(0).at(1).toInt(), 0);

    QSignalSpy succeeded(m_login.get(), &CLoginModel::onLoginSucc);
    // Gets only the code, not the number: the model has to know it from SendSmsCode, so that call
    // must come first.
    m_login->LoginWithMobile(QStringLiteral("246810"), false);
    ExpectSignedInAsAlice(succeeded);
    // Both hosts are empty because no record with a host was typed; the guard's key has to be
    // built from the same values to be found.
    EXPECT_TRUE(SignedInAccountGuarded(QString(), QString()));
}

TEST_F(LoginModelE2e, ByQrCodeAfterAFailedFetchThatReportsAfterItsDelay)
{
    // Points the QR server at the fake one; it must be set before the first fetch.
    zr::FixedServers::Set("zrqrcode", "127.0.0.1", g_server->QrPort(), "https");

    // A refused fetch is reported after the failure delay.
    const QJsonObject refuse{{"path_replies", QJsonObject{{"/v3/api/zrinfo/qrcode.get",
                                                            QJsonObject{{"status", 5}, {"message", "busy"}}}}}};
    g_server->Control("/control/config", QJsonDocument(refuse).toJson(QJsonDocument::Compact).toStdString());
    int delayMs = -1;
    // Stands in for the timer: it notes the delay asked for and runs the function on the main loop
    // at once, so the test checks the length without waiting for it. The -1 would remain if the
    // failure skipped the delay.
    m_qr->SetDelayForTest([&delayMs](std::function<void()> fn, int ms) {
        delayMs = ms;
        zr::RunOnMainLoop(std::move(fn));
    });
    QSignalSpy failed(m_qr.get(), &QrcodeModel::onGetQrCodeFailed);
    m_qr->GetQrCode(false);
    ASSERT_TRUE(failed.wait(kWaitMs));
    EXPECT_EQ(delayMs, QrcodeModel::kFailureDelayMs);
    // Without the reset the second fetch would be refused as well.
    g_server->Control("/control/config/reset");

    QSignalSpy uuid(m_qr.get(), &QrcodeModel::onGetQrCodeUuidSucc);
    QSignalSpy picture(m_qr.get(), &QrcodeModel::onGetQrCodeFilePathSucc);
    m_qr->GetQrCode(false);
    ASSERT_TRUE(uuid.wait(kWaitMs));
    const QString code = uuid.at(0).at(0).toString();
    EXPECT_FALSE(code.isEmpty());
    // Fetching gives only the code; the picture file is made when its channel is opened, hence two
    // steps and two signals.
    m_qr->ConnectQrCodeServer(code);
    ASSERT_TRUE(picture.wait(kWaitMs));
    const QFileInfo saved(picture.at(0).at(0).toString());
    EXPECT_TRUE(saved.isFile()) << saved.absoluteFilePath().toStdString();
    // The name is a braced UUID of 36 characters, hex digits and hyphens, so pictures of different
    // fetches do not overwrite each other.
    EXPECT_EQ(saved.absolutePath(), QFileInfo(GetQrcodeTmpDir()).absoluteFilePath());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9a-f-]{36}\\}\\.png$")).match(saved.fileName()).hasMatch())
        << saved.fileName().toStdString();

    // Both spies exist before the server is told to scan, so neither signal can be missed.
    QSignalSpy scanned(m_qr.get(), &QrcodeModel::onQrScan);
    QSignalSpy confirmed(m_qr.get(), &QrcodeModel::onQrConfirm);
    // The picture comes before the code's channel is up: the server scans the code announced on it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return g_server->Packets({{"op", "login_info"}}).value("qr_ready").toArray().contains(code); }, kWaitMs));
    // The gid goes out as text and comes back as the number 55, next to the name, in the scan
    // signal.
    g_server->Packets({{"op", "qr_scan"}, {"gid", "55"}, {"buin", 10001}, {"name", "Alice"}, {"gender", 2}});
    ASSERT_TRUE(scanned.wait(kWaitMs));
    EXPECT_EQ(scanned.at(0).at(1).toLongLong(), 55);
    EXPECT_EQ(scanned.at(0).at(2).toString(), QStringLiteral("Alice"));
    g_server->Packets({{"op", "qr_confirm"}, {"action", 1}});
    ASSERT_TRUE(confirmed.wait(kWaitMs));
    EXPECT_EQ(confirmed.at(0).at(0).toInt(), 1);

    // The sign-in starts only after the confirmation with action 1; the scan alone does not allow
    // it.
    QSignalSpy succeeded(m_login.get(), &CLoginModel::onLoginSucc);
    m_login->LoginWithQrCode(false);
    ExpectSignedInAsAlice(succeeded);
    EXPECT_TRUE(SignedInAccountGuarded(QString(), QString()));
}

// The account's guard is held elsewhere (as by another process): the server's success must not
// become this process's, whatever guard object the model kept. A process of its own: it ends
// signed out.
TEST_F(LoginModelE2e, ASignInWhileTheAccountIsHeldElsewhereEndsAsAlreadySignedIn)
{
    const LoginInfo typed = Typed(QStringLiteral("alice"));
    // Uses the same key that the model builds for this record. Any difference, in the host for
    // example, would guard something else, and the sign-in would succeed.
    RunGuard elsewhere(login_rules::GuardKey(QString(), typed.innerHost, QStringLiteral("alice"), kBuin));
    ASSERT_TRUE(elsewhere.tryToRun());
    EXPECT_FALSE(m_login->HasBeenLoggined(typed)) << "the model's guard of this account does not hold";

    QSignalSpy failed(m_login.get(), &CLoginModel::onLoginFailed);
    QSignalSpy succeeded(m_login.get(), &CLoginModel::onLoginSucc);
    // Tried although the check above said no, and with the right password, so the server accepts
    // it and the refusal has to come from the model.
    m_login->LoginWithAccountPwd(QStringLiteral("alice"), 10001, QStringLiteral("secret-1"), false, false);
    ASSERT_TRUE(failed.wait(kWaitMs));
    EXPECT_EQ(failed.at(0).at(0).toInt(), CLoginModel::kAlreadySignedInCode);
    // The failure has arrived by now, so a success sent before it would show in this count.
    EXPECT_EQ(succeeded.count(), 0);
    EXPECT_TRUE(elsewhere.IsHolding()) << "the other holder keeps it";
}

} // namespace

int main(int argc, char** argv)
{
    // Must exist before the models, as their signals and the waits of the tests need its event
    // loop.
    QCoreApplication app(argc, argv);
    // Takes the addresses of the three globals so that it can fill them before the tests read
    // them.
    velmo::model_test::RunTestsWithAppModel(&argc, argv, &g_server, &g_startFailure, &g_model);
}
