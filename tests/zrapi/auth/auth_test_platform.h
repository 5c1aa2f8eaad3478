#pragma once

#include "core_test_platform.h"
#include "model_test_platform.h"

#include "zr_gen/main_loop.h"
#include "zr_gen/platform_api.h"
#include "zr_gen/thread_factory.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zrtest {

// The core library's main loop in a test: the test thread runs it. On a virtual clock time
// moves only when the test advances it, so the 3-second relogin and 5-second heartbeat timers of
// a unit test run at once and in order; on the real clock delayed work falls due as it would.
// Posting is thread-safe.
class StepMainLoop final : public zr_gen::MainLoop {
public:
    explicit StepMainLoop(bool virtualClock);

    void Post(const std::shared_ptr<zr_gen::AsyncTask>& task) override;
    void PostDelayed(const std::shared_ptr<zr_gen::AsyncTask>& task, int32_t delayMs) override;

    // Milliseconds of this loop's clock (since its construction on the real clock).
    [[nodiscard]] int64_t NowMs();
    // Runs due work until done() holds or timeoutMs of real time passed; waits for work posted
    // by other threads meanwhile. Does not move a virtual clock.
    bool RunUntil(const std::function<bool()>& done, int timeoutMs = 15000);
    // Runs everything due now, including what that posts for now.
    void RunPending();
    // Virtual clock: moves it forward by ms, running the work that falls due on the way in order.
    void Advance(int64_t ms);
    // How far in the future each waiting task is due, soonest first.
    [[nodiscard]] std::vector<int64_t> PendingDelays();

private:
    using Key = std::pair<int64_t, uint64_t>;
    int64_t _NowLocked() const;
    std::shared_ptr<zr_gen::AsyncTask> _TakeDue(int64_t now);

    const bool m_virtual;
    const int64_t m_start;
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::map<Key, std::shared_ptr<zr_gen::AsyncTask>> m_tasks;
    uint64_t m_sequence = 0;
    int64_t m_virtualNow = 0;
};

// Everything the login and QR logic ask of the platform: a storage folder, the CA file, the step
// main loop, task threads, the named serial queues, GUIDs, the client description, a recording
// log and threads for the network service.
class AuthTestPlatform final : public zr_gen::PlatformApi {
public:
    AuthTestPlatform(std::string storageDir, bool virtualClock, std::string caPath = {});

    std::string GetStorageDir() override { return m_storageDir; }
    std::string GetCaBundlePath() override
    {
        std::lock_guard<std::mutex> lock(m_caMutex);
        return m_caPath;
    }
    // Another CA file from now on (a test trusts other servers).
    void SetCaBundlePath(std::string path)
    {
        std::lock_guard<std::mutex> lock(m_caMutex);
        m_caPath = std::move(path);
    }
    std::string GetDataDir() override { return m_storageDir; }
    std::shared_ptr<zr_gen::MainLoop> GetMainLoop() override { return loop; }
    std::shared_ptr<zr_gen::TaskQueue> GetTaskQueue() override { return taskQueue; }
    std::shared_ptr<zr_gen::SerialTaskQueue> GetSerialTaskQueue() override { return serialQueue; }
    std::shared_ptr<zr_gen::LogQueue> GetLogQueue() override { return log; }
    std::shared_ptr<zr_gen::GuidGen> GetGuidGen() override { return guids; }
    std::shared_ptr<zr_gen::ApiClient> GetApiClient() override { return client; }
    std::shared_ptr<zr_gen::ThreadFactory> GetThreadFactory() override { return threads; }

    const std::shared_ptr<StepMainLoop> loop;
    const std::shared_ptr<zr::test::ThreadTaskQueue> taskQueue = std::make_shared<zr::test::ThreadTaskQueue>();
    const std::shared_ptr<zr::test::ThreadedSerialQueue> serialQueue =
        std::make_shared<zr::test::ThreadedSerialQueue>();
    const std::shared_ptr<zr::test::RecordingLogQueue> log = std::make_shared<zr::test::RecordingLogQueue>();
    const std::shared_ptr<zr::test::CountingGuidGen> guids = std::make_shared<zr::test::CountingGuidGen>();
    const std::shared_ptr<zr::test::FixedApiClient> client = std::make_shared<zr::test::FixedApiClient>();
    const std::shared_ptr<zr_gen::ThreadFactory> threads;

private:
    std::string m_storageDir;
    std::mutex m_caMutex;
    std::string m_caPath;
};

// Installs the platform (and its log) for one scope; the network service is started once per
// program on the first platform installed.
class ScopedAuthPlatform final {
public:
    explicit ScopedAuthPlatform(std::shared_ptr<AuthTestPlatform> platform);
    ~ScopedAuthPlatform();
    ScopedAuthPlatform(const ScopedAuthPlatform&) = delete;
    ScopedAuthPlatform& operator=(const ScopedAuthPlatform&) = delete;

private:
    std::shared_ptr<AuthTestPlatform> m_platform;
};

} // namespace zrtest
