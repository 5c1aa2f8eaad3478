// Latency of a task posted to a named serial queue until it starts to run, paired with the bare
// hand-over of a closure to a waiting thread through a mutex and a condition variable.
#include "core/platform_holder.h"
#include "core/task.h"
#include "platform/platform.h"
#include "ratio_reporter.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the posted closure by spinning, so the poster's own wake-up is not measured.
template <class Post>
void MeasureHandOver(benchmark::State& state, Post post)
{
    for (auto _ : state) {
        std::atomic<bool> ran{false};
        Clock::time_point started;
        const Clock::time_point posted = Clock::now();
        post([&] {
            started = Clock::now();
            ran.store(true, std::memory_order_release);
        });
        while (!ran.load(std::memory_order_acquire)) {
            std::this_thread::yield();
        }
        state.SetIterationTime(std::chrono::duration<double>(started - posted).count());
    }
}

void BM_ConditionVariableBaseline(benchmark::State& state)
{
    std::mutex mutex;
    std::condition_variable wake;
    std::function<void()> pending;
    bool stop = false;
    std::thread worker([&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || pending; });
            if (stop) {
                return;
            }
            auto fn = std::move(pending);
            pending = nullptr;
            lock.unlock();
            fn();
            lock.lock();
        }
    });
    MeasureHandOver(state, [&](std::function<void()> fn) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            pending = std::move(fn);
        }
        wake.notify_one();
    });
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    wake.notify_one();
    worker.join();
}

void BM_SerialQueuePost(benchmark::State& state)
{
    zr::PlatformHolder::GetInstance()->SetPlatform(std::make_shared<CPlatform>());
    MeasureHandOver(state, [](std::function<void()> fn) { zr::PostSerialTask("bench_serial_queue", std::move(fn)); });
    zr::PlatformHolder::GetInstance()->SetPlatform(nullptr);
}

BENCHMARK(BM_ConditionVariableBaseline)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SerialQueuePost)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.PrintRatio("BM_SerialQueuePost/manual_time", "BM_ConditionVariableBaseline/manual_time", 0);
    });
}
