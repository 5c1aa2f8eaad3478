/*
 * Keeps finished easy handles in a queue, each paired with the time it came back. ReturnHandle
 * cleans a handle and appends it, and GetHandle takes from the front, discarding expired ones
 * until it finds a usable one or makes a new one. The mutex guards the queue.
 */
#include "core/curl_handle_pool.h"

#include "core/curl_handle.h"

#include <chrono>

namespace zr {

namespace {

int64_t SystemClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

std::shared_ptr<CUrlHandlePool> CUrlHandlePool::Instance()
{
    static const auto pool = std::make_shared<CUrlHandlePool>(&SystemClockMs);
    return pool;
}

CUrlHandlePool::CUrlHandlePool(Clock clock) : m_clock(std::move(clock)) {}

std::shared_ptr<CUrlHandle> CUrlHandlePool::GetHandle()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int64_t now = m_clock();
    while (!m_idle.empty()) {
        auto [handle, returnedMs] = std::move(m_idle.front());
        // With the 300000 ms limit, a handle returned at 1000 is reused at 300999 but dropped at
        // 301000.
        m_idle.pop_front();
        // A return time in the future (clock set back) counts as recent.
        if (now - returnedMs < kMaxIdleMs) {
            return handle;
        }
        // Too old: dropped here, closing its connections.
    }
    return std::make_shared<CUrlHandle>();
}

void CUrlHandlePool::ReturnHandle(std::shared_ptr<CUrlHandle> handle)
{
    if (!handle) {
        return;
    }
    // Done before taking the lock; the caller must have stopped using the handle by now.
    handle->ResetForReuse();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_idle.emplace_back(std::move(handle), m_clock());
}

void CUrlHandlePool::Reset()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_idle.clear();
}

std::size_t CUrlHandlePool::IdleCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_idle.size();
}

} // namespace zr
