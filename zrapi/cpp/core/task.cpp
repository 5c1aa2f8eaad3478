/*
 * Wraps closures as Tasks and hands them to the queue or loop that the current platform supplies
 * at the moment of the call. Closures for the main loop are wrapped once more so that they record
 * their thread, which is what IsOffMainLoop compares against.
 */
#include "core/task.h"

#include "core/platform_holder.h"
#include "zr_gen/main_loop.h"
#include "zr_gen/platform_api.h"
#include "zr_gen/serial_task_queue.h"
#include "zr_gen/task_queue.h"

#include <atomic>
#include <thread>

namespace zr {

namespace {
constexpr char kDefaultSerialQueue[] = "default";

// One of the platform's queues, or empty when no platform is set.
template <class Queue>
std::shared_ptr<Queue> PlatformQueue(std::shared_ptr<Queue> (zr_gen::PlatformApi::*getter)())
{
    // The local pointer keeps the platform alive during the getter call, even if another thread
    // clears the holder meanwhile.
    const auto platform = PlatformHolder::GetInstance()->GetPlatform();
    return platform ? ((*platform).*getter)() : nullptr;
}

// The thread the main loop's closures last ran on; none until the first has run.
std::atomic<std::thread::id> g_mainLoopThread{};

std::function<void()> NotingMainLoopThread(std::function<void()> fn)
{
    return [fn = std::move(fn)] {
        // Stored before fn runs, so that IsOffMainLoop called inside fn already answers false on
        // this thread.
        g_mainLoopThread.store(std::this_thread::get_id());
        fn();
    };
}

} // namespace

Task::Task(std::function<void()> fn) : m_fn(std::move(fn)) {}

std::function<void()> Task::GetFunction()
{
    // Returns a copy, so the task keeps its closure and can be asked again.
    return m_fn;
}

std::shared_ptr<Task> MakeTask(std::function<void()> fn)
{
    return std::make_shared<Task>(std::move(fn));
}

void PostTask(std::function<void()> fn)
{
    if (const auto queue = PlatformQueue(&zr_gen::PlatformApi::GetTaskQueue)) {
        queue->Post(MakeTask(std::move(fn)));
    }
}

void PostSerialTask(const std::string& queueName, std::function<void()> fn)
{
    if (const auto queue = PlatformQueue(&zr_gen::PlatformApi::GetSerialTaskQueue)) {
        queue->Post(queueName, MakeTask(std::move(fn)));
    }
}

void PostDefaultSerialTask(std::function<void()> fn)
{
    PostSerialTask(kDefaultSerialQueue, std::move(fn));
}

void RunOnMainLoop(std::function<void()> fn)
{
    if (const auto loop = GetMainLoop()) {
        loop->Post(MakeTask(NotingMainLoopThread(std::move(fn))));
    }
}

void RunOnMainLoopDelayed(std::function<void()> fn, int32_t delayMs)
{
    if (const auto loop = GetMainLoop()) {
        loop->PostDelayed(MakeTask(NotingMainLoopThread(std::move(fn))), delayMs);
    }
}

bool IsOffMainLoop()
{
    const std::thread::id mainLoop = g_mainLoopThread.load();
    // A default-constructed id stands for no thread, hence the first test: without it every thread
    // would count as off the loop until a closure has run.
    return mainLoop != std::thread::id() && mainLoop != std::this_thread::get_id();
}

std::shared_ptr<zr_gen::MainLoop> GetMainLoop()
{
    return PlatformQueue(&zr_gen::PlatformApi::GetMainLoop);
}

} // namespace zr
