// 10,000 messages pushed by the fake server through the core library, CSessionModel's receive road
// and the session store, until the onNewMessage that carries the last one; against the core
// library alone delivering the same pushes to a callback that drops them (the floor), in the same
// run. The pushed messages are kept by the server before the pushes go out, as after bob's sends.
#include "model_hub.h"
#include "model_tasks.h"
#include "org_data_mgr.h"
#include "presence_forwarding_callback.h"
#include "bench_signed_in.h"
#include "ratio_reporter.h"
#include "session_data_mgr.h"
#include "session_model.h"
#include "signed_in_enterprise.h"
#include "sqlcipher_loader.h"
#include "user_folder.h"

#include "client_utils/app_context.h"
#include "client_utils/protected_fields.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

constexpr int kMessages = 10000;
// The packet server reads control lines of up to 64 KiB: the pushes go in slices.
constexpr int kPushesPerCommand = 400;
constexpr auto kTimeout = std::chrono::seconds(300);
const QString kSession = QStringLiteral("55-56");
constexpr qint64 kAlice = 55;
constexpr qint64 kBob = 56;

using velmo::bench::BenchContext;

// The highest message id any onNewMessage carried. Any thread.
class Newest final {
public:
    void Seen(qint64 id, size_t count)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_id = std::max(m_id, id);
        m_count += count;
        m_changed.notify_all();
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }
    bool WaitFor(qint64 id)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kTimeout, [&] { return m_id >= id; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_id = 0;
    size_t m_count = 0;
};

velmo::net_test::SignedInEnterprise* g_server = nullptr;
std::shared_ptr<velmo::model_test::PresenceForwardingCallback> g_forwarding;
std::shared_ptr<CSessionModel> g_model;
Newest g_newest;

// bob's messages kept by the server without pushes; their ids and the session's version.
bool Write(int count, std::vector<qint64>& ids, int& version)
{
    const QJsonObject body{{"sessionId", kSession}, {"sender", kBob}, {"count", count}, {"push", false}};
    const QJsonObject reply = g_server->Control("/control/enterprise/messages",
                                                QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
    ids.clear();
    for (const auto& id : reply.value("msgIds").toArray()) {
        ids.push_back(id.toVariant().toLongLong());
    }
    version = reply.value("version").toInt();
    return static_cast<int>(ids.size()) == count;
}

bool Push(const QString& session, const std::vector<qint64>& ids, int version)
{
    QJsonArray pushes;
    for (size_t i = 0; i < ids.size(); ++i) {
        pushes.append(QJsonObject{{"kind", "new_message"},
                                  {"payload", QJsonObject{{"session_id", session}, {"session_ver", version},
                                                          {"msg_id", QString::number(ids[i])}}}});
        if (pushes.size() == kPushesPerCommand || i + 1 == ids.size()) {
            if (!g_server->Packets({{"op", "push"}, {"pushes", pushes}}).value("ok").toBool()) {
                return false;
            }
            pushes = QJsonArray();
        }
    }
    return true;
}

void BM_CoreLibraryFloor(benchmark::State& state)
{
    // The same pushes, of another session: the callback drops them, so no message is needed.
    g_forwarding->SetSessionModel(nullptr);
    std::vector<qint64> ids;
    for (int i = 1; i <= kMessages; ++i) {
        ids.push_back(i);
    }
    for (auto _ : state) {
        const int before = g_server->EventCount("OnNewMessage");
        if (!Push(QStringLiteral("floor"), ids, 1) ||
            !g_server->WaitEvent("OnNewMessage", before + kMessages, std::chrono::duration_cast<std::chrono::seconds>(kTimeout))) {
            state.SkipWithError("pushes did not arrive");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_CoreLibraryFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SessionModelReceive(benchmark::State& state)
{
    g_forwarding->SetSessionModel(g_model);
    std::vector<qint64> ids;
    int version = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool written = Write(kMessages, ids, version);
        const size_t before = g_newest.Count();
        state.ResumeTiming();
        if (!written || !Push(kSession, ids, version)) {
            state.SkipWithError("messages not written or not pushed");
            break;
        }
        if (!g_newest.WaitFor(ids.back())) {
            state.SkipWithError("messages did not arrive");
            break;
        }
        if (g_newest.Count() - before != static_cast<size_t>(kMessages)) {
            state.SkipWithError("messages were lost or shown twice");
            break;
        }
    }
    g_forwarding->SetSessionModel(nullptr);
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_SessionModelReceive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void Report(const RatioReporter& reporter)
{
    const char* model = "BM_SessionModelReceive/iterations:3/real_time";
    const char* floor = "BM_CoreLibraryFloor/iterations:3/real_time";
    const double modelNs = reporter.NsPerIteration(model);
    const double floorNs = reporter.NsPerIteration(floor);
    if (modelNs > 0 && floorNs > 0) {
        std::printf("pushed messages per second: session model %.0f (target >= 3000), core library floor %.0f\n",
                    kMessages * 1e9 / modelNs, kMessages * 1e9 / floorNs);
    }
    reporter.PrintRatio(model, floor, 3.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    velmo::net_test::SetCallbackWrapper([](std::shared_ptr<zr_gen::ApiCallback> counting) {
        g_forwarding = std::make_shared<velmo::model_test::PresenceForwardingCallback>(std::move(counting));
        return std::static_pointer_cast<zr_gen::ApiCallback>(g_forwarding);
    });
    velmo::net_test::SignedInEnterprise server;
    QTemporaryDir dir;
    if (!velmo::bench::StartBenchEnterprise(server, dir)) {
        return 1;
    }
    g_server = &server;
    SessionDataMgrTiming timing;
    // The read position is flushed as in the client, on a timer beside the measured work.
    timing.runDelayed = [](std::function<void()> fn, int delayMs) {
        std::thread([fn = std::move(fn), delayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            fn();
        }).detach();
    };
    const auto context = velmo::bench::OpenBenchStores(dir, timing);
    if (!context) {
        return 1;
    }
    g_model = velmo::bench::SignInBenchModel(*context, kSession);
    QObject::connect(g_model.get(), &CSessionModel::onNewMessage, g_model.get(),
                     [](const QString&, const CMsgInfoList& msgs) {
                         if (!msgs.empty()) {
                             g_newest.Seen(static_cast<qint64>(msgs.back().msgId), msgs.size());
                         }
                     },
                     Qt::DirectConnection);
    QCoreApplication::processEvents();

    const int result = RunWithRatios(argc, argv, Report);
    context->session->Shutdown();
    server.Stop();
    dir.remove();
    std::fflush(stdout);
    // The facade and the model's workers may still be busy: the process ends without teardown,
    // so the folders are removed above.
    std::_Exit(result);
}
