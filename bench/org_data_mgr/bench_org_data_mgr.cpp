// The organisation database of a generated enterprise of 100,000 users in 2,000 departments,
// served by the fake enterprise server:
// - a full COrgDataMgr sync (file id, download, key, swap over the installed file) against copying
//   the same plain file and keying it with the encrypted driver alone (the floor; target 1.5x);
// - CSearchDataMgr's combined user and session search over that organisation and a session.db of
//   1,000 sessions against the raw store queries it is made of (target under 50 ms).

#include "org_data_mgr.h"
#include "org_data_mgr_queue.h"
#include "search_data_mgr.h"

#include "client_utils/app_context.h"
#include "client_utils/protected_fields.h"
#include "client_utils/user_search.h"
#include "data/store/session_store_proxy.h"
#include "data_folder_ini.h"
#include "org_service.h"
#include "ratio_reporter.h"
#include "signed_in_enterprise.h"
#include "sqlcipher_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kUsers = 100000;
constexpr int kDepts = 2000;
constexpr int kFirstGid = 1000; // the fake server's first generated gid
constexpr int kSessions = 1000;
constexpr int kGroupMembers = 20;
constexpr double kSyncLimit = 1.5;
constexpr double kSearchTargetMs = 16.0;
const QString kPassword = QStringLiteral("bench_org_data_mgr_key");
// Matches 200 accounts (the store's cap), ten session titles and, through members, more groups.
const QString kKeyword = QStringLiteral("user12");

class BenchAppContext final : public ClientUtils::IAppContext {
public:
    explicit BenchAppContext(QString userDir) : m_userDir(std::move(userDir)) {}
    QString GetDbDir() const override { return m_userDir + QStringLiteral("/db"); }
    QString GetImageDir() const override { return m_userDir + QStringLiteral("/image"); }

private:
    QString m_userDir;
};

struct World {
    QString dbDir;
    QString plainOrgDb; // the server's file as downloaded, before keying
    QString floorDir;
    std::shared_ptr<COrgDataMgr> org;
    std::shared_ptr<CSessionStoreProxy> sessions;
};
World* g_world = nullptr;

