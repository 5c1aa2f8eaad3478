#pragma once

// The session model's decisions around existing messages that need no store and no server: the
// recall failure texts and flags, which recalled files may be deleted, read notices and receipt
// events, the presence change test, the SMS department checks and the JSON documents of the web
// history pages. Pure functions; any thread.

#include "model_meta_types.h"

#include "data/msg_info.h"
#include "data/session_info.h"
#include "data/store/session_store_records.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <vector>

namespace session_rules {

// Server codes of a refused recall with a text of their own.
constexpr int kRevokeAgentOnlineCode = 1014;
constexpr int kRevokeTooLateCode = 1015;

// The tip of a refused recall. limitSecs: the enterprise's recall limit (item 29), -1 when unset.
[[nodiscard]] QString RevokeFailTip(int code, qint64 limitSecs, const QString& serverMessage);

// managerRevoke, isMyselfAdmin and isSelf of a recall seen by the signed-in user.
void SetRevokeFlags(bool adminRevoke, bool ownIsManager, bool isSelf, RevokeMsgShowInfo& info);

// A file that a recall made elsewhere may delete: an existing file strictly inside one of the
// client's own folders (symbolic links and ".." resolved first). Stored paths may point anywhere
// the user saved to.
[[nodiscard]] bool IsOwnedRecalledFile(const QString& path, const QStringList& ownFolders);

// The ids a read notice up to noticeId marks read in a system session whose last read id is
// lastRead: lastRead+1 .. noticeId, at most the newest kMaxFetchIds of them (the range comes
// from the server), ascending.
[[nodiscard]] std::vector<qint64> SpecialReadIds(qint64 lastRead, qint64 noticeId);

// A receipt event (type 6): appends the reader and sets the session and message; false, with
// nothing written, for anything else. Ids are 64-bit, also when they arrive as numeric texts.
bool ParseImEventReceipt(const QString& eventJson, MsgReceiptState& out, qint64& version);

// Whether the presence of a group's members changed since the caller last showed them.
[[nodiscard]] bool UserStatesChanged(const zr_gen::UserStateList& last, const zr_gen::UserStateList& fresh);

// Why an SMS to a department of memberCount other users cannot be opened under the group member
// limit; empty when it can.
[[nodiscard]] QString DeptSmsRefusal(qint64 memberCount, int limit);

// The SMS history without repeated runs of one message id (the first of each run stays).
void CollapseRepeatedMsgIds(std::vector<CMsgInfo>& msgs);

// --- the history pages' JSON documents. nameRule is the enterprise's name display rule; nowMs
// places the title's time text.

// What the keyword searches leave out: voice, recall notices, vote operations, polls, locations.
[[nodiscard]] bool KeptInKeywordSearch(int32_t msgType);

// The sender text of the history page: "showName", "gid" (64-bit) and "args".
struct HistorySender {
    QString showName;
    qint64 gid = 0;
    QStringList args;
};
[[nodiscard]] HistorySender ParseHistorySender(const QString& json);

// The sender's display text, one blank and the message time.
[[nodiscard]] QString HistoryTitle(const CMsgInfo& msg, int nameRule, qint64 nowMs);
// One message of the keyword-search document.
[[nodiscard]] QJsonObject HistoryMsgJson(const CMsgInfo& msg, int nameRule, qint64 nowMs);
// One file of the file-history document; onDisk tells whether the file needs no download.
[[nodiscard]] QJsonObject FileHistoryJson(const CMsgInfo& msg, int nameRule, qint64 nowMs,
                                          const QString& defaultRecvDir, bool& onDisk);
// One picture of the image-history document, or null when it is not shown (no picture, expired,
// or not found in imageDir, its "temp" folder or at its own path).
[[nodiscard]] QJsonValue ImageHistoryJson(const CMsgInfo& msg, int nameRule, qint64 nowMs, const QString& imageDir);

} // namespace session_rules
