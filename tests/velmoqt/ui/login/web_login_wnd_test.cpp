// The login window and the controller's rules that need no server: page events parsed into the
// window's signals, the QR refresh limit, the title-bar buttons and their modes, the
// change-password page's channel, the "zurizov://" start rules and closing while connecting.

#include "ui/login/web_login_controller.h"
#include "ui/login/change_pwd_channel_obj.h"
#include "ui/web/notify_web_page.h"
#include "client_utils/web_origin.h"
#include "ui/login/web_login_wnd.h"

#include "../message_box_answer.h"
#include "title_bar.h"
#include "ui/login/qr_side_tip.h"

#include <QJsonDocument>
#include <QMetaMethod>
#include <QWebChannel>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <QX11Info>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

QString Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

TEST(WebLoginWnd, LoginRequestsBecomeRecordsWithANormalisedBuin)
{
    WebLoginWnd wnd;
    QSignalSpy account(&wnd, &WebLoginWnd::onUILoginWithAccountPwd);
    QSignalSpy mobile(&wnd, &WebLoginWnd::onUILoginWithSmsCode);
    QSignalSpy qr(&wnd, &WebLoginWnd::onUILoginWithQrCode);
    LoginChannelObj* page = wnd.Channel();

    page->HandleJsEvent("login", R"({"loginType":2,"account":"zhang","password":"pw","serverType":"custom",)"
                                 R"("buin":"00123","innerHost":"h","outerHost":"","port":7080,"autoLogin":1,)"
                                 R"("rememberPassword":0})");
    ASSERT_EQ(account.count(), 1);
    const LoginInfo info = account.at(0).at(0).value<LoginInfo>();
    EXPECT_EQ(info.buin, "123");
    EXPECT_EQ(info.port, 7080);
    EXPECT_TRUE(info.autoLogin);
    EXPECT_FALSE(info.rememberPassword);

    for (const char* buin : {"", "0", "-4", "x"}) {
        page->HandleJsEvent("login", QStringLiteral(R"({"loginType":1,"account":"a","buin":"%1","password":"p"})")
                                         .arg(QLatin1String(buin)));
        EXPECT_EQ(mobile.last().at(0).value<LoginInfo>().buin, "1") << buin;
    }
    page->HandleJsEvent("login", R"({"loginType":0,"autoLogin":1})");
    ASSERT_EQ(qr.count(), 1);
    EXPECT_TRUE(qr.at(0).at(0).toBool());

    // Unknown types, no type and broken JSON do nothing.
    page->HandleJsEvent("login", R"({"loginType":7})");
    page->HandleJsEvent("login", R"({"account":"x"})");
    page->HandleJsEvent("login", "{broken");
    EXPECT_EQ(account.count() + mobile.count() + qr.count(), 1 + 4 + 1);
}

TEST(WebLoginWnd, CodeRequestsKeepTheLastMobileNumber)
{
    WebLoginWnd wnd;
    QSignalSpy sms(&wnd, &WebLoginWnd::onUIGetSmsCode);
    QSignalSpy verify(&wnd, &WebLoginWnd::onUIVerifySmsCode);
    wnd.Channel()->HandleJsEvent("sendSmsCode", R"({"mobile":"13800000000"})");
    wnd.Channel()->HandleJsEvent("sendSmsCode", "{}");
    ASSERT_EQ(sms.count(), 2);
    EXPECT_EQ(sms.at(1).at(0).toString(), "13800000000");
    wnd.Channel()->HandleJsEvent("verifiSmsCode", R"({"smsCode":"123456","mobile":"1","autoLogin":1})");
    ASSERT_EQ(verify.count(), 1);
    EXPECT_EQ(verify.at(0).at(0).toString(), "123456");
    EXPECT_TRUE(verify.at(0).at(1).toBool());
}

