// The server pages' page and the call pop-up, without a server (offscreen).
#include "desktop_handler.h"
#include "fake_ring.h"
#include "message_box_answer.h"
#include "ui/web/notify_web_page.h"

#include "browser.h"
#include "ui/web/notify_web_view.h"
#include "ui/web/web_notify_wnd.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWebChannel>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// The using declarations make the two overrides public, so a test can ask about a navigation or a
// new window directly, with the type it chooses and without the engine loading anything.
class TestPage final : public NotifyWebPage {
public:
    using NotifyWebPage::NotifyWebPage;
    using NotifyWebPage::acceptNavigationRequest;
    using NotifyWebPage::createWindow;
};

// A press of the user's on the view that shows the page: a page may then open one address outside.
void UserActs(QWebEngineView& view)
{
    // sendEvent delivers the press before it returns, so it already counts when the caller's next
    // line asks the page about a navigation. The event goes to the view itself, so the page must
    // have been set on that view first.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
}

// Gives the page a document whose origin is that of base, without a server. False means that no
// loadFinished came within 20 seconds; the flag that the signal carries is not looked at.
bool LoadHtml(QWebEnginePage* page, const QString& html, const QUrl& base)
{
    // The spy has to exist before setHtml, or a load that ends early would go unseen and the wait
    // would run to its limit.
    QSignalSpy finished(page, &QWebEnginePage::loadFinished);
    // Content the client gives a page itself, as its web windows do.
    WebPage::AllowOwnContent(page);
    page->setHtml(html, base);
    return finished.wait(20000);
}

} // namespace

// Each case puts the same request to the page three times: once before any press and twice after a
// single one. The answer must be the same each time, while the desktop may receive the address
// once at most. For the https link with external set, that gives false three times and one entry
// in opened.
TEST(NotifyWebPage, ClickedLinksLeaveForTheDesktopOnlyWhenAskedAndOnlyAsWebAddresses)
{
    using P = QWebEnginePage;
    // navigates is the expected return value of acceptNavigationRequest, and handedOver tells
    // whether the address must reach the desktop once the user has pressed. Both are false for a
    // link that is dropped altogether, such as the file address.
    struct Case {
        bool external;
        P::NavigationType type;
        const char* url;
        bool navigates;
        bool handedOver;
    };
    const Case cases[] = {
        {false, P::NavigationTypeLinkClicked, "https://im.example.test/a", true, false},
        {true, P::NavigationTypeLinkClicked, "https://im.example.test/a", false, true},
        {true, P::NavigationTypeLinkClicked, "http://im.example.test/b", false, true},
        {true, P::NavigationTypeFormSubmitted, "https://im.example.test/post", true, false},
        {true, P::NavigationTypeRedirect, "https://im.example.test/moved", true, false},
        {true, P::NavigationTypeTyped, "https://im.example.test/typed", true, false},
        {true, P::NavigationTypeReload, "https://im.example.test/a", true, false},
        // Other schemes never reach the desktop, and the page stays.
        {true, P::NavigationTypeLinkClicked, "file:///etc/passwd", false, false},
        {true, P::NavigationTypeLinkClicked, "mailto:a@example.test", false, false},
        {true, P::NavigationTypeLinkClicked, "ftp://example.test/x", false, false},
        {true, P::NavigationTypeLinkClicked, "zurizov://open?x=1", false, false},
    };
    // Page, view and recorder are new for each case, so neither a press left unused nor an address
    // already opened carries over. The view is declared after the page, which it does not own, and
    // so is destroyed before it.
    for (const Case& c : cases) {
        DesktopHandler desktop;
        TestPage page;
        QWebEngineView view;
        view.setPage(&page);
        page.SetOpenLinksExternally(c.external);
        // A link the page follows by itself leaves for nowhere; one the user clicked goes, once.
        EXPECT_EQ(page.acceptNavigationRequest(QUrl(c.url), c.type, true), c.navigates) << c.url << " " << c.type;
        EXPECT_TRUE(desktop.opened.isEmpty()) << c.url;
        UserActs(view);
        EXPECT_EQ(page.acceptNavigationRequest(QUrl(c.url), c.type, true), c.navigates) << c.url << " " << c.type;
        // The press has been used up by the request before, so this one must not add a second
        // address.
        EXPECT_EQ(page.acceptNavigationRequest(QUrl(c.url), c.type, true), c.navigates) << c.url << " " << c.type;
        // Comparing whole lists checks the number as well as the address: a link opened twice
        // would make a list of two and fail.
        EXPECT_EQ(desktop.opened, c.handedOver ? QList<QUrl>{QUrl(c.url)} : QList<QUrl>{}) << c.url;
    }
    // The page's origin limit comes first, whatever the kind of navigation.
    DesktopHandler desktop;
    // This page has no view and gets no press; the limit alone decides. The refused redirect must
    // not turn into an opening on the desktop either, which the empty list at the end shows.
    TestPage limited;
    limited.SetAllowedOrigin(QUrl("https://im.example.test/"));
    EXPECT_FALSE(limited.acceptNavigationRequest(QUrl("https://evil.test/"), P::NavigationTypeRedirect, true));
    EXPECT_TRUE(limited.acceptNavigationRequest(QUrl("https://im.example.test/x"), P::NavigationTypeRedirect, false));
    EXPECT_TRUE(desktop.opened.isEmpty());
}

