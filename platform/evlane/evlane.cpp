/*
 * All registrations live in one vector, in the order they were added, guarded by m_mutex. Firing
 * copies the entries of the event's type under the lock and calls them after releasing it.
 */
#include "evlane.h"

#include <algorithm>

Evlane* Evlane::GetInstance()
{
    static Evlane bus;
    return &bus;
}

Evlane::Registration Evlane::_add(std::type_index type, void* handler, Call call)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Registration id = m_next++;
    m_entries.push_back({id, type, handler, call});
    return id;
}

void Evlane::RemoveHandler(Registration registration)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [registration](const Entry& e) { return e.id == registration; }),
                    m_entries.end());
}

void Evlane::_fire(std::type_index type, EvlaneEvent& event)
{
    // A snapshot: a handler added during this event misses it, and one removed meanwhile can still
    // be called from the copy.
    std::vector<Entry> targets;
    {
        // Handlers run unlocked, so one may add or remove handlers.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Entry& e : m_entries) {
            if (e.type == type) {
                targets.push_back(e);
            }
        }
    }
    for (const Entry& e : targets) {
        // Tested before the first handler too, so an event fired already cancelled reaches nobody.
        if (event.IsCancelled()) {
            break;
        }
        e.call(e.handler, event);
    }
}

std::size_t Evlane::HandlerCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}
