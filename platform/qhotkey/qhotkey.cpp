/*
 * Holds one hotkey's shortcut and registered flag and leaves the grabbing to the process-wide
 * registry, which knows the hotkey by its address.
 */
#include "qhotkey.h"

#include "x11_hotkey_registry.h"

QHotkey::QHotkey(QObject* parent) : QObject(parent) {}

QHotkey::~QHotkey()
{
    // The registry keeps this raw pointer as its key, so the entry must go before the object does.
    if (m_registered) {
        X11HotkeyRegistry::Instance().Unregister(this);
    }
}

QKeySequence QHotkey::shortcut() const
{
    return m_shortcut;
}

bool QHotkey::setShortcut(const QKeySequence& shortcut, bool autoRegister)
{
    const QKeySequence first = shortcut.isEmpty() ? QKeySequence() : QKeySequence(shortcut[0]);
    const QKeySequence previous = m_shortcut;
    const bool wasRegistered = m_registered;
    setRegistered(false);
    m_shortcut = first;
    if (!autoRegister) {
        return true;
    }
    if (setRegistered(true)) {
        return true;
    }
    // A refused change must not leave the user without the hotkey that worked before.
    m_shortcut = previous;
    // The old grab was released above, so another program may have taken the combination
    // meanwhile; isRegistered() then tells that it was lost.
    if (wasRegistered) {
        setRegistered(true);
    }
    return false;
}

bool QHotkey::isRegistered() const
{
    return m_registered;
}

bool QHotkey::setRegistered(bool registered)
{
    if (registered == m_registered) {
        return true;
    }
    if (!registered) {
        X11HotkeyRegistry::Instance().Unregister(this);
        m_registered = false;
        return true;
    }
    m_registered = X11HotkeyRegistry::Instance().Register(this, m_shortcut);
    return m_registered;
}
