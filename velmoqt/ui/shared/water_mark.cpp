#include "water_mark.h"

#include "model/model_hub.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QImage>
#include <QRegularExpression>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265;

} // namespace

CWaterMark::CWaterMark()
{
    m_font.setFamily(QApplication::font().family());
    m_font.setItalic(false);
    m_font.setPixelSize(12);
}

CWaterMark::Grid CWaterMark::Layout(int width, int height, const QString& text)
{
    m_font.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
    Grid grid;
    const double theta = m_rotation * kPi / 180;
    grid.translateX = -static_cast<int>(height * std::fabs(std::sin(theta)));
    // Greedy: the split is at the last "##".
    static const QRegularExpression kLines(QStringLiteral("(.*)##(.*)"));
    const QRegularExpressionMatch match = kLines.match(text);
    if (match.hasMatch()) {
        grid.line1 = match.captured(1);
        grid.line2 = match.captured(2);
    }
    const QFontMetricsF metrics(m_font);
    const double textWidth = qMax(metrics.horizontalAdvance(grid.line1), metrics.horizontalAdvance(grid.line2));
    const double lineHeight = metrics.height();
    grid.stepX = static_cast<int>(m_horizontalSpacing + textWidth);
    grid.stepY = static_cast<int>(m_verticalSpacing + 2 * lineHeight);
    const int across = static_cast<int>(std::fabs(width * std::cos(theta)) + std::fabs(height * std::sin(theta)));
    const int down = static_cast<int>(std::fabs(height * std::cos(theta)) + std::fabs(width * std::sin(theta)));
    // The grid spans the rotated area: a mark at column c covers [c * stepX, c * stepX + text), so the
    // last column needed is the one starting within the span, one more than the whole steps in it.
    grid.columns = grid.stepX > 0 ? across / grid.stepX + 1 : 0;
    grid.rows = grid.stepY > 0 ? down / grid.stepY + 1 : 0;
    return grid;
}

void CWaterMark::Paint(QPaintDevice* device, int width, int height, const QString& text)
{
    const Grid grid = Layout(width, height, text);
    QPainter painter(device);
    painter.setFont(m_font);
    painter.setPen(m_color);
    painter.rotate(m_rotation);
    painter.translate(grid.translateX, 0);
    if (grid.line1.isEmpty() && grid.line2.isEmpty()) {
        return;
    }
    const double lineHeight = QFontMetricsF(m_font).height();
    for (int c = 0; c < grid.columns; ++c) {
        for (int r = 0; r < grid.rows; ++r) {
            const double x = c * grid.stepX;
            painter.drawText(QPointF(x, r * grid.stepY), grid.line1);
            painter.drawText(QPointF(x, static_cast<int>(r * grid.stepY + lineHeight)), grid.line2);
        }
    }
}

CWaterMarkImageInfo CWaterMark::CreateImage(int width, int height, const QString& text)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    Paint(&image, width, height, text);
    QString dir = m_imageDir;
    if (dir.isEmpty()) {
        const auto context = GetModelContext();
        dir = context ? context->GetImageDir() : QString();
    }
    if (dir.isEmpty()) {
        return {};
    }
    const QString path = dir + QStringLiteral("/WaterMark.png");
    if (!image.save(path, nullptr, 100)) {
        return {};
    }
    const QFileInfo info(path);
    // Not every file system keeps a birth time.
    const QDateTime created = info.birthTime().isValid() ? info.birthTime() : info.metadataChangeTime();
    return {path, created, info.lastModified()};
}
