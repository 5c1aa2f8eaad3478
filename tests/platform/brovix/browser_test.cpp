/*
 * Drives the embedded browser with real pages from a small local server and checks who may use
 * what. The first group follows a page from document to document: the script channel and the
 * user's click belong to the document shown, and both are withheld once another takes its place.
 * The next tests cover script calls queued until a page has loaded, and page events turned into
 * signals, directly or through a page's relay. The rest covers tabs, windows and file removal. The
 * page rule, the desktop opener and the browser instance are shared by the whole process, so tests
 * that set a rule or an opener put it back.
 */
#include "browser.h"
#include "page_calls.h"
#include "qztools.h"
#include "../../velmoqt/ui/web/desktop_handler.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebChannel>

#include <gtest/gtest.h>

#include <memory>

namespace {

// An upper limit in milliseconds, not a delay: the waits return as soon as their condition holds,
// so a generous value costs time only when a test fails.
constexpr int kWaitMs = 20000;

// Serves every path with one page on 127.0.0.1 (the allowed host here) and "localhost" (another).
class Pages {
public:
    Pages()
    {
        // No port is given, so the system picks a free one and test runs side by side do not
        // collide. The addresses below therefore have to ask the server for its port.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // Several connections may be pending when the signal arrives, so the queue is emptied
            // each time.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // The socket is also the context object, so the connection ends with it. The
                // server is the parent of its sockets and deletes them along with itself.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // The fixed height gives the body an area large enough for the mouse clicks at
                    // 50, 50 to hit it.
                    const QByteArray body = "<html><body style='height:400px'><p>page</p></body></html>";
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes only after the pending bytes are written, so the answer is not cut
                    // short.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl Allowed(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path)); }
    QUrl Other(const QString& path) const { return QUrl(QStringLiteral("http://localhost:%1%2").arg(m_server.serverPort()).arg(path)); }

private:
    QTcpServer m_server;
};

// Makes the asynchronous script call look synchronous by running the event loop until the answer
// comes. A script that gives no answer in time yields an empty string, which the comparisons of
// the callers then treat as a failure.
QString Evaluate(QWebEnginePage* page, const QString& script)
{
    // Held by shared pointer because the callback may still run after the wait has given up and
    // this function has returned.
    auto answer = std::make_shared<std::pair<bool, QString>>();
    page->runJavaScript(script, [answer](const QVariant& value) { *answer = {true, value.toString()}; });
    static_cast<void>(QTest::qWaitFor([&] { return answer->first; }, kWaitMs));
    return answer->second;
}

bool Show(QWebEnginePage* page, const QUrl& url)
{
    // Has to come before load, so that the page is made ready for the new address before any of
    // its document runs.
    static_cast<void>(WebPage::PrepareLoad(page, url));
    page->load(url);
    // Both conditions are needed: the old document may still answer "complete" while the new one
    // loads, and the address changes before the new document is finished.
    return QTest::qWaitFor([&] { return page->url() == url && Evaluate(page, QStringLiteral("document.readyState")) == "complete"; },
                           kWaitMs);
}

bool HasTransport(QWebEnginePage* page)
{
    // typeof can be asked of a name that does not exist, where a plain use of qt would throw.
    // String() makes the answer text, which Evaluate can compare.
    return Evaluate(page, QStringLiteral("String(typeof qt != 'undefined' && !!qt.webChannelTransport)")) == "true";
}

// A shown view whose page holds a channel, as the workbench's tabs do.
struct BoundView {
    // The view has to be shown and have a size, or the mouse clicks of the tests would have
    // nothing to land on.
    BoundView()
    {
        view.resize(400, 300);
        view.show();
        EntAppChannelObj::BindPage(view.page(), &shared);
    }
    WebView view;
    // Declared after the view, so it is destroyed first, while the page it was bound to still
    // exists.
    EntAppChannelObj shared;
};

// The rule of these tests: pages of 127.0.0.1 may call; the desktop opener is the desktop's
// handler itself (the client puts its one hand-off there).
class AllowedHostRule : public ::testing::Test {
protected:
    // The rule looks only at the host. Both names lead to the same server, so an allowed and a
    // refused page differ in nothing but their address.
    void SetUp() override
    {
        EntAppChannelObj::SetPageRule([](const QUrl& url) { return url.host() == QLatin1String("127.0.0.1"); });
        WebPage::SetDesktopOpener([](QWebEnginePage*, const QUrl& url) { return QDesktopServices::openUrl(url); });
    }
    // Rule and opener are static and would otherwise stay in force for the tests that follow,
    // whose pages have other addresses.
    void TearDown() override
    {
        EntAppChannelObj::SetPageRule({});
        WebPage::SetDesktopOpener({});
    }
    Pages pages;
};

// Binding a page that shows a document the rule refuses gives that document nothing; the page gets
// its channel with the next document the rule allows, and loses it again on the way out.
TEST_F(AllowedHostRule, AChannelBoundToAForeignDocumentWaitsForAnAllowedOne)
{
    WebView view;
    QWebEnginePage* page = view.page();
    // The foreign page must be on show before the channel is bound; that order is the case under
    // test.
    ASSERT_TRUE(Show(page, pages.Other(QStringLiteral("/foreign"))));
    EntAppChannelObj shared;
    QWebChannel* channel = EntAppChannelObj::BindPage(page, &shared);
    ASSERT_NE(channel, nullptr);
    // The channel exists and is remembered for the page, which ChannelOf shows, but it is not
    // installed, so scripts have no transport to reach it.
    EXPECT_EQ(page->webChannel(), nullptr);
    EXPECT_EQ(WebPage::ChannelOf(page), channel);
    EXPECT_FALSE(HasTransport(page));
    // Bound again (a tab chosen again): still nothing for the foreign document.
    EXPECT_EQ(EntAppChannelObj::BindPage(page, &shared), channel);
    EXPECT_EQ(page->webChannel(), nullptr);
    EXPECT_FALSE(HasTransport(page));

    ASSERT_TRUE(Show(page, pages.Allowed(QStringLiteral("/own"))));
    // No second BindPage was made: the load of an allowed document alone installs the channel kept
    // from before.
    EXPECT_EQ(page->webChannel(), channel);
    EXPECT_TRUE(HasTransport(page));
    // The page takes itself elsewhere: the channel goes before the new document runs.
    Evaluate(page, QStringLiteral("location.href = '%1'; 1").arg(pages.Other(QStringLiteral("/away")).toString()));
    // The script moved the page by itself, without Show and its PrepareLoad, so the channel must
    // also be taken away on navigations the client did not start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->url() == pages.Other(QStringLiteral("/away")); }, kWaitMs));
    EXPECT_EQ(page->webChannel(), nullptr);
    EXPECT_FALSE(HasTransport(page));
}

// A document is the same for changes inside it and another one for every navigation and reload.
TEST_F(AllowedHostRule, ADocumentKeepsItsNumberOnlyForChangesInsideIt)
{
    WebView view;
    QWebEnginePage* page = view.page();
    ASSERT_TRUE(Show(page, pages.Allowed(QStringLiteral("/one"))));
    // A snapshot of the document on show now. IsShown later tells whether the page still holds
    // that same document.
    const PageDocument first = PageDocument::Of(page);
    EXPECT_TRUE(first.IsShown());
    EXPECT_EQ(first.url, pages.Allowed(QStringLiteral("/one")));
    // Setting the hash and pushState change the address without loading anything, so scripts keep
    // running in the same document. Comparing addresses would wrongly call it a new one.
    Evaluate(page, QStringLiteral("location.hash = 'x'; history.pushState({}, '', '/two'); 1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->url().path() == QLatin1String("/two"); }, kWaitMs));
    EXPECT_TRUE(first.IsShown());

    ASSERT_TRUE(Show(page, pages.Allowed(QStringLiteral("/three"))));
    EXPECT_FALSE(first.IsShown());
    const PageDocument third = PageDocument::Of(page);
    // The spy is set up before the reload so that the signal cannot be missed.
    QSignalSpy reloaded(page, &QWebEnginePage::loadFinished);
    page->triggerAction(QWebEnginePage::Reload);
    ASSERT_TRUE(reloaded.wait(kWaitMs));
    // The reverse case: after a reload the address is the same but the document is new, so the old
    // snapshot no longer counts.
    EXPECT_FALSE(third.IsShown());
    EXPECT_FALSE(PageDocument::Of(nullptr).IsShown());
}

// As browsers block pop-ups: a page reaches the desktop's browser once per action of the user.
TEST_F(AllowedHostRule, APageOpensTheDesktopsBrowserOnlyOnAnActionOfTheUser)
{
    DesktopHandler desktop;
    BoundView bound;
    WebView& view = bound.view;
    QWebEnginePage* page = view.page();
    ASSERT_TRUE(Show(page, pages.Allowed(QStringLiteral("/opener"))));
    const QString foreign = pages.Other(QStringLiteral("/elsewhere")).toString();
    // Three window.open calls and, below, a scripted link click: the two ways a script can ask for
    // a window with no user behind it. A click made by a.click() does not count as the user's.
    Evaluate(page, QStringLiteral("for (var i = 0; i < 3; ++i) { window.open('%1'); } 1").arg(foreign));
    Evaluate(page, QStringLiteral("var a = document.createElement('a'); a.href = '%1'; document.body.appendChild(a); a.click(); 1").arg(foreign));
    QTest::qWait(1000); // the refused opens have nothing to wait for
    EXPECT_TRUE(desktop.opened.isEmpty());

    // A click of the user that opens two windows: one reaches the desktop.
    Evaluate(page, QStringLiteral("document.body.onclick = function () { window.open('%1'); window.open('%1'); }; 1").arg(foreign));
    // The web view hands its input to an inner widget, which it names as focus proxy once that
    // exists. Mouse events sent to the view itself would not reach the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.focusProxy() != nullptr; }, kWaitMs));
    QTest::mouseClick(view.focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.opened.isEmpty(); }, kWaitMs));
    // The first opening ends the wait above. This pause gives the second window.open time to
    // arrive, or the count of 1 would pass without having tested anything.
    QTest::qWait(500);
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened.at(0), QUrl(foreign));
}

// The user's click belongs to the document that received it: once that document moves the page
// elsewhere, the next document cannot spend it, however soon it asks.
TEST_F(AllowedHostRule, AClickIsNotLentToTheDocumentThePageMovesTo)
{
    DesktopHandler desktop;
    BoundView bound;
    WebView& view = bound.view;
    QWebEnginePage* page = view.page();
    ASSERT_TRUE(Show(page, pages.Allowed(QStringLiteral("/mover"))));
    const QUrl foreign = pages.Other(QStringLiteral("/borrower"));
    // The handler spends the click on a navigation and opens nothing, so the click is still
    // unspent when the next document arrives.
    Evaluate(page,
             QStringLiteral("document.body.onclick = function () { location.href = '%1'; }; 1").arg(foreign.toString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.focusProxy() != nullptr; }, kWaitMs));
    QTest::mouseClick(view.focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page->url() == foreign && Evaluate(page, QStringLiteral("document.readyState")) == "complete"; },
        kWaitMs));
    // The new document tries both ways at once, as soon as it is complete, while the click is
    // still recent.
    const QString elsewhere = pages.Other(QStringLiteral("/elsewhere")).toString();
    Evaluate(page, QStringLiteral("window.open('%1'); var a = document.createElement('a'); a.href = '%1';"
                                  " document.body.appendChild(a); a.click(); 1").arg(elsewhere));
    QTest::qWait(1000); // the refused opens have nothing to wait for
    EXPECT_TRUE(desktop.opened.isEmpty()) << desktop.opened.value(0).toString().toStdString();
    EXPECT_FALSE(WebPage::TakeUserAction(page));

    // A click of its own it may spend; a document that asked and is gone may not.
    const PageDocument asking = PageDocument::Of(page);
    Evaluate(page, QStringLiteral("document.body.onclick = function () { window.open('%1'); }; 1").arg(elsewhere));
    QTest::mouseClick(view.focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.opened.isEmpty(); }, kWaitMs));
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl(elsewhere)});
    // The point 5, 5 falls in the default body margin of 8 pixels. The page receives a user's
    // click, but body.onclick does not run, so nothing uses the click up before the page moves on.
    QTest::mouseClick(view.focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_TRUE(Show(page, pages.Other(QStringLiteral("/next"))));
    // The click was made in this document, but another one is shown by now, so the request made in
    // its name is turned down.
    EXPECT_FALSE(WebPage::TakeUserAction(asking));
}

