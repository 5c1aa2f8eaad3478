/*
 * Builds a QMimeData for a file, a text selection or a chat message and hands it to the system
 * clipboard. The message entry point only chooses: it passes on to the HTML copy when something is
 * selected, else to the file copy. Both of those fill a fresh data object completely and end in
 * one shared helper that swaps the clipboard content.
 */
#include "client_utils/gui/clipboard_helpers.h"

#include "client_utils/file_text_helpers.h"
#include "data/msg_info.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QUrl>

namespace ClientUtils {

namespace {

// The character property that marks a selected picture in a message text.
constexpr int kPictureSelectionProperty = QTextFormat::UserProperty + 1;

bool IsPictureFile(const QString& path)
{
    // Judged by name alone: the suffix after the last dot is lowered to match the writer's
    // lower-case format names, so "a.b.PNG" gives "png".
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toUtf8();
    return !suffix.isEmpty() && QImageWriter::supportedImageFormats().contains(suffix);
}

void ReplaceClipboard(QMimeData* data)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(data); // the clipboard owns it
}

} // namespace

void CopyFileToClipboard(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        ZLOG_INFO << "copy file is not exist";
        return;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    // The URL is percent-encoded, so a blank in the path arrives as %20.
    const QByteArray copied = QByteArrayLiteral("copy\n") + url.toEncoded(QUrl::FullyEncoded);
    auto* data = new QMimeData;
    data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    data->setData(QStringLiteral("x-special/mate-copied-files"), copied);
    data->setProperty("isJustFile", true);
    data->setProperty("filepath", path);
    if (IsPictureFile(path)) {
        data->setImageData(QImage(path));
    } else {
        data->setText(path);
        data->setUrls({url});
    }
    ReplaceClipboard(data);
}

void CopyHtmlToClipboard(const QTextCursor& cursor)
{
    const QTextDocumentFragment selection = cursor.selection();
    QString html = selection.toHtml();
    if (html.contains(QLatin1String("src=\":/sysface"))) {
        ConvertQrcSysFaceToFileSrc(html);
    }
    auto* data = new QMimeData;
    data->setHtml(html);
    data->setText(selection.toPlainText());
    ReplaceClipboard(data);
}

void CopyRichTextMsgToClipboard(const QTextCursor& cursor, const CMsgInfo& msg)
{
    const int marked = cursor.charFormat().intProperty(kPictureSelectionProperty);
    // An empty selection gives an empty HTML string. The property belongs to the character before
    // the cursor and reads as 0 when unset, so only an explicit 1 takes this branch without a
    // selection.
    if (!cursor.selection().toHtml().isEmpty() || marked == 1) {
        CopyHtmlToClipboard(cursor);
        return;
    }
    const QString picture = msg.fileInfo.filePath;
    if (!picture.isEmpty() && QFileInfo::exists(picture)) {
        CopyFileToClipboard(picture);
        return;
    }
    ZLOG_ERROR << "image path is exist, msgId: " << QString::number(msg.msgId, 'g', 17) << " reqId: " << msg.reqId;
}

} // namespace ClientUtils
