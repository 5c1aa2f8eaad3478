// The member picker in users mode: a department of 5,000 users ticked, from the click until OK is
// enabled again with every user fetched, added to the selected list once and marked under every
// loaded department (here a second department holding the same users, which ends checked too).
// - Over the organisation model and a real org.db in a temporary folder, against the model's
//   GetDeptAllUserInfoList answer plus 5,000 rows appended to a bare QStandardItemModel (the
//   floor, same run). Targets: at most 3x the floor and under 1 s.
// - Over an in-memory organisation, against the same floor made from it: the picker's own work
//   alone, for information.
#include "bench_app_context.h"
#include "ratio_reporter.h"

#include "pickers/fake_picker_backend.h"

#include "ui/pickers/org_select_user_controller.h"
#include "ui/pickers/org_select_wnd.h"

#include "client_utils/app_context.h"
#include "data/store/org_store.h"
#include "model_hub.h"
#include "model_tasks.h"
#include "org_data_mgr.h"
#include "org_model.h"
#include "sqlcipher_loader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

using velmo::picker_test::FakePickerBackend;
using velmo::picker_test::User;

// Ticks one department in a real picker window and pumps the event loop until the selection is
// complete, once over org.db and once over an in-memory backend. The in-memory backend comes first
// because it is the source of everything else: org.db is written from its departments and users,
// and the picker's tree is filled from it in both cases. Each tick is compared with a floor that
// asks the same backend for the same users. main releases the shared globals in order before the
// application object goes.
constexpr int kUsers = 5000;
constexpr qint64 kFirstGid = 100000;
// One below the first generated gid, so the signed-in user is not among the 5,000 being ticked,
// whose gids run from 100000 to 104999.
constexpr qint64 kOwnGid = 99999;
const QString kKey = QStringLiteral("bench_pickers_key");

// The departments of each user from a table, as the organisation store answers them.
class BenchBackend final : public FakePickerBackend {
public:
    // Both departments hold the same users, which gives 10,000 memberships but 5,000 distinct
    // gids. The fixed answers below depend on this.
    BenchBackend()
    {
        AddDept(1, 0, QStringLiteral("Everyone"));
        AddDept(2, 0, QStringLiteral("Everyone again"));
        for (int i = 0; i < kUsers; ++i) {
            const CUserInfo user = User(kFirstGid + i, QStringLiteral("User %1").arg(i));
            AddUser(1, user);
            AddUser(2, user);
            gids.insert(user.gid);
        }
    }
    void GetUserInAllDeptList(const QString& reqId, qint64) override
    {
        Later([this, reqId] { emit onGetUserInAllDeptListSucc(reqId, {1, 2}); });
    }
    // The department is ignored because both have the same gids. The answer goes through Later and
    // reads gids when that runs, so the backend must still be alive then.
    void GetDeptAllUserGids(int32_t, std::function<void(bool, std::set<qint64>)> done) override
    {
        Later([this, done] { done(true, gids); });
    }
    void GetDeptAllUserInfoList(int32_t deptId, std::function<void(bool, CUserInfoList)> done) override
    {
        Later([this, deptId, done] { done(true, members[deptId]); });
    }

    std::set<qint64> gids;
};

std::shared_ptr<BenchBackend> g_backend;
std::shared_ptr<IPickerBackend> g_storeBackend;
std::shared_ptr<COrgModel> g_orgModel;

// Offers the organisation manager and the signed-in gid, and null for the other managers. org is
// filled in before the context is installed.
class BenchContext final : public IModelContext {
public:
    std::shared_ptr<CSessionDataMgr> SessionDataMgr() const override { return nullptr; }
    std::shared_ptr<COrgDataMgr> OrgDataMgr() const override { return org; }
    std::shared_ptr<CWorkspaceDataMgr> WorkspaceDataMgr() const override { return nullptr; }
    std::shared_ptr<CSettingDataMgr> SettingDataMgr() const override { return nullptr; }
    std::shared_ptr<CStateDataMgr> StateDataMgr() const override { return nullptr; }
    qint64 GetGid() const override { return kOwnGid; }

    std::shared_ptr<COrgDataMgr> org;
};
std::shared_ptr<BenchContext> g_context;