// A page that keeps what its scripts write to the console.
class ConsolePage final : public QWebEnginePage {
public:
    QStringList console;

protected:
    // Uncaught script errors arrive here too, so a call of an undefined function would leave an
    // "Error" line in the list.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override
    {
        console << message;
    }
};

// Like Evaluate, but hands back the value with its own type; it stays an invalid QVariant if no
// answer comes within 10 seconds.
QVariant Eval(QWebEnginePage& page, const QString& script)
{
    QVariant result;
    bool done = false;
    page.runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    QTest::qWaitFor([&] { return done; }, 10000);
    return result;
}

TEST(PageCalls, AScriptNamesTheFunctionItCalls)
{
    // The name is the plain or dotted one directly before the opening bracket, with spaces around
    // it ignored. A script that does not start with such a call, like an assignment or an
    // anonymous function, names nothing and gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"InitChannelObj(\"\");", "InitChannelObj"},
        {"  SetAppUnreadCount(\"a\", 2);", "SetAppUnreadCount"},
        {"app.manager.Init ({});", "app.manager.Init"},
        {"window.x = 1;", ""},
        {"(function(){})();", ""},
        {"", ""},
    };
    for (const auto& [script, function] : cases) {
        EXPECT_EQ(PageCalls::CalledFunction(QString::fromLatin1(script)), QLatin1String(function)) << script;
    }
}

