// The application model signing in by itself against the fake enterprise (alice, gid 55, in
// enterprise 10001) in a temporary documents folder: the data managers it makes at sign-in on
// real stores, the session list, the organisation and the settings through them, the name rule
// from the server, the models it initialised reached by the sign-in and the server's pushes, and
// a custom-statistics request answered by the feedback model over REST and the socket.

#include "app_model.h"
#include "app_model_e2e_main.h"
#include "app_model_test_env.h"
#include "model_hub.h"
#include "org_model.h"
#include "session_model.h"
#include "setting_model.h"
#include "workspace_model.h"

#include "feedback_data_mgr.h"
#include "org_data_mgr.h"
#include "search_data_mgr.h"
#include "session_data_mgr.h"
#include "setting_data_mgr.h"
#include "signed_in_enterprise.h"
#include "upgrade_data_mgr.h"

#include "qbreakpad_handler.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "data/record_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using velmo::model_test::AppModelTestPlatform;
using velmo::model_test::DrainLoginQueues;
using velmo::net_test::SignedInEnterprise;

// Null until the launcher called from main fills it in through its address. It stays null when the
// fake server could not start; the fixture then skips every test and prints g_startFailure.
SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;
std::shared_ptr<AppModelTestPlatform> g_platform;
std::shared_ptr<AppModel> g_model;

constexpr qint64 kAlice = 55;
constexpr qint64 kBob = 56;

// Runs fn on a thread of its own while the main thread keeps serving the main loop (the data
// managers block their caller and must not run on the main thread).
bool RunOffMain(const std::function<void()>& fn, int timeoutMs = 30000)
{
    // Atomic because the worker writes it while the main thread polls it. It is set after fn
    // returns, so the results that fn stored can be read once this function is back.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        fn();
        done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, timeoutMs);
    // Joined even after a timeout, because the worker refers to fn and done in this frame. A false
    // result therefore means that fn was too slow, not that it was given up, and a fn that never
    // ends blocks here.
    worker.join();
    return finished;
}

// Waits up to ten seconds for the promise by serving the event loop, then copies its value out.
// The check is an EXPECT because ASSERT macros only work in functions returning void. A rejected
// promise leaves the value default-built, which the polling caller sees as an empty list.
template <class T>
T Await(const QtPromise::QPromise<T>& promise)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return !promise.isPending(); }, 10000)) << "unsettled";
    T value{};
    promise.then([&value](const T& v) { value = v; }).wait();
    return value;
}

// One sign-in serves the whole suite, so the static members carry its result from test to test and
// only the server's state is reset between them. A test that changes the model, such as by
// choosing a receive folder, leaves that change for those after it.
class AppModelE2e : public ::testing::Test {
protected:
    // Signs in once for the whole program (the facade is process-wide), recording what the
    // sign-in announced.
    static void SetUpTestSuite()
    {
        if (g_server == nullptr || s_signedIn) {
            return;
        }
        // Direct, so the handler runs on the emitting thread while the signal is being sent. A
        // queued handler would look at the data managers later and could not show that they were
        // there first.
        QObject::connect(g_model.get(), &AppModel::onLoginSuccFromAppModel, g_model.get(), [](qint64 gid) {
            std::lock_guard<std::mutex> lock(s_mutex);
            s_loginGid = gid;
            s_managersAtLogin = g_model->SessionDataMgr() && g_model->OrgDataMgr() && g_model->SettingDataMgr() &&
                                g_model->FeedbackDataMgr() && g_model->SearchDataMgr();
        }, Qt::DirectConnection);
        QObject::connect(CModelHub::Instance(), &CModelHub::onLoginSucc, g_model.get(), [] { ++s_hubLogins; },
                         Qt::DirectConnection);
        g_model->Api()->LoginWithUserName("alice", 10001, "secret-1", false, false);
        // The signal is taken as the proof of success, as nothing is read from the call above. The
        // queues are drained only once it came; if sixty seconds pass first, s_signedIn stays
        // false and SetUp fails each test.
        s_signedIn = QTest::qWaitFor([] {
            std::lock_guard<std::mutex> lock(s_mutex);
            return s_loginGid != 0;
        }, 60000) && DrainLoginQueues();
    }

    void SetUp() override
    {
        if (g_server == nullptr) {
            GTEST_SKIP() << "fake server: " << g_startFailure;
        }
        ASSERT_TRUE(s_signedIn) << "alice did not sign in through the application model";
        // Clears what an earlier test configured, such as the path_replies of the name-rule test,
        // so that the next one starts from the server's own answers.
        g_server->Control("/control/config/reset");
        g_server->Control("/control/reset");
    }