TEST(WebLoginWnd, QrRequestsAreLimitedUntilTheServerChanges)
{
    WebLoginWnd wnd;
    QSignalSpy fetch(&wnd, &WebLoginWnd::onUIGetQrCode);
    QSignalSpy scripts(wnd.Channel(), &LoginChannelObj::onRunScript);
    LoginChannelObj* page = wnd.Channel();

    // A new window always fetches, however close together.
    page->HandleJsEvent("getQRCode", "");
    page->HandleJsEvent("getQRCode", "");
    EXPECT_EQ(fetch.count(), 2);

    // The same server again: the picture already shown is repeated within ten seconds.
    QSignalSpy settingDone(&wnd, &WebLoginWnd::onUIEntSettingDone);
    page->HandleJsEvent("setServerInfo", R"({"serverType":"custom","buin":"","innerHost":"","outerHost":"","port":0})");
    EXPECT_EQ(settingDone.count(), 1);
    wnd.SetQrCodeImage(0, "UE5H");
    scripts.clear();
    page->HandleJsEvent("getQRCode", "");
    EXPECT_EQ(fetch.count(), 2);
    ASSERT_EQ(scripts.count(), 1);
    EXPECT_EQ(scripts.at(0).at(0).toString(), R"(getQRCodeRsp({"code":0,"qrcode":"UE5H"});)");

    // Another enterprise: every request fetches again, and the record holds only the cloud fields.
    page->HandleJsEvent("setServerInfo", R"({"serverType":"cloud","buin":"20003","innerHost":"h","outerHost":"o","port":9})");
    page->HandleJsEvent("getQRCode", "");
    page->HandleJsEvent("getQRCode", "");
    EXPECT_EQ(fetch.count(), 4);
    EXPECT_EQ(wnd.GetLoginInfo().buin, "20003");
    EXPECT_TRUE(wnd.GetLoginInfo().innerHost.isEmpty());
    EXPECT_EQ(wnd.GetLoginInfo().port, 0);
}

TEST(WebLoginWnd, CloseButtonAnswersTheSettingsPanelBeforeItQuits)
{
    WebLoginWnd wnd;
    QSignalSpy quit(&wnd, &WebLoginWnd::onUIAppQuit);
    QSignalSpy settingDone(&wnd, &WebLoginWnd::onUIEntSettingDone);
    QSignalSpy scripts(wnd.Channel(), &LoginChannelObj::onRunScript);
    QPushButton* setting = wnd.titleBar()->settingButton();
    QPushButton* close = wnd.titleBar()->closeButton();

    setting->click();
    EXPECT_EQ(wnd.CloseButtonMode(), 1);
    EXPECT_EQ(scripts.last().at(0).toString(), R"(showServerInfo("");)");
    close->click();
    EXPECT_EQ(wnd.CloseButtonMode(), 0);
    EXPECT_EQ(quit.count(), 0);
    EXPECT_EQ(settingDone.count(), 0);
    EXPECT_EQ(scripts.last().at(0).toString(), R"(setServerInfoRsp({"code":0,"msg":""});)");

    // The page names its titles by fixed keys, whatever the interface language.
    wnd.Channel()->HandleJsEvent("setWebViewTitle", QString::fromUtf8("服务器设置"));
    EXPECT_EQ(wnd.CloseButtonMode(), 1);
    EXPECT_EQ(wnd.windowTitle(), WebLoginWnd::tr("Setting"));
    wnd.Channel()->HandleJsEvent("setWebViewTitle", QString::fromUtf8("维墨即时通"));
    EXPECT_EQ(wnd.CloseButtonMode(), 0);
    wnd.Channel()->HandleJsEvent("setWebViewTitle", QString::fromUtf8("服务器设置"));
    wnd.Channel()->HandleJsEvent("setWebViewTitle", "Velmo");
    EXPECT_EQ(wnd.CloseButtonMode(), 0);
    close->click();
    EXPECT_EQ(quit.count(), 1);
    EXPECT_FALSE(quit.at(0).at(0).toBool());  // no core library here: disconnected
}

// At a scale above 1 (ctest runs it at 1.5) the buttons draw the twice-as-large artwork, cut at
// its own band distance: a wrong cut would show another band's background in the corners.
TEST(WebLoginWnd, TitleBarButtonsShowTheirGlyphsInTheNormalState)
{
    WebLoginWnd wnd;
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    for (QPushButton* button : {wnd.titleBar()->settingButton(), wnd.titleBar()->closeButton()}) {
        SCOPED_TRACE(button->objectName().toStdString());
        ASSERT_TRUE(button->isVisible());
        // As the bar shows it: the close button's own background is transparent.
        const QImage image = wnd.titleBar()->grab(button->geometry()).toImage();
        ASSERT_EQ(image.size() / image.devicePixelRatio(), QSize(40, 40));
        // The glyph is drawn in grey in the middle; the corners keep the bar's white, not the
        // background of the hover or pressed band.
        int ink = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                ink += qGray(image.pixel(x, y)) < 200 ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 20);
        EXPECT_GT(qGray(image.pixel(1, 1)), 240);
        EXPECT_GT(qGray(image.pixel(image.width() - 2, image.height() - 2)), 240);
    }
}

