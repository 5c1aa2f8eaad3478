/*
 * Checks how the app-manager controller binds browser tabs to its channel object, chooses the way
 * an app opens, and returns answers to the page that asked. The fixture builds real browser
 * windows around a fake main window and replaces the controller's hooks with recorders, so a
 * script is stored together with its target page. Requests enter as channel events, either sent
 * from C++ or called by a loopback page through window.ent. Loading is asynchronous, so tests wait
 * for a page's address or for its channel before they rely on it. The opening rules are tested
 * without any window.
 */
#include "entapp_test_env.h"
#include "../web/desktop_handler.h"

#include "ui/apps/ent_app_mgr_sub_controller.h"
#include "ui/apps/web_view_containter.h"

#include "platform/log_queue.h"

#include "core/log_queue_holder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebChannel>

#include <gtest/gtest.h>

// Reaches the manager's private steps.
class EntAppMgrProbe {
public:
    // The requester is worked out from the channel object at the moment of the call, so the page
    // is judged by what it shows then.
    static void Secret(CEntAppMgrSubController& mgr, const QString& script, EntAppChannelObj* obj)
    {
        mgr._jsSecretToRequester(script, mgr.RequesterOf(obj));
    }
    static void Answer(CEntAppMgrSubController& mgr, const QString& script, EntAppChannelObj* obj)
    {
        mgr._jsExecuteInChannelObjWnd(script, obj);
    }
    static void OpenTab(CEntAppMgrSubController& mgr, const EntAppInfo& app, const QString& url)
    {
        mgr._openTypeElevenTab(app, url);
    }
};

namespace {

using namespace entapp_test;
using Action = CEntAppMgrSubController::OpenAction;

// Keeps the page next to the text, because several tabs are open at once and a test has to tell
// whose answer it was. The pointer serves for comparison only.
struct Script {
    QWebEnginePage* page;
    QString text;
};

// Sets up three places an answer can go to: the library's own window, a workbench window and a
// document window. The hooks record scripts, questions and choosers. A test that needs a hook to
// behave differently passes a new set of hooks of its own.
class EntAppMgr : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The extra origin counts as the enterprise's although no server is started for it here.
        // The meeting link in the outside browser test uses it.
        UseTestEnterprise({QStringLiteral("http://127.0.0.1:1")});
        BrowserWndCtr* browsers = WebBrowserInstance::GetInstance();
        browsers->getWindow()->setObjectName(CEntAppMgrSubController::kWorkSpacePage);
        workbench.reset(browsers->createWindow(0, QUrl()));
        workbench->setObjectName(CEntAppMgrSubController::kWorkbench);
        doc.reset(browsers->createWindow(0, QUrl()));
        doc->setObjectName(CEntAppMgrSubController::kDocAssistant);
        main = std::make_shared<FakeMainWnd>();
        main->workbench = workbench.get();
        main->doc = doc.get();
        mgr = std::make_shared<CEntAppMgrSubController>(CEntAppMgrSubController::Models{});
        mgr->SetMainWnd(main);
        CEntAppMgrSubController::Hooks hooks;
        hooks.runScript = [this](QWebEnginePage* page, const QString& text) { scripts.push_back({page, text}); };
        hooks.clientVersion = [] { return QStringLiteral("9.8.7"); };
        hooks.langLocaleName = [] { return QStringLiteral("en_US"); };
        hooks.askQuestion = [this](QWidget*, const QString& title, const QString& text) {
            questions << title + QLatin1Char('|') + text;
            return answer;
        };
        // The callback for the choice is dropped, so a chooser opened through this hook is counted
        // but never answered.
        hooks.chooseUsers = [this](int type, const CEntAppMgrSubController::ChooserSets&, auto) { pickers << type; };
        hooks.recvFileDir = [this] { return downloads.path(); };
        mgr->SetHooks(hooks);
    }
    void TearDown() override { LeaveTestEnterprise(); }

    // Keeps the order in which the scripts were sent, so comparing the result checks both the
    // texts and their sequence for one page.
    QStringList TextsFor(QWebEnginePage* page) const
    {
        QStringList texts;
        for (const Script& s : scripts) {
            if (s.page == page) {
                texts << s.text;
            }
        }
        return texts;
    }
    static QWebEnginePage* PageOf(BrowserWindow* window, int index = 0)
    {
        return window->tabWidget()->webTab(index)->webView()->page();
    }

    std::unique_ptr<BrowserWindow> workbench;
    std::unique_ptr<BrowserWindow> doc;
    std::shared_ptr<FakeMainWnd> main;
    std::shared_ptr<CEntAppMgrSubController> mgr;
    std::vector<Script> scripts;
    QStringList questions;
    QList<int> pickers;
    QTemporaryDir downloads;
    bool answer = false;
};

QWebEnginePage* TabPage(WebTab* tab)
{
    return tab->webView()->page();
}

// Looks at the address alone. It does not show that the document's own scripts have run, which is
// why tests that talk to a page also wait for window.ent.
bool WaitForUrl(WebTab* tab, const QString& url)
{
    return QTest::qWaitFor([&] { return tab->webView()->url() == QUrl(url); }, kWaitMs);
}

// PrepareLoad gets the new address while the old document is still showing, and the load follows.
// The order matters, as the page is being told what is coming.
bool Show(WebTab* tab, const QString& url)
{
    static_cast<void>(WebPage::PrepareLoad(tab->webView()->page(), QUrl(url)));
    tab->webView()->load(QUrl(url));
    return WaitForUrl(tab, url);
}

// A press of the user's in the tab's page, where the page's handlers see it.
void ClickIn(WebTab* tab)
{
    tab->window()->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->webView()->focusProxy() != nullptr; }, kWaitMs));
    // The engine drops the input of a page it has not yet drawn since it was shown: a tab just
    // made current takes a click once its document is visible and has drawn a frame (animation
    // frames run only then).
    Evaluate(TabPage(tab), QStringLiteral("window.drawnForClick = false; requestAnimationFrame(function () {"
                                          " requestAnimationFrame(function () { window.drawnForClick = true; }); }); 1"));
    // The flag is set in a second, nested animation frame, which runs only after the first frame
    // has been handled. Visibility is checked along with it because a hidden tab draws no frames.
    ASSERT_TRUE(WaitForTrue(TabPage(tab), QStringLiteral("document.visibilityState == 'visible' && window.drawnForClick")));
    // The event goes to the view's focus proxy, the inner widget that takes input for the page;
    // the outer view would not pass it on.
    QTest::mouseClick(tab->webView()->focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
}

