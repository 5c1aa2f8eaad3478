// The workspace model on the real data managers (stores in a temporary folder) against the fake
// enterprise, signed in as alice (gid 55): the app list with logos, URLs and unread counts, the
// identity token, app-session menus and their throttle, the server's transmit and notice pushes,
// and favourites with their sets and versions.

#include "client_utils/untrusted_json.h"
#include "model_tasks.h"
#include "presence_forwarding_callback.h"
#include "session_model_test_access.h"
#include "workspace_model_test_access.h"

#include "client_utils/desktop_hand_off.h"
#include "client_utils/protected_fields.h"
#include "net_test_env.h"
#include "org_data_mgr.h"
#include "platform/localization.h"
#include "session_data_mgr.h"
#include "signed_in_enterprise.h"
#include "sqlcipher_loader.h"
#include "user_folder.h"
#include "workspace_data_mgr.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

using velmo::datamgr_test::UserFolder;
using velmo::model_test::PresenceForwardingCallback;
using velmo::model_test::TestModelContext;
using velmo::net_test::SignedInEnterprise;

// Set by RunTestsSignedIn through the addresses main passes. While it is null every test is
// skipped, with g_startFailure as the reason.
SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;
// One callback serves the whole run, so each test hangs its own state model on it and takes it off
// again.
std::shared_ptr<PresenceForwardingCallback> g_callback;

const QString kDbPassword = QStringLiteral("workspace_e2e_key");
constexpr qint64 kAlice = 55;
// App id, a dash, then the gid of the signed-in user. The requests sent for this session name the
// app as "vm-notices".
const QString kNoticesSession = QStringLiteral("vm-notices-55");
// The one host that SetUp allows to receive identity tokens.
const QString kAppHost = QStringLiteral("apps.acme.example");

