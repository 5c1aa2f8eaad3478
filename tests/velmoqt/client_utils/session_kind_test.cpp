/*
 * Checks the questions asked of whole session and message records: a member's role in a group, the
 * kind of a session and whether a message mentions a gid. The records are built in memory, and
 * single fields are changed between checks to show which of them decides the answer.
 */
#include "client_utils/session_kind.h"
#include "data/msg_info.h"
#include "data/session_info.h"

#include <gtest/gtest.h>

using namespace ClientUtils;

namespace {

CMsgInfo MessageMentioning(qint64 sender, std::set<qint64> gids)
{
    CMsgInfo msg;
    msg.sender = sender;
    // The text segment comes first, so the mention is found only if the search goes on past
    // segments of another kind.
    msg.segments.push_back(std::make_shared<UITxtSegment>());
    auto at = std::make_shared<UIAtSegment>();
    at->gids = std::move(gids);
    msg.segments.push_back(at);
    return msg;
}

} // namespace

TEST(SessionKindTest, GroupMemberRoles)
{
    CSessionInfo group;
    group.sessionId = "g1";
    group.type = 1;
    group.initiator = 10;
    group.adminList = {20};
    EXPECT_EQ(GetGroupMemberRole(10, group), 2);
    EXPECT_EQ(GetGroupMemberRole(20, group), 1);
    EXPECT_EQ(GetGroupMemberRole(30, group), 0);
    group.type = 11;
    EXPECT_EQ(GetGroupMemberRole(10, group), 2);
    group.type = 0;
    EXPECT_EQ(GetGroupMemberRole(10, group), 0);
    group.type = 1;
    // Without a session id even the initiator has no role, although type and initiator still fit.
    group.sessionId.clear();
    EXPECT_EQ(GetGroupMemberRole(10, group), 0);
}

TEST(SessionKindTest, SessionRecordKinds)
{
    CSessionInfo session;
    session.sessionId = "x-sysNetdisk-1";
    EXPECT_TRUE(IsNetdiskSess(session));
    EXPECT_FALSE(IsDocAssistantSess(session));
    session.sessionId = "sysDocAssistant-1";
    EXPECT_TRUE(IsDocAssistantSess(session));
    session.type = 11;
    EXPECT_TRUE(IsGroupSess(session));
    session.type = 10;
    EXPECT_FALSE(IsGroupSess(session));
}

TEST(SessionKindTest, MentionsOfAGid)
{
    EXPECT_TRUE(MsgMentionsGid(MessageMentioning(5, {7}), 7));
    EXPECT_TRUE(MsgMentionsGid(MessageMentioning(5, {1}), 7)); // everybody
    EXPECT_FALSE(MsgMentionsGid(MessageMentioning(5, {8}), 7));
    // The sender is checked before the mentions count: 7 is named directly and through 1, but also
    // wrote the message.
    EXPECT_FALSE(MsgMentionsGid(MessageMentioning(7, {1, 7}), 7)); // one's own message
    EXPECT_FALSE(MsgMentionsGid(CMsgInfo(), 7));
}
