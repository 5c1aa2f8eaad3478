/*
 * Answers questions about users through a lookup function installed at run time, and picks the
 * avatars and recall lines that depend on user and session records. The lookup sits in one global
 * guarded by a mutex: SetUserInfoLookup replaces it, and LookUpUserInfo, which GetUserNameByGid
 * also goes through, copies it out before the call. The avatar and recall functions work from
 * their arguments and do not touch that state.
 */
#include "client_utils/user_lookup.h"

#include "client_utils/user_texts.h"
#include "client_utils/outside_text.h"

#include "data/revoke_msg_show_info.h"
#include "data/session_info.h"
#include "data/user_info.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <mutex>

namespace ClientUtils {

namespace {

std::mutex g_lookupMutex;
UserInfoLookup g_lookup;

QString Tr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

QString CommonRes(const char* file)
{
    return QStringLiteral(":/common_res/") + QLatin1String(file);
}

} // namespace

void SetUserInfoLookup(UserInfoLookup lookup)
{
    std::lock_guard<std::mutex> lock(g_lookupMutex);
    g_lookup = std::move(lookup);
}

bool HasUserInfoLookup()
{
    std::lock_guard<std::mutex> lock(g_lookupMutex);
    return static_cast<bool>(g_lookup);
}

bool LookUpUserInfo(qint64 gid, CUserInfo& user)
{
    UserInfoLookup lookup;
    {
        // Only the copy is made under the lock. The lookup may block for long, and it may itself
        // call back into these functions, which would deadlock if the mutex were still held.
        std::lock_guard<std::mutex> lock(g_lookupMutex);
        lookup = g_lookup;
    }
    return lookup && lookup(gid, user);
}

QString GetUserNameByGid(qint64 gid)
{
    CUserInfo user;
    LookUpUserInfo(gid, user);
    return StripBidiControls(user.chsName.isEmpty() ? user.account : user.chsName);
}

CUserInfo GetPeerUserInfo(const std::vector<CUserInfo>& users, qint64 gid)
{
    // List order decides: with gids 5, 7, 9 and gid 5 the record of 7 is returned.
    for (const CUserInfo& user : users) {
        if (user.gid != gid) {
            return user;
        }
    }
    return CUserInfo();
}

QString GetSessionDefaultAvatar(const CSessionInfo& session, const QString& appPicturePath)
{
    // The group flag outranks the type, so a group session never reaches the switch.
    if (session.isGroup) {
        return CommonRes("10000_039.png");
    }
    switch (session.type) {
    case 6:
        // Tested before the picture file, so the file assistant keeps its own icon even when
        // appPicturePath exists.
        if (session.sessionId.contains(QLatin1String("sysFileAssistant"))) {
            return CommonRes("400_001_60.png");
        }
        if (!appPicturePath.isEmpty() && QFileInfo::exists(appPicturePath)) {
            return appPicturePath;
        }
        return CommonRes("400_018_60.png");
    case 0:
    case 10:
        return CommonRes("200_001.png");
    case 1:
    case 11:
        return CommonRes("200_023.png");
    case 2:
        return CommonRes("400_020.png");
    case 4:
        return CommonRes("400_042.png");
    default: // 3 and any other type
        return CommonRes("400_021.png");
    }
}

QString GetRecallTipText(const RevokeMsgShowInfo& info)
{
    // The name stands inside a sentence: nothing in it may turn the sentence around.
    const QString senderName = CleanOutsideText(info.senderName);
    // managerRevoke and isMyselfAdmin count only inside this branch.
    if (info.adminRevoke) {
        if (!info.isSelf) {
            // An administrator's recall names the administrator's role, not the owner's.
            if (info.managerRevoke) {
                return Tr("Administrator recalled %1's message").arg(senderName);
            }
            return Tr("Group owner recalled %1's message").arg(senderName);
        }
        return info.isMyselfAdmin ? Tr("You recalled a message") : Tr("Group owner recalled your message");
    }
    if (info.isSelf) {
        return Tr("You recalled a message");
    }
    return senderName + Tr(" Recalled a message");
}

QString MakeRecallTipText(bool isSelf, const QString& senderName, bool adminRevoke, bool isMyselfAdmin)
{
    RevokeMsgShowInfo info;
    info.isSelf = isSelf;
    info.senderName = senderName;
    info.adminRevoke = adminRevoke;
    info.isMyselfAdmin = isMyselfAdmin;
    return GetRecallTipText(info);
}

} // namespace ClientUtils
