// The member picker in users mode: a department of 5,000 users ticked, from the click until OK is
// enabled again with every user fetched, added to the selected list once and marked under every
// loaded department (here a second department holding the same users, which ends checked too).
// Beside it, in the same run: the department's user answer through the event loop plus 5,000 rows
// appended to a bare QStandardItemModel. Both read the same in-memory organisation, not the
// organisation store, so that ratio is shown for information; the target is under 1 s.
#include "ratio_reporter.h"

#include "pickers/fake_picker_backend.h"

#include "controller/org_select_user_controller.h"
#include "view/org_select_wnd.h"

#include <QApplication>
#include <QStandardItemModel>

#include <cstdio>
#include <memory>

namespace {

using velmo::picker_test::FakePickerBackend;
using velmo::picker_test::User;

constexpr int kUsers = 5000;
constexpr qint64 kFirstGid = 100000;

// The departments of each user from a table, as the organisation store answers them.
class BenchBackend final : public FakePickerBackend {
public:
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

void BM_TickDepartmentOf5000Users(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto picker = std::make_shared<COrgSelectUserController>();
        picker->SetSelectDoneCallback([](const std::vector<qint64>&, bool) {});
        COrgSelectWnd* wnd = picker->Window();
        for (const int32_t dept : {1, 2}) {
            wnd->AddDeptNode(0, 0, 0, g_backend->depts[dept]);
            for (const CUserInfo& user : g_backend->members[dept]) {
                wnd->AddUserNode(0, 0, dept, user);
            }
        }
        OrgSelectTreeModel* tree = wnd->GetOrgTreeView()->GetModel();
        state.ResumeTiming();

        tree->Toggle(tree->IndexOf(tree->DeptNode(0, 1)));
        picker->_onUIDeptSelIconClick(0, 1, 0);
        while (!AllMarked(wnd)) {
            QCoreApplication::processEvents();
        }

        state.PauseTiming();
        picker.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TickDepartmentOf5000Users)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeptUsersAndBareRowsFloor(benchmark::State& state)
{
    for (auto _ : state) {
        QStandardItemModel model;
        bool answered = false;
        g_backend->GetDeptAllUserInfoList(1, [&](bool, const CUserInfoList& users) {
            for (const CUserInfo& user : users) {
                model.appendRow(new QStandardItem(user.chsName));
            }
            answered = true;
        });
        while (!answered) {
            QCoreApplication::processEvents();
        }
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_DeptUsersAndBareRowsFloor)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_backend = std::make_shared<BenchBackend>();
    IPickerBackend::Set(g_backend);
    return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.PrintRatio("BM_TickDepartmentOf5000Users/iterations:3", "BM_DeptUsersAndBareRowsFloor/iterations:10", 0);
        const double ms = reporter.NsPerIteration("BM_TickDepartmentOf5000Users/iterations:3") / 1e6;
        std::printf("ticking a department of %d users: %.1f ms (target < 1000 ms)\n", kUsers, ms);
        PrintResult("pickers: tick a department of 5,000 users", ms, 0, "ms", 1000);
    });
}