// Follows one controller through several binds: without a tab, with a first tab, with another tab
// that is merely stored, and with the first again. The channel is created at the first real bind
// and stays the same one afterwards.
TEST_F(EntAppMgr, BindingMakesOneChannelAndRunsInitChannelObjAsAsked)
{
    // With no tab bound yet, a null tab creates no channel and sends no script, even with both
    // flags set.
    mgr->_initEntAppMgrWebTabConnectFunc(nullptr, true, true);
    EXPECT_EQ(mgr->EntAppMgrWebTab(), nullptr);
    EXPECT_EQ(mgr->WebChannel(), nullptr);
    EXPECT_TRUE(scripts.empty());

    LoopbackPages pages;
    WebTab* first = workbench->tabWidget()->webTab(0);
    ASSERT_TRUE(Show(first, pages.EnterpriseUrl(QStringLiteral("/manager"))));
    mgr->_initEntAppMgrWebTabConnectFunc(first, true, true);
    QWebChannel* channel = mgr->WebChannel();
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(first->webView()->page()->webChannel(), channel);
    // This first bind with both flags sends the call twice. Bound with the same flags when it
    // already has its channel, a page gets it once, as the test on foreign pages shows at its end.
    EXPECT_EQ(TextsFor(first->webView()->page()), QStringList({"InitChannelObj(\"\");", "InitChannelObj(\"\");"}));
    EXPECT_TRUE(mgr->IsWorkbenchMode());

    // A later tab without re-initialising is only stored: later counts go to it.
    WebTab* other = doc->tabWidget()->webTab(0);
    mgr->_initEntAppMgrWebTabConnectFunc(other, false, false);
    EXPECT_EQ(mgr->EntAppMgrWebTab(), other);
    EXPECT_EQ(mgr->WebChannel(), channel);
    EXPECT_EQ(other->webView()->page()->webChannel(), nullptr);
    EXPECT_TRUE(TextsFor(other->webView()->page()).isEmpty());
    // The mode follows the last argument of the latest bind: true for the first tab, false for
    // this one.
    EXPECT_FALSE(mgr->IsWorkbenchMode());

    // A null tab leaves the bound one in place.
    mgr->_initEntAppMgrWebTabConnectFunc(nullptr, true, true);
    EXPECT_EQ(mgr->EntAppMgrWebTab(), other);

    // The channel object's signals reach the manager once, however often it binds.
    mgr->_initEntAppMgrWebTabConnectFunc(first, true, true);
    scripts.clear();
    mgr->GetEntAppChannelObj()->HandleJsEvent(QStringLiteral("onUIJSGetClientVersion"), QStringLiteral("{}"));
    EXPECT_EQ(TextsFor(first->webView()->page()), QStringList({"onGetClientVersion(\"9.8.7\");"}));
}

// Negative counts are raised to 0 for the page as well as for the badge: -3 and 2 give the scripts
// 0 and 2 and a total of 2, where the plain sum would be -1.
TEST_F(EntAppMgr, UnreadCountsReachThePageAtLeastZeroAndTheBadgeGetsTheirSum)
{
    LoopbackPages pages;
    WebTab* tab = workbench->tabWidget()->webTab(0);
    ASSERT_TRUE(Show(tab, pages.EnterpriseUrl(QStringLiteral("/manager"))));
    mgr->_initEntAppMgrWebTabConnectFunc(tab, false, true);
    mgr->_onGetEntAppInfoListToJsDone(QStringLiteral("{\"appList\":[{\"appId\":\"a'b\"}]}"));
    scripts.clear();

    mgr->_onUpdateEntAppsUnreadCount({{QStringLiteral("a"), -3}, {QStringLiteral("b"), 2}});
    EXPECT_EQ(TextsFor(tab->webView()->page()),
              QStringList({"SetAppUnreadCount(\"a\", 0);", "SetAppUnreadCount(\"b\", 2);"}));
    EXPECT_EQ(main->totals, QList<int>({2}));
    mgr->_onUpdateEntAppsUnreadCount({});
    EXPECT_EQ(main->totals, QList<int>({2, 0}));
    // The empty update before this set the badge to 0. The counts are sent once more so that the
    // list below has something to replay.
    mgr->_onUpdateEntAppsUnreadCount({{QStringLiteral("a"), -3}, {QStringLiteral("b"), 2}});

    // The next list replays the stored counts as they came.
    scripts.clear();
    mgr->_onGetEntAppInfoListToJsDone(QStringLiteral("{\"appList\":[]}"));
    EXPECT_EQ(TextsFor(tab->webView()->page()),
              QStringList({"AppManageInit(\"{\\\"appList\\\":[]}\");", "SetAppUnreadCount(\"a\", -3);",
                           "SetAppUnreadCount(\"b\", 2);"}));
}

// The target depends on who asks. For the controller's own channel object it is the current tab of
// a window chosen by the controller's object name and mode; for a web window's object it is that
// window; for an object without a home it is nothing.
TEST_F(EntAppMgr, AnswersGoToTheChosenWindowsCurrentTabOrToTheWebWindowThatAsked)
{
    EntAppChannelObj* own = mgr->GetEntAppChannelObj();
    BrowserWindow* library = WebBrowserInstance::GetInstance()->getWindow();
    mgr->_initEntAppMgrWebTabConnectFunc(workbench->tabWidget()->webTab(0), false, true);
    const int second = workbench->tabWidget()->addWebTab(QUrl());
    workbench->tabWidget()->setCurrentIndex(second);
    // The bound tab is still the first one, but the answer goes to the tab that is current.
    EXPECT_EQ(mgr->AnswerTarget(own), workbench->tabWidget()->webTab(second));

    mgr->_initEntAppMgrWebTabConnectFunc(workbench->tabWidget()->webTab(0), false, false);
    // With the last flag false the workbench is passed over and the library's own window is used.
    EXPECT_EQ(mgr->AnswerTarget(own), library->tabWidget()->webTab(library->tabWidget()->currentIndex()));

    // The object name now selects the document window. The name set after it is none with a window
    // of its own here, so the library's window is used again.
    mgr->setObjectName(QStringLiteral("sysDocAssistant"));
    EXPECT_EQ(mgr->AnswerTarget(own), doc->tabWidget()->webTab(0));
    mgr->setObjectName(QStringLiteral("sysTodos"));
    EXPECT_EQ(mgr->AnswerTarget(own), library->tabWidget()->webTab(library->tabWidget()->currentIndex()));

    CWebViewContainter window;
    EXPECT_EQ(mgr->AnswerTarget(window.GetChannelObj()), &window);
    // This object belongs to neither a window nor a tab. The answer sent for it further down has
    // no target and is dropped.
    EntAppChannelObj stray;
    EXPECT_EQ(mgr->AnswerTarget(&stray), nullptr);
    EXPECT_EQ(mgr->AnswerTarget(nullptr), nullptr);

    QStringList windowScripts;
    QObject::connect(&window, &CWebViewContainter::scriptRun, [&](const QString& s) { windowScripts << s; });
    EntAppMgrProbe::Answer(*mgr, QStringLiteral("onOpenFileResult(\"x\");"), window.GetChannelObj());
    EXPECT_EQ(windowScripts, QStringList({"onOpenFileResult(\"x\");"}));
    scripts.clear();
    EntAppMgrProbe::Answer(*mgr, QStringLiteral("lost();"), &stray);
    EXPECT_TRUE(scripts.empty());
}

