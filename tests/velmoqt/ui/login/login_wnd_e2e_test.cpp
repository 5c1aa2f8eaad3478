// The whole sign-in on real parts: the login window with the real page, the web login controller,
// the login and QR-code models and the application model against the fake enterprise (alice, gid
// 55, enterprise 10001). The page is driven as a user would drive it: the account and password
// typed into its fields and the buttons clicked; the server drops a QR code's channel (the page says
// the code expired and fetches another on a click), scans the next code, turns it down, and scans
// and confirms the one after. The core library signs in once per process, so ctest runs each
// sign-in in a process of its own (filters); the forgot-password permission, whose refusals the
// controller shows in message boxes, too. Pictures of the window's main screens are kept in
// <build>/screenshots/login.

#include "app_model_e2e_main.h"
#include "../login_page_harness.h"
#include "../message_box_answer.h"

#include "ui/login/web_login_controller.h"
#include "ui/login/web_login_wnd.h"

#include "title_bar.h"

#include "client_utils/api_error.h"
#include "model/fixed_servers.h"
#include "model/login_model.h"
#include "model/qrcode_model.h"
#include "signed_in_enterprise.h"
#include "../../client_utils/log_capture.h"
#include "core/log_message.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using velmo::net_test::SignedInEnterprise;

SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;
std::shared_ptr<AppModel> g_model;
std::shared_ptr<velmo::model_test::AppModelTestPlatform> g_platform;

constexpr int kWaitMs = 30000;

class LoginWndE2e : public ::testing::Test {
protected:
    // Starts the controller as the application does and waits for the page it shows to be built.
    void SetUp() override
    {
        if (g_server == nullptr) {
            GTEST_SKIP() << "fake server: " << g_startFailure;
        }
        m_controller = std::make_shared<CWebLoginController>();
        m_controller->SetArguments({QStringLiteral("velmoqt")});
        m_controller->SetQuitHandler([this] { ++m_quits; });
        m_controller->Init(g_model);
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_controller->LoginWnd() != nullptr; }, kWaitMs));
        m_wnd = m_controller->LoginWnd();
        m_page = std::make_unique<PageDriver>(m_wnd->WebView());
        ASSERT_TRUE(m_page->WaitFor(QStringLiteral("typeof vm !== 'undefined' && vm !== null"), kWaitMs));
        m_succeeded = std::make_unique<QSignalSpy>(g_model->GetLoginModel().get(), &CLoginModel::onLoginSucc);
    }

    // The sign-in succeeded as alice and the controller closed the window for it.
    void ExpectSignedInAndWindowGone()
    {
        ASSERT_TRUE(m_succeeded->count() > 0 || m_succeeded->wait(kWaitMs));
        EXPECT_EQ(m_succeeded->at(0).at(0).toLongLong(), 55);
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_wnd.isNull(); }, kWaitMs));
        EXPECT_EQ(m_controller->LoginWnd(), nullptr);
        EXPECT_EQ(g_model->GetLoginInfo().account, QStringLiteral("alice"));
        EXPECT_EQ(g_model->GetLoginInfo().buin, QStringLiteral("10001"));
        EXPECT_EQ(m_quits, 0);
    }

    void Screenshot(const QString& name)
    {
        m_page->Screenshot(QStringLiteral("e2e_") + name, m_wnd);
    }

    std::shared_ptr<CWebLoginController> m_controller;
    QPointer<WebLoginWnd> m_wnd;
    std::unique_ptr<PageDriver> m_page;
    std::unique_ptr<QSignalSpy> m_succeeded;
    int m_quits = 0;
};