    // Guards s_loginGid and s_managersAtLogin, which the sign-in handler writes on the emitting
    // thread; s_hubLogins is atomic instead.
    static inline std::mutex s_mutex;
    static inline qint64 s_loginGid = 0;
    static inline bool s_managersAtLogin = false;
    static inline std::atomic<int> s_hubLogins{0};
    static inline bool s_signedIn = false;
};

TEST_F(AppModelE2e, TheSignInPreparesAlicesFolderAndDataManagersBeforeTheModelsHearOfIt)
{
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        EXPECT_EQ(s_loginGid, kAlice);
        EXPECT_TRUE(s_managersAtLogin);
    }
    EXPECT_EQ(s_hubLogins.load(), 1);
    const QString user = QString::fromStdString(g_platform->GetStorageDir()) + "/velmoqt/10001-55-alice";
    EXPECT_EQ(g_model->GetUserDataDir(), user);
    EXPECT_TRUE(QFileInfo::exists(user + "/db/session.db"));
    // The session model may take the user in a later turn of the main loop, so this is polled
    // rather than read once.
    EXPECT_TRUE(QTest::qWaitFor([] { return g_model->GetSessionModel()->LoginUserId() == kAlice; }, 5000));
    // Records decode with the signed-in user ("You recalled a message", one's own mention).
    EXPECT_EQ(GetRecordContext()->SignedInGid(), kAlice);
    EXPECT_EQ(GetRecordContext()->SignedInAccount(), "alice");

    // The identity secrets of the sign-in never reach the log, whole or in part.
    const std::string token = g_model->Api()->GetHttpToken();
    // Each half is searched for on its own, so a log with the full token or with either half
    // fails. At eight characters a half is four; a much shorter token could match ordinary log
    // text by chance.
    ASSERT_GE(token.size(), 8u);
    EXPECT_FALSE(g_platform->log->Contains(token.substr(0, token.size() / 2)));
    EXPECT_FALSE(g_platform->log->Contains(token.substr(token.size() / 2)));
}

TEST_F(AppModelE2e, TheSessionListOrganisationSearchAndSettingsLoadThroughTheManagersItMade)
{
    QVector<CSessionInfo> sessions;
    QVector<CSessionInfo> dropped;
    int code = -1;
    bool listed = false;
    COrgDataMgr::SyncResult synced = COrgDataMgr::kSyncFailed;
    CUserInfo bob;
    ErrInfo userErr;
    SettingPairList settings;
    ErrInfo settingsErr;
    bool settingsLoaded = false;
    SearchShowSessionInfoList hits;
    // All the blocking calls share one worker, and their order counts: the session list is fetched
    // first because the local search at the end reads what that stored. The locals are filled by
    // reference and need no lock, as they are read after the join.
    ASSERT_TRUE(RunOffMain([&] {
        listed = g_model->SessionDataMgr()->GetRecentSessListFromNet(sessions, dropped, 100, code);
        synced = g_model->OrgDataMgr()->SyncOrg();
        g_model->OrgDataMgr()->GetUserInfo(kBob, bob, userErr);
        settingsLoaded = g_model->SettingDataMgr()->LoadAllSettings(settings, settingsErr);
        g_model->SearchDataMgr()->SearchSessFromLocal(QStringLiteral("Engineering"), {}, hits);
    }));

    ASSERT_TRUE(listed) << code;
    QStringList ids;
    for (const CSessionInfo& session : sessions) {
        ids << session.sessionId;
    }
    EXPECT_TRUE(ids.contains("g-engineering") && ids.contains("g-sales")) << ids.join(",").toStdString();
    EXPECT_EQ(synced, COrgDataMgr::kSyncSucceeded);
    EXPECT_EQ(bob.account, "bob");
    EXPECT_TRUE(QFileInfo::exists(g_model->GetOrgDbPath()));

    ASSERT_TRUE(settingsLoaded) << settingsErr.message.toStdString();
    // The pairs hold the value first and the key second, so they are turned round for lookup by
    // name. A setting that is missing reads as an empty string from the map and fails its
    // comparison.
    std::map<QString, QString> values;
    for (const auto& [value, key] : settings) {
        values[key] = value;
    }
    EXPECT_EQ(values["notify.sound"], "1");
    EXPECT_EQ(values["font.size"], "14");

    // The local search reads the sessions the session manager stored.
    bool found = false;
    for (const auto& hit : hits) {
        found = found || hit.sessionInfo.sessionId == "g-engineering";
    }
    EXPECT_TRUE(found);
}