// Switching the flag affects the tab and its window and connects the close request anew each time.
// The test counts the questions this leads to, then lets the page confirm the close and repeats
// the confirmation.
TEST_F(EntAppMgr, AskBackFlagsOnlyForOnAndEachSwitchAsksOnceMore)
{
    LoopbackPages pages;
    TabWidget* tabs = workbench->tabWidget();
    WebTab* tab = tabs->webTab(tabs->addWebTab(QUrl(pages.EnterpriseUrl())));
    ASSERT_TRUE(WaitForUrl(tab, pages.EnterpriseUrl()));
    const QString uuid = tab->getTabUuid();
    // A null value leaves the field out of the request altogether, which is the last row of the
    // table.
    const auto ask = [&](const QString& value) {
        QJsonObject request{{QStringLiteral("windowId"), uuid}};
        if (!value.isNull()) {
            request.insert(QStringLiteral("vmNeedAskBack"), value);
        }
        mgr->GetEntAppChannelObj()->HandleJsEvent(QStringLiteral("onUIJSSetVMNeedAskBack"),
                                                  QString::fromUtf8(QJsonDocument(request).toJson()));
    };
    mgr->_initEntAppMgrWebTabConnectFunc(tabs->webTab(0), false, true);
    struct Case {
        QString value;
        bool on;
    };
    // Only the exact lower-case text on sets the flag. The other spellings and the missing field
    // clear it again after the first row has set it.
    for (const Case& c : {Case{QStringLiteral("on"), true}, Case{QStringLiteral("On"), false},
                          Case{QStringLiteral("1"), false}, Case{QString(), false}}) {
        ask(c.value);
        EXPECT_EQ(tab->isNeedAskBack(), c.on) << c.value.toStdString();
        EXPECT_EQ(workbench->isNeedAskBack(), c.on) << c.value.toStdString();
        // The window takes over the tab's id with every request, also when the flag is cleared.
        EXPECT_EQ(workbench->getUuid(), uuid);
    }
    // Every switch made a connection: with the flag on, one close attempt asks once per switch.
    ask(QStringLiteral("on"));
    scripts.clear();
    tabs->requestCloseTab(tabs->indexOf(tab));
    // The page receives indented JSON, which ends in a line break, so the closing parenthesis
    // stands on a line of its own.
    const QString expected = QStringLiteral("onVMBackClickAndAskNeedPopPc({\n    \"windowId\": \"%1\"\n}\n)").arg(uuid);
    // Four rows of the table and the extra switch make five connections, hence five equal scripts
    // from a single close attempt.
    EXPECT_EQ(TextsFor(tab->webView()->page()), QStringList({expected, expected, expected, expected, expected}));
    // The tab is remembered once, although the question went out five times, and it stays open
    // until the page confirms.
    EXPECT_EQ(mgr->AskBackTabCount(), 1);
    EXPECT_EQ(tabs->count(), 2);

    // The page's confirmation closes the remembered tab; a second one finds no window.
    QPointer<WebTab> guard(tab);
    const QString confirm = QStringLiteral("{\"windowId\":\"%1\"}").arg(uuid);
    mgr->GetEntAppChannelObj()->HandleJsEvent(QStringLiteral("onUIJSVmCloseWebWindow"), confirm);
    EXPECT_EQ(mgr->AskBackTabCount(), 0);
    EXPECT_EQ(tabs->count(), 1);
    mgr->GetEntAppChannelObj()->HandleJsEvent(QStringLiteral("onUIJSVmCloseWebWindow"), confirm);
    EXPECT_EQ(tabs->count(), 1);

    // An unknown tab: nothing.
    mgr->GetEntAppChannelObj()->HandleJsEvent(QStringLiteral("onUIJSSetVMNeedAskBack"),
                                              QStringLiteral("{\"windowId\":\"none\",\"vmNeedAskBack\":\"on\"}"));
    // The window keeps the id from the earlier requests; a tab that is not found does not replace
    // it.
    EXPECT_EQ(workbench->getUuid(), uuid);
}

TEST(EntAppOpenRules, TheOpeningFollowsTypeOpenTypeIdsAndUrlMarkers)
{
    const auto app = [](const QString& id, int type, int openType, const QString& url = QStringLiteral("https://e/x")) {
        EntAppInfo info;
        info.appId = id;
        info.appType = type;
        info.openType = openType;
        info.url = url;
        return info;
    };
    struct Case {
        EntAppInfo app;
        Action action;
    };
    // The id is looked at before the type: the remote assistance id wins although its type 11
    // would otherwise mean a workbench tab. Type 1 splits by open type into system browser and
    // pop-up, the pop-up needs an address, and type 2 opens a session. A type outside these opens
    // nothing, whatever its open type.
    for (const Case& c : {Case{app(QStringLiteral("sysAppRemoteId"), 11, 0), Action::RemoteAssistance},
                          Case{app(QStringLiteral("w"), 1, 0), Action::SystemBrowser},
                          Case{app(QStringLiteral("w"), 1, 1), Action::PopWnd},
                          Case{app(QStringLiteral("w"), 1, 1, QString()), Action::NoUrl},
                          Case{app(QStringLiteral("s"), 2, 0), Action::AppSession},
                          Case{app(QStringLiteral("t"), 11, 0), Action::WorkbenchTab},
                          Case{app(QStringLiteral("sysNetdisk"), 11, 0), Action::WorkbenchTab},
                          Case{app(QStringLiteral("z"), 0, 1), Action::Nothing}, Case{EntAppInfo{}, Action::Nothing}}) {
        EXPECT_EQ(CEntAppMgrSubController::DecideOpenEntAppSess(c.app), c.action) << c.app.appId.toStdString();
    }

    // Describes a link opened on behalf of an app. An absent app stands for an id without a
    // record, which is passed on as a null pointer.
    struct UrlCase {
        QString appId;
        QString url;
        std::optional<EntAppInfo> app;
        int mode;
        Action action;
    };
    const QString plain = QStringLiteral("https://e/doc");
    // The document assistant needs no record but must match its id exactly, since one more letter
    // gives Nothing. The announcement id still matches with a 2 behind it. The fixed-size marker
    // matters in mode 1, while mode 2 goes to the system browser. The meeting marker is
    // case-sensitive: in capitals the link is treated like any other of its type.
    for (const UrlCase& c : {
             UrlCase{QStringLiteral("sysDocAssistant"), plain, std::nullopt, 1, Action::BrowserWindow},
             UrlCase{QStringLiteral("sysDocAssistant"), plain + QStringLiteral("?fixsize=1"), std::nullopt, 1,
                     Action::FixedWebWindow},
             UrlCase{QStringLiteral("sysDocAssistant"), plain + QStringLiteral("?fixsize=1"), std::nullopt, 2,
                     Action::SystemBrowser},
             UrlCase{QStringLiteral("sysDocAssistantX"), plain, std::nullopt, 1, Action::Nothing},
             UrlCase{QStringLiteral("sysAnnounceAssistant2"), plain, app(QStringLiteral("a"), 1, 1), 1,
                     Action::WorkbenchTab},
             UrlCase{QStringLiteral("sysDailyReportAssistant"), plain, app(QStringLiteral("a"), 11, 0), 1,
                     Action::WorkbenchTab},
             UrlCase{QStringLiteral("mail"), plain, app(QStringLiteral("a"), 1, 0), 1, Action::WebWindow},
             UrlCase{QStringLiteral("mail"), plain, app(QStringLiteral("a"), 11, 0), 1, Action::WebWindow},
             UrlCase{QStringLiteral("m"), QStringLiteral("https://e/velmo_meeting/x"), app(QStringLiteral("m"), 2, 0), 1,
                     Action::WorkbenchTab},
             UrlCase{QStringLiteral("m"), QStringLiteral("https://e/VELMO_MEETING/x"), app(QStringLiteral("m"), 2, 0), 1,
                     Action::SystemBrowser},
             UrlCase{QStringLiteral("m"), plain, app(QStringLiteral("m"), 2, 1), 1, Action::WebWindow},
             UrlCase{QStringLiteral("m"), plain, app(QStringLiteral("m"), 2, 5), 1, Action::Nothing},
         }) {
        EXPECT_EQ(CEntAppMgrSubController::DecideOpenEntAppUrl(c.appId, c.url, c.app ? &*c.app : nullptr, c.mode),
                  c.action)
            << c.appId.toStdString() << " " << c.url.toStdString();
    }

    // Name and id are passed as Base64 of their UTF-8 text, the id as its decimal digits, so a
    // name in any script survives the command line. The caller's own arguments follow unchanged.
    EXPECT_EQ(CEntAppMgrSubController::RemoteAssistanceArgs(QStringLiteral("张三"), 4294967301LL,
                                                            {QStringLiteral("--signal"), QStringLiteral("wss://s")}),
              QStringList({"--userName", "5byg5LiJ", "--userId", "NDI5NDk2NzMwMQ==", "--signal", "wss://s"}));
}

