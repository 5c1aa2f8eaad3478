// Opening a one-to-one session that holds 100,000 messages: from CSessionModel::OpenSess through
// the chat controller to the end of CIMWnd::InitMsgList, against the session model alone answering
// the same open and the same first-page range (the floor), in the same run. Target: at most 2x the
// floor, and the window's share (InitMsgList of the first page) under 50 ms.
#include "model_hub.h"
#include "model_tasks.h"
#include "org_data_mgr.h"
#include "bench_signed_in.h"
#include "ratio_reporter.h"
#include "session_data_mgr.h"
#include "session_model.h"
#include "signed_in_enterprise.h"
#include "sqlcipher_loader.h"
#include "user_folder.h"

#include "ui/chat/controller/im_controller.h"
#include "ui/chat/im_wnd.h"

#include "client_utils/app_context.h"
#include "client_utils/session_id.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Measures one open at three depths: the model alone, the model with controller and window behind
// it, and the window's list filling by itself. main fills the session through the test server,
// signs the model in, shows the window and does one untimed open, then runs the benchmarks in the
// order they are registered. That order matters: the controller is created by the second benchmark
// and stays connected to the model from then on. g_firstPage carries the page from OpenAndPage to
// the window's benchmark.
constexpr int kMessages = 100000;
// kMessages has to be a multiple of this, since WriteMessages always asks for whole slices: 25,000
// messages would become 30,000.
constexpr int kWriteSlice = 10000;
const QString kSession = QStringLiteral("55-56");
constexpr qint64 kAlice = 55;
constexpr qint64 kBob = 56;

using velmo::bench::BenchContext;

velmo::net_test::SignedInEnterprise* g_server = nullptr;
std::shared_ptr<CSessionModel> g_model;
CIMWnd* g_wnd = nullptr;
std::shared_ptr<CIMController> g_ctrl;
CMsgInfoList g_firstPage;

using velmo::bench::Settle;
using velmo::bench::WaitUntil;