// The two departments and their users in org.db, as a downloaded organisation file holds them.
bool WriteOrganisation(const QString& root)
{
    QDir().mkpath(root + QStringLiteral("/db"));
    ClientUtils::SetDbPassword(kKey);
    ClientUtils::SetAppContext(std::make_shared<BenchAppContext>(root, kOwnGid));
    {
        // The block ends the writing store, after RemoveConnection, before COrgDataMgr is
        // initialised on the same folder with the same key.
        COrgStore store(QString(), kKey);
        if (!store.IsOpen()) {
            return false;
        }
        store.SaveDepts({g_backend->depts[1], g_backend->depts[2]});
        QVector<CUserInfo> users;
        QVector<CDeptUser> memberships;
        // Reading one department is enough, since the other holds the same users. Each user is
        // saved once but gets a membership in both, with the same sort position: gid 100042 gets
        // 42.
        for (const CUserInfo& user : g_backend->members[1]) {
            users.append(user);
            for (const int32_t dept : {1, 2}) {
                CDeptUser membership;
                membership.gid = user.gid;
                membership.deptId = dept;
                membership.sortId = int32_t(user.gid - kFirstGid);
                memberships.append(membership);
            }
        }
        store.SaveUsers(users);
        if (!store.SaveChildUsers(0, memberships)) {
            return false;
        }
        store.RemoveConnection();
    }
    g_context = std::make_shared<BenchContext>();
    g_context->org = std::make_shared<COrgDataMgr>();
    g_context->org->Init(root + QStringLiteral("/db"), kKey, 1);
    SetModelContext(g_context);
    g_orgModel = model_tasks::MakeSharedQObject<COrgModel>();
    g_orgModel->Init();
    // The model takes its data manager at the sign-in, whose synchronisation finds no server.
    bool synced = false;
    // Connected before the sign-in is announced; a finish signalled during that emit would
    // otherwise be missed and the loop would run its full 30 seconds.
    QObject::connect(g_orgModel.get(), &COrgModel::onSyncOrgFinished, [&synced](int) { synced = true; });
    emit CModelHub::Instance()->onLoginSucc(kOwnGid);
    QElapsedTimer waited;
    waited.start();
    while (!synced && waited.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    CPickerBackend::Models models;
    models.org = g_orgModel;
    g_storeBackend = std::make_shared<CPickerBackend>(models, [] { return kOwnGid; }, [] { return 1; });
    return true;
}

// Polled after each round of events, so the cheap checks come first and the walk over 5,000 nodes
// starts once they pass. The row count must match exactly, which rules out a user added twice.
// Department 2 is the one examined because it is never clicked: its marks can come only from the
// picker carrying the selection over.
bool AllMarked(COrgSelectWnd* wnd)
{
    if (!wnd->IsOkBtnEnabled() || wnd->GetSelectedModel()->rowCount() != kUsers ||
        wnd->GetDeptCheckState(0, 2) != 2) {
        return false;
    }
    const TreeNode* second = wnd->GetOrgTreeView()->GetModel()->DeptNode(0, 2);
    for (int i = 0; i < second->ChildCount(); ++i) {
        if (second->ChildAt(i)->CheckState() != 2) {
            return false;
        }
    }
    return true;
}

// Times the span from the click to the finished selection. Building the window, filling its tree
// and destroying it are done with the timer paused.
void TickDepartment(benchmark::State& state, const std::shared_ptr<IPickerBackend>& backend)
{
    // Set on each call because the benchmarks share this one static backend and may take turns.
    IPickerBackend::Set(backend);
    for (auto _ : state) {
        state.PauseTiming();
        auto picker = std::make_shared<COrgSelectUserController>();
        picker->SetSelectDoneCallback([](const std::vector<qint64>&, bool) {});
        COrgSelectWnd* wnd = picker->Window();
        // The rows come from the in-memory data even when the store answers the requests; their
        // gids agree because org.db was written from it. Both departments are loaded before the
        // click, so the second has nodes to mark.
        for (const int32_t dept : {1, 2}) {
            wnd->AddDeptNode(0, 0, 0, g_backend->depts[dept]);
            for (const CUserInfo& user : g_backend->members[dept]) {
                wnd->AddUserNode(0, 0, dept, user);
            }
        }
        OrgSelectTreeModel* tree = wnd->GetOrgTreeView()->GetModel();
        state.ResumeTiming();

        // The click is played in two steps, first the tree's own toggle and then the controller's
        // handler.
        tree->Toggle(tree->IndexOf(tree->DeptNode(0, 1)));
        picker->_onUIDeptSelIconClick(0, 1, 0);
        // The answers arrive through the event loop, so it has to be pumped here. The polling
        // itself is part of the measured time.
        while (!AllMarked(wnd)) {
            QCoreApplication::processEvents();
        }

        state.PauseTiming();
        picker.reset();
        // Deletions posted with deleteLater are carried out now, while the timer is paused, so
        // that an old window and its 10,000 user nodes do not weigh on the next tick.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void BM_TickDepartmentOf5000Users(benchmark::State& state)
{
    TickDepartment(state, g_storeBackend);
}
// Iterations(3) adds "/iterations:3" to the reported name, which main uses to look the result up.
// Changing the count means changing those strings too.
BENCHMARK(BM_TickDepartmentOf5000Users)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TickDepartmentInMemory(benchmark::State& state)
{
    TickDepartment(state, g_backend);
}
BENCHMARK(BM_TickDepartmentInMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// The callback writes to locals of this loop, which stay alive because the loop waits for the
// answer. The model is destroyed within the iteration, so freeing its 5,000 items counts towards
// the floor.
void DeptUsersAndBareRows(benchmark::State& state, IPickerBackend& backend)
{
    for (auto _ : state) {
        QStandardItemModel model;
        bool answered = false;
        backend.GetDeptAllUserInfoList(1, [&](bool, const CUserInfoList& users) {
            for (const CUserInfo& user : users) {
                model.appendRow(new QStandardItem(user.chsName));
            }
            answered = true;
        });
        while (!answered) {
            QCoreApplication::processEvents();
        }
        // The callback ignores its success flag, so a failed or short answer shows up here as a
        // wrong row count.
        if (model.rowCount() != kUsers) {
            state.SkipWithError("the department's users did not come");
            break;
        }
    }
}

void BM_DeptUsersAndBareRowsFloor(benchmark::State& state)
{
    DeptUsersAndBareRows(state, *g_storeBackend);
}
BENCHMARK(BM_DeptUsersAndBareRowsFloor)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_InMemoryDeptUsersAndBareRows(benchmark::State& state)
{
    DeptUsersAndBareRows(state, *g_backend);
}
BENCHMARK(BM_InMemoryDeptUsersAndBareRows)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which chooses its platform plugin when constructed. Offscreen
    // lets the widgets run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    QTemporaryDir root;
    // Has to exist before WriteOrganisation, which copies its departments and users into org.db.
    g_backend = std::make_shared<BenchBackend>();
    if (!root.isValid() || !WriteOrganisation(root.path())) {
        std::fprintf(stderr, "the organisation was not written\n");
        return 1;
    }
    const int result = RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        // With a floor of 50 ms, the limit of 3.0 allows a tick of 150 ms.
        reporter.PrintRatio("BM_TickDepartmentOf5000Users/iterations:3", "BM_DeptUsersAndBareRowsFloor/iterations:10", 3.0);
        reporter.PrintRatio("BM_TickDepartmentInMemory/iterations:3", "BM_InMemoryDeptUsersAndBareRows/iterations:10", 0);
        const double ms = reporter.NsPerIteration("BM_TickDepartmentOf5000Users/iterations:3") / 1e6;
        std::printf("ticking a department of %d users: %.1f ms (target < 1000 ms)\n", kUsers, ms);
        PrintResult("pickers: tick a department of 5,000 users", ms, 0, "ms", 1000);
    }, kInterleavedRepetitions);
    // Users go before what they use: the installed backend, the store backend, its model, then the
    // context that holds the data manager. All this happens while the application and the
    // temporary folder still exist.
    IPickerBackend::Set(nullptr);
    g_storeBackend.reset();
    g_orgModel.reset();
    SetModelContext(nullptr);
    g_context.reset();
    return result;
}
