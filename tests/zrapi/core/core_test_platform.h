#pragma once

#include "zr_gen/log_queue.h"
#include "zr_gen/platform_api.h"
#include "zr_gen/serial_task_queue.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zr::test {

// Keeps every logged line so a test can look for one. Any thread.
class RecordingLogQueue final : public zr_gen::LogQueue {
public:
    void Log(int32_t level, const std::string& text) override;
    std::string GetLogFilePath() override { return {}; }
    void Stop() override {}

    [[nodiscard]] bool Contains(const std::string& part) const;
    void ClearLines();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// One worker thread per queue name, tasks in posting order, as the client's named queues.
// Any thread may post; WaitIdle returns once everything posted before it has run.
class ThreadedSerialQueue final : public zr_gen::SerialTaskQueue {
public:
    ~ThreadedSerialQueue() override;
    void Post(const std::string& queueName, const std::shared_ptr<zr_gen::AsyncTask>& task) override;
    void WaitIdle(const std::string& queueName);

private:
    struct Worker {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> tasks;
        bool stopping = false;
        std::thread thread;
    };
    Worker& _WorkerFor(const std::string& queueName);
    void _Enqueue(const std::string& queueName, std::function<void()> fn);

    std::mutex m_mutex;
    std::map<std::string, std::unique_ptr<Worker>> m_workers;
};

// The platform a core-library test installs: a storage folder, a CA file, the serial queues
// above and a recording log. Only those; the other getters return nothing.
class CoreTestPlatform final : public zr_gen::PlatformApi {
public:
    explicit CoreTestPlatform(std::string storageDir, std::string caPath = {});

    std::string GetStorageDir() override { return m_storageDir; }
    std::string GetCaBundlePath() override { return m_caPath; }
    std::string GetDataDir() override { return m_storageDir; }
    std::shared_ptr<zr_gen::MainLoop> GetMainLoop() override { return nullptr; }
    std::shared_ptr<zr_gen::TaskQueue> GetTaskQueue() override { return nullptr; }
    std::shared_ptr<zr_gen::SerialTaskQueue> GetSerialTaskQueue() override { return serialQueue; }
    std::shared_ptr<zr_gen::LogQueue> GetLogQueue() override { return log; }
    std::shared_ptr<zr_gen::GuidGen> GetGuidGen() override { return nullptr; }
    std::shared_ptr<zr_gen::ApiClient> GetApiClient() override { return nullptr; }
    std::shared_ptr<zr_gen::ThreadFactory> GetThreadFactory() override { return nullptr; }

    const std::shared_ptr<ThreadedSerialQueue> serialQueue = std::make_shared<ThreadedSerialQueue>();
    const std::shared_ptr<RecordingLogQueue> log = std::make_shared<RecordingLogQueue>();

private:
    std::string m_storageDir;
    std::string m_caPath;
};

// Installs a platform (and its log) into the core library's holders for one scope.
class ScopedPlatform final {
public:
    explicit ScopedPlatform(std::shared_ptr<CoreTestPlatform> platform);
    ~ScopedPlatform();
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;

    CoreTestPlatform& operator*() const { return *m_platform; }
    CoreTestPlatform* operator->() const { return m_platform.get(); }

private:
    std::shared_ptr<CoreTestPlatform> m_platform;
};

} // namespace zr::test
