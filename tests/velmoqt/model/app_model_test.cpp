// The application model over the core library's facade with fake sign-in logic, in a temporary
// documents folder: events to signals on the main thread, the sign-in's order on "default", the
// user folders, the server caches and the name rule.

#include "app_model.h"
#include "app_model_test_env.h"
#include "model_hub.h"
#include "session_data_mgr.h"
#include "state_model.h"

#include "client_utils/api_error.h"
#include "client_utils/app_context.h"
#include "core/memory_secret_store.h"
#include "fake_logic.h"
#include "model/account_info_impl.h"
#include "model/account_mgr.h"
#include "model/dns_mgr.h"
#include "service_context.h"
#include "platform/app_paths.h"
#include "sqlcipher_loader.h"
#include "temp_documents.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using velmo::model_test::AppModelTestPlatform;
using velmo::model_test::DrainLoginQueues;

constexpr int32_t kBuin = 1001;
constexpr qint64 kGid = 20;

// Each test gets a model, a fake core and a documents folder of its own, but the model hub, the
// current user key and the contexts are process-wide, so a test that left them set would show in
// the next.
class AppModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_factory = std::make_shared<zrtest::FakeLogicFactory>();
        AppModel::CoreParts parts;
        parts.platform = m_platform;
        // The test keeps a reference to the factory, because the parts are moved into Init and
        // Auth() still needs the logic objects made from it.
        parts.api.logicFactory = m_factory;
        parts.api.secrets = std::make_shared<zr::MemorySecretStore>();
        m_model = std::make_shared<AppModel>();
        m_model->Init(std::move(parts));
    }
    void TearDown() override
    {
        // Whatever the test left queued runs before the folder goes.
        EXPECT_TRUE(DrainLoginQueues());
        // One test has already shut the model down by now, so a second call has to be harmless.
        m_model->Shutdown();
        // The user key lives outside the model and would otherwise name this test's account in the
        // next one.
        SetCurrentUserKey({}, 0, {});
    }

    // The account the core library would hold after a sign-in.
    void SignedInAs(int32_t buin, qint64 gid, const std::string& account)
    {
        // The account is changed in place; a test then calls OnLoginSucc itself to make the model
        // act on it. Gid 0 with an empty account stands for nobody signed in.
        const auto current = m_model->Api()->GetAccountMgr()->GetCurrentAccount();
        current->SetBuin(buin);
        current->SetGid(gid);
        current->SetAccount(account);
    }
    // The newest sign-in logic that the factory made. It can be asked for only once there is one,
    // as back() on an empty list is undefined.
    zrtest::FakeAuthLogic& Auth() { return *m_factory->auths.back(); }
    // Ends with a separator, which is why the tests append the folder name directly.
    QString App() const { return m_docs.AppData(); }

    // Declared first and so destroyed last: the folder outlives the platform and the model, which
    // may hold open files in it.
    velmo::test::TempDocuments m_docs;
    std::shared_ptr<AppModelTestPlatform> m_platform = std::make_shared<AppModelTestPlatform>();
    std::shared_ptr<zrtest::FakeLogicFactory> m_factory;
    std::shared_ptr<AppModel> m_model;
};

TEST_F(AppModelTest, OnlyTheConnectingStateReportsADisconnectAndTheHubRelaysIt)
{
    QSignalSpy disconnects(m_model.get(), &AppModel::onSocketDisconnect);
    QSignalSpy hub(CModelHub::Instance(), &CModelHub::onSocketDisconnect);
    // The event carries no state, so the model must look it up in the sign-in logic. The queues
    // are drained after each one to have the model see the state set for this round and not a
    // later one.
    for (int32_t state : {0, 1, 2, 3}) {
        Auth().state = state;
        m_model->OnConnectStateChanged();
        ASSERT_TRUE(DrainLoginQueues());
    }
    // Four events, one signal: the other three states report no disconnect. The log line below
    // names the state that did.
    ASSERT_EQ(disconnects.size(), 1);
    EXPECT_FALSE(disconnects[0][0].toBool());
    EXPECT_EQ(hub.size(), 1);
    EXPECT_TRUE(m_platform->log->Contains("connState is zr::ConnectStateConnecting"));
}

