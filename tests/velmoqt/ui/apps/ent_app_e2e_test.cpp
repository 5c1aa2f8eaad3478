// The enterprise apps against the fake enterprise, signed in as alice (gid 55) with the real
// workspace model on a temporary folder: the app-manager page over TLS in a browser tab, an app
// page asking for the identity token from the enterprise's host and from another one, the group
// file space with its close question, and the save-to-net-disk page.

#include "entapp_test_env.h"
#include "../web/desktop_handler.h"

#include "ui/apps/custom_menu_opt_controller.h"
#include "ui/chat/controller/im_controller.h"
#include "ui/apps/ent_app_mgr_sub_controller.h"
#include "ui/apps/web_meeting_controller.h"
#include "ui/apps/web_wnd_controller.h"
#include "ui/web/notify_web_view.h"
#include "ui/web/web_notify_wnd.h"
#include "ui/web/notify_web_page.h"
#include "ui/apps/web_view_containter.h"
#include "client_utils/gui/link_helpers.h"
#include "client_utils/url_token.h"

#include "model_tasks.h"
#include "presence_forwarding_callback.h"
#include "session_model_test_access.h"

#include "core/log_queue_holder.h"
#include "file_data_mgr.h"
#include "model/file_model.h"
#include "model/session_model.h"
#include "platform/log_queue.h"
#include "model/state_model.h"
#include "model/workspace_model.h"
#include "org_data_mgr.h"
#include "session_data_mgr.h"
#include "signed_in_enterprise.h"
#include "sqlcipher_loader.h"
#include "user_folder.h"
#include "workspace_data_mgr.h"
#include "win_titlebar.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using namespace entapp_test;
using velmo::datamgr_test::UserFolder;
using velmo::model_test::PresenceForwardingCallback;
using velmo::model_test::TestModelContext;
using velmo::net_test::SignedInEnterprise;

// The shared test context with a file data manager beside it.
class FilesContext final : public IModelContext {
public:
    // Forwards each question to the inner context at the time it is asked, so values that SetUp
    // puts into the inner context later are seen through this one too. FileDataMgr is the one
    // answer that comes from here.
    explicit FilesContext(std::shared_ptr<TestModelContext> inner) : m_inner(std::move(inner)) {}
    std::shared_ptr<CSessionDataMgr> SessionDataMgr() const override { return m_inner->SessionDataMgr(); }
    std::shared_ptr<COrgDataMgr> OrgDataMgr() const override { return m_inner->OrgDataMgr(); }
    std::shared_ptr<CWorkspaceDataMgr> WorkspaceDataMgr() const override { return m_inner->WorkspaceDataMgr(); }
    std::shared_ptr<CSettingDataMgr> SettingDataMgr() const override { return m_inner->SettingDataMgr(); }
    std::shared_ptr<CStateDataMgr> StateDataMgr() const override { return m_inner->StateDataMgr(); }
    std::shared_ptr<zr_gen::Api> Api() const override { return m_inner->Api(); }
    qint64 GetGid() const override { return m_inner->GetGid(); }
    qint64 GetBuin() const override { return m_inner->GetBuin(); }
    QString GetAvatarPath(const QString& name) const override { return m_inner->GetAvatarPath(name); }
    QString GetEntAppDir() const override { return m_inner->GetEntAppDir(); }
    std::shared_ptr<CFileDataMgr> FileDataMgr() const override { return files; }

    // Filled by SetUp and cleared by TearDown; between construction and SetUp the context hands
    // out a null file data manager.
    std::shared_ptr<CFileDataMgr> files;

private:
    std::shared_ptr<TestModelContext> m_inner;
};

// Filled in by RunTestsSignedIn, which main gives its address. It stays null when the fake server
// did not start; the fixture then skips its tests and shows g_startFailure as the reason.
SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;
// Made once, by the wrapper that main installs, and kept for the whole run. The tests do not
// replace it; they lend it their state model in SetUp and take it back in TearDown.
std::shared_ptr<PresenceForwardingCallback> g_callback;
constexpr qint64 kAlice = 55;

// Builds the client's models and data managers afresh for each test around one signed-in server
// that is shared by the run. The order is context, models, login signal, browser window, app
// manager, and TearDown takes them apart from the other end. Tests that need the file model in the
// app manager call StartFileManager first.
class EntAppE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (g_server == nullptr) {
            GTEST_SKIP() << "fake server: " << g_startFailure;
        }
        ASSERT_TRUE(m_dir.isValid());
        ClientUtils::SetAppContext(std::make_shared<UserFolder>(m_dir.path()));
        // The server outlives a single test, so settings, enterprise data and recorded requests of
        // the one before are cleared. Tests call /control/reset again whenever they want to count
        // requests from zero.
        g_server->Control("/control/config/reset");
        g_server->Control("/control/enterprise/reset");
        g_server->Control("/control/reset");
        // The pages come over TLS with the fake server's own certificate, so the web pages need
        // its authority before the first load.
        NotifyWebPage::SetCaBundlePath(QString::fromStdString(g_server->CaBundle()));

        const QString db = m_dir.path() + QStringLiteral("/db");
        ASSERT_TRUE(QDir().mkpath(db));
        ClientUtils::SetDbPassword(QStringLiteral("entapp_e2e_key"));
        m_context->session = std::make_shared<CSessionDataMgr>();
        ASSERT_TRUE(m_context->session->Init(kAlice, db, QStringLiteral("entapp_e2e_key")));
        m_context->workspace = std::make_shared<CWorkspaceDataMgr>([] { return QDateTime::currentMSecsSinceEpoch(); });
        m_context->workspace->Init(kAlice, g_server->Context()->buin);
        m_context->gid = kAlice;
        m_context->buin = g_server->Context()->buin;
        m_context->avatarDir = g_server->Context()->avatarDir;
        m_context->entAppDir = m_dir.path() + QStringLiteral("/entApp");
        m_filesContext->files = std::make_shared<CFileDataMgr>();
        m_filesContext->files->Init();
        // Installed after its managers are in place and before the models are made, so no model
        // starts with a half-filled context.
        SetModelContext(m_filesContext);

        g_callback->SetStateModel(m_states);
        m_model = model_tasks::MakeSharedQObject<CWorkspaceModel>();
        // The replaced sleep returns at once, so pauses the model would make cost the test no
        // time.
        m_model->SetSleep([](int) {});
        m_model->SetStateModel(m_states);
        m_model->Init();
        m_files = model_tasks::MakeSharedQObject<CFileModel>();
        m_files->SetSleep([](int) {});
        m_files->Init();
        m_session = model_tasks::MakeSharedQObject<CSessionModel>();
        m_session->SetStateModel(m_states);
        m_session->Init();
        // The spy has to exist before the login signal is emitted, or a quick answer would be
        // missed. Waiting for it means that a test body starts with the app list already loaded.
        QSignalSpy listed(m_model.get(), &CWorkspaceModel::onEntAppInfoChangeSucc);
        emit CModelHub::Instance()->onLoginSucc(kAlice);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !listed.isEmpty(); }, 10000));

        BrowserWndCtr* browsers = WebBrowserInstance::GetInstance();
        m_workbench.reset(browsers->createWindow(0, QUrl()));
        m_workbench->setObjectName(CEntAppMgrSubController::kWorkbench);
        m_main = std::make_shared<FakeMainWnd>();
        m_main->workbench = m_workbench.get();
        // This manager gets the workspace model alone; the other three places stay empty. A test
        // that transfers files through the page needs a manager built with m_files as well.
        m_mgr = std::make_shared<CEntAppMgrSubController>(CEntAppMgrSubController::Models{m_model, {}, {}, {}});
        m_mgr->SetMainWnd(m_main);
        // As the main window does with its workbench.
        m_workbench->setChannelObj(m_mgr->GetEntAppChannelObj());
    }
    // Runs after a skipped or failed SetUp too, when the callback, the session manager or the
    // models may not exist; hence the null checks.
    void TearDown() override
    {
        // The callback lives on after the test, so it must let go of the state model first.
        // Otherwise its reference would keep m_states alive past the ReleaseAndWait below.
        if (g_callback) {
            g_callback->SetStateModel(nullptr);
        }
        // The manager and the window go before the models they use, the models before the data
        // managers, and the context last. ReleaseAndWait needs the other owners gone, as it waits
        // for the object's end.
        m_mgr.reset();
        m_workbench.reset();
        velmo::model_test::ReleaseAndWait(m_session);
        velmo::model_test::ReleaseAndWait(m_files);
        velmo::model_test::ReleaseAndWait(m_model);
        velmo::model_test::ReleaseAndWait(m_states);
        if (m_context->session) {
            m_context->session->Shutdown();
        }
        m_context->session.reset();
        m_context->workspace.reset();
        m_filesContext->files.reset();
        SetModelContext(nullptr);
        ClientUtils::SetAppContext(nullptr);
    }

    // The server's address names the host as 127.0.0.1. Several tests replace that text by
    // localhost to reach the same server under a host that is not the enterprise's, so they depend
    // on this spelling.
    static QString Url(const std::string& path) { return QString::fromStdString(g_server->Url(path)); }
    // The app-manager page in the workbench's first tab, bound as the main window binds it; null when
    // it did not get ready.
    WebTab* ShowAppManager()
    {
        WebTab* tab = m_workbench->tabWidget()->webTab(0);
        // Bound before the load starts, so that the page finds its channel when its script runs.
        m_mgr->_initEntAppMgrWebTabConnectFunc(tab, true, true);
        tab->webView()->load(QUrl(Url("/v3/api/zrview/appmgr/index.html")));
        // A page that does not get ready gives null and no failure of its own, so callers check
        // the result with ASSERT_NE.
        return WaitForTrue(tab->webView()->page(), QStringLiteral("ready")) ? tab : nullptr;
    }
    // A manager with the file model whose answers land in m_scripts, and an app page as the current tab.
    void StartFileManager(CEntAppMgrSubController::Hooks hooks)
    {
        // The old manager is dropped before the new one is built, so the two do not listen to the
        // workspace model side by side.
        m_mgr.reset();
        m_mgr = std::make_shared<CEntAppMgrSubController>(CEntAppMgrSubController::Models{m_model, {}, {}, m_files});
        m_mgr->SetMainWnd(m_main);
        // The window was given the channel object of the manager that has just been dropped, so it
        // needs the new manager's.
        m_workbench->setChannelObj(m_mgr->GetEntAppChannelObj());
        // Answers are collected as script text and not run in the page. Tests that use this helper
        // therefore read m_scripts, not the page's own list of answers. The hooks are a copy, so
        // the caller's object keeps its own runScript.
        hooks.runScript = [this](QWebEnginePage*, const QString& script) { m_scripts << script; };
        m_mgr->SetHooks(hooks);
        m_mgr->_initEntAppMgrWebTabConnectFunc(m_workbench->tabWidget()->webTab(0), false, true);
        const int index = m_workbench->tabWidget()->addWebTab(QUrl(Url("/apps/page")));
        m_workbench->tabWidget()->setCurrentIndex(index);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_workbench->tabWidget()->webTab(index)->webView()->url() == QUrl(Url("/apps/page")); }, kWaitMs));
    }
    // The JSON object passed as the one text argument of an answer script.
    static QJsonObject ScriptArg(const QString& script)
    {
        // For f("{\"state\":0}") the text between the first and the last bracket is a JSON string
        // literal. QJsonDocument takes only an array or an object at the top, so the literal is
        // wrapped in [ ] and read as element 0; the text in it is then parsed again into
        // {"state":0}.
        const int open = script.indexOf(QLatin1Char('('));
        const QString literal = script.mid(open + 1, script.lastIndexOf(QLatin1Char(')')) - open - 1);
        const QString text = QJsonDocument::fromJson(("[" + literal + "]").toUtf8()).array().at(0).toString();
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }
    static QJsonArray Answers(QWebEnginePage* page)
    {
        // The test pages keep a global list named answers, with one array per call: the function
        // name first, its argument or arguments after it. It is turned into text in the page
        // because Evaluate gives back a string.
        return QJsonDocument::fromJson(Evaluate(page, QStringLiteral("JSON.stringify(answers)")).toUtf8()).array();
    }
    static QStringList AnswerNames(QWebEnginePage* page)
    {
        // Names keep their order and their repeats, so a test can count how often one answer came.
        QStringList names;
        for (const QJsonValue& answer : Answers(page)) {
            names << answer.toArray().at(0).toString();
        }
        return names;
    }

    // A custom-menu controller on the real models; its error boxes land in errors.
    std::shared_ptr<CCustomMenuOptController> Menus(QStringList& errors)
    {
        auto menus = std::make_shared<CCustomMenuOptController>();
        menus->Init(CCustomMenuOptController::Models{m_session, m_files, m_model});
        CCustomMenuOptController::Hooks hooks;
        // The hook keeps a reference to the caller's list, so that list has to outlive the
        // controller; callers declare it first.
        hooks.showError = [&errors](const QString& title, const QString& text) { errors << title + "|" + text; };
        menus->SetHooks(hooks);
        return menus;
    }
    // A chat message's plug-in menu opened for reqId, once its page is loaded and its archive made;
    // null when it did not get there.
    CWebViewContainter* OpenPluginMenu(CCustomMenuOptController& menus, const QString& reqId, qint64 msgId)
    {
        CMsgInfo text;
        text.sessionId = QStringLiteral("g-engineering");
        text.senderName = QStringLiteral("Bob");
        text.msgId = msgId;
        text.content = QStringLiteral(R"({"text":[{"txt":"for the plug-in"}]})");
        CustomMenuInfo entry;
        entry.menuId = QStringLiteral("m-3");
        entry.menuName = QStringLiteral("Plug-in");
        // The filled plug-in address is what sets this entry apart from the old-protocol menu,
        // which leaves it empty and has the server asked for an address.
        entry.pluginUrl = Url("/apps/menu/chat");
        entry.openType = 3;
        menus.OpenCustomMenuWebWnd(entry, {text}, reqId);
        menus.HandleCustomMenu(reqId, {text}, entry);
        CWebViewContainter* window = menus.MenuWnd(reqId);
        // Three separate events are awaited: the page's address, the archive in UploadFiles and
        // the page's script. They may finish in different orders, and a test that sends the upload
        // request needs all three. A null window ends the chain at once.
        const bool ready = window
            && QTest::qWaitFor([&] { return window->GetWebView()->url().path() == QStringLiteral("/apps/menu/chat"); }, 30000)
            && QTest::qWaitFor([&] { return menus.UploadFiles().contains(reqId); }, 30000)
            && WaitForTrue(window->GetWebPage(), QStringLiteral("ready"));
        return ready ? window : nullptr;
    }

    QTemporaryDir m_dir;
    std::shared_ptr<TestModelContext> m_context = std::make_shared<TestModelContext>();
    // Built from m_context, so it must stay declared after it: members are initialized in the
    // order of their declaration.
    std::shared_ptr<FilesContext> m_filesContext = std::make_shared<FilesContext>(m_context);
    std::shared_ptr<CStateModel> m_states = model_tasks::MakeSharedQObject<CStateModel>(false);
    std::shared_ptr<CWorkspaceModel> m_model;
    std::shared_ptr<CSessionModel> m_session;
    std::shared_ptr<CFileModel> m_files;
    std::unique_ptr<BrowserWindow> m_workbench;
    std::shared_ptr<FakeMainWnd> m_main;
    std::shared_ptr<CEntAppMgrSubController> m_mgr;
    // Filled through the runScript hook, so it stays empty in tests that do not call
    // StartFileManager.
    QStringList m_scripts;
};

