// The organisation model's rules: the order of users in a department, department aliases and the
// pseudo-department, the user card's lines, the organisation-database announcement and the revoke
// settings of a configuration refresh.

#include "org_model_rules.h"
#include "user_sort.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Fills only the fields that the ordering and merge tests vary, leaving the rest as CUserInfo
// constructs them. The account comes before the name, and many rows make the two disagree so that
// a comparison reading the wrong one fails.
CUserInfo User(qint64 gid, int32_t state, int32_t sortId, const QString& account, const QString& chsName)
{
    CUserInfo user;
    user.gid = gid;
    user.state = state;
    user.sortId = sortId;
    user.account = account;
    user.chsName = chsName;
    return user;
}

// One pair whose first user must sort strictly before its second under the given rule and mode.
struct OrderCase {
    const char* what;
    int sortRule;
    int nameMode;
    CUserInfo first;
    CUserInfo second;
};

TEST(OrgItemSortLess, OrdersByPresenceUnderRuleZeroThenSortIdThenAccountOrNameInitials)
{
    // Each row gives the second user the advantage in a criterion that must not decide. In the
    // opening row the absent user has sortId 9 against 0 and would lead if presence were not
    // compared first. In the whole-syllable row, zhou an and zhang ba reduce to z-a and z-b, so
    // the first wins, although zhang sorts before zhou when spelled out. Zed precedes adam in mode
    // 3 because capitals have lower character codes.
    const OrderCase cases[] = {
        {"rule 0: present before absent", 0, 2, User(1, 1, 0, "zed", "Zed"), User(2, 0, 9, "amy", "Amy")},
        {"rule 0: away before absent", 0, 2, User(1, 7, 0, "zed", "Zed"), User(2, 0, 9, "amy", "Amy")},
        {"rule 0: a negative state after absent", 0, 2, User(1, 0, 0, "zed", "Zed"), User(2, -1, 9, "amy", "Amy")},
        {"rule 0: states 2 and 1 fall through to sortId", 0, 2, User(1, 1, 5, "zed", "Zed"),
         User(2, 2, 1, "amy", "Amy")},
        {"rule 2: presence is not consulted", 2, 2, User(1, 0, 5, "zed", "Zed"), User(2, 1, 1, "amy", "Amy")},
        {"unset rule (-1): presence is not consulted", -1, 2, User(1, 0, 5, "zed", "Zed"),
         User(2, 1, 1, "amy", "Amy")},
        {"larger sortId first", 2, 2, User(1, 0, 3, "zed", "Zed"), User(2, 0, 2, "amy", "Amy")},
        {"mode 1: accounts", 2, 1, User(1, 0, 0, "amy", "Zed"), User(2, 0, 0, "bob", "Amy")},
        {"mode 3: accounts, case-sensitive", 2, 3, User(1, 0, 0, "Zed", "A"), User(2, 0, 0, "adam", "B")},
        {"mode 2: pinyin initials (li before zhang)", 2, 2, User(1, 0, 0, "z", QString::fromUtf8("李四")),
         User(2, 0, 0, "a", QString::fromUtf8("张三"))},
        {"mode 2: initials, not whole syllables", 2, 2, User(1, 0, 0, "x", QString::fromUtf8("周安")),
         User(2, 0, 0, "y", QString::fromUtf8("张八"))},
        {"mode 2: the account stands in for an empty name", 2, 2, User(1, 0, 0, "adam", ""),
         User(2, 0, 0, "a", "zoe")},
        {"mode 2: the longer of two names with equal initials first", 2, 2, User(1, 0, 0, "x", "Ann"),
         User(2, 0, 0, "y", "An")},
        {"mode 2: an empty key after any other", 2, 2, User(1, 0, 0, "x", "Zed"), User(2, 0, 0, "", "")},
    };
    for (const OrderCase& c : cases) {
        const OrgItemSortLess less(c.sortRule, c.nameMode);
        EXPECT_TRUE(less(c.first, c.second)) << c.what;
        // The reverse direction must be false too, otherwise a comparison that returned true for
        // everything would pass.
        EXPECT_FALSE(less(c.second, c.first)) << c.what;
    }
    // Equal initials over equal lengths are equivalent, whatever the rest of the names.
    const OrgItemSortLess less(2, 2);
    const CUserInfo zhang = User(1, 0, 0, "x", QString::fromUtf8("张三"));
    const CUserInfo zhou = User(2, 0, 0, "y", QString::fromUtf8("周四"));
    EXPECT_FALSE(less(zhang, zhou));
    EXPECT_FALSE(less(zhou, zhang));
}

