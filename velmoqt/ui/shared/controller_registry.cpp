/*
 * Keeps one entry per slot and takes it through registering, making, starting and releasing.
 * Making and starting are separate passes, so a starter run by StartAll can already Get
 * controllers that start after it. The object pointer and the started flag make repeated calls
 * harmless.
 */
#include "controller_registry.h"

// A new slot must be added here and placed before WebWnd in the enum, which fixes the array's
// length; a place left unfilled would hold Login.
const std::array<ControllerSlot, kControllerSlotCount - 1> ControllerRegistry::kStartOrder = {
    ControllerSlot::Login,          ControllerSlot::MainWnd,      ControllerSlot::IM,
    ControllerSlot::RecentSess,     ControllerSlot::Org,          ControllerSlot::Notifaction,
    ControllerSlot::Tray,           ControllerSlot::MiniSess,     ControllerSlot::Workspace,
    ControllerSlot::Search,         ControllerSlot::AtUser,       ControllerSlot::Setting,
    ControllerSlot::InfoWnd,        ControllerSlot::BroadAndSysMsg, ControllerSlot::WebMeeting,
    ControllerSlot::CustomMenuOpt,
};

ControllerRegistry::~ControllerRegistry()
{
    ReleaseAll();
}

void ControllerRegistry::Register(ControllerSlot slot, Factory factory, Starter starter)
{
    Entry& entry = m_entries[static_cast<size_t>(slot)];
    entry.factory = std::move(factory);
    entry.starter = std::move(starter);
}

void ControllerRegistry::Start(ControllerSlot slot)
{
    Entry& entry = m_entries[static_cast<size_t>(slot)];
    if (entry.factory && !entry.object) {
        entry.object = entry.factory();
    }
    if (entry.object && entry.starter && !entry.started) {
        // Set before the starter runs, so a starter that comes back to Start or StartNext does not
        // start its controller twice.
        entry.started = true;
        entry.starter(entry.object.get());
    }
}

void ControllerRegistry::CreateAll()
{
    for (Entry& entry : m_entries) {
        if (entry.factory && !entry.object) {
            entry.object = entry.factory();
        }
    }
}

void ControllerRegistry::StartAll()
{
    while (StartNext()) {
    }
}

bool ControllerRegistry::StartNext()
{
    // Searches from the front each time, so a controller made between two calls still gets its
    // turn by this order.
    for (ControllerSlot slot : kStartOrder) {
        Entry& entry = m_entries[static_cast<size_t>(slot)];
        if (entry.object && entry.starter && !entry.started) {
            entry.started = true;
            entry.starter(entry.object.get());
            return true;
        }
    }
    return false;
}

void ControllerRegistry::ReleaseAll()
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        // Drops only the registry's reference; a caller still holding one keeps the controller
        // alive. Factories stay, so CreateAll can make new controllers.
        it->object.reset();
        it->started = false;
    }
}

QStringList ControllerRegistry::MadeClassNames() const
{
    QStringList names;
    for (const Entry& entry : m_entries) {
        if (entry.object) {
            names.append(QString::fromLatin1(entry.object->metaObject()->className()));
        }
    }
    return names;
}

std::shared_ptr<QObject> ControllerRegistry::Get(ControllerSlot slot) const
{
    return m_entries[static_cast<size_t>(slot)].object;
}