TEST_F(EntAppE2e, TheAppManagerPageGetsTheFixturesAppsAndTheirUnreadCounts)
{
    WebTab* tab = ShowAppManager();
    ASSERT_NE(tab, nullptr);
    QWebEnginePage* page = tab->webView()->page();
    // Pushes the app list to the page that is now ready; the unread counts follow in an answer of
    // their own, which is awaited separately.
    m_mgr->LoadEntAppInfoList();
    ASSERT_TRUE(WaitForTrue(page, QStringLiteral("document.getElementById('app-vm-notices')")));
    ASSERT_TRUE(WaitForTrue(page, QStringLiteral("answers.some(function (a) { return a[0] == 'SetAppUnreadCount'; })")));
    const QStringList names = AnswerNames(page);
    EXPECT_EQ(names.count(QStringLiteral("AppManageInit")), 1);
    EXPECT_EQ(Evaluate(page, QStringLiteral("apps.map(function (a) { return a.appId; }).join(',')")),
              QStringLiteral("app-expenses,vm-notices"));
    // The fixture's notices: two for the notices app, one for expenses.
    ASSERT_TRUE(WaitForTrue(page, QStringLiteral("document.getElementById('app-vm-notices').lastChild.textContent == '2'")));
    EXPECT_FALSE(m_main->totals.isEmpty());
    // The main window gets the sum over the apps: 2 for the notices and 1 for the expenses make 3.
    // The last value is taken, since totals may be sent more than once while the counts arrive.
    EXPECT_EQ(m_main->totals.last(), 3);
    // The page's own "ready" is answered with the language.
    ASSERT_TRUE(WaitForTrue(page, QStringLiteral("answers.some(function (a) { return a[0] == 'setLanguage'; })")));

    // The mail assistant opens outside the client; a request without an app id opens nothing.
    QStringList opened;
    CEntAppMgrSubController::Hooks hooks;
    hooks.openUrl = [&](const QUrl& url) {
        opened << url.toString();
        return true;
    };
    m_mgr->SetHooks(hooks);
    // The mail address is on this host, and it is expected to carry a token. The list belongs to
    // the context shared by the run, so it is cleared once the address has been opened.
    g_server->Context()->appHosts = QStringList{QStringLiteral("apps.acme.example")};
    // The mail opens at the user's click.
    Evaluate(page, QStringLiteral("document.querySelector('h1').onclick = function () { send('onEntAppMgrJsOpenSess', {});"
                                  " send('onEntAppMgrJsOpenSess', {appId: 'sysExmailAssistant'}); }; 1"));
    ASSERT_TRUE(ClickElement(tab->webView(), QStringLiteral("h1")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, kWaitMs));
    g_server->Context()->appHosts.clear();
    ASSERT_EQ(opened.size(), 1);
    // The two checks together ask for a token that is not empty: an empty one would leave "token="
    // followed directly by "&".
    EXPECT_TRUE(opened.at(0).startsWith(QStringLiteral("https://apps.acme.example/mail?token="))) << opened.at(0).toStdString();
    EXPECT_FALSE(opened.at(0).startsWith(QStringLiteral("https://apps.acme.example/mail?token=&"))) << opened.at(0).toStdString();
}

CWebViewContainter* ShownWebWindow();

// The user's click on the app-manager page opens the app, as a click on its tile does.
bool ClickToOpen(WebTab* tab, const QString& appId)
{
    // A script sending the request by itself does not count as the user's action, so the handler
    // is installed here and a real click is made below. The assignment replaces the handler of an
    // earlier call, and the closing 1 gives the evaluation a plain result.
    Evaluate(tab->webView()->page(), QStringLiteral("document.querySelector('h1').onclick = function () {"
                                                    " send('onEntAppMgrJsOpenSess', {appId: '%1'}); }; 1")
                                         .arg(appId));
    return ClickElement(tab->webView(), QStringLiteral("h1"));
}

TEST_F(EntAppE2e, EachKindOfAppOpensFromTheManagerPage)
{
    // Stores an app through the model and waits for the promise, because its callback writes to
    // the local stored and must not run after this lambda has returned. The pop-up size of 300 by
    // 200 is compared later for web-pop.
    const auto add = [this](const QString& id, int type, int openType, const QString& url) {
        EntAppInfo app;
        app.appId = id;
        app.appName = id;
        app.appType = type;
        app.openType = openType;
        app.url = url;
        app.popWidth = 300;
        app.popHeight = 200;
        app.popPosition = 2;
        app.popDuration = -1;
        bool stored = false;
        auto promise = m_model->AddEntAppInfo(id, app).then([&](bool ok) { stored = ok; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return !promise.isPending(); }, 10000));
        EXPECT_TRUE(stored) << id.toStdString();
    };
    add(QStringLiteral("web-browser"), 1, 0, Url("/apps/page?t=$TOKEN$"));
    add(QStringLiteral("web-pop"), 1, 1, Url("/apps/page?pop=1&t=$TOKEN$"));
    add(QStringLiteral("sysTodos"), 11, 0, QString());
    add(QStringLiteral("sysAppRemoteId"), 11, 0, QString());
    // An app on another host than the enterprise's.
    const QString outside = Url("/apps/page?t=$TOKEN$").replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    add(QStringLiteral("web-outside"), 1, 0, outside);

    QStringList opened;
    QList<QStringList> remote;
    // The hook holds this pointer by value, so the controller lives at least as long as the
    // manager's hooks.
    auto windows = std::make_shared<WebWndController>();
    CEntAppMgrSubController::Hooks hooks;
    hooks.openUrl = [&](const QUrl& url) {
        opened << url.toString();
        return true;
    };
    hooks.userName = [] { return QStringLiteral("Alice"); };
    hooks.userGid = [] { return kAlice; };
    hooks.startRemoteAssistance = [&](const QStringList& args) { remote << args; };
    hooks.webWndController = [windows] { return windows; };
    m_mgr->SetHooks(hooks);

    WebTab* tab = ShowAppManager();
    ASSERT_NE(tab, nullptr);
    QWebEnginePage* page = tab->webView()->page();
    // Sends the request from script, with no action of the user behind it. That is enough for the
    // app's own windows and tabs below, but not for the desktop's browser, for which click is
    // used.
    const auto open = [&](const QString& appId) {
        Evaluate(page, QStringLiteral("send('onEntAppMgrJsOpenSess', {appId: '%1'}); 1").arg(appId));
    };
    const auto click = [&](const QString& appId) { ASSERT_TRUE(ClickToOpen(tab, appId)); };

    // Asked without an action of the user, an app of the desktop's browser does not open.
    open(QStringLiteral("web-browser"));
    open(QStringLiteral("sysExmailAssistant"));
    QTest::qWait(1500); // a refused open has nothing to wait for
    EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString();

    QTemporaryDir logDir;
    // The client's log is caught in a folder of its own while the first app opens, so that a
    // failure can print it.
    auto queue = std::make_shared<CLogQueue>(logDir.path() + QLatin1Char('/'));
    zr::LogQueueHolder::GetInstance()->SetLogQueue(queue);
    click(QStringLiteral("web-browser"));
    const bool openedOnce = QTest::qWaitFor([&] { return opened.size() == 1; }, kWaitMs);
    // The queue is taken out of the holder and released before the file is read, so its last lines
    // are written by then.
    zr::LogQueueHolder::GetInstance()->SetLogQueue(nullptr);
    queue.reset();
    QFile logFile(logDir.path() + QStringLiteral("/Client.log"));
    logFile.open(QIODevice::ReadOnly);
    ASSERT_TRUE(openedOnce) << logFile.readAll().toStdString();
    EXPECT_TRUE(opened.at(0).startsWith(Url("/apps/page?t=")));
    EXPECT_FALSE(opened.at(0).startsWith(Url("/apps/page?t=&")));

    // The app outside the enterprise opens with an empty token.
    click(QStringLiteral("web-outside"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == 2; }, kWaitMs));
    // The part before the placeholder, ending in "t=". With an empty token the opened address is
    // either exactly this or goes on with "&" and the parameters added after it.
    const QString outsideBase = outside.left(outside.indexOf(QLatin1String("$TOKEN$")));
    EXPECT_TRUE(opened.at(1).startsWith(outsideBase + QLatin1Char('&')) || opened.at(1) == outsideBase)
        << opened.at(1).toStdString();
    // A link from a message to the outside host asks for no token and carries none.
    g_server->Control("/control/reset");
    m_mgr->OpenEntAppSessContent(QStringLiteral("web-outside"), outside.left(outside.indexOf(QLatin1Char('?'))));
    CWebViewContainter* linked = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (linked = ShownWebWindow()) != nullptr; }, kWaitMs));
    EXPECT_FALSE(QUrlQuery(linked->GetWebView()->url()).hasQueryItem(QStringLiteral("token")));
    EXPECT_TRUE(g_server->Requests(QStringLiteral("/v3/api/zrinfo/identify.gen")).isEmpty());
    // Removed before the next app opens: the search below looks through the visible web windows
    // and would otherwise pick up this one.
    delete linked;

    open(QStringLiteral("web-pop"));
    CWebViewContainter* pop = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* candidate = qobject_cast<CWebViewContainter*>(widget); candidate && candidate->isVisible()) {
                    pop = candidate;
                }
            }
            return pop != nullptr;
        },
        kWaitMs));
    EXPECT_EQ(pop->size(), QSize(300, 200));
    EXPECT_EQ(pop->windowTitle(), QStringLiteral("web-pop"));
    // Links in a pop-up go out to the desktop's browser instead of replacing the page in the small
    // window.
    EXPECT_TRUE(pop->GetWebPage()->OpenLinksExternally());
    delete pop;

    // The count taken before the open is also the index of the tab that is added, as tabs are
    // numbered from 0.
    const int tabs = m_workbench->tabCount();
    open(QStringLiteral("sysTodos"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_workbench->tabCount() == tabs + 1; }, kWaitMs));
    EXPECT_EQ(m_workbench->tabWidget()->webTab(tabs)->appId(), QStringLiteral("sysTodos"));
    EXPECT_GE(m_main->switches, 1);

    open(QStringLiteral("sysAppRemoteId"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return remote.size() == 1; }, kWaitMs));
    ASSERT_GE(remote.at(0).size(), 4);
    // The name and the id come from the userName and userGid hooks and are passed in encoded form.
    // Arguments after the first four are left unchecked.
    EXPECT_EQ(remote.at(0).mid(0, 4), QStringList({"--userName", "QWxpY2U=", "--userId", "NTU="}));
}

