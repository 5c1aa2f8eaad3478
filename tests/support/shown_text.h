#pragma once

// What a widget shows as text, as its painting draws it: every run of text it and its children
// paint (with the direction the run is drawn in), and their tool tips. For checks of what a user
// reads, whether a widget draws its text itself or through a label or a document. Main thread.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QString>
#include <QTextItem>
#include <QVector>
#include <QWidget>

namespace velmo::test {

struct ShownRun {
    QString text;
    bool rightToLeft = false;
};

class ShownTextEngine final : public QPaintEngine {
public:
    ShownTextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override
    {
        runs.push_back({item.text(), (item.renderFlags() & QTextItem::RightToLeft) != 0});
    }
    Type type() const override { return QPaintEngine::User; }

    QVector<ShownRun> runs;
};

class ShownTextDevice final : public QPaintDevice {
public:
    explicit ShownTextDevice(const QSize& size) : m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    [[nodiscard]] const QVector<ShownRun>& Runs() const { return m_engine.runs; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return 1 * QPaintDevice::devicePixelRatioFScale();
        }
        return 0;
    }

private:
    QSize m_size;
    mutable ShownTextEngine m_engine;
};

// The runs widget and its children paint, then their tool tips (as left-to-right runs).
inline QVector<ShownRun> ShownRuns(QWidget* widget)
{
    ShownTextDevice device(widget->size().expandedTo(QSize(1, 1)));
    widget->render(&device);
    QVector<ShownRun> runs = device.Runs();
    QList<QWidget*> widgets = widget->findChildren<QWidget*>();
    widgets.prepend(widget);
    for (QWidget* shown : widgets) {
        if (!shown->toolTip().isEmpty()) {
            runs.push_back({shown->toolTip(), false});
        }
    }
    return runs;
}

} // namespace velmo::test
