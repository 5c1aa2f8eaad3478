#pragma once

#include "core_test_platform.h"
#include "zr_gen/api_client.h"
#include "zr_gen/guid_gen.h"
#include "zr_gen/main_loop.h"
#include "zr_gen/task_queue.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zr::test {

// The Qt main thread as the core library's main loop: a test runs the loop (QTest::qWaitFor) to
// let posted work happen. Any thread may post.
class QtMainLoop final : public zr_gen::MainLoop {
public:
    void Post(const std::shared_ptr<zr_gen::AsyncTask>& task) override;
    void PostDelayed(const std::shared_ptr<zr_gen::AsyncTask>& task, int32_t delayMs) override;
};

// Runs every task on a thread of its own; the destructor joins them all.
class ThreadTaskQueue final : public zr_gen::TaskQueue {
public:
    ~ThreadTaskQueue() override;
    void Post(const std::shared_ptr<zr_gen::AsyncTask>& task) override;

private:
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
};

// Numbered braced GUIDs: "{00000000-0000-4000-8000-000000000001}", ...
class CountingGuidGen final : public zr_gen::GuidGen {
public:
    std::string CreateGuid() override;

private:
    std::atomic<uint64_t> m_next{1};
};

// The client as version 242.8.9 (code 24289).
class FixedApiClient final : public zr_gen::ApiClient {
public:
    std::string GetClientVersion() override { return "242.8.9"; }
    int32_t GetClientVersionCode() override { return 24289; }
    std::string GetOsVersion() override { return "linux"; }
    std::string GetLcid() override { return "en"; }
    std::string GetDeviceId() override { return "device-1"; }
    int32_t GetDeviceType() override { return 0; }
    std::string GetDeviceName() override { return "test-host"; }
    std::string GetLabelName() override { return {}; }
    std::string GetMacAddress() override { return "00:11:22:33:44:55"; }
    std::string GetClientOs() override { return "linux"; }
    std::string GetClientArch() override { return "x86_64"; }
};

// Everything the logic objects ask of the platform: storage folder, CA file, the Qt main loop,
// task threads, named serial queues, GUIDs, the client description and a recording log.
class ModelTestPlatform final : public zr_gen::PlatformApi {
public:
    explicit ModelTestPlatform(std::string storageDir, std::string caPath = {});

    std::string GetStorageDir() override { return m_storageDir; }
    std::string GetCaBundlePath() override { return m_caPath; }
    std::string GetDataDir() override { return m_storageDir; }
    std::shared_ptr<zr_gen::MainLoop> GetMainLoop() override { return mainLoop; }
    std::shared_ptr<zr_gen::TaskQueue> GetTaskQueue() override { return taskQueue; }
    std::shared_ptr<zr_gen::SerialTaskQueue> GetSerialTaskQueue() override { return serialQueue; }
    std::shared_ptr<zr_gen::LogQueue> GetLogQueue() override { return log; }
    std::shared_ptr<zr_gen::GuidGen> GetGuidGen() override { return guids; }
    std::shared_ptr<zr_gen::ApiClient> GetApiClient() override { return client; }
    std::shared_ptr<zr_gen::ThreadFactory> GetThreadFactory() override { return nullptr; }

    // Waits until the stores' queued writes are on disk.
    void WaitForStoreWrites() { serialQueue->WaitIdle("default"); }

    const std::shared_ptr<QtMainLoop> mainLoop = std::make_shared<QtMainLoop>();
    const std::shared_ptr<ThreadTaskQueue> taskQueue = std::make_shared<ThreadTaskQueue>();
    const std::shared_ptr<ThreadedSerialQueue> serialQueue = std::make_shared<ThreadedSerialQueue>();
    const std::shared_ptr<RecordingLogQueue> log = std::make_shared<RecordingLogQueue>();
    const std::shared_ptr<CountingGuidGen> guids = std::make_shared<CountingGuidGen>();
    const std::shared_ptr<FixedApiClient> client = std::make_shared<FixedApiClient>();

private:
    std::string m_storageDir;
    std::string m_caPath;
};

// Installs a model platform (and its log) into the core library's holders for one scope.
class ScopedModelPlatform final {
public:
    explicit ScopedModelPlatform(std::shared_ptr<ModelTestPlatform> platform);
    ~ScopedModelPlatform();
    ScopedModelPlatform(const ScopedModelPlatform&) = delete;
    ScopedModelPlatform& operator=(const ScopedModelPlatform&) = delete;

    ModelTestPlatform* operator->() const { return m_platform.get(); }
    ModelTestPlatform& operator*() const { return *m_platform; }

private:
    std::shared_ptr<ModelTestPlatform> m_platform;
};

} // namespace zr::test