TEST_F(LoginWndE2e, ByPasswordTypedIntoThePageAfterAWrongOne)
{
    // A first start knows no server: signing in asks for one, then goes on with it.
    m_page->Type(QStringLiteral("#account"), QStringLiteral("alice"));
    m_page->Type(QStringLiteral("#password"), QStringLiteral("wrong"));
    Screenshot(QStringLiteral("account"));
    m_page->Click(QStringLiteral("#loginBtn"));
    ASSERT_TRUE(m_page->WaitFor(QStringLiteral("document.querySelector('#serverPanel') !== null")));
    m_page->Choose(QStringLiteral("#serverType"), QStringLiteral("cloud"));
    ASSERT_TRUE(m_page->WaitFor(QStringLiteral("document.querySelector('#buin') !== null")));
    m_page->Type(QStringLiteral("#buin"), QStringLiteral("10001"));
    Screenshot(QStringLiteral("server_settings"));
    m_page->Click(QStringLiteral("#serverOk"));

    // The server refuses the password: the page shows the server's text and offers the button again.
    ASSERT_TRUE(m_page->WaitFor(QStringLiteral("document.querySelector('#serverPanel') === null && "
                                               "document.querySelector('#loginBtn') !== null && "
                                               "document.querySelector('.error').textContent === "
                                               "'帐号或密码错误'"),
                                kWaitMs));
    EXPECT_EQ(m_succeeded->count(), 0);
    Screenshot(QStringLiteral("wrong_password"));

    m_page->Type(QStringLiteral("#password"), QStringLiteral("secret-1"));
    m_page->Click(QStringLiteral("#loginBtn"));
    ExpectSignedInAndWindowGone();

    // Both attempts reached the server as typed, for the enterprise set in the panel.
    const QJsonArray logins = g_server->Packets({{"op", "login_info"}}).value("logins").toArray();
    ASSERT_EQ(logins.size(), 2);
    for (const QJsonValue& login : logins) {
        const QJsonObject payload = login.toObject().value("payload").toObject();
        EXPECT_EQ(payload.value("account").toString(), "alice");
        EXPECT_EQ(payload.value("buin").toInt(), 10001);
    }
}

// The server's certificate is one the client does not trust: the page says so in those words, not
// as a server it could not find, and the words go once the server address is set again.
TEST_F(LoginWndE2e, AnUntrustedCertificateIsToldAndTheErrorGoesWithTheServerChange)
{
    const QString untrusted = CApiError::GetInstance()->GetLoginErrorText(105);
    ASSERT_FALSE(untrusted.isEmpty());
    ASSERT_NE(untrusted, CApiError::GetInstance()->GetLoginErrorText(100));
    g_platform->SetCaBundle(g_server->UntrustedCaBundle());
    m_page->Type(QStringLiteral("#account"), QStringLiteral("alice"));
    m_page->Type(QStringLiteral("#password"), QStringLiteral("secret-1"));
    m_page->Click(QStringLiteral("#loginBtn"));
    ASSERT_TRUE(m_page->WaitFor(QStringLiteral("document.querySelector('#serverPanel') !== null")));
    m_page->Choose(QStringLiteral("#serverType"), QStringLiteral("cloud"));
    ASSERT_TRUE(m_page->WaitFor(QStringLiteral("document.querySelector('#buin') !== null")));
    m_page->Type(QStringLiteral("#buin"), QStringLiteral("10001"));
    m_page->Click(QStringLiteral("#serverOk"));
    const QString shown = QStringLiteral("document.querySelector('#serverPanel') === null && "
                                         "document.querySelector('#loginBtn') !== null && "
                                         "document.querySelector('.error').textContent === %1");
    ASSERT_TRUE(m_page->WaitFor(shown.arg(PageDriver::Quote(untrusted)), kWaitMs))
        << m_page->Eval(QStringLiteral("document.querySelector('.error') && document.querySelector('.error').textContent"))
               .toString()
               .toStdString();
    EXPECT_EQ(m_succeeded->count(), 0);
    Screenshot(QStringLiteral("untrusted_certificate"));

    // The address set again (here to the same server, now trusted): the old words go at once.
    g_platform->SetCaBundle(g_server->CaBundle());
    m_wnd->titleBar()->settingButton()->click();
    ASSERT_TRUE(m_page->WaitFor(QStringLiteral("document.querySelector('#serverOk') !== null")));
    m_page->Click(QStringLiteral("#serverOk"));
    ASSERT_TRUE(m_page->WaitFor(shown.arg(QStringLiteral("''")), kWaitMs));
    m_page->Click(QStringLiteral("#loginBtn"));
    ExpectSignedInAndWindowGone();
}