// The window is moved behind Qt's back, as a window manager places a window: Qt hears of it only
// with the configure notice it has not handled yet. The QR side tip still sits beside the window
// where it really is, its bottom 10 px above the window's bottom.
TEST(WebLoginWnd, QrSideTipSitsBesideTheWindowWhereItReallyIs)
{
    WebLoginWnd wnd;
    wnd.move(100, 100);
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    ASSERT_TRUE(QTest::qWaitFor([&] { return wnd.pos() == QPoint(100, 100); }, 5000));
    CQrSideTip* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        tip = tip ? tip : qobject_cast<CQrSideTip*>(w);
    }
    ASSERT_NE(tip, nullptr);

    xcb_connection_t* c = QX11Info::connection();
    const quint32 where[] = {700, 300};
    xcb_configure_window(c, xcb_window_t(wnd.winId()), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, where);
    free(xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(wnd.winId())), nullptr));  // done on the server
    ASSERT_EQ(wnd.pos(), QPoint(100, 100));  // what Qt still believes
    wnd.Channel()->HandleJsEvent("qrcodeMouseEnter", "");
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->x(), 700 + wnd.width() + 25);
    EXPECT_EQ(tip->y() + tip->height(), 300 + wnd.height() - 10);
    wnd.Channel()->HandleJsEvent("qrcodeMouseLeave", "");
    EXPECT_FALSE(tip->isVisible());
}

TEST(WebLoginWnd, ChangePasswordPageMayOnlyGoBackAndStaysOnItsServer)
{
    ChangePwdChannelObj channel;
    QSignalSpy back(&channel, &ChangePwdChannelObj::onGoBackToLoginTab);
    const QMetaObject* meta = channel.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() == QMetaMethod::Method || m.methodType() == QMetaMethod::Slot) {
            EXPECT_EQ(QByteArray(m.name()), "HandleJsEvent");  // nothing else is callable from the page
        }
    }
    for (const char* event : {"login", "setServerInfo", "removeAccountLoginInfo", "webReady"}) {
        channel.HandleJsEvent(QLatin1String(event), R"({"loginType":2})");
    }
    EXPECT_EQ(back.count(), 0);
    channel.HandleJsEvent("goBackToLogin", "anything");
    EXPECT_EQ(back.count(), 1);

    const QUrl server("https://im.example.test:8443/v3/api/zrapp/openurl?redirect=x");
    EXPECT_TRUE(ClientUtils::SameOrigin(QUrl("https://IM.example.test:8443/other"), server));
    EXPECT_FALSE(ClientUtils::SameOrigin(QUrl("https://im.example.test/other"), server));
    EXPECT_FALSE(ClientUtils::SameOrigin(QUrl("http://im.example.test:8443/"), server));
    EXPECT_FALSE(ClientUtils::SameOrigin(QUrl("https://evil.test:8443/"), server));

    // The window's view of that page has the limited channel, not the login page's.
    WebLoginWnd wnd;
    QSignalSpy login(&wnd, &WebLoginWnd::onUILoginWithAccountPwd);
    QSignalSpy goBack(&wnd, &WebLoginWnd::onUIGoBackToLoginTab);
    wnd.ShowChangePwdWnd(server);
    ASSERT_NE(wnd.ChangePwdView(), nullptr);
    QWebChannel* pageChannel = wnd.ChangePwdView()->page()->webChannel();
    ASSERT_NE(pageChannel, nullptr);
    QObject* registered = pageChannel->registeredObjects().value("JsChannelObj");
    ASSERT_NE(qobject_cast<ChangePwdChannelObj*>(registered), nullptr);
    QMetaObject::invokeMethod(registered, "HandleJsEvent", Q_ARG(QString, "login"),
                              Q_ARG(QString, R"({"loginType":2,"account":"x"})"));
    QMetaObject::invokeMethod(registered, "HandleJsEvent", Q_ARG(QString, "goBackToLogin"), Q_ARG(QString, ""));
    EXPECT_EQ(login.count(), 0);
    EXPECT_EQ(goBack.count(), 1);
}

