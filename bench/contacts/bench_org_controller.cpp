// Opening a department of 5,000 users in the organisation tree through its controller (offscreen),
// over the fake enterprise's generated organisation synchronised into a real org.db: from the
// click until the store's rows are shown (painted), and until the server's rows replace them,
// against the organisation model's two answers for the same department alone (the floor; target
// at most 2x for each).

#include "ui/contacts/org_controller.h"
#include "ui/contacts/org_item_data.h"
#include "ui/contacts/org_tree_view.h"

#include "model_hub.h"
#include "model_tasks.h"
#include "org_data_mgr.h"
#include "org_model.h"
#include "ratio_reporter.h"
#include "signed_in_enterprise.h"
#include "sqlcipher_loader.h"

#include "client_utils/app_context.h"
#include "client_utils/protected_fields.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// Also the test of a complete answer: both measured paths wait until exactly this many users have
// arrived, so a partial list ends in a timeout, not in a short time.
constexpr int kUsers = 5000;
constexpr int kDepts = 2; // "Generated" and one department that holds every user
constexpr int32_t kDept = 2;
constexpr int32_t kOrgId = 1;
constexpr qint64 kOwnGid = 1000; // the fake server's first generated gid
// Applies to each single wait, not to a whole run.
constexpr int kAnswerTimeoutMs = 30000;
constexpr double kRatioLimit = 2.0;
const QString kPassword = QStringLiteral("bench_org_controller_key");

// GetDbDir must name the same directory that Prepare creates for the organisation store, which
// holds because both append /db to the same root.
class BenchAppContext final : public ClientUtils::IAppContext {
public:
    explicit BenchAppContext(QString userDir) : m_userDir(std::move(userDir)) {}
    QString GetDbDir() const override { return m_userDir + QStringLiteral("/db"); }
    QString GetImageDir() const override { return m_userDir + QStringLiteral("/image"); }

private:
    QString m_userDir;
};

// Supplies the organisation data manager alone; the other managers are null. Prepare fills org
// before it installs the context.
class BenchContext final : public IModelContext {
public:
    std::shared_ptr<CSessionDataMgr> SessionDataMgr() const override { return nullptr; }
    std::shared_ptr<COrgDataMgr> OrgDataMgr() const override { return org; }
    std::shared_ptr<CWorkspaceDataMgr> WorkspaceDataMgr() const override { return nullptr; }
    std::shared_ptr<CSettingDataMgr> SettingDataMgr() const override { return nullptr; }
    std::shared_ptr<CStateDataMgr> StateDataMgr() const override { return nullptr; }

    std::shared_ptr<COrgDataMgr> org;
};

// Set up once by Prepare and shared by the benchmarks, so each run works on the same signed-in
// model, tree and department.
std::shared_ptr<BenchContext> g_context;
std::shared_ptr<COrgModel> g_model;
std::shared_ptr<COrgController> g_controller;
std::unique_ptr<COrgTreeView> g_tree;
// Persistent, so that it keeps pointing at the department while rows are removed and inserted
// around it.
QPersistentModelIndex g_dept;
int g_request = 0;

// Runs the event loop until done() or the timeout.
bool WaitUntil(const std::function<bool()>& done)
{
    // The zero-interval timer tests done() between other events, so answers and painting go on
    // while waiting. The deadline timer is tied to the loop object and cannot fire once this call
    // has returned. The final done() decides the result, so a condition met just at the deadline
    // still counts.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer::singleShot(kAnswerTimeoutMs, &loop, &QEventLoop::quit);
    poll.start(0);
    loop.exec();
    return done();
}

// Both times count from the same start, so serverMs includes localMs.
struct Times {
    double localMs = 0;
    double serverMs = 0;
};