// Each event of the core library, raised on a thread of its own, and the signal it becomes.
struct EventCase {
    const char* name;
    std::function<void(AppModel&)> raise;
    // A maker and not a spy, since a spy cannot be copied into the table and should start counting
    // only when its case begins.
    std::function<std::unique_ptr<QSignalSpy>(AppModel*)> spy;
    // Left empty for signals without arguments to check; the loop tests for that, as calling an
    // empty std::function throws.
    std::function<void(const QList<QVariant>&)> check;
};

// Takes the signal as a template parameter because its member pointer type depends on its
// arguments, while the table needs one type for all. The returned function makes the spy later,
// for the model it is given.
template <typename Signal>
std::function<std::unique_ptr<QSignalSpy>(AppModel*)> Spy(Signal signal)
{
    return [signal](AppModel* model) { return std::make_unique<QSignalSpy>(model, signal); };
}

TEST_F(AppModelTest, EveryEventBecomesItsSignalOnTheMainThreadWithItsTextsDecoded)
{
    // The client's text for a code, which the failure cases below with an empty message expect in
    // its place: code 777 with no text must show this. Asking the same table keeps the test free
    // of the wording.
    const QString unknown = CApiError::GetInstance()->GetErrorText(777);
    const std::vector<EventCase> cases = {
        {"kick-out", [](AppModel& m) { m.OnKickOutEvent(kGid, 2, "密码已修改"); }, Spy(&AppModel::onKickOutEvent),
         [](const QList<QVariant>& a) {
             EXPECT_EQ(a[0].value<qint64>(), kGid);
             EXPECT_EQ(a[1].toInt(), 2);
             // The callbacks pass UTF-8 bytes, so the Chinese text comes through only when it is
             // decoded as UTF-8.
             EXPECT_EQ(a[2].toString(), QStringLiteral("密码已修改"));
         }},
        {"session changed",
         [](AppModel& m) { m.OnSessionChanged(std::make_shared<zr_gen::PushSessionInfo>(zr_gen::PushSessionInfo{"55-56", 7})); },
         Spy(&AppModel::onSessionChanged),
         [](const QList<QVariant>& a) {
             EXPECT_EQ(a[0].value<zr_gen::PushSessionInfo>().sessionId, "55-56");
             EXPECT_EQ(a[0].value<zr_gen::PushSessionInfo>().sessionVer, 7);
         }},
        {"transmit",
         [](AppModel& m) { m.OnTransmit(std::make_shared<zr_gen::TransmitInfo>(zr_gen::TransmitInfo{{'{', '}'}, 0})); },
         Spy(&AppModel::onTransmit),
         [](const QList<QVariant>& a) { EXPECT_EQ(a[0].value<zr_gen::TransmitInfo>().content.size(), 2u); }},
        {"notice",
         [](AppModel& m) { m.OnNoticeSvrPush(std::make_shared<zr_gen::NoticeInfo>(zr_gen::NoticeInfo{{'x'}, 5})); },
         Spy(&AppModel::onNoticeSvrPush),
         [](const QList<QVariant>& a) { EXPECT_EQ(a[0].value<zr_gen::NoticeInfo>().dataType, 5); }},
        {"read",
         [](AppModel& m) { m.OnMsgHasRead(std::make_shared<zr_gen::MsgReadInfo>(zr_gen::MsgReadInfo{"g-1", 42, 9})); },
         Spy(&AppModel::onMsgHasRead),
         [](const QList<QVariant>& a) { EXPECT_EQ(a[0].value<zr_gen::MsgReadInfo>().msgId, 42); }},
        {"custom statistics", [](AppModel& m) { m.OnCustomStatisReq("{\"k\":\"统计\"}"); },
         Spy(&AppModel::OnCustomStatisreq),
         [](const QList<QVariant>& a) { EXPECT_EQ(a[0].toString(), QStringLiteral("{\"k\":\"统计\"}")); }},
        {"qr connected", [](AppModel& m) { m.OnQrConnected(); }, Spy(&AppModel::onQrConnected), nullptr},
        {"qr disconnected", [](AppModel& m) { m.OnQrDisConnected(); }, Spy(&AppModel::onQrDisConnected), nullptr},
        {"qr failed, no text", [](AppModel& m) { m.OnQrConnectFailed(777, ""); }, Spy(&AppModel::onQrConnectFailed),
         [unknown](const QList<QVariant>& a) { EXPECT_EQ(a[1].toString(), unknown); }},
        {"qr failed, a known code", [](AppModel& m) { m.OnQrConnectFailed(-1, ""); }, Spy(&AppModel::onQrConnectFailed),
         [](const QList<QVariant>& a) { EXPECT_EQ(a[1].toString(), CApiError::GetInstance()->GetErrorText(-1)); }},
        {"qr scan", [](AppModel& m) { m.OnQrScan(kBuin, kGid, "张三", 1); }, Spy(&AppModel::onQrScan),
         [](const QList<QVariant>& a) {
             EXPECT_EQ(a[1].value<qint64>(), kGid);
             EXPECT_EQ(a[2].toString(), QStringLiteral("张三"));
         }},
        {"qr confirm", [](AppModel& m) { m.OnQrConfirm(1); }, Spy(&AppModel::onQrConfirm),
         [](const QList<QVariant>& a) { EXPECT_EQ(a[0].toInt(), 1); }},
        {"enterprises",
         [](AppModel& m) { m.OnFetchEnterpriseInfoSucc(std::vector<zr::MobileEntAccount>{{kBuin, "Acme 公司", kGid, "zhang", "张三"}, {7, "B", 8, "z", "Z"}});
         },
         Spy(&AppModel::onFetchEnterpriseInfoSucc),
         [](const QList<QVariant>& a) {
             const auto list = a[0].value<CEntAccountList>();
             // Leaves only this lambda when it fails, which is enough to keep list[1] from being
             // read out of range.
             ASSERT_EQ(list.size(), 2);
             EXPECT_EQ(list[0].entName, QStringLiteral("Acme 公司"));
             EXPECT_EQ(list[0].name, QStringLiteral("张三"));
             EXPECT_EQ(list[1].buin, 7);
         }},
        {"enterprises failed", [](AppModel& m) { m.OnFetchEnterpriseInfoFailed(7, "no such mobile"); },
         Spy(&AppModel::onFetchEnterpriseInfoFailed),
         [](const QList<QVariant>& a) { EXPECT_EQ(a[1].toString(), "no such mobile"); }},
        {"sms code sent", [](AppModel& m) { m.OnSendSmsCodeSucc(kBuin, 300); }, Spy(&AppModel::onSendSmsCodeSucc),
         [](const QList<QVariant>& a) { EXPECT_EQ(a[1].toInt(), 300); }},
        {"sms code failed", [](AppModel& m) { m.OnSendSmsCodeFail(777, ""); }, Spy(&AppModel::onSendSmsCodeFail),
         [unknown](const QList<QVariant>& a) { EXPECT_EQ(a[1].toString(), unknown); }},
        {"login code sent", [](AppModel& m) { m.OnSendLoginCodeSucc(kBuin, 60); }, Spy(&AppModel::onSendLoginCodeSucc),
         [](const QList<QVariant>& a) { EXPECT_EQ(a[1].toInt(), 60); }},
        {"login code failed", [](AppModel& m) { m.OnSendLoginCodeFail(5, "busy"); }, Spy(&AppModel::onSendLoginCodeFail),
         [](const QList<QVariant>& a) { EXPECT_EQ(a[1].toString(), "busy"); }},
        {"sms verified", [](AppModel& m) { m.OnVerifySmsCodeSucc(); }, Spy(&AppModel::onVerifySmsCodeSucc), nullptr},
        {"sms not verified", [](AppModel& m) { m.OnVerifySmsCodeFail(5, "wrong sms code"); },
         Spy(&AppModel::onVerifySmsCodeFail), [](const QList<QVariant>& a) { EXPECT_EQ(a[1].toString(), "wrong sms code"); }},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The spy exists before the event is raised, so a signal sent at once would be counted
        // too.
        const auto spy = c.spy(m_model.get());
        std::thread core([&] { c.raise(*m_model); });
        // The thread has ended before the main loop turns, so a signal that waits for the main
        // thread is still queued here and arrives during the wait.
        core.join();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !spy->isEmpty(); }, 5000));
        ASSERT_EQ(spy->size(), 1);
        if (c.check) {
            c.check(spy->at(0));
        }
    }
}

