// The application model signing in by itself against the fake enterprise (alice, gid 55, in
// enterprise 10001) in a temporary documents folder: the data managers it makes at sign-in on
// real stores, the session list, the organisation and the settings through them, the name rule
// from the server, and a custom-statistics request answered over REST and the socket.

#include "app_model.h"
#include "app_model_test_env.h"
#include "model_hub.h"
#include "session_model.h"

#include "core/memory_secret_store.h"
#include "feedback_data_mgr.h"
#include "org_data_mgr.h"
#include "search_data_mgr.h"
#include "session_data_mgr.h"
#include "setting_data_mgr.h"
#include "signed_in_enterprise.h"
#include "sqlcipher_loader.h"
#include "temp_documents.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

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
    std::atomic<bool> done{false};
    std::thread worker([&] {
        fn();
        done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, timeoutMs);
    worker.join();
    return finished;
}

class AppModelE2e : public ::testing::Test {
protected:
    // Signs in once for the whole program (the facade is process-wide), recording what the
    // sign-in announced.
    static void SetUpTestSuite()
    {
        if (g_server == nullptr || s_signedIn) {
            return;
        }
        QObject::connect(g_model.get(), &AppModel::onLoginSuccFromAppModel, g_model.get(), [](qint64 gid) {
            std::lock_guard<std::mutex> lock(s_mutex);
            s_loginGid = gid;
            s_managersAtLogin = g_model->SessionDataMgr() && g_model->OrgDataMgr() && g_model->SettingDataMgr() &&
                                g_model->FeedbackDataMgr() && g_model->SearchDataMgr();
        }, Qt::DirectConnection);
        QObject::connect(CModelHub::Instance(), &CModelHub::onLoginSucc, g_model.get(), [] { ++s_hubLogins; },
                         Qt::DirectConnection);
        g_model->Api()->LoginWithUserName("alice", 10001, "secret-1", false, false);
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
        g_server->Control("/control/config/reset");
        g_server->Control("/control/reset");
    }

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
    EXPECT_TRUE(QTest::qWaitFor([] { return g_model->GetSessionModel()->LoginUserId() == kAlice; }, 5000));

    // The identity secrets of the sign-in never reach the log, whole or in part.
    const std::string token = g_model->Api()->GetHttpToken();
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

TEST_F(AppModelE2e, ACustomStatisticsRequestIsAnsweredOverRestAndTheSocket)
{
    // What the feedback model does with the request: report it, then tell the core library.
    auto reporter = QObject::connect(g_model.get(), &AppModel::OnCustomStatisreq, g_model.get(), [](const QString& data) {
        zr::PostTask([data] {
            const bool reported = g_model->FeedbackDataMgr()->ReportCustomStatis(data);
            g_model->Api()->SetStatisReportResult(reported);
        });
    });
    const QJsonObject sent = g_server->Packets({{"op", "statis_request"}, {"data", "{\"stat\":\"usage\"}"}});
    ASSERT_TRUE(sent.value("ok").toBool()) << QJsonDocument(sent).toJson().toStdString();

    ASSERT_TRUE(QTest::qWaitFor([] {
        const QJsonArray reports = g_server->Packets({{"op", "statis"}}).value("reports").toArray();
        return !reports.isEmpty();
    }, 15000));
    QObject::disconnect(reporter);
    const QJsonObject statis = g_server->Packets({{"op", "statis"}});
    EXPECT_TRUE(statis.value("reports").toArray().at(0).toObject().value("succ").toBool());
    EXPECT_EQ(statis.value("answers").toArray().size(), 1) << "the request itself is acknowledged";
    const QJsonArray posted = g_server->Requests("/v3/api/zrstatisc/version.check");
    ASSERT_EQ(posted.size(), 1);
    EXPECT_TRUE(posted.at(0).toObject().value("body").toString().contains("usage"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    ::testing::InitGoogleTest(&argc, argv);
    velmo::test::TempDocuments documents;
    SignedInEnterprise enterprise;
    if (enterprise.StartServers(g_startFailure)) {
        g_server = &enterprise;
        g_platform = std::make_shared<AppModelTestPlatform>(enterprise.CaBundle());
        AppModel::CoreParts parts;
        parts.platform = g_platform;
        parts.api.secrets = std::make_shared<zr::MemorySecretStore>();
        g_model = std::make_shared<AppModel>();
        g_model->Init(std::move(parts));
    }
    const int result = RUN_ALL_TESTS();
    if (g_model) {
        DrainLoginQueues();
        g_model->Shutdown();
    }
    enterprise.Stop();
    QDir(documents.Root()).removeRecursively();
    std::fflush(stdout);
    // The facade's threads may still wait on the network: the process ends without tearing it down.
    std::_Exit(result);
}
