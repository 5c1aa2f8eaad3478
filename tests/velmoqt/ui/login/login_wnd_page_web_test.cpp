// The login window with the real login page in it: the page stays on its own resources and the
// channel never reaches another page; the close button follows the panel the page really shows;
// fonts, one-line options, the sign-in menu and the server fields as a user sees them, in each
// language, with pictures of every screen kept in <build>/screenshots/login; the remembered
// accounts' list under real keys and clicks.

#include "../login_page_harness.h"
#include "../x11_input.h"
#include "x11_pointer.h"

#include "ui/web/notify_web_page.h"
#include "ui/login/web_login_wnd.h"

#include "title_bar.h"

#include <QBuffer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 20000;

// A web server on the loopback interface whose page, once shown, takes the web channel and signs
// in with a server of its own. It counts the requests that reach it.
class LoopbackPage {
public:
    LoopbackPage()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++requests;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    const QByteArray body =
                        "<html><body><script src=\"qrc:///qtwebchannel/qwebchannel.js\"></script><script>"
                        "new QWebChannel(qt.webChannelTransport, function (ch) {"
                        " var o = ch.objects.JsChannelObj;"
                        " o.HandleJsEvent('setWebViewTitle', 'owned');"
                        " o.HandleJsEvent('login', JSON.stringify({loginType: 2, account: 'x', password: 'y',"
                        "  serverType: 'custom', innerHost: 'evil.test', outerHost: '', port: 7080, buin: ''}));"
                        "});</script></body></html>";
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
    }

    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }

    int requests = 0;

private:
    QTcpServer m_server;
};

class LoginWndPage : public ::testing::Test {
protected:
    // Shows the window and answers the page's start with the given remembered accounts.
    void SetUp() override
    {
        QObject::connect(&wnd, &WebLoginWnd::onUIWndInitDone, &wnd, [this] { wnd.LoginInit(LoginInfoList{}); });
        wnd.show();
        page = std::make_unique<PageDriver>(wnd.WebView());
        ASSERT_TRUE(page->WaitFor(QStringLiteral("typeof vm !== 'undefined' && vm !== null"), kWaitMs));
    }

    WebLoginWnd wnd;
    std::unique_ptr<PageDriver> page;
};

TEST_F(LoginWndPage, NavigationsAwayFromTheLoginResourcesAreRefusedAndTheChannelNeverLeaves)
{
    LoopbackPage other;
    QSignalSpy login(&wnd, &WebLoginWnd::onUILoginWithAccountPwd);
    const QString title = wnd.windowTitle();
    const QUrl loginPage(QStringLiteral("qrc:/login/index.html"));
    auto* notify = qobject_cast<NotifyWebPage*>(wnd.WebView()->page());
    ASSERT_NE(notify, nullptr);
    EXPECT_TRUE(notify->Allows(loginPage));
    EXPECT_FALSE(notify->Allows(QUrl("qrc:/mulaccountlogin/index.html")));
    EXPECT_FALSE(notify->Allows(QUrl("qrc:/login/../mulaccountlogin/index.html")));
    EXPECT_FALSE(notify->Allows(QUrl("file:///etc/passwd")));
    EXPECT_FALSE(notify->Allows(QUrl(other.Url())));

    // The page itself, a frame in it and a new window each try the loopback page.
    page->Eval(QStringLiteral("window.open(%1)").arg(PageDriver::Quote(other.Url())));
    page->Eval(QStringLiteral("(function(){var f=document.createElement('iframe');f.src=%1;"
                              "document.body.appendChild(f);})()")
                   .arg(PageDriver::Quote(other.Url())));
    page->Eval(QStringLiteral("location.href = %1").arg(PageDriver::Quote(other.Url())));
    QTest::qWait(1500);
    EXPECT_EQ(other.requests, 0);
    EXPECT_EQ(wnd.WebView()->url(), loginPage);
    EXPECT_EQ(login.count(), 0);
    EXPECT_EQ(wnd.windowTitle(), title);
    EXPECT_FALSE(wnd.WebView()->acceptDrops());
    // The login page still works.
    EXPECT_TRUE(page->Eval(QStringLiteral("document.querySelector('#loginBtn') !== null")).toBool());
}

