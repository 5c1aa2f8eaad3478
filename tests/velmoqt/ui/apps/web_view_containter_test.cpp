/*
 * Drives a real web window against a loopback server to check what a page may ask of it: titles,
 * avatars, the close button's behaviour, closing, and leaving for the desktop or the outside
 * browser. The fixture loads a page on the enterprise's origin and waits until its channel is
 * bound; the tests then send events through that channel and watch the window, its signals or
 * variables in the page. The same server reached as "localhost" plays the foreign host. Requests
 * cross the channel asynchronously, so results are waited for, and where nothing should happen a
 * fixed pause or a later event stands in.
 */
#include "entapp_test_env.h"
#include "../web/desktop_handler.h"

#include "ui/apps/web_view_containter.h"
#include "win_titlebar.h"

#include "browser.h"

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

using namespace entapp_test;

// The default loopback page plus what these tests read back: head holds the last avatar answer and
// cbCalls counts how often the close callback ran. Both are set before the channel is bound, so a
// condition on them never meets an undeclared name.
QByteArray PageBody()
{
    return "<html><body><script src=\"qrc:///qtwebchannel/qwebchannel.js\"></script><script>"
           "window.cbCalls = 0; window.head = null;"
           "function onGetHeadImg(x) { window.head = x; }"
           "function closeAsked() { window.cbCalls++; }"
           "new QWebChannel(qt.webChannelTransport, function (ch) {"
           " window.ent = ch.objects.EntChannelObj; window.js = ch.objects.JsChannelObj; });"
           "</script></body></html>";
}

class WebViewContainter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No origin needs naming here: the pages member added its own when it was constructed,
        // before SetUp.
        UseTestEnterprise();
        // The source captures the fixture, so TearDown has to replace it before the fixture is
        // destroyed.
        WebAppSupport::SetAvatarDirSource([this] { return avatars.path(); });
        window = std::make_unique<CWebViewContainter>();
        window->SetReqId(QStringLiteral("req-1"));
        window->show();
        window->LoadUrl(QUrl(pages.EnterpriseUrl(QStringLiteral("/page"))));
        // Event() calls through window.ent or window.js, which exist once the channel has
        // answered; a test starting earlier would call into an undefined object.
        ASSERT_TRUE(WaitForTrue(Page(), QStringLiteral("window.ent && window.js")));
    }
    void TearDown() override
    {
        LeaveTestEnterprise();
        WebAppSupport::SetAvatarDirSource({});
    }
    QWebEnginePage* Page() const { return window->GetWebView()->page(); }
    // Sends one event from the page, through EntChannelObj or, with viaJs, JsChannelObj. It
    // returns when the script has run, which can be before the window has handled the event, so
    // callers must wait for the effect.
    void Event(const QString& name, const QString& json, bool viaJs = false)
    {
        // Cutting the first character and the last two from JsCall's text for an empty function
        // name leaves the bare argument as a script literal, so JSON full of quotes needs no
        // escaping here. The closing "; 1" gives the script a plain value to return.
        Evaluate(Page(), QStringLiteral("window.%1.HandleJsEvent(%2, %3); 1")
                             .arg(viaJs ? QStringLiteral("js") : QStringLiteral("ent"),
                                  WebAppSupport::JsCall(QString(), name).mid(1).chopped(2),
                                  WebAppSupport::JsCall(QString(), json).mid(1).chopped(2)));
    }

    // Members are destroyed in reverse order, so the window goes first, while the server and the
    // avatar folder it uses still exist.
    LoopbackPages pages{PageBody()};
    QTemporaryDir avatars;
    std::unique_ptr<CWebViewContainter> window;
};

TEST_F(WebViewContainter, BothChannelNamesReachOneObjectAndSetTheTitle)
{
    Event(QStringLiteral("setPageTitle"), QStringLiteral("{\"title\":\"first\"}"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowTitle() == QLatin1String("first"); }, kWaitMs));
    Event(QStringLiteral("setPageTitle"), QStringLiteral("{\"title\":\"Group files\"}"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowTitle() == QLatin1String("Group files"); }, kWaitMs));
    EXPECT_EQ(window->titleBar()->titleLabel()->text(), QStringLiteral("Group files"));
    // Text that does not parse empties the title; it does not leave the former one standing.
    Event(QStringLiteral("setPageTitle"), QStringLiteral("not json"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowTitle().isEmpty(); }, kWaitMs));
}

