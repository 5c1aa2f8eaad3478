/*
 * Implements the platform on which the tests run the core library. Tasks posted from any thread
 * land in a map ordered by due time, and leave it only when the test thread calls one of the run
 * methods, which take a task under the lock and execute it after releasing the lock. Log lines are
 * collected under a mutex of their own, so tests can search them while other threads write.
 * InstallTestPlatform ties the parts together once per process and must run before a test uses the
 * network service's handlers with this loop.
 */
#include "test_platform.h"

#include "core/log_queue_holder.h"
#include "core/network_service.h"
#include "core/platform_holder.h"
#include "zr_gen/async_task.h"
#include "zr_gen/guid_gen.h"
#include "zr_gen/thread_factory.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace zrtest {

namespace {

// How often RunUntil looks at state that other threads change without posting.
constexpr auto kPollSlice = std::chrono::milliseconds(5);

class CountingGuidGen final : public zr_gen::GuidGen {
public:
    // Braced 38-character texts, like the client's GUIDs.
    std::string CreateGuid() override
    {
        // 38 characters and the terminating zero; the first text made ends in 000000000001.
        char text[39];
        std::snprintf(text, sizeof(text), "{00000000-0000-0000-0000-%012llu}",
                      static_cast<unsigned long long>(++m_next));
        return text;
    }

private:
    std::atomic<uint64_t> m_next{0};
};

class DetachedThreadFactory final : public zr_gen::ThreadFactory {
public:
    void StartThread(const std::shared_ptr<zr_gen::AsyncTask>& task) override
    {
        // The lambda holds its own shared_ptr, so the task outlives the caller's reference until
        // the detached thread has finished with it.
        std::thread([task] { task->GetFunction()(); }).detach();
    }
};

} // namespace

void ManualMainLoop::Post(const std::shared_ptr<zr_gen::AsyncTask>& task)
{
    PostDelayed(task, 0);
}

void ManualMainLoop::PostDelayed(const std::shared_ptr<zr_gen::AsyncTask>& task, int32_t delayMs)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The sequence number keeps keys unique: two tasks due at the same instant would otherwise
        // collide, and emplace would drop the second.
        m_tasks.emplace(std::make_pair(Clock::now() + std::chrono::milliseconds(delayMs), m_sequence++), task);
    }
    m_posted.notify_all();
}

// Expects the lock to be held and returns with it held; only the wait releases it for a while,
// which lets other threads post.
std::shared_ptr<zr_gen::AsyncTask> ManualMainLoop::_TakeDue(std::unique_lock<std::mutex>& lock,
                                                            Clock::time_point until)
{
    for (;;) {
        const auto now = Clock::now();
        // Checked before the time limit, so a limit that has already passed still yields a task
        // that is due. RunOne(0) depends on this.
        if (!m_tasks.empty() && m_tasks.begin()->first.first <= now) {
            auto task = m_tasks.begin()->second;
            m_tasks.erase(m_tasks.begin());
            return task;
        }
        if (now >= until) {
            return nullptr;
        }
        auto wakeAt = until;
        if (!m_tasks.empty()) {
            wakeAt = std::min(wakeAt, m_tasks.begin()->first.first);
        }
        // A newly posted task may be due before the one waited for, so each wake-up goes round the
        // loop and looks at the map again.
        m_posted.wait_until(lock, wakeAt);
    }
}

bool ManualMainLoop::RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        const auto now = Clock::now();
        if (now >= deadline) {
            // One last look, because another thread may have changed the state since the loop
            // condition was evaluated.
            return done();
        }
        std::shared_ptr<zr_gen::AsyncTask> task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // With 15000 ms left the wait ends after 5 ms, with 2 ms left after 2 ms; then done()
            // is asked again even if nothing was posted.
            task = _TakeDue(lock, std::min(deadline, now + kPollSlice));
        }
        if (task) {
            // Runs with the mutex free, so the task may itself post to this loop without a
            // deadlock.
            task->GetFunction()();
        }
    }
    return true;
}

bool ManualMainLoop::RunOne(int timeoutMs)
{
    std::shared_ptr<zr_gen::AsyncTask> task;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        task = _TakeDue(lock, Clock::now() + std::chrono::milliseconds(timeoutMs));
    }
    if (!task) {
        return false;
    }
    task->GetFunction()();
    return true;
}

bool ManualMainLoop::WaitForPending(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_posted.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return !m_tasks.empty() && m_tasks.begin()->first.first <= Clock::now();
    });
}

void ManualMainLoop::RunPending()
{
    // Tasks that the running ones post are included if they are due by the time the loop comes
    // round again.
    while (RunOne(0)) {
    }
}

void CapturingLogQueue::Log(int32_t level, const std::string& text)
{
    // Read once, at the first call; it is the variable's presence that counts, not its value.
    static const bool echo = std::getenv("VELMO_TEST_LOG") != nullptr;
    if (echo) {
        std::fprintf(stderr, "[%d] %s\n", level, text.c_str());
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(text);
}

bool CapturingLogQueue::Contains(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& line : m_lines) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> CapturingLogQueue::Lines()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

void CapturingLogQueue::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}

TestPlatform::TestPlatform()
    : m_mainLoop(std::make_shared<ManualMainLoop>()),
      m_log(std::make_shared<CapturingLogQueue>()),
      m_guids(std::make_shared<CountingGuidGen>()),
      m_threads(std::make_shared<DetachedThreadFactory>())
{
}

TestPlatform& InstallTestPlatform()
{
    // Initialisation of a local static runs once even when several threads arrive together, so
    // there is one platform and one Start.
    static TestPlatform* const platform = [] {
        auto made = std::make_shared<TestPlatform>();
        // The log queue and the platform are set before the service starts, so both are in place
        // for whatever its start needs.
        zr::LogQueueHolder::GetInstance()->SetLogQueue(made->GetLogQueue());
        zr::PlatformHolder::GetInstance()->SetPlatform(made);
        zr::NetworkService::Instance()->Start();
        return made.get();
    }();
    return *platform;
}

} // namespace zrtest