// Standard sorting algorithms have undefined behaviour when the comparison is not a strict weak
// order. Putting longer names first and ranking empty keys last are special cases that could break
// transitivity, so the names include an empty one, prefixes and a pair differing only in case.
TEST(OrgItemSortLess, IsAStrictWeakOrderForEveryRuleAndMode)
{
    const QString names[] = {"", "An", "Ann", "Bo", "bo", QString::fromUtf8("张三"), QString::fromUtf8("张")};
    CUserInfoList users;
    qint64 gid = 1;
    for (const int32_t state : {-1, 0, 1, 2, 7}) {
        for (const int32_t sortId : {0, 1}) {
            for (const QString& name : names) {
                // Lowercasing the name gives "Bo" and "bo" the same account, which produces ties
                // between distinct users in mode 1.
                users.push_back(User(gid++, state, sortId, name.toLower(), name));
            }
        }
    }
    for (const int rule : {0, 2}) {
        for (const int mode : {1, 2}) {
            const OrgItemSortLess less(rule, mode);
            // The 5 states, 2 sortIds and 7 names make 70 users, so 343,000 triples are compared
            // for each rule and mode. Building every key once keeps the derivation of name
            // initials out of those loops.
            std::vector<OrgSortKey> keys;
            for (const CUserInfo& user : users) {
                keys.push_back(less.KeyOf(user));
            }
            // Two keys are equivalent when neither precedes the other, which does not require them
            // to be identical.
            const auto equiv = [&](const OrgSortKey& a, const OrgSortKey& b) { return !less(a, b) && !less(b, a); };
            // Violations are counted and asserted once per combination, so a broken comparison
            // reports one total instead of a message for each triple.
            int faults = 0;
            for (const auto& a : keys) {
                faults += less(a, a) ? 1 : 0;
                for (const auto& b : keys) {
                    faults += less(a, b) && less(b, a) ? 1 : 0;
                    for (const auto& c : keys) {
                        faults += less(a, b) && less(b, c) && !less(a, c) ? 1 : 0;
                        // Equivalence must carry over as well: a partial order passes the three
                        // checks above and can still fail here.
                        faults += equiv(a, b) && equiv(b, c) && !equiv(a, c) ? 1 : 0;
                    }
                }
            }
            EXPECT_EQ(faults, 0) << "rule " << rule << " mode " << mode;
        }
    }
}

TEST(SortOrgUsers, MergesTheKnownStatesThenSorts)
{
    CUserInfoList users{User(1, 0, 0, "a", "Amy"), User(2, 0, 0, "b", "Bob"), User(3, 1, 0, "c", "Cid")};
    // The pairs are gid and state. Gid 99 matches nobody and adds no user, while Amy has no entry
    // and keeps state 0. Merging has to come before sorting: on the old states Cid would lead,
    // whereas now Bob does, and Amy and Cid tie on presence and sortId and fall back to their
    // names.
    SortOrgUsers({{2, 1}, {99, 1}, {3, 0}}, 0, 2, users);
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[0].gid, 2) << "Bob became present";
    EXPECT_EQ(users[0].state, 1);
    EXPECT_EQ(users[1].gid, 1);
    EXPECT_EQ(users[2].gid, 3);
    EXPECT_EQ(users[2].state, 0) << "Cid's known state replaced the old one";
}

TEST(OrgRules, TheRootAliasesAreQueriedAsTheRootAndTheRootIsReportedAsUnspecified)
{
    // Only -1 and -10 are redirected to 0; the -2 row shows that other negative ids are not swept
    // up with them.
    const std::pair<int32_t, int32_t> aliases[] = {{-1, 0}, {-10, 0}, {0, 0}, {7, 7}, {-2, -2}};
    for (const auto& [asked, queried] : aliases) {
        EXPECT_EQ(org_rules::QueriedDeptId(asked), queried) << asked;
    }
    std::vector<int32_t> ids{3, 0, 4};
    org_rules::RootToUnspecified(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{3, -1, 4}));
}

