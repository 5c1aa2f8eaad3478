/*
 * Sends mouse events straight to a widget and counts painted pixels, so that tests can play clicks
 * and probe a picture without a real pointer. Press, Move and Release differ only in the buttons
 * they pass to SendMouse, which delivers at once: the widget has handled the event when the call
 * returns.
 */
#pragma once

// What the chat widget tests share: synthetic mouse events with consistent global positions and
// pixel probes of painted images.

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <ostream>

// Googletest finds this by argument lookup, so it has to stand in the global namespace, where
// QString lives.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace velmo::chat_test {

inline void SendMouse(QWidget* target, QEvent::Type type, const QPoint& local, Qt::MouseButton button,
    Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, target->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

inline void Press(QWidget* target, const QPoint& local)
{
    SendMouse(target, QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton);
}

inline void Move(QWidget* target, const QPoint& local, Qt::MouseButtons buttons = Qt::LeftButton)
{
    SendMouse(target, QEvent::MouseMove, local, Qt::NoButton, buttons);
}

inline void Release(QWidget* target, const QPoint& local)
{
    // The released button is named as the cause but is no longer among those held, as Qt reports a
    // real release.
    SendMouse(target, QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton);
}

// Pixels of rect that differ from the background colour.
inline int InkIn(const QImage& image, const QRect& rect, QRgb background = qRgb(255, 255, 255))
{
    int ink = 0;
    const QRect clipped = rect.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            // The mask drops alpha, so only colour counts.
            if ((image.pixel(x, y) & 0xffffff) != (background & 0xffffff)) {
                ++ink;
            }
        }
    }
    return ink;
}

inline QImage WhiteImage(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace velmo::chat_test
