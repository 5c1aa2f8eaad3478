/*
 * Draws a widget or item over a blurred, single-coloured shadow of itself that spreads evenly to
 * all sides. The distance enlarges the shadow and does not shift it; the blur radius softens its
 * edge.
 */
#include "custom_shadow_effect.h"

#include <QPainter>

// Qt's own image blur: exported by QtWidgets, declared in no public header.
Q_DECL_IMPORT void qt_blurImage(QPainter* p, QImage& blurImage, qreal radius, bool quality, bool alphaOnly,
                                int transposed = 0);

CustomShadowEffect::CustomShadowEffect(QObject* parent) : QGraphicsEffect(parent) {}

void CustomShadowEffect::setDistance(qreal distance)
{
    m_distance = distance;
    // The bounding rectangle depends on distance and blur, so Qt has to be told whenever either
    // changes.
    updateBoundingRect();
}

void CustomShadowEffect::setBlurRadius(qreal radius)
{
    m_blurRadius = radius;
    updateBoundingRect();
}

void CustomShadowEffect::setColor(const QColor& color)
{
    m_color = color;
}

QRectF CustomShadowEffect::boundingRectFor(const QRectF& rect) const
{
    // Distance 4 and blur 10 add 14 on each side: a 100 by 50 source needs 128 by 78.
    const qreal delta = m_blurRadius + m_distance;
    return rect.united(rect.adjusted(-delta, -delta, delta, delta));
}

void CustomShadowEffect::draw(QPainter* painter)
{
    if (m_distance + m_blurRadius <= 0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (source.isNull()) {
        return;
    }
    const QTransform saved = painter->worldTransform();
    // The source pixmap is in device coordinates, so the painter's own transform would be applied
    // twice.
    painter->setWorldTransform(QTransform());

    const int grow = static_cast<int>(2 * m_distance);
    const QSize size(source.width() + grow, source.height() + grow);
    QImage shadow(size, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(0);
    {
        QPainter p(&shadow);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // With distance 4 the copy is 8 pixels larger and moved back by 4, which centres it on the
        // source.
        p.drawPixmap(QPointF(-m_distance, -m_distance), source.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    QImage blurred(size, QImage::Format_ARGB32_Premultiplied);
    blurred.fill(0);
    {
        QPainter p(&blurred);
        qt_blurImage(&p, shadow, m_blurRadius, false, true);
    }
    shadow = blurred;
    {
        QPainter p(&shadow);
        // SourceIn keeps the blurred alpha and replaces the colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(shadow.rect(), m_color);
    }
    painter->drawImage(offset, shadow);
    painter->drawPixmap(offset, source);
    painter->setWorldTransform(saved);
}
