/*
 * Scrolls its widget by dragging with the left button: a press stores the position, and each move
 * shifts both bars by the distance since then and stores the new position. The bars are hidden but
 * still hold the scroll offset.
 */
#include "drag_scroll_area.h"

#include <QMouseEvent>
#include <QScrollBar>

namespace {
QPoint g_pressPos;
}

DragScrollArea::DragScrollArea(QWidget* parent) : QScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

bool DragScrollArea::event(QEvent* event)
{
    if (widget()) {
        if (event->type() == QEvent::MouseButtonPress) {
            g_pressPos = static_cast<QMouseEvent*>(event)->pos();
        } else if (event->type() == QEvent::MouseMove) {
            const auto* move = static_cast<QMouseEvent*>(event);
            if (move->buttons() == Qt::LeftButton) {
                // Old minus new makes the picture follow the pointer: moving from x 100 to 90 adds
                // 10.
                horizontalScrollBar()->setValue(horizontalScrollBar()->value() + g_pressPos.x() - move->pos().x());
                verticalScrollBar()->setValue(verticalScrollBar()->value() + g_pressPos.y() - move->pos().y());
                g_pressPos = move->pos();
            }
        }
    }
    return QScrollArea::event(event);
}