// Calls made before the page has loaded wait for it and run in the order they were made; a call of
// a function the loaded page lacks is dropped without holding up the next; a call made while a new
// document loads runs in that document. The page never reports a function it does not know.
TEST(PageCalls, CallsWaitForThePageToDefineTheirFunctionAndKeepTheirOrder)
{
    ConsolePage page;
    // No document is loaded yet, so all four calls have to be queued. Missing stands between two
    // valid calls to show that it does not block the one after it.
    PageCalls::Run(&page, QStringLiteral("Init(\"a\");"));
    PageCalls::Run(&page, QStringLiteral("app.Count(2);"));
    PageCalls::Run(&page, QStringLiteral("Missing(3);"));
    PageCalls::Run(&page, QStringLiteral("Init(\"b\");"));
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.setHtml(QStringLiteral("<script>var calls = []; function Init(x) { calls.push(x); }"
                                "var app = {Count: function (n) { calls.push(n); }};</script>"),
                 QUrl(QStringLiteral("https://pages.test/")));
    ASSERT_TRUE(loaded.wait(10000));
    // The order a, 2, b shows that the queue kept its order across different functions. Polling is
    // needed because the calls may run some time after loadFinished.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Eval(page, QStringLiteral("calls.join()")).toString() == "a,2,b"; }, 10000))
        << Eval(page, QStringLiteral("calls.join()")).toString().toStdString();

    QSignalSpy started(&page, &QWebEnginePage::loadStarted);
    // This document has its own calls list and marks its entries with "new". If the call ran in
    // the old document, the list read below would lack "new c".
    page.setHtml(QStringLiteral("<script>var calls = []; function Init(x) { calls.push('new ' + x); }</script>"),
                 QUrl(QStringLiteral("https://pages.test/2")));
    // The signal may already have come while setHtml ran, and waiting for another would then time
    // out, so the count is looked at first.
    ASSERT_TRUE(started.count() > 0 || started.wait(10000));
    PageCalls::Run(&page, QStringLiteral("Init(\"c\");"));
    // The spy still holds the first page's signal, so the second load is finished only when the
    // count passes 1.
    ASSERT_TRUE(loaded.count() > 1 || loaded.wait(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Eval(page, QStringLiteral("calls.join()")).toString() == "new c"; }, 10000))
        << Eval(page, QStringLiteral("calls.join()")).toString().toStdString();
    EXPECT_TRUE(page.console.filter(QStringLiteral("Error")).isEmpty()) << page.console.join('\n').toStdString();
}