// Waits until what the last sync left behind is done: the colleague search of the new file loaded
// (on a thread of its own) and installed, and the file's pages warmed (a part per turn of the
// organisation queue); returns how long that took.
double WaitForSyncAftermathMs()
{
    const auto start = std::chrono::steady_clock::now();
    // A load that failed leaves the search out for good: the wait then ends at the deadline.
    const auto deadline = start + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && org_queue::Run<bool>(COrgDataMgr::kMainQueue, [] {
        const auto store = g_world->org->GetOrgStore();
        return store && (store->SearchMemoryBytes() == 0 || store->WarmSearchPages());
    }, false)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Each benchmark starts once a sync's aftermath is over, whatever ran before it: the colleague
// search a sync left loading would otherwise run beside it, and searches would find it missing.
void BM_SyncFloor(benchmark::State& state)
{
    WaitForSyncAftermathMs();
    const QString target = g_world->floorDir + QStringLiteral("/org.db");
    int connection = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
        if (!QFile::copy(g_world->plainOrgDb, target)) {
            state.SkipWithError("copy failed");
            break;
        }
        const QString name = QStringLiteral("bench_floor_%1").arg(++connection);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(velmo::sqlcipher::kDriverName, name);
            db.setDatabaseName(target);
            db.setPassword(kPassword);
            db.setConnectOptions(QStringLiteral("QSQLITE_CREATE_KEY"));
            if (!db.open()) {
                state.SkipWithError("keying failed");
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}
BENCHMARK(BM_SyncFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

double g_searchLoadMs = 0;

void BM_OrgSync(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // The colleague search of the previous file is loaded apart from the sync, and shown apart.
        g_searchLoadMs = WaitForSyncAftermathMs();
        // Forget the installed file's id: the sync then downloads and replaces it again.
        WriteFileIdIni(QStringLiteral("0"));
        state.ResumeTiming();
        if (g_world->org->SyncOrg() != COrgDataMgr::kSyncSucceeded) {
            state.SkipWithError("sync failed");
            break;
        }
    }
}
BENCHMARK(BM_OrgSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// What the search model does with the user hits before it searches sessions: match each user.
void MatchUsers(SearchHotUserInfoList& users)
{
    for (SearchHotUserInfo& hit : users) {
        CUserInfo user;
        user.gid = hit.gid;
        user.account = hit.account;
        user.chsName = hit.chsName;
        hit.match.reset(ClientUtils::MatchUserSearchKey(user, kKeyword, false));
        if (hit.match) {
            hit.match->visible = true;
        }
    }
}

void CombinedSearch(CSearchDataMgr& search, benchmark::State& state)
{
    SearchHotUserInfoList users;
    SearchShowSessionInfoList sessions;
    search.SearchUserFromLocal(kKeyword, users, false);
    MatchUsers(users);
    if (!search.SearchSessFromLocal(kKeyword, users, sessions) || users.size() != 200 || sessions.isEmpty()) {
        state.SkipWithError("search found too little");
    }
    benchmark::DoNotOptimize(sessions);
}

CSearchDataMgr::Sources SearchSources()
{
    return {[] { return g_world->org; }, [] { return g_world->sessions; }, {}, {}};
}

// A new manager each time: the first search of a sign-in, after what the sign-in starts (the
// session records read into the manager's cache).
void BM_CombinedSearchFirst(benchmark::State& state)
{
    WaitForSyncAftermathMs();
    for (auto _ : state) {
        state.PauseTiming();
        CSearchDataMgr search(SearchSources());
        search.PrepareSessions();
        state.ResumeTiming();
        CombinedSearch(search, state);
    }
}
BENCHMARK(BM_CombinedSearchFirst)->Unit(benchmark::kMillisecond)->UseRealTime();

// Later searches of the sign-in, served from the session cache.
void BM_CombinedSearch(benchmark::State& state)
{
    WaitForSyncAftermathMs();
    CSearchDataMgr search(SearchSources());
    CombinedSearch(search, state);
    for (auto _ : state) {
        CombinedSearch(search, state);
    }
}
BENCHMARK(BM_CombinedSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The store queries of a first search: the users, the session titles and the session records.
void BM_RawStoreQueries(benchmark::State& state)
{
    WaitForSyncAftermathMs();
    for (auto _ : state) {
        QVector<CUserInfo> users;
        org_queue::Run<bool>(COrgDataMgr::kMainQueue, [&users] {
            return g_world->org->GetOrgStore()->SearchUserByKey(kKeyword, users, false);
        }, false);
        SearchShowSessionInfoList titles;
        g_world->sessions->GetAllSessionTitles(titles);
        QStringList ids;
        for (const SearchShowSessionInfo& title : titles) {
            ids.append(title.sessionId);
        }
        const std::vector<CSessionInfo> records = g_world->sessions->GetSessInfoList(ids);
        if (users.size() != 200 || int(records.size()) != kSessions) {
            state.SkipWithError("raw queries found too little");
        }
    }
}
BENCHMARK(BM_RawStoreQueries)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<CSessionInfo> MakeSessions()
{
    std::vector<CSessionInfo> sessions;
    for (int i = 0; i < kSessions; ++i) {
        CSessionInfo session;
        session.activeTime = 1700000000000LL + i;
        if (i % 4 == 0) {
            // One-to-one sessions, "<gid>-<gid>".
            session.sessionId = QStringLiteral("%1-%2").arg(kFirstGid).arg(kFirstGid + 1 + i);
            session.type = 0;
            session.title = QStringLiteral("User %1").arg(kFirstGid + 1 + i);
        } else {
            session.sessionId = QStringLiteral("group%1").arg(i);
            session.type = 1;
            session.isGroup = true;
            session.title = i % 100 == 1 ? QStringLiteral("user12 circle %1").arg(i) : QStringLiteral("Team %1").arg(i);
            for (int m = 0; m < kGroupMembers; ++m) {
                session.members.insert(kFirstGid + (i * 97 + m * 131) % kUsers);
            }
        }
        sessions.push_back(session);
    }
    return sessions;
}

bool Prepare(velmo::net_test::SignedInEnterprise& server, World& world, std::string& why)
{
    server.Control("/control/config", "{\"org_generated\":{\"users\":" + std::to_string(kUsers) +
                                          ",\"depts\":" + std::to_string(kDepts) + "}}");
    world.org = std::make_shared<COrgDataMgr>();
    world.org->Init(world.dbDir, kPassword, 1);
    // The first sync installs the file that every measured sync then replaces.
    if (world.org->SyncOrg() != COrgDataMgr::kSyncSucceeded) {
        why = "first sync failed";
        return false;
    }
    CServiceError err;
    COrgService service;
    const QString fileId = service.GetOrgDbInfo(1, 1, err).fileId;
    if (!service.DownloadOrgDb(fileId, world.plainOrgDb, err)) {
        why = "plain download failed";
        return false;
    }
    world.sessions = std::make_shared<CSessionStoreProxy>(world.dbDir, kPassword);
    if (!world.sessions->IsOpen() || !world.sessions->SaveSessionList(MakeSessions(), true)) {
        why = "session store not written";
        return false;
    }
    return true;
}

void Report(const RatioReporter& reporter)
{
    reporter.PrintRatio("BM_OrgSync/iterations:2/real_time", "BM_SyncFloor/iterations:2/real_time", kSyncLimit);
    std::printf("colleague search loaded after a sync in %.0f ms (on the organisation queue, after the sync)\n",
                g_searchLoadMs);
    PrintResult("colleague search load after a sync", g_searchLoadMs, 0, "ms", 0);
    reporter.PrintRatio("BM_CombinedSearchFirst/real_time", "BM_RawStoreQueries/real_time", 0);
    reporter.PrintRatio("BM_CombinedSearch/real_time", "BM_RawStoreQueries/real_time", 0);
    for (const char* name : {"BM_CombinedSearchFirst/real_time", "BM_CombinedSearch/real_time"}) {
        const double ms = reporter.NsPerIteration(name) / 1e6;
        if (ms >= 0) {
            std::printf("%s: %.1f ms per search (target < %.0f ms)\n", name, ms, kSearchTargetMs);
            PrintResult(std::string(name) + " per search", ms, 0, "ms", kSearchTargetMs);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    QTemporaryDir dir;
    World world;
    world.dbDir = dir.filePath(QStringLiteral("user/db"));
    world.floorDir = dir.filePath(QStringLiteral("floor"));
    world.plainOrgDb = dir.filePath(QStringLiteral("plain-org.db"));
    QDir().mkpath(world.dbDir);
    QDir().mkpath(world.floorDir);
    ClientUtils::SetDbPassword(kPassword);
    ClientUtils::SetAppContext(std::make_shared<BenchAppContext>(dir.filePath(QStringLiteral("user"))));

    velmo::net_test::SignedInEnterprise server;
    std::string why;
    if (!server.Start(why) || !Prepare(server, world, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::fflush(stderr);
        server.Stop();
        dir.remove();
        std::_Exit(1);
    }
    g_world = &world;
    const int result = RunWithRatios(argc, argv, Report, kInterleavedRepetitions);
    server.Stop();
    dir.remove();
    std::fflush(stdout);
    // The facade is process-wide and its threads may still wait on the network, so the process
    // ends without teardown and the folders are removed above.
    std::_Exit(result);
}
