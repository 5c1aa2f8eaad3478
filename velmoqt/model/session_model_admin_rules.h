#pragma once

// The pure rules behind opening, creating and administering sessions and behind group
// announcements: member limits, server-version gates, when a second open answer is due, the
// no-disturb difference and the two announcement JSON texts. Any thread; no state.

#include "session_header_info.h"
#include "session_sync_rules.h"

#include "data/session_info.h"
#include "data/user_info.h"

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <set>
#include <vector>

// One group announcement as the user interface shows it. Copyable value.
struct GroupAnnouncementInfo {
    QString sessionId;
    qint64 gid = 0; // author; 0 when unknown or not one who may write it
    qint64 time = 0; // ms since the epoch
    QString title;
    QString content;
    QString senderStr; // the author's display name
    bool isNeedCheck = false;
};

Q_DECLARE_METATYPE(GroupAnnouncementInfo)

namespace session_rules {

// Server versions from which a feature is sent at all.
constexpr qint32 kMuteMinServerVersion = 20207073;
constexpr qint32 kMultiAdminAfterServerVersion = 20206999;
// The error code of a request refused because the server is too old.
constexpr int kServerTooOldCode = -7;

[[nodiscard]] inline bool MuteSupported(qint32 serverVersion) { return serverVersion >= kMuteMinServerVersion; }
[[nodiscard]] inline bool MultiAdminSupported(qint32 serverVersion)
{
    return serverVersion > kMultiAdminAfterServerVersion;
}

// What a group member limit makes of a member count: empty when allowed, else the refusal text
// (translated). limit: -1 no permission setting, 0 no limit, otherwise the largest count.
enum class LimitUse { Create, UpdateMembers };
[[nodiscard]] QString MemberLimitRefusal(int limit, qint64 memberCount, LimitUse use);

// True when the server-side open answer shows something the local one did not: a different
// member list (gids in order) or title.
[[nodiscard]] bool OpenAnswerChanged(const CUserInfoList& before, const IMShowInfo& beforeShow,
                                     const CUserInfoList& after, const IMShowInfo& afterShow);

// The ids of the sorted list old that the sorted list fresh no longer holds.
[[nodiscard]] std::vector<QString> RemovedIds(const std::vector<QString>& old, const std::vector<QString>& fresh);

// The announcement text as stored on the server (indented JSON). An empty content marks a
// deleted announcement.
[[nodiscard]] QString MakeAnnouncementJson(qint64 gid, qint64 timeMs, const QString& title, const QString& content,
                                           bool isNeedCheck);
// Fills the fields present in text; false (logged) when it is not a JSON object.
bool ParseAnnouncementJson(const QString& text, GroupAnnouncementInfo& info);
// {"gids":[...]} ascending, compact.
[[nodiscard]] QString MakeModifiersJson(const std::set<qint64>& gids);
// False when text is not JSON or has no "gids".
bool ParseModifiersJson(const QString& text, std::set<qint64>& gids);
// Whether gid may have written the group's announcement: its owner, an administrator or one of
// the announcement modifiers. The author field is written by the client, so it is only believed
// for these.
[[nodiscard]] bool MayWriteAnnouncement(qint64 gid, const CSessionInfo& session, const std::set<qint64>& modifiers);

} // namespace session_rules
