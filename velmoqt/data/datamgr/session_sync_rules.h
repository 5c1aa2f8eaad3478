#pragma once

// The session data manager's rules for what it keeps in step with the server: configuration
// answers and their local copies, the mute and sensitive-word texts, the merge of the server's
// recent-session snippets with stored records, the anchor of a message renumbering and the
// avatars due for a check. Pure functions; any thread.

#include "session_data_rules.h"

#include "data/msg_info.h"
#include "data/session_info.h"
#include "data/store/session_store_read_records.h"
#include "data/store/session_store_records.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>
#include <set>
#include <vector>

// The mute setting of one group session.
struct SessMuteInfo {
    QString sessionId;
    qint64 version = 0;
    bool mute = false;
    std::set<qint64> gids;
};

namespace session_data {

// Configuration codes: the value has not changed since the known version; the key does not exist.
constexpr int kCfgNotChanged = 6001;
constexpr int kCfgNoKey = 6002;

enum class CfgAnswer { Fresh, KeepStored, Failed };

// A fetch that brought a version is fresh. 6001, 6002 and a success without a version (the
// "not changed" reply without members) keep the stored copy; anything else failed.
[[nodiscard]] CfgAnswer ClassifyCfgAnswer(bool ok, int code, qint64 outVersion);

// {"mute":bool,"gids":[...]}, compact; the gids only when muted.
[[nodiscard]] QString PackMuteJson(const SessMuteInfo& info);
// Sets the flag and adds the gids (64-bit); other fields stay. Text that is no object reads as unmuted.
void ParseMuteJson(const QString& text, SessMuteInfo& info);

// False for text that is no JSON object. The intercept mode and the words change only while the
// filter is on.
bool ParseSentiveWordsInfo(const QString& text, SentiveWordsInfo& info);

// The ids of two messages are the same number (renumbered ids are fractional).
[[nodiscard]] bool SameMsgId(double a, double b);

// A snippet whose removed-up-to id reaches its highest id: the user cleared the session.
[[nodiscard]] bool IsDroppedSnippet(const CSessionInfo& snippet);

// The pages of the recent-session list asked for at most (of the model's page size).
constexpr int kMostSessionPages = 200;

// Appends the snippets of one page whose sessions are not in to yet: a session that moved up
// while the pages were asked for comes twice, and the first (newest) stays.
void AppendNewSnippets(QVector<CSessionInfo>& to, const QVector<CSessionInfo>& page);

// The stored record brought up to the server's snippet.
[[nodiscard]] CSessionInfo MergeSnippet(const CSessionInfo& server, const CSessionInfo& stored);

// Merges each snippet (visited in ascending session-id order) with its stored record into merged;
// snippets without a usable stored record go to refetch, once each.
void MergeSnippetList(const QVector<CSessionInfo>& server, const std::vector<CSessionInfo>& stored,
                      QVector<CSessionInfo>& merged, QVector<QString>& refetch);

// The window of the anchor search.
constexpr int kRenumberWindow = 20;

// The server's messages of a range, both ends included; false when the request failed.
using FetchNetRange = std::function<bool(double from, double to, std::vector<CMsgInfo>& msgs)>;
// Up to kRenumberWindow stored whole-number messages after an id.
using ReadStoredAfter = std::function<void(double after, std::vector<CMsgInfo>& msgs)>;

// The last stored message that matches the server (same id, same send time), searched in windows
// that start at the server's highest id and move up while every stored message of a window
// differs from its server twin. False when the search ends without one.
bool FindRenumberAnchor(qint64 maxMsgId, const FetchNetRange& fetchNet, const ReadStoredAfter& readStored,
                        double& anchor);

// A stored avatar is checked again when it is older than this, or dated in the future.
constexpr qint64 kAvatarRecheckMs = 17999999;
constexpr int kAvatarDownloadTries = 4;

[[nodiscard]] bool IsAvatarDue(qint64 updateTime, qint64 nowMs);

// The keys due for a check: those with a due record in the order of stored, then those without a
// record in ascending order; every key when nothing is stored.
[[nodiscard]] std::vector<QString> DueAvatarKeys(const std::vector<QString>& keys,
                                                 const std::vector<CAvatarInfo>& stored, qint64 nowMs);

// Calls download up to kAvatarDownloadTries times, until it succeeds.
bool TryAvatarDownload(const std::function<bool()>& download);

} // namespace session_data