TEST_F(LoginWndE2e, ByQrCodeThatTheServerScansTurnsDownAndScansAndConfirms)
{
    zr::FixedServers::Set("zrqrcode", "127.0.0.1", g_server->QrPort(), "https");
    m_page->Click(QStringLiteral("#otherLogin"));
    m_page->Click(QStringLiteral("#menuQr"));
    // The picture the server made reaches the page through the model's file.
    ASSERT_TRUE(m_page->WaitFor(QStringLiteral("document.querySelector('#qrImg') !== null && "
                                               "document.querySelector('#qrImg').naturalWidth > 0"),
                                kWaitMs));
    Screenshot(QStringLiteral("qrcode"));
    // The page shows the picture before the code's channel is up: the server scans the code the
    // client announced on it. Polled: the client answers on this thread, so the server's own
    // waiting command would block it.
    const auto announced = [] { return g_server->Packets({{"op", "login_info"}}).value("qr_ready").toArray().size(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return announced() >= 1; }, kWaitMs));

    // The code's channel drops (the server stopped): the page says the code expired, with no error
    // logged for the page's plain requests, and a click on it fetches a live one.
    const guitest::LogCapture log;
    ASSERT_TRUE(g_server->Packets({{"op", "close"}, {"channel", "qr"}, {"how", "abort"}}).value("ok").toBool());
    ASSERT_TRUE(m_page->WaitFor(QStringLiteral("vm.qr.code === QS.timeout && document.querySelector('#screenQr .mask')"
                                               ".textContent.indexOf('%1') >= 0")
                                    .arg(QString::fromUtf8("二维码已经失效")),
                                kWaitMs));
    Screenshot(QStringLiteral("qr_expired"));
    m_page->Click(QStringLiteral("#screenQr .mask"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return announced() >= 2; }, kWaitMs));
    ASSERT_TRUE(m_page->WaitFor(QStringLiteral("vm.qr.code === QS.ok && vm.qr.image !== ''"), kWaitMs));
    EXPECT_FALSE(log.Has(zr::kLogError, "parser server json error"));

    ASSERT_TRUE(g_server->Packets({{"op", "qr_scan"}, {"gid", "55"}, {"buin", 10001}, {"name", "Alice"}, {"gender", 2}})
                    .value("ok")
                    .toBool());
    ASSERT_TRUE(m_page->WaitFor(QStringLiteral("document.querySelector('#qrScanned img').naturalWidth > 0"), kWaitMs));
    EXPECT_TRUE(m_page->Text(QStringLiteral("#qrScanned")).contains(QString::fromUtf8("请在手机上确认登录")));
    Screenshot(QStringLiteral("qr_scanned"));

    // The phone turns it down: the controller and the page each ask for a fresh code, and the
    // page shows one again. The code connected last is the one the client keeps and announces;
    // the other one's channel may be replaced before it is up, and then announces nothing.
    QSignalSpy fresh(g_model->GetQrcodeModel().get(), &QrcodeModel::onGetQrCodeUuidSucc);
    ASSERT_TRUE(g_server->Packets({{"op", "qr_confirm"}, {"action", 0}}).value("ok").toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fresh.count() >= 2; }, kWaitMs)) << fresh.count();
    const QString kept = fresh.last().at(0).toString();
    const auto lastAnnounced = [] {
        const QJsonArray ready = g_server->Packets({{"op", "login_info"}}).value("qr_ready").toArray();
        return ready.isEmpty() ? QString() : ready.last().toString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastAnnounced() == kept; }, kWaitMs)) << lastAnnounced().toStdString();
    ASSERT_TRUE(m_page->WaitFor(QStringLiteral("document.querySelector('#qrScanned') === null && "
                                               "vm.qr.code === QS.ok && vm.qr.image !== ''"),
                                kWaitMs));
    EXPECT_EQ(m_succeeded->count(), 0);

    // Scanned again and confirmed: signed in with the newest code.
    ASSERT_TRUE(g_server->Packets({{"op", "qr_scan"}, {"gid", "55"}, {"buin", 10001}, {"name", "Alice"}, {"gender", 2}})
                    .value("ok")
                    .toBool());
    ASSERT_TRUE(m_page->WaitFor(QStringLiteral("document.querySelector('#qrScanned') !== null"), kWaitMs));
    ASSERT_TRUE(g_server->Packets({{"op", "qr_confirm"}, {"action", 1}}).value("ok").toBool());
    ExpectSignedInAndWindowGone();
}

