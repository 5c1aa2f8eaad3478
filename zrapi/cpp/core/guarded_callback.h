#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace zr {

template <class Signature>
class GuardedCallback;

// An event member of a logic object that one thread may bind or empty while another raises it.
// The function is swapped under a lock and called outside it, so a handler may empty or rebind
// the callback it is running in. A call that began before Reset may still be running when Reset
// returns; the receiver tells stale events apart by their source. Any thread.
template <class... Args>
class GuardedCallback<void(Args...)> final {
public:
    using Function = std::function<void(Args...)>;

    GuardedCallback() = default;
    GuardedCallback(const GuardedCallback&) = delete;
    GuardedCallback& operator=(const GuardedCallback&) = delete;

    GuardedCallback& operator=(Function function)
    {
        Set(std::move(function));
        return *this;
    }

    void Set(Function function)
    {
        auto bound = function ? std::make_shared<const Function>(std::move(function)) : nullptr;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_function.swap(bound);
    }

    void Reset() { Set(nullptr); }

    [[nodiscard]] bool IsSet() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_function != nullptr;
    }

    // Calls the bound function; false when none is bound.
    template <class... CallArgs>
    bool Call(CallArgs&&... args) const
    {
        std::shared_ptr<const Function> function;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            function = m_function;
        }
        if (!function) {
            return false;
        }
        (*function)(std::forward<CallArgs>(args)...);
        return true;
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const Function> m_function;
};

} // namespace zr