// The record is filled from two levels: the outer JSON gives the app's identity, and its param
// field holds Base64 of a second JSON object with address and pop-up values. Each level is broken
// in turn to see what remains of the record.
TEST(EntAppOpenRules, NewAppJsonFillsTheRecordAndABadParamLeavesItsPartEmpty)
{
    const QByteArray param = QJsonDocument(QJsonObject{{"url", "https://e/p"},
                                                       {"openType", 1},
                                                       {"popWidth", 300},
                                                       {"popHeight", 200},
                                                       {"popPosition", 3},
                                                       {"popDuration", 7}})
                                 .toJson()
                                 .toBase64();
    // Builds the outer JSON around any param text, so that the good and the broken case differ in
    // nothing else.
    const auto json = [](const QString& paramText) {
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"appInfo", QJsonObject{{"appId", "n1"},
                                                                                    {"appName", "New"},
                                                                                    {"appType", 1},
                                                                                    {"isSso", true},
                                                                                    {"isSysApp", true},
                                                                                    {"intro", "i"},
                                                                                    {"param", paramText}}}})
                                     .toJson());
    };
    EntAppInfo info;
    ASSERT_TRUE(CEntAppMgrSubController::_parseNewEntAppInfo(json(QString::fromLatin1(param)), info));
    EXPECT_EQ(info.appId, QStringLiteral("n1"));
    EXPECT_EQ(info.appName, QStringLiteral("New"));
    EXPECT_EQ(info.appType, 1);
    EXPECT_TRUE(info.isSso);
    EXPECT_TRUE(info.isSysApp);
    EXPECT_FALSE(info.edit);
    // The param text is kept as it came, next to the values read from it.
    EXPECT_EQ(info.param, QString::fromLatin1(param));
    EXPECT_EQ(info.url, QStringLiteral("https://e/p"));
    EXPECT_EQ(info.openType, 1);
    EXPECT_EQ(info.popWidth, 300);
    EXPECT_EQ(info.popHeight, 200);
    EXPECT_EQ(info.popPosition, 3);
    EXPECT_EQ(info.popDuration, 7);

    EntAppInfo bad;
    // A param that cannot be read does not make the call fail. The identity is still filled in,
    // and only the values from the inner object are missing.
    ASSERT_TRUE(CEntAppMgrSubController::_parseNewEntAppInfo(json(QStringLiteral("%%not base64 json")), bad));
    EXPECT_EQ(bad.appId, QStringLiteral("n1"));
    EXPECT_TRUE(bad.url.isEmpty());
    EXPECT_EQ(bad.popWidth, 0);
    // The missing duration is stored as 0 and replaces the default of 6 that a new record starts
    // with, as the untouched record below shows.
    EXPECT_EQ(bad.popDuration, 0);

    EntAppInfo untouched;
    untouched.appId = QStringLiteral("keep");
    // When the outer text is no JSON the call returns false and leaves the record as the caller
    // passed it.
    EXPECT_FALSE(CEntAppMgrSubController::_parseNewEntAppInfo(QStringLiteral("{not json"), untouched));
    EXPECT_EQ(untouched.appId, QStringLiteral("keep"));
    EXPECT_EQ(untouched.popDuration, 6);
}

// Two transfers with different requesters are open when the tab is asked to close. Refusing the
// question keeps tab and transfers; agreeing closes the tab and removes r1, while r2 of the other
// tab stays.
TEST_F(EntAppMgr, ClosingAnAppTabAsksAboutAndCancelsOnlyItsOwnTransfers)
{
    EntAppInfo app;
    app.appId = QStringLiteral("files");
    app.appType = 11;
    BrowserWindow* library = WebBrowserInstance::GetInstance()->getWindow();
    EntAppMgrProbe::OpenTab(*mgr, app, QString());
    EXPECT_EQ(main->switches, 1);
    TabWidget* tabs = library->tabWidget();
    // The pointer turns null when the tab is deleted, so the checks after the close can test it
    // without touching freed memory.
    QPointer<WebTab> tab = tabs->webTab(tabs->currentIndex());
    ASSERT_TRUE(tab);
    ASSERT_EQ(tab->appId(), QStringLiteral("files"));
    WebTab* otherTab = tabs->webTab(0);

    // The requests are put into the table by hand. Only the requester matters for the question, so
    // no transfer has to run.
    CEntAppMgrSubController::ProxyFileReq mine;
    mine.requester = CEntAppMgrSubController::Requester::Of(tab.data());
    CEntAppMgrSubController::ProxyFileReq theirs;
    theirs.requester = CEntAppMgrSubController::Requester::Of(otherTab);
    mgr->AddProxyFileReq(QStringLiteral("r1"), mine);
    mgr->AddProxyFileReq(QStringLiteral("r2"), theirs);

    answer = false;
    tabs->requestCloseTab(tabs->indexOf(tab));
    EXPECT_EQ(questions, QStringList({"Tip|Closing the window will terminate the file transmission,proceed?"}));
    EXPECT_TRUE(tab);
    EXPECT_EQ(mgr->ProxyFileReqs().size(), 2U);

    answer = true;
    tabs->requestCloseTab(tabs->indexOf(tab));
    // A closed tab is deleted later through the event queue. No event loop runs here, so the
    // pending deletion has to be delivered explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(tab);
    ASSERT_EQ(mgr->ProxyFileReqs().size(), 1U);
    EXPECT_EQ(mgr->ProxyFileReqs().begin()->first, QStringLiteral("r2"));

    // A tab without transfers closes without a question; the net disk's tab never closes.
    questions.clear();
    EntAppMgrProbe::OpenTab(*mgr, app, QString());
    QPointer<WebTab> quiet = tabs->webTab(tabs->currentIndex());
    tabs->requestCloseTab(tabs->indexOf(quiet));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(quiet);
    EXPECT_TRUE(questions.isEmpty());
    app.appId = CEntAppMgrSubController::kNetdisk;
    EntAppMgrProbe::OpenTab(*mgr, app, QString());
    QPointer<WebTab> netdisk = tabs->webTab(tabs->currentIndex());
    tabs->requestCloseTab(tabs->indexOf(netdisk));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(netdisk);
    EXPECT_FALSE(netdisk->canClose());
    // Closes the tab directly, without the request that the net disk's tab refuses. The library
    // window is shared, and the tab should not stay in it after the test.
    netdisk->closeTab();
}

