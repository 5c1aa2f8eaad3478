#pragma once

// Small helpers shared by the framix tests. Main thread.

#include <QApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace framix_test {

// Sends a mouse event with an exact global position straight to a widget.
inline void SendMouse(QWidget* w, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
{
    QMouseEvent event(type, w->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// Runs `act` on the modal box of type T once it is shown (inside its exec() loop); gives up after
// the deadline, which the caller's result then shows.
template <class T>
void WhenModalShown(std::function<void(T*)> act, int timeoutMs = 10000)
{
    auto* timer = new QTimer;
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, deadline] {
        T* box = qobject_cast<T*>(QApplication::activeModalWidget());
        if (box && box->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(box);
        } else if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            if (QWidget* w = QApplication::activeModalWidget()) {
                w->close();
            }
        }
    });
    timer->start(10);
}

} // namespace framix_test