TEST_F(AppModelTest, EventsFromTheCoreThreadArriveOnTheMainThreadInTheirOrder)
{
    std::vector<std::string> seen;
    QThread* main = QThread::currentThread();
    bool allOnMain = true;
    auto record = [&](const char* name) {
        allOnMain = allOnMain && QThread::currentThread() == main;
        seen.emplace_back(name);
    };
    // Direct, so record runs where the model emits and currentThread() tells which thread that is.
    // An automatic connection would move the call to the main thread and hide a wrong one.
    QObject::connect(m_model.get(), &AppModel::onNoticeSvrPush, m_model.get(), [&] { record("notice"); }, Qt::DirectConnection);
    QObject::connect(m_model.get(), &AppModel::onMsgHasRead, m_model.get(), [&] { record("read"); }, Qt::DirectConnection);
    QObject::connect(m_model.get(), &AppModel::onKickOutEvent, m_model.get(), [&] { record("kick"); }, Qt::DirectConnection);
    QSignalSpy hubNotices(CModelHub::Instance(), &CModelHub::onNoticeSvrPush);
    QSignalSpy hubReads(CModelHub::Instance(), &CModelHub::onMsgHasRead);

    // Two notices enclose a read and a kick-out, so the expected list shows the order across
    // different signals and not just within one.
    std::thread core([this] {
        m_model->OnNoticeSvrPush(std::make_shared<zr_gen::NoticeInfo>());
        m_model->OnMsgHasRead(std::make_shared<zr_gen::MsgReadInfo>());
        m_model->OnKickOutEvent(kGid, -1, "elsewhere");
        m_model->OnNoticeSvrPush(std::make_shared<zr_gen::NoticeInfo>());
    });
    core.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 4; }, 5000));
    EXPECT_EQ(seen, (std::vector<std::string>{"notice", "read", "kick", "notice"}));
    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(hubNotices.size(), 2);
    EXPECT_EQ(hubReads.size(), 1);
}