TEST_F(EntAppMgr, TheOutsideBrowserGetsTwoBase64PartsAndTheAskingWindowKeepsItsChannel)
{
    FakePelkin pelkin;
    // The avatar folder becomes the second of the two parts handed to the browser.
    BrowserWndCtr::SetAvatarPath(QStringLiteral("/home/u/avatars"));
    CWebViewContainter window;
    QPointer<EntAppChannelObj> channel = window.GetChannelObj();
    mgr->ConnectEntAppChannelFileSignals(channel);
    mgr->ConnectEntAppChannelFileSignals(channel);
    // The asking page is the enterprise's.
    LoopbackPages pages;
    window.LoadUrl(QUrl(pages.EnterpriseUrl()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.GetWebView()->url() == QUrl(pages.EnterpriseUrl()); }, kWaitMs));

    // The path is that of a meeting link, but the host is not the enterprise's, so the link must
    // not start the program.
    const QString outside = QStringLiteral("http://localhost:1/velmo_meeting/meeting?meetingId=1");
    channel->HandleJsEvent(QStringLiteral("openUrlWithPelkin"),
                           QStringLiteral("{\"url\":\"%1\",\"appId\":\"m\"}").arg(QString::fromLatin1(outside.toUtf8().toBase64())));
    // A program that is not started gives no signal to wait for, so the test lets the event loop
    // run for a fixed time before it looks.
    QTest::qWait(300);
    EXPECT_FALSE(pelkin.Ran());

    // Same path on an origin the fixture registered, with a character outside ASCII in the query
    // to show that the encoding keeps it.
    const QString meeting = QStringLiteral("http://127.0.0.1:1/velmo_meeting/meeting?meetingId=2&t=中");
    channel->HandleJsEvent(QStringLiteral("openUrlWithPelkin"),
                           QStringLiteral("{\"url\":\"%1\",\"appId\":\"m\"}").arg(QString::fromLatin1(meeting.toUtf8().toBase64())));
    const QStringList args = pelkin.WaitForArgs();
    ASSERT_EQ(args.size(), 1);
    // Splitting at the comma is unambiguous, because the Base64 alphabet contains none.
    const QStringList parts = args.at(0).split(QLatin1Char(','));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(parts.at(0).toLatin1())), meeting);
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(parts.at(1).toLatin1())), QStringLiteral("/home/u/avatars"));
    // Any deletion still waiting is carried out first; the window's channel object must survive
    // it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(channel);
}

// The token reaches only enterprise pages, and the log holds neither it nor the script carrying it.
TEST_F(EntAppMgr, TheTokenIsAnsweredOnlyToEnterprisePagesAndNeverLogged)
{
    LoopbackPages pages;
    QTemporaryDir logDir;
    auto queue = std::make_shared<CLogQueue>(logDir.path() + QLatin1Char('/'));
    // From here on log lines go to files in the temporary folder, where the test reads them back
    // at the end.
    zr::LogQueueHolder::GetInstance()->SetLogQueue(queue);

    const QString token = QStringLiteral("tok-SECRET-4711");
    const QString script = QStringLiteral("onGetVmToken(%1)").arg(CEntAppMgrSubController::TokenJson(token));
    struct Case {
        QString url;
        bool answered;
    };
    WebTab* tab = workbench->tabWidget()->webTab(0);
    mgr->_initEntAppMgrWebTabConnectFunc(tab, false, true);
    // One tab goes through an enterprise page, a page of another host and an empty address. The
    // same script is offered to it each time, so the page shown is all that decides.
    for (const Case& c : {Case{pages.EnterpriseUrl(), true}, Case{pages.OtherUrl(), false}, Case{QString(), false}}) {
        tab->webView()->load(QUrl(c.url));
        if (!c.url.isEmpty()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return tab->webView()->url() == QUrl(c.url); }, kWaitMs));
        }
        // Loading can push scripts of its own; the count below is meant for the token alone.
        scripts.clear();
        EntAppMgrProbe::Secret(*mgr, script, mgr->GetEntAppChannelObj());
        EXPECT_EQ(TextsFor(tab->webView()->page()).size(), c.answered ? 1 : 0) << c.url.toStdString();
    }
    CWebViewContainter window;
    QStringList windowScripts;
    QObject::connect(&window, &CWebViewContainter::scriptRun, [&](const QString& s) { windowScripts << s; });
    window.LoadUrl(QUrl(pages.OtherUrl()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.GetWebView()->url() == QUrl(pages.OtherUrl()); }, kWaitMs));
    // The same rule holds for a web window: nothing while it shows the other host, and the script
    // once it has moved to the enterprise's page.
    EntAppMgrProbe::Secret(*mgr, script, window.GetChannelObj());
    EXPECT_TRUE(windowScripts.isEmpty());
    window.LoadUrl(QUrl(pages.EnterpriseUrl()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.GetWebView()->url() == QUrl(pages.EnterpriseUrl()); }, kWaitMs));
    EntAppMgrProbe::Secret(*mgr, script, window.GetChannelObj());
    EXPECT_EQ(windowScripts, QStringList({script}));

    // The holder and the test both give up the queue before the files are read, so it is no longer
    // held here while the log is examined.
    zr::LogQueueHolder::GetInstance()->SetLogQueue(nullptr);
    queue.reset();
    QString all;
    for (const QString& name : QDir(logDir.path()).entryList(QDir::Files)) {
        QFile file(logDir.path() + QLatin1Char('/') + name);
        file.open(QIODevice::ReadOnly);
        all += QString::fromUtf8(file.readAll());
    }
    // The log names the function and replaces its arguments by dots. Finding this line also shows
    // that the log was written at all, without which the next check would prove nothing.
    EXPECT_TRUE(all.contains(QStringLiteral("runJavaScript:onGetVmToken(...)"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("SECRET"))) << all.toStdString();
}