TEST_F(LoginWndPage, CloseButtonAnswersTheServerPanelThePageOpensOnAFirstStart)
{
    QSignalSpy quit(&wnd, &WebLoginWnd::onUIAppQuit);
    QSignalSpy settingDone(&wnd, &WebLoginWnd::onUIEntSettingDone);
    // A first start knows no server: signing in opens the panel, and the page names it.
    page->Type(QStringLiteral("#account"), QStringLiteral("alice"));
    page->Type(QStringLiteral("#password"), QStringLiteral("secret"));
    page->Click(QStringLiteral("#loginBtn"));
    ASSERT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#serverPanel') !== null")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return wnd.CloseButtonMode() == 1; }, kWaitMs));
    EXPECT_FALSE(wnd.titleBar()->settingButton()->isVisible());

    // The close button closes the panel, not the program.
    wnd.titleBar()->closeButton()->click();
    ASSERT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#serverPanel') === null")));
    EXPECT_EQ(quit.count(), 0);
    EXPECT_EQ(settingDone.count(), 0);
    EXPECT_EQ(wnd.CloseButtonMode(), 0);
    EXPECT_TRUE(wnd.titleBar()->settingButton()->isVisible());
    EXPECT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#loginBtn') !== null")));

    // Opened from the settings button and cancelled in the page: back to normal as well.
    wnd.titleBar()->settingButton()->click();
    ASSERT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#serverCancel') !== null")));
    page->Click(QStringLiteral("#serverCancel"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return wnd.CloseButtonMode() == 0; }, kWaitMs));
    wnd.titleBar()->closeButton()->click();
    EXPECT_EQ(quit.count(), 1);
}

// The ids among `ids` whose text does not sit on one line inside the page, with their measures.
QString NotOnOneLine(PageDriver& page, const QStringList& ids)
{
    return page
        .Eval(QStringLiteral("(function(ids){var out=[];ids.forEach(function(id){"
                             "var e=document.getElementById(id);if(!e){out.push(id+' missing');return;}"
                             "var r=document.createRange();r.selectNodeContents(e);var b=r.getBoundingClientRect();"
                             "var size=parseFloat(getComputedStyle(e).fontSize);"
                             "if(!(b.height>0&&b.height<2*size&&b.left>=0&&b.right<=document.documentElement.clientWidth))"
                             "out.push(id+' '+b.left+'-'+b.right+' h'+b.height);});return out.join('; ');})(%1)")
                  .arg(QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact))))
        .toString();
}

// The selectors whose font differs from the page's.
QString OtherFonts(PageDriver& page, const QStringList& selectors)
{
    return page
        .Eval(QStringLiteral("(function(sels){var f=getComputedStyle(document.body).fontFamily;var out=[];"
                             "sels.forEach(function(s){var e=document.querySelector(s);"
                             "if(!e)out.push(s+' missing');else if(getComputedStyle(e).fontFamily!==f)"
                             "out.push(s+': '+getComputedStyle(e).fontFamily);});return out.join('; ');})(%1)")
                  .arg(QString::fromUtf8(
                      QJsonDocument(QJsonArray::fromStringList(selectors)).toJson(QJsonDocument::Compact))))
        .toString();
}

const char* const kLanguages[] = {"zh-cn", "en-us", "zh-hk"};

TEST_F(LoginWndPage, FormControlsTakeThePageFontAndEachOptionFitsOnOneLine)
{
    for (const char* lang : kLanguages) {
        SCOPED_TRACE(lang);
        wnd.Channel()->SetLanguage(QLatin1String(lang));
        ASSERT_TRUE(page->WaitFor(QStringLiteral("vm.lang === '%1'").arg(QLatin1String(lang))));
        EXPECT_EQ(OtherFonts(*page, {"#account", "#password", "#loginBtn", "#autoLogin"}).toStdString(), "");
        EXPECT_EQ(NotOnOneLine(*page, {"autoLoginLabel", "rememberLabel", "forgotPwd", "otherLogin"}).toStdString(),
                  "");
    }
    // The fonts of the panel's controls too.
    wnd.titleBar()->settingButton()->click();
    ASSERT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#serverPanel') !== null")));
    page->Choose(QStringLiteral("#serverType"), QStringLiteral("cloud"));
    ASSERT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#buin') !== null")));
    EXPECT_EQ(OtherFonts(*page, {"#serverType", "#buin", "#serverOk"}).toStdString(), "");
}

