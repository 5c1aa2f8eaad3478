#pragma once

#include "zr_gen/log_queue.h"
#include "zr_gen/main_loop.h"
#include "zr_gen/platform_api.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zrtest {

// A main loop that runs only when the test thread asks it to, so a test decides when the core
// library's main-loop work happens. Posting is thread-safe.
class ManualMainLoop final : public zr_gen::MainLoop {
public:
    void Post(const std::shared_ptr<zr_gen::AsyncTask>& task) override;
    void PostDelayed(const std::shared_ptr<zr_gen::AsyncTask>& task, int32_t delayMs) override;

    // Runs due tasks on the calling thread until done() holds or timeoutMs passed; returns done().
    // Also notices state changed by other threads (checked at least every few milliseconds).
    bool RunUntil(const std::function<bool()>& done, int timeoutMs = 15000);
    // Waits up to timeoutMs for a due task and runs exactly that one; false when none came.
    bool RunOne(int timeoutMs = 15000);
    // Waits up to timeoutMs until a task is due, without running it.
    bool WaitForPending(int timeoutMs = 15000);
    // Runs every task that is due now.
    void RunPending();

private:
    using Clock = std::chrono::steady_clock;
    std::shared_ptr<zr_gen::AsyncTask> _TakeDue(std::unique_lock<std::mutex>& lock, Clock::time_point until);

    std::mutex m_mutex;
    std::condition_variable m_posted;
    // Ordered by due time, then by posting order.
    std::map<std::pair<Clock::time_point, uint64_t>, std::shared_ptr<zr_gen::AsyncTask>> m_tasks;
    uint64_t m_sequence = 0;
};

// Keeps every log line for the test to look at; VELMO_TEST_LOG=1 also echoes them to stderr.
class CapturingLogQueue final : public zr_gen::LogQueue {
public:
    void Log(int32_t level, const std::string& text) override;
    std::string GetLogFilePath() override { return {}; }
    void Stop() override {}

    [[nodiscard]] bool Contains(const std::string& text);
    [[nodiscard]] std::vector<std::string> Lines();
    void Clear();

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// The platform the core library's tests run on: the manual main loop, threads of their own for
// the factory, numbered GUIDs and the capturing log. Set once for the whole test program.
class TestPlatform final : public zr_gen::PlatformApi {
public:
    TestPlatform();

    std::string GetStorageDir() override { return {}; }
    std::string GetCaBundlePath() override { return {}; }
    std::string GetDataDir() override { return {}; }
    std::shared_ptr<zr_gen::MainLoop> GetMainLoop() override { return m_mainLoop; }
    std::shared_ptr<zr_gen::TaskQueue> GetTaskQueue() override { return nullptr; }
    std::shared_ptr<zr_gen::SerialTaskQueue> GetSerialTaskQueue() override { return nullptr; }
    std::shared_ptr<zr_gen::LogQueue> GetLogQueue() override { return m_log; }
    std::shared_ptr<zr_gen::GuidGen> GetGuidGen() override { return m_guids; }
    std::shared_ptr<zr_gen::ApiClient> GetApiClient() override { return nullptr; }
    std::shared_ptr<zr_gen::ThreadFactory> GetThreadFactory() override { return m_threads; }

    ManualMainLoop& Loop() { return *m_mainLoop; }
    CapturingLogQueue& Log() { return *m_log; }

private:
    std::shared_ptr<ManualMainLoop> m_mainLoop;
    std::shared_ptr<CapturingLogQueue> m_log;
    std::shared_ptr<zr_gen::GuidGen> m_guids;
    std::shared_ptr<zr_gen::ThreadFactory> m_threads;
};

// Installs the test platform and its log queue for the process (once) and starts the network
// service on it. Returns the same platform on every call.
TestPlatform& InstallTestPlatform();

} // namespace zrtest
