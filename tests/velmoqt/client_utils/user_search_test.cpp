#include "client_utils/user_search.h"
#include "data/user_info.h"

#include "search_expect.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ClientUtils;

namespace {

TEST(MatchUserSearchKey, FieldOrder)
{
    CUserInfo user;
    user.mobile = QStringLiteral("13800001234");
    user.phone = QStringLiteral("010-5550123");
    user.account = QStringLiteral("ZhangSan01");
    user.chsName = QStringLiteral("张三");

    struct Case {
        const char* name;
        const char* key;
        bool searchPhones;
        Expected expected;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"mobile first", "1234", true, {kMatchMobile, 7, 4}, "13800001234"},
        {"then phone", "555", true, {kMatchPhone, 4, 3}, "010-5550123"},
        {"account, lower-cased", "SAN0", true, {kMatchAccount, 5, 4}, "zhangsan01"},
        {"account over the name's pinyin", "zhang", false, {kMatchAccount, 0, 5}, "zhangsan01"},
        {"name initials", "zs", false, {kMatchInitials, 0, 2}, "张三"},
        {"name text", "三", true, {kMatchText, 1, 1}, "张三"},
    };
    for (const auto& c : cases) {
        SearchMatchInfo* info = MatchUserSearchKey(user, QString::fromUtf8(c.key), c.searchPhones);
        if (info) {
            EXPECT_EQ(info->text, QString::fromUtf8(c.text)) << c.name;
            if (c.expected.type <= kMatchAccount) {
                EXPECT_EQ(info->pinyin, info->text) << c.name;
            }
        }
        ExpectMatch(info, c.expected, c.name);
    }
    // Part of the mobile number only: no match without the phone search.
    EXPECT_EQ(MatchUserSearchKey(user, QStringLiteral("38000"), false), nullptr);
    EXPECT_EQ(MatchUserSearchKey(user, QString(), true), nullptr);
}

TEST(MatchUserSearchKey, NonAsciiFieldsAreLowerCasedToo)
{
    CUserInfo user;
    user.account = QStringLiteral("ÄBC");
    ExpectMatch(MatchUserSearchKey(user, QStringLiteral("äb"), false), {kMatchAccount, 0, 2}, "umlaut");
    user.account = QStringLiteral("abc");
    EXPECT_EQ(MatchUserSearchKey(user, QStringLiteral("ä"), false), nullptr);
}

TEST(GetSearchMatchedFieldText, FirstMentionedField)
{
    CUserInfo user;
    user.mobile = QStringLiteral("138");
    user.phone = QStringLiteral("010");
    user.shortCode = QStringLiteral("66");
    user.email = QStringLiteral("a@b.c");
    user.position = QStringLiteral("Engineer");
    user.state = 7;
    user.customAttrs = {{QStringLiteral("k1"), QString(), QStringLiteral("empty name"), false},
                        {QStringLiteral("k2"), QStringLiteral("Office"), QStringLiteral("B-12"), false}};
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"", ""},
        {"mobile,phone", "138"},
        {"phone", "010"},
        {"shortCode", "66"},
        {"email,position", "a@b.c"},
        {"position", "Engineer"},
        {"online", "Leave"},
        {"Office", "B-12"},
        {"nothing known", ""},
    };
    for (const auto& [fields, value] : cases) {
        EXPECT_EQ(GetSearchMatchedFieldText(QString::fromLatin1(fields), user), QString::fromUtf8(value)) << fields;
    }
}

} // namespace
