// The web login controller's questions to the user, answered by a timer as a user would answer
// them: removing a remembered account, and a "zurizov://" start for a server nobody remembered. The
// controller runs over login and QR models without a core library; what it tells the page is read
// from the window's script runner (the channel's scripts), so no page needs to load.

#include "ui/login/web_login_controller.h"
#include "ui/login/web_login_wnd.h"

#include "../login_page_harness.h"
#include "../message_box_answer.h"

#include "ui/shared/app_translations.h"

#include "model/app_model.h"
#include "model/cloud_dns_address.h"
#include "model/login_model.h"
#include "model/model_tasks.h"
#include "model/qrcode_model.h"
#include "temp_documents.h"

#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

LoginInfo Remembered(const char* account, qint64 gid, const char* host)
{
    LoginInfo info;
    info.account = QString::fromLatin1(account);
    info.gid = gid;
    info.buin = QStringLiteral("20003");
    info.innerHost = QString::fromLatin1(host);
    info.port = 443;
    info.serverType = QStringLiteral("custom");
    return info;
}

class WebLoginControllerTest : public ::testing::Test {
protected:
    WebLoginControllerTest()
    {
        m_login->Init(m_app);
        m_qr->Init(m_app);
        m_controller->SetArguments({QStringLiteral("velmoqt")});
        m_controller->Init(m_login, m_qr);
    }

    // The controller gets the remembered accounts as at start-up (opening the window, unless a
    // reverse login goes on).
    void Start(const LoginInfoList& list) { m_controller->_onLoadAllUserPreLoginInfoListSucc(list); }

    velmo::test::TempDocuments m_documents;
    std::shared_ptr<AppModel> m_app = std::make_shared<AppModel>();
    std::shared_ptr<CLoginModel> m_login = model_tasks::MakeSharedQObject<CLoginModel>();
    std::shared_ptr<QrcodeModel> m_qr = model_tasks::MakeSharedQObject<QrcodeModel>();
    std::shared_ptr<CWebLoginController> m_controller = std::make_shared<CWebLoginController>();
};

