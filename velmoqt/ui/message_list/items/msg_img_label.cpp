/*
 * Paints overlays on a picture label and turns mouse input into signals. The setters only store
 * flags and the length, which paintEvent reads at the next repaint.
 */
#include "msg_img_label.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

CMsgImgLabel::CMsgImgLabel(QWidget* parent) : QLabel(parent)
{
    setStyleSheet(QStringLiteral("QLabel {background:transparent;}"));
}

QString CMsgImgLabel::DurationText(int seconds)
{
    // A negative length counts as 0. 75 seconds give 75 / 60 = 1 and 75 % 60 = 15, so "01:15".
    const int s = qMax(0, seconds);
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

void CMsgImgLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged off the picture and released outside does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos())) {
        emit onImgClicked();
    }
}

void CMsgImgLabel::contextMenuEvent(QContextMenuEvent* event)
{
    emit onMenuShow(event->globalPos());
}

void CMsgImgLabel::paintEvent(QPaintEvent* event)
{
    // The picture goes first, so that the overlays land on top of it.
    QLabel::paintEvent(event);
    if (!m_showCornerMark && !m_isVideo) {
        return;
    }
    QPainter painter(this);
    const int w = width();
    const int h = height();
    if (m_showCornerMark) {
        // Leaves 4 pixels to the right and bottom edges, as 18 - 14 = 4.
        painter.drawPixmap(QRect(w - 18, h - 18, 14, 14), QPixmap(QStringLiteral(":/im_wnd/17000_040.png")));
    }
    if (m_isVideo) {
        painter.setPen(Qt::NoPen);
        painter.fillRect(QRect(5, h - 24, w - 10, 24), QColor(QStringLiteral("#7F000000")));
        painter.drawPixmap(QRect(10, h - 16, 14, 8), QPixmap(QStringLiteral(":/im_wnd/17000_063.png")));
        QFont font = QApplication::font();
        font.setPixelSize(12);
        painter.setFont(font);
        painter.setPen(QColor(QStringLiteral("#FFFFFF")));
        painter.drawText(QRect(29, h - 24, w - 25, 24), Qt::AlignLeft | Qt::AlignVCenter, DurationText(m_duration));
    }
}
