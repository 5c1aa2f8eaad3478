/*
 * Passes log lines and the stop request to whichever queue is held at that moment, through one
 * holder created on first use.
 */
#include "core/log_queue_holder.h"

#include "zr_gen/log_queue.h"
#include "core/create_once.h"

#include <atomic>
#include <mutex>

namespace zr {

namespace {
std::atomic<LogQueueHolder*> g_logQueueHolder{nullptr};
std::mutex g_logQueueHolderMutex;
} // namespace

LogQueueHolder* LogQueueHolder::GetInstance()
{
    return GetOrCreateOnce(g_logQueueHolder, g_logQueueHolderMutex, [] { return new LogQueueHolder(); });
}

void LogQueueHolder::SetLogQueue(std::shared_ptr<zr_gen::LogQueue> queue)
{
    std::atomic_store(&m_queue, std::move(queue));
}

std::shared_ptr<zr_gen::LogQueue> LogQueueHolder::GetLogQueue() const
{
    return std::atomic_load(&m_queue);
}

void LogQueueHolder::Log(int32_t level, const std::string& text)
{
    // The local shared_ptr keeps this queue alive until its Log returns, even when SetLogQueue
    // swaps it out meanwhile.
    if (auto queue = std::atomic_load(&m_queue)) {
        queue->Log(level, text);
    }
}

void LogQueueHolder::Stop()
{
    if (auto queue = std::atomic_load(&m_queue)) {
        queue->Stop();
    }
}

} // namespace zr