// The server and its signed-in connection are shared by all tests, while the stores, managers and
// models are new for each. SetUp therefore resets the server's side, and TearDown takes back
// whatever it changed in process-wide state.
class WorkspaceModelE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip leaves SetUp here, but TearDown still runs, which is why it checks for the
        // server, the callback and the session manager.
        if (g_server == nullptr) {
            GTEST_SKIP() << "fake server: " << g_startFailure;
        }
        ASSERT_TRUE(m_dir.isValid());
        // The folder here and the database key further down are set before the managers start: the
        // workspace manager's Init is given neither of them as an argument.
        ClientUtils::SetAppContext(std::make_shared<UserFolder>(m_dir.path()));
        // Clears what an earlier test left behind: scripted replies, changes to the enterprise's
        // data, and the recorded requests that Sent and IdentityTokens read.
        g_server->Control("/control/config/reset");
        g_server->Control("/control/enterprise/reset");
        g_server->Control("/control/reset");
        g_server->Context()->appHosts = QStringList{kAppHost};

        const QString db = m_dir.path() + QStringLiteral("/db");
        ASSERT_TRUE(QDir().mkpath(db));
        ClientUtils::SetDbPassword(kDbPassword);
        m_context->session = std::make_shared<CSessionDataMgr>();
        ASSERT_TRUE(m_context->session->Init(kAlice, db, kDbPassword));
        m_context->org = std::make_shared<COrgDataMgr>();
        m_context->org->Init(db, kDbPassword, 1);
        // The manager and the model read the same test clock, so one step of m_nowMs moves the
        // manager's sync interval and the model's menu throttle together.
        m_context->workspace = std::make_shared<CWorkspaceDataMgr>([this] { return m_nowMs.load(); });
        m_context->workspace->Init(kAlice, g_server->Context()->buin);
        m_context->gid = kAlice;
        m_context->buin = g_server->Context()->buin;
        m_context->avatarDir = g_server->Context()->avatarDir;
        m_context->entAppDir = m_dir.path() + QStringLiteral("/entApp");
        // Installed only once its managers and values are filled in, so no model sees a half-built
        // context.
        SetModelContext(m_context);

        g_callback->SetStateModel(m_states);
        m_model = model_tasks::MakeSharedQObject<CWorkspaceModel>();
        // The clock, the sleep and the browser opener are replaced before Init, so no work that it
        // starts can reach the real ones. Pauses are added up, not waited for.
        m_model->SetClock([this] { return m_nowMs.load(); });
        m_model->SetSleep([this](int ms) { m_slept += ms; });
        // Records the address and reports success, so no browser starts. Both sides of the list
        // take the lock, so the model may call this from any thread.
        m_model->SetUrlOpener([this](const QUrl& url) {
            std::lock_guard<std::mutex> lock(m_openedMutex);
            m_opened.append(url.toString(QUrl::FullyEncoded));
            return true;
        });
        m_model->SetStateModel(m_states);
        m_model->Init();
        // Connected before the sign-in signal below, so the first change of the list cannot be
        // missed.
        m_listChanged = std::make_unique<QSignalSpy>(m_model.get(), &CWorkspaceModel::onEntAppInfoChangeSucc);
        // The server connection is signed in already; this tells the models so and sets off the
        // first fetch of the app list.
        emit CModelHub::Instance()->onLoginSucc(kAlice);
    }
    void TearDown() override
    {
        // The callback outlives the test. If it kept its share of the state model, the wait for
        // that model's end below would time out.
        if (g_callback) {
            g_callback->SetStateModel(nullptr);
        }
        m_listChanged.reset();
        // The workspace model was given the state model, so it goes first; only then can the wait
        // for m_states succeed.
        velmo::model_test::ReleaseAndWait(m_model);
        velmo::model_test::ReleaseAndWait(m_states);
        if (m_context->session) {
            m_context->session->Shutdown();
        }
        // The context object lives on as a member, so its managers are dropped by hand: their
        // stores are to be closed before the folder is removed.
        m_context->session.reset();
        m_context->org.reset();
        m_context->workspace.reset();
        SetModelContext(nullptr);
        ClientUtils::SetAppContext(nullptr);
        // The host list belongs to the shared server context and would otherwise carry over.
        if (g_server != nullptr) {
            g_server->Context()->appHosts.clear();
        }
    }

    template <class T>
    static T Await(const QtPromise::QPromise<T>& promise)
    {
        // Waits by running the event loop, so that steps the model queues to this thread can go
        // on. A plain blocking wait would hold them up.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !promise.isPending(); }, 10000)) << "unsettled";
        T value{};
        // Even on a settled promise, then() calls its handler in a later turn, hence the second
        // wait. A rejected promise never reaches the handler and gives T{}, such as false or an
        // empty list.
        promise.then([&value](const T& v) { value = v; }).wait();
        return value;
    }
    // The reason a promise was rejected with, or "<fulfilled>".
    template <class T>
    static QString Rejection(const QtPromise::QPromise<T>& promise)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !promise.isPending(); }, 10000)) << "unsettled";
        QString reason = QStringLiteral("<fulfilled>");
        // Catches only reasons of type QString; a rejection with another type would still read as
        // "<fulfilled>". The handler returns T{} because the promise that fail() makes has the
        // same type as the first.
        promise.fail([&reason](const QString& text) {
            reason = text;
            return T{};
        }).wait();
        return reason;
    }
    // Makes the server answer every request to path with reply. It stays in force until Unscript
    // or the next test's SetUp.
    static void Script(const QString& path, const QJsonObject& reply)
    {
        const QJsonObject config{{"path_replies", QJsonObject{{path, reply}}}};
        g_server->Control("/control/config", QJsonDocument(config).toJson(QJsonDocument::Compact).toStdString());
    }
    static void Unscript() { g_server->Control("/control/config", R"({"path_replies": {}})"); }
    // The request bodies of a path ("req" unwrapped) since the last reset.
    static QList<QJsonObject> Sent(const char* path)
    {
        QList<QJsonObject> bodies;
        for (const QJsonValue record : g_server->Requests(QString::fromLatin1(path))) {
            const QJsonObject body =
                // Sent bodies repeat "header" (the core's envelope follows ours): a parser that does not leak.
                ClientUtils::ParseUntrustedJson(record.toObject().value("body").toString().toUtf8()).object();
            // Some requests wrap their fields in "req" and others do not; the tests get the inner
            // object either way.
            bodies.append(body.contains("req") ? body.value("req").toObject() : body);
        }
        return bodies;
    }
    // Menus and the app list come from the same path and differ only by "key", so a plain count of
    // requests would mix the two.
    static int MenuFetches()
    {
        int count = 0;
        for (const QJsonObject& body : Sent("/v3/api/zrinfo/get.common.cfg")) {
            count += body.value("key").toString() == QLatin1String("appMenu:vm-notices") ? 1 : 0;
        }
        return count;
    }
    // The tokens handed out since the last reset, in order and joined by commas. With a single
    // request the result is the token itself, so comparing with it also proves that no second one
    // was asked for.
    static QString IdentityTokens()
    {
        QStringList tokens;
        for (const QJsonValue record : g_server->Requests("/v3/api/zrinfo/identify.gen")) {
            tokens << record.toObject().value("identity_token").toString();
        }
        return tokens.join(',');
    }
    static void Push(const char* kind, int dataType, const QJsonObject& content)
    {
        const QByteArray json = QJsonDocument(content).toJson(QJsonDocument::Compact);
        // The inner JSON travels as base64 text inside the packet, with the data type beside it.
        const QJsonObject payload{{"content", QString::fromLatin1(json.toBase64())}, {"data_type", dataType}};
        // A reply without "ok" counts as success; only an explicit false fails.
        ASSERT_TRUE(g_server->Packets({{"op", "push"}, {"kind", kind}, {"payload", payload}}).value("ok").toBool(true));
    }
    QStringList Opened()
    {
        std::lock_guard<std::mutex> lock(m_openedMutex);
        return m_opened;
    }
    // The first app list, which sign-in fetches from the server into an empty store.
    std::vector<EntAppInfo> SignedInApps()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m_listChanged->isEmpty(); }, 10000));
        std::vector<EntAppInfo> apps;
        // The signal alone is not enough, so the list is read again until it holds both apps. The
        // condition assigns to apps, so the last reading is the one returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (apps = Await(m_model->GetEntAppInfoList())).size() == 2; }, 10000));
        return apps;
    }

    // Declared first and so destroyed last: the members after it are gone before the folder is
    // deleted.
    QTemporaryDir m_dir;
    std::shared_ptr<TestModelContext> m_context = std::make_shared<TestModelContext>();
    std::shared_ptr<CStateModel> m_states = model_tasks::MakeSharedQObject<CStateModel>(false);
    std::shared_ptr<CWorkspaceModel> m_model;
    std::unique_ptr<QSignalSpy> m_listChanged;
    // Time stands still unless a test moves it, so intervals can be crossed to the millisecond.
    // Atomic, since the clock functions may be called from other threads.
    std::atomic<qint64> m_nowMs{2'000'000'000};
    std::atomic<int> m_slept{0};
    std::mutex m_openedMutex;
    QStringList m_opened;
};

