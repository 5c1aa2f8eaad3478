// The inline objects' handlers: sizes and what they paint.

#include "chat_test_env.h"
#include "client_utils/gui/rich_text_render.h"
#include "client_utils/time_text.h"
#include "ui/chat/widgets/text_objects.h"
#include "../../client_utils/log_capture.h"
#include "core/log_message.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

using namespace velmo::chat_test;
using namespace ClientUtils;

// Places inside the 340 by 62 card: a 40 pixel icon on the left and two lines beside it, the
// second starting at y 31 where the first ends. The tests compare pixels inside these rectangles,
// so a moved element fails them.
const QRect kIconRect(11, 11, 40, 40);
const QRect kNameRect(60, 11, 271, 20);
const QRect kSizeRect(60, 31, 271, 20);

// Property 1 is the path, 3 the folder flag and 2 the stored size. An invalid QVariant leaves
// property 2 unset, which is a different case from storing 0.
QTextCharFormat FileFormat(const QString& path, bool folder, QVariant storedSize = QVariant())
{
    QTextCharFormat format;
    format.setObjectType(kFileTextObject);
    format.setProperty(kRichTextProperty1, path);
    format.setProperty(kRichTextProperty3, folder);
    if (storedSize.isValid()) {
        format.setProperty(kRichTextProperty2, storedSize);
    }
    return format;
}

// The document is null, so this serves handlers that draw from the format alone. The reply bar
// measures its editor and is drawn in its own test.
QImage DrawObject(QTextObjectInterface& handler, const QTextCharFormat& format, const QSize& size)
{
    QImage image = WhiteImage(size);
    QPainter painter(&image);
    handler.drawObject(&painter, QRectF(QPointF(0, 0), size), nullptr, 0, format);
    return image;
}

// The same text drawn by hand where the handler should have drawn it.
QImage ReferenceText(const QSize& size, const QRect& rect, int pixelSize, const QColor& colour, const QString& text,
    int flags)
{
    QImage image = WhiteImage(size);
    QPainter painter(&image);
    // Both pictures start from the application's font and are drawn on the same machine, so the
    // comparison does not depend on which fonts are installed.
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, flags, text);
    return image;
}

TEST(FileTextObject, DeletedFileShowsItsStoredSizeAndFolderHasNoSizeLine)
{
    QTemporaryDir dir;
    FileTextObject handler;
    // The card's size is fixed, even for an empty path.
    EXPECT_EQ(handler.intrinsicSize(nullptr, 0, FileFormat({}, false)), QSizeF(340, 62));

    // filePath() only joins the names. Nothing is created on disk, which is what makes this a
    // deleted file.
    const QString gone = dir.filePath(QStringLiteral("report.pdf"));
    const QImage card = DrawObject(handler, FileFormat(gone, false, 2048), QSize(340, 62));
    EXPECT_EQ(handler.StoredSize(), 2048);
    const QImage expected =
        ReferenceText(card.size(), kSizeRect, 12, QColor(127, 127, 127), FormatFileSize(2048), Qt::AlignLeft | Qt::AlignVCenter);
    // Only the size line is cut out and compared, because the reference has no icon, name or
    // frame.
    EXPECT_EQ(card.copy(kSizeRect), expected.copy(kSizeRect));
    // A loose lower bound, out of 40 x 40 = 1600 pixels, that tells an icon from an empty place
    // without fixing its look.
    EXPECT_GT(InkIn(card, kIconRect), 400) << "the pdf icon";
    // A strip one pixel wide and 40 high at x 0, away from the corners: the card's left line has
    // to fill more than 30 of it.
    EXPECT_GT(InkIn(card, QRect(0, 10, 1, 40)), 30) << "the card's edge";

    // Nothing stored: 0.
    const QImage noSize = DrawObject(handler, FileFormat(gone, false), QSize(340, 62));
    EXPECT_EQ(noSize.copy(kSizeRect),
        ReferenceText(card.size(), kSizeRect, 12, QColor(127, 127, 127), FormatFileSize(0), Qt::AlignLeft | Qt::AlignVCenter)
            .copy(kSizeRect));

    // A file on disk shows its real size, not the stored one.
    const QString here = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(here);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(5000, 'x'));
    // Closed before drawing, since buffered bytes may not count in the size on disk until then.
    file.close();
    // 7 is stored and 5000 bytes are on disk, so the text tells which of the two was used.
    const QImage real = DrawObject(handler, FileFormat(here, false, 7), QSize(340, 62));
    EXPECT_EQ(real.copy(kSizeRect),
        ReferenceText(card.size(), kSizeRect, 12, QColor(127, 127, 127), FormatFileSize(5000), Qt::AlignLeft | Qt::AlignVCenter)
            .copy(kSizeRect));

    const QImage folder = DrawObject(handler, FileFormat(dir.path(), true, 99), QSize(340, 62));
    // The stored 99 must not show: a folder leaves the second line blank.
    EXPECT_EQ(InkIn(folder, kSizeRect), 0);
    const QImage folderIcon(QStringLiteral(":/im_wnd/400_043_40.png"));
    // A null picture would draw nothing and leave the expected image blank.
    ASSERT_FALSE(folderIcon.isNull());
    EXPECT_EQ(folder.copy(kIconRect), [&] {
        QImage image = WhiteImage(QSize(340, 62));
        // The temporary painter ends with this statement, before the image is copied.
        QPainter(&image).drawImage(kIconRect, folderIcon);
        return image.copy(kIconRect);
    }());
}