TEST(OrgRules, TheRootsChildrenEndWithGroupUnspecifiedExactlyWhenTheRootHasUsers)
{
    struct Case {
        int32_t requested;
        bool hasUsers;
        std::vector<int32_t> expected;
    };
    // The pseudo-department -1 is queried as the root, so the root's children can arrive in answer
    // to it; they must be dropped because it has none of its own. For an ordinary department such
    // as 5, hasUsers changes nothing.
    const Case cases[] = {
        {0, true, {2, 1, -1}},   {-10, true, {2, 1, -1}}, {0, false, {2, 1}},
        {-1, true, {}},          {5, true, {2, 1}},
    };
    for (const Case& c : cases) {
        CDeptInfoList depts{CDeptInfo(1, "Sales", 7, 0), CDeptInfo(2, "Engineering", 3, 0)};
        org_rules::ShapeChildDepts(c.requested, c.hasUsers, "Group Unspecified", depts);
        std::vector<int32_t> ids;
        for (const CDeptInfo& dept : depts) {
            ids.push_back(dept.deptId);
        }
        EXPECT_EQ(ids, c.expected) << c.requested << " " << c.hasUsers;
        // The appended entry hangs under the root and stays last even though its sortId is 0.
        if (!ids.empty() && ids.back() == -1) {
            EXPECT_EQ(depts.back().deptName, "Group Unspecified");
            EXPECT_EQ(depts.back().parentId, 0);
            EXPECT_EQ(depts.back().sortId, 0);
        }
    }
}

class CardLines : public ::testing::Test {
protected:
    CardLines()
    {
        m_user = User(58, 0, 0, "dave", "Dave");
        m_user.mobile = "138";
        m_user.phone = "2003";
        m_user.shortCode = "603";
        m_user.email = "dave@example.com";
        m_user.gender = 1;
        m_user.customAttrs = {{"room", "Room", "B-12", false}, {"badge", "Badge", "7", false}};
        // Settings are keyed by the same number that becomes the line's id. An onoff of 1 marks
        // the line, 0 shows it unmarked and -1 removes it. Items 13 and 15 set value instead, and
        // that is what marks or unmarks the name and gender lines.
        m_settings[12].onoff = 1;
        m_settings[14].onoff = 0;
        m_settings[33].onoff = -1;
        m_settings[16].onoff = 1;
        m_settings[13].value = 1;
        m_settings[15].value = 0;
        m_settings[17].onoff = 1;
        EntComCfgItem on;
        on.onoff = 1;
        // Only "room" has a switch. "badge" is still listed without one, but unmarked.
        m_custom = {{"room", on}};
        CUserDeptPosition sales;
        sales.deptId = "/0/1/3";
        sales.deptName = "Acme/Sales";
        sales.position = "Account manager";
        CUserDeptPosition north = sales;
        north.deptId = "/0/1/4";
        north.deptName = "Acme/Sales North";
        north.position = "Lead";
        m_positions = {sales, north};
        // The labels are filled by position, so their order must follow the members of CardLabels.
        // These carry their own colon, while custom attribute names get one added by the builder.
        m_labels = {"Cel.:", "Tel.:", "ShortCode:", "Email:", "Name:", "Sex:", "Dept.:", "Title:"};
    }
    DisplayUserInfoAttrList Lines(int32_t style) const
    {
        return org_rules::BuildCardLines(m_user, "Dave", m_settings, m_custom, m_positions, style, m_labels);
    }
    static std::vector<QString> Keys(const DisplayUserInfoAttrList& lines)
    {
        std::vector<QString> keys;
        for (const DisplayUserInfoAttr& line : lines) {
            keys.push_back(line.id);
        }
        return keys;
    }

    CUserInfo m_user;
    EntComCfgMap m_settings;
    std::vector<CustomAttrSwitch> m_custom;
    QVector<CUserDeptPosition> m_positions;
    org_rules::CardLabels m_labels;
};

TEST_F(CardLines, BuiltInsInTheirOrderThenCustomAttributesThenDepartmentAndTitlePairs)
{
    const DisplayUserInfoAttrList lines = Lines(2);
    // Item 33 is missing although the user has a short code, because its onoff is -1. A department
    // line uses the whole path as its id and its title line uses the last segment, so "/0/1/3" is
    // followed by "3".
    EXPECT_EQ(Keys(lines), (std::vector<QString>{"12", "14", "16", "13", "15", "room", "badge", "/0/1/3", "3",
                                                 "/0/1/4", "4"}));
    struct Expect {
        QString label;
        QString value;
        int32_t kind;
        bool marked;
    };
    const Expect expected[] = {
        {"Cel.:", "138", 0, true},           {"Tel.:", "2003", 0, false},
        {"Email:", "dave@example.com", 0, true}, {"Name:", "Dave", 0, true},
        {"Sex:", "1", 0, false},             {"Room:", "B-12", 1, true},
        {"Badge:", "7", 1, false},           {"Dept.:", "Acme/Sales", 2, false},
        {"Title:", "Account manager", 3, true}, {"Dept.:", "Acme/Sales North", 2, false},
        {"Title:", "Lead", 3, true},
    };
    // The loop indexes expected by the line number, so a longer result must stop the test here.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].label, expected[i].label) << i;
        EXPECT_EQ(lines[i].value, expected[i].value) << i;
        EXPECT_EQ(lines[i].kind, expected[i].kind) << i;
        EXPECT_EQ(lines[i].editable, expected[i].marked) << i;
        EXPECT_FALSE(lines[i].visible) << i;
    }
}