TEST_F(EntAppE2e, AnAppPageGetsItsTokenOnlyFromTheEnterprisesHost)
{
    m_mgr->_initEntAppMgrWebTabConnectFunc(m_workbench->tabWidget()->webTab(0), true, true);
    struct Case {
        QString url;
        bool answered;
    };
    // The same server and the same page under another host name, so a difference between the two
    // cases comes from the host alone.
    const QString other = Url("/apps/page").replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    for (const Case& c : {Case{Url("/apps/page"), true}, Case{other, false}}) {
        // Clears the recorded requests, so the second case can show that no token was made on its
        // behalf; the first case does make one.
        g_server->Control("/control/reset");
        const int index = m_workbench->tabWidget()->addWebTab(QUrl(c.url));
        m_workbench->tabWidget()->setCurrentIndex(index);
        QWebEnginePage* page = m_workbench->tabWidget()->webTab(index)->webView()->page();
        if (c.answered) {
            ASSERT_TRUE(WaitForTrue(page, QStringLiteral("answers.some(function (a) { return a[0] == 'onGetClientVersion'; })")));
            ASSERT_TRUE(WaitForTrue(page, QStringLiteral("answers.some(function (a) { return a[0] == 'onGetVmToken'; })")));
            // The page may hold several answers, so the first onGetVmToken is picked by name and
            // its token field is read.
            const QString token = Evaluate(page, QStringLiteral("answers.filter(function (a) { return a[0] == 'onGetVmToken'; })[0][1].token"));
            EXPECT_FALSE(token.isEmpty());
        } else {
            // The page of another host has no channel at all: no answer, and no token was even made.
            ASSERT_TRUE(WaitForTrue(page, QStringLiteral("document.readyState == 'complete'")));
            EXPECT_EQ(Evaluate(page, QStringLiteral("String(typeof qt == 'undefined' || !qt.webChannelTransport)")),
                      QStringLiteral("true"));
            EXPECT_TRUE(AnswerNames(page).isEmpty());
            EXPECT_TRUE(g_server->Requests(QStringLiteral("/v3/api/zrinfo/identify.gen")).isEmpty());
        }
    }
}

// The last shown web window, or null.
CWebViewContainter* ShownWebWindow()
{
    // The order of topLevelWidgets is not fixed, so with two visible web windows the result could
    // be either. Tests delete the one they are done with before they look for the next.
    CWebViewContainter* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* candidate = qobject_cast<CWebViewContainter*>(widget); candidate && candidate->isVisible()) {
            window = candidate;
        }
    }
    return window;
}

// Adds the controller of the client's web windows to the signed-in fixture. Its hooks lead to the
// fixture's models and app manager, and they turn the question box and the cancelling of requests
// into lists a test can read.
class WebWndE2e : public EntAppE2e {
protected:
    void SetUp() override
    {
        EntAppE2e::SetUp();
        // A skip or a fatal failure in the base SetUp ends just that function. Without this check
        // the code would go on and install hooks for a test that is not going to run.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        WebWndController::Hooks hooks;
        // The hooks capture this and fetch the model when they are called. A captured copy of the
        // pointer would live in m_controller, which outlasts TearDown, and would keep the model
        // alive past its ReleaseAndWait.
        hooks.workspaceModel = [this] { return m_model; };
        hooks.entAppMgr = [this] { return m_mgr; };
        hooks.askQuestion = [this](QWidget*, const QString& title, const QString& text) {
            m_questions << title + QLatin1Char('|') + text;
            return m_answer;
        };
        hooks.cancelRequest = [this](const QString& reqId) { m_cancelled << reqId; };
        hooks.fileModel = [this] { return m_files; };
        m_controller->SetHooks(hooks);
    }

    // The first move-to-net-disk request the server got, as text; empty when none came.
    static QString WaitMovedToDrive()
    {
        // The request is sent by the page or the client some time after the window opens, so it is
        // awaited here. An empty text stands for a timeout, and callers assert on that.
        const QString path = QStringLiteral("/v3/api/vmnetdisk/file.moveto.netdisk");
        if (!QTest::qWaitFor([&] { return !g_server->Requests(path).isEmpty(); }, kWaitMs)) {
            return QString();
        }
        return QString::fromUtf8(QJsonDocument(g_server->Requests(path).at(0).toObject()).toJson());
    }

    std::shared_ptr<WebWndController> m_controller = std::make_shared<WebWndController>();
    QStringList m_questions;
    QStringList m_cancelled;
    // The reply the question hook gives: no until a test changes it, so closing is refused by
    // default.
    bool m_answer = false;
};

TEST_F(WebWndE2e, TheGroupFileWindowAsksBeforeItStopsItsOwnTransfers)
{
    const QString sessId = QStringLiteral("2-4294967301");
    m_controller->ShowSessGroupFileSpace(sessId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_controller->_isWndExist(sessId) != nullptr; }, 10000));
    QPointer<CWebViewContainter> window = m_controller->_isWndExist(sessId);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Group files"));
    ASSERT_TRUE(WaitForTrue(window->GetWebView()->page(), QStringLiteral("ready")));
    EXPECT_EQ(window->GetWebView()->url().path(), QStringLiteral("/apps/groupfiles"));
    EXPECT_EQ(QUrlQuery(window->GetWebView()->url()).queryItemValue(QStringLiteral("sessionId")), sessId);

    // Two requests belong to this window and one has no window. Closing may cancel the first two,
    // and req-other has to survive.
    m_mgr->AddProxyFileReq(QStringLiteral("req-1"), CEntAppMgrSubController::ProxyFileReq{}, window);
    m_mgr->AddProxyFileReq(QStringLiteral("req-2"), CEntAppMgrSubController::ProxyFileReq{}, window);
    m_mgr->AddProxyFileReq(QStringLiteral("req-other"), CEntAppMgrSubController::ProxyFileReq{});
    QPushButton* close = window->titleBar()->closeButton();
    close->click();
    // With the answer still no, the question is asked once, the window stays and nothing is
    // cancelled.
    EXPECT_EQ(m_questions, QStringList({"Tip|Closing the window will terminate the file transmission,proceed?"}));
    EXPECT_TRUE(window && window->isVisible());
    m_answer = true;
    close->click();
    EXPECT_EQ(m_cancelled, QStringList({"req-1", "req-2"}));
    // The window is deleted a little after the click, so the QPointer is polled until it turns
    // null; its record must be gone by then as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));
    EXPECT_EQ(m_controller->_isWndExist(sessId), nullptr);
    ASSERT_EQ(m_mgr->ProxyFileReqs().size(), 1U);

    // A second call opens a new window; a third brings that one back.
    m_controller->ShowSessGroupFileSpace(sessId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_controller->_isWndExist(sessId) != nullptr; }, 10000));
    QPointer<CWebViewContainter> again = m_controller->_isWndExist(sessId);
    m_controller->ShowSessGroupFileSpace(sessId);
    // Gives a second window time to appear, if one were opened by mistake; the record must still
    // point to the same object.
    QTest::qWait(300);
    EXPECT_EQ(m_controller->_isWndExist(sessId), again.data());
    delete again.data();
}