// Without a limit a page keeps to its own: the client's loads, its origin; links elsewhere leave for
// the desktop, other navigations elsewhere are refused.
TEST(NotifyWebPage, WithoutALimitThePageKeepsToItsOwnOrigin)
{
    using P = QWebEnginePage;
    // The recorder takes over the desktop's handlers before any page exists, so no link in this
    // test can start a real browser.
    DesktopHandler desktop;
    TestPage page;
    QWebEngineView view;
    view.setPage(&page);
    ASSERT_TRUE(LoadHtml(&page, "<p>one</p>", QUrl("https://im.example.test/one")));
    EXPECT_TRUE(page.acceptNavigationRequest(QUrl("https://im.example.test/two"), P::NavigationTypeRedirect, true));
    // A typed address counts as the client's own load and passes even elsewhere. The call only
    // asks and loads nothing, so the page stays on /one and the next lines are still measured
    // against im.example.test.
    EXPECT_TRUE(page.acceptNavigationRequest(QUrl("https://evil.test/typed"), P::NavigationTypeTyped, true));
    EXPECT_FALSE(page.acceptNavigationRequest(QUrl("https://evil.test/moved"), P::NavigationTypeRedirect, true));
    EXPECT_FALSE(page.acceptNavigationRequest(QUrl("https://evil.test/post"), P::NavigationTypeFormSubmitted, true));
    // The port is part of the origin: 8443 is not the default 443 of https, so the same host is
    // refused here.
    EXPECT_FALSE(page.acceptNavigationRequest(QUrl("https://im.example.test:8443/port"), P::NavigationTypeOther, true));
    EXPECT_TRUE(desktop.opened.isEmpty());
    // Without this press the link below would be refused in the same way but would not reach the
    // desktop. The press comes after the check that nothing was opened so far.
    UserActs(view);
    EXPECT_FALSE(page.acceptNavigationRequest(QUrl("https://evil.test/link"), P::NavigationTypeLinkClicked, true));
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl("https://evil.test/link")});
}