TEST(FileTextObject, LongNameIsShortenedInTheMiddleKeepingItsType)
{
    QTemporaryDir dir;
    FileTextObject handler;
    // 80 letters and the 11 of "_final.docx" make 91 characters, too long for the 271 pixel name
    // line.
    const QString name = QString(80, QLatin1Char('a')) + QStringLiteral("_final.docx");
    const QImage card = DrawObject(handler, FileFormat(dir.filePath(name), false), QSize(340, 62));
    QFont font = QApplication::font();
    font.setPixelSize(14);
    const QString shown = QFontMetrics(font).elidedText(name, Qt::ElideMiddle, 271);
    // These two guard the test itself: in a font where the name fitted, or lost its ending, the
    // comparison below would no longer test the shortening.
    ASSERT_TRUE(shown.endsWith(QStringLiteral(".docx")));
    ASSERT_TRUE(shown.contains(QChar(0x2026)));
    const QImage expected =
        ReferenceText(card.size(), kNameRect, 14, Qt::black, shown, Qt::AlignLeft | Qt::TextWrapAnywhere);
    EXPECT_EQ(card.copy(kNameRect), expected.copy(kNameRect));
}

TEST(FileTextObject, ANameReadFromDiskShowsWithoutItsDirectionControls)
{
    QTemporaryDir dir;
    FileTextObject handler;
    // An override would show this executable as "Sigexe.jpg".
    const QString name = QStringLiteral("Sig\u202Egpj.exe");
    const QImage card = DrawObject(handler, FileFormat(dir.filePath(name), false), QSize(340, 62));
    // Dropping U+202E from "Sig", U+202E, "gpj.exe" leaves the letters in their stored order, so
    // the true ending .exe is drawn last. The name fits the line, so no shortening interferes.
    const QImage expected = ReferenceText(card.size(), kNameRect, 14, Qt::black, QStringLiteral("Siggpj.exe"),
        Qt::AlignLeft | Qt::TextWrapAnywhere);
    EXPECT_EQ(card.copy(kNameRect), expected.copy(kNameRect));
}

TEST(AtTextObject, MeasuresInTheStoredFontOrTheDefaultOne)
{
    AtTextObject handler;
    QTextCharFormat format;
    format.setObjectType(kAtTextObject);
    format.setProperty(kRichTextProperty1, QStringLiteral("@Alice Zhang "));
    // Property 3 is not set yet, so the measure falls back to a default QFont. The height is the
    // font's less 4.
    const QFontMetrics plain{QFont()};
    EXPECT_EQ(handler.intrinsicSize(nullptr, 0, format),
        QSizeF(plain.horizontalAdvance(QStringLiteral("@Alice Zhang ")), plain.height() - 4));

    QFont big = QApplication::font();
    // Far from the usual size, so a handler that ignored property 3 would report a different width
    // and height.
    big.setPixelSize(30);
    format.setProperty(kRichTextProperty3, big);
    const QFontMetrics bigMetrics(big);
    EXPECT_EQ(handler.intrinsicSize(nullptr, 0, format),
        QSizeF(bigMetrics.horizontalAdvance(QStringLiteral("@Alice Zhang ")), bigMetrics.height() - 4));

    // The 4 pixels taken off the reported height are added back to the image, leaving room for the
    // whole line of text.
    const QImage drawn = DrawObject(handler, format, handler.intrinsicSize(nullptr, 0, format).toSize() + QSize(0, 4));
    int blue = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            // White has too much red and black too little blue, so neither the background nor
            // black text is counted, only clearly blue strokes.
            blue += c.blue() > 200 && c.red() < 120 ? 1 : 0;
        }
    }
    EXPECT_GT(blue, 20);
}