// The models hear of a kick-out at once, on the thread that heard it, before the notice reaches
// the main thread: a send waiting between its tries stops then, not once the user closed it.
TEST_F(AppModelTest, AKickOutReachesTheModelsAtOnce)
{
    std::thread::id heardOn;
    QObject::connect(CModelHub::Instance(), &CModelHub::onKickedOut, m_model.get(),
                     [&] { heardOn = std::this_thread::get_id(); }, Qt::DirectConnection);
    QSignalSpy notices(m_model.get(), &AppModel::onKickOutEvent);
    std::thread::id core;
    std::thread thread([&] {
        core = std::this_thread::get_id();
        m_model->OnKickOutEvent(kGid, 2, "elsewhere");
    });
    // Joining does not turn the main loop, so a notice posted to it cannot have arrived when the
    // check below runs. It comes only in the wait at the end.
    thread.join();
    EXPECT_EQ(heardOn, core);
    EXPECT_TRUE(notices.isEmpty()) << "the notice waits for the main thread";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notices.isEmpty(); }, 5000));
}

TEST_F(AppModelTest, PresenceOfBothKindsReachesThePresenceModel)
{
    // Called on the main thread and read back at once, so the presence model has to be updated
    // before the calls return. The second id, 20002000101, is above 4294967295 and would be cut
    // short in 32 bits.
    m_model->OnUserStateChanged({{kGid + 1, 1}});
    m_model->OnRcaStateChanged({{20002000101LL, 7}});
    EXPECT_EQ(m_model->GetStateModel()->GetUserState(kGid + 1), 1);
    EXPECT_EQ(m_model->GetStateModel()->GetUserState(20002000101LL), 7);
}

struct LoginFailureCase {
    const char* name;
    int32_t code;
    std::string serverText;
    bool signedIn;
    // Expected both at the moment of the signal and after it, so the file has to be gone before
    // the login page is told.
    bool cacheRemoved;
    QString expectedText;
};