TEST_F(AppModelE2e, TheNameRuleComesFromTheEnterprisesConfiguration)
{
    // Rule 0 puts the second argument first and brackets the other, rule 1 the reverse: for "Bob"
    // and "bob" they give bob (Bob) and Bob (bob). The model is asked after each fetch, so the
    // second round also shows that a new rule replaces the one before.
    for (const auto& [rule, expected] : std::vector<std::pair<int, QString>>{{0, "bob (Bob)"}, {1, "Bob (bob)"}}) {
        const QJsonObject config{{"path_replies",
                                  QJsonObject{{"/v3/api/zrinfo/ent.common.cfg.get",
                                               QJsonObject{{"status", 0},
                                                           {"members", QJsonObject{{"cfg", QJsonObject{{"contactShow",
                                                                QJsonObject{{"onoff", 1}, {"value", rule}}}}}}}}}}}};
        g_server->Control("/control/config", QJsonDocument(config).toJson(QJsonDocument::Compact).toStdString());
        ASSERT_TRUE(RunOffMain([] { g_model->SettingDataMgr()->GetEntComCfgLimitFromNet(); }));
        EXPECT_EQ(g_model->GetShowName("Bob", "bob"), expected) << "rule " << rule;
    }
}

TEST_F(AppModelE2e, ACustomStatisticsRequestIsAnsweredByTheFeedbackModelOverRestAndTheSocket)
{
    const QJsonObject sent = g_server->Packets({{"op", "statis_request"}, {"data", "{\"stat\":\"usage\"}"}});
    ASSERT_TRUE(sent.value("ok").toBool()) << QJsonDocument(sent).toJson().toStdString();

    ASSERT_TRUE(QTest::qWaitFor([] {
        const QJsonArray reports = g_server->Packets({{"op", "statis"}}).value("reports").toArray();
        return !reports.isEmpty();
    }, 15000));
    const QJsonObject statis = g_server->Packets({{"op", "statis"}});
    EXPECT_TRUE(statis.value("reports").toArray().at(0).toObject().value("succ").toBool());
    EXPECT_EQ(statis.value("answers").toArray().size(), 1) << "the request itself is acknowledged";
    // The word usage in the body shows that the text pushed over the socket is what was posted. A
    // second model answering the same event would make the count two.
    const QJsonArray posted = g_server->Requests("/v3/api/zrstatisc/version.check");
    ASSERT_EQ(posted.size(), 1) << "one model answers, once";
    EXPECT_TRUE(posted.at(0).toObject().value("body").toString().contains("usage"));
}

TEST_F(AppModelE2e, TheModelsItInitialisedTookTheSignInsDataManagers)
{
    // The organisation tree from the server, through the organisation model.
    const std::shared_ptr<COrgModel> org = g_model->GetOrgModel();
    ASSERT_TRUE(org);
    QSignalSpy tree(org.get(), qOverload<QString, int32_t, int32_t, CDeptInfoList, CUserInfoList, int32_t, QModelIndex,
                                         bool>(&COrgModel::onGetChildUserAndDeptsSucc));
    org->GetChildUserAndDepts(QStringLiteral("root"), -10, 1, 1, QModelIndex());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tree.isEmpty(); }, 15000));
    const auto depts = tree[0][3].value<CDeptInfoList>();
    const auto users = tree[0][4].value<CUserInfoList>();
    EXPECT_FALSE(depts.empty() && users.empty()) << "an empty tree: the model has no data manager";

    // The enterprise's apps, through the workspace model.
    const std::shared_ptr<CWorkspaceModel> workspace = g_model->GetWorkspaceModel();
    ASSERT_TRUE(workspace);
    std::vector<EntAppInfo> apps;
    // Asks again until the list has entries, keeping the last answer in apps. Each try runs a
    // nested event loop inside Await.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(apps = Await(workspace->GetEntAppInfoList())).empty(); }, 15000));
    QStringList appIds;
    for (const EntAppInfo& app : apps) {
        appIds << app.appId;
    }
    EXPECT_TRUE(appIds.contains("app-expenses")) << appIds.join(",").toStdString();

    // The receive folder falls back to the account's default one, for the models too.
    const QString user = QString::fromStdString(g_platform->GetStorageDir()) + "/velmoqt/10001-55-alice";
    EXPECT_EQ(g_model->GetRecvFilePath(), user + "/file");
    ASSERT_TRUE(GetModelContext());
    EXPECT_EQ(GetModelContext()->GetRecvFilePath(), user + "/file");
    const QString chosen = QString::fromStdString(g_platform->GetStorageDir()) + "/chosen";
    g_model->GetSettingModel()->SetRecvFilePath(QStringLiteral("recv"), chosen);
    EXPECT_EQ(g_model->GetRecvFilePath(), chosen);
    EXPECT_EQ(GetModelContext()->GetRecvFilePath(), chosen);

    // A session's picture is the avatar model's: the group's own file once it has one.
    CSessionInfo group;
    group.sessionId = QStringLiteral("g-pictured");
    group.type = 1;
    // Read while the group has no file, so that the last comparison shows the picture changed when
    // the file appeared. An empty file is enough, since nothing here reads its content.
    const QString defaultPicture = GetModelContext()->GetSessAvatar(group);
    QFile picture(g_model->GetAvatarPath(group.sessionId));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.close();
    EXPECT_EQ(GetModelContext()->GetSessAvatar(group), picture.fileName());
    EXPECT_NE(defaultPicture, picture.fileName());
    EXPECT_EQ(GetModelContext()->FileDataMgr(), g_model->FileDataMgr());
    EXPECT_EQ(GetModelContext()->FeedbackDataMgr(), g_model->FeedbackDataMgr());

    // The server's version comes through the upgrade data manager made at sign-in.
    ASSERT_TRUE(g_model->UpgradeDataMgr());
    qint32 version = 0;
    ErrInfo versionErr;
    ASSERT_TRUE(RunOffMain([&] { version = GetModelContext()->GetServerVersion(versionErr); }));
    EXPECT_EQ(version, 30307) << versionErr.message.toStdString();

    // Crash reports go to the signed-in enterprise.
    const QUrl crashUrl(QString::fromStdString(g_model->Api()->GetFullUrl("/v3/api/zrview/crash/upload")));
    ASSERT_EQ(crashUrl.scheme(), "https");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QBreakpadHandler::instance()->uploadUrl() == crashUrl; }, 5000))
        << QBreakpadHandler::instance()->uploadUrl().toString().toStdString();
    EXPECT_TRUE(GetModelContext()->IsEnterpriseUrl(crashUrl));
    // The scheme and the path equal those of the crash address, so it is the host that must
    // decide.
    EXPECT_FALSE(GetModelContext()->IsEnterpriseUrl(QUrl("https://elsewhere.example/v3/api/zrview/crash/upload")));
}