TEST_F(WebWndE2e, TheSaveToNetDiskPageMovesItsOwnFileAndGetsTheAnswer)
{
    m_controller->OpenMoveToNetDiskWnd(QStringLiteral("md5abc-2048"), QStringLiteral("/home/u/report.pdf"),
                                       QStringLiteral("report.pdf"), 2048, 0);
    const QString moved = WaitMovedToDrive();
    ASSERT_FALSE(moved.isEmpty());
    // The request that reached the server has to name the file's id and the drive it goes to; the
    // page sends it without a click.
    EXPECT_TRUE(moved.contains(QStringLiteral("md5abc-2048"))) << moved.toStdString();
    EXPECT_TRUE(moved.contains(QStringLiteral("sysdisk"))) << moved.toStdString();
    CWebViewContainter* window = ShownWebWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Save to Velmo drive"));
    QWebEnginePage* page = window->GetWebView()->page();
    ASSERT_TRUE(WaitForTrue(page, QStringLiteral("answers.length > 0")));
    // The answer's argument is JSON text inside the page's list, so it is read as entry 0, element
    // 1, and then parsed as an object of its own.
    const QJsonObject answer =
        QJsonDocument::fromJson(Answers(page).at(0).toArray().at(1).toString().toUtf8()).object();
    EXPECT_EQ(answer.value(QStringLiteral("state")).toInt(), 0);
    EXPECT_EQ(answer.value(QStringLiteral("fileSize")).toInt(), 2048);
    EXPECT_EQ(answer.value(QStringLiteral("fileName")).toString(), QStringLiteral("report.pdf"));
    // The identifier in the page's address comes back in the answer, which ties the answer to this
    // page's request.
    EXPECT_EQ(answer.value(QStringLiteral("clientGuid")).toString(),
              QUrlQuery(window->GetWebView()->url()).queryItemValue(QStringLiteral("clientGuid"), QUrl::FullyDecoded));

    // The page's own "Close" closes the window and its record goes with it.
    QPointer<CWebViewContainter> guard(window);
    Evaluate(page, QStringLiteral("document.getElementById('close').click(); 1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, kWaitMs));
}

TEST_F(WebWndE2e, SavingAMessagesFileToTheDriveFromTheChatOpensThePageForThatFile)
{
    auto chat = std::make_shared<CIMController>();
    // The chat controller is led to the fixture's window controller, so the window it opens works
    // with the test's hooks and models.
    chat->SetWebWndControllerSource([this] { return m_controller; });
    CMsgInfo msg;
    msg.sessionId = QStringLiteral("55-56");
    msg.msgId = 4294967390.0;
    msg.sender = 56;
    msg.msgType = kMsgTypeFile;
    msg.fileInfo.fileId = QStringLiteral("md5plan-4000");
    msg.fileInfo.fileName = QStringLiteral("plan.txt");
    msg.fileInfo.fileSize = 4000;
    msg.fileInfo.filePath = QStringLiteral("/home/u/recv/plan.txt");
    // The menu action is called directly, without a menu on screen. It takes the file's id, name
    // and size from the message; nothing has to exist at the path given above.
    chat->_menuSaveAsNetDiskLink(msg);

    const QString moved = WaitMovedToDrive();
    ASSERT_FALSE(moved.isEmpty());
    EXPECT_TRUE(moved.contains(QStringLiteral("md5plan-4000"))) << moved.toStdString();
    EXPECT_TRUE(moved.contains(QStringLiteral("plan.txt"))) << moved.toStdString();
    CWebViewContainter* window = ShownWebWindow();
    ASSERT_NE(window, nullptr);
    const QUrlQuery query(window->GetWebView()->url());
    // The page learns the file from its own address, so the name and size of the message must be
    // found in the query.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("fileName"), QUrl::FullyDecoded), QStringLiteral("plan.txt"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("fileSize")), QStringLiteral("4000"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("key")), QStringLiteral("netdisk_translate"));
    delete window;
}

TEST_F(EntAppE2e, AMeetingCallShowsItsPageWhoseJoinStartsTheOutsideBrowserAndTakesTheWindow)
{
    FakePelkin pelkin;
    // Set before the call arrives, because the folder becomes part of the argument for the outside
    // browser that is compared at the end.
    BrowserWndCtr::SetAvatarPath(QStringLiteral("/home/alice/avatars"));
    WebMeetingController meetings;
    meetings.Init(m_model, m_session);
    g_server->Control("/control/config",
                      QJsonDocument(QJsonObject{{"packet_control", g_server->PacketControlPort()}}).toJson().toStdString());
    const QJsonObject call{{"title", "Weekly sync"},
                           {"content", Url("/velmo_meeting/ring?meetingId=7&caller=Carol&t=$TOKEN$")},
                           {"popSessionId", "g-sales"}, {"stayDuration", 30}, {"width", 420}, {"height", 240}};
    // The call is nested: the notice holds a list of events, and the event's content holds the
    // title, the address and the size of the window. The notice's own content stays empty.
    const QJsonObject notice{{"dataType", 4}, {"content", QString()},
                             {"events", QJsonArray{QJsonObject{{"eventType", 16}, {"content", call}}}}};
    g_server->Control("/control/enterprise/notice", QJsonDocument(notice).toJson().toStdString());

    // The window closes itself after the join, so it is held through a QPointer that turns null
    // with it.
    QPointer<WebNofityWnd> window;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* candidate = qobject_cast<WebNofityWnd*>(widget)) {
                    window = candidate;
                }
            }
            return !window.isNull();
        },
        kWaitMs));
    QWebEnginePage* page = window->WebView()->page();
    ASSERT_TRUE(WaitForTrue(page, QStringLiteral("core !== null")));
    const QUrl shown = window->WebView()->url();
    EXPECT_EQ(shown.path(), QStringLiteral("/velmo_meeting/ring"));
    // The placeholder in the pushed address has been replaced by a token, and devtype=pc was
    // added, although the server sent neither.
    EXPECT_FALSE(QUrlQuery(shown).queryItemValue(QStringLiteral("t")).isEmpty());
    EXPECT_EQ(QUrlQuery(shown).queryItemValue(QStringLiteral("devtype")), QStringLiteral("pc"));

    Evaluate(page, QStringLiteral("document.getElementById('join').click(); 1"));
    const QStringList args = pelkin.WaitForArgs();
    ASSERT_EQ(args.size(), 1);
    // The browser is started once, with the address of the meeting and not of the ringing page,
    // packed together with the avatar folder by PelkinArgument.
    EXPECT_EQ(args.at(0), WebAppSupport::PelkinArgument(Url("/velmo_meeting/meeting?meetingId=7"),
                                                        QStringLiteral("/home/alice/avatars")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, kWaitMs));
}

TEST_F(EntAppE2e, TheServersAddressesMayCarryTheTokenAndNoOtherDoes)
{
    struct Case {
        QString url;
        bool may;
    };
    const QString own = Url("/apps/page");
    // Starting from the server's address, one part is changed at a time: https to http, then the
    // host to localhost, then a wholly different host. Each change alone is enough for a no, even
    // where the address would reach the same machine.
    for (const Case& c : {Case{own, true}, Case{QString(own).replace(QStringLiteral("https:"), QStringLiteral("http:")), false},
                          Case{QString(own).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")), false},
                          Case{QStringLiteral("https://evil.example/apps/page"), false}}) {
        EXPECT_EQ(WebAppSupport::IsEnterpriseUrl(QUrl(c.url)), c.may) << c.url.toStdString();
    }
}

TEST_F(EntAppE2e, APageDownloadReportsProgressAndCompletionRecordsItsCopyAndACancelEndsOnce)
{
    const QString fileId = QStringLiteral("disk-file-4294967311-200000");
    const QString slowId = QStringLiteral("disk-file-4294967312-400000");
    // The second file comes in smaller chunks with longer pauses than the first, so the cancel
    // further down meets a transfer that is still running.
    const QJsonObject files{{fileId, QJsonObject{{"size", 200000}, {"chunk", 20000}, {"interval_ms", 40}}},
                            {slowId, QJsonObject{{"size", 400000}, {"chunk", 4000}, {"interval_ms", 100}}}};
    g_server->Control("/control/config", QJsonDocument(QJsonObject{{"files", files}}).toJson().toStdString());
    QStringList& scripts = m_scripts;
    CEntAppMgrSubController::Hooks hooks;
    hooks.recvFileDir = [this] { return m_dir.path() + QStringLiteral("/recv"); };
    StartFileManager(hooks);
    // The receiving folder has to exist before the first request is emitted below.
    QDir().mkpath(m_dir.path() + QStringLiteral("/recv"));
    const auto arg = &EntAppE2e::ScriptArg;
    // The state numbers of the download answers so far, in the order they were sent. In this test
    // 5 comes with progress, 0 with the finished file and 3 with the cancel.
    const auto states = [&] {
        QList<int> list;
        for (const QString& s : scripts.filter(QStringLiteral("onDownloadFileResult("))) {
            list << arg(s).value("state").toInt();
        }
        return list;
    };

    // Emits the channel object's signal as the page's request would, so no page script takes part.
    emit m_mgr->GetEntAppChannelObj()->onUIJSStartDownloadFileReq(
        QStringLiteral(R"({"svrType":2,"optType":0,"fileId":"%1","fileName":"report.bin"})").arg(fileId));
    // State 3 ends the wait too, so a failed download is reported at once with the scripts and not
    // after the full 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return states().contains(0) || states().contains(3); }, 30000)) << scripts.join('\n').toStdString();
    EXPECT_EQ(states().last(), 0);
    EXPECT_EQ(states().count(0), 1);
    EXPECT_TRUE(states().contains(5)) << "progress on the way";
    const QString path = m_dir.path() + QStringLiteral("/recv/report.bin");
    EXPECT_EQ(QFileInfo(path).size(), 200000);
    // The path goes to the page as base64 of its UTF-8 text, so it is decoded before it is
    // compared with the real file.
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(arg(scripts.filter("onDownloadFileResult(").last()).value("filePath").toString().toLatin1())), path);
    EXPECT_TRUE(m_mgr->ProxyFileReqs().empty());

    // The state query finds the recorded copy; an unknown id is left out.
    scripts.clear();
    emit m_mgr->GetEntAppChannelObj()->onUiJsGetFileDownloadState(QStringLiteral(R"({"fileIdList":["%1","nope"]})").arg(fileId));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scripts.filter("onGetFileDownloadStateResult(").isEmpty(); }, 10000));
    const QJsonArray exist = arg(scripts.filter("onGetFileDownloadStateResult(").at(0)).value("localExist").toArray();
    ASSERT_EQ(exist.size(), 1);
    EXPECT_EQ(exist.at(0).toObject().value("id").toString(), fileId);

    // A second download of the same name gets a file of its own; a cancel mid-transfer ends it once.
    scripts.clear();
    emit m_mgr->GetEntAppChannelObj()->onUIJSStartDownloadFileReq(
        QStringLiteral(R"({"svrType":2,"optType":0,"fileId":"%1","fileName":"report.bin"})").arg(slowId));
    // The record is there as soon as the signal returns, before data has to arrive, so no wait is
    // needed and the cancel can follow directly.
    ASSERT_EQ(m_mgr->ProxyFileReqs().size(), 1U);
    // report.bin exists from the first download, so the new file becomes report(1).bin; the first
    // copy must keep its 200000 bytes, as checked at the end.
    EXPECT_EQ(m_mgr->ProxyFileReqs().begin()->second.info.filePath, m_dir.path() + QStringLiteral("/recv/report(1).bin"));
    // Cancelled while the file model has it: whatever it reports later reaches no page.
    emit m_mgr->GetEntAppChannelObj()->onUIJSCancelDownloadFileReq(QStringLiteral(R"({"fileId":"%1"})").arg(slowId));
    EXPECT_TRUE(m_mgr->ProxyFileReqs().empty());
    // Leaves time for late reports of the cancelled transfer. There must be one state 3 from the
    // cancel and no state 0 after it.
    QTest::qWait(1500);
    EXPECT_EQ(states().count(3), 1);
    EXPECT_FALSE(states().contains(0));
    EXPECT_EQ(QFileInfo(path).size(), 200000);
}

