#pragma once

// The message list's order rules as plain functions: time dividers, de-duplication, the place of
// one new message and the load-more keys. Any thread.

#include "data/msg_info.h"

#include <QString>

#include <vector>

namespace msg_list_rules {

// Ids matched after a server round trip may differ by this little.
constexpr double kIdTolerance = 1e-6;

[[nodiscard]] bool IsDivider(const CMsgInfo& msg);
[[nodiscard]] CMsgInfo MakeDivider(qint64 sendTime);
// Dividers before every message more than kDividerGapMs from the one before it (the first always
// gets one); history tips dropped when hideHistoryTip, else kept without a divider of their own.
// Of adjacent entries only equal dividers and true duplicates (same id above 0, or same request id)
// merge: two different messages sent in the same millisecond both stay.
[[nodiscard]] std::vector<CMsgInfo> ConvertMsgList(const std::vector<CMsgInfo>& list, bool hideHistoryTip);

// Where msg goes in list (AddMsgInfo after the front case): the index to insert at, or -1 when the
// list refuses it (a duplicate anywhere in it, or a divider not later than every row). A message
// goes before the first row the message order puts after it: a newer message, or an unsent row
// written after it; one's own rows stay where they were typed.
[[nodiscard]] int InsertPosition(const std::vector<CMsgInfo>& list, const CMsgInfo& msg);

// Whether a message of the server may be the send of an own row still being sent: the same
// sender, session, kind and words, and newer than both the row's parent and the newest message
// listed when the row was drawn (floor). The server names no request, so this is all there is.
[[nodiscard]] bool MayBeSendOf(const CMsgInfo& msg, const CMsgInfo& row, double floor);

// "S-12345.500000": the session, the integer part and six decimals of the fraction.
[[nodiscard]] QString TopLoadKey(const QString& sessionId, double msgId);
// "S-12345.0".
[[nodiscard]] QString BottomLoadKey(const QString& sessionId, qint64 msgId);

// The file message's state against its file on disk, before its card is built.
struct FileCheck {
    int fileState = 0; // corrected
    bool save = false; // the local file facts changed or must be written again
    bool download = false; // start the automatic download
};
// fileState and sendState of the message, whether its path exists, its size (from the file id
// "<x>-<size>" when it has one) and the automatic-download limit in bytes.
[[nodiscard]] FileCheck CheckFileState(int fileState, int sendState, bool pathExists, qint64 size, qint64 limitBytes);

// A recalled own message can be edited again this long after it was sent.
constexpr qint64 kReEditWindowMs = 300000;
// Whether the recall notice offers "Re-edit": recent own recalls of a text kind ("msgType" 0, 10 or
// 15 in the notice's content), unless a manager recalled it the first time.
[[nodiscard]] bool CanReEdit(bool own, qint64 sendTime, qint64 nowMs, const QString& content, bool adminRevoke,
                             bool secondRecall);

// The notice text of an operation notice whose content carries one array per language.
[[nodiscard]] QString NoticeTextByLanguage(const QString& content, const QString& langCode);

// "linkType" of the first entry of the content's "exlink" array (0 when absent or not JSON).
[[nodiscard]] int ExlinkType(const QString& content);

[[nodiscard]] inline bool SameId(double a, double b)
{
    return a - b < kIdTolerance && b - a < kIdTolerance;
}

} // namespace msg_list_rules
