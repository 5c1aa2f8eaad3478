/*
 * Checks what is shown for users and sessions: names found by gid, the other user of a pair,
 * default avatars and the texts for recalled messages. Names come through a lookup function that
 * is installed for the whole process, so the name test installs its own and removes it at the end.
 * Names are stripped of text direction controls before they are shown.
 */
#include "client_utils/user_lookup.h"
#include "data/revoke_msg_show_info.h"
#include "data/session_info.h"
#include "data/user_info.h"

#include <QTemporaryDir>

#include "test_helpers.h"

#include <gtest/gtest.h>

using namespace ClientUtils;

namespace {

TEST(UserLookup, NameByGid)
{
    // This has to come before SetUserInfoLookup: without a lookup the name is empty.
    EXPECT_EQ(GetUserNameByGid(5), QString()); // nobody installed a lookup yet
    SetUserInfoLookup([](qint64 gid, CUserInfo& user) {
        user.gid = gid;
        if (gid == 5) {
            user.account = QStringLiteral("zhangsan");
            user.chsName = QStringLiteral("张三");
        } else if (gid == 6) {
            user.account = QStringLiteral("lisi");
        } else if (gid == 8) {
            user.chsName = QStringLiteral("\u202eEve\u202c");
        }
        // The return value says whether the user was found. For gid 7 the record is partly filled
        // but the result is false, so no name is taken from it.
        return gid == 5 || gid == 6 || gid == 8;
    });
    EXPECT_EQ(GetUserNameByGid(5), QStringLiteral("张三"));
    // Gid 6 has no chsName, so the account is shown instead.
    EXPECT_EQ(GetUserNameByGid(6), QStringLiteral("lisi"));
    EXPECT_EQ(GetUserNameByGid(7), QString());
    EXPECT_EQ(GetUserNameByGid(8), QStringLiteral("Eve"));
    // Takes the lookup out again so that it does not reach tests that run later in the same
    // process.
    SetUserInfoLookup(nullptr);
}

TEST(UserLookup, PeerUser)
{
    CUserInfo me;
    me.gid = 12;
    CUserInfo peer;
    peer.gid = 34;
    peer.account = QStringLiteral("peer");
    // The peer is the entry whose gid differs from the own one, wherever it stands in the list.
    // With no such entry the result is an empty record with gid 0.
    EXPECT_EQ(GetPeerUserInfo({me, peer}, 12).account, QStringLiteral("peer"));
    EXPECT_EQ(GetPeerUserInfo({peer, me}, 12).gid, 34);
    EXPECT_EQ(GetPeerUserInfo({me}, 12).gid, 0);
    EXPECT_EQ(GetPeerUserInfo({me}, 12).account, QString());
    EXPECT_EQ(GetPeerUserInfo({}, 12).gid, 0);
}

TEST(UserLookup, SessionDefaultAvatars)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("app.png"));
    // The file has to exist, since a picture path that leads nowhere falls back to the built-in
    // icon, as the missing.png case shows.
    WriteBytes(picture, "png");
    const auto session = [](int type, bool isGroup, const char* id = "s-1") {
        CSessionInfo info;
        info.type = type;
        info.isGroup = isGroup;
        info.sessionId = QString::fromLatin1(id);
        return info;
    };
    const auto res = [](const char* file) { return QStringLiteral(":/common_res/") + QLatin1String(file); };
    // The checks show an order: a group gets its icon even when a picture is given, then the file
    // assistant's id decides, and only then an existing picture is used.
    EXPECT_EQ(GetSessionDefaultAvatar(session(0, true), QString()), res("10000_039.png"));
    EXPECT_EQ(GetSessionDefaultAvatar(session(6, true), picture), res("10000_039.png"));
    EXPECT_EQ(GetSessionDefaultAvatar(session(6, false, "sysFileAssistant-7"), picture), res("400_001_60.png"));
    EXPECT_EQ(GetSessionDefaultAvatar(session(6, false), picture), picture);
    EXPECT_EQ(GetSessionDefaultAvatar(session(6, false), dir.filePath("missing.png")), res("400_018_60.png"));
    EXPECT_EQ(GetSessionDefaultAvatar(session(6, false), QString()), res("400_018_60.png"));
    // Types 10 and 11 share the icons of 0 and 1, and the unknown type 99 gets the same icon as
    // type 3.
    const std::vector<std::pair<int, const char*>> byType = {
        {0, "200_001.png"}, {10, "200_001.png"}, {1, "200_023.png"}, {11, "200_023.png"},
        {2, "400_020.png"}, {3, "400_021.png"},  {4, "400_042.png"}, {99, "400_021.png"},
    };
    for (const auto& [type, file] : byType) {
        EXPECT_EQ(GetSessionDefaultAvatar(session(type, false), QString()), res(file)) << type;
    }
}

TEST(UserLookup, RecallTexts)
{
    const QString name = QStringLiteral("张三");
    // isSelf, adminRevoke, isMyselfAdmin -> text
    EXPECT_EQ(MakeRecallTipText(true, name, true, true), QStringLiteral("You recalled a message"));
    // The group owner wording needs adminRevoke. If the message is one's own and one is the admin
    // too, it stays "You recalled a message".
    EXPECT_EQ(MakeRecallTipText(true, name, true, false), QStringLiteral("Group owner recalled your message"));
    EXPECT_EQ(MakeRecallTipText(false, name, true, true), QStringLiteral("Group owner recalled 张三's message"));
    EXPECT_EQ(MakeRecallTipText(true, name, false, false), QStringLiteral("You recalled a message"));
    EXPECT_EQ(MakeRecallTipText(false, name, false, false), QStringLiteral("张三 Recalled a message"));
    RevokeMsgShowInfo info;
    info.senderName = name;
    info.managerRevoke = true; // not read
    info.content = QStringLiteral("{}");
    EXPECT_EQ(GetRecallTipText(info), QStringLiteral("张三 Recalled a message"));
    // Direction controls in a name leak into the sentence around it ("egassem a dellaceR").
    for (const ushort control : {0x202e, 0x202b, 0x2067, 0x200f}) {
        const QString hostile = QStringLiteral("Eve") + QChar(control);
        EXPECT_EQ(MakeRecallTipText(false, hostile, false, false), QStringLiteral("Eve Recalled a message"));
        EXPECT_EQ(MakeRecallTipText(false, hostile, true, true), QStringLiteral("Group owner recalled Eve's message"));
    }
}

} // namespace
