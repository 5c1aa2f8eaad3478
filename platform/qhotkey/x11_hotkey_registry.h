#pragma once

// The key grabs of all QHotkey objects of the process and the native event filter that
// turns their key presses into activated(). Main thread.

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QKeySequence>

class QHotkey;

class X11HotkeyRegistry final : public QAbstractNativeEventFilter
{
public:
    static X11HotkeyRegistry& Instance();

    // False when the combination cannot be grabbed (see QHotkey::setRegistered).
    bool Register(QHotkey* hotkey, const QKeySequence& shortcut);
    void Unregister(QHotkey* hotkey);

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

private:
    struct Grab
    {
        quint8 keycode = 0;
        quint16 modifiers = 0;
        bool operator==(const Grab& other) const { return keycode == other.keycode && modifiers == other.modifiers; }
    };

    bool _grab(const Grab& grab);
    void _ungrab(const Grab& grab);

    QHash<QHotkey*, Grab> m_grabs;
    bool m_filterInstalled = false;
};
