/*
 * Answers questions about session and message records by looking at the session id, the session
 * type, the group's roles or a message's segments.
 */
#include "session_kind.h"

#include "client_utils/session_id.h"
#include "data/msg_info.h"
#include "data/session_info.h"

namespace ClientUtils {

bool IsNetdiskSess(const CSessionInfo& session)
{
    return session.sessionId.contains(QLatin1String("sysNetdisk"));
}

bool IsDocAssistantSess(const CSessionInfo& session)
{
    return session.sessionId.contains(QLatin1String("sysDocAssistant"));
}

bool IsGroupSess(const CSessionInfo& session)
{
    return IsGroupSessType(session.type);
}

// The creator is tested before the administrators, so a creator who is also in the admin list
// still gets 2. A session without an id gives 0 whatever its type.
int GetGroupMemberRole(qint64 gid, const CSessionInfo& session)
{
    if (session.sessionId.isEmpty() || !IsGroupSessType(session.type)) {
        return 0;
    }
    if (gid == session.initiator) {
        return 2;
    }
    return session.adminList.count(gid) > 0 ? 1 : 0;
}

bool MsgMentionsGid(const CMsgInfo& msg, qint64 gid)
{
    if (msg.sender == gid) {
        return false;
    }
    for (const UISegmentPtr& segment : msg.segments) {
        // Checking the type first keeps the cast to mention segments; empty pointers are skipped
        // as well.
        if (!segment || segment->type != 8) {
            continue;
        }
        const auto at = SegmentAs<UIAtSegment>(segment);
        if (at && (at->gids.count(1) > 0 || at->gids.count(gid) > 0)) {
            return true;
        }
    }
    return false;
}

} // namespace ClientUtils
