#pragma once

class CMsgInfo;
class QTextCursor;

// The preview of a forwarded chat history. Main thread.

namespace ClientUtils {

// Writes at most three lines "<sender>:<summary>", each fitted to 295 pixels of the 12-pixel
// application font (the sender is never shortened); nothing unless the first segment is a chat
// history. Line feeds in the entries' text segments become blanks in the segments themselves.
void InsertMsgDigest(QTextCursor& cursor, const CMsgInfo& msg);

} // namespace ClientUtils