TEST_F(WorkspaceModelE2e, TheAppListComesAtSignInAndIsExportedWithLogosUrlsAndUnreadCounts)
{
    const std::vector<EntAppInfo> apps = SignedInApps();
    EXPECT_EQ(apps[0].appId, "app-expenses");
    EXPECT_EQ(apps[1].appId, "vm-notices");
    EXPECT_FALSE(Await(m_model->IsSysNetdiskExist()));

    // The exported text is parsed back rather than compared as a string, so the order of its keys
    // does not matter.
    const QJsonArray list = QJsonDocument::fromJson(Await(m_model->GetEntAppInfoListStrToJs()).toUtf8())
                                .object()
                                .value("appList")
                                .toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_TRUE(list[0].toObject().value("logoStr").toString().isEmpty()) << "that logo is no image";
    const QByteArray png = QByteArray::fromBase64(list[1].toObject().value("logoStr").toString().toLatin1());
    EXPECT_EQ(QImage::fromData(png, "PNG").size(), QSize(2, 2)) << "the downloaded logo as PNG";
    EXPECT_TRUE(list[1].toObject().value("isSys").toBool());

    const QString lang = CLocalization::GetLangLocaleName();
    // The plain URL gets the language added as "lang". With parameters given, only those are
    // added, so "a=1" leaves "?a=1" and no language.
    EXPECT_EQ(Await(m_model->GetCEntAppUrl("app-expenses")),
              std::make_pair(true, "https://apps.acme.example/expenses?lang=" + lang));
    EXPECT_EQ(Await(m_model->GetCEntAppUrlWithParams("app-expenses", "a=1")),
              std::make_pair(true, QStringLiteral("https://apps.acme.example/expenses?a=1")));
    EXPECT_EQ(Await(m_model->GetCEntAppUrl("no-such-app")), std::make_pair(false, QString()))
        << "an empty URL is no success";
    // Starts with a URL that no answer can have, so a callback that changed nothing would show.
    std::pair<bool, QString> async{true, "x"};
    bool called = false;
    m_model->AsyncGetCEntAppUrl("app-expenses", [&](bool ok, QString url) {
        called = true;
        async = {ok, url};
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return called; }, 10000));
    EXPECT_EQ(async, std::make_pair(true, "https://apps.acme.example/expenses?lang=" + lang));

    const QMap<QString, int> counts{{"vm-notices", 2}, {"app-expenses", 1}};
    EXPECT_EQ(Await(m_model->SyncEntAppInfoData()), counts);

    // The network disk is not in the server's list, which is why the check above was false; adding
    // it through the model makes the same check true.
    EntAppInfo netdisk;
    netdisk.appId = CWorkspaceModel::kSysNetdisk;
    netdisk.appType = 1;
    EXPECT_TRUE(Await(m_model->AddEntAppInfo(netdisk.appId, netdisk)));
    EXPECT_TRUE(Await(m_model->IsSysNetdiskExist()));

    // Takes a session id but reports the app: "vm-notices-55" goes out as "vm-notices".
    m_model->SendAppOpenMsg(kNoticesSession);
    ASSERT_TRUE(QTest::qWaitFor([] { return !Sent("/v3/api/zrapp/ent.app.open").isEmpty(); }, 10000));
    EXPECT_EQ(Sent("/v3/api/zrapp/ent.app.open")[0].value("appId").toString(), "vm-notices");

    const QUrl appMgr(Await(m_model->GetEntAppMgrFullUrl()));
    EXPECT_EQ(appMgr.host(), "127.0.0.1");
    EXPECT_EQ(appMgr.path(), CWorkspaceModel::kAppMgrPath);
    const QString httpToken = QString::fromStdString(g_server->Context()->api->GetHttpToken());
    ASSERT_FALSE(httpToken.isEmpty());
    // For a page on the server itself $TOKEN$ becomes the connection's HTTP token, not an identity
    // token as on app hosts.
    const QUrl page(Await(m_model->GetEntFullUrl("/v3/api/zrview/page?t=$TOKEN$")));
    EXPECT_EQ(page.host(), "127.0.0.1");
    EXPECT_EQ(QUrlQuery(page).queryItemValue("t"), httpToken);
}

