/*
 * Loads pixmaps through Qt's cache, darkens images pixel by pixel and encodes small PNG copies as
 * text. Pixmap darkening converts to an image and back, so the arithmetic exists only once.
 */
#include "client_utils/gui/image_helpers.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPixmapCache>

namespace ClientUtils {

namespace {

constexpr qint64 kPixmapFileLimit = 1048576;
const QSize kLargePixmapBox(420, 175);
const QSize kAvatarBox(100, 100);

} // namespace

void LoadPixmapCached(const QString& path, QPixmap& pixmap)
{
    if (QPixmapCache::find(path, &pixmap)) {
        return;
    }
    if (QFileInfo(path).size() < kPixmapFileLimit) {
        pixmap.load(path);
        QPixmapCache::insert(path, pixmap);
        return;
    }
    // Scaling fits the box in either direction: 1000 x 500 becomes 350 x 175, and a heavy file
    // with small dimensions is enlarged.
    pixmap = QPixmap(path).scaled(kLargePixmapBox, Qt::KeepAspectRatio, Qt::FastTransformation);
}

QImage DarkenImage(const QImage& image)
{
    if (image.isNull()) {
        return image;
    }
    // A plain 32-bit format lets each scan line be read as QRgb and keeps colours unpremultiplied,
    // so halving them does not depend on alpha; 255 becomes 127.
    QImage result = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb pixel = line[x];
            line[x] = qRgba(qRed(pixel) / 2, qGreen(pixel) / 2, qBlue(pixel) / 2, qAlpha(pixel));
        }
    }
    return result;
}

QPixmap DarkenPixmap(const QPixmap& pixmap)
{
    return QPixmap::fromImage(DarkenImage(pixmap.toImage()));
}

QString ImageToBase64Png(const QString& path)
{
    const QImage picture(path);
    if (picture.isNull()) {
        return QString();
    }
    const QImage image = picture.scaled(kAvatarBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 50);
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace ClientUtils
