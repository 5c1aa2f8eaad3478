// Reading a 24-megapixel camera photo for a message list. The image reader decodes pictures
// above 2160 pixels directly at thumbnail size; its baseline is a plain full-size decode of the
// same file. A cache hit still hashes the whole file; its baseline is that hash alone.
// Targets: an uncached read at most half a full decode; a hit at most 1.5 times the hash.
#include "client_utils/gui/image_cache.h"
#include "client_utils/gui/image_reader.h"
#include "platform/file_digest.h"
#include "ratio_reporter.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

QString g_photo;

void WritePhoto(const QString& path)
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 6000, 4000);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 200; ++i) {
        painter.setPen(QColor::fromHsv((i * 37) % 360, 200, 200));
        painter.drawEllipse(QPoint((i * 997) % 6000, (i * 613) % 4000), 40 + i, 30 + i);
    }
    painter.end();
    image.save(path, "JPG", 90);
}

// A picture read from the photo: not null, and the photo's shape at thumbnail size (a placeholder
// or a failed read is neither).
bool IsThumbnailOfPhoto(const QImage& image)
{
    return !image.isNull() && image.width() <= 340 && image.height() <= 200 && image.width() > 200 &&
           std::abs(image.width() * 4 - image.height() * 6) <= 12;
}

void BM_FullDecodeBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        QImageReader reader(g_photo);
        benchmark::DoNotOptimize(reader.read());
    }
}

void BM_ImageReaderUncached(benchmark::State& state)
{
    const QString key = ClientUtils::ImageCacheKey(g_photo);
    for (auto _ : state) {
        state.PauseTiming();
        ClientUtils::GetImageCache().RemoveByFileNamePrefix(key);
        state.ResumeTiming();
        const QImage image = ClientUtils::CImageReader(g_photo);
        if (!IsThumbnailOfPhoto(image)) {
            state.SkipWithError("the reader did not give the photo's thumbnail");
            break;
        }
    }
}

void BM_FileHashBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetFileXxh128Hex(g_photo));
    }
}

void BM_ImageReaderCached(benchmark::State& state)
{
    ClientUtils::CImageReader(g_photo);
    for (auto _ : state) {
        const QImage image = ClientUtils::CImageReader(g_photo);
        if (!IsThumbnailOfPhoto(image)) {
            state.SkipWithError("the cache did not give the photo's thumbnail");
            break;
        }
    }
}

BENCHMARK(BM_FullDecodeBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageReaderUncached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileHashBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageReaderCached)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    g_photo = dir.path() + QStringLiteral("/photo.jpg");
    WritePhoto(g_photo);
    return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.PrintRatio("BM_ImageReaderUncached", "BM_FullDecodeBaseline", 0.5);
        reporter.PrintRatio("BM_ImageReaderCached", "BM_FileHashBaseline", 1.5);
    });
}