TEST_F(WorkspaceModelE2e, TheIdentityTokenIsTriedThreeTimesGoesOnlyToAllowedHostsAndNeverToTheLog)
{
    // Installed before the first token request, so the lines of every attempt are captured.
    const auto log = velmo::net_test::LogCapture::Install();
    Script("/v3/api/zrinfo/identify.gen", {{"status", 500}});
    EXPECT_EQ(Await(m_model->GetEntIdentifyToken()), std::make_pair(false, QString()));
    EXPECT_EQ(g_server->Requests("/v3/api/zrinfo/identify.gen").size(), CWorkspaceModel::kTokenAttempts);
    // A pause follows each failed attempt, the last one included: three attempts add up to three
    // pauses, not two.
    EXPECT_EQ(m_slept, CWorkspaceModel::kTokenAttempts * CWorkspaceModel::kTokenRetryPauseMs);

    Unscript();
    // Forgets the failed requests, so that IdentityTokens lists only what follows.
    g_server->Control("/control/reset");
    m_slept = 0;
    const auto [ok, token] = Await(m_model->GetEntIdentifyToken());
    ASSERT_TRUE(ok);
    // Equal to the whole joined list, so exactly one request was made, and the check below shows
    // that a first success costs no pause.
    EXPECT_EQ(token, IdentityTokens());
    EXPECT_EQ(m_slept, 0);

    // The mail assistant's page is on an app host: it gets a fresh token.
    const auto [mail, code] = Await(m_model->GetEntServerInfoWithToken());
    EXPECT_EQ(code, 0);
    // The first entry is the token from the step above. For a list "t1,t2", section(',', 1) leaves
    // "t2", the one fetched for this page.
    const QString mailToken = IdentityTokens().section(',', 1);
    ASSERT_FALSE(mailToken.isEmpty());
    EXPECT_EQ(QUrlQuery(QUrl(mail)).queryItemValue("token"), mailToken);
    // Checked first: the absence checks below would pass on an empty log as well.
    EXPECT_TRUE(log->Contains("Identify token: ******")) << "the model's lines are captured";
    // Looks for the second half of each token, so a line that masks only the beginning would be
    // found too.
    for (const QString& secret : {token, mailToken}) {
        EXPECT_FALSE(log->Contains(secret.mid(secret.size() / 2).toStdString())) << "not even half of it";
    }

    // Not once the host is no longer an app host.
    g_server->Context()->appHosts.clear();
    g_server->Control("/control/reset");
    const auto [plain, plainCode] = Await(m_model->GetEntServerInfoWithToken());
    // The placeholder stays in the address as it is, and no token is even requested.
    EXPECT_EQ(plain, "https://apps.acme.example/mail?token=$TOKEN$");
    EXPECT_TRUE(g_server->Requests("/v3/api/zrinfo/identify.gen").isEmpty());
}

