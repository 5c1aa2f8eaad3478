// The organisation data manager on a real org.db in a temporary folder and canned server replies:
// the sync decisions over the INI files, local-first lookups with placeholders, the split of own
// and other-enterprise ids, the expansion throttle and the ids a search result may name.

#include "org_data_mgr.h"
#include "org_data_mgr_queue.h"

#include "canned_api.h"
#include "data_folder_ini.h"
#include "platform/thread_pool.h"
#include "workspace_store_test_env.h"

#include <QJsonArray>

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace {

using velmo::net_test::CannedServer;

// These paths key both the canned replies and the recorded requests, so a test sets an answer and
// reads back what was asked under the same constant.
const std::string kOrgDb = "/v3/api/zrorg/org.db";
const std::string kUserList = "/v3/api/zrorg/userinfo.list";
const std::string kRcaUserList = "/v3/api/zrrca/gidlist";
const std::string kExpand = "/v3/api/zrorg/dept.expand";

// The account doubles as chsName, so one string is enough to recognise a record when it is read
// back.
CUserInfo User(qint64 gid, const QString& account)
{
    CUserInfo user;
    user.gid = gid;
    user.account = account;
    user.chsName = account;
    return user;
}

// Each test gets a manager for organisation 3 on the store folder of the base class. The canned
// server is declared before the manager, so it is built first and destroyed after the fixture has
// let the manager go.
class OrgDataMgrTest : public velmo::store_test::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        m_mgr = std::make_shared<COrgDataMgr>();
        m_mgr->Init(DbDir(), velmo::store_test::kPassword, 3);
        // The clock reads m_now through the fixture at every call, so a test moves time by plain
        // assignment and nothing has to sleep.
        m_mgr->SetClock([this] { return m_now; });
    }
    // Writes to the store behind the manager's lookups, on the queue that owns the store. Run
    // hands back the lambda's value, so the rows are in place when this returns.
    void SaveLocal(const QVector<CUserInfo>& users)
    {
        auto mgr = m_mgr;
        org_queue::Run<bool>(COrgDataMgr::kMainQueue, [mgr, users] {
            mgr->GetOrgStore()->SaveUsers(users);
            return true;
        }, false);
    }

    CannedServer m_server;
    std::shared_ptr<COrgDataMgr> m_mgr;
    qint64 m_now = 1000000;
};

// The steps share one pair of INI files, so their order matters: the version 12 and the id f1
// written halfway are what the later failures must leave alone.
TEST_F(OrgDataMgrTest, TheSyncRunDecidesByTheServersAnswerAndTheInstalledFileId)
{
    EXPECT_EQ(ReadFileIdIni(), "0");
    // None of these texts is a positive number, and each must be sent as version 1. With wait set
    // in the reply, the run ends there and leaves the rest to a push.
    for (const char* stored : {"", "abc", "-4", "0"}) {
        WriteFileVersionIni(stored);
        m_server.api->Reply(kOrgDb, R"({"status":{"code":0},"fileId":"f1","wait":true})");
        EXPECT_EQ(m_mgr->SyncOrg(), COrgDataMgr::kSyncWaitServerPush) << stored;
        EXPECT_EQ(m_server.api->LastRequest(kOrgDb).value("version").toInt(), 1) << stored;
    }
    // A usable version is sent as it stands. The stored id equals the id in the reply, so the run
    // succeeds although no file is there to download.
    WriteFileVersionIni("12");
    WriteFileIdIni("f1");
    m_server.api->Reply(kOrgDb, R"({"status":{"code":0},"fileId":"f1","wait":false})");
    EXPECT_EQ(m_mgr->SyncOrg(), COrgDataMgr::kSyncSucceeded);
    EXPECT_EQ(m_server.api->LastRequest(kOrgDb), (QJsonObject{{"orgId", 3}, {"version", 12}}));

    m_server.api->Reply(kOrgDb, R"({"status":{"code":1020}})");
    EXPECT_EQ(m_mgr->SyncOrg(), COrgDataMgr::kSyncFailed);

    // A download that delivers nothing must not replace the installed file.
    SaveLocal({User(7, "kept")});
    // f2 differs from the installed f1, which forces a download, and the canned server has no file
    // to give. The id must stay f1, or the next run would take the old file for the new one.
    m_server.api->Reply(kOrgDb, R"({"status":{"code":0},"fileId":"f2","wait":false})");
    EXPECT_EQ(m_mgr->SyncOrg(), COrgDataMgr::kSyncFailed);
    EXPECT_EQ(ReadFileIdIni(), "f1");
    CUserInfo kept;
    CServiceError err;
    // Reading user 7 back shows that the old database is still in place and open, not just that
    // the INI file was spared.
    EXPECT_TRUE(m_mgr->GetUserInfo(7, kept, err));
    EXPECT_EQ(kept.account, "kept");

    // A push naming the installed id reports false. The version still reads 12, so neither the
    // successful run nor the failed ones rewrote it.
    EXPECT_FALSE(m_mgr->HandleOrgUpdateEvent("f1", err));
    EXPECT_EQ(ReadFileVersionIni(), "12");
}