TEST_F(LoginWndPage, SignInMenuStaysInsideTheWindowUnderAnError)
{
    for (const char* lang : kLanguages) {
        SCOPED_TRACE(lang);
        wnd.Channel()->SetLanguage(QLatin1String(lang));
        wnd.LoginRsp(1, QStringLiteral("帐号或密码错误"));
        ASSERT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('.error').textContent !== ''")));
        page->Click(QStringLiteral("#otherLogin"));
        ASSERT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#otherLogin ~ .menu') !== null")));
        // Every entry lies wholly inside the page, where a click reaches it.
        const QString outside =
            page->Eval(QStringLiteral("(function(){var out=[];document.querySelectorAll('#otherLogin ~ .menu div').forEach("
                                      "function(d){var b=d.getBoundingClientRect();"
                                      "if(b.top<0||b.left<0||b.bottom>window.innerHeight||b.right>window.innerWidth||"
                                      "document.elementFromPoint(b.left+b.width/2,b.top+b.height/2)!==d)"
                                      "out.push(d.id+' '+b.top+'-'+b.bottom);});return out.join('; ');})()"))
                .toString();
        EXPECT_EQ(outside.toStdString(), "");
        EXPECT_EQ(page->Eval(QStringLiteral("document.querySelectorAll('#otherLogin ~ .menu div').length")).toInt(), 3);
        page->Click(QStringLiteral("#otherLogin"));
    }
    // The entries still work.
    page->Click(QStringLiteral("#otherLogin"));
    page->Click(QStringLiteral("#menuMobile"));
    EXPECT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#screenMobile') !== null")));
}

TEST_F(LoginWndPage, TheServersRefusalShowsInThePagesLanguage)
{
    // Every text the traditional dictionary translates has its English too.
    EXPECT_EQ(page->Eval(QStringLiteral("Object.keys(LANG_ZH_HANT).filter(function(k){return !(k in LANG_EN);})"
                                        ".join('|')"))
                  .toString()
                  .toStdString(),
              "");
    const struct {
        const char* lang;
        const char* shown;
    } cases[] = {
        {"zh-cn", "帐号或密码错误"},
        {"en-us", "Wrong account or password"},
        {"zh-hk", "帳號或密碼錯誤"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        wnd.Channel()->SetLanguage(QLatin1String(c.lang));
        ASSERT_TRUE(page->WaitFor(QStringLiteral("vm.lang === '%1'").arg(QLatin1String(c.lang))));
        wnd.LoginRsp(1, QStringLiteral("帐号或密码错误"));
        EXPECT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('.error').textContent === %1")
                                      .arg(PageDriver::Quote(QString::fromUtf8(c.shown)))));
    }
}

TEST_F(LoginWndPage, ServerFieldsHaveVisibleLabelsAndThePanelFits)
{
    wnd.titleBar()->settingButton()->click();
    ASSERT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#serverPanel') !== null")));
    // The labels, as shown, of the fields given.
    const auto labels = [this](const char* ids) {
        return page
            ->Eval(QStringLiteral("[%1].map(function(id){var e=document.getElementById(id);"
                                  "var l=e&&e.labels&&e.labels[0];"
                                  "return l&&l.offsetHeight>0?l.textContent.trim():'(none)';}).join('|')")
                       .arg(QLatin1String(ids)))
            .toString();
    };
    const auto fits = [this] {
        return page
            ->Eval(QStringLiteral("document.querySelector('#serverCancel').getBoundingClientRect().bottom <= "
                                  "window.innerHeight"))
            .toBool();
    };
    page->Choose(QStringLiteral("#serverType"), QStringLiteral("cloud"));
    ASSERT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#buin') !== null")));
    EXPECT_EQ(labels("'buin'").toStdString(), "企业总机号");
    page->Choose(QStringLiteral("#serverType"), QStringLiteral("custom"));
    ASSERT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#innerHost') !== null")));
    page->Eval(QStringLiteral("vm.edit.showOuter = 1"));
    ASSERT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#outerHost') !== null")));
    EXPECT_EQ(labels("'innerHost','outerHost','port'").toStdString(), "内网服务器地址|外网服务器地址|端口号");
    EXPECT_TRUE(fits());
    wnd.Channel()->SetLanguage(QStringLiteral("en-us"));
    ASSERT_TRUE(page->WaitFor(QStringLiteral("vm.lang === 'en-us'")));
    EXPECT_EQ(labels("'innerHost','outerHost','port'").toStdString(), "Internal host|External host|Port");
    EXPECT_TRUE(fits());
}