// Two paths run side by side: the call answers from the store, while a fetch behind it updates the
// store and announces the new menus by signal. Only the fetch is throttled.
TEST_F(WorkspaceModelE2e, MenusComeFromTheStoreAtOnceAndFromTheServerAtMostEveryTenSeconds)
{
    QSignalSpy fetched(m_model.get(), &CWorkspaceModel::onGetAppMenuInfoListSucc);
    const auto [sessId, none] = Await(m_model->GetAppMenuInfoList(kNoticesSession));
    EXPECT_EQ(sessId, kNoticesSession);
    EXPECT_TRUE(none.empty()) << "nothing stored yet";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fetched.isEmpty(); }, 10000));
    const auto menus = fetched[0][1].value<AppMenuInfoList>();
    ASSERT_EQ(menus.size(), 2U);
    EXPECT_EQ(menus[0].type, AppMenuInfo::kClick);
    EXPECT_EQ(menus[0].key, "latest");
    ASSERT_EQ(menus[1].subButtons.size(), 2U);
    EXPECT_EQ(menus[1].subButtons[0].url, "https://apps.acme.example/notice/archive");
    // The signal has come, so the store holds the menus; this pins the number of requests before
    // the clock moves.
    ASSERT_TRUE(QTest::qWaitFor([] { return MenuFetches() == 1; }, 10000));

    // Now from the store, at once. (A fetch in the same millisecond is not held back.)
    m_nowMs += 1;
    EXPECT_EQ(Await(m_model->GetAppMenuInfoList(kNoticesSession)).second.size(), 2U);

    // The throttle, step by step on this thread.
    WorkspaceModelTestAccess access{*m_model};
    fetched.clear();
    const int before = MenuFetches();
    // With the last fetch at time T and an interval of 10000 ms, the clock is at T+1 already:
    // adding 9998 gives T+9999, still held back, and one more gives T+10000, which goes through.
    m_nowMs += CWorkspaceModel::kMenuFetchIntervalMs - 2;
    access.FetchMenus(kNoticesSession);
    EXPECT_EQ(MenuFetches(), before) << "within ten seconds";
    m_nowMs += 1;
    access.FetchMenus(kNoticesSession);
    EXPECT_EQ(MenuFetches(), before + 1);
    EXPECT_EQ(fetched.size(), 1);

    // "Not changed" records no time: the next call asks again at once.
    Script("/v3/api/zrinfo/get.common.cfg", {{"status", CWorkspaceModel::kMenuUnchanged}});
    // Passes a full interval, so the first call is due anyway. The second follows in the same
    // millisecond and gets through only because an unchanged answer leaves no new time: 1 + 2
    // makes 3 fetches.
    m_nowMs += CWorkspaceModel::kMenuFetchIntervalMs;
    access.FetchMenus(kNoticesSession);
    access.FetchMenus(kNoticesSession);
    EXPECT_EQ(MenuFetches(), before + 3);
    EXPECT_EQ(fetched.size(), 1) << "no signal for an unchanged menu";

    // A failure holds the next fetch back like a success.
    Script("/v3/api/zrinfo/get.common.cfg", {{"status", 500}});
    // Due at once, as the unchanged answers recorded no time. This failure does record one, so the
    // call a millisecond later sends nothing and the count stops at 4.
    access.FetchMenus(kNoticesSession);
    m_nowMs += 1;
    access.FetchMenus(kNoticesSession);
    EXPECT_EQ(MenuFetches(), before + 4);
    Unscript();

    EXPECT_TRUE(Await(m_model->GetAppMenuMsg(kNoticesSession, "latest")));
    const QJsonObject click = Sent("/v3/api/zrapp/ent.app.menumsg.get").value(0);
    EXPECT_EQ(click.value("appId").toString(), "vm-notices");
    EXPECT_EQ(click.value("key").toString(), "latest");
}

