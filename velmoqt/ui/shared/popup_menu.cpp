/*
 * Builds a styled, frameless pop-up menu with an optional red dot, and a variant that places
 * itself over an anchor widget each time it is shown.
 */
#include "popup_menu.h"

#include "client_utils/gui/widget_helpers.h"

#include <QLabel>

CMenu::CMenu(QWidget* parent) : QMenu(parent)
{
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/menu/menu.qss"), this);
    setMinimumSize(140, 40);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Popup | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setMouseTracking(true);
}

void CMenu::SetRedDotVisible(bool visible)
{
    // The dot is made on first use, so RedDot() returns null until then. It is a child of the menu
    // at a fixed spot and does not follow the menu's items.
    if (m_redDot == nullptr) {
        m_redDot = new QLabel(this);
        m_redDot->move(55, 100);
        m_redDot->setStyleSheet(QStringLiteral("min-width:8px;max-width:8px;min-height:8px;max-height:8px;"
                                               "border-radius:4px;background:red;"));
    }
    m_redDot->setVisible(visible);
}

CPopupMenu::CPopupMenu(QWidget* anchor, QWidget* parent) : CMenu(parent), m_anchor(anchor) {}

void CPopupMenu::showEvent(QShowEvent* event)
{
    Q_UNUSED(event)
    if (m_anchor == nullptr) {
        return;
    }
    // pos() is relative to the parent, so the parent maps it to the screen; without a parent it is
    // already a screen position.
    const QWidget* base = m_anchor->parentWidget();
    const QPoint p = base != nullptr ? base->mapToGlobal(m_anchor->pos()) : m_anchor->pos();
    // For an anchor 40 wide at (200, 500) and a menu of 140 x 120, x is 200 + (40 - 140) / 2 = 150
    // and y is 500 - 120 + 10 = 390, so the menu ends at 510.
    move(p.x() + (m_anchor->width() - width()) / 2, p.y() - height() + 10);
}