TEST(EntAppChannelObj, EachNameEmitsItsOwnSignalAndOthersAreWindowRequests)
{
    EntAppChannelObj obj;
    const QStringList names = EntAppChannelObj::EventNames();
    // The number is fixed on purpose: adding or removing an event name has to be matched here.
    ASSERT_EQ(names.size(), 33);
    EXPECT_EQ(names.toSet().size(), names.size());
    for (const QString& name : names) {
        // Each event name must be spelled exactly like a signal that takes one QString. Looking it
        // up through the meta object finds a name whose signal is missing or has other parameters.
        const int index = obj.metaObject()->indexOfSignal(
            QMetaObject::normalizedSignature((name + QStringLiteral("(QString)")).toLatin1().constData()));
        ASSERT_GE(index, 0) << name.toStdString();
        QSignalSpy spy(&obj, obj.metaObject()->method(index));
        QSignalSpy generic(&obj, &EntAppChannelObj::onJsEvent);
        obj.HandleJsEvent(name, QStringLiteral("{\"n\":\"%1\"}").arg(name));
        ASSERT_EQ(spy.count(), 1) << name.toStdString();
        EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("{\"n\":\"%1\"}").arg(name));
        // An event with its own signal must not be reported a second time as a window request.
        EXPECT_EQ(generic.count(), 0);
    }
    QSignalSpy generic(&obj, &EntAppChannelObj::onJsEvent);
    QSignalSpy ready(&obj, &EntAppChannelObj::onWebReady);
    obj.HandleJsEvent(QStringLiteral("setPageTitle"), QStringLiteral("{\"title\":\"x\"}"));
    // The wrong case makes this an unknown name, so it goes out through onJsEvent like
    // "setPageTitle", and onWebReady stays silent.
    obj.HandleJsEvent(QStringLiteral("onwebready"), QString()); // names are exact
    ASSERT_EQ(generic.count(), 2);
    EXPECT_EQ(generic.at(0).at(0).toString(), QStringLiteral("setPageTitle"));
    EXPECT_EQ(generic.at(0).at(1).toString(), QStringLiteral("{\"title\":\"x\"}"));
    EXPECT_EQ(ready.count(), 0);
}

