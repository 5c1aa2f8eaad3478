#pragma once

// The application's controllers by slot. Each slot is filled by a factory that the controller's
// own code registers; a slot without one stays empty, and whoever asks for it checks. The
// controllers are made in slot order and started in the start order below; the registry is
// their only owner and lets them go in reverse slot order. Main thread.

#include <QObject>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

enum class ControllerSlot {
    Login,
    IM,
    AtUser,
    MainWnd,
    RecentSess,
    Org,
    Setting,
    Notifaction,
    Tray,
    MiniSess,
    Workspace,
    Search,
    InfoWnd,
    BroadAndSysMsg,
    WebMeeting,
    CustomMenuOpt,
    WebWnd,
};
constexpr int kControllerSlotCount = static_cast<int>(ControllerSlot::WebWnd) + 1;

class ControllerRegistry final {
public:
    using Factory = std::function<std::shared_ptr<QObject>()>;
    using Starter = std::function<void(QObject* controller)>;

    // The order in which the made controllers are started; the web-window controller is made
    // but never started.
    static const std::array<ControllerSlot, kControllerSlotCount - 1> kStartOrder;

    ControllerRegistry() = default;
    ~ControllerRegistry();
    ControllerRegistry(const ControllerRegistry&) = delete;
    ControllerRegistry& operator=(const ControllerRegistry&) = delete;

    // Replaces the slot's factory and starter (before CreateAll).
    void Register(ControllerSlot slot, Factory factory, Starter starter = {});
    // Makes and starts one slot ahead of the others (once).
    void Start(ControllerSlot slot);
    void CreateAll();
    // Starts the made controllers not started yet, in the start order.
    void StartAll();
    // Starts the next of them; false when none is left.
    bool StartNext();
    // Lets go of the controllers, last slot first.
    void ReleaseAll();

    [[nodiscard]] std::shared_ptr<QObject> Get(ControllerSlot slot) const;
    // The class names of the controllers made, in slot order (for the log).
    [[nodiscard]] QStringList MadeClassNames() const;
    template <class T>
    [[nodiscard]] std::shared_ptr<T> Get(ControllerSlot slot) const
    {
        return std::dynamic_pointer_cast<T>(Get(slot));
    }

private:
    struct Entry {
        // own: each registration gives its own
        Factory factory;
        // own: each registration gives its own
        Starter starter;
        std::shared_ptr<QObject> object;
        bool started = false;
    };
    std::array<Entry, kControllerSlotCount> m_entries;
};