// The server's answer to the permission request, as the fixture gives it or scripted.
QJsonObject ServerInfoReply(const QJsonObject& reply)
{
    return QJsonObject{{"path_replies", QJsonObject{{"/v3/api/zrinfo/serverinfo", reply}}}};
}

QJsonObject ServerInfo(int version, const char* onOff)
{
    return ServerInfoReply(QJsonObject{
        {"members", QJsonObject{{"ack", QJsonObject{{"version", version}}},
                                {"commonCfg", QJsonObject{{"forgetPwdEnable", QJsonObject{{"onOff", onOff}}}}}}}});
}

TEST_F(LoginWndE2e, ForgotPasswordOpensOnlyWhereTheServerAllowsItAndSaysWhyNot)
{
    struct Case {
        const char* name;
        QJsonObject scenario;  // empty: the fixture's own server, a version before the feature
        QString title;
        QString text;
    };
    const Case cases[] = {
        {"too old", QJsonObject(), CWebLoginController::tr("Tip"),
         CWebLoginController::tr("The server version is too low and the forgot password function cannot be used, "
                                 "please contact the administrator")},
        {"switched off", ServerInfo(23208024, "0"), CWebLoginController::tr("Tip"),
         CWebLoginController::tr("If the forgotten password feature is not enabled, please contact the administrator")},
        {"failed", ServerInfoReply(QJsonObject{{"status", 5}, {"message", "busy"}}), CWebLoginController::tr("Tip"),
         CWebLoginController::tr("Network error!")},
    };
    // The server set first, as the login window's settings button opens it: without one the page
    // says so before asking anything.
    m_page->Eval(QStringLiteral("showServerInfo()"));
    ASSERT_TRUE(m_page->WaitFor(QStringLiteral("document.querySelector('#serverPanel') !== null")));
    m_page->Choose(QStringLiteral("#serverType"), QStringLiteral("cloud"));
    ASSERT_TRUE(m_page->WaitFor(QStringLiteral("document.querySelector('#buin') !== null")));
    m_page->Type(QStringLiteral("#buin"), QStringLiteral("10001"));
    m_page->Click(QStringLiteral("#serverOk"));
    ASSERT_TRUE(m_page->WaitFor(QStringLiteral("document.querySelector('#serverPanel') === null")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_server->Control("/control/config/reset");
        if (!c.scenario.isEmpty()) {
            g_server->Control("/control/config", QJsonDocument(c.scenario).toJson(QJsonDocument::Compact).toStdString());
        }
        MessageBoxAnswer ok(QDialogButtonBox::Ok);
        m_page->Click(QStringLiteral("#forgotPwd"));
        ASSERT_TRUE(QTest::qWaitFor([&ok] { return ok.asked; }, kWaitMs));
        EXPECT_EQ(ok.title, c.title);
        EXPECT_EQ(ok.text, c.text);
        EXPECT_EQ(m_page->Eval(QStringLiteral("document.querySelector('#screenAccount') !== null")).toBool(), true);
    }

    // Allowed: the page opens its own screen and no box shows.
    g_server->Control("/control/config",
                      QJsonDocument(ServerInfo(23208024, "1")).toJson(QJsonDocument::Compact).toStdString());
    MessageBoxAnswer none(QDialogButtonBox::Ok);
    m_page->Click(QStringLiteral("#forgotPwd"));
    ASSERT_TRUE(m_page->WaitFor(QStringLiteral("document.querySelector('#screenForgot') !== null"), kWaitMs));
    EXPECT_FALSE(none.asked);
    Screenshot(QStringLiteral("forgot_password"));
    g_server->Control("/control/config/reset");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    velmo::model_test::RunTestsWithAppModel(&argc, argv, &g_server, &g_startFailure, &g_model, &g_platform);
}
