#pragma once

#include <QColor>
#include <QGraphicsEffect>

// A blurred shadow offset around the source, drawn behind it (the enlarged avatar's). Main thread.
class CustomShadowEffect final : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit CustomShadowEffect(QObject* parent = nullptr);

    void setDistance(qreal distance);
    void setBlurRadius(qreal radius);
    void setColor(const QColor& color);
    [[nodiscard]] qreal distance() const { return m_distance; }
    [[nodiscard]] qreal blurRadius() const { return m_blurRadius; }
    [[nodiscard]] QColor color() const { return m_color; }

    [[nodiscard]] QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    qreal m_distance = 4.0;
    qreal m_blurRadius = 10.0;
    QColor m_color{0, 0, 0, 80};
};
