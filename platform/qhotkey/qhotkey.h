#pragma once

// A desktop-wide key combination: activated() is emitted whenever the user presses it,
// whichever window has the focus. Registered as an X11 key grab on the root window, so
// a combination that another program (or another QHotkey) holds cannot be registered.
// Main thread.

#include <QKeySequence>
#include <QObject>

class QHotkey final : public QObject
{
    Q_OBJECT

public:
    explicit QHotkey(QObject* parent = nullptr);
    ~QHotkey() override;

    [[nodiscard]] QKeySequence shortcut() const;
    // Takes the first combination of shortcut. With autoRegister the hotkey is registered
    // at once and the result tells whether that worked; when it did not, the hotkey keeps
    // the shortcut and registration it had before.
    bool setShortcut(const QKeySequence& shortcut, bool autoRegister = false);
    [[nodiscard]] bool isRegistered() const;
    // False when registering fails: an empty shortcut, a key the keyboard lacks, a taken
    // combination, or no X11 display.
    bool setRegistered(bool registered);

signals:
    void activated();

private:
    QKeySequence m_shortcut;
    bool m_registered = false;
};
