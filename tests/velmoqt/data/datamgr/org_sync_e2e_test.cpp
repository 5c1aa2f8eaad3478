// The organisation database from the fake enterprise server: first installation, unchanged and
// waiting servers, failures that must leave the installed file alone, a pushed change and the
// queries that run while the file is swapped.

#include "org_data_mgr.h"

#include "data_folder_ini.h"
#include "org_service.h"
#include "signed_in_enterprise.h"
#include "workspace_store_test_env.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

using velmo::net_test::SignedInEnterprise;

// Filled in from main before the tests run. It stays null when the server could not be started,
// and the text beside it then says why.
SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;

// Alice's organisation in enterprise.json: its users outside connected enterprises.
const std::set<qint64> kFixtureGids = {55, 56, 57, 58};

// One server process serves all tests here, so what a test configures or requests would reach the
// next one. SetUp resets the server and then opens a fresh manager for organisation 1.
class OrgSyncE2e : public velmo::store_test::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so a missing server is
        // reported with its reason instead of ending in a null dereference.
        ASSERT_NE(g_server, nullptr) << g_startFailure;
        g_server->Control("/control/config/reset");
        g_server->Control("/control/enterprise/reset");
        g_server->Control("/control/reset");
        m_mgr = std::make_shared<COrgDataMgr>();
        m_mgr->Init(DbDir(), velmo::store_test::kPassword, 1);
    }

    // Counts the file downloads the server has recorded. Tests compare it before and after a step
    // to tell a real fetch from a decision made without one.
    static int Downloads() { return g_server->Requests("/v3/api/zrfile/download.org").size(); }
    // Asks the server directly, past the manager, so the expected id does not come from the code
    // under test and the INI files stay as they are.
    static QString ServerFileId()
    {
        CServiceError err;
        return COrgService().GetOrgDbInfo(1, 1, err).fileId;
    }
    // Counts how many of the gids the installed database holds. It sends no request, and an
    // unknown gid just lowers the count.
    int LocalUsers(const std::set<qint64>& gids)
    {
        QVector<CUserInfo> users;
        m_mgr->GetUserInfoListFromLocal(gids, users);
        return users.size();
    }

    std::shared_ptr<COrgDataMgr> m_mgr;
};

TEST_F(OrgSyncE2e, AFirstSyncInstallsTheServersFileKeyedAndASecondDownloadsNothing)
{
    EXPECT_EQ(ReadFileIdIni(), "0");
    EXPECT_EQ(ReadFileVersionIni(), "0");
    EXPECT_EQ(LocalUsers({55}), 0);

    ASSERT_EQ(m_mgr->SyncOrg(), COrgDataMgr::kSyncSucceeded) << AllLog();
    EXPECT_EQ(ReadFileIdIni(), ServerFileId());
    EXPECT_EQ(Downloads(), 1);
    // An unencrypted SQLite file starts with a fixed 16-byte header. Its absence shows that the
    // installed file was encrypted and not copied over as downloaded.
    EXPECT_NE(velmo::store_test::ReadAll(DbDir() + "/org.db").left(16), velmo::store_test::kPlainHeader);
    EXPECT_FALSE(QFileInfo::exists(DbDir() + "/tmp/org.db"));
    CUserInfo alice;
    CServiceError err;
    ASSERT_TRUE(m_mgr->GetUserInfo(55, alice, err));
    EXPECT_EQ(alice.account, "alice");
    // Alice must come out of the installed file; a detail request would mean that the lookup had
    // gone round it.
    EXPECT_EQ(g_server->Requests("/v3/api/zrorg/user.detail").size(), 0);

    ASSERT_EQ(m_mgr->SyncOrg(), COrgDataMgr::kSyncSucceeded);
    EXPECT_EQ(Downloads(), 1);
    // A sync records the file's id only: after two successful runs the version is still the
    // initial "0".
    EXPECT_EQ(ReadFileVersionIni(), "0");
}

