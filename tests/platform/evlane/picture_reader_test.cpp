// Pictures from outside read within bounds: sizes from the header, pictures over the budget read
// only where they can be scaled while reading (a PNG row by row), never decoded whole, and the
// viewer showing them off the interface thread.

#include "picture_reader.h"
#include "picvue.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// A PNG of width x height whose row y is colour(y), written a row at a time (a picture over the
// budget costs its file, not its pixels).
bool WritePng(const QString& path, int width, int height, const std::function<QRgb(int)>& colour, bool interlaced = false)
{
    // The C library takes the name as bytes in the system's encoding, hence encodeName.
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns non-zero;
    // what was opened so far is released here and the caller gets false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    // The fastest compression: the large test picture sends 8,200 x 3 x 8,000 = 196,800,000 bytes
    // through here.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Seven passes for an interlaced picture, one otherwise. In each pass libpng wants all rows
    // again and picks out the pixels that belong to it, so the loop below runs over the full
    // height every time.
    const int passes = png_set_interlace_handling(png);
    // One row is all the memory the pixels take, whatever the height.
    std::vector<png_byte> row(size_t(width) * 3);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            const QRgb c = colour(y);
            for (int x = 0; x < width; ++x) {
                row[size_t(x) * 3] = png_byte(qRed(c));
                row[size_t(x) * 3 + 1] = png_byte(qGreen(c));
                row[size_t(x) * 3 + 2] = png_byte(qBlue(c));
            }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing writes out what is still buffered, so a full disk may show only here.
    return std::fclose(file) == 0;
}

// A GIF whose header claims side x side and holds no picture data.
bool WriteGifHeader(const QString& path, int side)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray gif("GIF89a");
    // The size goes in as two bytes, low one first: 9000 is 0x2328, written as 0x28 and 0x23. The
    // side therefore has to stay below 65536. The same four bytes are repeated further down.
    gif += char(side & 0xff);
    gif += char(side >> 8);
    gif += char(side & 0xff);
    gif += char(side >> 8);
    gif += QByteArray::fromHex("000000");
    gif += char(0x2c);
    gif += QByteArray(4, 0);
    gif += char(side & 0xff);
    gif += char(side >> 8);
    gif += char(side & 0xff);
    gif += char(side >> 8);
    gif += char(0);
    return file.write(gif) == gif.size();
}