TEST_F(WebViewContainter, HeadImagesComeOnlyForIdsWithAFile)
{
    QImage picture(120, 80, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // The file is named by the bare id, so the format has to be given. The id lies above
    // 4294967296 (2^32): cut to 32 bits it would become 6 and the file would not be found.
    ASSERT_TRUE(picture.save(avatars.path() + QStringLiteral("/4294967302"), "PNG"));
    QSignalSpy scripts(window.get(), &CWebViewContainter::scriptRun);
    // An id without a file and an empty list must both stay unanswered. They are sent before the
    // request that does get an answer, so once window.head is set they have been handled too, and
    // a script count of 1 shows that they ran nothing.
    Event(QStringLiteral("getHeadImg"), QStringLiteral("{\"gids\":[4294967301]}"));
    Event(QStringLiteral("getHeadImg"), QStringLiteral("{\"gids\":[]}"));
    Event(QStringLiteral("getHeadImg"), QStringLiteral("{\"gids\":[4294967301,\"4294967302\",4294967303]}"));
    ASSERT_TRUE(WaitForTrue(Page(), QStringLiteral("window.head")));
    ASSERT_EQ(scripts.count(), 1);
    EXPECT_EQ(Evaluate(Page(), QStringLiteral("String(window.head.headImg.length)")), QStringLiteral("1"));
    EXPECT_EQ(Evaluate(Page(), QStringLiteral("window.head.headImg[0].gid")), QStringLiteral("4294967302"));
    const QImage sent = QImage::fromData(
        QByteArray::fromBase64(Evaluate(Page(), QStringLiteral("window.head.headImg[0].avatar")).toLatin1()), "PNG");
    // The 120 x 80 picture is scaled to a width of 50 with its proportions kept: 80 * 50 / 120 =
    // 33.3, which gives 33.
    EXPECT_EQ(sent.size(), QSize(50, 33));
}

// window.open and script navigations to another host never reach a page holding the channel: the
// first goes to the desktop, the second is refused. A page the client loads on another host gets no
// channel and its calls set no title and get no avatars; back on the enterprise's host it has them.
TEST_F(WebViewContainter, AnotherHostGetsNeitherTheWindowNorItsChannel)
{
    DesktopHandler desktop;
    const QString home = pages.EnterpriseUrl(QStringLiteral("/page"));
    const QString popup = pages.OtherUrl(QStringLiteral("/popup"));
    // Opened without an action of the user: refused; at the user's click: to the desktop.
    Evaluate(Page(), QStringLiteral("window.open('%1'); 1").arg(popup));
    QTest::qWait(500); // a refused open has nothing to wait for
    EXPECT_TRUE(desktop.opened.isEmpty());
    // The body holds nothing but scripts, so it is given a height for ClickElement to hit at its
    // centre. The handler clears itself, so one click opens one address.
    Evaluate(Page(), QStringLiteral("document.body.style.height = '300px'; document.body.onclick = function () {"
                                    " window.open('%1'); document.body.onclick = null; }; 1").arg(popup));
    ASSERT_TRUE(ClickElement(window->GetWebView(), QStringLiteral("body")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.opened.isEmpty(); }, kWaitMs));
    EXPECT_EQ(desktop.opened, QList<QUrl>({QUrl(popup)}));
    Evaluate(Page(), QStringLiteral("location.href = '%1'; 1").arg(pages.OtherUrl(QStringLiteral("/moved"))));
    // The title doubles as proof that the refused navigation left the page and its channel
    // working; the text is also what the foreign page must fail to change further down.
    Event(QStringLiteral("setPageTitle"), QStringLiteral("{\"title\":\"still here\"}"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowTitle() == QLatin1String("still here"); }, kWaitMs));
    EXPECT_EQ(window->GetWebView()->url(), QUrl(home));
    // The same host opens in the window itself, at a click in the frame that asks, as browsers allow.
    Evaluate(Page(), QStringLiteral("document.body.onclick = function () { window.open('%1'); }; 1")
                         .arg(pages.EnterpriseUrl(QStringLiteral("/second"))));
    ASSERT_TRUE(ClickElement(window->GetWebView(), QStringLiteral("body")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->GetWebView()->url() == QUrl(pages.EnterpriseUrl(QStringLiteral("/second"))); },
                                kWaitMs));
    // The new document has to bind the channel again, so waiting for window.ent shows that it was
    // given the transport.
    ASSERT_TRUE(WaitForTrue(Page(), QStringLiteral("window.ent")));
    EXPECT_EQ(desktop.opened.size(), 1);

    QImage picture(10, 10, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // The avatar exists this time, so the missing answer below can only come from the host and not
    // from a missing file.
    ASSERT_TRUE(picture.save(avatars.path() + QStringLiteral("/4294967302"), "PNG"));
    const QString other = pages.OtherUrl(QStringLiteral("/other"));
    window->LoadUrl(QUrl(other));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->GetWebView()->url() == QUrl(other); }, kWaitMs));
    ASSERT_TRUE(WaitForTrue(Page(), QStringLiteral("document.readyState == 'complete'")));
    // Reading an undeclared qt would throw, hence the typeof test first; either no qt at all or
    // one without a transport counts as having no channel.
    EXPECT_EQ(Evaluate(Page(), QStringLiteral("String(typeof qt == 'undefined' || !qt.webChannelTransport)")),
              QStringLiteral("true"));
    QSignalSpy scripts(window.get(), &CWebViewContainter::scriptRun);
    // The page cannot reach the channel object, so the test calls it directly. These calls are
    // made in this process without crossing the channel, so the results are checked without a
    // wait.
    window->GetChannelObj()->HandleJsEvent(QStringLiteral("setPageTitle"), QStringLiteral("{\"title\":\"sign in again\"}"));
    window->GetChannelObj()->HandleJsEvent(QStringLiteral("getHeadImg"), QStringLiteral("{\"gids\":[4294967302]}"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("still here"));
    EXPECT_EQ(scripts.count(), 0);

    window->LoadUrl(QUrl(home));
    ASSERT_TRUE(WaitForTrue(Page(), QStringLiteral("window.ent")));
    Event(QStringLiteral("setPageTitle"), QStringLiteral("{\"title\":\"back\"}"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowTitle() == QLatin1String("back"); }, kWaitMs));
}