TEST_F(WorkspaceModelE2e, TransmitPushesSetUnreadCountsAndAnnounceTheNoticeWithATokenedPage)
{
    // Lets the fetch from sign-in finish, so that the pushes below meet a loaded list.
    SignedInApps();
    QSignalSpy counts(m_model.get(), &CWorkspaceModel::onUpdateEntAppsUnreadCount);
    QSignalSpy notices(m_model.get(), &CWorkspaceModel::onNewAppNotice);

    // Without "count" nothing is stored or announced (handled here, on this thread).
    WorkspaceModelTestAccess{*m_model}.HandleTransmit(R"({"appId":"app-expenses","tip":"x"})");
    EXPECT_TRUE(counts.isEmpty());
    EXPECT_TRUE(notices.isEmpty());

    const QJsonObject window{{"req_id", "r-9"}, {"url", "https://apps.acme.example/notice/9?token=$TOKEN$"},
                             {"duration", 12}, {"position", 3}, {"width", 640}, {"height", 480},
                             {"notice_id", "n-9"}};
    // One push does two things: it stores and announces the new count, and it opens a notice whose
    // page address needs a token.
    Push("transmit", 0, {{"appId", "vm-notices"}, {"count", 5}, {"tip", "5 new"}, {"pop_wind", window}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.isEmpty(); }, 10000));
    EXPECT_EQ(notices[0][0].toString(), "vm-notices");
    EXPECT_EQ(notices[0][1].toString(), "5 new");
    EXPECT_EQ(notices[0][2].toInt(), 5);
    const auto record = notices[0][3].value<EntAppWebpageWndInfo>();
    EXPECT_EQ(record.appId, "vm-notices");
    EXPECT_EQ(record.reqId, "r-9");
    EXPECT_EQ(record.noticeId, "n-9");
    EXPECT_EQ(record.duration, 12);
    EXPECT_EQ(record.width, 640);
    // The placeholder has been filled with the one token requested since SetUp.
    EXPECT_EQ(QUrlQuery(QUrl(record.url)).queryItemValue("token"), IdentityTokens());
    // Checked without a wait, so the counts have to be announced no later than the notice itself.
    ASSERT_FALSE(counts.isEmpty());
    using Counts = QMap<QString, int32_t>;
    EXPECT_EQ(counts.last()[0].value<Counts>().value("vm-notices"), 5);
    // The push without a count left no trace: the app it named is still missing from the map.
    EXPECT_FALSE(counts.last()[0].value<Counts>().contains("app-expenses"));

    // A notice of type 9 syncs the counts from the server.
    counts.clear();
    // The server's own numbers replace the pushed ones, so vm-notices goes from 5 back to 2.
    Push("notice", CWorkspaceModel::kNoticeAppUnread, {{"key", "onlineDocBtnCfg"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !counts.isEmpty(); }, 10000));
    const Counts synced{{"vm-notices", 2}, {"app-expenses", 1}};
    EXPECT_EQ(counts[0][0].value<Counts>(), synced);
}

// Type 8 asks for a page, shown in a window or, with pop_mode 1, in the system browser. Wherever
// it opens, the token is filled in only if the address may have it; other types mean that the app
// list has changed.
TEST_F(WorkspaceModelE2e, AppNoticesPopAWindowOpenTheBrowserOnlyWithTokensForAllowedHostsOrReloadTheList)
{
    SignedInApps();
    QSignalSpy popups(m_model.get(), &CWorkspaceModel::onPopWndNotice);

    Push("notice", CWorkspaceModel::kNoticeApp,
         {{"type", 8}, {"appId", "vm-notices"}, {"url", "https://apps.acme.example/pop?token=$TOKEN$"},
          {"req_id", "r-1"}, {"notice_id", "n-1"}, {"duration", 20}, {"position", 1}, {"width", 300},
          {"height", 200}, {"tip", "Tip"}, {"title", "Title"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popups.isEmpty(); }, 10000));
    const auto record = popups[0][0].value<EntAppWebpageWndInfo>();
    EXPECT_TRUE(popups[0][1].toBool()) << "always on top";
    EXPECT_EQ(record.title, "Title");
    EXPECT_EQ(record.tip, "Tip");
    EXPECT_EQ(record.duration, 20);
    EXPECT_EQ(QUrlQuery(QUrl(record.url)).queryItemValue("token"), IdentityTokens());

    // pop_mode 1: the system browser, and no window.
    g_server->Control("/control/reset");
    Push("notice", CWorkspaceModel::kNoticeApp,
         {{"type", 8}, {"url", "https://apps.acme.example/pop?token=$TOKEN$"}, {"pop_mode", 1}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Opened().size() == 1; }, 10000));
    EXPECT_EQ(QUrlQuery(QUrl(Opened()[0])).queryItemValue("token"), IdentityTokens());
    // A foreign host gets no token, in the browser either.
    Push("notice", CWorkspaceModel::kNoticeApp,
         {{"type", 8}, {"url", "https://elsewhere.example/pop?token=$TOKEN$"}, {"pop_mode", 1}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Opened().size() == 2; }, 10000));
    EXPECT_EQ(QUrl(Opened()[1]).host(), "elsewhere.example");
    EXPECT_FALSE(Opened()[1].contains(IdentityTokens()));
    // Still one request, the one for the allowed host: for the foreign address no token was made
    // at all.
    EXPECT_EQ(g_server->Requests("/v3/api/zrinfo/identify.gen").size(), 1);
    EXPECT_EQ(popups.size(), 1);
    // What the browser may not get is not handed over, and the user is to hear why.
    QSignalSpy refused(m_model.get(), &CWorkspaceModel::onPopNoticeNotOpened);
    // A file address is refused with a reason. The second address is on the allowed host but would
    // pass the token on to another host inside "next", so it is opened without one.
    Push("notice", CWorkspaceModel::kNoticeApp, {{"type", 8}, {"url", "file:///etc/passwd"}, {"pop_mode", 1}});
    Push("notice", CWorkspaceModel::kNoticeApp,
         {{"type", 8}, {"url", "https://apps.acme.example/go?next=https://elsewhere.example/?t=$TOKEN$"}, {"pop_mode", 1}});
    // Waits for both outcomes together, so it does not depend on which push is handled first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.size() == 1 && Opened().size() == 3; }, 10000));
    EXPECT_EQ(refused[0][0].toInt(), static_cast<int>(ClientUtils::HandOff::NotWeb));
    EXPECT_FALSE(Opened()[2].contains(IdentityTokens()));

    // Any other app notice reloads the app list, here a changed one.
    m_listChanged->clear();
    g_server->Control("/control/reset");
    Script("/v3/api/zrinfo/get.common.cfg", {{"status", 0}, {"members", QJsonObject{{"version", 4}, {"value", "[]"}}}});
    Push("notice", CWorkspaceModel::kNoticeApp, {{"type", 2}, {"appId", "app-expenses"}, {"version", 4}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_listChanged->isEmpty(); }, 10000));
    // The key ends in the enterprise number. value(0) gives an empty object when nothing was sent,
    // so the check fails cleanly rather than reading past the end.
    EXPECT_EQ(Sent("/v3/api/zrinfo/get.common.cfg").value(0).value("key").toString(), "entAppList:10001");
}

