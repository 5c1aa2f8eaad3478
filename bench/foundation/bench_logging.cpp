// The caller's cost of one log statement, paired with a bare std::ostringstream that formats the
// same message in the same run. Target: at most twice the baseline.
#include "core/log_message.h"
#include "core/log_queue_holder.h"
#include "platform/log_queue.h"
#include "ratio_reporter.h"

#include <QTemporaryDir>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Long enough a run for a steady figure, short enough that the queued lines stay small in memory.
constexpr benchmark::IterationCount kIterations = 200000;

const std::string kHost = "im.example.com";
constexpr int64_t kGid = 5000000001;

void BM_OstringstreamBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        std::ostringstream text;
        text << "login result:" << 0 << " gid:" << kGid << " server:" << kHost << " port:" << 443;
        benchmark::DoNotOptimize(text.str());
    }
}

// Every kDrainEvery statements the clock stops until the writer has caught up, as it does between
// the bursts of a running client; what is measured is then the caller's own work.
constexpr int kDrainEvery = 1000;

void WaitUntilTaken(CLogQueue& queue)
{
    while (queue.PendingLineCount() > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void BM_LogStatement(benchmark::State& state)
{
    QTemporaryDir dir;
    auto queue = std::make_shared<CLogQueue>(dir.path() + "/");
    zr::LogQueueHolder::GetInstance()->SetLogQueue(queue);
    int sinceDrain = 0;
    for (auto _ : state) {
        ZLOG_INFO << "login result:" << 0 << " gid:" << kGid << " server:" << kHost << " port:" << 443;
        if (++sinceDrain == kDrainEvery) {
            state.PauseTiming();
            WaitUntilTaken(*queue);
            sinceDrain = 0;
            state.ResumeTiming();
        }
    }
    zr::LogQueueHolder::GetInstance()->SetLogQueue(nullptr);
}

// One long burst that the writer cannot keep up with: the backlog grows in memory, and fresh
// memory is what the caller then pays for.
void BM_LogStatementBurst(benchmark::State& state)
{
    QTemporaryDir dir;
    auto queue = std::make_shared<CLogQueue>(dir.path() + "/");
    zr::LogQueueHolder::GetInstance()->SetLogQueue(queue);
    for (auto _ : state) {
        ZLOG_INFO << "login result:" << 0 << " gid:" << kGid << " server:" << kHost << " port:" << 443;
    }
    // Past the timed loop: the writer drains what is left while nothing is measured.
    zr::LogQueueHolder::GetInstance()->SetLogQueue(nullptr);
}

// The record alone, with no queue to hand the line to.
void BM_LogStatementWithoutQueue(benchmark::State& state)
{
    zr::LogQueueHolder::GetInstance()->SetLogQueue(nullptr);
    for (auto _ : state) {
        ZLOG_INFO << "login result:" << 0 << " gid:" << kGid << " server:" << kHost << " port:" << 443;
    }
}

BENCHMARK(BM_OstringstreamBaseline)->Iterations(kIterations);
BENCHMARK(BM_LogStatement)->Iterations(kIterations);
BENCHMARK(BM_LogStatementBurst)->Iterations(kIterations);
BENCHMARK(BM_LogStatementWithoutQueue)->Iterations(kIterations);

} // namespace

int main(int argc, char** argv)
{
    return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.PrintRatio("BM_LogStatement/iterations:200000", "BM_OstringstreamBaseline/iterations:200000", 2.0);
        reporter.PrintRatio("BM_LogStatementBurst/iterations:200000", "BM_OstringstreamBaseline/iterations:200000", 0);
        reporter.PrintRatio("BM_LogStatementWithoutQueue/iterations:200000",
                            "BM_OstringstreamBaseline/iterations:200000", 0);
    });
}