TEST_F(AppModelTest, ALoginFailureAlwaysReachesTheLoginPageAndResults10And11DropTheServerCacheFirst)
{
    // Must not be empty, or the case for code 101 could not tell the client's text from none.
    const QString known = CApiError::GetInstance()->GetLoginErrorText(101);
    ASSERT_FALSE(known.isEmpty());
    const std::string kRelated = R"({"mobile":"13800000003","email":"zhang@example.com"})";
    // Codes 310 and 311 remove the cache and 312 leaves it, provided that an account is signed in.
    // For the text, 101 has wording of the client's own, which wins over "server words", while for
    // 310 the server's "locked" goes through unchanged.
    const std::vector<LoginFailureCase> cases = {
        {"311 signed in", 311, "", true, true, QString()},
        {"310 signed in", 310, "locked", true, true, "locked"},
        {"312 keeps the cache", 312, "", true, false, QString()},
        {"a known code takes the client's text", 101, "server words", true, false, known},
        // The server's wording without an account: the page hears of it all the same.
        {"311 with no account", 311, "账号错误", false, false, QStringLiteral("账号错误")},
    };
    for (const LoginFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        SignedInAs(kBuin, c.signedIn ? kGid : 0, c.signedIn ? "zhang" : "");
        // Named for zhang even when the case has no account: the file is then there to be removed,
        // and the case shows that it stays.
        const QString cache = GetUserDnsStorePath(QString::number(kBuin), kGid, QStringLiteral("zhang"));
        // Made afresh in each round, as an earlier case may have removed it. The file is empty,
        // since only its existence is checked.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(cache).path()));
        QFile file(cache);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();

        bool cacheGoneAtSignal = false;
        QSignalSpy failed(m_model.get(), &AppModel::onLoginFailed);
        auto watch = QObject::connect(m_model.get(), &AppModel::onLoginFailed, m_model.get(),
                                      [&] { cacheGoneAtSignal = !QFileInfo::exists(cache); }, Qt::DirectConnection);
        m_model->OnLoginFailed(c.code, c.serverText, kRelated);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 5000));
        // The handler refers to locals of this round; left connected, it would write to dead
        // variables when the next case fails its sign-in.
        QObject::disconnect(watch);
        EXPECT_EQ(failed[0][0].toInt(), c.code);
        EXPECT_EQ(failed[0][1].toString(), c.expectedText);
        EXPECT_EQ(failed[0][2].toString(), QString::fromStdString(kRelated));
        EXPECT_EQ(cacheGoneAtSignal, c.cacheRemoved);
        EXPECT_EQ(QFileInfo::exists(cache), !c.cacheRemoved);
    }
    EXPECT_TRUE(m_platform->log->Contains("get last account info failed"));
    // Code 322 relates the account's mobile number and e-mail: the log has the code, never them.
    EXPECT_TRUE(m_platform->log->Contains("OnLoginFailed errorCode:311"));
    for (const char* personal : {"13800000003", "zhang@example.com", "server words", "账号错误"}) {
        EXPECT_FALSE(m_platform->log->Contains(personal)) << personal;
    }
}