// An app's menu names are shown on its chat's buttons: a right-to-left override in them would turn
// the letters after it around.
TEST_F(WorkspaceModelE2e, MenuNamesEnterWithoutDirectionControls)
{
    const QString menu = QString::fromUtf8(
        R"({"button":[{"type":"click","name":"Pay\u202eyap","key":"pay"},)"
        R"({"type":"menu","name":"\u202eMore","sub_button":[{"type":"view","name":"Arch\u202eive",)"
        R"("url":"https://apps.acme.example/a"}]}]})");
    Script("/v3/api/zrinfo/get.common.cfg", {{"status", 0}, {"members", QJsonObject{{"version", 5}, {"value", menu}}}});
    QSignalSpy fetched(m_model.get(), &CWorkspaceModel::onGetAppMenuInfoListSucc);
    // The direct answer comes from a store that is still empty, so it is ignored; the names are
    // checked in the fetched menus.
    Await(m_model->GetAppMenuInfoList(kNoticesSession));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fetched.isEmpty(); }, 10000));
    const auto menus = fetched[0][1].value<AppMenuInfoList>();
    ASSERT_EQ(menus.size(), 2U);
    // The control is removed and the letters around it stay in order: "Pay" and "yap" make
    // "Payyap". Names of sub-buttons are treated in the same way.
    EXPECT_EQ(menus[0].name, "Payyap");
    EXPECT_EQ(menus[1].name, "More");
    ASSERT_EQ(menus[1].subButtons.size(), 1U);
    EXPECT_EQ(menus[1].subButtons[0].name, "Archive");
}