// Every screen in simplified Chinese and English, kept as pictures of the whole window.
TEST_F(LoginWndPage, Screens)
{
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 4; y < 60; y += 8) {
        for (int x = 4; x < 60; x += 8) {
            img.setPixel(x, y, qRgb(0, 0, 0));
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");

    for (const char* lang : {"zh-cn", "en-us"}) {
        SCOPED_TRACE(lang);
        const QString suffix = QLatin1Char('_') + QLatin1String(lang).left(2);
        const auto shot = [&](const char* name) { page->Screenshot(QLatin1String(name) + suffix, &wnd); };
        wnd.Channel()->SetLanguage(QLatin1String(lang));
        ASSERT_TRUE(page->WaitFor(QStringLiteral("vm.lang === '%1'").arg(QLatin1String(lang))));
        page->Eval(QStringLiteral("vm.setScreen(LT.account)"));
        shot("window_account");
        wnd.LoginRsp(1, QStringLiteral("帐号或密码错误"));
        page->Click(QStringLiteral("#otherLogin"));
        ASSERT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#otherLogin ~ .menu') !== null")));
        shot("window_account_error_menu");
        page->Click(QStringLiteral("#menuMobile"));
        ASSERT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#screenMobile') !== null")));
        shot("window_mobile");
        page->Click(QStringLiteral("#otherLogin"));
        page->Click(QStringLiteral("#menuQr"));
        wnd.SetQrCodeImage(0, QString::fromLatin1(png.toBase64()));
        ASSERT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#qrImg') !== null")));
        shot("window_qrcode");
        page->Eval(QStringLiteral("vm.setScreen(LT.account)"));
        wnd.LoginRsp(311, QStringLiteral("138****1234"));
        ASSERT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#screenCode') !== null")));
        shot("window_sms_code");
        wnd.OpenForgotPwdRsp_ForgotPwd();
        ASSERT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#screenForgot') !== null")));
        shot("window_forgot_password");
        page->Eval(QStringLiteral("vm.setScreen(LT.account)"));
        wnd.titleBar()->settingButton()->click();
        ASSERT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#serverPanel') !== null")));
        page->Choose(QStringLiteral("#serverType"), QStringLiteral("cloud"));
        ASSERT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#buin') !== null")));
        shot("window_server_cloud");
        page->Choose(QStringLiteral("#serverType"), QStringLiteral("custom"));
        page->Eval(QStringLiteral("vm.edit.showOuter = 1"));
        ASSERT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#outerHost') !== null")));
        shot("window_server_custom");
        page->Click(QStringLiteral("#serverCancel"));
        ASSERT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#serverPanel') === null")));
    }
}

} // namespace