TEST_F(WebLoginControllerTest, ARememberedAccountIsRemovedOnlyWhenTheUserSaysYes)
{
    Start({Remembered("zhang", 1001, "im.example.test"), Remembered("li", 1002, "im.example.test")});
    WebLoginWnd* wnd = m_controller->LoginWnd();
    ASSERT_NE(wnd, nullptr);
    // Placed by the program in the middle of the work area: a window manager's own placement is
    // learnt late or never, and the window's tips and a user's clicks would miss it.
    EXPECT_TRUE(wnd->testAttribute(Qt::WA_Moved));
    const QRect area = wnd->screen()->availableGeometry();
    EXPECT_LE((wnd->geometry().center() - area.center()).manhattanLength(), 2) << wnd->geometry().x() << ","
                                                                                << wnd->geometry().y();
    QSignalSpy scripts(wnd->Channel(), &LoginChannelObj::onRunScript);

    struct Case {
        const char* name;
        QDialogButtonBox::StandardButton answer;
        const char* request;  // what the page sends
        int remaining;
    };
    const Case cases[] = {
        {"no", QDialogButtonBox::No, R"({"gid":1001,"buin":"20003","account":"zhang"})", 2},
        {"yes, but no such entry", QDialogButtonBox::Yes, R"({"gid":1001,"buin":"20004","account":"zhang"})", 2},
        {"yes, account in another case", QDialogButtonBox::Yes, R"({"gid":1001,"buin":"20003","account":"Zhang"})", 2},
        {"yes", QDialogButtonBox::Yes, R"({"gid":1001,"buin":"20003","account":"zhang"})", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripts.clear();
        MessageBoxAnswer answer(c.answer);
        wnd->Channel()->HandleJsEvent(QStringLiteral("removeAccountLoginInfo"), QString::fromLatin1(c.request));
        EXPECT_TRUE(answer.asked);
        EXPECT_EQ(answer.title, QObject::tr("Velmo Tip"));
        EXPECT_EQ(answer.text, CWebLoginController::tr("Are you sure to delete this account from the list?"));
        EXPECT_EQ(m_controller->RememberedAccounts().size(), c.remaining);
        EXPECT_EQ(scripts.count(), c.remaining == 2 ? 0 : 1);
    }
    EXPECT_EQ(m_controller->RememberedAccounts().at(0).account, QStringLiteral("li"));
    ASSERT_EQ(scripts.count(), 1);
    EXPECT_EQ(scripts.at(0).at(0).toString(),
              QStringLiteral(R"(removeAccountLoginInfoCallback({"account":"zhang","buin":"20003","gid":1001});)"));
}

TEST_F(WebLoginControllerTest, ARefusedAutomaticSignInSaysWhyOnThePage)
{
    AppTranslations::Install(QStringLiteral("zh-cn"));
    LoginInfo remembered = Remembered("zhang", 1001, "im.example.test");
    remembered.isAuthed = true;
    remembered.autoLogin = true;
    remembered.rememberPassword = true;
    // What a signed-in user needs is made right after the sign-in is asked for, once.
    int pageUps = 0;
    m_controller->SetPageUpHandler([&pageUps] { ++pageUps; });
    Start({remembered});
    WebLoginWnd* wnd = m_controller->LoginWnd();
    ASSERT_NE(wnd, nullptr);
    QSignalSpy login(wnd, &WebLoginWnd::onUILoginWithAccountPwd);
    PageDriver page(wnd->WebView());

    // The page signs in with the stored credentials as soon as it is built; the server refuses
    // them with code 310 and no text.
    ASSERT_TRUE(login.count() > 0 || login.wait(20000));
    EXPECT_TRUE(QTest::qWaitFor([&pageUps] { return pageUps > 0; }, 5000));
    EXPECT_EQ(pageUps, 1);
    EXPECT_TRUE(login.at(0).at(0).value<LoginInfo>().password.isEmpty());
    emit m_app->onLoginFailed(310, QString(), QString());
    EXPECT_TRUE(page.WaitFor(QStringLiteral("document.querySelector('.error').textContent === '%1'")
                                 .arg(QString::fromUtf8("自动登录失败，请重新登录。"))));
    EXPECT_EQ(page.Eval(QStringLiteral("document.querySelector('#password').value")).toString(), QString());

    // A typed password refused without a text is the server's to explain: nothing is made up.
    page.Type(QStringLiteral("#password"), QStringLiteral("typed"));
    page.Click(QStringLiteral("#loginBtn"));
    ASSERT_TRUE(login.count() > 1 || login.wait(20000));
    emit m_app->onLoginFailed(310, QString(), QString());
    QTest::qWait(200);
    EXPECT_TRUE(page.WaitFor(QStringLiteral("document.querySelector('#loginBtn') !== null && "
                                            "document.querySelector('.error').textContent === ''")));
    AppTranslations::Install(QStringLiteral("none"));
}

TEST_F(WebLoginControllerTest, AnUnreachableKeyringIsToldOnThePage)
{
    for (const bool reachable : {false, true}) {
        SCOPED_TRACE(reachable);
        auto controller = std::make_shared<CWebLoginController>();
        controller->SetArguments({QStringLiteral("velmoqt")});
        controller->Init(m_login, m_qr);
        controller->SetKeyringCheck([reachable] { return reachable; });
        // The rest of the program waits for the page: once, after it has come up.
        int pageUps = 0;
        controller->SetPageUpHandler([&pageUps] { ++pageUps; });
        controller->_onLoadAllUserPreLoginInfoListSucc({Remembered("zhang", 1001, "im.example.test")});
        WebLoginWnd* wnd = controller->LoginWnd();
        ASSERT_NE(wnd, nullptr);
        EXPECT_EQ(pageUps, 0);
        PageDriver page(wnd->WebView());
        ASSERT_TRUE(page.WaitFor(QStringLiteral("typeof vm !== 'undefined' && vm !== null && "
                                                "document.querySelector('#loginBtn') !== null")));
        EXPECT_TRUE(QTest::qWaitFor([&pageUps] { return pageUps == 1; }, 10000)) << pageUps;
        if (!reachable) {
            EXPECT_TRUE(page.WaitFor(QStringLiteral("document.querySelector('.error').textContent.indexOf("
                                                    "'keyring cannot be reached') >= 0")));
        } else {
            EXPECT_EQ(page.Eval(QStringLiteral("document.querySelector('.error').textContent")).toString(), QString());
        }
        delete wnd;
    }
}

// A reverse-login token for a host.
QString ReverseLink(const char* host)
{
    const QByteArray json =
        QByteArray(R"({"dnshost":")") + host + R"(","dnsport":7080,"loginkey":"k3y","buin":20003})";
    return QStringLiteral("zurizov://login?token=") + QString::fromLatin1(json.toHex());
}

TEST_F(WebLoginControllerTest, AReverseLoginSwitchesServersOnlyToARememberedOneOrWhenTheUserAgrees)
{
    struct Case {
        const char* name;
        const char* host;
        QDialogButtonBox::StandardButton answer;
        bool asked;
    };
    const Case cases[] = {
        {"remembered", "IM.example.test", QDialogButtonBox::No, false},
        {"unknown, user agrees", "other.example.test", QDialogButtonBox::Yes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = std::make_shared<CWebLoginController>();
        controller->Init(m_login, m_qr);
        controller->SetArguments({QStringLiteral("velmoqt"), ReverseLink(c.host)});
        MessageBoxAnswer answer(c.answer);
        LoginInfo remembered = Remembered("zhang", 1001, "im.example.test");
        remembered.port = 7080;
        // Without a page, the rest of the program starts right before the sign-in.
        int pageUps = 0;
        controller->SetPageUpHandler([&pageUps] { ++pageUps; });
        controller->_onLoadAllUserPreLoginInfoListSucc({remembered});
        EXPECT_EQ(pageUps, 1);
        EXPECT_EQ(answer.asked, c.asked);
        // The sign-in goes on without a window, on the token's server.
        EXPECT_EQ(controller->LoginWnd(), nullptr);
        std::string outer;
        std::string inner;
        int32_t port = 0;
        int32_t buin = 0;
        zr::GetCloudDnsAddressFromCache(outer, inner, port, buin);
        EXPECT_EQ(inner, c.host);
        EXPECT_EQ(outer, "");
        EXPECT_EQ(port, 7080);
        EXPECT_EQ(buin, 20003);
        m_login->ReleaseLoginGuard();
    }
}

} // namespace