TEST_F(EntAppE2e, TheUserInformationMenuPostsItsFieldsWithTheTokenOnlyToTheEnterprise)
{
    auto menus = std::make_shared<CCustomMenuOptController>();
    // Neither the session nor the file model is needed for a form post, so their places stay null;
    // the token comes through the workspace model.
    menus->Init(CCustomMenuOptController::Models{nullptr, nullptr, m_model});
    CCustomMenuOptController::Hooks hooks;
    hooks.buin = [this] { return m_context->buin; };
    menus->SetHooks(hooks);
    const QString own = Url("/apps/menu/userinfo");
    const QString other = QString(own).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    struct Case {
        QString url;
        QString title;
    };
    int n = 0;
    for (const Case& c : {Case{own, QStringLiteral("token ok")}, Case{other, QStringLiteral("no token")}}) {
        g_server->Control("/control/reset");
        CustomMenuInfo entry;
        entry.menuId = QStringLiteral("menu-7");
        entry.menuName = QStringLiteral("Card menu");
        entry.menuUrl = c.url;
        entry.openType = 3;
        DisplayUserInfoAttr attr;
        attr.label = QStringLiteral("buin");
        // The label equals one of the form's own fields, so the value replaces the enterprise
        // number. Its "&" and spaces would split or change the form body if they were not encoded.
        attr.value = QStringLiteral("from & card");
        const QString reqId = QStringLiteral("{card-%1}").arg(++n);
        menus->OpenUserInfoMenuWnd(entry, attr, reqId);
        menus->HandleUserInfoCustomMenu(reqId, attr, entry, QStringLiteral("bob"));
        CWebViewContainter* window = menus->MenuWnd(reqId);
        ASSERT_NE(window, nullptr);
        // The operation counts as done once the page has answered the post. The page's title then
        // tells whether the server saw the token header.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->IsOperDone(); }, kWaitMs)) << c.url.toStdString();
        EXPECT_EQ(window->GetWebView()->title(), c.title);
        const QJsonArray requests = g_server->Requests(QStringLiteral("/apps/menu/userinfo"));
        ASSERT_EQ(requests.size(), 1);
        const QJsonObject request = requests.at(0).toObject();
        EXPECT_EQ(request.value("method").toString(), QStringLiteral("POST"));
        QUrlQuery form(request.value("body").toString());
        EXPECT_EQ(form.queryItemValue("menu_id", QUrl::FullyDecoded), QStringLiteral("menu-7"));
        EXPECT_EQ(form.queryItemValue("menu_name", QUrl::FullyDecoded), QStringLiteral("Card menu"));
        EXPECT_EQ(form.queryItemValue("userId", QUrl::FullyDecoded), QStringLiteral("bob"));
        // A form body may write a space as "+", which QUrlQuery leaves as it is; the replacement
        // makes both spellings compare equal.
        EXPECT_EQ(form.queryItemValue("buin", QUrl::FullyDecoded).replace('+', ' '), QStringLiteral("from & card"));
        bool hasToken = false;
        // Headers are recorded as pairs of name and value. Names are compared without regard to
        // case, since HTTP does not distinguish it.
        for (const QJsonValue& header : request.value("headers").toArray()) {
            hasToken = hasToken || header.toArray().at(0).toString().compare("Token", Qt::CaseInsensitive) == 0;
        }
        EXPECT_EQ(hasToken, c.url == own);
        delete window;
    }
}

TEST_F(EntAppE2e, ATopButtonPageLearnsItsChatSession)
{
    auto menus = std::make_shared<CCustomMenuOptController>();
    menus->Init(CCustomMenuOptController::Models{nullptr, nullptr, m_model});
    CustomMenuInfo entry;
    entry.menuId = QStringLiteral("menu-top");
    entry.menuName = QStringLiteral("Top");
    entry.openType = 0;
    entry.popWidth = 480;
    entry.popHeight = 360;
    menus->OpenTopButtonMenuWnd(entry, QStringLiteral("g-engineering"), QStringLiteral("{top-1}"));
    // The window is busy from the moment it opens, so it is found as the active one, with the menu
    // name as its session id. After the page has loaded it is done and no active window is left.
    EXPECT_EQ(menus->GetActiveMenuSessId(), QStringLiteral("Top"));
    menus->HandleTopButtonMenu(QStringLiteral("{top-1}"), QStringLiteral("g-engineering"), entry);
    CWebViewContainter* window = menus->MenuWnd(QStringLiteral("{top-1}"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->IsOperDone(); }, kWaitMs));
    EXPECT_EQ(menus->GetActiveMenuWnd(), nullptr);
    ASSERT_TRUE(WaitForTrue(window->GetWebPage(), QStringLiteral("answers.some(function (a) { return a[0] == 'setSessId'; })")));
    // The page itself is told the real chat session, g-engineering, not the menu name that the
    // window uses as its id.
    EXPECT_EQ(Evaluate(window->GetWebPage(), QStringLiteral("answers.filter(function (a) { return a[0] == 'setSessId'; })[0][1]")),
              QStringLiteral("g-engineering"));
    // The entry has no address, so the controller had to ask the server for one.
    const QJsonArray asked = g_server->Requests(QStringLiteral("/v3/api/zrapp/app.url.get"));
    ASSERT_FALSE(asked.isEmpty());
    delete window;
}

