#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

// Pixmaps and image copies for widgets and embedded pages. Main thread (pixmaps); DarkenImage
// and ImageToBase64Png on any thread.

namespace ClientUtils {

// From Qt's pixmap cache when it holds the path; else files below 1 MiB are loaded and cached,
// larger ones are loaded, scaled to fit 420 x 175 and not cached.
void LoadPixmapCached(const QString& path, QPixmap& pixmap);
// Red, green and blue halved (truncated); alpha unchanged.
QImage DarkenImage(const QImage& image);
QPixmap DarkenPixmap(const QPixmap& pixmap);
// The picture fitted into 100 x 100, as PNG (quality 50) in Base64; empty when unreadable.
QString ImageToBase64Png(const QString& path);

} // namespace ClientUtils
