// The real login page in a web view, driven through its channel object: the start exchange,
// sign-in requests typed into the page, the client's answers shown as text, QR and settings.

#include "../login_page_harness.h"

#include <QBuffer>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

// Drives the page from both sides: a test types and clicks in its DOM, and plays the client by
// calling the channel object's slots. Entry builds one remembered account for the start data,
// Start does the load and the first exchange, and Arrived waits for what the page sends back.
// Requests reach the test as signals caught by a QSignalSpy, with JSON text as the first argument.
// A spy sees only signals emitted after it was made, so it has to exist before the step that
// causes them.
QJsonObject Entry(const QString& account, int autoLogin, int remember)
{
    return QJsonObject{{"gid", 1001}, {"gender", 0}, {"account", account}, {"chsName", "Zhang"},
                       {"headImg", ""}, {"entName", "Acme"}, {"buin", "20003"}, {"mobile", ""},
                       {"serverType", "cloud"}, {"outerHost", ""}, {"innerHost", ""}, {"port", 0},
                       {"rememberPassword", remember}, {"autoLogin", autoLogin}};
}

// Events can arrive while an earlier script call still spins the loop: count them first.
bool Arrived(QSignalSpy& spy, int count = 1)
{
    // The count is the total since the spy was made, not the number of new signals, so a second
    // fetch is awaited with 2. After 5000 ms without enough signals the result is false, which the
    // callers assert on.
    return spy.count() >= count || QTest::qWaitFor([&] { return spy.count() >= count; }, 5000);
}

// gtest builds a new fixture for each test, so no page state passes from one to the next. Loading
// is left to Start rather than SetUp because the start data differs by test, and some tests must
// attach a spy first.
class LoginPage : public ::testing::Test {
protected:
    // Loads the page and answers webReady with the given start data; waits for readyPage.
    void Start(const QJsonObject& startData)
    {
        ASSERT_TRUE(page.Load());
        // Made before LoginInit, since readyPage is the page's reaction to that call and a later
        // spy could miss it.
        QSignalSpy ready(&page.obj, &LoginChannelObj::onReadyPage);
        page.obj.LoginInit(startData);
        ASSERT_TRUE(Arrived(ready));
    }

    // The spies in the tests point at page.obj. As locals of the test body they are gone before
    // this member is destroyed.
    LoginPageHarness page;
};

TEST_F(LoginPage, StartsOnceAndFollowsTheLanguage)
{
    Start(QJsonObject{{"loginInfoList", QJsonArray{}}});
    EXPECT_EQ(page.Text("#pageTitle"), QString::fromUtf8("欢迎使用维墨"));

    // A second loginInit changes nothing: the page is built once.
    QSignalSpy ready(&page.obj, &LoginChannelObj::onReadyPage);
    // The account name "other" is a marker: if this data were taken, it could turn up in the
    // account field, which is checked to be empty below.
    page.obj.LoginInit(QJsonObject{{"loginInfoList", QJsonArray{Entry("other", 0, 0)}}});
    page.obj.SetLanguage("en-us");
    // The language call was made after the second LoginInit, so waiting for the English title
    // gives the page time to react to both before the checks that nothing else changed.
    ASSERT_TRUE(page.WaitFor("document.querySelector('#pageTitle').textContent.trim() === 'Welcome to Velmo'"));
    EXPECT_EQ(page.Eval("document.querySelector('#account').value").toString(), QString());
    EXPECT_EQ(ready.count(), 0);
    EXPECT_EQ(page.Text("#loginBtn"), "Sign in");
    page.Screenshot("account_en");

    page.obj.SetLanguage("xx-yy");  // unknown codes show simplified Chinese
    EXPECT_TRUE(page.WaitFor(QStringLiteral("document.querySelector('#loginBtn').textContent.trim() === '%1'")
                                 .arg(QString::fromUtf8("登录"))));
}

TEST_F(LoginPage, TypedAccountSignInCarriesTheServerSettingsAndFailureTextsStayText)
{
    // The empty account leaves the name to be typed, while the entry's buin 20003 and serverType
    // cloud supply the server settings expected in the request.
    Start(QJsonObject{{"loginInfoList", QJsonArray{Entry("", 0, 0)}}});
    QSignalSpy login(&page.obj, &LoginChannelObj::onLogin);
    page.Type("#account", "zhang");
    page.Type("#password", "s3cret");
    page.Click("#loginBtn");
    ASSERT_TRUE(Arrived(login));
    const QJsonObject req = LoginPageHarness::Object(login.at(0).at(0).toString());
    // 2 marks a sign-in by typed account and password; the QR test expects 0 here.
    EXPECT_EQ(req.value("loginType").toInt(), 2);
    EXPECT_EQ(req.value("account").toString(), "zhang");
    EXPECT_EQ(req.value("password").toString(), "s3cret");
    EXPECT_EQ(req.value("buin").toString(), "20003");
    EXPECT_EQ(req.value("serverType").toString(), "cloud");
    // toInt() gives 0 for a string as well as for the number 0, so the JSON type itself is
    // checked.
    EXPECT_TRUE(req.value("port").isDouble());
    // showOuter is state of the page's own server form and must stay out of the request.
    EXPECT_FALSE(req.contains("showOuter"));
    EXPECT_TRUE(page.WaitFor("document.querySelector('#cancelLogin') !== null"));
    page.Screenshot("signing_in");

    // A server text with markup and quotes is shown as it is, never as markup.
    const QString msg = QStringLiteral("bad <b id=\"inj\">pwd</b> ')");
    page.obj.LoginRsp(310, msg);
    // Quote makes a script literal of the message, which holds both kinds of quotes and would
    // otherwise end the string early.
    ASSERT_TRUE(page.WaitFor(QStringLiteral("document.querySelector('.error').textContent === %1")
                                 .arg(LoginPageHarness::Quote(msg))));
    // Had the message been parsed as markup, its b tag would have created an element with the id
    // inj.
    EXPECT_FALSE(page.Eval("document.getElementById('inj') !== null").toBool());
    EXPECT_EQ(page.Eval("document.querySelector('#password').value").toString(), QString());  // 310 clears it
    EXPECT_TRUE(page.WaitFor("document.querySelector('#loginBtn') !== null"));
}