TEST_F(EntAppE2e, AChosenFolderIsUploadedWithItsFolders)
{
    QTemporaryDir picked;
    // One file lies directly in Photos and one in a folder below it, so both levels have to show
    // up in the answers.
    QDir().mkpath(picked.path() + QStringLiteral("/Photos/s1"));
    for (const QString& name : {QStringLiteral("/Photos/a.txt"), QStringLiteral("/Photos/s1/b.txt")}) {
        QFile file(picked.path() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("velmo upload test");
    }
    CEntAppMgrSubController::Hooks hooks;
    // Takes the place of the file dialog and returns the folder itself, not the files in it;
    // walking through it is the manager's work.
    hooks.chooseFiles = [&](const QString&, const QString&, const QString&, int) {
        return QList<QUrl>{QUrl::fromLocalFile(picked.path() + QStringLiteral("/Photos"))};
    };
    StartFileManager(hooks);
    emit m_mgr->GetEntAppChannelObj()->onUIJSStartUploadFolderReq(QStringLiteral(R"({"svrType":2,"bucketId":"sysdisk"})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_scripts.filter(QStringLiteral("onSelectedUploadFolderResult(")).isEmpty(); }, kWaitMs));
    const QStringList selected = m_scripts.filter(QStringLiteral("onSelectedUploadFolderResult("));
    ASSERT_EQ(selected.size(), 1);
    // The argument is base64 text without quotes of its own, so what stands between the first and
    // the last quote is the whole of it. Decoded, it is an object whose dirs lists the folders.
    const int open = selected.at(0).indexOf('"');
    const QString b64 = selected.at(0).mid(open + 1, selected.at(0).lastIndexOf('"') - open - 1);
    QStringList dirs;
    for (const QJsonValue& d : QJsonDocument::fromJson(QByteArray::fromBase64(b64.toLatin1())).object().value("dirs").toArray()) {
        dirs << d.toString();
    }
    dirs.sort();
    // The page gets the inner folder in two spellings, with and without the closing slash, and the
    // chosen folder with the slash only.
    EXPECT_EQ(dirs, QStringList({"Photos/", "Photos/s1", "Photos/s1/"}));
    // Goes through the collected scripts from the start at each poll, so a file is not counted
    // twice. An answer with state 0 stands for a finished file, and an error code in some other
    // answer fails the test as well.
    const auto done = [&] {
        QStringList fileDirs;
        for (const QString& s : m_scripts.filter(QStringLiteral("onUploadFileResult("))) {
            const QJsonObject answer = ScriptArg(s);
            if (answer.value("state").toInt() == 0) {
                fileDirs << answer.value("fileDir").toString();
            }
            EXPECT_EQ(answer.value("errCode").toInt(), 0) << s.toStdString();
        }
        fileDirs.sort();
        return fileDirs;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return done().size() == 2; }, 30000)) << m_scripts.join('\n').toStdString();
    // Each file reports the folder it lies in, relative to the picked one: a.txt gives Photos/ and
    // b.txt gives Photos/s1/.
    EXPECT_EQ(done(), QStringList({"Photos/", "Photos/s1/"}));
    EXPECT_TRUE(m_mgr->ProxyFileReqs().empty());
}

TEST_F(EntAppE2e, AnOldProtocolMenuHandsTheServersAnswerToItsPageUnchanged)
{
    // The archive of the messages is packed with the 7z program, so without it the upload cannot
    // take place.
    if (QStandardPaths::findExecutable("7z").isEmpty()) {
        GTEST_SKIP() << "7z (p7zip-full) is not installed";
    }
    auto menus = std::make_shared<CCustomMenuOptController>();
    menus->Init(CCustomMenuOptController::Models{m_session, m_files, m_model});
    CCustomMenuOptController::Hooks hooks;
    hooks.customMenuDir = [this] { return m_dir.path() + QStringLiteral("/menus"); };
    menus->SetHooks(hooks);
    CMsgInfo text;
    text.sessionId = QStringLiteral("g-engineering");
    text.senderName = QStringLiteral("Bob");
    text.msgId = 4294967399LL;
    // A message's content is JSON with a list of text parts; the archive is made from such
    // messages.
    text.content = QStringLiteral(R"({"text":[{"txt":"see the report"}]})");
    CustomMenuInfo entry;
    entry.menuId = QStringLiteral("m-2");
    entry.menuName = QStringLiteral("Share to wiki");
    entry.openType = 3;
    // The entry has no plug-in address, so the client itself uploads the archive and passes the
    // server's answer on to the page.
    menus->OpenCustomMenuWebWnd(entry, {text}, QStringLiteral("{old-1}"));
    menus->HandleCustomMenu(QStringLiteral("{old-1}"), {text}, entry);
    CWebViewContainter* window = menus->MenuWnd(QStringLiteral("{old-1}"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->IsOperDone(); }, 30000));
    ASSERT_TRUE(WaitForTrue(window->GetWebPage(), QStringLiteral("answers.some(function (a) { return a[0] == 'redirectChatMsgMenuUrl'; })")));
    // The page received the answer as one text argument, so it is taken from element 1 of the
    // entry and parsed here.
    const QJsonObject answer = QJsonDocument::fromJson(
        Evaluate(window->GetWebPage(), QStringLiteral("answers.filter(function (a) { return a[0] == 'redirectChatMsgMenuUrl'; })[0][1]"))
            .toUtf8()).object();
    EXPECT_FALSE(answer.isEmpty());
    EXPECT_FALSE(answer.value("token").toString().isEmpty()) << "the page is on the enterprise's host";
    ASSERT_FALSE(g_server->Requests(QStringLiteral("/v3/api/zrapp/export/upload.complex.zip")).isEmpty());
    // In this protocol the window is finished once the answer has been handed over, so no busy
    // window is left.
    EXPECT_EQ(menus->GetActiveMenuWnd(), nullptr);
    delete window;
}

TEST_F(EntAppE2e, ANewProtocolPageUploadsItsArchiveAndSeesTheProgress)
{
    if (QStandardPaths::findExecutable("7z").isEmpty()) {
        GTEST_SKIP() << "7z (p7zip-full) is not installed";
    }
    QStringList errors;
    auto menus = Menus(errors);
    const QString reqId = QStringLiteral("{new-1}");
    CWebViewContainter* window = OpenPluginMenu(*menus, reqId, 4294967400LL);
    ASSERT_NE(window, nullptr);
    const QUrlQuery query(window->GetWebView()->url());
    // The braces of the request id are percent-encoded in the address, hence the full decoding
    // before the comparison.
    EXPECT_EQ(query.queryItemValue("id", QUrl::FullyDecoded), reqId);
    EXPECT_FALSE(query.queryItemValue("token").isEmpty());
    emit window->onUIJSStartUploadFileToUrlReq(QJsonDocument(QJsonObject{
        {"id", reqId}, {"upload_url", Url("/v3/api/zrapp/export/upload.complex.zip")}}).toJson(QJsonDocument::Compact));
    // The archive leaves UploadFiles when its upload has ended, well or badly, so the empty list
    // of errors below is what tells that it went well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menus->UploadFiles().contains(reqId); }, 30000));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    EXPECT_EQ(menus->ProgressConnectionCount(), 0);
    ASSERT_FALSE(g_server->Requests(QStringLiteral("/v3/api/zrapp/export/upload.complex.zip")).isEmpty());
    // The progress call has several arguments, so element 1 is a list and its first item is the
    // request id.
    EXPECT_TRUE(WaitForTrue(window->GetWebPage(),
                            QStringLiteral("answers.some(function (a) { return a[0] == 'handleUploadFileProcess' && a[1][0] == '%1'; })").arg(reqId), 5000));
    EXPECT_NE(menus->GetActiveMenuWnd(), nullptr) << "a plug-in window stays busy until it is closed";
    delete window;
}

// Three pages on one app window: the enterprise's, its host on another port and a foreign host.
// The second and third get no channel object, no pushed data, no token, no file and no answer, also
// when the enterprise's page gives way to them while a picker or a download of its own runs.
TEST_F(EntAppE2e, OnlyTheEnterprisesOriginGetsTheChannelTokenFilesAndAnswers)
{
    const QString fileId = QStringLiteral("disk-file-4294967313-300000");
    g_server->Control("/control/config",
                      QJsonDocument(QJsonObject{{"files", QJsonObject{{fileId, QJsonObject{{"size", 300000}, {"chunk", 400},
                                                                                            {"interval_ms", 300}}}}}})
                          .toJson()
                          .toStdString());
    // The chooser hook keeps the callbacks instead of answering, so the test can deliver the
    // chosen people after the page has gone elsewhere.
    std::vector<std::function<void(const std::vector<qint64>&, const std::vector<int32_t>&)>> pickers;
    m_mgr.reset();
    // Built by hand and not with StartFileManager, because that helper catches the answer scripts.
    // Here they have to run in the real page, or their absence would prove nothing.
    m_mgr = std::make_shared<CEntAppMgrSubController>(CEntAppMgrSubController::Models{m_model, {}, {}, m_files});
    m_mgr->SetMainWnd(m_main);
    CEntAppMgrSubController::Hooks hooks;
    hooks.recvFileDir = [this] { return m_dir.path() + QStringLiteral("/recv"); };
    hooks.chooseUsers = [&](int, const CEntAppMgrSubController::ChooserSets&, auto done) { pickers.push_back(done); };
    hooks.askQuestion = [](QWidget*, const QString&, const QString&) { return true; };
    m_mgr->SetHooks(hooks);
    QDir().mkpath(m_dir.path() + QStringLiteral("/recv"));
    m_workbench->setChannelObj(m_mgr->GetEntAppChannelObj());

    const QString own = Url("/apps/probe");
    // An origin is scheme, host and port together: this address differs in the port alone, the
    // next one in the host alone.
    const QString otherPort = QString::fromStdString(g_server->OtherPortUrl("/apps/probe"));
    const QString foreign = QString(own).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    ASSERT_FALSE(otherPort.isEmpty());
    WebTab* tab = m_workbench->tabWidget()->webTab(0);
    QWebEnginePage* page = tab->webView()->page();
    m_mgr->_initEntAppMgrWebTabConnectFunc(tab, false, true);
    const auto go = [&](const QString& url) {
        // The page takes itself there, as a page of any of them can.
        Evaluate(page, QStringLiteral("location.href = '%1'; 1").arg(url));
        return QTest::qWaitFor([&] { return tab->webView()->url() == QUrl(url); }, kWaitMs)
            && WaitForTrue(page, QStringLiteral("document.readyState == 'complete'"));
    };
    // The probe page keeps its own finding in a global: "bound" when it got a channel object,
    // "none" when it did not.
    const auto channel = [&] { return Evaluate(page, QStringLiteral("channel")); };
    const auto answers = [&] { return AnswerNames(page); };
    const QString downloadPath = QStringLiteral("/v3/api/vmnetdisk/netdisk.file.download");

    // The enterprise's page: the channel, the language, the token.
    m_workbench->loadAddress(QUrl(own));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->webView()->url() == QUrl(own); }, kWaitMs));
    ASSERT_TRUE(WaitForTrue(page, QStringLiteral("answers.some(function (a) { return a[0] == 'onGetVmToken'; })")));
    EXPECT_EQ(channel(), QStringLiteral("bound"));

    for (const QString& elsewhere : {otherPort, foreign}) {
        SCOPED_TRACE(elsewhere.toStdString());
        // From here the lists of token and download requests belong to the foreign page alone, so
        // they can be expected to be empty.
        g_server->Control("/control/reset");
        ASSERT_TRUE(go(elsewhere));
        // Every way the tab is bound and fed: first bind, chosen again, as the Documents tab,
        // re-shown, the window's object.
        m_mgr->_initEntAppMgrWebTabConnectFunc(tab, true, true);
        m_mgr->_initEntAppMgrWebTabConnectFunc(tab, true, false);
        m_mgr->_initEntAppMgrWebTabConnectFunc(tab, false, false);
        m_workbench->setChannelObj(m_mgr->GetEntAppChannelObj());
        m_mgr->LoadEntAppInfoList();
        m_mgr->SyncEntAppsUnreadCount();
        m_mgr->SendLanguage(page);
        // What the page could send if it reached an object: dropped by the rule of its origin.
        if (EntAppChannelObj* relay = EntAppChannelObj::RelayOf(page)) {
            relay->HandleJsEvent(QStringLiteral("onJSGetIdentifyToken"), QStringLiteral("{}"));
            relay->HandleJsEvent(QStringLiteral("onUIJSStartDownloadFileReq"),
                                 QStringLiteral(R"({"svrType":2,"optType":0,"fileId":"%1","fileName":"x.bin"})").arg(fileId));
        }
        QTest::qWait(1500); // what must not come has nothing to wait for
        EXPECT_EQ(channel(), QStringLiteral("none"));
        EXPECT_EQ(Evaluate(page, QStringLiteral("String(typeof qt == 'undefined')")), QStringLiteral("true"));
        EXPECT_TRUE(answers().isEmpty()) << answers().join(' ').toStdString();
        EXPECT_TRUE(g_server->Requests(QStringLiteral("/v3/api/zrinfo/identify.gen")).isEmpty());
        EXPECT_TRUE(g_server->Requests(downloadPath).isEmpty());
        EXPECT_TRUE(m_mgr->ProxyFileReqs().empty());
        // Back on the enterprise's page the channel has to be bound again; otherwise the checks
        // above would also pass for a tab that had lost its channel for good.
        ASSERT_TRUE(go(own));
        ASSERT_TRUE(WaitForTrue(page, QStringLiteral("channel == 'bound'")));
    }

    // The pop-up windows apps open: the enterprise's gets the channel, then gives way to the other
    // two, which get none; opened on them directly, they get none either.
    const auto popUp = [&](const QString& url) -> QWebEnginePage* {
        // The manager puts the new window at the end of its list, so it is read from there; its
        // page is that of the first tab. A page that does not load gives null.
        m_mgr->_openEntAppWindow(url);
        BrowserWindow* window = m_mgr->EntAppWindows().back();
        QWebEnginePage* shown = window->tabWidget()->webTab(0)->webView()->page();
        const bool loaded = QTest::qWaitFor([&] { return shown->url() == QUrl(url); }, kWaitMs)
            && WaitForTrue(shown, QStringLiteral("document.readyState == 'complete'"));
        return loaded ? shown : nullptr;
    };
    g_server->Control("/control/reset");
    QWebEnginePage* popped = popUp(own);
    ASSERT_NE(popped, nullptr);
    ASSERT_TRUE(WaitForTrue(popped, QStringLiteral("answers.some(function (a) { return a[0] == 'onGetVmToken'; })")));
    // The count is taken once the enterprise's pop-up has its token. It must be the same after the
    // four foreign pages: two reached by moving and two opened directly.
    const auto tokensMade = g_server->Requests(QStringLiteral("/v3/api/zrinfo/identify.gen")).size();
    for (const QString& elsewhere : {otherPort, foreign}) {
        SCOPED_TRACE("pop-up " + elsewhere.toStdString());
        Evaluate(popped, QStringLiteral("location.href = '%1'; 1").arg(elsewhere));
        ASSERT_TRUE(QTest::qWaitFor([&] { return popped->url() == QUrl(elsewhere); }, kWaitMs));
        ASSERT_TRUE(WaitForTrue(popped, QStringLiteral("document.readyState == 'complete'")));
        EXPECT_EQ(Evaluate(popped, QStringLiteral("channel")), QStringLiteral("none"));
        EXPECT_TRUE(AnswerNames(popped).isEmpty());
        QWebEnginePage* direct = popUp(elsewhere);
        ASSERT_NE(direct, nullptr);
        EXPECT_EQ(Evaluate(direct, QStringLiteral("String(typeof qt == 'undefined')")), QStringLiteral("true"));
        EXPECT_TRUE(AnswerNames(direct).isEmpty());
    }
    EXPECT_EQ(g_server->Requests(QStringLiteral("/v3/api/zrinfo/identify.gen")).size(), tokensMade);
    for (const QPointer<BrowserWindow>& window : m_mgr->EntAppWindows()) {
        delete window.data();
    }

    QSignalSpy downloaded(m_files.get(), &CFileModel::onDownloadFileProxySucc);
    // The enterprise's page asks for a file and for colleagues, then gives way to the other port.
    ASSERT_TRUE(WaitForTrue(page, QStringLiteral("answers.some(function (a) { return a[0] == 'onGetVmToken'; })")));
    Evaluate(page, QStringLiteral("send('onUIJSStartDownloadFileReq', {svrType: 2, optType: 0, fileId: '%1', fileName: 'big.bin'});"
                                  " send('onUIJsOpenUserChooser', {type: 0}); 1").arg(fileId));
    // A first result means the download has started; together with the waiting picker and the
    // record below, the page leaves while both are still open.
    ASSERT_TRUE(WaitForTrue(page, QStringLiteral("answers.some(function (a) { return a[0] == 'onDownloadFileResult'; })")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pickers.size() == 1U; }, kWaitMs)) << answers().join(' ').toStdString();
    ASSERT_EQ(m_mgr->ProxyFileReqs().size(), 1U) << "the download ended before the page went elsewhere";
    // The token request and the move are in one script, so the answer would come when the page is
    // already on its way out.
    Evaluate(page, QStringLiteral("send('onJSGetIdentifyToken'); location.href = '%1'; 1").arg(otherPort));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->webView()->url() == QUrl(otherPort); }, kWaitMs));
    // The choice is delivered after the other port's page has taken the tab; the list of people
    // must not reach that page.
    pickers.front()({kAlice}, {});
    // The transfer itself is not broken off: it runs to its end, writes its 300000 bytes and
    // removes its record. Only the answers to the page are dropped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_mgr->ProxyFileReqs().empty(); }, 60000));
    EXPECT_EQ(downloaded.count(), 1);
    EXPECT_EQ(QFileInfo(m_dir.path() + QStringLiteral("/recv/big.bin")).size(), 300000);
    QTest::qWait(1000);
    EXPECT_EQ(channel(), QStringLiteral("none"));
    EXPECT_TRUE(answers().isEmpty()) << answers().join(' ').toStdString();
}

