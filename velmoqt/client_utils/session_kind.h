#pragma once

#include <QtGlobal>

class CMsgInfo;
class CSessionInfo;

// Session and message kind tests on records. Any thread.
namespace ClientUtils {

bool IsNetdiskSess(const CSessionInfo& session);
bool IsDocAssistantSess(const CSessionInfo& session);
bool IsGroupSess(const CSessionInfo& session);
// 2 the group's creator, 1 an administrator, 0 anyone else or not a group.
int GetGroupMemberRole(qint64 gid, const CSessionInfo& session);
// Whether the message mentions gid or everybody (1); never for one's own message.
bool MsgMentionsGid(const CMsgInfo& msg, qint64 gid);

} // namespace ClientUtils
