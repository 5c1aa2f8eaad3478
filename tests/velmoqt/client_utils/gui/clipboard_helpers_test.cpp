/*
 * Checks inside one process what the copy helpers leave on the clipboard: the offered formats, the
 * properties set on the mime object, and the old content where nothing should be copied. Each test
 * starts from a known clipboard text, calls one of the helpers and reads the clipboard's mime data
 * back. Log capture covers the cases in which the helper is expected to refuse.
 */
#include "client_utils/gui/clipboard_helpers.h"

#include "data/msg_info.h"

#include "gui_test_support.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

using namespace ClientUtils;

namespace {

const QString kGnomeFiles = QStringLiteral("x-special/gnome-copied-files");
const QString kMateFiles = QStringLiteral("x-special/mate-copied-files");

class ClipboardTest : public ::testing::Test {
protected:
    // The text "before" is a marker: finding it after a call shows that the call did not replace
    // the clipboard's content.
    void SetUp() override { QGuiApplication::clipboard()->setText(QStringLiteral("before")); }

    // The clipboard owns the object and may drop it when its content changes, so fetch it again
    // after each copy instead of keeping the pointer.
    static const QMimeData* Data() { return QGuiApplication::clipboard()->mimeData(); }
    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    QTemporaryDir m_dir;
};

TEST_F(ClipboardTest, APictureFileTravelsAsImageAndCopiedFile)
{
    const QString path = Path(QStringLiteral("shot.png"));
    guitest::SavePicture(path, QSize(8, 6));
    CopyFileToClipboard(path);
    const QMimeData* data = Data();
    ASSERT_NE(data, nullptr);
    const QByteArray copied = "copy\n" + QUrl::fromLocalFile(path).toEncoded();
    EXPECT_EQ(data->data(kGnomeFiles), copied);
    EXPECT_EQ(data->data(kMateFiles), copied);
    // Dynamic properties belong to the QMimeData object and are not among its formats, so they can
    // be checked here but not from another process.
    EXPECT_TRUE(data->property("isJustFile").toBool());
    EXPECT_EQ(data->property("filepath").toString(), path);
    ASSERT_TRUE(data->hasImage());
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), QSize(8, 6));
    EXPECT_FALSE(data->hasUrls());
    EXPECT_FALSE(data->hasText());
}

TEST_F(ClipboardTest, AnyOtherFileTravelsAsPathAndUrl)
{
    const QString path = Path(QStringLiteral("my report é.txt"));
    guitest::SavePicture(Path(QStringLiteral("x.png")), QSize(1, 1));
    ASSERT_TRUE(QFile::copy(Path(QStringLiteral("x.png")), path)); // content does not matter, the suffix does
    CopyFileToClipboard(path);
    const QMimeData* data = Data();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->data(kGnomeFiles).endsWith("my%20report%20%C3%A9.txt"));
    EXPECT_TRUE(data->data(kGnomeFiles).startsWith("copy\nfile:///"));
    EXPECT_EQ(data->text(), path);
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_FALSE(data->hasImage());
    EXPECT_TRUE(data->property("isJustFile").toBool());
}

TEST_F(ClipboardTest, AMissingFileLeavesTheClipboardAlone)
{
    guitest::LogCapture log;
    CopyFileToClipboard(Path(QStringLiteral("gone.txt")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_TRUE(log.Has(zr::kLogInfo, "copy file is not exist"));
}

TEST_F(ClipboardTest, SelectedHtmlCarriesEmoticonsAsFiles)
{
    guitest::SignedInUser user;
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("hi "));
    QTextImageFormat face;
    // This path names a Qt resource, which other programs cannot open, so the copied HTML has to
    // point to a real file instead.
    face.setName(QStringLiteral(":/sysface/1_Smile.png"));
    cursor.insertImage(face);
    cursor.select(QTextCursor::Document);

    CopyHtmlToClipboard(cursor);
    const QMimeData* data = Data();
    ASSERT_NE(data, nullptr);
    // The expected name wraps the resource's base name: "1_Smile.png" becomes
    // "vmSysFace_1_Smile##.png". In the URL each # is escaped as %23, since a bare one would start
    // a fragment.
    const QString file = user.ImageDir() + QStringLiteral("/vmSysFace_1_Smile##.png");
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(data->html().contains(QUrl::fromLocalFile(file).toString())) << data->html().toStdString();
    EXPECT_FALSE(data->html().contains(QLatin1String(":/sysface")));
    // An inline image takes up one character in a QTextDocument, the object replacement character,
    // so the plain text is four characters long.
    EXPECT_EQ(data->text(), QStringLiteral("hi ") + QChar(QChar::ObjectReplacementCharacter));
}

TEST_F(ClipboardTest, AMessageWithoutSelectionCopiesItsPictureFileOrNothing)
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("text"));
    QTextCursor cursor(&document);
    CMsgInfo msg;
    // The id is given as a double, yet the log line must show all thirteen digits without exponent
    // or fraction.
    msg.msgId = 1234567890123.0;
    msg.reqId = QStringLiteral("req-1");

    guitest::LogCapture log;
    // With neither a selection nor a file path there is nothing to copy, so the marker text must
    // survive.
    CopyRichTextMsgToClipboard(cursor, msg);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_TRUE(log.Has(zr::kLogError, "image path is exist, msgId: 1234567890123 reqId: req-1"));

    msg.fileInfo.filePath = Path(QStringLiteral("pic.png"));
    guitest::SavePicture(msg.fileInfo.filePath, QSize(3, 3));
    CopyRichTextMsgToClipboard(cursor, msg);
    ASSERT_NE(Data(), nullptr);
    EXPECT_TRUE(Data()->hasImage());
    EXPECT_EQ(Data()->property("filepath").toString(), msg.fileInfo.filePath);

    // The message still has its picture path here, so this shows that a selection takes precedence
    // over the file.
    cursor.select(QTextCursor::Document);
    CopyRichTextMsgToClipboard(cursor, msg);
    EXPECT_EQ(Data()->text(), QStringLiteral("text"));
    EXPECT_TRUE(Data()->hasHtml());
}

} // namespace