TEST_F(LoginPage, RememberedAutoLoginSignsInAtOnceWithoutThePlaceholder)
{
    // Attached before Start because this sign-in needs no click and can be sent while Start is
    // still waiting for readyPage.
    QSignalSpy login(&page.obj, &LoginChannelObj::onLogin);
    // Both accounts are remembered but only the second has autoLogin 1, so the choice must follow
    // the flag and not the order in the list.
    Start(QJsonObject{{"loginInfoList", QJsonArray{Entry("first", 0, 1), Entry("second", 1, 1)}}});
    ASSERT_TRUE(Arrived(login));
    const QJsonObject req = LoginPageHarness::Object(login.at(0).at(0).toString());
    EXPECT_EQ(req.value("account").toString(), "second");
    // The start data holds no password, so the request carries an empty one together with
    // rememberPassword 1, not the text standing in the field.
    EXPECT_EQ(req.value("password").toString(), QString());
    EXPECT_EQ(req.value("autoLogin").toInt(), 1);
    EXPECT_EQ(req.value("rememberPassword").toInt(), 1);
}

TEST_F(LoginPage, IncompleteServerOpensTheSettingsAndSignsInOnceTaken)
{
    QJsonObject entry = Entry("", 0, 0);
    // With serverType custom the entry's empty hosts and port 0 are not enough to connect, which
    // makes the server incomplete.
    entry["serverType"] = "custom";
    entry["buin"] = "1";
    Start(QJsonObject{{"loginInfoList", QJsonArray{entry}}});
    QSignalSpy title(&page.obj, &LoginChannelObj::onJsSetWindowTitle);
    QSignalSpy setServer(&page.obj, &LoginChannelObj::onSetServerInfo);
    QSignalSpy login(&page.obj, &LoginChannelObj::onLogin);
    page.Type("#account", "zhang");
    page.Type("#password", "pw");
    page.Click("#loginBtn");
    ASSERT_TRUE(page.WaitFor("document.querySelector('#serverPanel') !== null"));
    // The click opened the panel instead of sending the request; the sign-in is held back until
    // the settings are taken.
    EXPECT_EQ(login.count(), 0);
    ASSERT_TRUE(Arrived(title));
    EXPECT_EQ(title.at(0).at(0).toString(), QString::fromUtf8("服务器设置"));
    page.Type("#innerHost", "im.example.test");
    page.Type("#port", "8443");
    page.Screenshot("server_settings");
    page.Click("#serverOk");
    ASSERT_TRUE(Arrived(setServer));
    const QJsonObject s = LoginPageHarness::Object(setServer.at(0).at(0).toString());
    EXPECT_EQ(s.value("innerHost").toString(), "im.example.test");
    // Typed as text, the port must leave the page as a number: toInt() on the string "8443" would
    // give 0.
    EXPECT_EQ(s.value("port").toInt(), 8443);
    EXPECT_EQ(s.value("outerHost").toString(), QString());
    // This answer releases the held sign-in. The login signal follows without a second click on
    // the button and carries the new host.
    page.obj.SetServerInfoRsp();
    ASSERT_TRUE(Arrived(login));
    EXPECT_EQ(LoginPageHarness::Object(login.at(0).at(0).toString()).value("innerHost").toString(), "im.example.test");
}

