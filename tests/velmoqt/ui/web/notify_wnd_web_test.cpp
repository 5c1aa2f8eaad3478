// The call pop-up and the server pages' page with the fake enterprise's pages over TLS (Xvfb).
// Pictures of the pop-up are kept in <build>/screenshots/web.
#include "fake_ring.h"
#include "fake_server.h"
#include "ui/web/notify_web_page.h"
#include "ui/web/notify_web_view.h"
#include "ui/web/web_notify_wnd.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// The upper limit for a wait on a page; a wait ends as soon as its signal or condition arrives.
constexpr int kWaitMs = 20000;

// runJavaScript answers later through a callback, so the event loop is run until the answer is
// there. After 10 seconds without one the result is an invalid QVariant, which reads as an empty
// string, false or an empty list and so fails the caller's check.
QVariant Eval(QWebEnginePage* page, const QString& script)
{
    bool done = false;
    QVariant result;
    page->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    static_cast<void>(QTest::qWaitFor([&] { return done; }, 10000));
    return result;
}

// The certificate chain a server presents on port.
QList<QSslCertificate> PeerChain(quint16 port)
{
    QSslSocket socket;
    // Verification is off so that the handshake completes for a test certificate too; the chain is
    // what is wanted here, and the tests judge it themselves.
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    // If the handshake fails the returned chain is empty, which the caller has to check.
    socket.waitForEncrypted(10000);
    return socket.peerCertificateChain();
}

// One server serves the whole suite, because starting a process for each test would be slow. The
// CA path set along with it is static in NotifyWebPage, so a test that changes it must put the
// suite's CA back before it ends.
class NotifyWndWeb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_server = new velmo::test::FakeServer;
        ASSERT_TRUE(s_server->Start(QStringLiteral("https_server.py"))) << s_server->StandardError().toStdString();
        // Set only once the server has started; a failed ASSERT above leaves this function before
        // it.
        NotifyWebPage::SetCaBundlePath(s_server->CaFile());
    }
    static void TearDownTestSuite()
    {
        NotifyWebPage::SetCaBundlePath({});
        delete s_server;
        s_server = nullptr;
    }

    // port is the server's name for a listener, such as "https" or "wrong_host", and is turned
    // into its number here. The path is filled in last, so a percent escape in it cannot be taken
    // for a place marker by a later arg call.
    static QUrl Page(const QString& port, const QString& pathAndQuery)
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(s_server->Port(port)).arg(pathAndQuery));
    }

    static velmo::test::FakeServer* s_server;
};

velmo::test::FakeServer* NotifyWndWeb::s_server = nullptr;

} // namespace

TEST_F(NotifyWndWeb, OnlyChainsEndingInTheConfiguredCaForTheRightHostPass)
{
    const QList<QSslCertificate> good = PeerChain(s_server->Port(QStringLiteral("https")));
    const QList<QSslCertificate> misnamed = PeerChain(s_server->Port(QStringLiteral("wrong_host")));
    // Both chains must really have arrived: an empty one could be refused for that alone, and the
    // refusing cases would then prove nothing.
    ASSERT_FALSE(good.isEmpty());
    ASSERT_FALSE(misnamed.isEmpty());
    struct Case {
        // A pointer, so that the failure message below can tell by address which chain was used.
        const QList<QSslCertificate>* chain;
        const char* host;
        bool otherCa;
        bool trusted;
    };
    const Case cases[] = {
        {&good, "127.0.0.1", false, true},
        {&good, "localhost", false, true},
        {&good, "127.0.0.2", false, false},
        {&good, "evil.test", false, false},
        {&good, "127.0.0.1", true, false},
        {&misnamed, "127.0.0.1", false, false},
        {&misnamed, "localhost", false, false},
    };
    for (const Case& c : cases) {
        const QString ca = c.otherCa ? s_server->OtherCaFile() : s_server->CaFile();
        EXPECT_EQ(NotifyWebPage::ChainTrustedBy(*c.chain, QLatin1String(c.host), ca), c.trusted)
            << c.host << (c.otherCa ? " other CA" : "") << (c.chain == &misnamed ? " wrong_host" : "");
    }
}

TEST_F(NotifyWndWeb, AServerPageLoadsWithTheTestCaAndNotWithAWrongHostCertificate)
{
    QWebEngineView view;
    view.setPage(new NotifyWebPage(&view));
    QSignalSpy finished(&view, &QWebEngineView::loadFinished);
    view.load(Page("https", "/velmo_meeting/details"));
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    // The text shows that the server's page was loaded and not some error page.
    EXPECT_EQ(Eval(view.page(), "document.body.textContent").toString(), QStringLiteral("meeting details"));

    // Emptied so that at(0) is the result of the next load and not of the one before.
    finished.clear();
    view.load(Page("wrong_host", "/velmo_meeting/details"));
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_FALSE(finished.at(0).at(0).toBool());

    // Another CA configured: the right host is refused too (a profile of its own, since the
    // engine remembers a certificate it was once told to take).
    NotifyWebPage::SetCaBundlePath(s_server->OtherCaFile());
    // Declared before the view so that it is destroyed after it: the page belongs to the view, and
    // a profile must outlive its pages.
    QWebEngineProfile profile;
    QWebEngineView other;
    other.setPage(new NotifyWebPage(&profile, &other));
    QSignalSpy otherFinished(&other, &QWebEngineView::loadFinished);
    other.load(Page("https", "/velmo_meeting/details?again=1"));
    ASSERT_TRUE(otherFinished.wait(kWaitMs));
    EXPECT_FALSE(otherFinished.at(0).at(0).toBool());
    NotifyWebPage::SetCaBundlePath(s_server->CaFile());
}

