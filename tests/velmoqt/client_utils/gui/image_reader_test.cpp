#include "client_utils/gui/image_cache.h"
#include "client_utils/gui/image_helpers.h"
#include "client_utils/gui/image_reader.h"

#include "gui_test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace ClientUtils;

namespace {

TEST(ThumbnailSize, FitsIntoTheBoxAndKeepsSmallSidesVisible)
{
    const struct {
        QSize in;
        QSize out;
    } cases[] = {
        {{1000, 20}, {476, 10}}, // fitted to 340 x 6, then the height raised to 10
        {{100, 50}, {100, 50}},
        {{180, 180}, {180, 180}},
        {{0, 0}, {0, 0}},
        {{-5, 0}, {0, 0}},
        {{0, 500}, {10, 400}}, // fitted to 0 x 200, then the width raised to 10
        {{3000, 2000}, {300, 200}},
        {{2160, 2160}, {200, 200}},
        {{340, 200}, {340, 200}},
        {{181, 50}, {181, 50}},
        {{20, 4000}, {10, 380}}, // fitted to 1 x 200, then the width raised to 10 and the height x 1.9
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CalcThumbnailSize(c.in, QSize(340, 200)), c.out) << c.in.width() << "x" << c.in.height();
    }
}

TEST(PreviewSize, FitsInto150By100)
{
    const struct {
        QSize in;
        QSize out;
    } cases[] = {
        {{300, 100}, {150, 50}},
        {{100, 400}, {25, 100}},
        {{150, 100}, {150, 100}},
        {{40, 30}, {40, 30}},
        {{1000, 3}, {150, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CalcPreviewSize(c.in), c.out) << c.in.width() << "x" << c.in.height();
    }
}

class ImageReaderTest : public ::testing::Test {
protected:
    QString Path(const char* name) const { return m_dir.path() + QLatin1Char('/') + QLatin1String(name); }

    QTemporaryDir m_dir;
};

TEST_F(ImageReaderTest, AnUnchangedFileComesFromTheCacheAChangedOneIsDecodedAgain)
{
    const QString path = Path("photo.png");
    guitest::SavePicture(path, QSize(30, 20), Qt::red);
    const QImage first = CImageReader(path);
    ASSERT_EQ(first.size(), QSize(30, 20));
    const QString key = ImageCacheKey(path);
    EXPECT_TRUE(key.endsWith(QStringLiteral("-%1").arg(QFile(path).size())));
    EXPECT_EQ(key.indexOf(QLatin1Char('-')), 32);

    // Whatever the cache holds under the key is what a second read returns.
    QImage marker(7, 7, QImage::Format_RGB32);
    marker.fill(Qt::blue);
    GetImageCache().Insert(key, marker);
    EXPECT_EQ(CImageReader(path).size(), QSize(7, 7));

    guitest::SavePicture(path, QSize(31, 20), Qt::green);
    EXPECT_NE(ImageCacheKey(path), key);
    EXPECT_EQ(CImageReader(path).size(), QSize(31, 20));
    EXPECT_TRUE(GetImageCache().Contains(key)); // the old entry stays until trimmed
}

TEST_F(ImageReaderTest, LargePicturesAreReadAtThumbnailSize)
{
    guitest::SavePicture(Path("wide.png"), QSize(3000, 2000));
    guitest::SavePicture(Path("square.png"), QSize(2160, 2160));
    EXPECT_EQ(CImageReader(Path("wide.png")).size(), QSize(300, 200));
    EXPECT_EQ(CImageReader(Path("square.png")).size(), QSize(2160, 2160));
}

TEST_F(ImageReaderTest, AMissingFileGivesANullImageThatIsNeverServedFromTheCache)
{
    EXPECT_TRUE(CImageReader(Path("missing.png")).isNull());
    EXPECT_EQ(ImageCacheKey(Path("missing.png")), QStringLiteral("-0"));
    ImageCacheEntry entry;
    ASSERT_TRUE(GetImageCache().Peek(QStringLiteral("-0"), &entry));
    EXPECT_TRUE(entry.image.isNull());
    EXPECT_TRUE(CImageReader(Path("other-missing.png")).isNull());
}

// A JPEG of image whose EXIF block carries the orientation tag.
QByteArray JpegWithOrientation(const QImage& image, quint16 orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);

    QByteArray tiff("II*\0\x08\0\0\0", 8);
    const char entries[] = {1, 0}; // one IFD entry
    tiff.append(entries, 2);
    uchar entry[12] = {0x12, 0x01, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0}; // Orientation, SHORT, count 1
    qToLittleEndian<quint16>(orientation, entry + 8);
    tiff.append(reinterpret_cast<const char*>(entry), 12);
    tiff.append(QByteArray(4, '\0')); // no next IFD
    const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
    uchar length[2];
    qToBigEndian<quint16>(static_cast<quint16>(exif.size() + 2), length);
    const QByteArray segment = QByteArray("\xff\xe1", 2) + QByteArray(reinterpret_cast<const char*>(length), 2) + exif;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QColor Dominant(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    if (c.red() > 128 && c.blue() < 128) {
        return Qt::red;
    }
    if (c.blue() > 128 && c.red() < 128) {
        return Qt::blue;
    }
    return Qt::gray;
}

TEST_F(ImageReaderTest, PhotosAreTurnedUprightForEveryOrientation)
{
    QImage source(40, 20, QImage::Format_RGB32);
    source.fill(Qt::blue);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            source.setPixelColor(x, y, Qt::red);
        }
    }
    source.setPixelColor(39, 19, Qt::white); // keeps mirrored forms apart from rotated ones
    for (quint16 orientation = 1; orientation <= 8; ++orientation) {
        const QString path = Path("exif.jpg").replace(QLatin1String(".jpg"), QStringLiteral("%1.jpg").arg(orientation));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(JpegWithOrientation(source, orientation));
        file.close();

        QImageReader upright(path);
        upright.setAutoTransform(true);
        const QImage expected = upright.read();
        const QImage actual = CImageReader(path);
        ASSERT_EQ(actual.size(), expected.size()) << orientation;
        for (const QPoint& p : {QPoint(2, 2), QPoint(actual.width() - 3, actual.height() - 3),
                 QPoint(actual.width() - 3, 2), QPoint(2, actual.height() - 3)}) {
            EXPECT_EQ(Dominant(actual, p.x(), p.y()), Dominant(expected, p.x(), p.y())) << orientation;
        }
    }
    // The common phone cases spelled out: 6 turns a quarter clockwise, 8 a quarter the other way.
    const QImage six = CImageReader(Path("exif6.jpg"));
    EXPECT_EQ(six.size(), QSize(20, 40));
    EXPECT_EQ(Dominant(six, 10, 5), QColor(Qt::red));
    const QImage eight = CImageReader(Path("exif8.jpg"));
    EXPECT_EQ(Dominant(eight, 10, 5), QColor(Qt::blue));
    EXPECT_EQ(Dominant(eight, 10, 35), QColor(Qt::red));
}

