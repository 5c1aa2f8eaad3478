/*
 * Paints two push buttons by hand: a text tab with an underline, and an icon button with a caption
 * and a count badge. The tab measures label and icon once to fix its width and again while
 * painting to centre them, so both uses must share one measure. The icon button keeps the paths of
 * its three images, and its paint pass rebuilds the pixmaps from them when the device pixel ratio
 * has changed. Caption and badge are both placed from the icon's rectangle.
 */
#include "tab_buttons.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace {

QFont LabelFont(int pixelSize)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

CUnderLineButton::CUnderLineButton(QWidget* parent) : QPushButton(parent)
{
    setCheckable(true);
}

void CUnderLineButton::SetText(const QString& text)
{
    m_label = text;
    // The icon counts only if it is already set, and setting one later leaves the width as it is,
    // so set the icon before the text. A label 40 wide with an icon gives 40 + 4 + 16 + 2 * 20 =
    // 100.
    setFixedWidth(ContentWidth() + 2 * m_sidePadding);
}

int CUnderLineButton::ContentWidth() const
{
    const QFontMetrics metrics(LabelFont(m_labelPixelSize));
    return metrics.horizontalAdvance(m_label) + (icon().isNull() ? 0 : kIconGap + kIconSize);
}

void CUnderLineButton::paintEvent(QPaintEvent* /*event*/)
{
    QStyleOptionButton option;
    option.initFrom(this);
    QPainter painter(this);
    painter.save();
    painter.setFont(LabelFont(m_labelPixelSize));
    const QRectF r(option.rect);
    const bool lit = (option.state & QStyle::State_MouseOver) || isChecked();
    const QColor litPen(57, 153, 255, 255);
    const QColor idlePen = (option.state & QStyle::State_Enabled) ? QColor(Qt::black) : QColor(167, 166, 170, 255);
    const qreal bottom = r.top() + r.height();
    if (icon().isNull()) {
        const QRect underline(static_cast<int>((r.width() - 50) * 0.5), static_cast<int>(bottom - m_underlineThickness),
                              50, m_underlineThickness);
        painter.setPen(lit ? litPen : idlePen);
        painter.drawText(r, Qt::AlignCenter, m_label);
        if (lit) {
            // drawRect fills with this brush but outlines with the pen still set for the label.
            painter.setBrush(QBrush(QColor(0, 127, 255, 255)));
            painter.drawRect(underline);
        }
    } else {
        // The label and its triangle centred together, never starting left of the button.
        const int content = ContentWidth();
        // With a button 100 wide and a label of 40, the content is 60 and m is 20: the label
        // starts at 20 and the icon at 20 + 60 - 16 = 64, the gap of 4 lying between them.
        const qreal m = qMax(0.0, (r.width() - content) * 0.5);
        const int lineWidth = qMin(70, static_cast<int>(r.width()));
        const QRect underline(static_cast<int>((r.width() - lineWidth) * 0.5),
                              static_cast<int>(bottom - m_underlineThickness), lineWidth, m_underlineThickness);
        const QRectF labelRect(static_cast<int>(m), r.top(), r.width() - m, r.height());
        const QRect iconRect(static_cast<int>(m) + content - kIconSize,
                             static_cast<int>((r.height() - kIconSize) * 0.5), kIconSize, kIconSize);
        painter.setPen(lit ? litPen : idlePen);
        painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter, m_label);
        if (lit) {
            painter.setBrush(QBrush(QColor(0, 127, 255, 255)));
            painter.drawRect(underline);
        }
        painter.drawPixmap(iconRect, icon().pixmap(kIconSize, kIconSize, lit ? QIcon::Selected : QIcon::Normal, QIcon::Off));
    }
    painter.restore();
}

CDbClickBtn::CDbClickBtn(QWidget* parent) : QPushButton(parent), m_dpr(devicePixelRatioF())
{
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
}

void CDbClickBtn::SetIcons(const QString& normal, const QString& hover, const QString& checked)
{
    m_normalPath = normal;
    m_hoverPath = hover;
    m_checkedPath = checked;
    _reloadPixmaps();
}