// FirstUrl stays empty until the first createWindow, which stores the address the page has at that
// moment. Later calls leave it alone: first is on /three at its second request and still reports
// /one.
TEST(NotifyWebPage, NewWindowsOpenInThePageWhichKeepsItsOwnFirstUrl)
{
    TestPage first;
    TestPage second;
    ASSERT_TRUE(LoadHtml(&first, "<p>one</p>", QUrl("https://im.example.test/one")));
    ASSERT_TRUE(LoadHtml(&second, "<p>two</p>", QUrl("https://im.example.test/two")));
    EXPECT_TRUE(first.FirstUrl().isEmpty());
    // The request gets a page of its own that takes the target; the page itself is never handed over.
    QWebEnginePage* taker = first.createWindow(QWebEnginePage::WebBrowserTab);
    EXPECT_NE(taker, nullptr);
    EXPECT_NE(taker, &first);
    EXPECT_EQ(first.FirstUrl(), QUrl("https://im.example.test/one"));
    // A dialog is handled like a tab: it gets another page, and the address of the asking page is
    // stored.
    EXPECT_NE(second.createWindow(QWebEnginePage::WebDialog), &second);
    EXPECT_EQ(second.FirstUrl(), QUrl("https://im.example.test/two"));
    // A later request keeps the first URL.
    ASSERT_TRUE(LoadHtml(&first, "<p>three</p>", QUrl("https://im.example.test/three")));
    // The return value does not matter here; the call is made for its effect on FirstUrl, now that
    // the page shows another address.
    first.createWindow(QWebEnginePage::WebBrowserWindow);
    EXPECT_EQ(first.FirstUrl(), QUrl("https://im.example.test/one"));

    // The hovered link is followed (it is logged, never loaded in place of the target).
    emit first.linkHovered(QStringLiteral("https://im.example.test/hover me"));
    // The signal carries plain text with a space in it, and the page keeps it as a QUrl, where the
    // space is written %20.
    EXPECT_EQ(first.HoveredUrl(), QUrl("https://im.example.test/hover%20me"));

    // A page kept on one origin opens no windows at all.
    TestPage limited;
    limited.SetAllowedOrigin(QUrl("qrc:/login/index.html"));
    EXPECT_EQ(limited.createWindow(QWebEnginePage::WebBrowserTab), nullptr);
}

// The enterprise origins and the answers given are static and shared by all pages. The test
// therefore clears the answers before it starts and both at its end, or its result would depend on
// which tests ran before it.
TEST(NotifyWebPage, OnlyEnterpriseOriginsMayAskForCaptureAndTheUserIsAskedOncePerOrigin)
{
    NotifyWebPage::ForgetPermissionAnswers();
    NotifyWebPage::SetEnterpriseOrigins({QUrl("https://im.example.test:8443/"), QUrl("https://meet.example.test/")});
    // Scheme, host and port must all match, with the default port filled in and the case of the
    // host ignored. So meet.example.test:443 equals the entry without a port, while
    // im.example.test without one means 443 and misses the entry for 8443.
    EXPECT_TRUE(NotifyWebPage::IsEnterpriseOrigin(QUrl("https://IM.example.test:8443")));
    EXPECT_TRUE(NotifyWebPage::IsEnterpriseOrigin(QUrl("https://meet.example.test:443")));
    EXPECT_FALSE(NotifyWebPage::IsEnterpriseOrigin(QUrl("http://meet.example.test")));
    EXPECT_FALSE(NotifyWebPage::IsEnterpriseOrigin(QUrl("https://im.example.test")));
    EXPECT_FALSE(NotifyWebPage::IsEnterpriseOrigin(QUrl("https://evil.test")));

    QWebEngineView view;
    auto* page = new NotifyWebPage(&view);
    view.setPage(page);
    {
        // Refused without a question: other origins, and features other than capture.
        MessageBoxAnswer answer(QDialogButtonBox::Yes);
        // Emitting the page's signal by hand stands for a script's request, so no camera or
        // microphone is needed.
        emit page->featurePermissionRequested(QUrl("https://evil.test"), QWebEnginePage::MediaVideoCapture);
        emit page->featurePermissionRequested(QUrl("https://meet.example.test"), QWebEnginePage::Geolocation);
        emit page->featurePermissionRequested(QUrl("https://meet.example.test"), QWebEnginePage::Notifications);
        // A box might be opened later from the event loop, so the loop runs for a moment before
        // the test concludes that nobody was asked.
        QTest::qWait(100);
        EXPECT_FALSE(answer.asked);
    }
    {
        // A new MessageBoxAnswer for each block keeps a question seen in one from counting in the
        // next.
        MessageBoxAnswer answer(QDialogButtonBox::Yes);
        emit page->featurePermissionRequested(QUrl("https://meet.example.test"), QWebEnginePage::MediaAudioVideoCapture);
        // There is no wait before this check: the question has to be asked, and answered, while
        // the signal is being emitted.
        EXPECT_TRUE(answer.asked);
        EXPECT_EQ(answer.title, QStringLiteral("Permission Request"));
        EXPECT_TRUE(answer.text.contains(QStringLiteral("meet.example.test"))) << answer.text.toStdString();
    }
    {
        // Once answered, the origin is not asked again, on this page or another.
        MessageBoxAnswer answer(QDialogButtonBox::No);
        // The second page has never asked for anything, so its silence shows that the answer is
        // kept per origin and not per page. The feature differs too: one answer covers screen,
        // camera and microphone.
        NotifyWebPage other;
        emit page->featurePermissionRequested(QUrl("https://meet.example.test"), QWebEnginePage::DesktopVideoCapture);
        emit other.featurePermissionRequested(QUrl("https://meet.example.test"), QWebEnginePage::MediaAudioCapture);
        QTest::qWait(100);
        EXPECT_FALSE(answer.asked);
        // The other origin is asked on its own.
        emit other.featurePermissionRequested(QUrl("https://im.example.test:8443"), QWebEnginePage::MediaAudioCapture);
        EXPECT_TRUE(answer.asked);
    }
    NotifyWebPage::SetEnterpriseOrigins({});
    NotifyWebPage::ForgetPermissionAnswers();
}