TEST_F(LoginPage, QrCodeShowsScansAndSignsInOnConfirm)
{
    Start(QJsonObject{{"loginInfoList", QJsonArray{}}});
    QSignalSpy getQr(&page.obj, &LoginChannelObj::onGetQRCode);
    QSignalSpy login(&page.obj, &LoginChannelObj::onLogin);
    page.Click("#otherLogin");
    page.Click("#menuQr");
    ASSERT_TRUE(Arrived(getQr));

    // The page only has to display a picture, so a plain black square serves as the code. It is
    // written as PNG into memory and handed over as base64 text.
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(Qt::black);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    page.obj.GetQRCodeRsp(0, QString::fromLatin1(png.toBase64()));
    ASSERT_TRUE(page.WaitFor("document.querySelector('#qrImg') !== null"));
    page.Screenshot("qrcode");

    // A second choice of the QR screen within the code's life keeps it.
    page.Click("#otherLogin");
    page.Click("#menuQr");
    EXPECT_EQ(getQr.count(), 1);

    page.obj.QrcodeScanCallback(QJsonObject{{"gid", 7}, {"gender", 1}, {"account", ""}, {"chsName", "Li <i>"},
                                            {"headImg", QString::fromLatin1(png.toBase64())}, {"entName", ""}});
    ASSERT_TRUE(page.WaitFor("document.querySelector('#qrScanned') !== null"));
    // Accepting on the phone is enough: the page sends the login request by itself, with loginType
    // 0.
    page.obj.QrcodeScanAcceptCallback();
    ASSERT_TRUE(Arrived(login));
    EXPECT_EQ(LoginPageHarness::Object(login.at(0).at(0).toString()).value("loginType").toInt(), 0);

    // A failed fetch shows the refresh state rather than loading forever.
    page.obj.QrcodeScanRejectCallback();
    // The rejected scan makes the page ask for a new code; the total of 2 includes the first
    // fetch.
    ASSERT_TRUE(Arrived(getQr, 2));
    page.obj.GetQRCodeRsp(1, QString());
    EXPECT_TRUE(page.WaitFor(QStringLiteral("document.body.textContent.indexOf('%1') >= 0")
                                 .arg(QString::fromUtf8("二维码加载失败"))));
}

TEST_F(LoginPage, MobileLookupFailureIsShownAndMultiEnterpriseAsksForPassword)
{
    Start(QJsonObject{{"loginInfoList", QJsonArray{}}});
    QSignalSpy entList(&page.obj, &LoginChannelObj::onGetEntList);
    QSignalSpy smsCode(&page.obj, &LoginChannelObj::onSendSmsCode);
    page.Click("#otherLogin");
    page.Click("#menuMobile");
    page.Type("#mobile", "13800000000");
    page.Click("#getCode");
    ASSERT_TRUE(Arrived(entList));
    page.obj.GetEntListRsp(1, "lookup failed", QJsonArray{});
    ASSERT_TRUE(page.WaitFor("document.querySelector('.error').textContent === 'lookup failed'"));
    // The enterprise lookup comes before the text message, so a failed lookup must not request a
    // code.
    EXPECT_EQ(smsCode.count(), 0);

    page.Click("#getCode");
    ASSERT_TRUE(Arrived(entList, 2));
    // Status 0 with two enterprises for one number leaves the choice to the user, so the page
    // opens its choosing screen.
    page.obj.GetEntListRsp(0, QString(), QJsonArray{
        QJsonObject{{"buin", "1"}, {"entName", "A"}, {"account", "a1"}, {"name", "n"}, {"gid", 1}},
        QJsonObject{{"buin", "2"}, {"entName", "B"}, {"account", "b1"}, {"name", "n"}, {"gid", 2}}});
    ASSERT_TRUE(page.WaitFor("document.querySelector('#screenChooseMobileEnt') !== null"));
}

TEST_F(LoginPage, ForgotPasswordChecksTheTextAndSendsThePasswordInTransportForm)
{
    // Started for the forgot-password flow, the remembered auto-login account does not sign in.
    QSignalSpy login(&page.obj, &LoginChannelObj::onLogin);
    Start(QJsonObject{{"loginInfoList", QJsonArray{Entry("zhang", 1, 1)}}, {"parama", "OpenForgotPwd"}});
    ASSERT_TRUE(page.WaitFor("document.querySelector('#screenForgot') !== null"));
    QSignalSpy verify(&page.obj, &LoginChannelObj::onAccountVerify);
    page.Type("#forgotAccount", "letters");
    page.Click("#screenForgot .btn");
    EXPECT_TRUE(page.WaitFor(QStringLiteral("document.querySelector('.error').textContent === '%1'")
                                 .arg(QString::fromUtf8("请输入正确的手机号"))));
    // Read after the error text has appeared, so the click has been handled and the zero means the
    // account was refused inside the page.
    EXPECT_EQ(verify.count(), 0);
    EXPECT_EQ(login.count(), 0);

    // The last character goes first, each part in base64 of its own: "d" gives ZA== and "abc"
    // gives YWJj.
    EXPECT_EQ(page.Eval("pwdTransport('abcd')").toString(), "ZA==YWJj");
    EXPECT_FALSE(page.Eval("pwdAcceptable('abc', false)").toBool());
    EXPECT_TRUE(page.Eval("pwdAcceptable('abcd', false)").toBool());
    // With the second argument true, an upper-case letter, lower-case letters and a digit in 8
    // characters are not enough; adding "!" passes. With false, 4 plain letters pass and 3 do not.
    EXPECT_FALSE(page.Eval("pwdAcceptable('Abcdefg1', true)").toBool());
    EXPECT_TRUE(page.Eval("pwdAcceptable('Abcdefg1!', true)").toBool());
}

}  // namespace
