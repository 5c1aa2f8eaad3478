/*
 * Copies a picture file, a text file or a rich-text selection to the system clipboard, then checks
 * what a separately started reader process finds there. Every test prepares its content, copies
 * it, and compares fields of the JSON object that the reader prints. Going through a second
 * process means the data has to cross the platform clipboard.
 */
#include "client_utils/gui/clipboard_helpers.h"

#include "gui_test_support.h"
#include "test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

using namespace ClientUtils;

namespace {

// What a second process reads from the clipboard. This process keeps serving the clipboard
// through its event loop while the reader runs.
QJsonObject ReadFromOtherProcess()
{
    QProcess reader;
    // The spy is connected before the start so the signal cannot be missed. Its wait runs the
    // event loop; blocking in QProcess::waitForFinished instead would leave the reader's clipboard
    // requests unanswered.
    QSignalSpy finished(&reader, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    reader.start(velmo::test::BuildPath("VELMO_CLIPBOARD_READER"), QStringList());
    EXPECT_TRUE(finished.wait(60000)) << "the clipboard reader did not finish";
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    // Output that is not JSON gives an empty object, whose lookups yield "", 0 or an empty array,
    // so checks for absent data pass on it too.
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

class ClipboardExchangeTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    QTemporaryDir m_dir;
};

TEST_F(ClipboardExchangeTest, APictureFileIsPastedAsPictureAndCopiedFile)
{
    const QString path = Path(QStringLiteral("screen shot.png"));
    guitest::SavePicture(path, QSize(24, 16), Qt::magenta);
    CopyFileToClipboard(path);
    const QJsonObject seen = ReadFromOtherProcess();
    // toEncoded escapes the space, so the payload ends in "screen%20shot.png".
    const QString copied = QStringLiteral("copy\n") + QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
    EXPECT_EQ(seen.value(QStringLiteral("gnome")).toString(), copied);
    EXPECT_EQ(seen.value(QStringLiteral("mate")).toString(), copied);
    EXPECT_EQ(seen.value(QStringLiteral("imageWidth")).toInt(), 24);
    EXPECT_EQ(seen.value(QStringLiteral("imageHeight")).toInt(), 16);
    EXPECT_TRUE(seen.value(QStringLiteral("urls")).toArray().isEmpty());
}

TEST_F(ClipboardExchangeTest, AnyOtherFileIsPastedAsPathAndUrl)
{
    const QString path = Path(QStringLiteral("notes é.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("notes");
    file.close();
    CopyFileToClipboard(path);
    const QJsonObject seen = ReadFromOtherProcess();
    // The space becomes %20 and é its two UTF-8 bytes, C3 A9. Only the end is compared because the
    // folder differs on each run.
    EXPECT_TRUE(seen.value(QStringLiteral("gnome")).toString().endsWith(QStringLiteral("notes%20%C3%A9.txt")));
    EXPECT_EQ(seen.value(QStringLiteral("text")).toString(), path);
    EXPECT_EQ(seen.value(QStringLiteral("urls")).toArray(),
        QJsonArray{QUrl::fromLocalFile(path).toString()});
    // The reader reports a null image, 0 wide, when no picture is offered.
    EXPECT_EQ(seen.value(QStringLiteral("imageWidth")).toInt(), 0);
}

TEST_F(ClipboardExchangeTest, ASelectionIsPastedAsHtmlAndText)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertHtml(QStringLiteral("<b>bold</b> words"));
    cursor.select(QTextCursor::Document);
    CopyHtmlToClipboard(cursor);
    const QJsonObject seen = ReadFromOtherProcess();
    EXPECT_EQ(seen.value(QStringLiteral("text")).toString(), QStringLiteral("bold words"));
    EXPECT_TRUE(seen.value(QStringLiteral("html")).toString().contains(QStringLiteral("bold")));
    EXPECT_TRUE(seen.value(QStringLiteral("formats")).toArray().contains(QStringLiteral("text/html")));
}

} // namespace
