#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zr_gen {
class LogQueue;
}

namespace zr {

// The process-wide holder of the host's log queue. Empty until the API is created; lines logged
// before that are dropped. Lives until the process ends.
// Any thread.
class LogQueueHolder final {
public:
    static LogQueueHolder* GetInstance();

    // Replaces (and releases) any earlier queue; an empty pointer clears it.
    void SetLogQueue(std::shared_ptr<zr_gen::LogQueue> queue);
    [[nodiscard]] std::shared_ptr<zr_gen::LogQueue> GetLogQueue() const;
    // Hands the line to the held queue; does nothing without one.
    void Log(int32_t level, const std::string& text);
    // Stops the held queue; does nothing without one.
    void Stop();

private:
    LogQueueHolder() = default;

    // Read and written through std::atomic_load/atomic_store: a queue may be replaced while
    // other threads log.
    std::shared_ptr<zr_gen::LogQueue> m_queue;
};

} // namespace zr
