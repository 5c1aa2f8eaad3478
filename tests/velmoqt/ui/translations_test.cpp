// The program's translations: the interface language picks the files, and both the program's own
// texts and the window library's come out translated.

#include "app_translations.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(AppTranslations, SuffixOfEachLanguageCode)
{
    // Letter case does not matter, as ZH-HK shows, and ja shares the English suffix; an
    // unsupported or empty code gives an empty suffix.
    const std::pair<const char*, const char*> cases[] = {
        {"zh-cn", "zh-hans"}, {"ZH-HK", "zh-hant"}, {"en-us", "en"}, {"ja", "en"}, {"fr-fr", ""}, {"", ""}};
    for (const auto& [code, suffix] : cases) {
        EXPECT_EQ(AppTranslations::Suffix(QLatin1String(code)), QLatin1String(suffix)) << code;
    }
}

TEST(AppTranslations, InstallsTheLanguageInPlaceOfTheLastOne)
{
    // Looks the texts up anew on each call, so the result follows whatever is installed at that
    // moment.
    const auto texts = [] {
        return QStringList{QCoreApplication::translate("CWebLoginController", "This ID is already signed in."),
                           QCoreApplication::translate("CCustomMessageBox", "yes"),
                           QCoreApplication::translate("QObject", "Yesterday")};
    };
    EXPECT_EQ(AppTranslations::Install("zh-cn").size(), 2);
    EXPECT_EQ(texts(), (QStringList{QString::fromUtf8("该帐号已登录。"), QString::fromUtf8("是"),
                                    QString::fromUtf8("昨天")}));
    EXPECT_EQ(AppTranslations::Install("zh-hk").size(), 2);
    // Only the first text tells the two Chinese scripts apart; the other two read the same in
    // both.
    EXPECT_EQ(texts(), (QStringList{QString::fromUtf8("該帳號已登錄。"), QString::fromUtf8("是"),
                                    QString::fromUtf8("昨天")}));
    AppTranslations::Install("en-us");
    // The expected English equals the source text, so this proves that the Chinese is gone, not
    // that an English file supplied the words.
    EXPECT_EQ(texts().at(0), QStringLiteral("This ID is already signed in."));
    EXPECT_TRUE(AppTranslations::Install("xx").isEmpty());
    // With no translation found, translate() returns its source text.
    EXPECT_EQ(texts().at(2), QStringLiteral("Yesterday"));
}

} // namespace
