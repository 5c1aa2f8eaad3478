#pragma once

#include <memory>
#include <string>

namespace zr_gen {

class ApiClient;
class GuidGen;
class LogQueue;
class MainLoop;
class SerialTaskQueue;
class TaskQueue;
class ThreadFactory;

// Everything the core library asks of its host. Each object getter returns the same object on
// every call. Any thread.
class PlatformApi {
public:
    virtual ~PlatformApi() = default;
    // The root below which the core library keeps its files (UTF-8).
    virtual std::string GetStorageDir() = 0;
    virtual std::string GetCaBundlePath() = 0;
    virtual std::string GetDataDir() = 0;
    virtual std::shared_ptr<MainLoop> GetMainLoop() = 0;
    virtual std::shared_ptr<TaskQueue> GetTaskQueue() = 0;
    virtual std::shared_ptr<SerialTaskQueue> GetSerialTaskQueue() = 0;
    virtual std::shared_ptr<LogQueue> GetLogQueue() = 0;
    virtual std::shared_ptr<GuidGen> GetGuidGen() = 0;
    virtual std::shared_ptr<ApiClient> GetApiClient() = 0;
    virtual std::shared_ptr<ThreadFactory> GetThreadFactory() = 0;
};

} // namespace zr_gen
