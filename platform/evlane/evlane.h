#pragma once

// A process-wide event bus: a handler registers for one event type and receives every event of
// that type fired by anyone, on the firing thread, in registration order. Any thread; a handler
// must stay alive until it is removed.

#include <cstdint>
#include <mutex>
#include <typeindex>
#include <vector>

class EvlaneEvent {
public:
    virtual ~EvlaneEvent() = default;
    [[nodiscard]] bool IsCancelled() const { return m_cancelled; }
    void SetCancelled(bool cancelled) { m_cancelled = cancelled; }

private:
    bool m_cancelled = false;
};

template <typename Event>
class EvlaneHandler {
public:
    virtual ~EvlaneHandler() = default;
    virtual void onEvent(Event& event) = 0;
};

class Evlane final {
public:
    using Registration = std::uint64_t;

    static Evlane* GetInstance();

    template <typename Event>
    Registration AddHandler(EvlaneHandler<Event>* handler)
    {
        return _add(std::type_index(typeid(Event)), handler, [](void* h, EvlaneEvent& e) {
            static_cast<EvlaneHandler<Event>*>(h)->onEvent(static_cast<Event&>(e));
        });
    }
    void RemoveHandler(Registration registration);

    // Runs the handlers of the event's type; a handler that cancels the event stops the rest.
    template <typename Event>
    void FireEvent(Event& event)
    {
        _fire(std::type_index(typeid(Event)), event);
    }

    [[nodiscard]] std::size_t HandlerCount() const;

private:
    using Call = void (*)(void*, EvlaneEvent&);
    struct Entry {
        Registration id;
        std::type_index type;
        void* handler;
        Call call;
    };

    Registration _add(std::type_index type, void* handler, Call call);
    void _fire(std::type_index type, EvlaneEvent& event);

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    Registration m_next = 1;
};