TEST_F(OrgSyncE2e, FailuresAndAWaitingServerLeaveTheInstalledFileOpenAndItsIdKept)
{
    ASSERT_EQ(m_mgr->SyncOrg(), COrgDataMgr::kSyncSucceeded);
    const QString installed = ReadFileIdIni();
    // The new revision gives the server a file with another id. Without it each sync below would
    // find the installed file current and never reach the step that is meant to fail.
    g_server->Control("/control/config", R"({"org_revision":1})");

    g_server->Control("/control/config", R"({"org_db_wait":true})");
    EXPECT_EQ(m_mgr->SyncOrg(), COrgDataMgr::kSyncWaitServerPush);
    EXPECT_TRUE(Logged("wait server push org update event"));

    // Settings of earlier calls stay in force, so the waiting flag has to be taken back before the
    // refusal of the file id can show.
    g_server->Control("/control/config",
                      R"({"org_db_wait":false,"path_replies":{"/v3/api/zrorg/org.db":{"status":1020}}})");
    EXPECT_EQ(m_mgr->SyncOrg(), COrgDataMgr::kSyncFailed);
    EXPECT_TRUE(Logged("fail to get org db fileid"));

    // The new path_replies takes the place of the previous one, so the file id is given again and
    // the run gets as far as the download.
    g_server->Control("/control/config",
                      R"({"path_replies":{"/v3/api/zrfile/download.org":{"status":1000}}})");
    EXPECT_EQ(m_mgr->SyncOrg(), COrgDataMgr::kSyncFailed);
    EXPECT_TRUE(Logged("DownloadOrgDb org.db from net failed,fileId:"));

    EXPECT_EQ(ReadFileIdIni(), installed);
    EXPECT_EQ(LocalUsers(kFixtureGids), int(kFixtureGids.size()));
    // User 900001 exists only in the new revision, so a count of 0 shows that nothing of it
    // reached the installed database.
    EXPECT_EQ(LocalUsers({900001}), 0);
    EXPECT_FALSE(QFileInfo::exists(DbDir() + "/tmp/org.db"));
}

// A download that cannot be opened as the organisation database is never installed: the old file
// stays byte for byte, open, with its id.
TEST_F(OrgSyncE2e, ADamagedDownloadLeavesTheInstalledFileByteForByteAndOpen)
{
    ASSERT_EQ(m_mgr->SyncOrg(), COrgDataMgr::kSyncSucceeded);
    const QString installed = ReadFileIdIni();
    const QByteArray before = velmo::store_test::ReadAll(DbDir() + "/org.db");
    ASSERT_FALSE(before.isEmpty());
    g_server->Control("/control/config", R"({"org_revision":1})");
    for (const char* damage : {"random", "truncated", "not_sqlite"}) {
        SCOPED_TRACE(damage);
        g_server->Control("/control/config", QStringLiteral(R"({"org_db_damage":"%1"})").arg(damage).toStdString());
        // Taken anew for each kind of damage. One more download afterwards proves that the sync
        // failed on the file it fetched and not earlier, where the unchanged bytes would prove
        // nothing.
        const int downloads = Downloads();
        EXPECT_EQ(m_mgr->SyncOrg(), COrgDataMgr::kSyncFailed);
        EXPECT_EQ(Downloads(), downloads + 1) << "the damaged file was fetched";
        EXPECT_EQ(velmo::store_test::ReadAll(DbDir() + "/org.db"), before);
        EXPECT_EQ(ReadFileIdIni(), installed);
        EXPECT_EQ(LocalUsers(kFixtureGids), int(kFixtureGids.size())) << "the old file is still open";
        EXPECT_EQ(LocalUsers({900001}), 0);
        EXPECT_FALSE(QFileInfo::exists(DbDir() + "/tmp/org.db"));
    }
    // The server mends its file: the next sync installs it.
    g_server->Control("/control/config", R"({"org_db_damage":null})");
    // The revision is still 1, so this sync has a new file to install, and user 900001 appears
    // with it.
    ASSERT_EQ(m_mgr->SyncOrg(), COrgDataMgr::kSyncSucceeded);
    EXPECT_EQ(LocalUsers({900001}), 1);
}

