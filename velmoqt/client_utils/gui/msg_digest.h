#pragma once

class CMsgInfo;
class QTextCursor;

// The preview of a forwarded chat history. Main thread.

namespace ClientUtils {

// Writes at most three lines "<sender>:<summary>", each fitted to 295 pixels of the 12-pixel
// application font (the sender is never shortened); nothing unless the first segment is a chat
// history. Line and paragraph breaks become blanks and names are isolated from the text around
// them; the message itself is not changed.
void InsertMsgDigest(QTextCursor& cursor, const CMsgInfo& msg);

} // namespace ClientUtils