TEST_F(AppModelTest, ASignInMakesTheDataManagersBeforeItsSignalAndTheNamesComeLast)
{
    SignedInAs(kBuin, kGid, "zhang");
    std::vector<std::string> order;
    std::mutex orderMutex;
    bool managersAtSignal = false;
    QThread* main = QThread::currentThread();
    bool offMain = true;
    auto record = [&](const char* name) {
        // Needed because the handlers run on the queue's thread while this one reads the list.
        std::lock_guard<std::mutex> lock(orderMutex);
        offMain = offMain && QThread::currentThread() != main;
        order.emplace_back(name);
    };
    QObject::connect(m_model.get(), &AppModel::onLoginSuccFromAppModel, m_model.get(), [&](qint64 gid) {
        // Looks at the managers during the signal itself, the moment from which other code may
        // start to use them.
        managersAtSignal = gid == kGid && m_model->SessionDataMgr() && m_model->OrgDataMgr() &&
                           m_model->SearchDataMgr() && m_model->WorkspaceDataMgr() && m_model->SettingDataMgr() &&
                           m_model->StateDataMgr() && m_model->FileDataMgr() && m_model->FeedbackDataMgr();
        record("login");
    }, Qt::DirectConnection);
    QObject::connect(m_model.get(), &AppModel::onEntNameChanged, m_model.get(), [&] { record("name"); },
                     Qt::DirectConnection);
    QObject::connect(m_model.get(), &AppModel::onSignNameChanged, m_model.get(), [&] { record("sign"); },
                     Qt::DirectConnection);
    QSignalSpy hubLogins(CModelHub::Instance(), &CModelHub::onLoginSucc);

    EXPECT_FALSE(m_model->SessionDataMgr()) << "nothing before the first sign-in";
    std::thread core([this] { m_model->OnLoginSucc(kGid); });
    core.join();
    ASSERT_TRUE(DrainLoginQueues());
    {
        std::lock_guard<std::mutex> lock(orderMutex);
        EXPECT_EQ(order, (std::vector<std::string>{"login", "name", "sign"}));
    }
    EXPECT_TRUE(managersAtSignal);
    EXPECT_TRUE(offMain) << "the three come from the queue \"default\"";
    ASSERT_TRUE(QTest::qWaitFor([&] { return hubLogins.size() == 1; }, 5000));
    EXPECT_TRUE(QFileInfo::exists(m_model->GetDbDir() + "/session.db"));

    // The same process signs in again: everything but the data managers is done again.
    const auto session = m_model->SessionDataMgr();
    const auto settings = m_model->SettingDataMgr();
    m_model->OnLoginSucc(kGid);
    ASSERT_TRUE(DrainLoginQueues());
    std::lock_guard<std::mutex> lock(orderMutex);
    // Three signals from each of the two sign-ins. The managers must be the same objects, so that
    // one taken after the first sign-in is still the current one.
    EXPECT_EQ(order.size(), 6u);
    EXPECT_EQ(m_model->SessionDataMgr(), session);
    EXPECT_EQ(m_model->SettingDataMgr(), settings);
}

TEST_F(AppModelTest, TheUserFolderIsNamedByEnterpriseUserAndAccountAndHoldsItsSubFolders)
{
    // Without an account the paths are empty as a whole; GetImagePath does not return
    // "/image/a.png", which would lie at the root of the disk.
    EXPECT_TRUE(m_model->GetUserDataDir().isEmpty()) << "no account yet";
    EXPECT_TRUE(m_model->GetImagePath("a.png").isEmpty());
    SignedInAs(kBuin, kGid, "zhang");
    m_model->OnLoginSucc(kGid);
    ASSERT_TRUE(DrainLoginQueues());

    const QString user = App() + "1001-20-zhang";
    EXPECT_EQ(m_model->GetUserDataDir(), user);
    EXPECT_EQ(GetCurrentUserKey(), "1001-20-zhang");
    EXPECT_EQ(m_model->GetBuin(), kBuin);
    EXPECT_EQ(m_model->GetGid(), kGid);
    // Asking for a path need not make it: /common and /customMenu are asked for here and must
    // still be absent in the check further down.
    const std::vector<std::pair<QString, QString>> paths = {
        {m_model->GetAudioDir(), "/audio"},
        {m_model->GetAvatarDir(), "/avatar"},
        {m_model->GetAvatarPath("55.png"), "/avatar/55.png"},
        {m_model->GetCommonDir(), "/common"},
        {m_model->GetCustomMenuDir(), "/customMenu"},
        {m_model->GetCustomMenuUploadDir(), "/customMenu/upload"},
        {m_model->GetDbDir(), "/db"},
        {m_model->GetOrgDbPath(), "/db/org.db"},
        {m_model->GetDbTmpDir(), "/db/tmp"},
        {m_model->GetOrgTmpDbPath(), "/db/tmp/org.db"},
        {m_model->GetDefaultRecvFileDir(), "/file"},
        {m_model->GetEntAppDir(), "/entApp"},
        {m_model->GetEntAppMenusStorePath(), "/entApp/appMenus.store"},
        {m_model->GetImageCardDir(), "/imgcard"},
        {m_model->GetImageDir(), "/image"},
        {m_model->GetImagePath("a.png"), "/image/a.png"},
        {m_model->GetImageTempDir(), "/image/temp"},
        {m_model->GetImageTempPath("b.png"), "/image/temp/b.png"},
    };
    for (const auto& [path, rest] : paths) {
        EXPECT_EQ(path, user + rest);
    }
    for (const char* made : {"/avatar", "/db", "/image", "/audio", "/imgcard", "/file"}) {
        EXPECT_TRUE(QFileInfo(user + made).isDir()) << made;
    }
    // "/entApp" is left out: the workspace model makes it for the app logos when it hears of the sign-in.
    for (const char* notMade : {"/common", "/customMenu", "/onlineDocBtn", "/upload", "/ClearCacheCfgVersion"}) {
        EXPECT_FALSE(QFileInfo::exists(user + notMade)) << notMade;
    }
    // These three make their folder when called, so the check that it is absent has to come before
    // them.
    EXPECT_EQ(m_model->GetOnlineDocBtnDir(), user + "/onlineDocBtn");
    EXPECT_EQ(m_model->GetUploadDir(), user + "/upload");
    EXPECT_EQ(m_model->GetClearCacheCfgVersionDir(), user + "/ClearCacheCfgVersion");
    for (const char* onRequest : {"/onlineDocBtn", "/upload", "/ClearCacheCfgVersion"}) {
        EXPECT_TRUE(QFileInfo(user + onRequest).isDir()) << onRequest;
    }
    // Received files go to the user's own folder until the settings say otherwise.
    EXPECT_EQ(m_model->GetRecvFilePath(), user + "/file");
    EXPECT_EQ(ClientUtils::GetAppContext()->GetRecvFilePath(), user + "/file");
}