TEST(WebLoginController, ReverseTokensAreReadStrictlyAndNeverLogged)
{
    const QByteArray json = R"({"dnshost":"im.example.test","dnsport":7080,"loginkey":"k3y","buin":20003})";
    CWebLoginController::ReverseLoginData data;
    ASSERT_TRUE(CWebLoginController::ParseReverseToken(Hex(json), &data));
    EXPECT_EQ(data.dnshost, "im.example.test");
    EXPECT_EQ(data.dnsport, 7080);
    EXPECT_EQ(data.loginkey, "k3y");
    EXPECT_EQ(data.buin, 20003);

    EXPECT_FALSE(CWebLoginController::ParseReverseToken(Hex(json).toUpper(), &data));
    EXPECT_FALSE(CWebLoginController::ParseReverseToken(Hex(R"({"dnshost":"h","dnsport":1,"buin":2})"), &data));
    EXPECT_FALSE(CWebLoginController::ParseReverseToken(Hex("not json"), &data));
    ASSERT_TRUE(CWebLoginController::ParseReverseToken(
        Hex(R"({"dnshost":"h","dnsport":"7080","loginkey":"k","buin":2})"), &data));
    EXPECT_EQ(data.dnsport, 0);  // a port given as text reads 0, and a port 0 is refused later

    const QString link = "zurizov://login?token=" + Hex(json);
    EXPECT_EQ(CWebLoginController::ReverseTokenOf({"velmoqt", "zurizov:other", link}), Hex(json));
    EXPECT_TRUE(CWebLoginController::ReverseTokenOf({"velmoqt", "ZURIZOV://login?token=ab"}).isEmpty());
    const QString logged = CWebLoginController::Redacted(link);
    EXPECT_FALSE(logged.contains(Hex(json)));
    EXPECT_TRUE(logged.startsWith("zurizov://login?token="));
    EXPECT_EQ(CWebLoginController::Redacted("OpenForgotPwd"), "OpenForgotPwd");
}

TEST(WebLoginController, ReverseLoginToAnUnknownOrInvalidServerIsNotTriedUnasked)
{
    const auto start = [](const QByteArray& json) {
        auto controller = std::make_shared<CWebLoginController>();
        controller->SetArguments({"velmoqt", "zurizov://login?token=" + Hex(json)});
        controller->_onLoadAllUserPreLoginInfoListSucc(LoginInfoList{});
        return controller;
    };
    // Port and enterprise number out of range: refused without a question; the window opens.
    for (const QByteArray& json : {QByteArray(R"({"dnshost":"h.test","dnsport":0,"loginkey":"k","buin":2})"),
                                   QByteArray(R"({"dnshost":"h.test","dnsport":70000,"loginkey":"k","buin":2})"),
                                   QByteArray(R"({"dnshost":"h.test","dnsport":443,"loginkey":"k","buin":0})"),
                                   QByteArray(R"({"dnshost":"h/../x","dnsport":443,"loginkey":"k","buin":2})")}) {
        auto controller = start(json);
        EXPECT_NE(controller->LoginWnd(), nullptr) << json.constData();
    }
    // A server nobody remembered: the user is asked; No opens the window instead.
    MessageBoxAnswer no(QDialogButtonBox::No);
    auto controller = start(R"({"dnshost":"h.test","dnsport":443,"loginkey":"k","buin":2})");
    EXPECT_TRUE(no.asked);
    EXPECT_TRUE(no.text.contains("h.test"));
    EXPECT_NE(controller->LoginWnd(), nullptr);
}

TEST(WebLoginController, ClosingWhileConnectingQuitsWhenTheAttemptFails)
{
    CWebLoginController controller;
    int quits = 0;
    controller.SetQuitHandler([&quits] { ++quits; });
    controller._onUIAppQuit(false);  // disconnected: at once
    EXPECT_EQ(quits, 1);

    controller._onUIAppQuit(true);  // connecting: the program waits for the attempt
    EXPECT_EQ(quits, 1);
    controller._onLoginFailed(101, "connect failed", QString());
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(controller.LoginWnd(), nullptr);  // no window comes back for a closed one
}

}  // namespace