TEST_F(WebViewContainter, CloseButtonModesAndTheOwnersCloseMode)
{
    QPushButton* button = window->titleBar()->closeButton();
    // The page's request reaches the window asynchronously, over the channel.
    const auto closeBtnMode = [&](const QString& json) {
        // The spy exists before the event is sent, so the signal cannot be missed. A failed ASSERT
        // only leaves this lambda, which is why its callers wrap it in ASSERT_NO_FATAL_FAILURE.
        QSignalSpy heard(window->GetChannelObj(), &EntAppChannelObj::onJsEvent);
        Event(QStringLiteral("setBrowserCloseBtnMode"), json);
        ASSERT_TRUE(QTest::qWaitFor([&] { return heard.count() > 0; }, kWaitMs));
    };
    // In mode 1 a click runs the named page function and the window stays open; closing is then up
    // to the page.
    ASSERT_NO_FATAL_FAILURE(closeBtnMode(QStringLiteral("{\"mode\":1,\"callBackFuncName\":\"closeAsked\"}")));
    button->click();
    ASSERT_TRUE(WaitForTrue(Page(), QStringLiteral("window.cbCalls == 1")));
    EXPECT_TRUE(window->isVisible());

    // In mode 2 a click does nothing: the window stays, and the callback named earlier is not run
    // again.
    ASSERT_NO_FATAL_FAILURE(closeBtnMode(QStringLiteral("{\"mode\":2}")));
    button->click();
    QTest::qWait(200);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Evaluate(Page(), QStringLiteral("String(window.cbCalls)")), QStringLiteral("1"));

    // A callback that is not a plain name runs nothing.
    ASSERT_NO_FATAL_FAILURE(closeBtnMode(QStringLiteral("{\"mode\":1,\"callBackFuncName\":\"x();closeAsked\"}")));
    button->click();
    QTest::qWait(200);
    EXPECT_EQ(Evaluate(Page(), QStringLiteral("String(window.cbCalls)")), QStringLiteral("1"));

    // With the owner's mode set, the click asks the owner through a signal and leaves the window
    // open.
    window->SetCloseMode(1);
    QSignalSpy confirm(window.get(), &CWebViewContainter::onUICloseNeedConfirm);
    QSignalSpy aborted(window.get(), &CWebViewContainter::onUiWebWndCloseOptAbort);
    button->click();
    EXPECT_EQ(confirm.count(), 1);
    EXPECT_TRUE(window->isVisible());

    // An event without a mode brings back the ordinary close, although SetCloseMode(1) was not
    // undone here. The abort signal carries the request id given in SetUp, and its count of 1 also
    // shows that the click that asked for confirmation sent none.
    ASSERT_NO_FATAL_FAILURE(closeBtnMode(QStringLiteral("{}")));
    button->click();
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(aborted.count(), 1);
    EXPECT_EQ(aborted.at(0).at(0).toString(), QStringLiteral("req-1"));
}