// Starts from the files each time, not from the scaled pixmaps, so repeated ratio changes lose no
// sharpness. At ratio 2 a normal image 52 pixels wide gives f = 2 and stays 52 device pixels,
// which is 26 logical ones.
void CDbClickBtn::_reloadPixmaps()
{
    const qreal d = devicePixelRatioF();
    m_normal = QPixmap(m_normalPath);
    m_hover = QPixmap(m_hoverPath);
    m_checked = QPixmap(m_checkedPath);
    // Without a normal image there is no width to measure the others by, so they stay at their
    // files' size.
    if (m_normal.isNull() || m_normal.width() == 0) {
        return;
    }
    // The normal image is drawn 26 logical pixels wide; the others keep their size relative to it.
    const qreal f = m_normal.width() / 26.0;
    for (QPixmap* pixmap : {&m_normal, &m_hover, &m_checked}) {
        if (pixmap->isNull()) {
            continue;
        }
        *pixmap = pixmap->scaled(qRound(pixmap->width() * d / f), qRound(pixmap->height() * d / f), Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
        pixmap->setDevicePixelRatio(d);
    }
}

// A longer number starts further left. For an icon at x 10 and 26 wide, right is 35, and the badge
// starts at 31 for a count of 5, at 25 for 42 and at 22 for 100.
QRect CDbClickBtn::BadgeRect(const QRect& iconRect, int count)
{
    const int right = iconRect.left() + iconRect.width() - 1;
    const int top = iconRect.top() - 4;
    if (count <= 0) {
        return {};
    }
    if (count <= 9) {
        return {right - 4, top, 14, 14};
    }
    if (count <= 99) {
        return {right - 10, top, 24, 14};
    }
    return {right - 13, top, 30, 14};
}

bool CDbClickBtn::event(QEvent* event)
{
    if (event->type() == QEvent::Enter) {
        repaint();
    } else if (event->type() == QEvent::Leave) {
        // A focused button that still has the cursor inside its rectangle asks for no repaint
        // here.
        if (!(hasFocus() && rect().contains(mapFromGlobal(QCursor::pos())))) {
            repaint();
        }
    }
    return QPushButton::event(event);
}

// The base class is not called, as it would treat the second press as a new one; a left double
// click thus gives one click and then doubleClicked.
void CDbClickBtn::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        emit doubleClicked();
    }
}

void CDbClickBtn::paintEvent(QPaintEvent* /*event*/)
{
    QStyleOptionButton option;
    option.initFrom(this);
    QPainter painter(this);
    if (!qFuzzyCompare(devicePixelRatioF(), m_dpr)) {
        m_dpr = devicePixelRatioF();
        _reloadPixmaps();
    }
    const bool checked = isChecked();
    const bool hovered = (option.state & QStyle::State_MouseOver) != 0;
    const QPixmap& pixmap = checked ? m_checked : (hovered ? m_hover : m_normal);
    const qreal d = m_dpr;
    const qreal w = pixmap.width();
    const qreal h = pixmap.height();
    // Pixmap sizes are in device pixels, hence the division by the ratio. A null pixmap gives an
    // empty rectangle at the centre, from which caption and badge are still placed.
    const QRect iconRect(static_cast<int>((width() - w / d) * 0.5), static_cast<int>((height() - h / d) * 0.5),
                         static_cast<int>(w / d), static_cast<int>(h / d));
    // The rectangle is as tall as the button and the text is centred in it: with height 60, icon
    // top 10 and offset 10 it starts at 22 and the caption's middle lies at 52.
    const QRect labelRect(0, iconRect.top() + m_labelOffset + 2, width(), height());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (!pixmap.isNull()) {
        painter.drawPixmap(iconRect, pixmap);
    }
    QColor textColour("#ffffff");
    if (!checked) {
        textColour.setAlphaF(hovered ? 0.75 : 0.5);
    }
    painter.setPen(textColour);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.drawText(labelRect, Qt::AlignCenter, m_label);

    const QRect badge = BadgeRect(iconRect, m_unreadCount);
    if (badge.isNull()) {
        return;
    }
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setBrush(QBrush(QColor("#ff6260")));
    painter.setPen(QColor("#ff6260"));
    painter.drawRoundedRect(badge, 7, 7);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, m_unreadCount >= 100 ? QStringLiteral("99+")
                                                                   : QStringLiteral("%1").arg(m_unreadCount, 0, 10));
}
