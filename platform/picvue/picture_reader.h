#pragma once

// Pictures from outside read within bounds. A picture's size comes from its header before anything
// is decoded; one with more pixels than the budget is never decoded whole (its cells show a
// placeholder with its size, and the viewer reads it scaled where its format allows); decoding runs
// on a pool of its own, off the interface thread. Any thread unless said.

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QObject;

namespace picvue {

// 8,000 x 8,000: a camera's photograph fits, a picture bomb does not.
constexpr qint64 kPictureBudgetPixels = 64LL * 1000 * 1000;

struct PictureFacts {
    QSize size{-1, -1}; // from the header, upright as its orientation tag says; -1 x -1 when unreadable
    // The format reads a smaller picture for less (a JPEG at an eighth, a PNG row by row).
    bool scalesWhileReading = false;
    [[nodiscard]] bool IsReadable() const { return size.width() > 0 && size.height() > 0; }
    [[nodiscard]] bool IsOverBudget() const
    {
        return qint64(size.width()) * qint64(size.height()) > kPictureBudgetPixels;
    }
};

// The header's facts; nothing is decoded. Format from the content.
[[nodiscard]] PictureFacts ReadPictureFacts(const QString& path);

// path decoded to fit within box (aspect kept, never enlarged), upright as its orientation tag
// says. A picture over the budget is read only where its format scales while reading; else, and
// when it cannot be read, a null image.
[[nodiscard]] QImage ReadPictureFitting(const QString& path, const QSize& box);

// Runs work on the picture pool (two threads of its own: a slow picture never holds up Qt's pool).
void RunOnPicturePool(std::function<void()> work);

// ReadPictureFitting on the picture pool; done gets the image on the main thread, and is dropped
// when context (a main-thread object) is gone by then.
void ReadPictureLater(const QString& path, const QSize& box, QObject* context, std::function<void(QImage)> done);

// A PNG read row by row into a picture fitting box, without its whole picture in memory; null for
// an interlaced or unreadable file.
[[nodiscard]] QImage ReadPngFitting(const QString& path, const QSize& box);

} // namespace picvue