TEST_F(OrgDataMgrTest, MissingUsersComeFromTheServerSplitByEnterpriseAndAbsentOnesBecomePlaceholders)
{
    CUserInfo special;
    CServiceError err;
    // For these two gids the lookup succeeds by filling in the gid alone: the account set by the
    // caller survives, and the check on Posted() below shows that no request went out.
    for (qint64 gid : {1LL, 10000LL}) {
        special.account = "as given";
        EXPECT_TRUE(m_mgr->GetUserInfo(gid, special, err));
        EXPECT_EQ(special.gid, gid);
        EXPECT_EQ(special.account, "as given");
    }
    QVector<CUserInfo> none;
    EXPECT_TRUE(m_mgr->GetUserInfoList({}, none));
    EXPECT_TRUE(m_server.api->Posted().empty());

    const qint64 rca = 20002000101LL;
    // Gids 1 to 3 are answered from the store, 4 by the own list, 5 is named as absent and rca
    // goes to the other enterprise's list, which makes six records for six gids.
    SaveLocal({User(1, "a"), User(2, "b"), User(3, "c")});
    m_server.api->Reply(kUserList, R"({"status":{"code":0},"userInfoListAck":{"user":[{"gid":4,"account":"d"}],
        "deleteList":[],"absence":[5]}})");
    m_server.api->Reply(kRcaUserList, R"({"status":{"code":0},"userInfoListAck":{"user":[{"gid":20002000101,
        "account":"far"}],"deleteList":[],"absence":[]}})");
    QVector<CUserInfo> users;
    ASSERT_TRUE(m_mgr->GetUserInfoList({1, 2, 3, 4, 5, rca}, users));
    ASSERT_EQ(users.size(), 6);
    // Only the gids missing locally are asked for, and the two lists do not mix: 4 and 5 go to
    // one, the single partner gid to the other.
    EXPECT_EQ(m_server.api->LastRequest(kUserList).value("gids").toArray(), (QJsonArray{4, 5}));
    EXPECT_EQ(m_server.api->LastRequest(kRcaUserList).value("gids").toArray().size(), 1);
    CUserInfo placeholder;
    // An absent gid still yields a record. Its account is spelled "unknow", so code and tests that
    // recognise a placeholder must use exactly that text.
    ASSERT_TRUE(m_mgr->GetUserInfo(5, placeholder, err));
    EXPECT_EQ(placeholder.account, "unknow");
    EXPECT_EQ(placeholder.chsName, "Unknown");
    QVector<CUserInfo> local;
    // The local lookup sends nothing, so finding both users shows that fetched records of either
    // enterprise are written to the store.
    m_mgr->GetUserInfoListFromLocal({4, rca}, local);
    EXPECT_EQ(local.size(), 2);

    // The own request fails while the other enterprise's succeeds: nothing at all is handed back.
    m_server.api->Reply(kUserList, R"({"status":{"code":9}})");
    // The list starts with one entry to show that a failure neither clears it nor adds the
    // partner's record that did arrive.
    QVector<CUserInfo> failed{User(99, "before")};
    EXPECT_FALSE(m_mgr->GetUserInfoListFromNet({6, rca}, failed));
    EXPECT_EQ(failed.size(), 1);
    QMap<qint64, CUserInfo> map;
    // Unlike the list form, the map form returns true here although the server refused. Callers
    // have to look into the map to learn which gids were found.
    EXPECT_TRUE(m_mgr->GetUserInfoMapFromNet({6}, map));
    EXPECT_TRUE(map.isEmpty());
}

