// The facade end to end over loopback against the fake server (tests/fakeserver/packet_server.py):
// sign-in to the first pushed message delivered, and 10,000 pushed messages through the facade's
// callback, against the server's own send rate into a client that only counts frames (the floor),
// measured in the same run.
#include "packet_server_process.h"
#include "ratio_reporter.h"
#include "tls_frame_counter.h"

#include "cli_platform.h"
#include "json_line_callback.h"

#include "core/memory_secret_store.h"
#include "core/network_service.h"
#include "model/api.h"
#include "model/fixed_servers.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kPushes = 10000;
// The control port reads lines of at most 64 KiB: the pushes go in batches.
constexpr int kPushesPerCommand = 400;
constexpr auto kTimeout = std::chrono::seconds(120);

// Counts events from any thread; one thread at a time waits for a total.
class EventCounter final {
public:
    void Add(int64_t n)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_count += n;
        if (m_count >= m_target) {
            m_reached.notify_all();
        }
    }
    bool WaitFor(int64_t total)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_target = total;
        const bool reached = m_reached.wait_for(lock, kTimeout, [&] { return m_count >= total; });
        m_target = LLONG_MAX;
        return reached;
    }
    int64_t Value()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_reached;
    int64_t m_count = 0;
    int64_t m_target = LLONG_MAX;
};

// What the benchmarks share: the server, and the facade on a main loop of its own thread.
struct Setup {
    PacketServerProcess server;
    std::shared_ptr<zrcli::CliPlatform> platform;
    std::shared_ptr<zr::Api> api;
    EventCounter logins;
    EventCounter messages;
};

Setup* g_setup = nullptr;

// The control commands that push count new messages.
std::vector<QJsonObject> NewMessages(int count)
{
    std::vector<QJsonObject> commands;
    QJsonArray pushes;
    for (int i = 1; i <= count; ++i) {
        pushes.append(QJsonObject{{"kind", "new_message"},
                                  {"payload", QJsonObject{{"session_id", "bench"}, {"session_ver", 1},
                                                          {"msg_id", QString::number(i)}}}});
        if (pushes.size() == kPushesPerCommand || i == count) {
            commands.push_back({{"op", "push"}, {"pushes", pushes}});
            pushes = QJsonArray();
        }
    }
    return commands;
}

// The facade is driven on its main loop, as the client does.
bool SignIn()
{
    const int64_t before = g_setup->logins.Value();
    g_setup->platform->mainLoop->Post([] { g_setup->api->LoginWithUserName("alice", 10001, "secret-1", false, false); });
    return g_setup->logins.WaitFor(before + 1);
}

bool Push(const std::vector<QJsonObject>& commands)
{
    for (const auto& command : commands) {
        const QJsonObject reply = g_setup->server.Call(command);
        if (!reply.value("ok").toBool()) {
            std::fprintf(stderr, "push failed: %s\n", reply.value("error").toString().toUtf8().constData());
            return false;
        }
    }
    return true;
}

void BM_SignInToFirstPush(benchmark::State& state)
{
    const auto one = NewMessages(1);
    for (auto _ : state) {
        const int64_t before = g_setup->messages.Value();
        if (!SignIn() || !Push(one) || !g_setup->messages.WaitFor(before + 1)) {
            state.SkipWithError("no sign-in or no message");
            break;
        }
    }
}
BENCHMARK(BM_SignInToFirstPush)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_ServerPushFloor(benchmark::State& state)
{
    const auto pushes = NewMessages(kPushes);
    EventCounter frames;
    TlsFrameCounter reader;
    const int accepted = g_setup->server.Call({{"op", "stats"}}).value("stats").toObject().value("packet")
                             .toObject().value("accepted").toInt();
    // The server pushes to its newest connection: this one, once accepted.
    if (!reader.Connect(g_setup->server.PacketPort(), g_setup->server.CaFile(), [&](int64_t n) { frames.Add(n); }) ||
        !g_setup->server.Call({{"op", "wait_connection"}, {"accepted", accepted + 1}}).value("ok").toBool()) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        const int64_t before = frames.Value();
        if (!Push(pushes) || !frames.WaitFor(before + kPushes)) {
            state.SkipWithError("pushes did not arrive");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPushes);
    reader.Close();
}
BENCHMARK(BM_ServerPushFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_FacadePushes(benchmark::State& state)
{
    const auto pushes = NewMessages(kPushes);
    if (!SignIn()) {
        state.SkipWithError("no sign-in");
        return;
    }
    for (auto _ : state) {
        const int64_t before = g_setup->messages.Value();
        if (!Push(pushes) || !g_setup->messages.WaitFor(before + kPushes)) {
            state.SkipWithError("messages did not arrive");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPushes);
}
BENCHMARK(BM_FacadePushes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void PrintRates(const RatioReporter& reporter)
{
    const char* facade = "BM_FacadePushes/iterations:5/real_time";
    const char* floor = "BM_ServerPushFloor/iterations:5/real_time";
    const double facadeNs = reporter.NsPerIteration(facade);
    const double floorNs = reporter.NsPerIteration(floor);
    if (facadeNs > 0 && floorNs > 0) {
        std::printf("pushed messages per second: facade %.0f, server floor %.0f\n", kPushes * 1e9 / facadeNs,
                    kPushes * 1e9 / floorNs);
    }
    reporter.PrintRatio(facade, floor, 0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Setup setup;
    g_setup = &setup;
    if (!setup.server.Start()) {
        return 1;
    }
    QTemporaryDir storage;
    zr::FixedServers::Set("zrmfront", "127.0.0.1", setup.server.PacketPort(), "https");
    setup.platform = std::make_shared<zrcli::CliPlatform>(storage.path().toStdString(), setup.server.CaFile(), "", false);
    auto callback = std::make_shared<zrcli::JsonLineCallback>(
        [&setup](const std::string& event) {
            if (event == "OnNewMessage") {
                setup.messages.Add(1);
            } else if (event == "OnLoginSucc") {
                setup.logins.Add(1);
            }
        },
        false);
    zr::Api::Parts parts;
    parts.secrets = std::make_shared<zr::MemorySecretStore>();
    setup.api = zr::Api::Create(setup.platform, callback, parts);
    std::thread mainLoop([&setup] { setup.platform->mainLoop->Run(); });

    const int result = RunWithRatios(argc, argv, PrintRates);

    setup.platform->mainLoop->Post([&setup] {
        setup.api->Disconnect();
        setup.platform->mainLoop->Quit();
    });
    mainLoop.join();
    setup.server.Stop();
    zr::NetworkService::Instance()->Stop();
    storage.remove();
    std::fflush(stdout);
    // The facade is a process-wide instance with threads that may still wait on the network, so the
    // process ends without teardown and the folders are removed above.
    std::_Exit(result);
}
