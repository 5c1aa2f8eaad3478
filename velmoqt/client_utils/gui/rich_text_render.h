#pragma once

#include <QTextFormat>

class CMsgInfo;
class QTextCursor;

// Rendering a message's content segments as rich text. Main thread; touches only the cursor's
// document.

namespace ClientUtils {

// Inline objects the renderer writes, one U+FFFC each; the chat input editor registers the
// drawing classes (AtTextObject, FileTextObject, ReplyTextObject) for these object types and
// reads the properties back.
enum RichTextObjectType : int {
    kAtTextObject = QTextFormat::UserObject + 1, // 4097
    kFileTextObject = QTextFormat::UserObject + 2, // 4098
    kReplyTextObject = QTextFormat::UserObject + 3, // 4099
    kRemoteDesktopObject = QTextFormat::UserObject + 4, // 4100, a remote-help invitation card
};

// Property keys of those objects and of two plain formats.
//   @-mention: 1 display text (trimmed name and a blank), 2 gid (qint64), 4 the name as found.
//   file: 1 absolute path, 3 folder flag.   quoted message: 1 summary text, 2 the quote as CMsgInfo.
//   emoticon image: 1 = 1.                  link card: 1 action, 2 openmodel, 3 the host it opens.
enum RichTextProperty : int {
    kRichTextProperty1 = QTextFormat::UserProperty + 1, // 0x100001
    kRichTextProperty2 = QTextFormat::UserProperty + 2,
    kRichTextProperty3 = QTextFormat::UserProperty + 3,
    kRichTextProperty4 = QTextFormat::UserProperty + 4,
    // Remote-help card: 4 invitation payload (Base64), 5 title, 6 subtitle.
    kRichTextProperty5 = QTextFormat::UserProperty + 5,
    kRichTextProperty6 = QTextFormat::UserProperty + 6,
    // A pasted link's own text, on its character format.
    kRichTextProperty8 = QTextFormat::UserProperty + 8,
};
// The application a link-card link opens, read beside properties 1 and 2.
constexpr int kRichTextLinkAppProperty = 103;

// What a link card shows under its title and in its tool tip: the host of target (the card's
// address with its web scheme), or the target itself, cut short, when it has no host. Any thread.
[[nodiscard]] QString LinkCardHost(const QString& target);

// Renders every segment of msg at the cursor: text with links, emoticons, pictures (with loading
// and unavailable placeholders), link cards, files, @-mentions and the quoted message, which
// always stands first. forInput selects the chat input editor's form (smaller pictures, mentions
// as objects). Fills msg's file path when it was empty. Links that point at files or network
// paths stay plain text in other users' messages. Outside the editor the message shows its
// bounded form (client_utils/display_text.h): long grapheme clusters capped, and only what the
// display budget pays for; returns whether the message was cut short.
bool InsertMsgContentToCursor(QTextCursor& cursor, CMsgInfo& msg, bool forInput);

} // namespace ClientUtils