// The three pages again, from the enterprise's side: a page of the enterprise whose address holds the
// identity token frames, loads and moves to pages of the other two origins. They learn nothing of its
// address, neither in the Referer header nor in document.referrer; an enterprise page without a
// token lets them know its origin at most.
TEST_F(EntAppE2e, OtherOriginsGetNoTokenNorPathFromAnEnterprisePage)
{
    QString token;
    auto made =
        m_model->GetEntIdentifyToken().then([&](const std::pair<bool, QString>& answer) { token = answer.second; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !made.isPending(); }, kWaitMs));
    ASSERT_FALSE(token.isEmpty());
    // As the app manager makes an app's address.
    const QString tokened = AppendTokenToAppUrl(Url("/apps/probe?t=$TOKEN$"), token);
    ASSERT_TRUE(tokened.contains(token));
    // A referrer cut down to the origin is written with a closing slash, so the root address is
    // the text to compare with.
    const QString ownOrigin = Url("/");
    const QString otherPort = QString::fromStdString(g_server->OtherPortUrl("/apps/referrer"));
    const QString foreign = Url("/apps/referrer").replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    WebTab* tab = m_workbench->tabWidget()->webTab(0);
    QWebEnginePage* page = tab->webView()->page();
    m_mgr->_initEntAppMgrWebTabConnectFunc(tab, false, true);

    const auto show = [&](const QString& url) {
        m_workbench->loadAddress(QUrl(url));
        return QTest::qWaitFor([&] { return tab->webView()->url() == QUrl(url); }, kWaitMs)
            && WaitForTrue(page, QStringLiteral("document.readyState == 'complete'"));
    };
    // Gives the value of the Referer header, or an empty text when the request had none; the
    // expected value for a tokened page is that empty text.
    const auto referer = [](const QJsonObject& request) {
        for (const QJsonValue& header : request.value("headers").toArray()) {
            if (header.toArray().at(0).toString().compare(QLatin1String("Referer"), Qt::CaseInsensitive) == 0) {
                return header.toArray().at(1).toString();
            }
        }
        return QString();
    };
    // The foreign page's own request (from) or its report of document.referrer (seen).
    const auto request = [](const QString& key, const QString& from) {
        for (const QJsonValue& item : g_server->Requests(QStringLiteral("/apps/referrer"))) {
            const QJsonObject query = item.toObject().value("query").toObject();
            if (query.value(key).toString() == from && (key == QLatin1String("seen") || !query.contains("seen"))) {
                return item.toObject();
            }
        }
        return QJsonObject();
    };
    const auto reported = [&](const QString& from) {
        QJsonObject report;
        static_cast<void>(QTest::qWaitFor([&] { return !(report = request("seen", from)).isEmpty(); }, kWaitMs));
        return report.value("query").toObject().value("referrer").toString();
    };

    for (const QString& elsewhere : {otherPort, foreign}) {
        SCOPED_TRACE(elsewhere.toStdString());
        for (const bool withToken : {true, false}) {
            SCOPED_TRACE(withToken ? "tokened page" : "page without a token");
            g_server->Control("/control/reset");
            // Two pages of the enterprise: one with the token in its address, one with a harmless
            // x=1. They differ in what other origins may learn.
            ASSERT_TRUE(show(withToken ? tokened : Url("/apps/probe?x=1")));
            ASSERT_TRUE(WaitForTrue(page, QStringLiteral("channel == 'bound'")));
            // A frame and a picture of the other origin, then the page moves there itself. A request that
            // names the token itself (an address the page wrote) never leaves.
            Evaluate(page, QStringLiteral("var f = document.createElement('iframe'); f.src = '%1?from=frame';"
                                          " document.body.appendChild(f); new Image().src = '%1?from=leak&t=%2';"
                                          " fetch('%1?from=leak&u=' + encodeURIComponent('%2')).catch(function () {});"
                                          " new Image().src = '%1?from=image'; 1")
                               .arg(elsewhere, token));
            const QString frameSaw = reported("frame");
            ASSERT_TRUE(QTest::qWaitFor([&] { return !request("from", "image").isEmpty(); }, kWaitMs));
            Evaluate(page, QStringLiteral("location.href = '%1?from=link'; 1").arg(elsewhere));
            const QString linkSaw = reported("link");
            // A page with a token lets nothing through. A page without one may give its origin,
            // but neither its path nor its query.
            const QString expected = withToken ? QString() : ownOrigin;
            for (const char* from : {"frame", "image", "link"}) {
                const QJsonObject own = request("from", from);
                ASSERT_FALSE(own.isEmpty()) << from;
                EXPECT_EQ(referer(own).toStdString(), expected.toStdString()) << from;
            }
            // The same rule holds for document.referrer, which the frame and the page reached by
            // the move reported from their own scripts.
            for (const QString& saw : {frameSaw, linkSaw}) {
                EXPECT_EQ(saw.toStdString(), expected.toStdString());
            }
            EXPECT_TRUE(request("from", "leak").isEmpty());
        }
    }
}

// A click on the enterprise's page whose script moves the tab to a foreign page: the foreign page
// cannot spend that click on the desktop's browser; a click of its own it can, once.
TEST_F(EntAppE2e, AClickOnTheEnterprisesPageIsNotLentToThePageItMovesTo)
{
    // Collects the addresses that would go to the desktop's browser, so nothing is opened for
    // real.
    DesktopHandler desktop;
    WebTab* tab = m_workbench->tabWidget()->webTab(0);
    QWebEnginePage* page = tab->webView()->page();
    m_mgr->_initEntAppMgrWebTabConnectFunc(tab, false, true);
    const QString own = Url("/apps/probe");
    const QString foreign = QString(own).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    m_workbench->loadAddress(QUrl(own));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->webView()->url() == QUrl(own); }, kWaitMs));
    ASSERT_TRUE(WaitForTrue(page, QStringLiteral("channel == 'bound'")));
    // The click lands on the enterprise's page and its handler moves the tab, so the action of the
    // user and the new page lie close together in time.
    Evaluate(page, QStringLiteral("document.body.onclick = function () { location.href = '%1'; }; 1").arg(foreign));
    ASSERT_TRUE(ClickElement(tab->webView(), QStringLiteral("#origin")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->webView()->url() == QUrl(foreign); }, kWaitMs));
    ASSERT_TRUE(WaitForTrue(page, QStringLiteral("document.readyState == 'complete'")));
    const QString outside = QStringLiteral("https://elsewhere.example/");
    // The foreign page tries two ways without a click of its own: window.open and a click on a
    // link made by script. The addresses end in a and b, to tell them apart if one gets out.
    Evaluate(page, QStringLiteral("window.open('%1a'); var a = document.createElement('a'); a.href = '%1b';"
                                  " document.body.appendChild(a); a.click(); 1").arg(outside));
    QTest::qWait(1500); // the refused opens have nothing to wait for
    EXPECT_TRUE(desktop.opened.isEmpty()) << desktop.opened.value(0).toString().toStdString();

    // Now the click is on the foreign page. Its handler opens c and d, and one click pays for one
    // open, so c goes out and d does not.
    Evaluate(page, QStringLiteral("document.body.onclick = function () { window.open('%1c'); window.open('%1d'); }; 1")
                       .arg(outside));
    ASSERT_TRUE(ClickElement(tab->webView(), QStringLiteral("#origin")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.opened.isEmpty(); }, kWaitMs));
    QTest::qWait(500);
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl(outside + QStringLiteral("c"))});
}

// A tokened enterprise page starts for a slow foreign page and changes its own address while that
// one loads; a click on it meanwhile belongs to it, not to the foreign page that then shows.
TEST_F(EntAppE2e, AClickWhileAPageChangesItsOwnAddressIsNotLentToTheNextPage)
{
    DesktopHandler desktop;
    WebTab* tab = m_workbench->tabWidget()->webTab(0);
    QWebEnginePage* page = tab->webView()->page();
    m_mgr->_initEntAppMgrWebTabConnectFunc(tab, false, true);
    QString token;
    auto made =
        m_model->GetEntIdentifyToken().then([&](const std::pair<bool, QString>& answer) { token = answer.second; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !made.isPending(); }, kWaitMs));
    const QString own = AppendTokenToAppUrl(Url("/apps/probe?t=$TOKEN$"), token);
    // The server holds this page back for 2000 ms, so the old page stays on screen and can still
    // be clicked.
    const QString foreign =
        Url("/apps/referrer?from=slow&delay=2000").replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    // Both ways change the address without loading a new document. Such a change must not be taken
    // for the arrival of the page that is still loading.
    for (const QString& change : {QStringLiteral("history.pushState({}, '', '?moved')"), QStringLiteral("location.hash = 'moved'")}) {
        SCOPED_TRACE(change.toStdString());
        m_workbench->loadAddress(QUrl(own));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tab->webView()->url() == QUrl(own); }, kWaitMs));
        ASSERT_TRUE(WaitForTrue(page, QStringLiteral("channel == 'bound'")));
        // The handler removes itself first, so the second click does not start another move. The
        // times fit together: the move begins at the click, the address changes after 200 ms, and
        // the foreign page comes after 2000 ms.
        Evaluate(page, QStringLiteral("document.body.onclick = function () { document.body.onclick = null;"
                                      " location.href = '%1'; setTimeout(function () { %2; }, 200); }; 1")
                           .arg(foreign, change));
        ASSERT_TRUE(ClickElement(tab->webView(), QStringLiteral("#origin")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tab->webView()->url().toString().contains(QLatin1String("moved")); }, kWaitMs));
        // This second click falls between the change of the address and the foreign page. It must
        // not be left over for that page, whose script tries a link as soon as it shows.
        ASSERT_TRUE(ClickElement(tab->webView(), QStringLiteral("#origin")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tab->webView()->url() == QUrl(foreign); }, kWaitMs));
        ASSERT_TRUE(WaitForTrue(page, QStringLiteral("document.readyState == 'complete'")));
        Evaluate(page, QStringLiteral("var a = document.createElement('a'); a.href = 'https://elsewhere.example/borrowed';"
                                      " document.body.appendChild(a); a.click(); 1"));
        QTest::qWait(1500); // a refused open has nothing to wait for
        EXPECT_TRUE(desktop.opened.isEmpty()) << desktop.opened.value(0).toString().toStdString();
    }
}

// In a web window, a click on the enterprise's page does not let a frame of another origin in it
// open anything: browsers count an action for the frame that received it.
TEST_F(EntAppE2e, AClickInAWebWindowIsNotLentToAFrameOfAnotherOrigin)
{
    DesktopHandler desktop;
    CWebViewContainter window;
    window.show();
    const QString own = Url("/apps/probe");
    window.LoadUrl(QUrl(own));
    QWebEnginePage* page = window.GetWebView()->page();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.GetWebView()->url() == QUrl(own); }, kWaitMs));
    ASSERT_TRUE(WaitForTrue(page, QStringLiteral("document.readyState == 'complete'")));
    const QString foreign = Url("/apps/referrer").replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    Evaluate(page, QStringLiteral("var f = document.createElement('iframe'); f.src = '%1?from=wframe';"
                                  " document.body.appendChild(f); document.body.onclick = function () {"
                                  " f.contentWindow.postMessage('https://elsewhere.example/framed', '*'); }; 1")
                       .arg(foreign));
    // The frame's report shows that its script has run, so the message sent at the click does not
    // arrive too early.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QJsonValue& item : g_server->Requests(QStringLiteral("/apps/referrer"))) {
                if (item.toObject().value("query").toObject().value("seen").toString() == QLatin1String("wframe")) {
                    return true;
                }
            }
            return false;
        },
        kWaitMs));
    ASSERT_TRUE(ClickElement(window.GetWebView(), QStringLiteral("#origin")));
    QTest::qWait(1500); // a refused open has nothing to wait for
    EXPECT_TRUE(desktop.opened.isEmpty()) << desktop.opened.value(0).toString().toStdString();
}

