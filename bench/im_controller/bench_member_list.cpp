// Rebuilding the member list of a 2,000-member group through the chat controller into the chat
// window's list, against filling a CParticipantItemModel with the same rows alone (the floor), in
// the same run. Target: at most 1.5x the floor and under 50 ms.
#include "ratio_reporter.h"

#include "ui/chat/controller/im_controller.h"
#include "ui/chat/im_wnd.h"
#include "ui/chat/widgets/participant_list.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kMembers = 2000;
constexpr int kAdmins = 20;
// Above 4294967296, so no gid of the group fits in 32 bits.
constexpr qint64 kBaseGid = 4294970000LL;
const QString kGroup = QStringLiteral("g-big");

// Derived to reach the controller's two caches: Fill puts the session and its rows there under the
// session id, so the benchmark needs no models, no Init and no sign-in.
class BenchController : public CIMController {
public:
    void Fill(const CSessionInfo& sess, const IMShowInfo& show)
    {
        m_sessInfoCache[sess.sessionId] = sess;
        m_imShowInfoCache[sess.sessionId] = show;
    }
};

CIMWnd* g_wnd = nullptr;
BenchController* g_ctrl = nullptr;
// Filled once by Setup and read by both sides, so the controller and the floor work from the same
// rows.
IMShowInfo g_show;

void Setup()
{
    CSessionInfo sess;
    sess.sessionId = kGroup;
    sess.type = 1;
    sess.isGroup = true;
    // Owner and administrators spread through the list, as the presence sort leaves them.
    sess.initiator = kBaseGid + kMembers / 2;
    for (int i = 0; i < kMembers; ++i) {
        const qint64 gid = kBaseGid + i;
        sess.members.insert(gid);
        // 2000 / 20 is 100, so the administrators are members 7, 107 and so on to 1907, 20 in all.
        // The owner, member 1000, is not among them.
        if (i % (kMembers / kAdmins) == 7) {
            sess.adminList.insert(gid);
        }
        IMShowMemberRow row;
        row.gid = gid;
        row.stateIconPath = QStringLiteral(":/common_res/status/10000_005.png");
        row.displayName = QStringLiteral("Member %1").arg(i);
        g_show.members.push_back(row);
    }
    g_wnd = new CIMWnd;
    g_wnd->resize(900, 700);
    g_ctrl = new BenchController;
    CIMController::Hooks hooks;
    hooks.imWnd = [] { return g_wnd; };
    g_ctrl->SetHooks(hooks);
    g_ctrl->Fill(sess, g_show);
}

void BM_ControllerResetMemberList(benchmark::State& state)
{
    for (auto _ : state) {
        // From the second round on, the list still holds the rows of the round before, so
        // replacing them is part of the time.
        g_ctrl->_resetMultiPaticipantList(kGroup);
    }
    // Shown beside the time, so that a run which filled no rows can be told from a fast one.
    state.counters["rows"] = g_wnd->GetParticipantListView()->model()->rowCount();
}
BENCHMARK(BM_ControllerResetMemberList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_ItemModelFloor(benchmark::State& state)
{
    CParticipantItemModel model;
    for (auto _ : state) {
        // Clearing inside the timed loop makes the floor pay for deleting the previous round's
        // items too. The model owns each item from appendRow on, so none is deleted here.
        model.clear();
        for (const IMShowMemberRow& member : g_show.members) {
            ParticipantItemInfo row;
            row.avatarPath = member.stateIconPath;
            row.name = member.displayName;
            row.userId = member.gid;
            auto* item = new QStandardItem;
            item->setData(QVariant::fromValue(row), kParticipantInfoRole);
            model.appendRow(item);
        }
    }
}
BENCHMARK(BM_ItemModelFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void Report(const RatioReporter& reporter)
{
    // The suffixes come from Iterations(20) and UseRealTime() and must follow any change there.
    const char* ctrl = "BM_ControllerResetMemberList/iterations:20/real_time";
    const char* floor = "BM_ItemModelFloor/iterations:20/real_time";
    const double ms = reporter.NsPerIteration(ctrl) / 1e6;
    std::printf("member list of %d members: controller into the window %.2f ms (target < 50 ms), item model alone "
                "%.2f ms\n",
                kMembers, ms, reporter.NsPerIteration(floor) / 1e6);
    reporter.PrintRatio(ctrl, floor, 1.5);
    PrintResult("im_controller_member_list", ms, 0, "ms", 50.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    Setup();
    const int rc = RunWithRatios(argc, argv, Report);
    // The controller goes first, as its hook hands out g_wnd, and both go while the QApplication
    // still exists, which widgets need.
    delete g_ctrl;
    delete g_wnd;
    return rc;
}
