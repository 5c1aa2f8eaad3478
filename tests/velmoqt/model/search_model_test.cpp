// The local search model's pure parts: when a keyword is a number, which repeated users collapse,
// how untitled sessions are named from their members, and the departments and positions of a hit.

#include "search_model.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// Without a Chinese name the field stays empty, the case in which a title falls back to the
// account.
CUserInfo User(qint64 gid, const QString& account, const QString& chsName = {})
{
    CUserInfo user;
    user.gid = gid;
    user.account = account;
    user.chsName = chsName;
    return user;
}

// Numbered users from 1: Members(2) gives gid 1 with u1 and N1, then gid 2 with u2 and N2.
QVector<CUserInfo> Members(int count)
{
    QVector<CUserInfo> members;
    for (int i = 0; i < count; ++i) {
        members << User(i + 1, QStringLiteral("u%1").arg(i + 1), QStringLiteral("N%1").arg(i + 1));
    }
    return members;
}

// The last case holds five full-width digits, which Unicode also classes as digits, so a check by
// QChar::isDigit() would wrongly accept them. They need fromUtf8() to arrive as five characters.
TEST(SearchModelRules, FiveDigitsAndMoreAreANumberFewerOrOtherCharactersAreText)
{
    const struct {
        const char* keyword;
        bool number;
    } cases[] = {{"1380", false}, {"13800", true}, {"13800000001", true}, {"138a0", false}, {"", false},
                 {"１３８００", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(CSearchModel::IsNumberKeyword(QString::fromUtf8(c.keyword)), c.number) << c.keyword;
    }
}

// The gids run 1, 1, 2, 1, 1. The first of each run stays, so "a2" and "a4" go, while "a3" remains
// although gid 1 came before, because "b" stands between.
TEST(SearchModelRules, OnlyNeighbouringUsersWithTheSameGidCollapse)
{
    QVector<CUserInfo> users{User(1, "a"), User(1, "a2"), User(2, "b"), User(1, "a3"), User(1, "a4")};
    CSearchModel::CollapseSameGidRuns(users);
    QStringList accounts;
    for (const CUserInfo& user : users) {
        accounts << user.account;
    }
    EXPECT_EQ(accounts, (QStringList{"a", "b", "a3"}));
}

// Rules 0 and 1 show name and account together and stop after two members; rules 2 and 3 show one
// of them and stop after three. The dots appear only when members are left over: under rule 2 five
// members get them, three do not.
TEST(SearchModelRules, MembersTitleUsesTheIdeographicCommaAndTheRulesLimit)
{
    const QString comma(QChar(0x3001));
    const struct {
        int members;
        int rule;
        QString title;
    } cases[] = {
        {5, 2, "N1" + comma + "N2" + comma + "N3..."},
        {5, 0, "N1 (u1)" + comma + "N2 (u2)..."},
        {5, 1, "u1 (N1)" + comma + "u2 (N2)..."},
        {3, 2, "N1" + comma + "N2" + comma + "N3"},
        {3, 3, "u1" + comma + "u2" + comma + "u3"},
        {2, 0, "N1 (u1)" + comma + "N2 (u2)"},
        {1, 2, "N1"},
        {0, 2, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CSearchModel::MakeTitleFromMembers(Members(c.members), c.rule), c.title)
            << c.members << " members, rule " << c.rule;
    }
    // A member without a Chinese name shows the account.
    EXPECT_EQ(CSearchModel::MakeTitleFromMembers({User(1, "solo")}, 2), "solo");
}

TEST(SearchModelRules, DepartmentsAndPositionsAreDistinctNonEmptyAndKeepTheirOrder)
{
    const auto membership = [](const QString& dept, const QString& position) {
        CUserDeptPosition m;
        m.deptName = dept;
        m.position = position;
        return m;
    };
    // Filled beforehand to show that the call replaces the old text and does not append to it.
    QString depts = "stale";
    QString positions = "stale";
    // The leading slash is dropped before comparing, so the first two departments count as one.
    // The empty department and the empty position leave no stray semicolon.
    CSearchModel::JoinDeptsAndPositions({membership("/Acme/R&D", "Lead"), membership("Acme/R&D", "Engineer"),
                                         membership("", "Lead"), membership("/Acme/Sales", "")},
                                        depts, positions);
    EXPECT_EQ(depts, "Acme/R&D;Acme/Sales");
    EXPECT_EQ(positions, "Lead;Engineer");

    // An empty list has to clear both strings, which still hold the previous result.
    CSearchModel::JoinDeptsAndPositions({}, depts, positions);
    EXPECT_TRUE(depts.isEmpty());
    EXPECT_TRUE(positions.isEmpty());
}

} // namespace
