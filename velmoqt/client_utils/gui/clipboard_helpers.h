#pragma once

#include <QString>

class CMsgInfo;
class QTextCursor;

// Filling the system clipboard from the chat window. Main thread (the clipboard belongs to it).

namespace ClientUtils {

// A local file as other programs paste it: "x-special/gnome-copied-files" and
// "x-special/mate-copied-files" ("copy\n" and the file's URL), the properties "isJustFile" and
// "filepath", and either the picture (image files) or the path as text and the URL. A missing
// file leaves the clipboard unchanged.
void CopyFileToClipboard(const QString& path);
// The selection as HTML (emoticon resources turned into files other programs can read) and as
// plain text.
void CopyHtmlToClipboard(const QTextCursor& cursor);
// The selection, or, when nothing is selected in a picture message, the message's picture file.
void CopyRichTextMsgToClipboard(const QTextCursor& cursor, const CMsgInfo& msg);

} // namespace ClientUtils
