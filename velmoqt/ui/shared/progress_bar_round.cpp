/*
 * Paints a value within a range as a pie slice or an arc on a push button, and shows the button's
 * own label when the value is 0 or 100. The setters store a setting and schedule a repaint, the
 * range setters by way of _normaliseRange, which keeps the limits ordered and the value between
 * them. paintEvent reads that state and leaves the shape to _drawBar. Mouse events emit this
 * class's own signals first and then go on to the base button.
 */
#include "progress_bar_round.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStylePainter>

ProgressBarRound::ProgressBarRound(QWidget* parent) : QPushButton(parent)
{
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QWidget {background:transparent;"));
    setFont(QFont(QStringLiteral("Arial"), 8));
}

void ProgressBarRound::setRange(double min, double max)
{
    // Both limits are stored before normalising, so moving the range from 0..100 to 200..300 never
    // compares a new limit with an old one.
    m_min = min;
    m_max = max;
    _normaliseRange();
}

void ProgressBarRound::setRange(int min, int max)
{
    // The casts select the double overload; without them this would call itself.
    setRange(static_cast<double>(min), static_cast<double>(max));
}

void ProgressBarRound::setMinValue(double min)
{
    m_min = min;
    _normaliseRange();
}

void ProgressBarRound::setMaxValue(double max)
{
    m_max = max;
    _normaliseRange();
}

void ProgressBarRound::_normaliseRange()
{
    // Limits in the wrong order are swapped, not refused. With 0..100 and value 0,
    // setMinValue(150) gives the range 100..150 and moves the value up to 100.
    if (m_min > m_max) {
        std::swap(m_min, m_max);
    }
    m_value = qBound(m_min, m_value, m_max);
    update();
}

void ProgressBarRound::setValue(double value)
{
    // With a range of 0..100, setValue(120) leaves the old value showing. Set the range before a
    // value that only the new range admits.
    if (value < m_min || value > m_max || value == m_value) {
        return;
    }
    m_value = value;
    update();
}

void ProgressBarRound::setValue(int value)
{
    setValue(static_cast<double>(value));
}

void ProgressBarRound::setPrecision(int precision)
{
    if (precision < 0 || precision == m_precision) {
        return;
    }
    m_precision = precision;
    // Called for the repaint it schedules; the flags depend on the format alone.
    _updateFormatFlags();
}

void ProgressBarRound::setNullPosition(double position)
{
    if (position != m_nullPosition) {
        m_nullPosition = position;
        update();
    }
}

void ProgressBarRound::setOutlinePenWidth(double width)
{
    if (width != m_outlinePenWidth) {
        m_outlinePenWidth = width;
        update();
    }
}

void ProgressBarRound::setDataPenWidth(double width)
{
    if (width != m_dataPenWidth) {
        m_dataPenWidth = width;
        update();
    }
}

void ProgressBarRound::setBarStyle(ProgressBarRound::BarStyle style)
{
    if (style != m_barStyle) {
        m_barStyle = style;
        update();
    }
}

void ProgressBarRound::setFormat(const QString& format)
{
    if (format != m_format) {
        m_format = format;
        _updateFormatFlags();
    }
}

void ProgressBarRound::setClockWise(bool clockWise)
{
    if (clockWise != m_clockWise) {
        m_clockWise = clockWise;
        update();
    }
}

void ProgressBarRound::setGradientData(const QGradientStops& stops)
{
    if (stops != m_gradientData) {
        m_gradientData = stops;
        update();
    }
}

void ProgressBarRound::_updateFormatFlags()
{
    // Rebuilt from zero so that a placeholder dropped from the format loses its bit: "%p%" gives
    // 2, "%v/%m" gives 1 + 4 = 5.
    m_formatFlags = 0;
    if (m_format.contains(QLatin1String("%v"))) {
        m_formatFlags |= 1;
    }
    if (m_format.contains(QLatin1String("%p"))) {
        m_formatFlags |= 2;
    }
    if (m_format.contains(QLatin1String("%m"))) {
        m_formatFlags |= 4;
    }
    update();
}

void ProgressBarRound::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Emitted before the base class handles the press, so isDown() is still false in a
        // directly connected slot.
        emit pressed();
    }
    QAbstractButton::mousePressEvent(event);
}

void ProgressBarRound::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Follows each left release that reaches the widget, wherever the cursor is; the base
        // class emits its clicked(bool) only for a release inside the button.
        emit clicked();
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void ProgressBarRound::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    const int side = qMin(width(), height());
    {
        // The block ends this painter before the next one opens, as a widget takes only one active
        // painter at a time. The bar fills a square at the top left: a 120 x 80 button gets 80 x
        // 80.
        QPainter painter(this);
        painter.save();
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        _drawBar(painter, QRectF(0, 0, side, side));
        painter.restore();
    }
    // At the ends the button's icon or text shows (no bevel), painted after that painter closed.
    if (m_value == 0 || m_value == 100) {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        painter.drawControl(QStyle::CE_PushButtonLabel, option);
    }
}

void ProgressBarRound::_drawBar(QPainter& painter, const QRectF& rect)
{
    // This also covers an empty range: with equal limits the value equals both, so the division
    // below never sees zero.
    if (m_value == m_min || m_value == m_max) {
        return;
    }
    const double sweep = 360.0 / (m_max - m_min) * m_value;
    // Qt counts positive angles counter-clockwise, hence the minus sign. With the defaults, value
    // 25 sweeps 360 / 100 * 25 = 90 degrees, from 90 (the top) to 0 (the right).
    const double span = m_clockWise ? -sweep : sweep;
    if (m_barStyle == BarStyle_Line) {
        painter.setPen(QPen(palette().highlight().color(), m_dataPenWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        const double half = m_outlinePenWidth / 2;
        // drawArc takes sixteenths of a degree: a start of 90 becomes 1440. arcTo below takes
        // whole degrees.
        painter.drawArc(rect.adjusted(half, half, -half, -half), static_cast<int>(m_nullPosition * 16),
                        static_cast<int>(span * 16));
        return;
    }
    // Every style but BarStyle_Line ends here, as a slice running from the centre along the arc
    // and back.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(rect.center());
    path.arcTo(rect, m_nullPosition, span);
    path.lineTo(rect.center());
    painter.setBrush(palette().highlight());
    painter.setPen(QPen(palette().shadow().color(), m_dataPenWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawPath(path);
}
