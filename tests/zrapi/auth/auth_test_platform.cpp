/*
 * Runs main-loop work on the test thread and installs the test platform for a scope. Tasks wait in
 * one map ordered by due time and then by posting order; RunUntil, RunPending and Advance take the
 * first due one under the mutex and call it with the mutex released, so a task may post further
 * work. Timeouts count real time even on a virtual clock, which only Advance moves.
 */
#include "auth_test_platform.h"

#include "core/log_queue_holder.h"
#include "core/network_service.h"
#include "core/platform_holder.h"
#include "zr_gen/async_task.h"

#include <chrono>
#include <thread>

namespace zrtest {

namespace {

// How often RunUntil looks at state that other threads change without posting.
constexpr int64_t kPollSliceMs = 5;

int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class DetachedThreadFactory final : public zr_gen::ThreadFactory {
public:
    void StartThread(const std::shared_ptr<zr_gen::AsyncTask>& task) override
    {
        // The lambda's copy of the pointer keeps the task alive, as nobody joins the thread and it
        // may outlast the factory.
        std::thread([task] { task->GetFunction()(); }).detach();
    }
};

} // namespace

StepMainLoop::StepMainLoop(bool virtualClock) : m_virtual(virtualClock), m_start(SteadyMs()) {}

void StepMainLoop::Post(const std::shared_ptr<zr_gen::AsyncTask>& task)
{
    PostDelayed(task, 0);
}

void StepMainLoop::PostDelayed(const std::shared_ptr<zr_gen::AsyncTask>& task, int32_t delayMs)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The sequence number keeps keys unique: two tasks due at 3000 get, say, {3000, 7} and
        // {3000, 8}, so both are kept and run in posting order.
        m_tasks.emplace(Key{_NowLocked() + delayMs, m_sequence++}, task);
    }
    m_posted.notify_all();
}

int64_t StepMainLoop::_NowLocked() const
{
    return m_virtual ? m_virtualNow : SteadyMs() - m_start;
}

int64_t StepMainLoop::NowMs()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return _NowLocked();
}

// The caller holds m_mutex. Null means nothing is due at now, even if later tasks wait.
std::shared_ptr<zr_gen::AsyncTask> StepMainLoop::_TakeDue(int64_t now)
{
    if (m_tasks.empty() || m_tasks.begin()->first.first > now) {
        return nullptr;
    }
    auto task = m_tasks.begin()->second;
    m_tasks.erase(m_tasks.begin());
    return task;
}

bool StepMainLoop::RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    const int64_t deadline = SteadyMs() + timeoutMs;
    // done() is asked once per turn: a caller may count on that (or throttle by it).
    while (!done()) {
        std::shared_ptr<zr_gen::AsyncTask> task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            task = _TakeDue(_NowLocked());
            if (!task) {
                const int64_t now = SteadyMs();
                if (now >= deadline) {
                    return false;
                }
                int64_t wait = std::min(kPollSliceMs, deadline - now);
                if (!m_virtual && !m_tasks.empty()) {
                    // On the real clock a task due in 2 ms cuts the 5 ms slice to 2, and one that
                    // fell due meanwhile gives 0 instead of a negative wait.
                    wait = std::max<int64_t>(0, std::min(wait, m_tasks.begin()->first.first - _NowLocked()));
                }
                m_posted.wait_for(lock, std::chrono::milliseconds(wait));
                continue;
            }
        }
        task->GetFunction()();
    }
    return true;
}

void StepMainLoop::RunPending()
{
    for (;;) {
        std::shared_ptr<zr_gen::AsyncTask> task;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            task = _TakeDue(_NowLocked());
        }
        if (!task) {
            return;
        }
        task->GetFunction()();
    }
}

void StepMainLoop::Advance(int64_t ms)
{
    int64_t target = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        target = m_virtualNow + ms;
    }
    for (;;) {
        RunPending();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_tasks.empty() || m_tasks.begin()->first.first > target) {
            m_virtualNow = target;
            break;
        }
        // From 0, Advance(5000) with a timer at 3000 stops at 3000 and runs it there; if that
        // posts a delay of 1000, it is due at 4000 and runs in the same call. The max keeps the
        // clock from stepping back for a task that is already due.
        m_virtualNow = std::max(m_virtualNow, m_tasks.begin()->first.first);
    }
    RunPending();
}

std::vector<int64_t> StepMainLoop::PendingDelays()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<int64_t> delays;
    for (const auto& entry : m_tasks) {
        delays.push_back(entry.first.first - _NowLocked());
    }
    return delays;
}

AuthTestPlatform::AuthTestPlatform(std::string storageDir, bool virtualClock, std::string caPath)
    : loop(std::make_shared<StepMainLoop>(virtualClock)),
      threads(std::make_shared<DetachedThreadFactory>()),
      m_storageDir(std::move(storageDir)),
      m_caPath(std::move(caPath))
{
}

ScopedAuthPlatform::ScopedAuthPlatform(std::shared_ptr<AuthTestPlatform> platform) : m_platform(std::move(platform))
{
    zr::LogQueueHolder::GetInstance()->SetLogQueue(m_platform->log);
    zr::PlatformHolder::GetInstance()->SetPlatform(m_platform);
    zr::NetworkService::Instance()->Start();
}

ScopedAuthPlatform::~ScopedAuthPlatform()
{
    // Lets what was queued on "default" so far finish while the platform is still installed; other
    // queues are not waited for.
    m_platform->serialQueue->WaitIdle("default");
    zr::PlatformHolder::GetInstance()->SetPlatform(nullptr);
    zr::LogQueueHolder::GetInstance()->SetLogQueue(nullptr);
}

} // namespace zrtest
