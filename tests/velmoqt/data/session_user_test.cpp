/*
 * Checks how session and user records take over JSON from the server, and what a new message font
 * contains. The session tests set some fields first and then parse, because much of what matters
 * is which values survive: absent keys keep theirs, members add up, and the local history start
 * influences the result. The last test covers the removal of direction controls from displayed
 * names.
 */
#include "data/msg_font.h"
#include "data/session_info.h"
#include "data/user_info.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Malformed text gives an empty object rather than an error, so a typo in a literal shows up as
// fields that were never read.
QJsonObject Json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

// Wraps the given object as a list entry with fixed outer values. The remMsgId is text on purpose,
// to show that numbers sent as strings are read too.
QJsonObject SessionEntry(const QJsonObject& commSession)
{
    return QJsonObject{{"firstMsgId", 10}, {"lastReadMsgId", 300}, {"remMsgId", "40"}, {"sessionRight", 2},
        {"visibility", 1}, {"commSession", commSession}};
}

} // namespace

TEST(SessionInfoTest, ParseFromSessionListEntry)
{
    CSessionInfo session;
    // Lies above both the entry's firstMsgId of 10 and its lastReadMsgId of 300. The read mark is
    // therefore lifted to 500 and uiFirstMsgId becomes 500, while firstMsgId keeps the server's
    // 10.
    session.firstMsgIdLocal = 500;
    session.ParseFromJson(SessionEntry(Json(R"({"sessionId":"g1","right":3,"type":1,"isGroup":true,
        "maxMsgId":"9223372036854775807","activeTime":1700000000123,"version":7,"title":"Team",
        "initiator":7000000000123,"member":[1,"2",3],"adminList":[2]})")));
    EXPECT_EQ(session.sessionId, "g1");
    EXPECT_EQ(session.right, 3);
    EXPECT_EQ(session.type, 1);
    EXPECT_TRUE(session.isGroup);
    // The largest signed 64-bit value, sent as text because a JSON number held as a double would
    // round it to 2^63.
    EXPECT_EQ(session.maxMsgId, 9223372036854775807LL);
    EXPECT_EQ(session.uiMaxMsgId, 9223372036854775807LL);
    EXPECT_EQ(session.activeTime, 1700000000123);
    EXPECT_EQ(session.version, 7);
    EXPECT_EQ(session.title, "Team");
    EXPECT_EQ(session.initiator, 7000000000123);
    EXPECT_EQ(session.firstMsgId, 10);
    EXPECT_EQ(session.remMsgId, 40);
    EXPECT_EQ(session.sessionRight, 2);
    EXPECT_EQ(session.visibility, 1);
    EXPECT_EQ(session.members, (std::set<qint64>{1, 2, 3}));
    EXPECT_EQ(session.adminList, (std::set<qint64>{2}));
    // The local history starts later than the server's read mark.
    EXPECT_EQ(session.lastReadMsgId, 500);
    EXPECT_EQ(session.uiFirstMsgId, 500);
}

TEST(SessionInfoTest, DepartmentGroupKindsAndKeptValues)
{
    struct Case {
        const char* commSession;
        int expected;
    };
    // The group type starts at 9, which no rule here yields, so 9 in the result means it was left
    // alone. With the flag set, department 0 gives 2 and department 12 gives 3; a negative
    // department or a cleared flag changes nothing.
    const Case cases[] = {
        {R"({"isDeptGroup":true,"belongDeptId":0})", 2},
        {R"({"isDeptGroup":true,"belongDeptId":12})", 3},
        {R"({"isDeptGroup":true,"belongDeptId":-1})", 9},
        {R"({"isDeptGroup":false,"belongDeptId":12})", 9},
        {R"({})", 9},
    };
    for (const Case& c : cases) {
        CSessionInfo session;
        session.groupType = 9;
        session.right = 4;
        session.ParseFromJson(SessionEntry(Json(c.commSession)));
        EXPECT_EQ(session.groupType, c.expected) << c.commSession;
        EXPECT_EQ(session.right, 4) << "absent right keeps its value";
    }
}

TEST(SessionInfoTest, MembersAccumulateOverParses)
{
    CSessionInfo session;
    session.ParseFromJson(SessionEntry(Json(R"({"member":[1,2]})")));
    // The second parse adds 3 without removing 1 and 2. A caller that wants exactly the new list
    // has to clear the set first.
    session.ParseFromJson(SessionEntry(Json(R"({"member":[3]})")));
    EXPECT_EQ(session.members, (std::set<qint64>{1, 2, 3}));
}

TEST(SessionInfoTest, UpdateFromHistorySnippet)
{
    CSessionInfo session;
    session.title = QStringLiteral("kept");
    session.type = 1;
    session.firstMsgIdLocal = 8;
    session.members = {1};
    // The snippet is flat, with no commSession inside. The local start 8 beats firstMsgId 6 for
    // uiFirstMsgId, but the read mark stays at 7 here, unlike in ParseFromJson, which lifts it to
    // the local start. Title and type are absent and keep their values.
    session.UpdateFromJson(Json(R"({"sessionId":"s","activeTime":5,"firstMsgId":6,"lastReadMsgId":7,
        "maxMsgId":"12","remMsgId":18446744073709551615,"version":3,"member":[2]})"));
    EXPECT_EQ(session.sessionId, "s");
    EXPECT_EQ(session.activeTime, 5);
    EXPECT_EQ(session.firstMsgId, 6);
    EXPECT_EQ(session.uiFirstMsgId, 8);
    EXPECT_EQ(session.lastReadMsgId, 7);
    EXPECT_EQ(session.maxMsgId, 12);
    EXPECT_EQ(session.version, 3);
    EXPECT_EQ(session.members, (std::set<qint64>{1, 2}));
    EXPECT_EQ(session.title, "kept");
    EXPECT_EQ(session.type, 1);
    EXPECT_EQ(session.visibility, 0);

    // The snippet's visibility, which a merge takes over, is read when the entry carries it.
    session.UpdateFromJson(Json(R"({"sessionId":"s","maxMsgId":"12","visibility":1})"));
    EXPECT_EQ(session.visibility, 1);
}

TEST(UserInfoTest, ParseFromUserObject)
{
    CUserInfo user;
    // A null and an empty QString compare equal, so only isNull can tell the two initial states
    // apart.
    EXPECT_TRUE(user.shortCode.isNull());
    EXPECT_FALSE(user.account.isNull());
    // Neither position nor state occurs in the JSON below; both must come through the parse
    // unchanged.
    user.position = QStringLiteral("Lead");
    user.state = 1;
    user.ParseFromJson(Json(R"({"gid":"7000000000123","account":"bob","chsName":"Bob","engName":"Robert",
        "gender":1,"orgId":4,"mobile":"m","phone":"p","shortCode":"s","email":"e","sortId":9})"));
    EXPECT_EQ(user.gid, 7000000000123);
    EXPECT_EQ(user.account, "bob");
    EXPECT_EQ(user.chsName, "Bob");
    EXPECT_EQ(user.engName, "Robert");
    EXPECT_EQ(user.gender, 1);
    EXPECT_EQ(user.orgId, 4);
    EXPECT_EQ(user.mobile, "m");
    EXPECT_EQ(user.phone, "p");
    EXPECT_EQ(user.shortCode, "s");
    EXPECT_EQ(user.email, "e");
    EXPECT_EQ(user.sortId, 9);
    EXPECT_EQ(user.position, "Lead");
    EXPECT_EQ(user.state, 1);
}

TEST(MsgFontTest, Defaults)
{
    // A const object without an initialiser compiles only as long as the class itself provides its
    // starting values.
    const CMsgFont font;
    EXPECT_EQ(font.family, QString::fromUtf8("微软雅黑"));
    EXPECT_EQ(font.pointSize, 9);
    EXPECT_EQ(font.weight, 50);
    EXPECT_FALSE(font.italic);
    EXPECT_FALSE(font.underline);
    EXPECT_EQ(font.color, QColor(Qt::black));
}

TEST(SessionUserTest, NamesFromTheServerEnterWithoutDirectionControls)
{
    // "Team<U+202E>maet" would show as "Teamteam"'s mirror; the record keeps the letters only.
    CSessionInfo session;
    // The doubled backslash leaves the escape to the JSON parser, so the controls arrive the way a
    // server would send them. Removing them does not reorder letters: "Team" and "maet" join as
    // stored.
    session.ParseFromJson(SessionEntry(Json("{\"sessionId\":\"g1\",\"title\":\"Team\\u202emaet\\u2066\"}")));
    EXPECT_EQ(session.title, "Teammaet");

    CUserInfo user;
    // The controls sit at the end, in the middle and at the start of a value, so trimming the ends
    // alone would not pass.
    user.ParseFromJson(Json("{\"gid\":4294967301,\"account\":\"eve\\u202e\",\"chsName\":\"E\\u202eve\","
                            "\"engName\":\"\\u200fEve\"}"));
    EXPECT_EQ(user.account, QString::fromUtf8("eve\u202e")); // an account identifies: kept as sent
    EXPECT_EQ(user.chsName, "Eve");
    EXPECT_EQ(user.engName, "Eve");
}