// A relay hands its page's calls on as that page's, and drops them while the page's address is one
// the rule refuses.
TEST(EntAppChannelObj, ARelayNamesItsPageAndFollowsThePageRule)
{
    EntAppChannelObj shared;
    QWebEnginePage page;
    ASSERT_NE(EntAppChannelObj::BindPage(&page, &shared), nullptr);
    EntAppChannelObj* relay = EntAppChannelObj::RelayOf(&page);
    ASSERT_NE(relay, nullptr);
    QList<QWebEnginePage*> callers;
    QList<quint64> documents;
    QObject::connect(&shared, &EntAppChannelObj::onWebReady, [&] {
        // The caller is known only while the signal is being sent, so a slot has to read it at
        // once. After the call callingPage is null again, as checked below.
        callers << shared.callingPage();
        documents << shared.callingDocument().number;
    });
    relay->HandleJsEvent(QStringLiteral("onWebReady"), QStringLiteral("{}"));
    // Called on the shared object itself, with no relay between, so there is no page to name: the
    // caller is null and the document number 0.
    shared.HandleJsEvent(QStringLiteral("onWebReady"), QStringLiteral("{}"));
    EXPECT_EQ(callers, QList<QWebEnginePage*>({&page, nullptr}));
    EXPECT_EQ(documents, QList<quint64>({PageDocument::Of(&page).number, 0}));
    EXPECT_EQ(shared.callingPage(), nullptr);

    // The page never loaded anything, so its address has no host and this rule refuses it. The
    // relay must drop the event, which leaves the two callers recorded before.
    EntAppChannelObj::SetPageRule([](const QUrl& url) { return url.host() == QLatin1String("allowed.test"); });
    relay->HandleJsEvent(QStringLiteral("onWebReady"), QStringLiteral("{}"));
    EntAppChannelObj::SetPageRule({});
    EXPECT_EQ(callers.size(), 2);
}

class BrovixTabs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture owns the window, so it must be of a kind that survives being closed. A
        // BW_NewWindow deletes itself on close, and the pointer would then delete it again.
        window.reset(WebBrowserInstance::GetInstance()->createWindow(0, QUrl()));
        window->setObjectName(QStringLiteral("tabsUnderTest"));
    }
    std::unique_ptr<BrowserWindow> window;
};