TEST_F(OrgDataMgrTest, ADepartmentIsExpandedFromTheServerAtMostOnceIn300Ms)
{
    m_server.api->Reply(kExpand, R"({"status":{"code":0},"deptExpandAck":{"dept":[{"id":8,"pid":7,"name":"Sub"}],
        "user":[{"gid":70,"account":"u70"}],"relation":[{"gid":70,"sortId":1}],"nestUserCount":1}})");
    QVector<CDeptInfo> depts;
    QVector<CUserInfo> users;
    int32_t count = 0;
    // at is the time in milliseconds after the start, requests the total sent so far, and users
    // the number handed back by this one call.
    struct Step {
        qint64 at;
        int requests;
        int users;
    };
    // The call at 0 asks the server. Those at 100 and 299 are less than 300 ms later and succeed
    // with no users, while 300 is already outside the window and asks again. The last step sets
    // the clock back to 250, before the latest request, and that must not trigger another one.
    for (const Step& step : {Step{0, 1, 1}, Step{100, 1, 0}, Step{299, 1, 0}, Step{300, 2, 1}, Step{250, 2, 0}}) {
        m_now = 1000000 + step.at;
        ASSERT_TRUE(m_mgr->GetChildUserAndDepts(7, 3, count, depts, users, 1));
        EXPECT_EQ(m_server.api->Count(kExpand), step.requests) << step.at;
        EXPECT_EQ(users.size(), step.users) << step.at;
    }
    // The clock still stands at 250, where the argument 1 gave no users; with 0 the department and
    // its user come back.
    EXPECT_TRUE(m_mgr->GetChildUserAndDepts(7, 3, count, depts, users, 0));
    EXPECT_EQ(depts.size(), 1);
    EXPECT_EQ(users.size(), 1);
    // The value 2 is refused, and both lists, filled by the call before, must come back empty so
    // that a caller cannot show stale rows.
    EXPECT_FALSE(m_mgr->GetChildUserAndDepts(7, 3, count, depts, users, 2));
    EXPECT_TRUE(depts.isEmpty() && users.isEmpty());
}

TEST_F(OrgDataMgrTest, ASearchResultNamesOnlyDecimalGidsReadWhole)
{
    // The third gid does not fit into 32 bits, so a sender read through an int would miss its
    // record.
    SaveLocal({User(100, "p"), User(200, "q"), User(5000000001LL, "big")});
    QJsonObject json{
        {"msgs", QJsonArray{QJsonObject{{"type", 0}, {"sessionId", "100-200"}},
                            QJsonObject{{"type", 0}, {"sessionId", "1 OR 1=1-x"}},
                            QJsonObject{{"type", 1}, {"lists", QJsonArray{QJsonObject{{"sender", 5000000001LL}}}}}}}};
    ASSERT_TRUE(m_mgr->GetUserInfoByGids(json));
    const QJsonObject users = json.value("users").toObject();
    // The first session id gives two gids, one on each side of the hyphen. The second gives none:
    // "1 OR 1=1" is not a number as a whole, and its leading 1 must not be taken for gid 1.
    // QJsonObject returns its keys sorted, so the order is fixed.
    EXPECT_EQ(users.keys(), (QStringList{"100", "200", "5000000001"}));
    EXPECT_EQ(users.value("5000000001").toObject().value("account").toString(), "big");
}

TEST_F(OrgDataMgrTest, TheColleagueSearchIsLoadedApartAndInstalledOnTheQueueWithoutAnotherSearch)
{
    // The write makes the load started at the opening stale; the search answers at once and starts
    // the next load, whose result the queue installs by itself.
    SaveLocal({User(5000000001LL, "colleague"), User(5000000002LL, "other")});
    auto mgr = m_mgr;
    // Searches inside a queue turn and brings back plain gids, so nothing of the store is touched
    // on the test's own thread.
    const auto search = [mgr] {
        return org_queue::Run<std::vector<qint64>>(COrgDataMgr::kMainQueue, [mgr] {
            QVector<CUserInfo> users;
            mgr->GetOrgStore()->SearchUserByKey(QStringLiteral("colleague"), users, false);
            std::vector<qint64> gids;
            for (const CUserInfo& user : users) {
                gids.push_back(user.gid);
            }
            return gids;
        }, {});
    };
    EXPECT_EQ(search(), std::vector<qint64>{5000000001LL});
    size_t bytes = 0;
    // Only the memory size is polled and no further search is made, so a size above zero proves
    // that the queue installed the loaded data by itself. The deadline turns a load that never
    // arrives into a failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (bytes == 0 && std::chrono::steady_clock::now() < deadline) {
        bytes = org_queue::Run<size_t>(COrgDataMgr::kMainQueue, [mgr] {
            return mgr->GetOrgStore()->SearchMemoryBytes();
        }, size_t(0));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GT(bytes, 0u);
    // The same search now has the loaded data at hand and must give the same answer as before.
    EXPECT_EQ(search(), std::vector<qint64>{5000000001LL});
}

