/*
 * Counts deliveries by the epoch in which they passed the check, so that a swap can wait for the
 * older ones while new ones go on. Pass checks and counts under one lock, then delivers without
 * it. Swap advances the epoch and sleeps until _Leave has brought the older counts down to the
 * swapping thread's own.
 */
#include "model/event_gate.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zr {

namespace {

// The deliveries under way on this thread: (gate, epoch), innermost last.
thread_local std::vector<std::pair<const EventGate*, uint64_t>> t_deliveries;

} // namespace

bool EventGate::Pass(const std::function<bool()>& isCurrent, const std::function<void()>& deliver)
{
    uint64_t epoch = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!isCurrent()) {
            return false;
        }
        epoch = m_epoch;
        ++m_inFlight[epoch];
    }
    struct Leave {
        EventGate* gate;
        uint64_t epoch;
        ~Leave()
        {
            t_deliveries.pop_back();
            gate->_Leave(epoch);
        }
    };
    t_deliveries.emplace_back(this, epoch);
    const Leave leave{this, epoch};
    deliver();
    return true;
}

void EventGate::Swap(const std::function<void()>& swap)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    swap();
    const uint64_t before = m_epoch++;
    // The swapping thread's own deliveries cannot end while it waits here, so they are left out:
    // inside one delivery own is 1, and a pending count of 1 ends the wait.
    const auto own = std::count_if(t_deliveries.begin(), t_deliveries.end(),
                                   [this, before](const auto& entry) { return entry.first == this && entry.second <= before; });
    m_left.wait(lock, [this, before, own] {
        long pending = 0;
        for (auto it = m_inFlight.begin(); it != m_inFlight.end() && it->first <= before; ++it) {
            pending += it->second;
        }
        return pending <= own;
    });
}

void EventGate::_Leave(uint64_t epoch)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_inFlight.find(epoch);
        if (it != m_inFlight.end() && --it->second == 0) {
            m_inFlight.erase(it);
        }
    }
    m_left.notify_all();
}

} // namespace zr