// The client's web windows show web pages only: a local file or a data: address asked for is
// refused, and the user is told over the window.
TEST_F(EntAppE2e, AWebWindowRefusesLocalFilesAndDataAddressesWithATip)
{
    WebTab* tab = m_workbench->tabWidget()->webTab(0);
    const QString own = Url("/apps/probe");
    m_workbench->loadAddress(QUrl(own));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->webView()->url() == QUrl(own); }, kWaitMs));
    // The tip is a label found by its object name below the window; an empty text means that none
    // is there.
    const auto tip = [&] {
        auto* label = m_workbench->findChild<QLabel*>(QLatin1String(ClientUtils::kHandOffTipName));
        return label ? label->text() : QString();
    };
    // The upper-case spelling has to be refused like the lower-case one, as schemes do not depend
    // on case.
    for (const QString& url : {QStringLiteral("file:///etc/passwd"), QStringLiteral("FILE:///etc/hostname"),
                               QStringLiteral("data:text/html,<p id=x>shown</p>")}) {
        SCOPED_TRACE(url.toStdString());
        // The tip of the round before is removed, so the wait below is met by a new one and not by
        // the old. Deleting a null pointer is allowed, which covers the first round.
        delete m_workbench->findChild<QLabel*>(QLatin1String(ClientUtils::kHandOffTipName));
        m_workbench->loadAddress(QUrl(url));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tip().isEmpty(); }, kWaitMs));
        EXPECT_EQ(tip().toStdString(), ClientUtils::NotShownTip().toStdString());
        // Leaves the page time to change, if the address had been taken after all; it must still
        // be the enterprise's.
        QTest::qWait(500);
        EXPECT_EQ(tab->webView()->url(), QUrl(own));
    }
}

// A notice for the desktop's browser whose address may not go there is not a log line only: the
// user is told over the main window.
TEST_F(EntAppE2e, ANoticeTheBrowserMayNotTakeIsToldOverTheMainWindow)
{
    QWidget main;
    main.resize(600, 400);
    main.show();
    // The tip is shown over this widget. It is a local of the test, so the pointer is cleared at
    // the end, before the widget is gone and TearDown runs.
    m_main->widget = &main;
    QList<QUrl> handed;
    // Records what the model would hand to the desktop's browser. The list has to stay empty,
    // while the tip shows that the notice did arrive and was refused.
    m_model->SetUrlOpener([&](const QUrl& url) {
        handed << url;
        return true;
    });
    const auto tip = [&] {
        auto* label = main.findChild<QLabel*>(QLatin1String(ClientUtils::kHandOffTipName));
        return label ? label->text() : QString();
    };
    // The notice's content travels as base64 of compact JSON inside the payload.
    const QByteArray content = QJsonDocument(QJsonObject{{"type", 8}, {"url", "file:///etc/passwd"}, {"pop_mode", 1}})
                                   .toJson(QJsonDocument::Compact);
    const QJsonObject payload{{"content", QString::fromLatin1(content.toBase64())},
                              {"data_type", CWorkspaceModel::kNoticeApp}};
    ASSERT_TRUE(g_server->Packets({{"op", "push"}, {"kind", "notice"}, {"payload", payload}}).value("ok").toBool(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tip().isEmpty(); }, kWaitMs));
    EXPECT_EQ(tip().toStdString(), ClientUtils::HandOffTip(ClientUtils::HandOff::NotWeb).toStdString());
    EXPECT_TRUE(handed.isEmpty());
    m_main->widget = nullptr;
}

// Tiles whose address is not a web address never reach the desktop, and the user is told over the
// page; a desktop that cannot open a web address is told too.
TEST_F(EntAppE2e, TilesOfOtherSchemesAreRefusedWithATip)
{
    const QStringList schemes = {
        QStringLiteral("javascript:alert(document.cookie)"), QStringLiteral("file:///etc/passwd"),
        QStringLiteral("data:text/html,<script>alert(1)</script>"), QStringLiteral("vbscript:msgbox(1)"),
        QStringLiteral("mailto:alice@acme.example")};
    // Stores one app per address, tile-0 to tile-4, each awaited in turn, because the callback
    // writes to a local of the loop.
    for (int i = 0; i < schemes.size(); ++i) {
        EntAppInfo app;
        app.appId = QStringLiteral("tile-%1").arg(i);
        app.appName = app.appId;
        app.appType = 1;
        app.url = schemes.at(i);
        bool stored = false;
        auto promise = m_model->AddEntAppInfo(app.appId, app).then([&](bool ok) { stored = ok; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !promise.isPending(); }, 10000));
        ASSERT_TRUE(stored);
    }
    EntAppInfo web;
    web.appId = QStringLiteral("tile-web");
    web.appName = web.appId;
    web.appType = 1;
    web.url = Url("/apps/page?t=$TOKEN$");
    auto stored = m_model->AddEntAppInfo(web.appId, web);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stored.isPending(); }, 10000));

    QList<QUrl> handed;
    CEntAppMgrSubController::Hooks hooks;
    // Returning false says that the desktop could not open the address. The refused tiles must not
    // even come this far, so for them the list stays empty; the web tile does, and gets the other
    // tip.
    hooks.openUrl = [&](const QUrl& url) {
        handed << url;
        return false; // a desktop without a browser
    };
    m_mgr->SetHooks(hooks);
    WebTab* tab = ShowAppManager();
    ASSERT_NE(tab, nullptr);
    QWebEnginePage* page = tab->webView()->page();
    const auto tip = [&] {
        auto* label = m_workbench->findChild<QLabel*>(QLatin1String(ClientUtils::kHandOffTipName));
        return label ? label->text() : QString();
    };
    for (int i = 0; i < schemes.size(); ++i) {
        SCOPED_TRACE(schemes.at(i).toStdString());
        delete m_workbench->findChild<QLabel*>(QLatin1String(ClientUtils::kHandOffTipName));
        // A real click is used, so a refusal here is due to the address and not to the lack of a
        // user's action.
        ASSERT_TRUE(ClickToOpen(tab, QStringLiteral("tile-%1").arg(i)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tip().isEmpty(); }, kWaitMs));
        EXPECT_EQ(tip().toStdString(), ClientUtils::HandOffTip(ClientUtils::HandOff::NotWeb).toStdString());
    }
    EXPECT_TRUE(handed.isEmpty()) << handed.value(0).toString().toStdString();

    delete m_workbench->findChild<QLabel*>(QLatin1String(ClientUtils::kHandOffTipName));
    ASSERT_TRUE(ClickToOpen(tab, QStringLiteral("tile-web")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tip().isEmpty(); }, kWaitMs));
    // The tip differs from the one above: the address was allowed and handed over once, but the
    // desktop did not open it.
    EXPECT_EQ(tip().toStdString(), ClientUtils::HandOffTip(ClientUtils::HandOff::NotOpened).toStdString());
    ASSERT_EQ(handed.size(), 1);
    EXPECT_TRUE(handed.at(0).toString().startsWith(Url("/apps/page?t=ident-"))) << handed.at(0).toString().toStdString();
}

// Two custom-menu windows upload their archives: the page of one cancelling the other's upload
// cancels nothing and that upload finishes; cancelling its own ends it.
TEST_F(EntAppE2e, ACustomMenuPageCancelsOnlyItsOwnUpload)
{
    if (QStandardPaths::findExecutable("7z").isEmpty()) {
        GTEST_SKIP() << "7z (p7zip-full) is not installed";
    }
    QStringList errors;
    auto menus = Menus(errors);
    QSignalSpy done(m_files.get(), &CFileModel::onUploadFileToUrlDone);
    QSignalSpy failed(m_files.get(), &CFileModel::onUploadFileToUrlFailed);
    const QString a = QStringLiteral("{menu-a}");
    const QString b = QStringLiteral("{menu-b}");
    QMap<QString, QWebEnginePage*> pages;
    // Owns the windows. Being declared after the controller, it is destroyed before it, so the
    // controller still exists when its windows go.
    std::vector<std::unique_ptr<CWebViewContainter>> windows;
    qint64 msgId = 4294967401LL;
    for (const QString& reqId : {a, b}) {
        // Each window gets a message id of its own, so the two menus are made from different
        // messages.
        windows.emplace_back(OpenPluginMenu(*menus, reqId, msgId++));
        ASSERT_NE(windows.back(), nullptr) << reqId.toStdString();
        pages[reqId] = windows.back()->GetWebPage();
    }
    // Makes the server hold back its answers to uploads, so both are still open when the cancels
    // are sent. It is set after the pages have loaded.
    g_server->Control("/control/config", QJsonDocument(QJsonObject{{"menu_upload_stall", 3}}).toJson().toStdString());
    const QString target = Url("/v3/api/zrapp/export/upload.complex.zip");
    for (const QString& reqId : {a, b}) {
        Evaluate(pages[reqId], QStringLiteral("send('onUIJSStartUploadFileToUrlReq', {id: '%1', upload_url: '%2'}); 1").arg(reqId, target));
    }
    // Both archives are on the server, whose answers wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return g_server->Requests(QStringLiteral("/v3/api/zrapp/export/upload.complex.zip")).size() == 2; },
                                30000));
    // First the page of a names b's upload, then its own. Sent in this order, a cancel that
    // wrongly worked for b would show as a second failure.
    Evaluate(pages[a], QStringLiteral("send('onUIJSCancelUploadFileToUrlReq', {id: '%1'}); 1").arg(b));
    Evaluate(pages[a], QStringLiteral("send('onUIJSCancelUploadFileToUrlReq', {id: '%1'}); 1").arg(a));
    // Both uploads have to come to an end, one way or the other, before the two lists are read;
    // the sum leaves open which one ended first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() + done.count() == 2; }, 30000));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), a);
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.at(0).at(0).toString(), b);
    // The one box belongs to the upload that was cancelled; the attempt on the other window's
    // upload shows none.
    EXPECT_EQ(errors, QStringList({"Velmo tip|Upload failed"}));
}

} // namespace

int main(int argc, char** argv)
{
    // Qt takes this attribute into account only if it is set before the application object exists,
    // and Qt WebEngine needs the shared contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Comes before the tests open their encrypted databases, as the database plug-in has to be
    // found by then.
    velmo::sqlcipher::RegisterPluginPath();
    // Set before the run signs in, so that the callback made for the session is already wrapped.
    // The wrapper passes calls on to the counting callback it is given, and keeps itself in
    // g_callback so that the fixture can attach a state model.
    velmo::net_test::SetCallbackWrapper([](std::shared_ptr<zr_gen::ApiCallback> counting) {
        g_callback = std::make_shared<PresenceForwardingCallback>(std::move(counting));
        return std::static_pointer_cast<zr_gen::ApiCallback>(g_callback);
    });
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
