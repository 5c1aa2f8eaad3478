#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace zr {

class CUrlHandle;

// Reuses the easy handles of finished requests, with the connections libcurl keeps open in them.
// A handle idle for five minutes or more is dropped instead of reused; the oldest idle handle is
// taken first. Any thread.
class CUrlHandlePool final {
public:
    // Milliseconds since 1970.
    using Clock = std::function<int64_t()>;
    static constexpr int64_t kMaxIdleMs = 300000;

    // The process-wide pool, made on first use and kept until the process ends.
    static std::shared_ptr<CUrlHandlePool> Instance();

    // A pool of its own (tests pass a clock they control).
    explicit CUrlHandlePool(Clock clock);

    // Never null; a fresh handle when none idle is young enough.
    [[nodiscard]] std::shared_ptr<CUrlHandle> GetHandle();
    // Clears the handle's header list, form and options and keeps it for the next request.
    void ReturnHandle(std::shared_ptr<CUrlHandle> handle);
    // Drops every idle handle (the network changed: their connections are stale).
    void Reset();
    [[nodiscard]] std::size_t IdleCount() const;

private:
    const Clock m_clock;
    mutable std::recursive_mutex m_mutex;
    std::deque<std::pair<std::shared_ptr<CUrlHandle>, int64_t>> m_idle;
};

} // namespace zr