// The handler takes its width from the editor, so it is fetched from the document's layout after
// registration instead of being built alone.
TEST(ReplyTextObject, BarFollowsTheEditorAndElidesItsText)
{
    QTextEdit edit;
    edit.resize(400, 200);
    RegisterTextObjects(&edit);
    QTextCharFormat format;
    format.setObjectType(kReplyTextObject);
    format.setProperty(kRichTextProperty1, QStringLiteral("short"));
    // The object replacement character is what makes Qt's layout turn to the handler registered
    // for the format's object type.
    edit.textCursor().insertText(QString(QChar::ObjectReplacementCharacter), format);
    auto* handler = dynamic_cast<QTextObjectInterface*>(edit.document()->documentLayout()->handlerForObject(kReplyTextObject));
    ASSERT_NE(handler, nullptr);
    const int margin = edit.contentsMargins().left();
    // The editor's width less both margins and 8: with margins of 0, 400 gives 392. The check
    // after the resize expects 592, so the width must not be cached.
    EXPECT_EQ(handler->intrinsicSize(edit.document(), 0, format), QSizeF(400 - 2 * margin - 8, 28));
    edit.resize(600, 200);
    EXPECT_EQ(handler->intrinsicSize(edit.document(), 0, format), QSizeF(600 - 2 * margin - 8, 28));

    const QString longText = QString(200, QLatin1Char('w'));
    format.setProperty(kRichTextProperty1, longText);
    const QSize bar = handler->intrinsicSize(edit.document(), 0, format).toSize();
    QImage image = WhiteImage(bar);
    {
        QPainter painter(&image);
        handler->drawObject(&painter, QRectF(QPointF(0, 0), bar), edit.document(), 0, format);
    }
    // Close to the corner and left of the text, which starts at x 10, so this pixel is the bar's
    // background.
    EXPECT_EQ(image.pixel(2, 2), qRgb(0xeb, 0xec, 0xed));
    QFont font = QApplication::font();
    font.setPixelSize(14);
    // The opening quote mark and the space are part of what is measured and shortened, not added
    // afterwards.
    const QString shown = QFontMetrics(font).elidedText(QStringLiteral("\" ") + longText, Qt::ElideRight, 600 - 2 * margin - 5);
    ASSERT_TRUE(shown.endsWith(QChar(0x2026)));
    // QImage's comparison covers the format as well as the pixels, so this has to be the format
    // that WhiteImage uses.
    QImage expected(bar, QImage::Format_RGB32);
    expected.fill(QColor(0xeb, 0xec, 0xed));
    {
        QPainter painter(&expected);
        painter.setFont(font);
        painter.setPen(QColor(95, 95, 95));
        painter.drawText(QRectF(10, 0, bar.width(), bar.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    EXPECT_EQ(image, expected);
}

TEST(RemoteDesktopObject, AMissingIconLeavesItsPlaceEmptyAndTheTextsWhereTheyWere)
{
    RemoteDesktopObject handler;
    QTextCharFormat format;
    format.setObjectType(kRemoteDesktopObject);
    format.setProperty(kRichTextProperty5, QStringLiteral("Bob Request remote help "));
    // Drawn first with the handler's own icon, as the reference for where the text belongs.
    const QImage withIcon = DrawObject(handler, format, QSize(340, 62));
    // Set up before the path changes, so the warning is caught whether it comes with the new path
    // or with the drawing.
    const guitest::LogCapture log;
    handler.SetIconPath(QStringLiteral(":/no/such/icon.png"));
    const QImage withoutIcon = DrawObject(handler, format, QSize(340, 62));
    EXPECT_EQ(InkIn(withoutIcon, kIconRect), 0);
    EXPECT_EQ(withoutIcon.copy(kNameRect), withIcon.copy(kNameRect));
    EXPECT_TRUE(log.Has(zr::kLogWarning, "load img fail"));
}

TEST(RemoteDesktopObject, CardWithTitleAndIcon)
{
    RemoteDesktopObject handler;
    QTextCharFormat format;
    format.setObjectType(kRemoteDesktopObject);
    format.setProperty(kRichTextProperty5, QStringLiteral("Bob Request remote help "));
    EXPECT_EQ(handler.intrinsicSize(nullptr, 0, format), QSizeF(340, 62));
    const QImage card = DrawObject(handler, format, QSize(340, 62));
    EXPECT_GT(InkIn(card, kIconRect), 400);
    EXPECT_GT(InkIn(card, kNameRect), 50);
    EXPECT_EQ(InkIn(card, kSizeRect), 0) << "the editor sets no second line";

    // 60 wide letters overflow the 271 pixel line. This card is shortened on the right, unlike a
    // file name, so the end of the title gives way.
    const QString title = QString(60, QLatin1Char('M')) + QStringLiteral(" Request remote help ");
    format.setProperty(kRichTextProperty5, title);
    const QImage longCard = DrawObject(handler, format, QSize(340, 62));
    QFont font = QApplication::font();
    font.setPixelSize(14);
    const QString shown = QFontMetrics(font).elidedText(title, Qt::ElideRight, 271);
    ASSERT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_EQ(longCard.copy(kNameRect),
        ReferenceText(longCard.size(), kNameRect, 14, Qt::black, shown, Qt::AlignLeft | Qt::TextWrapAnywhere).copy(kNameRect));
}

} // namespace