// The model alone: the store's answer, then the server's, as the controller asks them.
bool ModelAlone(Times& times)
{
    int answered = 0;
    // The connection ends with this object, which keeps the lambda and its references to locals
    // from outliving the call.
    QObject receiver;
    QString wanted;
    QObject::connect(g_model.get(),
                     qOverload<QString, int32_t, int32_t, CDeptInfoList, CUserInfoList, int32_t, QModelIndex, bool>(
                         &COrgModel::onGetChildUserAndDeptsSucc),
                     &receiver, [&](const QString& reqId, int32_t, int32_t, const CDeptInfoList&,
                                    const CUserInfoList& users, int32_t, const QModelIndex&, bool) {
                         // The fresh request id keeps a late answer to an earlier request from
                         // ending the current wait.
                         if (reqId == wanted && int(users.size()) == kUsers) {
                             ++answered;
                         }
                     });
    const auto start = std::chrono::steady_clock::now();
    // The server is asked only after the store has answered, and start is not reset. If the store
    // takes 20 ms and the server another 50, localMs is 20 and serverMs 70.
    for (int fromNet : {0, 1}) {
        wanted = QStringLiteral("model-%1").arg(++g_request);
        const int before = answered;
        g_model->GetChildUserAndDepts(wanted, kDept, kOrgId, fromNet, QModelIndex(), false);
        if (!WaitUntil([&] { return answered > before; })) {
            return false;
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        (fromNet == 0 ? times.localMs : times.serverMs) = ms;
    }
    return true;
}

// Counts all child rows, which equals the number of users only because this department has no
// departments below it.
int ShownUsers()
{
    QStandardItem* dept = g_tree->GetModel()->itemFromIndex(g_dept);
    return dept != nullptr ? dept->rowCount() : 0;
}

// The controller: a click that opens the department, the store's rows shown, then the server's.
bool ThroughController(Times& times)
{
    if (g_tree->isExpanded(g_dept)) {
        g_controller->_onOrgItemClicked(g_dept); // closes it; opening loads it again
    }
    // Rows left from the last opening would satisfy the wait below at once, so they go first,
    // before the clock starts.
    g_tree->GetModel()->itemFromIndex(g_dept)->removeRows(0, ShownUsers());
    const auto start = std::chrono::steady_clock::now();
    g_controller->_onOrgItemClicked(g_dept);
    if (!WaitUntil([] { return ShownUsers() == kUsers; })) {
        return false;
    }
    // repaint() paints before it returns, so the time taken next includes the drawing; update()
    // would only schedule it.
    g_tree->viewport()->repaint();
    times.localMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The row count alone cannot show that the server's answer has come, since the store's rows
    // already number the same. No pending request marks the end, and the count is then checked
    // again.
    if (!WaitUntil([] { return g_controller->PendingRequests() == 0; }) || ShownUsers() != kUsers) {
        return false;
    }
    g_tree->viewport()->repaint();
    times.serverMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return true;
}

// Each iteration runs both, in turn first, timed by the one measured.
void Paired(benchmark::State& state, bool measureController, bool toServer)
{
    // The order flips each time: the first iteration runs the controller first, the second the
    // model. Neither side thus keeps the advantage of running after the other.
    bool controllerFirst = false;
    for (auto _ : state) {
        controllerFirst = !controllerFirst;
        for (const bool controller : {controllerFirst, !controllerFirst}) {
            Times times;
            if (!(controller ? ThroughController(times) : ModelAlone(times))) {
                state.SkipWithError(controller ? "the tree did not show the department" : "the model did not answer");
                return;
            }
            // Both sides run whichever is measured, so the two benchmarks see the same load; only
            // the chosen side's time is reported. SetIterationTime takes seconds, hence the
            // division.
            if (controller == measureController) {
                state.SetIterationTime((toServer ? times.serverMs : times.localMs) / 1e3);
            }
        }
    }
}

bool Prepare(velmo::net_test::SignedInEnterprise& server, const QString& root, std::string& why)
{
    // The generated organisation must be configured before SyncOrg, which fills the local store
    // from it.
    server.Control("/control/config", "{\"org_generated\":{\"users\":" + std::to_string(kUsers) +
                                          ",\"depts\":" + std::to_string(kDepts) + "}}");
    const QString dbDir = root + QStringLiteral("/db");
    QDir().mkpath(dbDir);
    g_context = std::make_shared<BenchContext>();
    g_context->org = std::make_shared<COrgDataMgr>();
    g_context->org->Init(dbDir, kPassword, 1);
    if (g_context->org->SyncOrg() != COrgDataMgr::kSyncSucceeded) {
        why = "the organisation did not sync";
        return false;
    }
    // Server expansions of one department are throttled: each query sees a clock 1 s later.
    g_context->org->SetClock([] {
        static qint64 now = 0;
        return now += 1000;
    });
    SetModelContext(g_context);
    g_model = model_tasks::MakeSharedQObject<COrgModel>();
    // Waits that the model makes through this hook return at once and add nothing to the times.
    g_model->SetSleep([](int) {});
    g_model->Init();
    // The model takes the data managers of a sign-in.
    emit CModelHub::Instance()->onLoginSucc(kOwnGid);
    QCoreApplication::processEvents();

    g_tree = std::make_unique<COrgTreeView>();
    g_tree->resize(280, 700);
    // The tree has to be visible, because repaint() does nothing on a hidden widget.
    g_tree->show();
    g_controller = std::make_shared<COrgController>();
    COrgController::Hooks hooks;
    hooks.orgId = [] { return kOrgId; };
    hooks.nameDisplayMode = [] { return 2; };
    hooks.userAvatar = [](qint64) { return QStringLiteral(":/common_res/200_001.png"); };
    // Answers with an empty list within the call, so opening the tree waits for nothing here.
    hooks.rcaList = [](auto answer) { answer({}); };
    g_controller->SetHooks(hooks);
    g_controller->Init(g_tree.get(), COrgController::Models{g_model, nullptr, nullptr});
    // The own enterprise, then its top department, then the department of every user.
    g_controller->_onUIOrgTabClick();
    COrgItemModel* model = g_tree->GetModel();
    const QModelIndex header = model->index(0, 0);
    // Rows are required as well as an empty request count, as the count alone could be zero with
    // nothing opened.
    if (!WaitUntil([&] { return g_controller->PendingRequests() == 0 && model->rowCount(header) > 0; })) {
        why = "the own enterprise did not open";
        return false;
    }
    const QModelIndex top = model->index(0, 0, header);
    g_controller->_onOrgItemClicked(top);
    if (!WaitUntil([&] { return g_controller->PendingRequests() == 0 && model->rowCount(top) > 0; })) {
        why = "the top department did not open";
        return false;
    }
    // The department is found by its id, so its position among the rows does not matter.
    for (int i = 0; i < model->rowCount(top); ++i) {
        const QModelIndex row = model->index(i, 0, top);
        if (row.data(OrgItemRole::OrgDataRole).value<COrgItemData>().deptId == kDept) {
            g_dept = QPersistentModelIndex(row);
        }
    }
    if (!g_dept.isValid()) {
        why = "no department of every user";
        return false;
    }
    // A trial of both paths before measuring: a setup that cannot deliver the users fails here
    // with a reason, and the very first load stays out of the results.
    Times first;
    if (!ThroughController(first)) {
        why = "the department did not open through the controller: " + std::to_string(ShownUsers()) + " rows, " +
              std::to_string(g_controller->PendingRequests()) + " requests awaited";
        return false;
    }
    if (!ModelAlone(first)) {
        why = "the model did not answer with the department's users";
        return false;
    }
    std::printf("department of %d users: first open %.0f ms to the store's rows, %.0f ms to the server's\n",
                ShownUsers(), first.localMs, first.serverMs);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    RegisterOrgItemMetaTypes();
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("user"));
    ClientUtils::SetDbPassword(kPassword);
    ClientUtils::SetAppContext(std::make_shared<BenchAppContext>(root));

    velmo::net_test::SignedInEnterprise server;
    std::string why;
    // Prepare runs only if the server started; whichever fails leaves its reason in why.
    if (!server.Start(why) || !Prepare(server, root, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::fflush(stderr);
        // _Exit runs no destructors, so the server and the temporary directory are cleaned up by
        // hand first.
        server.Stop();
        dir.remove();
        std::_Exit(1);
    }
    for (const bool toServer : {false, true}) {
        for (const bool controller : {true, false}) {
            const std::string name = std::string(controller ? "controller/" : "model/") +
                                     (toServer ? "to_server_rows" : "to_store_rows");
            // The fixed iteration count and manual timing become part of the reported name, for
            // example controller/to_store_rows/iterations:5/manual_time. The ratio lookup below
            // spells out that suffix and must change with them.
            benchmark::RegisterBenchmark(name.c_str(), Paired, controller, toServer)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(5);
        }
    }
    const int result = RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        for (const char* stage : {"to_store_rows", "to_server_rows"}) {
            reporter.PrintRatio(std::string("controller/") + stage + "/iterations:5/manual_time",
                                std::string("model/") + stage + "/iterations:5/manual_time", kRatioLimit);
        }
    });
    // The same manual cleanup as on failure. Leaving through _Exit also skips destroying the
    // global tree, controller and model, and stdout is flushed first so that the report is not
    // lost.
    server.Stop();
    dir.remove();
    std::fflush(stdout);
    std::_Exit(result);
}