// The pages are warmed while the colleague search loads, not after it is in: warmed after it, the
// parts ran between the turns of the first searches.
TEST_F(OrgDataMgrTest, ThePagesAreWarmedWhileTheColleagueSearchIsStillLoading)
{
    SaveLocal({User(5000000001LL, "colleague")});
    // The loading thread is held, so no load of the store opened below ends.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    (void)GetNamedThreadPool(QStringLiteral("org_search_load_thread"))->enqueue([released] { released.wait(); });
    // A second manager is needed because the one from SetUp opened its store before the loading
    // thread was held.
    auto mgr = std::make_shared<COrgDataMgr>();
    mgr->Init(DbDir(), velmo::store_test::kPassword, 3);
    // Each turn lets at least one more part run; a part per table.
    for (int turn = 0; turn < 8; ++turn) {
        org_queue::Run<bool>(COrgDataMgr::kMainQueue, [] { return true; }, false);
    }
    // Both values are read in one turn, so they describe the same moment. The last argument {1,
    // true} contradicts both expectations, so getting it back would fail the test.
    const auto state = org_queue::Run<std::pair<size_t, bool>>(COrgDataMgr::kMainQueue, [mgr] {
        const auto store = mgr->GetOrgStore();
        return std::make_pair(store->SearchMemoryBytes(), store->WarmSearchPages());
    }, {1, true});
    // Released before the checks, so the named thread is free again whatever they find.
    release.set_value();
    EXPECT_EQ(state.first, 0u) << "the search is not in yet";
    EXPECT_FALSE(state.second) << "every part was read already";
}

TEST_F(OrgDataMgrTest, TheDepartmentsOfManyUsersAreReadInOneTurnOfTheQueue)
{
    CDeptUser sales;
    sales.gid = 100;
    sales.deptId = 12;
    sales.position = QStringLiteral("Manager");
    sales.posWeight = 2;
    CDeptUser north = sales;
    north.deptId = 1;
    north.position = QStringLiteral("Advisor");
    north.posWeight = 1;
    CDeptUser other = sales;
    other.gid = 200;
    other.position = QStringLiteral("Clerk");
    CDeptUser orphan = other;
    orphan.gid = 300;
    orphan.deptId = 99; // under a department that is missing
    auto mgr = m_mgr;
    ASSERT_TRUE(org_queue::Run<bool>(COrgDataMgr::kMainQueue, [mgr, sales, north, other, orphan] {
        const auto store = mgr->GetOrgStore();
        // The last argument is the parent: Sales (12) lies under North (1), North under the root
        // 0, and Orphan (99) under 98, which is not saved.
        store->SaveDepts({CDeptInfo(1, QStringLiteral("North"), 1, 0), CDeptInfo(12, QStringLiteral("Sales"), 2, 1),
                          CDeptInfo(99, QStringLiteral("Orphan"), 3, 98)});
        return store->SaveChildUsers(0, {sales, north, other, orphan});
    }, false));

    const COrgDataMgr::UserDeptPositions positions = m_mgr->GetUsersFullDeptPositionAsync({100, 200, 300, 400}).get();
    // The three keys are 100, 200 and 400. A user without any department keeps an empty entry,
    // while user 300, whose path cannot be followed to the root, has none.
    ASSERT_EQ(positions.size(), 3u) << "the user under a missing department is left out";
    ASSERT_EQ(positions.at(100).size(), 2);
    EXPECT_EQ(positions.at(100)[0].deptName, QStringLiteral("North/Sales"));
    // The id is the whole path from the root: 12, its parent 1 and the root 0 give "/0/1/12". The
    // name path leaves the root out and reads "North/Sales".
    EXPECT_EQ(positions.at(100)[0].deptId, QStringLiteral("/0/1/12"));
    EXPECT_EQ(positions.at(100)[0].position, QStringLiteral("Manager"));
    EXPECT_EQ(positions.at(100)[1].deptName, QStringLiteral("North"));
    ASSERT_EQ(positions.at(200).size(), 1);
    EXPECT_EQ(positions.at(200)[0].deptName, QStringLiteral("North/Sales"));
    EXPECT_EQ(positions.at(200)[0].position, QStringLiteral("Clerk"));
    EXPECT_TRUE(positions.at(400).isEmpty());
    EXPECT_EQ(positions.count(300), 0u);
}

} // namespace