TEST_F(BrovixTabs, NewTabsGoToTheNamedWindowAndAreFoundByUuid)
{
    BrowserWndCtr* ctr = WebBrowserInstance::GetInstance();
    EXPECT_EQ(ctr->getWindowByName(QStringLiteral("tabsUnderTest")), window.get());
    EXPECT_EQ(ctr->getWindowByName(QStringLiteral("nothing")), nullptr);
    // An unknown window name gives -1 and opens no tab elsewhere, so the next tab still gets index
    // 1.
    EXPECT_EQ(ctr->addNewTab(QUrl(), QStringLiteral("a"), nullptr, QStringLiteral("nothing")), -1);

    auto* channel = new QWebChannel(window.get());
    const int index = ctr->addNewTab(QUrl(), QStringLiteral("app1"), channel, QStringLiteral("tabsUnderTest"));
    // A new window already has one tab, at index 0, so the first one added is number 1 and the
    // count becomes 2.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(window->tabCount(), 2);
    EXPECT_EQ(window->tabWidget()->currentIndex(), 1);
    WebTab* tab = window->tabWidget()->webTab(index);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->webView()->page()->webChannel(), channel);
    EXPECT_EQ(window->weView(), tab->webView());
    EXPECT_EQ(window->tabWidget()->getWebTabWithUuid(tab->getTabUuid()), tab);
    EXPECT_NE(window->tabWidget()->webTab(0)->getTabUuid(), tab->getTabUuid());
    EXPECT_EQ(window->tabWidget()->getWebTabWithUuid(QStringLiteral("unknown")), nullptr);
    EXPECT_EQ(window->tabWidget()->webTab(7), nullptr);

    // A window's channel object reaches the tabs added later without a channel, each through a
    // relay on a channel of the tab's own page.
    EntAppChannelObj obj;
    window->setChannelObj(&obj);
    const int plain = window->tabWidget()->addWebTab(QUrl());
    QWebEnginePage* page = window->tabWidget()->webTab(plain)->webView()->page();
    ASSERT_NE(page->webChannel(), nullptr);
    ASSERT_NE(EntAppChannelObj::RelayOf(page), nullptr);
    EXPECT_EQ(EntAppChannelObj::RelayOf(page)->relayTarget(), &obj);
    // The name is the one page scripts use to find the object. They get the tab's relay under it,
    // not the shared object, so that each call can be traced to its page.
    EXPECT_EQ(page->webChannel()->registeredObjects().value(QStringLiteral("EntChannelObj")),
              EntAppChannelObj::RelayOf(page));
    EXPECT_NE(EntAppChannelObj::RelayOf(window->tabWidget()->webTab(0)->webView()->page()),
              EntAppChannelObj::RelayOf(page));

    // Becomes null when the tab is really deleted, which tells removal from the window and
    // deletion of the object apart.
    QPointer<WebTab> gone(tab);
    tab->closeTab();
    EXPECT_EQ(window->tabCount(), 2);
    // closeTab takes the tab out at once, 3 tabs down to 2, but only schedules its deletion. No
    // event loop is running here, so the deferred deletes are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    window->tabWidget()->closeTab(9); // nothing there
    EXPECT_EQ(window->tabCount(), 2);
}

