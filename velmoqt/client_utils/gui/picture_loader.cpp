/*
 * Looks up pictures already read in a cost-limited cache, loads the others asynchronously under
 * the same key so that the next lookup finds them, and paints the card shown for oversized ones.
 */
#include "client_utils/gui/picture_loader.h"

#include <picture_reader.h>

#include <QCache>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QPainter>

namespace ClientUtils {

namespace {

// Kept pictures, in kibibytes of pixels: a few screens of thumbnails.
constexpr int kLoadedPictureKiB = 32 * 1024;

QCache<QString, QImage>& Loaded()
{
    static QCache<QString, QImage> loaded(kLoadedPictureKiB);
    return loaded;
}

// Size and modification time are in the key, so a changed file misses its old entry, which stays
// until the cache drops it.
QString LoadedKey(const QString& path, const QSize& box)
{
    const QFileInfo file(path);
    return QStringLiteral("%1\n%2\n%3\n%4x%5")
        .arg(path)
        .arg(file.size())
        .arg(file.lastModified().toMSecsSinceEpoch())
        .arg(box.width())
        .arg(box.height());
}

} // namespace

bool FindLoadedPicture(const QString& path, const QSize& box, QImage* image)
{
    const QImage* found = Loaded().object(LoadedKey(path, box));
    if (!found) {
        return false;
    }
    *image = *found;
    return true;
}

void LoadPictureLater(const QString& path, const QSize& box, QObject* context, std::function<void(const QImage&)> done)
{
    // Built before the read: if the file changes meanwhile, the result is kept under the old
    // stamp.
    const QString key = LoadedKey(path, box);
    picvue::ReadPictureLater(path, box, context, [key, done = std::move(done)](const QImage& image) {
        if (!image.isNull()) {
            // The cache owns this copy. 340 x 200 at 4 bytes a pixel costs 272000 / 1024 = 265;
            // the floor of 1 keeps tiny pictures from costing nothing.
            Loaded().insert(key, new QImage(image), std::max(1, int(image.sizeInBytes() / 1024)));
        }
        done(image);
    });
}

QImage TooLargePicture(const QSize& size, const QSize& pixels)
{
    // At least 1 x 1, because a painter cannot draw on a null image.
    QImage card(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    card.fill(QColor(0xe5, 0xe5, 0xe5));
    QPainter painter(&card);
    painter.setPen(QColor(0x66, 0x66, 0x66));
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    const QString text = QCoreApplication::translate("QObject", "Picture too large to preview\n%1 x %2")
                             .arg(pixels.width())
                             .arg(pixels.height());
    painter.drawText(card.rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, text);
    return card;
}

} // namespace ClientUtils