bool WriteMessages()
{
    for (int written = 0; written < kMessages; written += kWriteSlice) {
        const QJsonObject body{{"sessionId", kSession}, {"sender", kBob}, {"count", kWriteSlice}, {"push", false}};
        const QJsonObject reply = g_server->Control("/control/enterprise/messages",
                                                    QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
        // The server's list of new ids is the proof of a slice; a short or missing list stops the
        // writing, so no figure is taken on a smaller session.
        if (reply.value("msgIds").toArray().size() != kWriteSlice) {
            std::fprintf(stderr, "writing stopped after %d messages: %s\n", written,
                         QJsonDocument(reply).toJson(QJsonDocument::Compact).left(200).constData());
            return false;
        }
    }
    return true;
}

// The model's open, then the first page the controller would ask for; false on a time-out.
bool OpenAndPage()
{
    bool opened = false;
    CSessionInfo session;
    const QString reqId = ClientUtils::CreateUuid();
    auto connection = QObject::connect(g_model.get(), &CSessionModel::onOpenSessSucc, g_model.get(),
                                       [&](QString id, CSessionInfo info, IMShowInfo, CUserInfoList) {
                                           // Opens are told apart by request id, so the answer to
                                           // another open is ignored.
                                           if (id == reqId) {
                                               session = info;
                                               opened = true;
                                           }
                                       });
    g_model->OpenSess(reqId, kSession);
    const bool answered = WaitUntil([&] { return opened; });
    // The handler writes to locals of this call, so it is disconnected before any return, on a
    // time-out too.
    QObject::disconnect(connection);
    if (!answered) {
        return false;
    }
    double from = 0;
    double to = 0;
    // The range comes from the controller's own function, so the floor asks for the same first
    // page as the controller does. It needs the session info the open has just delivered.
    CIMController::FirstPageRange(session, from, to);
    SessMsgReq req;
    req.sessionId = kSession;
    req.from = from;
    req.to = to;
    req.floor = static_cast<double>(session.firstMsgId);
    bool paged = false;
    g_model->AsyncGetMsgInfoList(req, true).then([&](const std::vector<CMsgInfo>& page) {
        // Kept for BM_WindowInitMsgList; each call replaces the page of the call before.
        g_firstPage = page;
        paged = true;
    });
    return WaitUntil([&] { return paged; });
}

void BM_SessionModelFloor(benchmark::State& state)
{
    for (auto _ : state) {
        // Settle runs with the clock stopped here and in BM_ControllerOpen, so its time counts on
        // neither side.
        state.PauseTiming();
        Settle();
        state.ResumeTiming();
        if (!OpenAndPage()) {
            state.SkipWithError("the session did not open or its first page did not come");
            break;
        }
    }
}
BENCHMARK(BM_SessionModelFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The same open through the controller, until the window holds the first page.
void BM_ControllerOpen(benchmark::State& state)
{
    // Made only now: while the floor runs no controller answers the model's opens.
    if (!g_ctrl) {
        // The hook below outlives this block, but it refers to the window in main, which exists
        // until the process ends.
        CIMWnd& wnd = *g_wnd;
        g_ctrl = std::make_shared<CIMController>();
        CIMController::Hooks hooks;
        hooks.imWnd = [&wnd] { return &wnd; };
        g_ctrl->SetHooks(hooks);
        CIMController::Models models;
        models.session = g_model;
        g_ctrl->Init(models);
    }
    for (auto _ : state) {
        state.PauseTiming();
        Settle();
        // Without the reset, the page left by the iteration before could satisfy the wait below at
        // once, and nothing would be measured.
        g_wnd->ResetWnd();
        state.ResumeTiming();
        // The open goes to the model, as in the floor; the controller is reached through the
        // model's answer and fills the window from there.
        g_model->OpenSess(ClientUtils::CreateUuid(), kSession);
        // Both tests are needed: the list has to be loaded, and it has to belong to this session.
        if (!WaitUntil([] { return g_wnd->IsMsgListLoaded() && g_wnd->GetSessionId() == kSession; })) {
            state.SkipWithError("the window did not get the first page");
            break;
        }
    }
}
BENCHMARK(BM_ControllerOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The window's share: the first page into the window.
void BM_WindowInitMsgList(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied with the clock stopped, so only the filling is timed. The page is there even
        // when this benchmark runs alone, because main has called OpenAndPage.
        g_wnd->ClearMsgList();
        state.ResumeTiming();
        g_wnd->InitMsgList(g_firstPage);
    }
}
BENCHMARK(BM_WindowInitMsgList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void Report(const RatioReporter& reporter)
{
    // These names contain the iteration count and the real_time suffix, so they have to follow the
    // BENCHMARK lines above.
    const char* open = "BM_ControllerOpen/iterations:20/real_time";
    const char* floor = "BM_SessionModelFloor/iterations:20/real_time";
    const char* window = "BM_WindowInitMsgList/iterations:20/real_time";
    // Nanoseconds to milliseconds: 12,000,000 ns become 12 ms.
    const double windowMs = reporter.NsPerIteration(window) / 1e6;
    std::printf("opening a session of %d messages: controller %.2f ms, session model floor %.2f ms, window share "
                "%.2f ms (target < 50 ms), first page of %zu messages\n",
                kMessages, reporter.NsPerIteration(open) / 1e6, reporter.NsPerIteration(floor) / 1e6, windowMs,
                g_firstPage.size());
    reporter.PrintRatio(open, floor, 2.0);
    // This share has no floor, so 0 is passed for it and the limit is 50 ms rather than a ratio.
    PrintResult("im_controller_window_share", windowMs, 0, "ms", 50.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    velmo::net_test::SignedInEnterprise server;
    QTemporaryDir dir;
    // Set before WriteMessages, which reaches the server through this pointer.
    g_server = &server;
    const auto context = velmo::bench::StartBenchStores(server, dir);
    if (!context) {
        return 1;
    }
    if (!WriteMessages()) {
        std::fprintf(stderr, "the messages were not written\n");
        return 1;
    }
    g_model = velmo::bench::SignInBenchModel(*context, kSession);
    QCoreApplication::processEvents();

    CIMWnd wnd;
    wnd.resize(900, 700);
    wnd.show();
    g_wnd = &wnd;

    // Both sides start from the same warm store: the first open fetches the page from the server.
    if (!OpenAndPage()) {
        std::fprintf(stderr, "the session did not open\n");
        return 1;
    }
    // Repetitions stay at the default of 1: more would shuffle the benchmarks, and a floor run
    // after BM_ControllerOpen would have the controller answering its opens as well.
    const int result = RunWithRatios(argc, argv, Report);
    // The client's session is shut down before the server it talks to stops.
    context->session->Shutdown();
    server.Stop();
    dir.remove();
    std::fflush(stdout);
    // Ends the process without destructors, so the window, the model and the controller are not
    // torn down; dir is removed and the output flushed by hand for the same reason.
    std::_Exit(result);
}