TEST_F(CardLines, StyleThreeDropsOnlyTheGenderLineAndAHiddenGenderNeverShows)
{
    // A department whose id is 15 keeps its title line in style 3.
    m_positions[1].deptId = "/0/15";
    // The gender line would stand between "13" and "room". The closing "15" is a title line, so
    // dropping gender by id alone would lose it too.
    std::vector<QString> keys = Keys(Lines(3));
    EXPECT_EQ(keys, (std::vector<QString>{"12", "14", "16", "13", "room", "badge", "/0/1/3", "3", "/0/15", "15"}));

    m_settings[15].onoff = -1;
    for (const int32_t style : {2, 3}) {
        keys = Keys(Lines(style));
        // A gender line that slipped through would make the count 2.
        EXPECT_EQ(std::count(keys.begin(), keys.end(), "15"), 1) << "only the title line, style " << style;
    }
}

TEST_F(CardLines, WithoutTheTitleSettingOnlyDepartmentLinesFollowAndTheNameFallsBackToTheAccount)
{
    m_settings.erase(17);
    const DisplayUserInfoAttrList lines =
        org_rules::BuildCardLines(m_user, "", m_settings, m_custom, m_positions, 2, m_labels);
    const std::vector<QString> keys = Keys(lines);
    EXPECT_EQ(std::vector<QString>(keys.end() - 2, keys.end()), (std::vector<QString>{"/0/1/3", "/0/1/4"}));
    // With the short code hidden, index 3 is the name line. The lowercase "dave" is the account:
    // the fallback does not consult chsName, which still holds "Dave".
    EXPECT_EQ(lines[3].value, "dave");
}

TEST(OrgRules, OnlyAnEventOfTypeOneWithAContentObjectAnnouncesADatabase)
{
    // The version is 2^33 + 1, so passing it through a 32-bit integer would yield 1 and fail.
    const auto valid = org_rules::ParseOrgDbAnnouncement(
        R"({"type":1,"content":{"devId":"d-1","fileId":"orgdbabc","version":8589934593}})");
    ASSERT_TRUE(valid.has_value());
    EXPECT_EQ(valid->devId, "d-1");
    EXPECT_EQ(valid->fileId, "orgdbabc");
    EXPECT_EQ(valid->version, 8589934593LL);

    // Covers another type, missing or non-object content, a type given as a string, truncated
    // JSON, a top-level array and empty text. Each yields an empty optional.
    const char* ignored[] = {
        R"({"type":2,"content":{"fileId":"x"}})", R"({"type":1})",           R"({"type":1,"content":"x"})",
        R"({"type":"1","content":{"fileId":"x"}})", R"({"type":1,"content":)", R"([1])",
        "",
    };
    for (const char* text : ignored) {
        EXPECT_FALSE(org_rules::ParseOrgDbAnnouncement(text).has_value()) << text;
    }
}

TEST(OrgRules, RevokeSettingsAreAnnouncedOnlyWhenTheirItemsSaySo)
{
    EntComCfgItem off;
    off.onoff = 0;
    // The time stays set while the switch is off, so a missing revokeTime can only be due to
    // onoff.
    off.value = 120;
    EntComCfgItem on = off;
    on.onoff = 1;

    // The two items follow different rules. Item 28 is announced whenever present, with onoff as
    // its value, while item 29 is announced only when switched on, with its value as the time.
    org_rules::RevokeSignals out = org_rules::ReadRevokeSignals(off, off);
    ASSERT_TRUE(out.adminRevokeEnabled.has_value());
    EXPECT_FALSE(*out.adminRevokeEnabled) << "item 28 present but off";
    EXPECT_FALSE(out.revokeTime.has_value()) << "item 29 switched off";

    out = org_rules::ReadRevokeSignals(std::nullopt, on);
    EXPECT_FALSE(out.adminRevokeEnabled.has_value()) << "item 28 absent";
    ASSERT_TRUE(out.revokeTime.has_value());
    EXPECT_EQ(*out.revokeTime, 120);

    EXPECT_TRUE(*org_rules::ReadRevokeSignals(on, std::nullopt).adminRevokeEnabled);
}

} // namespace
