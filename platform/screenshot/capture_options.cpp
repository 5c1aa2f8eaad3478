/*
 * Keeps one process-wide set of capture options behind a mutex. SetOption() converts a raw number
 * or text into the field chosen by its index, and Options() hands out a copy, so a reader keeps a
 * consistent set while later calls change the original.
 */
#include "capture_options.h"

#include <QMutex>
#include <QMutexLocker>

namespace screenshot {

namespace {

QMutex g_mutex;
CaptureOptions g_options;

QColor Rgb(qint64 value)
{
    return QColor::fromRgb(static_cast<QRgb>(value & 0xFFFFFF));
}

} // namespace

bool SetOption(int index, qint64 number, const QString& text)
{
    QMutexLocker lock(&g_mutex);
    switch (index) {
    // Out-of-range numbers are clamped first: 300 counts as 255 and gives kStrongestDim, -5 gives
    // 0.
    case kMaskAlpha:
        // 255 is the strongest dimming, which still shows the frozen screen the user picks from.
        g_options.maskAlpha = static_cast<int>(qBound<qint64>(0, number, 255) * kStrongestDim / 255);
        return true;
    case kBorderColor:
        g_options.borderColor = Rgb(number);
        return true;
    case kTitle:
        g_options.title = text;
        return true;
    case kTextColor:
        g_options.textColor = Rgb(number);
        return true;
    case kCaptions: {
        const QStringList captions = text.split(QLatin1Char('|'));
        // At least eleven pieces are needed; a shorter list keeps the earlier captions but still
        // returns true.
        if (captions.size() > 10) {
            g_options.cancelCaption = captions.at(9);
            g_options.doneCaption = captions.at(10);
        }
        return true;
    }
    case 1: case 2: case 5: case 6: case 10:
        return true;
    default:
        return false;
    }
}

CaptureOptions Options()
{
    QMutexLocker lock(&g_mutex);
    return g_options;
}

} // namespace screenshot