TEST_F(AppModelE2e, PushedMessagesAndTransmitsReachTheirModelsThroughTheApplicationModel)
{
    // The server pushes what it keeps to the members through its packet server.
    const QJsonObject bridge{{"packet_control", g_server->PacketControlPort()}};
    g_server->Control("/control/config", QJsonDocument(bridge).toJson(QJsonDocument::Compact).toStdString());
    QSignalSpy messages(g_model->GetSessionModel().get(), &CSessionModel::onNewMessage);
    const QJsonObject body{{"sessionId", "g-engineering"}, {"sender", kBob}, {"texts", QJsonArray{"hello alice"}},
                           {"push", true}};
    const QJsonObject written = g_server->Control("/control/enterprise/messages",
                                                  QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
    ASSERT_EQ(written.value("msgIds").toArray().size(), 1) << QJsonDocument(written).toJson().toStdString();
    const qint64 msgId = written.value("msgIds").toArray().at(0).toVariant().toLongLong();
    // Searches every call, because other messages may arrive first. The id decides which message
    // is meant, and only then is its session compared; a match under another session keeps waiting
    // and fails at the timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const auto& call : messages) {
            for (const CMsgInfo& msg : call[1].value<CMsgInfoList>()) {
                if (static_cast<qint64>(msg.msgId) == msgId) {
                    return call[0].toString() == "g-engineering";
                }
            }
        }
        return false;
    }, 15000));

    QSignalSpy counts(g_model->GetWorkspaceModel().get(), &CWorkspaceModel::onUpdateEntAppsUnreadCount);
    // The JSON with the app, the count and the tip travels as base64 text within the payload, so
    // it has to be decoded before the model can report 4 for vm-notices.
    const QByteArray content = QJsonDocument(QJsonObject{{"appId", "vm-notices"}, {"count", 4}, {"tip", "4 new"}})
                                   .toJson(QJsonDocument::Compact);
    const QJsonObject payload{{"content", QString::fromLatin1(content.toBase64())}, {"data_type", 0}};
    ASSERT_TRUE(g_server->Packets({{"op", "push"}, {"kind", "transmit"}, {"payload", payload}}).value("ok").toBool(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !counts.isEmpty(); }, 10000));
    // The latest update is taken, as there may be more than one. The extra parentheses keep the
    // comma in the template arguments from splitting the macro's own.
    EXPECT_EQ((counts.last()[0].value<QMap<QString, int32_t>>().value("vm-notices")), 4);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The globals go in by address, so that they are filled before the tests run and read them.
    velmo::model_test::RunTestsWithAppModel(&argc, argv, &g_server, &g_startFailure, &g_model, &g_platform);
}