// GoogleTest makes a new fixture for each test, so each has its own folder, removed with its files
// when the test ends.
class PictureReaderTest : public ::testing::Test {
protected:
    QString Path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    // 8,200 x 8,000: over the budget; the top half red, the bottom half blue.
    QString Bomb()
    {
        // The file is written afresh on each call under the same name, so a test may damage it and
        // call again. The check inside is an EXPECT because an ASSERT cannot be used in a function
        // that returns a value.
        const QString path = Path("bomb.png");
        EXPECT_TRUE(WritePng(path, 8200, 8000, [](int y) { return y < 4000 ? qRgb(255, 0, 0) : qRgb(0, 0, 255); }));
        return path;
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(PictureReaderTest, TheHeaderTellsTheSizeAndWhetherThePictureIsOverTheBudget)
{
    const QString bomb = Bomb();
    const QString gif = Path("large.gif");
    ASSERT_TRUE(WriteGifHeader(gif, 9000));
    const QString small = Path("small.jpg");
    ASSERT_TRUE(QImage(64, 48, QImage::Format_RGB32).save(small));
    const QString text = Path("not-a-picture.png");
    QFile notPicture(text);
    ASSERT_TRUE(notPicture.open(QIODevice::WriteOnly));
    notPicture.write("hello");
    notPicture.close();
    // The two flags are set apart by the first two rows: both pictures are over the budget, but
    // only the PNG can be scaled while it is read.
    const struct {
        QString path;
        QSize size;
        bool over;
        bool scales;
    } cases[] = {
        {bomb, {8200, 8000}, true, true},
        {gif, {9000, 9000}, true, false},
        {small, {64, 48}, false, true},
        {text, {-1, -1}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const picvue::PictureFacts facts = picvue::ReadPictureFacts(c.path);
        EXPECT_EQ(facts.size, c.size);
        EXPECT_EQ(facts.IsOverBudget(), c.over);
        // For a file that is no picture the scaling flag means nothing, so the last value of the
        // text row is not compared.
        if (facts.IsReadable()) {
            EXPECT_EQ(facts.scalesWhileReading, c.scales);
        }
    }
}

TEST_F(PictureReaderTest, APngOverTheBudgetIsReadRowByRowIntoItsBox)
{
    const QImage read = picvue::ReadPictureFitting(Bomb(), QSize(1000, 800));
    ASSERT_FALSE(read.isNull());
    // The height decides: 800 / 8000 is 0.1, which makes the width 820. Fitting to the width of
    // 1000 would give about 976 rows, too many for the box.
    EXPECT_EQ(read.size(), QSize(820, 800));
    // The colours meet at source row 4000, row 400 here. Rows 100 and 700 lie far from it, so
    // blending at the border does not touch them.
    EXPECT_EQ(read.pixelColor(400, 100), QColor(255, 0, 0));
    EXPECT_EQ(read.pixelColor(400, 700), QColor(0, 0, 255));
    // An empty box leaves nothing to scale to and gives a null image, not the picture at full
    // size.
    EXPECT_TRUE(picvue::ReadPictureFitting(Bomb(), QSize()).isNull());
}

TEST_F(PictureReaderTest, WhatCannotBeReadWithinTheBudgetIsNotReadAtAll)
{
    const QString gif = Path("large.gif");
    ASSERT_TRUE(WriteGifHeader(gif, 9000));
    EXPECT_TRUE(picvue::ReadPictureFitting(gif, QSize(800, 600)).isNull());

    // Row by row needs its rows in order: an interlaced PNG is refused, a cut one too.
    const QString interlaced = Path("interlaced.png");
    ASSERT_TRUE(WritePng(interlaced, 300, 200, [](int) { return qRgb(0, 255, 0); }, true));
    // Calls the row reader directly, because a picture of 300 x 200 is within the budget and
    // ReadPictureFitting would not show the refusal.
    EXPECT_TRUE(picvue::ReadPngFitting(interlaced, QSize(100, 100)).isNull());
    const QString bomb = Bomb();
    QFile file(bomb);
    // The header at the front survives the cut, so the size can still be read and the failure
    // comes only when the rows run out.
    ASSERT_TRUE(file.resize(file.size() / 2));
    EXPECT_TRUE(picvue::ReadPictureFitting(bomb, QSize(800, 600)).isNull());

    // Within the budget: read and fitted, never enlarged.
    const QString small = Path("small.png");
    QImage green(300, 200, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(small));
    // The width decides here: 150 / 300 is 0.5, so 200 rows become 100. In the larger box below
    // the factor would be 3, and the picture keeps its size.
    EXPECT_EQ(picvue::ReadPictureFitting(small, QSize(150, 150)).size(), QSize(150, 100));
    EXPECT_EQ(picvue::ReadPictureFitting(small, QSize(900, 900)).size(), QSize(300, 200));
}

TEST_F(PictureReaderTest, TheViewerShowsABombScaledAndNamesWhatItCannotShow)
{
    Picvue::showPicture(Bomb().toStdString(), 1, "2-7", true);
    QWidget* window = Picvue::window();
    ASSERT_NE(window, nullptr);
    auto* picture = window->findChild<QLabel*>(QStringLiteral("picture"));
    ASSERT_NE(picture, nullptr);
    // The picture is read on another thread, so the label stays without one until the event loop
    // has brought the result; the wait keeps that loop running.
    ASSERT_TRUE(QTest::qWaitFor([picture] { return !picture->pixmap(Qt::ReturnByValue).isNull(); }, 30000));
    const QPixmap shown = picture->pixmap(Qt::ReturnByValue);
    EXPECT_LT(shown.width(), 8200);
    // The proportion is 1.025; the tolerance takes up the rounding of both sides to whole pixels.
    EXPECT_NEAR(double(shown.width()) / shown.height(), 8200.0 / 8000.0, 0.01);

    const QString gif = Path("large.gif");
    ASSERT_TRUE(WriteGifHeader(gif, 9000));
    Picvue::showPicture(gif.toStdString(), 2, "2-7", true);
    // Checked without a wait: by the time showPicture returns, the earlier picture has to be gone
    // and the text with the size in its place.
    EXPECT_TRUE(picture->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_TRUE(picture->text().contains(QLatin1String("9000 x 9000"))) << picture->text().toStdString();
    window->close();
}

} // namespace