TEST_F(AppModelTest, AnAccountNameThatCouldLeaveTheFolderStaysEncodedInsideIt)
{
    SignedInAs(kBuin, kGid, "../evil/x");
    m_model->OnLoginSucc(kGid);
    ASSERT_TRUE(DrainLoginQueues());
    // Each slash becomes %2F, so the name stays one folder: ../evil/x gives 1001-20-..%2Fevil%2Fx.
    // The dots can stay, because behind the prefix they no longer mean the parent folder.
    EXPECT_EQ(m_model->GetUserDataDir(), App() + "1001-20-..%2Fevil%2Fx");
    EXPECT_TRUE(QFileInfo(m_model->GetDbDir()).isDir());
    EXPECT_FALSE(QFileInfo::exists(App() + "evil"));
}

TEST_F(AppModelTest, TheAccountsServerCacheIsDroppedAndThePreLoginCloudAddressMovesToTheAccount)
{
    SignedInAs(kBuin, kGid, "zhang");
    const QString userCache = GetUserDnsStorePath(QString::number(kBuin), kGid, QStringLiteral("zhang"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(userCache).path()));
    QFile stale(userCache);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    // The login page stored the enterprise's own discovery address before anyone signed in.
    zr_gen::Api::SetCloudDnsAddress(GetCloudDnsStorePath().toStdString(), "dns.acme.example", "10.0.0.5", 8443, 7);
    ASSERT_TRUE(DrainLoginQueues()) << "key-value files are written on \"default\"";
    // This store path is relative to the documents folder, unlike the one from GetUserDnsStorePath
    // above, which is used as it is.
    const QString preLogin = m_docs.Documents() + GetCloudDnsStorePath();
    ASSERT_TRUE(QFileInfo::exists(preLogin));

    m_model->OnLoginSucc(kGid);
    ASSERT_TRUE(DrainLoginQueues());
    EXPECT_FALSE(QFileInfo::exists(userCache));
    EXPECT_FALSE(QFileInfo::exists(preLogin));
    std::string outer;
    std::string inner;
    int32_t port = 0;
    int32_t buin = 0;
    zr_gen::Api::GetCloudDnsAddressFromFile(GetCurrentUserCloudDnsStorePath().toStdString(), outer, inner, port, buin);
    EXPECT_EQ(outer, "dns.acme.example");
    EXPECT_EQ(inner, "10.0.0.5");
    EXPECT_EQ(port, 8443);
    EXPECT_EQ(buin, kBuin) << "stored for the account's own enterprise";
}