TEST(NotifyWebPage, CertificatesChainToTheConfiguredCaOrNothing)
{
    // No chain, no CA file: nothing is waved through.
    EXPECT_FALSE(NotifyWebPage::ChainTrustedBy({}, "127.0.0.1", NotifyWebPage::CaBundlePath()));
    // The setter takes the path as it is, even if no such file exists.
    NotifyWebPage::SetCaBundlePath(QStringLiteral("/nonexistent/ca.crt"));
    EXPECT_EQ(NotifyWebPage::CaBundlePath(), QStringLiteral("/nonexistent/ca.crt"));
    // An empty path brings back the default, a bundle beside the executable. The check below also
    // leaves the static path as other tests expect it.
    NotifyWebPage::SetCaBundlePath({});
    EXPECT_EQ(NotifyWebPage::CaBundlePath(), QCoreApplication::applicationDirPath() + "/ca-bundle.crt");
}

// Event names are compared exactly. A capital O or a trailing space makes an unknown name, which
// is dropped without a signal; the payload of a known name is passed on as the text it came in,
// not parsed.
TEST(CallRingChannelObj, EachPageEventReachesItsSignalAndNothingElseDoes)
{
    CallRingChannelObj channel;
    QSignalSpy open(&channel, &CallRingChannelObj::openUrlWithPelkin);
    QSignalSpy close(&channel, &CallRingChannelObj::closePelkin);
    channel.HandleJsEvent("webReady", "{}");
    channel.HandleJsEvent("OpenUrlWithPelkin", "{}");
    channel.HandleJsEvent("closePelkin ", "{}");
    channel.HandleJsEvent("", "{}");
    // The sum covers both signals at once: after the four unknown names neither may have fired.
    EXPECT_EQ(open.count() + close.count(), 0);
    channel.HandleJsEvent("openUrlWithPelkin", R"({"url":"https://x/"})");
    channel.HandleJsEvent("closePelkin", R"({"meetingId":"m1"})");
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0).at(0).toString(), QStringLiteral(R"({"url":"https://x/"})"));
    ASSERT_EQ(close.count(), 1);
    EXPECT_EQ(close.at(0).at(0).toString(), QStringLiteral(R"({"meetingId":"m1"})"));
}

TEST(WebNofityWnd, IsAToolWindowAboveTheOthersWithItsChannelAndLeavesHighDpiPixmapsOn)
{
    // Switched off first, so that finding it on at the end proves that the window's life turned it
    // on. The flag belongs to the whole application, not to one window.
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, false);
    {
        WebNofityWnd wnd;
        EXPECT_TRUE(wnd.windowFlags() & Qt::Tool);
        EXPECT_TRUE(wnd.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(wnd.testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_EQ(wnd.focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(wnd.size(), QSize(302, 232));
        EXPECT_EQ(wnd.WebView()->contextMenuPolicy(), Qt::NoContextMenu);
        // ASSERT and not EXPECT, because the lines below rely on the page being the one the window
        // is meant to create.
        ASSERT_NE(qobject_cast<NotifyWebPage*>(wnd.WebView()->page()), nullptr);
        EXPECT_EQ(wnd.WebView()->page()->backgroundColor(), QColor(33, 33, 33));
        QWebChannel* channel = wnd.WebView()->page()->webChannel();
        ASSERT_NE(channel, nullptr);
        // Page scripts find the channel object under this name, so changing it would cut the
        // server's pages off from the client.
        EXPECT_EQ(channel->registeredObjects().value("core"), wnd.Channel());
        // Nothing has been loaded yet, and a window without a loaded page has no ring.
        EXPECT_EQ(wnd.RingPlayer(), nullptr);

        QSignalSpy open(&wnd, &WebNofityWnd::openUrlWithPelkin);
        // Called as the page would call it; the window must pass the channel's signal on as its
        // own, once.
        wnd.Channel()->HandleJsEvent("openUrlWithPelkin", "{}");
        EXPECT_EQ(open.count(), 1);
    }
    // Checked after the block has destroyed the window, so the setting has to outlast it.
    EXPECT_TRUE(QApplication::testAttribute(Qt::AA_UseHighDpiPixmaps));
}

// The rings are told apart by the order in which they were made: number 0 is the backend of the
// shared player, number 1 the ring of the first good load and number 2 that of the reload.
// Anything that makes another FakeRing in between shifts these numbers.
TEST(WebNofityWnd, RingsOnlyAfterALoadAndOneRingAtATimeUntilClosed)
{
    FakeRing::Made().clear();
    WebNofityWnd::SetRingFactory([] { return std::make_unique<FakeRing>(); });
    AudioPlayer::GetInstance()->SetBackend(std::make_unique<FakeRing>());
    // The shared player is set playing so that closing the window has something to silence.
    AudioPlayer::GetInstance()->Play(QStringLiteral("qrc:/voice/msgvm~3.wav"), false);
    {
        WebNofityWnd wnd;
        // The slot is called by name through the meta-object system, which lets the test report a
        // failed or a good load without a page. A renamed slot would still compile here and simply
        // not be called.
        QMetaObject::invokeMethod(&wnd, "_loadFinished", Q_ARG(bool, false));
        EXPECT_EQ(wnd.RingPlayer(), nullptr);
        QMetaObject::invokeMethod(&wnd, "_loadFinished", Q_ARG(bool, true));
        // Two in all: the shared player's backend and one ring, so the failed load made none.
        ASSERT_EQ(FakeRing::Made().size(), 2);
        QPointer<FakeRing> ring = FakeRing::Made().at(1);
        ASSERT_EQ(wnd.RingPlayer(), ring.data());
        EXPECT_TRUE(ring->IsPlaying());
        EXPECT_EQ(ring->Media(), QUrl("qrc:/voice/voipvm~3.wav"));
        EXPECT_TRUE(ring->loop);
        EXPECT_EQ(ring->volume, 50);
        // The fake accepts any address, so the sound is looked up separately to show that it
        // really is in the program's resources.
        EXPECT_TRUE(QFile::exists(":/voice/voipvm~3.wav"));

        // A reload replaces the ring: the first one stops and goes.
        QMetaObject::invokeMethod(&wnd, "_loadFinished", Q_ARG(bool, true));
        QPointer<FakeRing> second = FakeRing::Made().at(2);
        EXPECT_EQ(wnd.RingPlayer(), second.data());
        // The old ring is deleted through a deferred delete event, and no event loop runs here.
        // Sending those events by hand makes the deletion happen now, and the QPointer then turns
        // null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(ring.isNull());

        // Closing silences both the ring and the shared player.
        wnd.show();
        wnd.close();
        EXPECT_EQ(wnd.RingPlayer(), nullptr);
        EXPECT_FALSE(AudioPlayer::GetInstance()->GetPlayingFile().size() > 0);
        // Ring 0 belongs to the shared player and is only stopped, not deleted, so it can still be
        // asked.
        EXPECT_FALSE(FakeRing::Made().at(0)->IsPlaying());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(second.isNull());
    }
    // The factory is static and would otherwise go on supplying fake rings to windows made by
    // later tests.
    WebNofityWnd::SetRingFactory({});
}