// Opened app windows are kept in a list that each leaves when it closes. A close report for a
// window that was never in it, here the workbench, changes nothing.
TEST_F(EntAppMgr, ClosedWindowsLeaveTheListAndUnknownOnesChangeNothing)
{
    mgr->_openEntAppWindow(QStringLiteral("about:blank?redirectUrl=netdisk"));
    mgr->_openEntAppWindow(QStringLiteral("about:blank"));
    ASSERT_EQ(mgr->EntAppWindows().size(), 2U);
    // Opening such a window also changes the controller's object name, the one that takes part in
    // choosing where answers go.
    EXPECT_EQ(mgr->objectName(), QStringLiteral("OnlineDoc"));
    QPointer<BrowserWindow> first = mgr->EntAppWindows().at(0);
    EXPECT_EQ(first->size(), QSize(680, 610));
    mgr->_onActiveWindowClose(workbench.get());
    EXPECT_EQ(mgr->EntAppWindows().size(), 2U);
    first->close();
    // The window is gone from the list right after close, before any event is processed.
    ASSERT_EQ(mgr->EntAppWindows().size(), 1U);
    mgr->EntAppWindows().at(0)->close();
    EXPECT_TRUE(mgr->EntAppWindows().empty());
}

// Two pages on the shared object: the one that left for another host loses its channel before its
// new document runs and its calls are dropped; the enterprise page's calls are judged and answered by
// that page itself, not by whichever tab is current; its links to another host go to the desktop.
TEST_F(EntAppMgr, EachPageOnTheSharedObjectIsJudgedAndAnsweredByItself)
{
    LoopbackPages pages;
    DesktopHandler desktop;
    // Gives every tab of this window the controller's one channel object, which is why the pages
    // have to be told apart by other means.
    workbench->setChannelObj(mgr->GetEntAppChannelObj());
    TabWidget* tabs = workbench->tabWidget();
    mgr->_initEntAppMgrWebTabConnectFunc(tabs->webTab(0), true, true);
    WebTab* own = tabs->webTab(tabs->addWebTab(QUrl(pages.EnterpriseUrl(QStringLiteral("/own")))));
    WebTab* leaving = tabs->webTab(tabs->addWebTab(QUrl(pages.EnterpriseUrl(QStringLiteral("/leaving")))));
    ASSERT_TRUE(WaitForTrue(TabPage(own), QStringLiteral("window.ent")));
    ASSERT_TRUE(WaitForTrue(TabPage(leaving), QStringLiteral("window.ent")));

    const QString away = pages.OtherUrl(QStringLiteral("/away"));
    // The trailing 1 gives the script a plain number as its result instead of the assigned
    // address.
    Evaluate(TabPage(leaving), QStringLiteral("location.href = '%1'; 1").arg(away));
    ASSERT_TRUE(WaitForUrl(leaving, away));
    ASSERT_TRUE(WaitForTrue(TabPage(leaving), QStringLiteral("document.readyState == 'complete'")));
    // The typeof test comes first because reading an undeclared name would throw in the page.
    EXPECT_EQ(Evaluate(TabPage(leaving), QStringLiteral("String(typeof qt == 'undefined' || !qt.webChannelTransport)")),
              QStringLiteral("true"));
    // The page that left becomes the current tab. An answer sent to the current tab by mistake
    // would now show up there.
    tabs->setCurrentWidget(leaving);
    scripts.clear();

    // Whatever reaches the client for the page that left is dropped: no answer, no transfer, no picker.
    EntAppChannelObj* relay = EntAppChannelObj::RelayOf(TabPage(leaving));
    ASSERT_NE(relay, nullptr);
    relay->HandleJsEvent(QStringLiteral("onUIJSGetClientVersion"), QStringLiteral("{}"));
    relay->HandleJsEvent(QStringLiteral("onUIJSStartDownloadFileReq"), QStringLiteral(R"({"fileId":"f1","fileName":"a.txt"})"));
    relay->HandleJsEvent(QStringLiteral("onUIJsOpenUserChooser"), QStringLiteral(R"({"type":0})"));
    EXPECT_TRUE(scripts.empty());
    EXPECT_TRUE(mgr->ProxyFileReqs().empty());
    EXPECT_TRUE(pickers.isEmpty());

    // The enterprise page is answered itself while the other tab is current.
    Evaluate(TabPage(own), QStringLiteral("window.ent.HandleJsEvent('onUIJSGetClientVersion', '{}'); 1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TextsFor(TabPage(own)).isEmpty(); }, kWaitMs));
    EXPECT_EQ(TextsFor(TabPage(own)), QStringList({"onGetClientVersion(\"9.8.7\");"}));
    EXPECT_TRUE(TextsFor(TabPage(leaving)).isEmpty());
    Evaluate(TabPage(own), QStringLiteral("window.ent.HandleJsEvent('onUIJSStartDownloadFileReq', "
                                         "'{\"fileId\":\"f2\",\"fileName\":\"b.txt\"}'); 1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mgr->ProxyFileReqs().size() == 1; }, kWaitMs));
    // The transfer is booked for the tab that asked, although another tab is in front.
    EXPECT_EQ(mgr->ProxyFileReqs().begin()->second.requester.target.data(), own);

    // A link to another host that the user clicks opens in the desktop's browser and the page stays
    // with its channel; so does a window the page opens at the user's next click.
    tabs->setCurrentWidget(own);
    const QString link = pages.OtherUrl(QStringLiteral("/link"));
    // The first click builds a link and follows it, and it also replaces the click handler, so the
    // second click opens a window instead. The body is given a height because an empty page would
    // have nothing at the point where ClickIn presses.
    Evaluate(TabPage(own), QStringLiteral("document.body.style.height = '400px'; document.body.onclick = function () {"
                                         " var a = document.createElement('a'); a.href = '%1'; document.body.appendChild(a);"
                                         " a.click(); document.body.onclick = function () { window.open('%2'); }; }; 1")
                               .arg(link, pages.OtherUrl(QStringLiteral("/popup"))));
    ClickIn(own);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.opened.isEmpty(); }, kWaitMs));
    EXPECT_EQ(desktop.opened, QList<QUrl>({QUrl(link)}));
    ClickIn(own);
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.opened.size() == 2; }, kWaitMs));
    // Both addresses went to the desktop and the page itself did not navigate. That is why it
    // still has its channel in the next check.
    EXPECT_EQ(own->webView()->url(), QUrl(pages.EnterpriseUrl(QStringLiteral("/own"))));
    EXPECT_EQ(Evaluate(TabPage(own), QStringLiteral("String(!!window.ent)")), QStringLiteral("true"));

    // Back on the enterprise's host, the client's own load gives the page its channel again.
    tabs->setCurrentWidget(leaving);
    // The address is loaded in the current tab, so the tab that left is made current first.
    workbench->loadAddress(QUrl(pages.EnterpriseUrl(QStringLiteral("/back"))));
    ASSERT_TRUE(WaitForTrue(TabPage(leaving), QStringLiteral("window.ent")));
}

