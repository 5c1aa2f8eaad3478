/*
 * Declares a push button that stands in for a progress display, with its settings open to Qt's
 * property system as well as to direct calls. Each property pairs a plain getter with a setter
 * slot, and the setters end in a repaint when something changed. The range and the value depend on
 * each other, so they are changed through the setters, which keep minimum <= value <= maximum. The
 * int overloads convert and forward to the double ones.
 */
#pragma once

#include <QGradient>
#include <QPushButton>

// A round progress indicator on a clickable push button: a pie slice or an arc from a chosen
// angle, clockwise or not. Main thread.
class ProgressBarRound final : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(double minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(double maxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(double value READ value WRITE setValue)
    Q_PROPERTY(int precision READ precision WRITE setPrecision)
    Q_PROPERTY(double nullPosition READ nullPosition WRITE setNullPosition)
    Q_PROPERTY(double outlinePenWidth READ outlinePenWidth WRITE setOutlinePenWidth)
    Q_PROPERTY(double dataPenWidth READ dataPenWidth WRITE setDataPenWidth)
    Q_PROPERTY(BarStyle barStyle READ barStyle WRITE setBarStyle)
    Q_PROPERTY(QString format READ format WRITE setFormat)
    Q_PROPERTY(bool clockWise READ clockWise WRITE setClockWise)
    Q_PROPERTY(QGradientStops gradientData READ gradientData WRITE setGradientData)

public:
    // Only BarStyle_Line has a drawing branch of its own, an open arc; the other two values both
    // draw the filled slice.
    enum BarStyle { BarStyle_Donut = 0, BarStyle_Pie = 1, BarStyle_Line = 2 };
    // Registers the names with the meta-object system, so the barStyle property can be read and
    // set by name.
    Q_ENUM(BarStyle)

    explicit ProgressBarRound(QWidget* parent = nullptr);

    [[nodiscard]] double minValue() const { return m_min; }
    [[nodiscard]] double maxValue() const { return m_max; }
    [[nodiscard]] double value() const { return m_value; }
    [[nodiscard]] int precision() const { return m_precision; }
    [[nodiscard]] double nullPosition() const { return m_nullPosition; }
    [[nodiscard]] double outlinePenWidth() const { return m_outlinePenWidth; }
    [[nodiscard]] double dataPenWidth() const { return m_dataPenWidth; }
    [[nodiscard]] BarStyle barStyle() const { return m_barStyle; }
    [[nodiscard]] QString format() const { return m_format; }
    [[nodiscard]] bool clockWise() const { return m_clockWise; }
    [[nodiscard]] QGradientStops gradientData() const { return m_gradientData; }
    // Bit 0: the format holds "%v", bit 1: "%p", bit 2: "%m". No text is painted.
    [[nodiscard]] int formatFlags() const { return m_formatFlags; }

    [[nodiscard]] QSize sizeHint() const override { return {100, 100}; }
    // Lets a layout shrink the button well below its preferred 100 x 100; the bar scales with the
    // shorter side.
    [[nodiscard]] QSize minimumSizeHint() const override { return {10, 10}; }

signals:
    void pressed(); // own: the button's own pressed and clicked carry the press
    void clicked(); // own: the button's own clicked(bool) is the one connected

public slots:
    void setRange(double min, double max);
    void setRange(int min, int max);
    // Each single-limit setter normalises at once against the other limit. To move both, use
    // setRange, or the limits may be swapped in between.
    void setMinValue(double min);
    void setMaxValue(double max);
    // Values outside the range are ignored, not clamped.
    void setValue(double value);
    void setValue(int value);
    void setPrecision(int precision);
    void setNullPosition(double position);
    void setOutlinePenWidth(double width);
    void setDataPenWidth(double width);
    void setBarStyle(ProgressBarRound::BarStyle style);
    void setFormat(const QString& format);
    void setClockWise(bool clockWise);
    void setGradientData(const QGradientStops& stops);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _normaliseRange();
    void _updateFormatFlags();
    void _drawBar(QPainter& painter, const QRectF& rect);

    // Must agree with the default m_format below: "%p%" holds only "%p", which is bit 1, value 2.
    // The flags are recomputed only when the format or the precision is set.
    int m_formatFlags = 2;
    double m_min = 0;
    double m_max = 100;
    // Stays within m_min..m_max: setValue ignores values outside, and a range change clamps it.
    double m_value = 0;
    int m_precision = 0;
    // The start angle in degrees, as Qt measures arcs: 0 is at three o'clock and 90 at the top.
    double m_nullPosition = 90;
    double m_outlinePenWidth = 1;
    double m_dataPenWidth = 1;
    BarStyle m_barStyle = BarStyle_Donut;
    QString m_format = QStringLiteral("%p%");
    // Decides only the sign of the sweep; the start angle is the same either way.
    bool m_clockWise = true;
    QGradientStops m_gradientData;
};
