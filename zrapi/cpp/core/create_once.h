#pragma once

#include <atomic>
#include <mutex>

namespace zr {

// Process-wide objects that are made on first use and never destroyed: a double-checked
// creation that publishes the new object with an atomic exchange.
// Any thread.
template <class T, class Make>
T* GetOrCreateOnce(std::atomic<T*>& slot, std::mutex& mutex, Make make)
{
    T* object = slot.load(std::memory_order_acquire);
    if (object) {
        return object;
    }
    std::lock_guard<std::mutex> lock(mutex);
    object = slot.load(std::memory_order_acquire);
    if (!object) {
        object = make();
        slot.exchange(object, std::memory_order_acq_rel);
    }
    return object;
}

} // namespace zr