// Tells whether the document has the transport object through which a web channel reaches the
// page. The result is turned into text in the page, so it can be compared as a string here.
bool HasTransport(QWebEnginePage* page)
{
    return Evaluate(page, QStringLiteral("String(typeof qt != 'undefined' && !!qt.webChannelTransport)")) == "true";
}

// The app-manager tab showing a page of the enterprise's host on another port, or of another host:
// every way of binding it (first bind, the tab chosen again, re-shown without re-initialising) gives
// that document no channel and pushes nothing into it; the enterprise's page gets both.
TEST_F(EntAppMgr, ABoundTabWhosePageIsNotTheEnterprisesGetsNoObjectAndNoPushedScript)
{
    LoopbackPages pages;
    // A second server gives the same host with another port. Since the port is part of an origin,
    // its pages are not the enterprise's.
    LoopbackPages otherPort(LoopbackPages::DefaultBody(), false);
    WebTab* tab = workbench->tabWidget()->webTab(0);
    QWebEnginePage* page = TabPage(tab);
    for (const QString& url : {otherPort.EnterpriseUrl(QStringLiteral("/manager")), pages.OtherUrl(QStringLiteral("/manager"))}) {
        ASSERT_TRUE(Show(tab, url));
        scripts.clear();
        // The three calls are the first bind, a repeated bind, and a bind without re-initialising.
        // Channel object, app list, counts and language follow, so each way of pushing something
        // into the page is tried before the checks.
        mgr->_initEntAppMgrWebTabConnectFunc(tab, true, true);
        mgr->_initEntAppMgrWebTabConnectFunc(tab, true, true);
        mgr->_initEntAppMgrWebTabConnectFunc(tab, false, false);
        workbench->setChannelObj(mgr->GetEntAppChannelObj());
        mgr->_onGetEntAppInfoListToJsDone(QStringLiteral("{\"appList\":[]}"));
        mgr->_onUpdateEntAppsUnreadCount({{QStringLiteral("a"), 1}});
        mgr->SendLanguage(page);
        EXPECT_TRUE(TextsFor(page).isEmpty()) << url.toStdString() << ": " << TextsFor(page).join(' ').toStdString();
        EXPECT_EQ(page->webChannel(), nullptr) << url.toStdString();
        EXPECT_FALSE(HasTransport(page)) << url.toStdString();
    }
    // The same tab now shows the enterprise's own page. It gets the channel and the scripts, which
    // shows that the silence above came from the page's origin and not from the setup.
    ASSERT_TRUE(Show(tab, pages.EnterpriseUrl(QStringLiteral("/manager"))));
    ASSERT_TRUE(WaitForTrue(page, QStringLiteral("window.ent")));
    scripts.clear();
    mgr->_initEntAppMgrWebTabConnectFunc(tab, true, true);
    mgr->_onUpdateEntAppsUnreadCount({{QStringLiteral("a"), 1}});
    EXPECT_EQ(TextsFor(page), QStringList({"InitChannelObj(\"\");", "SetAppUnreadCount(\"a\", 1);"}));
}