TEST_F(ImageReaderTest, SizesComeFromTheContentWithoutDecoding)
{
    const QString path = Path("named-wrong.jpg");
    guitest::SavePicture(Path("real.png"), QSize(12, 34));
    ASSERT_TRUE(QFile::copy(Path("real.png"), path));
    EXPECT_EQ(GetImageSize(path), QSize(12, 34));
    EXPECT_EQ(GetImageSize(Path("missing.png")), QSize(-1, -1));

    int width = 5;
    int height = 5;
    GetImageWidthHeight(path, width, height);
    EXPECT_EQ(width, 12);
    EXPECT_EQ(height, 34);
    GetImageWidthHeight(Path("missing.png"), width, height);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
}

TEST_F(ImageReaderTest, PixmapCacheKeepsOnlyFilesBelowOneMebibyte)
{
    const QString small = Path("small.png");
    guitest::SavePicture(small, QSize(50, 40));
    QPixmap pixmap;
    LoadPixmapCached(small, pixmap);
    EXPECT_EQ(pixmap.size(), QSize(50, 40));
    QPixmap cached;
    EXPECT_TRUE(QPixmapCache::find(small, &cached));

    // A picture padded to exactly 1 MiB: decoders stop at the end of the image data.
    const QString large = Path("large.png");
    guitest::SavePicture(large, QSize(800, 600));
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(QByteArray(static_cast<int>(1048576 - file.size()), '\0'));
    file.close();
    ASSERT_EQ(QFile(large).size(), 1048576);
    LoadPixmapCached(large, pixmap);
    EXPECT_EQ(pixmap.size(), QSize(233, 175));
    EXPECT_FALSE(QPixmapCache::find(large, &cached));
}

TEST(DarkenImage, HalvesColourKeepsAlpha)
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 101, 3, 128));
    image.setPixel(1, 0, qRgba(1, 2, 200, 255));
    const QImage dark = DarkenImage(image);
    EXPECT_EQ(dark.pixel(0, 0), qRgba(127, 50, 1, 128));
    EXPECT_EQ(dark.pixel(1, 0), qRgba(0, 1, 100, 255));
    EXPECT_EQ(image.pixel(0, 0), qRgba(255, 101, 3, 128)); // a copy

    QPixmap pixmap(3, 3);
    pixmap.fill(QColor(200, 100, 50));
    EXPECT_EQ(DarkenPixmap(pixmap).toImage().pixel(1, 1), qRgb(100, 50, 25));
}

TEST_F(ImageReaderTest, Base64PngFitsIntoTheAvatarBox)
{
    guitest::SavePicture(Path("avatar.png"), QSize(200, 100));
    const QImage decoded =
        QImage::fromData(QByteArray::fromBase64(ImageToBase64Png(Path("avatar.png")).toLatin1()), "PNG");
    EXPECT_EQ(decoded.size(), QSize(100, 50));
    EXPECT_TRUE(ImageToBase64Png(Path("missing.png")).isEmpty());
}

} // namespace
