/*
 * Paints a list row's background from its selection state and passes left-button presses, releases
 * and double clicks to the table that is its parent. SetSelected and setColor both write the
 * palette's Window colour, so the later call decides what shows. Under a parent that is not a
 * CTableView, a cell reports nothing.
 */
#include "table_view_cell.h"

#include "table_view.h"

#include <QMouseEvent>

CTableViewCell::CTableViewCell(QWidget* parent, const QString& reuseIdentifier)
    : QWidget(parent), m_reuseIdentifier(reuseIdentifier)
{
}

void CTableViewCell::SetSelected(bool selected, bool marked)
{
    m_selected = selected;
    // A child widget fills itself with its palette's Window colour only while auto fill is on.
    setAutoFillBackground(true);
    QColor colour;
    if (marked) {
        colour = selected ? QColor(253, 246, 183) : QColor(QStringLiteral("#F5F6F7"));
    } else if (m_selectionStyle == 0) {
        // Style 0 ignores selected, so without marked a selected cell looks like an unselected
        // one.
        colour = m_backgroundColor.isValid() ? m_backgroundColor : QColor(Qt::transparent);
    } else if (selected) {
        colour = m_selectedBackgroundColor.isValid() ? m_selectedBackgroundColor
                 : m_selectionStyle == 1             ? QColor(Qt::blue)
                                                     : QColor(Qt::gray);
    } else {
        colour = m_backgroundColor.isValid() ? m_backgroundColor : QColor(QStringLiteral("#F5F6F7"));
    }
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    setPalette(pal);
}

void CTableViewCell::setColor(const QColor& color)
{
    m_color = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

void CTableViewCell::mousePressEvent(QMouseEvent* event)
{
    if (auto* table = qobject_cast<CTableView*>(parentWidget())) {
        if (event->button() == Qt::LeftButton) {
            // QWidget's default double-click handler calls mousePressEvent, so the second press
            // lands here; m_pressed stays false and its release is not reported.
            if (event->type() == QEvent::MouseButtonDblClick) {
                table->CellDoubleClicked(this);
            } else {
                table->onTableViewCellPressed(this);
                m_pressed = true;
            }
        }
    }
    QWidget::mousePressEvent(event);
}

void CTableViewCell::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (m_pressed && rect().contains(event->pos())) {
            if (auto* table = qobject_cast<CTableView*>(parentWidget())) {
                table->CellReleased(this);
            }
        }
        // Cleared wherever the button came up, so dragging off the row ends the press without
        // CellReleased.
        m_pressed = false;
    }
    QWidget::mouseReleaseEvent(event);
}
