// The login window with the real login page in it: the page stays on its own resources and the
// channel never reaches another page; the close button follows the panel the page really shows.

#include "login_page_harness.h"

#include "view/login/notify_web_page.h"
#include "view/login/web_login_wnd.h"

#include "title_bar.h"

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

} // namespace
