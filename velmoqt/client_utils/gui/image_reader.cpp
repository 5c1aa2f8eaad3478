/*
 * Turns a picture file into an upright image and holds the size arithmetic for thumbnails and
 * previews. A read first asks the shared cache under a key made from the file's digest and length;
 * on a miss the pixel dimensions choose between a fitted read, a scaled read and a full one. The
 * stored orientation is applied last, and the result goes into the cache before it is returned.
 */
#include "client_utils/gui/image_reader.h"

#include "client_utils/gui/image_cache.h"

#include "core/log_message.h"
#include "platform/file_digest.h"
#include "platform/log_stream_qt.h"

#include <picture_reader.h>

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace ClientUtils {

namespace {

constexpr int kLargePictureLimit = 2160;
const QSize kScaledReadBox(340, 200);
const QSize kPlaceholderSize(1920, 1080);
constexpr int kThumbnailThreshold = 180;
constexpr int kMinThumbnailSide = 10;

// The toolkit's own order: mirror and flip first, then the quarter turn; 270 degrees alone.
QImage Upright(const QImage& image, QImageIOHandler::Transformations transformation)
{
    if (image.isNull() || transformation == QImageIOHandler::TransformationNone) {
        return image;
    }
    QTransform turn;
    // This value contains the mirror, flip and quarter-turn flags together, so it is handled
    // before the single flags are tested.
    if (transformation == QImageIOHandler::TransformationRotate270) {
        return image.transformed(turn.rotate(270));
    }
    QImage result = image.mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
        transformation.testFlag(QImageIOHandler::TransformationFlip));
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90)) {
        result = result.transformed(turn.rotate(90));
    }
    return result;
}

QImage Placeholder()
{
    QImage image(kPlaceholderSize, QImage::Format_RGB32);
    image.fill(QColor(0xe5, 0xe5, 0xe5));
    return image;
}

// Single precision, as the sizes have always been computed: 1000 x 20 must give 476 x 10.
float FitRatio(const QSize& size, double boxWidth, double boxHeight)
{
    return static_cast<float>(std::max(size.width() / boxWidth, size.height() / boxHeight));
}

} // namespace

QString ImageCacheKey(const QString& path)
{
    const QFileInfo info(path);
    const qint64 size = info.exists() ? info.size() : 0;
    return QStringLiteral("%1-%2").arg(GetFileXxh128Hex(path)).arg(size);
}

QImage CImageReader(const QString& path)
{
    const QString key = ImageCacheKey(path);
    QImage cached;
    // A failed read may have left a null image in the cache; it counts as a miss, so the file is
    // tried again.
    if (GetImageCache().Find(key, &cached) && !cached.isNull()) {
        return cached;
    }

    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // The reader's own turning is off because Upright does it below; both together would turn the
    // picture twice.
    reader.setAutoTransform(false);
    QImage result = Placeholder();
    const QSize size = reader.size();
    const QImageIOHandler::Transformations transformation = reader.transformation();
    // Widened before multiplying, since 50000 x 50000 would overflow an int. An unknown size of -1
    // x -1 gives 1 and so falls through to the full read.
    if (qint64(size.width()) * size.height() > picvue::kPictureBudgetPixels) {
        // Never decoded whole: read at the thumbnail's size where the format allows, else not at all.
        const QImage scaled = picvue::ReadPictureFitting(path, kScaledReadBox);
        if (!scaled.isNull()) {
            result = scaled;
        }
    } else if (reader.canRead() && (size.width() > kLargePictureLimit || size.height() > kLargePictureLimit)) {
        // For 3000 x 2000 the ratios are 8.8 and 10; the larger one wins and gives 300 x 200.
        reader.setScaledSize(CalcThumbnailSize(size, kScaledReadBox));
        if (!reader.read(&result)) {
            ZLOG_INFO << "Read big image failed! name : " << path << " " << reader.errorString();
        }
    } else {
        result = reader.read();
    }
    result = Upright(result, transformation);

    GetImageCache().Insert(key, result);
    return result;
}

QSize GetImageSize(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    return size.isValid() ? size : QSize(-1, -1);
}

void GetImageWidthHeight(const QString& path, int& width, int& height)
{
    const QSize size = GetImageSize(path);
    // Only a 0 x 0 size leaves the outputs untouched; an unreadable size sets both to -1.
    if (size.width() == 0 && size.height() == 0) {
        return;
    }
    width = size.width();
    height = size.height();
}

QSize CalcThumbnailSize(const QSize& size, const QSize& box)
{
    int w = size.width();
    int h = size.height();
    if (w <= 0 && h <= 0) {
        return QSize(0, 0);
    }
    // Small pictures keep their size, even below the minimum side.
    if (w <= kThumbnailThreshold && h <= kThumbnailThreshold) {
        return QSize(w, h);
    }
    const float r = FitRatio(size, box.width(), box.height());
    if (r > 1.0f) {
        w = static_cast<int>(static_cast<float>(w) / r);
        h = static_cast<int>(static_cast<float>(h) / r);
    }
    if (w < kMinThumbnailSide) {
        const float factor = 1.0f + static_cast<float>(kMinThumbnailSide - w) / 10.0f;
        h = static_cast<int>(static_cast<float>(h) * factor);
        w = kMinThumbnailSide;
    }
    // 1000 x 20 in a 340 x 200 box shrinks by 2.94 to 340 x 6; the missing 4 make the factor 1.4,
    // so the result is 476 x 10. The width may thus exceed the box.
    if (h < kMinThumbnailSide) {
        const float factor = 1.0f + static_cast<float>(kMinThumbnailSide - h) / 10.0f;
        w = static_cast<int>(static_cast<float>(w) * factor);
        h = kMinThumbnailSide;
    }
    return QSize(w, h);
}

QSize CalcPreviewSize(const QSize& size)
{
    // 600 x 200 has the ratios 4 and 2, so dividing by 4 gives 150 x 50; a ratio up to 1 leaves
    // the size alone.
    const float r = FitRatio(size, 150.0, 100.0);
    if (r > 1.0f) {
        return QSize(static_cast<int>(static_cast<float>(size.width()) / r),
            static_cast<int>(static_cast<float>(size.height()) / r));
    }
    return size;
}

} // namespace ClientUtils
