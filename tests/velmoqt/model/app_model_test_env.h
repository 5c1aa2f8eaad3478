#pragma once

// What the application model's tests share: the client's own platform with the log lines kept for
// checks (and, for a test server, its CA bundle), and a way to wait until the work posted so far
// to the main loop and to the queue "default" has run. Main thread.

#include "net_test_env.h"

#include "core/task.h"
#include "platform/platform.h"

#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace velmo::model_test {

class AppModelTestPlatform final : public zr_gen::PlatformApi {
public:
    explicit AppModelTestPlatform(std::string caBundle = {}) : m_caBundle(std::move(caBundle)) {}

    std::string GetStorageDir() override { return m_real->GetStorageDir(); }
    std::string GetCaBundlePath() override
    {
        std::lock_guard<std::mutex> lock(m_caMutex);
        return m_caBundle.empty() ? m_real->GetCaBundlePath() : m_caBundle;
    }
    // Another CA file from now on (a test makes the client refuse the servers).
    void SetCaBundle(std::string path)
    {
        std::lock_guard<std::mutex> lock(m_caMutex);
        m_caBundle = std::move(path);
    }
    std::string GetDataDir() override { return m_real->GetDataDir(); }
    std::shared_ptr<zr_gen::MainLoop> GetMainLoop() override { return m_real->GetMainLoop(); }
    std::shared_ptr<zr_gen::TaskQueue> GetTaskQueue() override { return m_real->GetTaskQueue(); }
    std::shared_ptr<zr_gen::SerialTaskQueue> GetSerialTaskQueue() override { return m_real->GetSerialTaskQueue(); }
    std::shared_ptr<zr_gen::LogQueue> GetLogQueue() override { return log; }
    std::shared_ptr<zr_gen::GuidGen> GetGuidGen() override { return m_real->GetGuidGen(); }
    std::shared_ptr<zr_gen::ApiClient> GetApiClient() override { return m_real->GetApiClient(); }
    std::shared_ptr<zr_gen::ThreadFactory> GetThreadFactory() override { return m_real->GetThreadFactory(); }

    const std::shared_ptr<net_test::LogCapture> log = std::make_shared<net_test::LogCapture>();

private:
    const std::shared_ptr<CPlatform> m_real = std::make_shared<CPlatform>();
    std::mutex m_caMutex;
    std::string m_caBundle;
};

// True once everything posted to the main loop, then to "default", then to the main loop again
// has run: a sign-in's work and the signals it queued for the main thread.
inline bool DrainLoginQueues(int timeoutMs = 10000)
{
    auto done = std::make_shared<std::atomic<int>>(0);
    zr::RunOnMainLoop([done] {
        zr::PostDefaultSerialTask([done] { zr::RunOnMainLoop([done] { *done = 1; }); });
    });
    return QTest::qWaitFor([done] { return done->load() == 1; }, timeoutMs);
}

} // namespace velmo::model_test
