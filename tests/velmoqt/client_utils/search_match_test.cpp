/*
 * Checks how a search key is matched against a name and how the hit is then prepared for
 * highlighting. MatchKeywordPositions returns null for no hit, or a result with the kind of match
 * and its start and length, which ExpectMatch compares. Positions count characters of the name
 * even when the key matched pinyin letters. The highlight tests feed such match kinds, together
 * with a name mode, to CheckSearchTypeKind and GetSearchPrefixLength.
 */
#include "search_match.h"

#include "search_expect.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ClientUtils;

namespace {

TEST(MatchKeywordPositions, NameTextInitialsAndFullPinyin)
{
    const QString name = QStringLiteral("张三"); // zhang san: starts 0 and 5, initials zs
    struct Case {
        const char* key;
        Expected expected;
    };
    // Initials win over full pinyin: "s" occurs in both "zs" and "zhangsan" but is reported as
    // initials. A full pinyin hit may stop inside a syllable: "zhangs" ends one letter into the
    // second one, so it covers two characters.
    const std::vector<Case> cases = {
        {"ZS", {kMatchInitials, 0, 2}},
        {"s", {kMatchInitials, 1, 1}},
        {"san", {kMatchFullPinyin, 1, 1}},
        {"zhangs", {kMatchFullPinyin, 0, 2}},
        {"zhangsan", {kMatchFullPinyin, 0, 2}},
        {"ZHANG", {kMatchFullPinyin, 0, 1}},
    };
    for (const auto& c : cases) {
        SearchMatchInfo* info = MatchKeywordPositions(name, QString::fromUtf8(c.key));
        // A null result must not be dereferenced here; ExpectMatch still gets it and compares it
        // with the expected match.
        if (info) {
            EXPECT_EQ(info->text, name) << c.key;
            EXPECT_EQ(info->pinyin, QStringLiteral("zhangsan")) << c.key;
        }
        ExpectMatch(info, c.expected, c.key);
    }
    // "angs" is found at 2, which starts no character, and nowhere after.
    EXPECT_EQ(MatchKeywordPositions(name, QStringLiteral("angs")), nullptr);
    EXPECT_EQ(MatchKeywordPositions(name, QStringLiteral("x")), nullptr);
}

TEST(MatchKeywordPositions, TextMatchCarriesTheWholePinyin)
{
    // The caller owns the result, so the smart pointer frees it even when ASSERT_NE leaves the
    // test early.
    std::unique_ptr<SearchMatchInfo> info(MatchKeywordPositions(QStringLiteral("Tom张三"), QStringLiteral("张")));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->matchType, kMatchText);
    // The result carries the lower-cased text, and start indexes into it: "tom" takes 0 to 2, so
    // the match is at 3.
    EXPECT_EQ(info->text, QStringLiteral("tom张三"));
    EXPECT_EQ(info->start, 3);
    EXPECT_EQ(info->length, 1);
    EXPECT_EQ(info->pinyin, QStringLiteral("tomzhangsan"));
}

TEST(MatchKeywordPositions, CharactersWithoutPinyinAreNotCounted)
{
    // The NUL character has no pinyin: the indices skip it.
    const QString name = QStringLiteral("张") + QChar(0) + QStringLiteral("三");
    ExpectMatch(MatchKeywordPositions(name, QStringLiteral("zs")), {kMatchInitials, 0, 2}, "initials");
    ExpectMatch(MatchKeywordPositions(name, QStringLiteral("san")), {kMatchFullPinyin, 1, 1}, "full");
}

TEST(MatchKeywordPositions, EmptyTextOrKey)
{
    EXPECT_EQ(MatchKeywordPositions(QString(), QStringLiteral("a")), nullptr);
    EXPECT_EQ(MatchKeywordPositions(QStringLiteral("张三"), QString()), nullptr);
    EXPECT_EQ(MatchKeyword(QString(), QString()), nullptr);
}

TEST(SearchHighlight, TypeKindAndPrefixLength)
{
    // match type, name mode -> shown
    const std::vector<std::tuple<int, int, bool>> kinds = {
        {kMatchMobile, 0, false}, {kMatchPhone, 1, false},      {kMatchAccount, 2, false},
        {kMatchAccount, 3, true}, {kMatchText, 3, false},       {kMatchFullPinyin, 2, true},
        {kMatchInitials, 0, true},
    };
    for (const auto& [type, mode, shown] : kinds) {
        EXPECT_EQ(CheckSearchTypeKind(type, mode), shown) << type << " " << mode;
    }

    const QString name = QStringLiteral("张三");
    const QString account = QStringLiteral("zhangsan");
    // match type, name mode, name, account -> offset
    const std::vector<std::tuple<int, int, QString, QString, int>> prefixes = {
        {kMatchMobile, 0, name, account, 0},       {kMatchAccount, 0, name, account, 4},
        {kMatchAccount, 0, QString(), account, 0}, {kMatchAccount, 1, name, account, 0},
        {kMatchText, 1, name, account, 10},        {kMatchFullPinyin, 1, name, QString(), 0},
        {kMatchInitials, 0, name, account, 0},     {kMatchText, 2, name, account, 0},
    };
    // The offset is the length of the leading part plus 2: the name gives 2 + 2 = 4, the account 8
    // + 2 = 10. An empty leading part gives 0, not 2.
    for (const auto& [type, mode, n, a, offset] : prefixes) {
        EXPECT_EQ(GetSearchPrefixLength(n, a, type, mode), offset) << type << " " << mode;
    }
}

TEST(IsDigits, Cases)
{
    EXPECT_FALSE(IsDigits(QString()));
    EXPECT_TRUE(IsDigits(QStringLiteral("0123")));
    EXPECT_FALSE(IsDigits(QStringLiteral("12a")));
    EXPECT_FALSE(IsDigits(QStringLiteral("١٢"))); // other scripts' digits do not count
}

} // namespace