TEST_F(BrovixTabs, AClosingTabStaysOpenUntilTheClientClosesItAndAskBackTabsOnlyAsk)
{
    TabWidget* tabs = window->tabWidget();
    const int index = tabs->addWebTab(QUrl());
    WebTab* tab = tabs->webTab(index);
    // These spies play the part of the client: being connected to the tab's signals is what keeps
    // it open on a close request. The tab added at the end has no listener and closes.
    QSignalSpy shouldClose(tab, &WebTab::tabShouldBeClose);
    QSignalSpy ask(tab, &WebTab::tabBeCloseNeedAsk);

    tabs->requestCloseTab(index);
    ASSERT_EQ(shouldClose.count(), 1);
    EXPECT_EQ(shouldClose.at(0).at(0).toInt(), index);
    EXPECT_EQ(tabs->webTab(index), tab);

    // From here the tab asks instead of announcing: tabBeCloseNeedAsk carries the widget, the tab
    // and its index, and the count of tabShouldBeClose stays at 1.
    tab->setIsNeedAskBack(true);
    tabs->requestCloseTab(index);
    ASSERT_EQ(ask.count(), 1);
    EXPECT_EQ(ask.at(0).at(0).value<TabWidget*>(), tabs);
    EXPECT_EQ(ask.at(0).at(1).value<WebTab*>(), tab);
    EXPECT_EQ(ask.at(0).at(2).toInt(), index);
    EXPECT_EQ(shouldClose.count(), 1);

    // This flag outranks asking: a request now sends neither signal and the tab stays.
    tab->setWebTabCanCloseInstance(false);
    tabs->requestCloseTab(index);
    EXPECT_EQ(ask.count(), 1);
    EXPECT_EQ(tabs->webTab(index), tab);

    // A tab nobody handles closes at once.
    const int other = tabs->addWebTab(QUrl());
    // With this tab there were three, so a count of 2 means it went without any answer from a
    // client.
    tabs->requestCloseTab(other);
    EXPECT_EQ(tabs->count(), 2);
}

TEST_F(BrovixTabs, AWindowThatAsksBackReportsTheCloseAndStaysOpen)
{
    BrowserWndCtr* ctr = WebBrowserInstance::GetInstance();
    QSignalSpy askClose(ctr, &BrowserWndCtr::needAskBackWndClose);
    QSignalSpy closed(ctr, &BrowserWndCtr::activeWindowClose);
    window->show();
    window->setIsNeedAskBack(true);
    window->setUuid(QStringLiteral("w-1"));
    // close() returns false when the window rejects its close event. The request is passed on
    // through needAskBackWndClose, and the window stays visible.
    EXPECT_FALSE(window->close());
    ASSERT_EQ(askClose.count(), 1);
    EXPECT_EQ(askClose.at(0).at(0).value<BrowserWindow*>(), window.get());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->getUuid(), QStringLiteral("w-1"));

    window->setIsNeedAskBack(false);
    EXPECT_TRUE(window->close());
    // The spy has listened since before the refused attempt, so a count of 1 also shows that the
    // refusal was not reported as a close.
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).value<BrowserWindow*>(), window.get());
}

TEST(BrovixWindows, NewWindowsGoWhenClosedAndTheAvatarFolderIsKept)
{
    BrowserWndCtr* ctr = WebBrowserInstance::GetInstance();
    // Watched, not owned: this kind of window deletes itself after closing, so holding it in an
    // owning pointer would delete it twice.
    QPointer<BrowserWindow> window = ctr->createWindow(Qz::BW_NewWindow, QUrl());
    window->setObjectName(QStringLiteral("transient"));
    window->show();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // The lookup by name must forget the window as well, or it would hand out a pointer to a
    // deleted object.
    EXPECT_EQ(ctr->getWindowByName(QStringLiteral("transient")), nullptr);

    BrowserWndCtr::SetAvatarPath(QStringLiteral("/tmp/avatars"));
    EXPECT_EQ(BrowserWndCtr::AvatarPath(), QStringLiteral("/tmp/avatars"));
    EXPECT_NE(ctr->webProfile(), nullptr);
}

TEST(QzToolsFiles, RemovesFilesAndFoldersAndSaysWhetherTheyAreGone)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/a/b");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/f.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(QzTools::removeFile(dir.path() + QStringLiteral("/a"))); // a folder is not a file
    EXPECT_TRUE(QzTools::removeFile(file.fileName()));
    EXPECT_FALSE(QFile::exists(file.fileName()));
    // The answer tells whether the file is gone, not whether this call removed it, so a second
    // removal succeeds too.
    EXPECT_TRUE(QzTools::removeFile(file.fileName())); // already gone
    // The folder still contains the subfolder b, so the removal has to go through the whole tree.
    EXPECT_TRUE(QzTools::removeDir(dir.path() + QStringLiteral("/a")));
    EXPECT_FALSE(QDir(dir.path() + QStringLiteral("/a")).exists());
    EXPECT_FALSE(QzTools::removeDir(QString()));
}

} // namespace
