#pragma once

// The session model's decisions that need no store and no server: which ids a push fetches, the
// gap a send reveals, the range of a message page, unread counts, the order of the recent-session
// rows and the pinned-session value. Pure functions; any thread.

#include "recent_session_row.h"

#include "data/session_info.h"
#include "model_meta_types.h"

#include <QString>
#include <QtGlobal>

namespace session_rules {

// The server answers at most this many ids per range.
constexpr qint64 kMaxFetchIds = 10000;

// The first id a push of msgId fetches when the store's highest id is storedMax: the gap after
// storedMax is filled, and every id from lowestPushed on (pushes merged into this one), up to
// kMaxFetchIds ids ending at msgId.
[[nodiscard]] double FirstIdToFetch(double msgId, qint64 storedMax, double lowestPushed);

// A send answered with serverId into a session whose highest id was previousMax: the id up to
// which the messages in between are fetched first, or 0 when there are none.
[[nodiscard]] qint64 GapBeforeSentId(qint64 previousMax, qint64 serverId);

// A page request clamped to what the session may show: (firstMsgIdLocal, maxMsgId]. False when
// nothing is left.
bool ClampPage(double from, double to, const CSessionInfo& session, double& realFrom, double& realTo);

// The lowest parent id whose unsent rows a page starting at from takes: from itself, and on the
// oldest page (from at the session's floor, firstMsgIdLocal + 1) every parent at or below the floor
// too, so that a row written before any message was shown (in a session without one, say) is on a
// page.
[[nodiscard]] double LowestUnsentParent(double from, const CSessionInfo& session);

// Unread messages of a row: maxMsgId - visibility - max(lastRead, firstMsgIdLocal), never below 0.
[[nodiscard]] int32_t UnreadCount(const CSessionInfo& session, bool withVisibility);

// A row's time: the session's activeTime, or version * 1000 when that is 0, no later than now.
[[nodiscard]] qint64 RowTime(const CSessionInfo& session);
// A time from the server as the list orders by it: one later than the client's clock (a message
// dated years ahead) counts as now, so that it cannot hold its row above every later one.
[[nodiscard]] qint64 BoundedRowTime(qint64 time, qint64 nowMs);

// Nothing of the session is left to show locally.
[[nodiscard]] bool IsLocalWindowEmpty(const CSessionInfo& session);
// The user removed the session's messages from the list.
[[nodiscard]] bool IsCleared(const CSessionInfo& session);

// The recent list's order, one rule for the list as loaded and for every later move of a row, on
// both sides of a restart: pinned rows first (the most recently pinned or active first), then the
// file assistant whatever its last activity, then the rest by last activity, newest first. A
// strict weak ordering for std::sort.
struct RowOrderKey {
    bool pinned = false;
    qint64 stickTime = 0;
    bool leads = false;
    qint64 time = 0;
};
[[nodiscard]] bool KeyGoesBefore(const RowOrderKey& a, const RowOrderKey& b);
[[nodiscard]] RowOrderKey OrderKeyOf(const RecentSessShowInfo& row);
[[nodiscard]] RowOrderKey OrderKeyOf(const SessionItemInfo& item);
[[nodiscard]] bool RowGoesBefore(const RecentSessShowInfo& a, const RecentSessShowInfo& b);

// The pinned-session value: a JSON object of session id -> pin time in ms, in key order.
[[nodiscard]] StickySessInfoList ParseStickSessJson(const QString& json);

// Marks the rows named in the pinned list.
void ApplySticky(const StickySessInfoList& sticky, RecentSessShowInfo& row);

} // namespace session_rules
