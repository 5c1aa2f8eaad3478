// The caller's cost of one log statement, paired with a bare std::ostringstream that formats the
// same message in the same run. Target: at most twice the baseline.
#include "core/log_message.h"
#include "core/log_queue_holder.h"
#include "platform/log_queue.h"
#include "ratio_reporter.h"

#include <QTemporaryDir>

#include <sstream>
#include <string>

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

// A burst of statements while the writer runs beside them, never paused: the caller pays for
// whatever the writer's work and its backlog cost it. What is left is drained after the clock.
void BM_LogStatement(benchmark::State& state)
{
    QTemporaryDir dir;
    auto queue = std::make_shared<CLogQueue>(dir.path() + "/");
    zr::LogQueueHolder::GetInstance()->SetLogQueue(queue);
    for (auto _ : state) {
        ZLOG_INFO << "login result:" << 0 << " gid:" << kGid << " server:" << kHost << " port:" << 443;
    }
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
BENCHMARK(BM_LogStatementWithoutQueue)->Iterations(kIterations);

} // namespace

int main(int argc, char** argv)
{
    return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.PrintRatio("BM_LogStatement/iterations:200000", "BM_OstringstreamBaseline/iterations:200000", 2.0);
        reporter.PrintRatio("BM_LogStatementWithoutQueue/iterations:200000",
                            "BM_OstringstreamBaseline/iterations:200000", 0);
    });
}
