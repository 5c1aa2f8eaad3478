#pragma once

#include <QString>

#include <functional>
#include <vector>

class CMsgInfo;
class CSessionInfo;
class CUserInfo;
struct RevokeMsgShowInfo;

// Texts and icons that need the records: user names by gid, a session's default avatar, the
// recall notice. Any thread; GetUserNameByGid blocks its caller while the lookup runs.
namespace ClientUtils {

// Fills the user record of a gid from the organisation data (the local store, else the
// server). The application installs it at start-up; until then nobody is known.
using UserInfoLookup = std::function<bool(qint64 gid, CUserInfo& user)>;
void SetUserInfoLookup(UserInfoLookup lookup);
[[nodiscard]] bool HasUserInfoLookup();

// The user record of a gid through the installed lookup; false when nobody is known by it.
bool LookUpUserInfo(qint64 gid, CUserInfo& user);
// The user's Chinese name, or the account when it is empty, without direction controls; "" for
// an unknown gid.
QString GetUserNameByGid(qint64 gid);
// The first user whose gid differs from gid; an empty record when there is none.
CUserInfo GetPeerUserInfo(const std::vector<CUserInfo>& users, qint64 gid);

// The ":/common_res/" avatar of a session by its kind; for an application session the
// application's picture file (appPicturePath) when it exists.
QString GetSessionDefaultAvatar(const CSessionInfo& session, const QString& appPicturePath);

// The line shown in place of a recalled message (context "QObject"); the name loses its direction
// controls.
QString GetRecallTipText(const RevokeMsgShowInfo& info);
QString MakeRecallTipText(bool isSelf, const QString& senderName, bool adminRevoke, bool isMyselfAdmin);

} // namespace ClientUtils