// The window is followed through a whole call: load, ring, join and decline. Join reports the
// meeting and leaves the window open, while decline closes it and ends the ring.
TEST_F(NotifyWndWeb, TheCallWindowRingsHandsOverJoinAndClosesSilentlyOnDecline)
{
    FakeRing::Made().clear();
    WebNofityWnd::SetRingFactory([] { return std::make_unique<FakeRing>(); });
    auto* wnd = new WebNofityWnd;
    // Turns null if the window is deleted on closing. Deleting a null pointer does nothing, so the
    // delete at the end is right in both cases.
    QPointer<WebNofityWnd> guard(wnd);
    QSignalSpy loaded(wnd->WebView(), &QWebEngineView::loadFinished);
    QSignalSpy open(wnd, &WebNofityWnd::openUrlWithPelkin);
    QSignalSpy closed(wnd, &WebNofityWnd::closePelkin);
    // Decoded, the id is m</script>1 and the caller is Ann <b>Lee</b>. The page must show such
    // markup as plain text, which the textContent check below confirms with the tags still in it.
    wnd->LoadUrl(Page("https", "/velmo_meeting/ring?meetingId=m%3C%2Fscript%3E1&caller=Ann%20%3Cb%3ELee%3C%2Fb%3E"));
    wnd->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wnd));
    ASSERT_TRUE(loaded.wait(kWaitMs));
    ASSERT_TRUE(loaded.at(0).at(0).toBool());
    EXPECT_FALSE(wnd->WebView()->page()->settings()->testAttribute(QWebEngineSettings::ShowScrollBars));
    ASSERT_EQ(FakeRing::Made().size(), 1);
    QPointer<FakeRing> ring = FakeRing::Made().at(0);
    EXPECT_TRUE(ring->IsPlaying());
    EXPECT_EQ(wnd->RingPlayer(), ring.data());
    // The end of the load does not mean that the web channel is connected. The page's core is null
    // until then, and a click on join or decline would have no one to report to.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Eval(wnd->WebView()->page(), "core !== null").toBool(); }, kWaitMs));
    EXPECT_EQ(Eval(wnd->WebView()->page(), "document.getElementById('caller').textContent").toString(),
              QStringLiteral("Ann <b>Lee</b>"));

    const QString dir = qEnvironmentVariable("VELMO_TEST_BINARY_DIR", QDir::currentPath()) + "/screenshots/web";
    QDir().mkpath(dir);
    // Gives the engine time to paint, since a loaded page need not be on the screen yet.
    QTest::qWait(200);
    // The scale is part of the file name, so runs with different factors keep separate pictures.
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
    EXPECT_TRUE(wnd->grab().save(dir + "/call_window_" + scale + ".png"));

    // The hit test finds the details link under its own centre.
    const QVariantList rect =
        Eval(wnd->WebView()->page(),
             "(function(){var r=document.getElementById('details').getBoundingClientRect();"
             "return [r.left + r.width / 2, r.top + r.height / 2];})()")
            .toList();
    ASSERT_EQ(rect.size(), 2);
    // The answer is read on the next line, so HitTest has to have it by the time it returns.
    wnd->WebView()->HitTest(QPoint(int(rect.at(0).toDouble()), int(rect.at(1).toDouble())));
    EXPECT_EQ(wnd->WebView()->LastHitTest().tagName, QStringLiteral("a"));
    EXPECT_EQ(wnd->WebView()->LastHitTest().linkUrl, Page("https", "/velmo_meeting/details"));
    EXPECT_EQ(wnd->WebView()->LastHitTest().linkTitle, QStringLiteral("Details"));

    Eval(wnd->WebView()->page(), "document.getElementById('join').click()");
    ASSERT_TRUE(QTest::qWaitFor([&] { return open.count() == 1; }, kWaitMs));
    // The event carries JSON whose url is in Base64. Once decoded it must be the meeting's address
    // with the id still percent-encoded, just as it came in.
    const QJsonObject join = QJsonDocument::fromJson(open.at(0).at(0).toString().toUtf8()).object();
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(join.value("url").toString().toLatin1())),
              Page("https", "/velmo_meeting/meeting?meetingId=m%3C%2Fscript%3E1").toString());
    EXPECT_TRUE(wnd->isVisible());

    Eval(wnd->WebView()->page(), "document.getElementById('decline').click()");
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, kWaitMs));
    EXPECT_FALSE(wnd->isVisible());
    EXPECT_EQ(wnd->RingPlayer(), nullptr);
    // The window lets go of the ring at once, but the object itself goes a little later, when the
    // event loop runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ring.isNull(); }, 2000));
    delete guard.data();
    WebNofityWnd::SetRingFactory({});
}

// The certificate does not fit the host, so the load ends with false. The empty list shows that no
// ring was even made, not merely that none is playing.
TEST_F(NotifyWndWeb, ACallPageThatFailsNeverRings)
{
    FakeRing::Made().clear();
    WebNofityWnd::SetRingFactory([] { return std::make_unique<FakeRing>(); });
    {
        WebNofityWnd wnd;
        QSignalSpy loaded(wnd.WebView(), &QWebEngineView::loadFinished);
        wnd.LoadUrl(Page("wrong_host", "/velmo_meeting/ring?meetingId=1"));
        ASSERT_TRUE(loaded.wait(kWaitMs));
        EXPECT_FALSE(loaded.at(0).at(0).toBool());
        EXPECT_EQ(wnd.RingPlayer(), nullptr);
        EXPECT_TRUE(FakeRing::Made().isEmpty());
    }
    WebNofityWnd::SetRingFactory({});
}