// An answer reaches the document that asked: after the page moved on (a new document, even of the
// same origin), the chooser's choice, a transfer's progress and a delayed answer are dropped.
TEST_F(EntAppMgr, AnswersReachOnlyTheDocumentThatAsked)
{
    LoopbackPages pages;
    // Keeps the callbacks of the choosers, so the test can deliver a choice after the page has
    // moved on. The fixture's hook would drop them.
    std::vector<std::function<void(const std::vector<qint64>&, const std::vector<int32_t>&)>> choices;
    CEntAppMgrSubController::Hooks hooks;
    hooks.runScript = [this](QWebEnginePage* page, const QString& text) { scripts.push_back({page, text}); };
    hooks.chooseUsers = [&](int, const CEntAppMgrSubController::ChooserSets&, auto done) { choices.push_back(done); };
    hooks.recvFileDir = [this] { return downloads.path(); };
    hooks.clientVersion = [] { return QStringLiteral("9.8.7"); };
    mgr->SetHooks(hooks);
    workbench->setChannelObj(mgr->GetEntAppChannelObj());
    TabWidget* tabs = workbench->tabWidget();
    mgr->_initEntAppMgrWebTabConnectFunc(tabs->webTab(0), false, true);
    WebTab* tab = tabs->webTab(tabs->addWebTab(QUrl(pages.EnterpriseUrl(QStringLiteral("/first")))));
    QWebEnginePage* page = TabPage(tab);
    ASSERT_TRUE(WaitForTrue(page, QStringLiteral("window.ent")));
    // Calls the channel object from inside the document, as a page would, so the request is tied
    // to that very document. The JSON is placed between single quotes and must not contain one.
    const auto ask = [&](const QString& name, const QString& json) {
        Evaluate(page, QStringLiteral("window.ent.HandleJsEvent('%1', '%2'); 1").arg(name, json));
    };
    ask(QStringLiteral("onUIJsOpenUserChooser"), QStringLiteral(R"({"type":0})"));
    ask(QStringLiteral("onUIJSStartDownloadFileReq"), QStringLiteral(R"({"fileId":"f1","fileName":"a.txt"})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return choices.size() == 1 && mgr->ProxyFileReqs().size() == 1; }, kWaitMs));
    const QString reqId = mgr->ProxyFileReqs().begin()->first;
    // Still the same document: its answers come.
    mgr->_onDownloadProgress(reqId, QStringLiteral("f1"), 10, QString(), QString());
    EXPECT_EQ(TextsFor(page).filter(QStringLiteral("onDownloadFileResult(")).size(), 1);

    // The page moves on to another page of the same origin while the picker and the download run.
    Evaluate(page, QStringLiteral("location.href = '%1'; 1").arg(pages.EnterpriseUrl(QStringLiteral("/second"))));
    ASSERT_TRUE(WaitForUrl(tab, pages.EnterpriseUrl(QStringLiteral("/second"))));
    ASSERT_TRUE(WaitForTrue(page, QStringLiteral("window.ent")));
    scripts.clear();
    // The choice is delivered now, although the document that opened the chooser is gone. The
    // progress and the end of its download follow.
    choices.front()({}, {});
    mgr->_onDownloadProgress(reqId, QStringLiteral("f1"), 50, QString(), QString());
    mgr->_onDownloadFileProxyDone(reqId);
    EXPECT_TRUE(TextsFor(page).isEmpty()) << TextsFor(page).join(' ').toStdString();
    // Dropping the answer does not keep the request alive: the finished transfer still leaves the
    // table.
    EXPECT_TRUE(mgr->ProxyFileReqs().empty());

    // The new document asks for itself and is answered.
    ask(QStringLiteral("onUIJSGetClientVersion"), QStringLiteral("{}"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TextsFor(page).isEmpty(); }, kWaitMs));
    EXPECT_EQ(TextsFor(page), QStringList({"onGetClientVersion(\"9.8.7\");"}));
}

// A page that names files to upload is asked about over its own tab, brought to the front, and the
// question names its whole origin.
TEST_F(EntAppMgr, AnUploadQuestionNamesTheOriginAndStandsOverTheTabThatAsked)
{
    LoopbackPages pages;
    // The file to upload really exists, so a missing file cannot be the reason why no upload
    // starts.
    QTemporaryDir picked;
    QFile file(picked.path() + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QList<QWidget*> parents;
    // Stays at -1 if the question is never asked, which no tab index can equal.
    int currentWhenAsked = -1;
    CEntAppMgrSubController::Hooks hooks;
    hooks.runScript = [this](QWebEnginePage* page, const QString& text) { scripts.push_back({page, text}); };
    hooks.askQuestion = [&](QWidget* parent, const QString& title, const QString& text) {
        parents << parent;
        // Read while the question is being asked, because afterwards it could no longer be seen
        // whether the tab came to the front before or after it.
        currentWhenAsked = workbench->tabWidget()->currentIndex();
        questions << title + QLatin1Char('|') + text;
        return false;
    };
    mgr->SetHooks(hooks);
    workbench->setChannelObj(mgr->GetEntAppChannelObj());
    TabWidget* tabs = workbench->tabWidget();
    mgr->_initEntAppMgrWebTabConnectFunc(tabs->webTab(0), false, true);
    const int asking = tabs->addWebTab(QUrl(pages.EnterpriseUrl(QStringLiteral("/asking"))));
    const int front = tabs->addWebTab(QUrl(pages.EnterpriseUrl(QStringLiteral("/front"))));
    // Another tab is put in front, so the asking tab has to be brought forward for the check below
    // to hold.
    tabs->setCurrentIndex(front);
    QWebEnginePage* page = TabPage(tabs->webTab(asking));
    ASSERT_TRUE(WaitForTrue(page, QStringLiteral("window.ent")));
    const QByteArray dropped =
        QJsonDocument(QJsonObject{{"filePath", QJsonArray{QUrl::fromLocalFile(file.fileName()).toString()}}}).toJson().toBase64();
    Evaluate(page, QStringLiteral("window.ent.HandleJsEvent('onUIJSStartUploadFileReq', JSON.stringify("
                                  "{isDrag: true, bucketId: 'b', filePath: '%1'})); 1").arg(QString::fromLatin1(dropped)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !questions.isEmpty(); }, kWaitMs));
    const QString origin = QUrl(pages.EnterpriseUrl()).adjusted(QUrl::RemovePath).toString();
    EXPECT_TRUE(questions.at(0).contains(origin + QStringLiteral(" asks to upload"))) << questions.at(0).toStdString();
    EXPECT_TRUE(questions.at(0).contains(file.fileName()));
    EXPECT_EQ(currentWhenAsked, asking);
    ASSERT_EQ(parents.size(), 1);
    // The question belongs to the window that holds the asking tab, and not to some other window
    // of the client.
    EXPECT_EQ(parents.at(0), workbench.get());
    // The hook answers no, so nothing may have been started.
    EXPECT_TRUE(mgr->ProxyFileReqs().empty());
}

// A tab whose page asked to be consulted, now showing another origin: nothing goes there and the
// tab closes as any other.
TEST_F(EntAppMgr, AnAskBackTabThatLeftTheEnterpriseClosesWithoutAsking)
{
    LoopbackPages pages;
    TabWidget* tabs = workbench->tabWidget();
    mgr->_initEntAppMgrWebTabConnectFunc(tabs->webTab(0), false, true);
    QPointer<WebTab> tab = tabs->webTab(tabs->addWebTab(QUrl(pages.EnterpriseUrl())));
    ASSERT_TRUE(WaitForUrl(tab, pages.EnterpriseUrl()));
    mgr->GetEntAppChannelObj()->HandleJsEvent(
        QStringLiteral("onUIJSSetVMNeedAskBack"),
        QStringLiteral(R"({"windowId":"%1","vmNeedAskBack":"on"})").arg(tab->getTabUuid()));
    // Makes sure the flag is set before the page leaves. Without it the tab would close silently
    // anyway and the test would show nothing.
    ASSERT_TRUE(tab->isNeedAskBack());
    ASSERT_TRUE(Show(tab, pages.OtherUrl()));
    scripts.clear();
    // The flag was set by a document that is no longer there. The close goes through, and the new
    // page is not consulted.
    tabs->requestCloseTab(tabs->indexOf(tab));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(tab);
    EXPECT_TRUE(scripts.empty());
}

// The page's confirmation closes the tab that asked, found again by its own id after the tabs moved.
TEST_F(EntAppMgr, AnAskBackConfirmationClosesTheTabThatAskedWhereverItMoved)
{
    TabWidget* tabs = workbench->tabWidget();
    mgr->_initEntAppMgrWebTabConnectFunc(tabs->webTab(0), false, true);
    LoopbackPages pages;
    // The asking tab stands between two others, so a mix-up with either neighbour can be seen.
    QPointer<WebTab> before = tabs->webTab(tabs->addWebTab(QUrl()));
    QPointer<WebTab> asking = tabs->webTab(tabs->addWebTab(QUrl(pages.EnterpriseUrl())));
    QPointer<WebTab> after = tabs->webTab(tabs->addWebTab(QUrl()));
    ASSERT_TRUE(WaitForUrl(asking, pages.EnterpriseUrl()));
    const QString uuid = asking->getTabUuid();
    mgr->GetEntAppChannelObj()->HandleJsEvent(
        QStringLiteral("onUIJSSetVMNeedAskBack"), QStringLiteral(R"({"windowId":"%1","vmNeedAskBack":"on"})").arg(uuid));
    tabs->requestCloseTab(tabs->indexOf(asking));
    // The close request only remembered the tab. It is still open and waits for the page to
    // confirm.
    ASSERT_EQ(mgr->AskBackTabCount(), 1);
    // Closing the tab in front moves the later ones down by one, so an index kept from the close
    // request would now point at the tab behind the asking one.
    tabs->closeTab(tabs->indexOf(before));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    mgr->GetEntAppChannelObj()->HandleJsEvent(QStringLiteral("onUIJSVmCloseWebWindow"),
                                              QStringLiteral(R"({"windowId":"%1"})").arg(uuid));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(asking);
    // The neighbour that would have been hit by a stale index is still there.
    EXPECT_TRUE(after);
    EXPECT_EQ(mgr->AskBackTabCount(), 0);
}

} // namespace
