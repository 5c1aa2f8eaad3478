/*
 * Switches the application's cursor flash time between the platform's value and 0, depending on
 * how long ago the last input came. An event filter on the application notes the time of each
 * input, and a single timer compares it with the rest period. While resting the timer is off, and
 * the next input starts it again.
 */
#include "caret_rest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTimerEvent>

// The GUI application must exist already: it becomes parent and event source.
CaretRest* CaretRest::Install(int restAfterMs)
{
    auto* rest = new CaretRest(restAfterMs);
    QCoreApplication* app = QCoreApplication::instance();
    rest->setParent(app);
    app->installEventFilter(rest);
    return rest;
}

CaretRest::CaretRest(int restAfterMs) : m_restAfterMs(restAfterMs)
{
    m_flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    m_sinceInput.start();
    m_timer.start(m_restAfterMs, this);
}

bool CaretRest::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
        _onInput();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CaretRest::_onInput()
{
    // Only a time is noted per event; the one timer looks at it when it fires.
    m_sinceInput.restart();
    if (m_resting) {
        m_resting = false;
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
        m_timer.start(m_restAfterMs, this);
    }
}

void CaretRest::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    const qint64 idle = m_sinceInput.elapsed();
    // Input came meanwhile, so wait out the remainder: with a 10000 ms period and input at 4 s,
    // the timer fires at 10 s, finds 6000 ms idle and runs 4000 more.
    if (idle < m_restAfterMs) {
        m_timer.start(static_cast<int>(m_restAfterMs - idle), this);
        return;
    }
    m_timer.stop();
    m_resting = true;
    // A period of 0 shows the caret without blinking (QStyleHints).
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}