TEST_F(OrgSyncE2e, APushedChangeReplacesTheFileKeepingUnknownUsersAndQueriesAlwaysSeeAWholeDatabase)
{
    ASSERT_EQ(m_mgr->SyncOrg(), COrgDataMgr::kSyncSucceeded);
    CServiceError err;
    // An event naming the installed id changes nothing and returns false, so the download count
    // stays at 1.
    EXPECT_FALSE(m_mgr->HandleOrgUpdateEvent(ReadFileIdIni(), err));
    EXPECT_EQ(Downloads(), 1);

    // A user the server does not know becomes an unknown user of the live file.
    QVector<CUserInfo> fetched;
    // This placeholder lives only in the local file. The server's next file does not contain it,
    // so it survives the swap only if it is carried over.
    ASSERT_TRUE(m_mgr->GetUserInfoListFromNet({777777}, fetched));
    g_server->Control("/control/config", R"({"org_revision":1})");
    const QString next = ServerFileId();

    std::atomic<bool> done{false};
    std::atomic<int> queries{0};
    std::atomic<int> partial{0};
    // Queries all through the swap. The four fixture users are in both revisions, so any count
    // other than 4 means that a query met a missing or half-filled database.
    std::thread reader([&] {
        while (!done.load()) {
            const int n = LocalUsers(kFixtureGids);
            partial += n == int(kFixtureGids.size()) ? 0 : 1;
            ++queries;
        }
    });
    const bool installed = m_mgr->HandleOrgUpdateEvent(next, err);
    // The reader is stopped and joined before the first ASSERT, because a failing ASSERT leaves
    // the function and destroying a thread that is still joinable ends the process.
    done = true;
    reader.join();
    ASSERT_TRUE(installed) << AllLog();
    // Without at least one query the check for partial results would pass without having tested
    // anything.
    EXPECT_GT(queries.load(), 0);
    EXPECT_EQ(partial.load(), 0);
    EXPECT_EQ(ReadFileIdIni(), next);
    EXPECT_EQ(LocalUsers({900001}), 1);
    CUserInfo unknown;
    ASSERT_TRUE(m_mgr->GetUserInfo(777777, unknown, err));
    EXPECT_EQ(unknown.account, "unknow");

    // The next sign-in's run finds the pushed file current.
    ASSERT_EQ(m_mgr->SyncOrg(), COrgDataMgr::kSyncSucceeded);
    // One download for the first sync and one for the push. The last sync adds none, because the
    // push stored the new id.
    EXPECT_EQ(Downloads(), 2);
}

// A partner colleague whose record the server failed to give is shown as unknown for that lookup
// only: nothing is stored, and the next lookup asks again and finds the colleague.
TEST_F(OrgSyncE2e, AFailedPartnerLookupStoresNothingAndIsAskedAgain)
{
    const qint64 frank = 20002000101LL; // of the connected enterprise 20002
    const QString rcaList = QStringLiteral("/v3/api/zrrca/gidlist");
    // The first reply carries the failure only in its status, the second also as an HTTP error.
    // Both must be handled alike.
    for (const char* reply : {R"({"status":1000})", R"({"status":500,"http":500})"}) {
        g_server->Control("/control/config",
                          QStringLiteral(R"({"path_replies":{"%1":%2}})").arg(rcaList, QString::fromLatin1(reply))
                              .toStdString());
        QVector<CUserInfo> shown;
        EXPECT_TRUE(m_mgr->GetUserInfoList({frank}, shown)) << reply;
        ASSERT_EQ(shown.size(), 1) << reply;
        EXPECT_EQ(shown.front().account, "unknow") << reply;
        CUserInfo stored;
        // This is the difference from a user the server reports as unknown, who is stored: a
        // placeholder kept after a mere failure would hide the colleague from later lookups.
        EXPECT_FALSE(m_mgr->GetUserInfoFromLocal(frank, stored)) << reply << ": a failure is no colleague's record";
    }
    g_server->Control("/control/config/reset");
    const int asked = g_server->Requests(rcaList).size();
    QVector<CUserInfo> found;
    ASSERT_TRUE(m_mgr->GetUserInfoList({frank}, found));
    // Exactly one more request shows that the failed lookups left no record that could have
    // answered this one.
    EXPECT_EQ(g_server->Requests(rcaList).size(), asked + 1);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.front().account, "frank");
    CUserInfo stored;
    ASSERT_TRUE(m_mgr->GetUserInfoFromLocal(frank, stored));
    EXPECT_EQ(stored.account, "frank");
}

} // namespace

// The application object is created first because Qt's event handling depends on it. The runner
// gets the addresses of both globals, through which the fixture sees the server or the reason it
// is missing.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
