#pragma once

#include "zr_gen/platform_api.h"

#include <mutex>

class CApiClient;
class CGuidGen;
class CLogQueue;
class CMainLoop;
class CSerialTaskQueue;
class CTaskQueue;
class CThreadFactory;

// The client's answer to the core library's platform interfaces. Each object is made on its
// first request (the log queue's creation starts the log writer) and the same one is returned
// ever after. Made once by the application model before the core library.
// Any thread.
class CPlatform final : public zr_gen::PlatformApi {
public:
    CPlatform();
    ~CPlatform() override;

    CPlatform(const CPlatform&) = delete;
    CPlatform& operator=(const CPlatform&) = delete;

    // The user's documents folder (UTF-8, no trailing "/"); empty when none is known.
    std::string GetStorageDir() override;
    // "ca-bundle.crt" in the program's folder.
    std::string GetCaBundlePath() override;
    // The same as GetStorageDir.
    std::string GetDataDir() override;
    std::shared_ptr<zr_gen::MainLoop> GetMainLoop() override;
    std::shared_ptr<zr_gen::TaskQueue> GetTaskQueue() override;
    std::shared_ptr<zr_gen::SerialTaskQueue> GetSerialTaskQueue() override;
    std::shared_ptr<zr_gen::LogQueue> GetLogQueue() override;
    std::shared_ptr<zr_gen::GuidGen> GetGuidGen() override;
    std::shared_ptr<zr_gen::ApiClient> GetApiClient() override;
    std::shared_ptr<zr_gen::ThreadFactory> GetThreadFactory() override;

    // The concrete main loop, for the application's shut-down (Quit).
    std::shared_ptr<CMainLoop> GetClientMainLoop();

private:
    template <class T>
    std::shared_ptr<T> _getOrCreate(std::shared_ptr<T>& slot);

    std::mutex m_mutex;
    std::shared_ptr<CMainLoop> m_mainLoop;
    std::shared_ptr<CTaskQueue> m_taskQueue;
    std::shared_ptr<CLogQueue> m_logQueue;
    std::shared_ptr<CGuidGen> m_guidGen;
    std::shared_ptr<CApiClient> m_apiClient;
    std::shared_ptr<CThreadFactory> m_threadFactory;
    std::shared_ptr<CSerialTaskQueue> m_serialTaskQueue;
};
