/*
 * Paints one model row through its delegate into an off-screen image and searches an image for a
 * colour, so tests can check pixels without a visible view.
 */
#pragma once

// Painting one row of a delegate into an image for the list tests.

#include <QAbstractItemView>
#include <QImage>
#include <QPainter>
#include <QStyledItemDelegate>

namespace velmo::list_test {

inline QImage PaintRow(QAbstractItemDelegate& delegate, const QModelIndex& index, const QSize& size,
                       QStyle::State state = QStyle::State_Enabled, const QWidget* widget = nullptr)
{
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels; the white fill gives tests a known background.
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), size);
    option.state = state;
    option.widget = widget;
    delegate.paint(&painter, option, index);
    painter.end();
    return image;
}

// Whether some pixel of rect is close to colour.
inline bool HasColour(const QImage& image, const QRect& rect, const QColor& colour, int tolerance = 24)
{
    // Clipping keeps pixelColor inside the image; a rect wholly outside leaves an empty area, so
    // the loops never run and the answer is false.
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) <= tolerance && qAbs(c.green() - colour.green()) <= tolerance &&
                qAbs(c.blue() - colour.blue()) <= tolerance) {
                return true;
            }
        }
    }
    return false;
}

} // namespace velmo::list_test
