#pragma once

// The text caret blinks while the user works, and rests, shown and steady, once no key, click or
// wheel came for a while: a caret blinking in a window nobody touches repaints its window twice a
// second for hours. The next input blinks it again. Main thread.

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>

class CaretRest final : public QObject {
public:
    static constexpr int kRestAfterMs = 10000;

    // Watches the application's input from now on; the application owns it.
    static CaretRest* Install(int restAfterMs = kRestAfterMs);

    [[nodiscard]] bool IsResting() const { return m_resting; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    explicit CaretRest(int restAfterMs);
    void _onInput();

    const int m_restAfterMs;
    // The platform's blink period, given back when the user comes back.
    int m_flashTime = 0;
    bool m_resting = false;
    QElapsedTimer m_sinceInput;
    QBasicTimer m_timer;
};