TEST_F(AppModelTest, APreLoginCloudFileWithNothingCachedIsDeletedAndNothingStored)
{
    SignedInAs(kBuin, kGid, "zhang");
    zr_gen::Api::SetCloudDnsAddress(GetTmpDnsStorePath().toStdString(), "", "", 0, 0);
    const QString preLogin = m_docs.Documents() + GetCloudDnsStorePath();
    // The file is there but empty, so there is no address to move. It is deleted all the same, and
    // no file for the account appears.
    QFile file(preLogin);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    m_model->OnLoginSucc(kGid);
    ASSERT_TRUE(DrainLoginQueues());
    EXPECT_FALSE(QFileInfo::exists(preLogin));
    EXPECT_FALSE(QFileInfo::exists(m_docs.Documents() + GetCurrentUserCloudDnsStorePath()));
}

TEST_F(AppModelTest, TheLastSaveAsFolderIsKeptForTheAccount)
{
    SignedInAs(kBuin, kGid, "zhang");
    m_model->OnLoginSucc(kGid);
    ASSERT_TRUE(DrainLoginQueues());
    EXPECT_TRUE(m_model->GetFileLastSaveAsDir().isEmpty());
    m_model->UpdateFileLastSaveAsDir(QStringLiteral("/home/zhang/下载"));
    ASSERT_TRUE(DrainLoginQueues());
    EXPECT_EQ(m_model->GetFileLastSaveAsDir(), QStringLiteral("/home/zhang/下载"));
}

TEST_F(AppModelTest, AfterShutdownNoEventIsHandledAndTheContextsAndManagersAreGone)
{
    SignedInAs(kBuin, kGid, "zhang");
    m_model->OnLoginSucc(kGid);
    ASSERT_TRUE(DrainLoginQueues());
    ASSERT_TRUE(GetModelContext());
    QSignalSpy kicks(m_model.get(), &AppModel::onKickOutEvent);
    // The main loop has not turned since, so this event is still queued when the shutdown comes;
    // the next one is raised after it. The drain then gives both the chance to arrive, which makes
    // the empty spy meaningful.
    m_model->OnKickOutEvent(kGid, 2, "late");
    m_model->Shutdown();
    m_model->OnKickOutEvent(kGid, 2, "later");
    ASSERT_TRUE(DrainLoginQueues());
    EXPECT_TRUE(kicks.isEmpty()) << "an event queued before the shutdown is dropped too";
    // The contexts are process-wide; left set, they would lead other code to a model that is shut
    // down.
    EXPECT_FALSE(GetModelContext());
    EXPECT_FALSE(ClientUtils::GetAppContext());
    EXPECT_FALSE(GetServiceContext());
    EXPECT_FALSE(m_model->SessionDataMgr());
    EXPECT_TRUE(m_model->GetUserDataDir().isEmpty());
}

// Needs no model, as the rule is a static function of its arguments.
TEST(AppModelShowName, TheRuleOrdersTheNamesAndNobodyIsShownWithoutOne)
{
    struct Case {
        int rule;
        QString chs;
        QString eng;
        QString expected;
    };
    const QString zhang = QStringLiteral("张三");
    // Rule 0 gives the English name with the Chinese in brackets, rule 1 the reverse, rule 2 the
    // English and rule 3 the Chinese name alone; 9 acts like 3. When one name is empty the other
    // stands alone, without brackets, and the account is used when both are: rule 2 with two empty
    // names gives acct.
    const std::vector<Case> cases = {
        {0, zhang, "zhang", "zhang (张三)"},
        {1, zhang, "zhang", "张三 (zhang)"},
        {2, zhang, "zhang", "zhang"},
        {3, zhang, "zhang", zhang},
        {9, zhang, "zhang", zhang},
        {2, zhang, "", zhang},
        {0, zhang, "", zhang},
        {1, "", "zhang", "zhang"},
        {3, "", "zhang", "zhang"},
        {9, "", "zhang", "zhang"},
        {2, "", "", "acct"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppModel::ShowNameByRule(c.rule, c.chs, c.eng, "acct"), c.expected)
            << "rule " << c.rule << " chs " << c.chs.toStdString() << " eng " << c.eng.toStdString();
    }
    // With no account either the result is empty; Qt compares a null and an empty QString as
    // equal.
    EXPECT_EQ(AppModel::ShowNameByRule(2, "", "", QString()), QString());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Set before the tests run, since the sign-in tests open databases such as session.db.
    velmo::sqlcipher::RegisterPluginPath();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