TEST_F(WebViewContainter, APageThatClosesTheBrowserDeletesTheWindowAfterOneSignal)
{
    QPointer<CWebViewContainter> guard(window.get());
    QSignalSpy aborted(guard.data(), &CWebViewContainter::onUiWebWndCloseOptAbort);
    Event(QStringLiteral("onPostCustomCloseBrowser"), QStringLiteral("{}"));
    // release() gives up the pointer without deleting, so the fixture does not delete the window a
    // second time. The guard tells when it is gone, and the spy keeps its own list, which can
    // still be read afterwards.
    window.release(); // the window deletes itself
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, kWaitMs));
    EXPECT_EQ(aborted.count(), 1);
}

TEST_F(WebViewContainter, OnlyAnEnterpriseMeetingPageInItsExactCaseGoesToTheOutsideBrowser)
{
    FakePelkin pelkin;
    // Two near misses, each wrong in one respect: this one has the enterprise's origin but other
    // capitals in the path, the next has the exact path on the other host. Both must load in the
    // window like ordinary pages.
    const QString wrongCase = pages.EnterpriseUrl(QStringLiteral("/Velmo_Meeting/meeting?meetingId=5"));
    window->LoadUrl(QUrl(wrongCase));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->GetWebView()->url() == QUrl(wrongCase); }, kWaitMs));
    const QString outside = pages.OtherUrl(QStringLiteral("/velmo_meeting/meeting?meetingId=5"));
    window->LoadUrl(QUrl(outside));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->GetWebView()->url() == QUrl(outside); }, kWaitMs));
    QTest::qWait(300);
    EXPECT_FALSE(pelkin.Ran());
    EXPECT_TRUE(window->isVisible());

    const QString meeting = pages.EnterpriseUrl(QStringLiteral("/velmo_meeting/meeting?meetingId=5"));
    window->LoadUrl(QUrl(meeting));
    const QStringList args = pelkin.WaitForArgs();
    ASSERT_EQ(args.size(), 1);
    // Address and avatar folder travel together as one argument.
    EXPECT_EQ(args.at(0), WebAppSupport::PelkinArgument(meeting, avatars.path()));
    EXPECT_EQ(args.at(0).count(QLatin1Char(',')), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, kWaitMs));
}

} // namespace

namespace {

// A picture of the web window at the scale it runs at, kept in <build>/screenshots/entapp.
TEST_F(WebViewContainter, ScreenshotOfTheWebWindow)
{
    window->setWindowTitle(QStringLiteral("Group files"));
    window->resize(650, 520);
    Evaluate(Page(), QStringLiteral("document.body.innerHTML = '<h3>Group files</h3><p>report.pdf &middot; 2 KB</p>'; 1"));
    QTest::qWait(500);
    // The variable must be set by whoever runs the tests: unset it reads as empty, and the path
    // would start at the root of the file system.
    const QString dir = qEnvironmentVariable("VELMO_TEST_BINARY_DIR") + QStringLiteral("/screenshots/entapp");
    ASSERT_TRUE(QDir().mkpath(dir));
    // The scale goes into the file name, so runs at different scales do not overwrite each other's
    // picture.
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    const QImage picture = window->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(dir + QStringLiteral("/web_window_%1.png").arg(scale)));
}

} // namespace
