/*
 * Draws a shadow of fixed width around a widget by stretching one small image. The constructor
 * generates the image and cuts it into nine source slices, which then stay unchanged. Painting
 * cuts the widget's current rectangle with the same corner sizes and scales each outer slice onto
 * its counterpart.
 */
#include "shadow_widget.h"

#include <QPainter>
#include <cmath>

namespace {

// Alpha for a pixel d steps in from the outer edge of a shadow a wide. It rises along a cosine
// curve multiplied by d: for a = 15, d = 0 gives 0, d = 14 gives 50 and d = 15 gives 71. Width 0
// returns early because the formula divides by a.
int ShadowAlpha(int d, int a)
{
    if (a == 0) {
        return 0;
    }
    const double k = d == a ? 4.8 : 4.0;
    const double v = std::fabs((1.0 - std::cos(double(d) / a * 3.14 * 0.5)) * d * k);
    return int(v) & 0xFF;
}

// Converts an offset from a corner's inner point into a distance from the outer rim, which rounds
// the corner. With reach 18, an offset of (3, 4) is 5 away and gives 13; (18, 18) is clamped to 18
// and gives 0.
int CornerDistance(int dx, int dy, int reach)
{
    const int m = std::min(int(std::sqrt(double(dx) * dx + double(dy) * dy)), reach);
    return reach - m;
}

} // namespace

CShadowWidget::CShadowWidget(int shadowSize, bool, QWidget* parent)
    : QWidget(parent)
    , m_block(new ImageBlock)
    , m_shadowSize(shadowSize)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_MouseTracking);
    m_block->image = MakeShadowImage(shadowSize);
    // Cannot fail for widths from 0 up: the corner is a + 1 and the limit is half the image, a +
    // 5.
    SplitNine(m_block->image.rect(), shadowSize + 1, shadowSize + 1, m_block->sources);
}

CShadowWidget::~CShadowWidget()
{
    delete m_block;
}

QImage CShadowWidget::MakeShadowImage(int a)
{
    const int W = 2 * a + 10;
    const int H = W;
    QImage image(W, H, QImage::Format_ARGB32);
    image.fill(Qt::black);
    const auto put = [&image](int x, int y, int alpha) { image.setPixel(x, y, qRgba(0, 0, 0, alpha)); };

    for (int y = a; y < H - a; ++y) {
        for (int x = 0; x < a; ++x) {
            put(x, y, ShadowAlpha(x, a));
        }
        for (int x = W - a - 1; x < W; ++x) {
            put(x, y, ShadowAlpha(W - x, a));
        }
    }
    for (int x = a; x < W - a; ++x) {
        for (int y = 0; y < a; ++y) {
            put(x, y, ShadowAlpha(y, a));
        }
        for (int y = H - a - 1; y < H; ++y) {
            put(x, y, ShadowAlpha(H - y, a));
        }
    }
    // The corner squares overwrite the ends of the straight strips, so they must come after them.
    // For a = 15 the image is 40 wide and the corners cover columns 0 to 17 and 22 to 39.
    const int reach = a + 3;
    for (int y = 0; y < reach && y < H; ++y) {
        for (int x = 0; x < reach && x < W; ++x) {
            put(x, y, ShadowAlpha(CornerDistance(reach - x, reach - y, reach), a));
        }
        for (int x = std::max(0, W - reach); x < W; ++x) {
            put(x, y, ShadowAlpha(CornerDistance(x - (W - reach), reach - y, reach), a));
        }
    }
    for (int y = std::max(0, H - reach); y < H; ++y) {
        for (int x = 0; x < reach && x < W; ++x) {
            put(x, y, ShadowAlpha(CornerDistance(reach - x, y - (H - reach), reach), a));
        }
        for (int x = std::max(0, W - reach); x < W; ++x) {
            put(x, y, ShadowAlpha(CornerDistance(x - (W - reach), y - (H - reach), reach), a));
        }
    }
    return image;
}

// A QRect made from two points includes both, so a corner size of 16 covers columns 0 to 16 and
// the next slice starts at 17.
bool CShadowWidget::SplitNine(const QRect& rect, int cx, int cy, Slices& slices)
{
    const int L = rect.left();
    const int T = rect.top();
    const int Wr = rect.width();
    const int Hr = rect.height();
    if (cx < 1 || cy < 1 || cx >= Wr / 2 || cy >= Hr / 2) {
        return false;
    }
    const int x1 = L + cx;
    const int x2 = L + Wr - cx;
    const int xr = L + Wr;
    const int y1 = T + cy;
    const int y2 = T + Hr - cy;
    const int yb = T + Hr;
    slices = {QRect(QPoint(L, T), QPoint(x1, y1)),          QRect(QPoint(x1 + 1, T), QPoint(x2, y1)),
              QRect(QPoint(x2 + 1, T), QPoint(xr, y1)),     QRect(QPoint(L, y1 + 1), QPoint(x1, y2)),
              QRect(QPoint(x1 + 1, y1 + 1), QPoint(x2, y2)), QRect(QPoint(x2 + 1, y1 + 1), QPoint(xr, y2)),
              QRect(QPoint(L, y2 + 1), QPoint(x1, yb)),     QRect(QPoint(x1 + 1, y2 + 1), QPoint(x2, yb)),
              QRect(QPoint(x2 + 1, y2 + 1), QPoint(xr, yb))};
    return true;
}

const QImage& CShadowWidget::shadowImage() const { return m_block->image; }
const CShadowWidget::Slices& CShadowWidget::sourceSlices() const { return m_block->sources; }

void CShadowWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The image starts at (0, 0), so this point equals the corner sizes passed in the constructor.
    const QPoint corner = m_block->sources[0].bottomRight();
    Slices targets;
    if (SplitNine(rect(), corner.x(), corner.y(), targets)) {
        for (int i = 0; i < 9; ++i) {
            // Slice 4 is the middle, which is opaque black in the image and would cover the
            // background.
            if (i != 4) {
                painter.drawImage(targets[i], m_block->image, m_block->sources[i]);
            }
        }
    }
    // The rectangle is one less each way because a one-pixel pen draws on the right and bottom
    // lines too.
    if (m_shadowSize == 1) {
        painter.setPen(QColor(0, 127, 255));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
