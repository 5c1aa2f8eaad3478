#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace zr {

// Lets the events of the current generation of logic objects through to the client, and lets a
// generation swap wait until the events already let through have been delivered: once Swap
// returns, no event of an older generation is being delivered or will be. Deliveries run without
// the gate's lock, so they may nest and may swap generations themselves; a swap made inside a
// delivery does not wait for the deliveries of its own thread.
// Any thread. A delivery must not wait for a thread that is swapping.
class EventGate final {
public:
    EventGate() = default;
    EventGate(const EventGate&) = delete;
    EventGate& operator=(const EventGate&) = delete;

    // Runs deliver when isCurrent (called under the gate's lock) holds; false when it did not.
    bool Pass(const std::function<bool()>& isCurrent, const std::function<void()>& deliver);
    // Runs swap under the gate's lock (it makes the older sources stale), then waits for the other
    // threads' deliveries that began before it.
    void Swap(const std::function<void()>& swap);

private:
    void _Leave(uint64_t epoch);

    std::mutex m_mutex;
    std::condition_variable m_left;
    uint64_t m_epoch = 0;
    // Deliveries under way, by the epoch in which they passed.
    std::map<uint64_t, int> m_inFlight;
};

} // namespace zr
