#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Reading pictures of messages and the sizes they are shown at. Any thread unless said.

namespace ClientUtils {

// The picture of a file, upright as its orientation tag says. Pictures wider or higher than
// 2160 pixels are decoded directly at thumbnail size (within 340 x 200); one over the pixel budget
// (picvue/picture_reader.h) only where its format scales while reading, else not at all. Results are kept in the
// process-wide image cache under "<xxh128 hex>-<size in bytes>", so an unchanged file is decoded
// once while it is in use (the file is still hashed on every call). A null image when the file
// cannot be read.
QImage CImageReader(const QString& path);
// The cache key of a file; "-0" for a missing one.
QString ImageCacheKey(const QString& path);

// The size the file's reader reports without decoding (format from the content); -1 x -1 when
// unreadable.
QSize GetImageSize(const QString& path);
// Writes the reader's size unless it is 0 x 0; an unreadable file writes -1 and -1.
void GetImageWidthHeight(const QString& path, int& width, int& height);

// Sizes with both sides at most 180 stay; larger ones are fitted into box, and a side that ends
// below 10 pixels is raised to 10 with the other side enlarged to match.
QSize CalcThumbnailSize(const QSize& size, const QSize& box);
// Fitted into 150 x 100 when larger.
QSize CalcPreviewSize(const QSize& size);

} // namespace ClientUtils