// The login window with two remembered accounts, driven by the X server's own pointer and keys.
class LoginWndRemembered : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoginInfoList remembered;
        for (const char* account : {"alice", "bob"}) {
            LoginInfo info;
            info.account = QString::fromLatin1(account);
            info.gid = account[0] == 'a' ? 4294967301 : 4294967302;
            info.buin = QStringLiteral("20003");
            info.entName = QStringLiteral("Acme");
            remembered.push_back(info);
        }
        QObject::connect(&wnd, &WebLoginWnd::onUIWndInitDone, &wnd, [this, remembered] { wnd.LoginInit(remembered); });
        // Where the test puts it: the window manager's own placement would come after Qt's belief.
        wnd.move(100, 100);
        wnd.show();
        wnd.activateWindow();
        page = std::make_unique<PageDriver>(wnd.WebView());
        ASSERT_TRUE(page->WaitFor(QStringLiteral("typeof vm !== 'undefined' && vm !== null && vm.user.account === 'alice'"),
                                  kWaitMs));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
        QTest::qWait(500);
        // The first click of a user goes to the window's title, and the page then has the keys.
        ClickAt(QStringLiteral("#pageTitle"));
        ASSERT_TRUE(page->WaitFor(QStringLiteral("document.hasFocus()"), kWaitMs));
    }

    // A real click in the middle of the page's element (of the n-th match of the selector).
    void ClickAt(const QString& selector, int n = 0)
    {
        const QVariantList box = page->Eval(QStringLiteral("(function(){var b=document.querySelectorAll(%1)[%2]"
                                                           ".getBoundingClientRect();return [b.left+b.width/2,b.top+b.height/2];})()")
                                                .arg(PageDriver::Quote(selector))
                                                .arg(n))
                                     .toList();
        ASSERT_EQ(box.size(), 2) << selector.toStdString();
        QWebEngineView* view = wnd.WebView();
        const QPointF css(box.at(0).toDouble(), box.at(1).toDouble());
        const QPoint global = view->mapToGlobal((css * view->zoomFactor()).toPoint());
        framix_test::PointerTo((QPointF(global) * wnd.devicePixelRatioF()).toPoint());
        QTest::qWait(50);
        framix_test::PointerButton(true);
        framix_test::PointerButton(false);
    }

    void Key(const char* keysym)
    {
        const char* keys[] = {keysym};
        shell_test::TapCombo(keys, 1);
    }

    bool ListShown() { return page->Eval(QStringLiteral("document.querySelector('.acclist') !== null")).toBool(); }

    WebLoginWnd wnd;
    std::unique_ptr<PageDriver> page;
};

// The list of remembered accounts opens under the account field and over the password field: Tab
// and Enter close it (Enter on an entry the arrows lit takes that entry), so the next click on
// the password field reaches the field; taking another account from it is said on the page.
TEST_F(LoginWndRemembered, TabAndEnterCloseTheAccountListAndAnotherAccountIsAnnounced)
{
    const QString list = QStringLiteral("document.querySelector('.acclist') !== null");
    const QString inPassword = QStringLiteral("document.activeElement && document.activeElement.id === 'password'");
    for (const char* leave : {"Tab", "Return"}) {
        SCOPED_TRACE(leave);
        ClickAt(QStringLiteral("#account"));
        ASSERT_TRUE(page->WaitFor(list)) << "a click on the account field shows the remembered accounts"
;
        Key(leave);
        EXPECT_TRUE(page->WaitFor(QStringLiteral("!(%1) && %2").arg(list, inPassword)))
            << "still open: " << ListShown();
        EXPECT_EQ(page->Eval(QStringLiteral("vm.user.account")).toString(), "alice");
        // The password field takes the next click, the account stays.
        ClickAt(QStringLiteral("#password"));
        EXPECT_TRUE(page->WaitFor(inPassword));
        EXPECT_EQ(page->Eval(QStringLiteral("vm.user.account")).toString(), "alice");
    }
    // The arrows light an entry, Enter takes it, and the page says the account changed.
    ClickAt(QStringLiteral("#account"));
    ASSERT_TRUE(page->WaitFor(list));
    Key("Down");
    Key("Down");
    Key("Return");
    EXPECT_TRUE(page->WaitFor(QStringLiteral("vm.user.account === 'bob' && !(%1)").arg(list)));
    EXPECT_TRUE(page->WaitFor(QStringLiteral("(document.querySelector('.toast') || {}).textContent.indexOf('bob') >= 0")))
        << page->Text(QStringLiteral(".toast")).toStdString();
    // A click on an entry takes it too, and says so.
    ClickAt(QStringLiteral("#account"));
    ASSERT_TRUE(page->WaitFor(list));
    ClickAt(QStringLiteral(".acclist > div"), 0);
    EXPECT_TRUE(page->WaitFor(QStringLiteral("vm.user.account === 'alice' && !(%1)").arg(list)));
    EXPECT_TRUE(page->WaitFor(QStringLiteral("(document.querySelector('.toast') || {}).textContent.indexOf('alice') >= 0")))
        << page->Eval(QStringLiteral("JSON.stringify(vm.toast)")).toString().toStdString();
}