// Goes through users, sessions, departments and watched users in turn. The Is... checks answer
// from sets that the model keeps, filled by reading a list and changed by an add or a remove that
// succeeded.
TEST_F(WorkspaceModelE2e, FavouritesChangeTheirSetsOnlyWhenTheServerTookTheChange)
{
    ASSERT_EQ(m_context->org->SyncOrg(), COrgDataMgr::kSyncSucceeded); // user and department records
    // The sets know nothing until a list was read, though the server lists bob.
    EXPECT_FALSE(Await(m_model->IsFavoriteUser(56)));
    EXPECT_EQ(Await(m_model->GetFavoriteUserGids()), std::set<qint64>({56}));
    EXPECT_TRUE(Await(m_model->IsFavoriteUser(56)));

    EXPECT_EQ(Await(m_model->AddFavoriteUser(58)), 58);
    EXPECT_TRUE(Await(m_model->IsFavoriteUser(58)));
    // Passes the manager's sync interval, so the next read is due to ask the server again and
    // shows that the add arrived there.
    m_nowMs += CWorkspaceDataMgr::kSyncIntervalMs;
    EXPECT_EQ(Await(m_model->GetFavoriteUserGids()), std::set<qint64>({56, 58})) << "one entry per user";

    Script("/v3/api/zrinfo/freqcontact.add", {{"status", 1209}, {"message", "contact list is full"}});
    // The server's message becomes the reason of the rejection, and user 59 stays out of the set.
    EXPECT_EQ(Rejection(m_model->AddFavoriteUser(59)), "contact list is full");
    EXPECT_FALSE(Await(m_model->IsFavoriteUser(59)));
    Unscript();
    EXPECT_EQ(Await(m_model->RemFavoriteUser(58)), 58);
    EXPECT_FALSE(Await(m_model->IsFavoriteUser(58)));

    // Gids are turned into full user records here, which is what the organisation sync at the
    // start was for.
    const QVector<CUserInfo> users = Await(m_model->GetFavoriteUserInfoList());
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users[0].account, "bob");

    // Sessions carry the version of the change into the next list read.
    EXPECT_EQ(Await(m_model->GetFavoriteSessIds()), QVector<QString>({"g-engineering"}));
    EXPECT_TRUE(Await(m_model->IsFavoriteSess("g-engineering")));
    EXPECT_EQ(Await(m_model->AddFavoriteSess("g-design")), "g-design");
    // The check for common groups follows the favourites: true after the add, false again after
    // the remove.
    EXPECT_TRUE(Await(m_model->IsCommonGroupSess("g-design")));
    EXPECT_TRUE(Await(m_model->IsFavoriteSess("g-design")));
    m_nowMs += CWorkspaceDataMgr::kSyncIntervalMs;
    EXPECT_EQ(Await(m_model->GetFavoriteSessIds()), QVector<QString>({"g-engineering", "g-design"}));
    // Looks at the latest list request, made after the add: the version it sends has to include
    // that change, not just the one from the first read.
    EXPECT_EQ(Sent("/v3/api/zrinfo/favosession.list").last().value("version").toInt(), 3);
    EXPECT_EQ(Await(m_model->RemFavoriteSess("g-design")), "g-design");
    EXPECT_FALSE(Await(m_model->IsFavoriteSess("g-design")));
    EXPECT_FALSE(Await(m_model->IsCommonGroupSess("g-design")));
    // g-design has just been removed, so only the session the server listed at first is left.
    const QVector<CSessionInfo> fixed = Await(m_model->GetEntFixSessInfoList());
    ASSERT_EQ(fixed.size(), 1);
    EXPECT_EQ(fixed[0].sessionId, "g-engineering");

    const QVector<CDeptInfo> depts = Await(m_model->GetFavoriteDeptList());
    ASSERT_EQ(depts.size(), 1);
    EXPECT_EQ(depts[0].deptId, 2);
    EXPECT_TRUE(Await(m_model->IsFavoriteDept(2)));
    EXPECT_EQ(Await(m_model->AddFavoriteDept(3)), 3);
    EXPECT_TRUE(Await(m_model->IsFavoriteDept(3)));

    // Here too the list is read first, so that the set knows user 57 before single users are added
    // and removed.
    const QVector<CUserInfo> watched = Await(m_model->GetOnlineNotifyUserList());
    ASSERT_EQ(watched.size(), 1);
    EXPECT_EQ(watched[0].gid, 57);
    EXPECT_TRUE(Await(m_model->IsOnlineNotifyUser(57)));
    EXPECT_EQ(Await(m_model->AddOnlineNotifyUserList(58)), 58);
    EXPECT_TRUE(Await(m_model->IsOnlineNotifyUser(58)));
    EXPECT_EQ(Await(m_model->RemOnlineNotifyUserList(58)), 58);
    EXPECT_FALSE(Await(m_model->IsOnlineNotifyUser(58)));

    const std::list<UserSignInfo> signs = Await(m_model->GetUserSignList({56}));
    ASSERT_EQ(signs.size(), 1U);
    EXPECT_EQ(signs.front().sign, "Shipping the client");
}

} // namespace

int main(int argc, char** argv)
{
    // Created before anything else: the event loop that the tests wait with and Qt's plugin
    // loading both need it.
    QCoreApplication app(argc, argv);
    // Must come before the first database is opened, since Qt looks for the driver plugin then.
    velmo::sqlcipher::RegisterPluginPath();
    // Registered before the signed-in run starts, so the api is created with the wrapper. It
    // passes the counting callback on inside the new one and keeps a global share, through which
    // each test attaches its state model.
    velmo::net_test::SetCallbackWrapper([](std::shared_ptr<zr_gen::ApiCallback> counting) {
        g_callback = std::make_shared<PresenceForwardingCallback>(std::move(counting));
        return std::static_pointer_cast<zr_gen::ApiCallback>(g_callback);
    });
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
