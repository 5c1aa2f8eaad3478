#pragma once

#include "zr_gen/api_client.h"
#include "zr_gen/guid_gen.h"
#include "zr_gen/log_queue.h"
#include "zr_gen/main_loop.h"
#include "zr_gen/platform_api.h"
#include "zr_gen/serial_task_queue.h"
#include "zr_gen/task_queue.h"
#include "zr_gen/thread_factory.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zrcli {

// The main loop of the tool: the thread that calls Run executes the posted closures in due order
// until Quit. Any thread may post.
class CliMainLoop final : public zr_gen::MainLoop {
public:
    void Post(const std::shared_ptr<zr_gen::AsyncTask>& task) override;
    void PostDelayed(const std::shared_ptr<zr_gen::AsyncTask>& task, int32_t delayMs) override;
    void Post(std::function<void()> fn, int32_t delayMs = 0);

    // Returns once Quit was called; what is still queued then is dropped.
    void Run();
    void Quit();

private:
    using Clock = std::chrono::steady_clock;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::multimap<std::pair<Clock::time_point, uint64_t>, std::function<void()>> m_tasks;
    uint64_t m_sequence = 0;
    bool m_quit = false;
};

// A fixed set of worker threads over one queue (the core library's queries block for the network).
// Any thread may post; Stop runs out the queue and joins the workers.
class CliTaskQueue final : public zr_gen::TaskQueue {
public:
    explicit CliTaskQueue(int workers);
    ~CliTaskQueue() override;
    void Post(const std::shared_ptr<zr_gen::AsyncTask>& task) override;
    void Stop();

private:
    void _Work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

// One worker (a CliTaskQueue of one) per queue name, made on first use.
class CliSerialTaskQueue final : public zr_gen::SerialTaskQueue {
public:
    void Post(const std::string& queueName, const std::shared_ptr<zr_gen::AsyncTask>& task) override;
    void Stop();

private:
    std::mutex m_mutex;
    std::map<std::string, std::unique_ptr<CliTaskQueue>> m_queues;
};

// Threads of their own, joined by Join.
class CliThreadFactory final : public zr_gen::ThreadFactory {
public:
    void StartThread(const std::shared_ptr<zr_gen::AsyncTask>& task) override;
    void Join();

private:
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
};

// Lines to a file when one is named, else nowhere; debug lines are kept only on request.
class CliLogQueue final : public zr_gen::LogQueue {
public:
    CliLogQueue(const std::string& path, bool debug);
    void Log(int32_t level, const std::string& text) override;
    std::string GetLogFilePath() override { return m_path; }
    void Stop() override;

private:
    std::mutex m_mutex;
    const std::string m_path;
    const bool m_debug;
    std::ofstream m_file;
};

class CliGuidGen final : public zr_gen::GuidGen {
public:
    std::string CreateGuid() override;
};

// The device as this tool describes it in its login requests.
class CliApiClient final : public zr_gen::ApiClient {
public:
    std::string GetClientVersion() override;
    int32_t GetClientVersionCode() override;
    std::string GetOsVersion() override { return "linux"; }
    std::string GetLcid() override { return "en"; }
    std::string GetDeviceId() override;
    int32_t GetDeviceType() override { return 0; }
    std::string GetDeviceName() override;
    std::string GetLabelName() override { return {}; }
    std::string GetMacAddress() override { return {}; }
    std::string GetClientOs() override { return "linux"; }
    std::string GetClientArch() override { return "x86_64"; }
};

// The platform of zrcli: plain C++, no Qt. Made once in main.
class CliPlatform final : public zr_gen::PlatformApi {
public:
    CliPlatform(std::string storageDir, std::string caPath, const std::string& logPath, bool debugLog);

    std::string GetStorageDir() override { return m_storageDir; }
    std::string GetCaBundlePath() override { return m_caPath; }
    std::string GetDataDir() override { return m_storageDir; }
    std::shared_ptr<zr_gen::MainLoop> GetMainLoop() override { return mainLoop; }
    std::shared_ptr<zr_gen::TaskQueue> GetTaskQueue() override { return taskQueue; }
    std::shared_ptr<zr_gen::SerialTaskQueue> GetSerialTaskQueue() override { return serialQueue; }
    std::shared_ptr<zr_gen::LogQueue> GetLogQueue() override { return log; }
    std::shared_ptr<zr_gen::GuidGen> GetGuidGen() override { return guids; }
    std::shared_ptr<zr_gen::ApiClient> GetApiClient() override { return client; }
    std::shared_ptr<zr_gen::ThreadFactory> GetThreadFactory() override { return threads; }

    // Lets the queues run out and joins every thread the platform made.
    void Stop();

    const std::shared_ptr<CliMainLoop> mainLoop = std::make_shared<CliMainLoop>();
    const std::shared_ptr<CliTaskQueue> taskQueue = std::make_shared<CliTaskQueue>(4);
    const std::shared_ptr<CliSerialTaskQueue> serialQueue = std::make_shared<CliSerialTaskQueue>();
    const std::shared_ptr<CliThreadFactory> threads = std::make_shared<CliThreadFactory>();
    const std::shared_ptr<CliLogQueue> log;
    const std::shared_ptr<CliGuidGen> guids = std::make_shared<CliGuidGen>();
    const std::shared_ptr<CliApiClient> client = std::make_shared<CliApiClient>();

private:
    const std::string m_storageDir;
    const std::string m_caPath;
};

} // namespace zrcli
