// 1,000 messages sent through CSessionDataMgr against the same REST sends made directly through
// CSessionService (the floor), against the fake enterprise server in the same run. The manager's
// SendMessageW is the ratio with a target; the whole send road (unsent row, send, history, highest
// id, row removed) is printed beside it. Each runs five times, interleaved with the others: a single
// run of a few hundred ms showed the disk's and the machine's moods as much as the manager's cost.
#include "ratio_reporter.h"
#include "session_data_mgr.h"
#include "signed_in_enterprise.h"
#include "sqlcipher_loader.h"
#include "user_folder.h"

#include "client_utils/app_context.h"
#include "data/net/session_service.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

namespace {

constexpr int kMessages = 1000;
const QString kGroup = QStringLiteral("g-engineering");

velmo::net_test::SignedInEnterprise* g_server = nullptr;
std::shared_ptr<CSessionDataMgr> g_mgr;

CMsgInfo Message()
{
    CMsgInfo msg;
    msg.reqId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    msg.sessionId = kGroup;
    msg.sessType = 1;
    msg.sender = 55;
    msg.msgId = -1;
    msg.parentMsgId = 0;
    msg.content = QStringLiteral("{\"text\":\"bench\"}");
    return msg;
}

void BM_SessionServiceFloor(benchmark::State& state)
{
    CSessionService service;
    for (auto _ : state) {
        for (int i = 0; i < kMessages; ++i) {
            qint64 timex = 0;
            qint64 msgId = 0;
            ErrInfo error;
            if (!service.SendMsg(Message(), timex, msgId, error)) {
                state.SkipWithError("send failed");
                return;
            }
        }
    }
}
BENCHMARK(BM_SessionServiceFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_SessionDataMgrSend(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < kMessages; ++i) {
            qint64 timex = 0;
            qint64 msgId = 0;
            ErrInfo error;
            if (!g_mgr->SendMessageW(Message(), timex, msgId, error)) {
                state.SkipWithError("send failed");
                return;
            }
        }
    }
}
BENCHMARK(BM_SessionDataMgrSend)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_SessionDataMgrSendRoad(benchmark::State& state)
{
    for (auto _ : state) {
        auto last = std::make_shared<std::promise<void>>();
        auto finished = last->get_future();
        for (int i = 0; i < kMessages; ++i) {
            CSessionDataMgr::SendDone done;
            if (i == kMessages - 1) {
                done = [last](bool, const CMsgInfo&, const ErrInfo&) { last->set_value(); };
            }
            if (!g_mgr->PostSendMessage(Message(), done)) {
                state.SkipWithError("send not queued");
                return;
            }
        }
        finished.wait();
    }
}
BENCHMARK(BM_SessionDataMgrSendRoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void Report(const RatioReporter& reporter)
{
    const std::string suffix = "/iterations:1/real_time";
    reporter.PrintRatio("BM_SessionDataMgrSend" + suffix, "BM_SessionServiceFloor" + suffix, 1.2);
    reporter.PrintRatio("BM_SessionDataMgrSendRoad" + suffix, "BM_SessionServiceFloor" + suffix, 0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    velmo::net_test::SignedInEnterprise server;
    std::string why;
    if (!server.Start(why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    g_server = &server;
    QTemporaryDir dir;
    ClientUtils::SetAppContext(std::make_shared<velmo::datamgr_test::UserFolder>(dir.path()));
    g_mgr = std::make_shared<CSessionDataMgr>();
    SessionDataMgrTiming timing;
    // The read position is flushed as in the client, on a timer beside the measured work.
    timing.runDelayed = [](std::function<void()> fn, int delayMs) {
        std::thread([fn = std::move(fn), delayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            fn();
        }).detach();
    };
    if (!g_mgr->Init(55, dir.path() + QStringLiteral("/db"), QStringLiteral("bench-key"), timing)) {
        std::fprintf(stderr, "the session store did not open\n");
        return 1;
    }
    const int result = RunWithRatios(argc, argv, Report, kInterleavedRepetitions);
    g_mgr->Shutdown();
    server.Stop();
    dir.remove();  // _Exit runs no destructor
    std::fflush(stdout);
    std::_Exit(result);
}
