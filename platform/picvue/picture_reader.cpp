#include "picture_reader.h"

#include "crashdump/qt_thread_start.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QMetaObject>
#include <QPointer>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <memory>
#include <vector>

namespace picvue {

namespace {

bool IsPng(const QByteArray& format)
{
    return format == "png";
}

// size fitted into box, aspect kept, never enlarged, at least one pixel a side.
QSize Fitted(const QSize& size, const QSize& box)
{
    if (size.width() <= box.width() && size.height() <= box.height()) {
        return size;
    }
    const QSize fitted = size.scaled(box, Qt::KeepAspectRatio);
    return {std::max(1, fitted.width()), std::max(1, fitted.height())};
}

crashdump::QtPool& PicturePool()
{
    // Idle threads stay: they keep the decoders they loaded.
    static crashdump::QtPool pool(2, -1);
    return pool;
}

// The PNG reader's state, on the heap: the jump back from a libpng error skips no destructor and
// reads no local changed since.
struct PngRead {
    QFile file;
    QSize size;
    QSize target;
    std::vector<png_byte> row;
    std::vector<quint32> sums;   // the target row being gathered, four channels a pixel
    std::vector<quint32> counts; // source pixels gathered per target pixel
    QImage image;
};

void PngReadData(png_structp png, png_bytep data, png_size_t length)
{
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    if (read->file.read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length)) {
        png_error(png, "short file");
    }
}

void PngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Adds one source row (BGRA bytes) to the target row it falls on.
void Gather(PngRead& read)
{
    const int w = read.size.width();
    const int tw = read.target.width();
    for (int x = 0; x < w; ++x) {
        const int tx = int(qint64(x) * tw / w);
        const png_byte* pixel = &read.row[size_t(x) * 4];
        quint32* sum = &read.sums[size_t(tx) * 4];
        sum[0] += pixel[0];
        sum[1] += pixel[1];
        sum[2] += pixel[2];
        sum[3] += pixel[3];
        ++read.counts[size_t(tx)];
    }
}

void Flush(PngRead& read, int targetRow)
{
    auto* line = reinterpret_cast<QRgb*>(read.image.scanLine(targetRow));
    for (int tx = 0; tx < read.target.width(); ++tx) {
        const quint32 n = std::max<quint32>(1, read.counts[size_t(tx)]);
        const quint32* sum = &read.sums[size_t(tx) * 4];
        line[tx] = qRgba(int(sum[2] / n), int(sum[1] / n), int(sum[0] / n), int(sum[3] / n));
    }
    std::fill(read.sums.begin(), read.sums.end(), 0);
    std::fill(read.counts.begin(), read.counts.end(), 0);
}

} // namespace

PictureFacts ReadPictureFacts(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    PictureFacts facts;
    const QSize size = reader.size();
    if (size.isValid()) {
        // As shown: a picture tagged as turned a quarter shows its sides the other way round.
        const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        facts.size = turned ? size.transposed() : size;
    }
    facts.scalesWhileReading = IsPng(reader.format()) || reader.supportsOption(QImageIOHandler::ScaledSize);
    return facts;
}

QImage ReadPictureFitting(const QString& path, const QSize& box)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || box.isEmpty()) {
        return {};
    }
    const bool overBudget = qint64(size.width()) * qint64(size.height()) > kPictureBudgetPixels;
    // The box is for the upright picture; the reader scales before it turns.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize target = Fitted(size, turned ? box.transposed() : box);
    if (overBudget && IsPng(reader.format())) {
        return ReadPngFitting(path, turned ? box.transposed() : box);
    }
    if (overBudget && !reader.supportsOption(QImageIOHandler::ScaledSize)) {
        return {};
    }
    if (target != size) {
        reader.setScaledSize(target);
    }
    QImage image;
    if (!reader.read(&image)) {
        return {};
    }
    return image;
}

QImage ReadPngFitting(const QString& path, const QSize& box)
{
    auto read = std::make_unique<PngRead>();
    read->file.setFileName(path);
    if (!read->file.open(QIODevice::ReadOnly) || box.isEmpty()) {
        return {};
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) {
        return {};
    }
    png_infop info = png_create_info_struct(png);
    PngRead* const state = read.get();
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return {};
    }
    png_set_read_fn(png, state, PngReadData);
    // Pictures far beyond any budget are still read: only one row is held at a time.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (interlace != PNG_INTERLACE_NONE || width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    state->size = QSize(int(width), int(height));
    state->target = Fitted(state->size, box);
    state->row.resize(size_t(width) * 4);
    state->sums.assign(size_t(state->target.width()) * 4, 0);
    state->counts.assign(size_t(state->target.width()), 0);
    state->image = QImage(state->target, QImage::Format_ARGB32);
    if (state->image.isNull()) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    const int h = state->size.height();
    const int th = state->target.height();
    int gathering = 0;
    for (int y = 0; y < h; ++y) {
        png_read_row(png, state->row.data(), nullptr);
        const int ty = int(qint64(y) * th / h);
        if (ty != gathering) {
            Flush(*state, gathering);
            gathering = ty;
        }
        Gather(*state);
    }
    Flush(*state, gathering);
    png_destroy_read_struct(&png, &info, nullptr);
    return std::move(state->image);
}

void RunOnPicturePool(std::function<void()> work)
{
    PicturePool().Start(std::move(work));
}

void ReadPictureLater(const QString& path, const QSize& box, QObject* context, std::function<void(QImage)> done)
{
    QPointer<QObject> guard(context);
    RunOnPicturePool([path, box, guard, done = std::move(done)] {
        QImage image = ReadPictureFitting(path, box);
        // The guard is looked at on the main thread, where its object lives and goes.
        QCoreApplication* application = QCoreApplication::instance();
        if (!application) {
            return; // the program is ending
        }
        QMetaObject::invokeMethod(
            application,
            [guard, done, image = std::move(image)] {
                if (guard) {
                    done(image);
                }
            },
            Qt::QueuedConnection);
    });
}

} // namespace picvue
