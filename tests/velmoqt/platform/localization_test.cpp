/*
 * Checks how CLocalization keeps the language code in an INI file and maps codes to locale names,
 * variants and display names. The fixture's tests store a code with SetLangCode and read it back
 * through the getters and from the file itself. The last test covers just the mapping tables and
 * their fallbacks.
 */
#include "platform/localization.h"
#include "qstring_printer.h"
#include "temp_documents.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>

namespace {

class LocalizationTest : public ::testing::Test {
protected:
    velmo::test::TempDocuments m_docs;
};

TEST_F(LocalizationTest, WithoutSettingsFileTheDefaultIsSimplifiedChinese)
{
    EXPECT_EQ(CLocalization::GetLangIniPath(), m_docs.AppData() + "language.ini");
    // Asking for the path must not create the file.
    EXPECT_FALSE(QFile::exists(CLocalization::GetLangIniPath()));
    EXPECT_EQ(CLocalization::GetLangCode(), "zh-cn");
    EXPECT_EQ(CLocalization::GetLangLocaleName(), "zh-cn");
}

TEST_F(LocalizationTest, StoredCodeRoundTripsThroughTheIniFile)
{
    const struct {
        QString stored;
        QString localeName;
        QString displayName;
    } cases[] = {
        {"en-us", "en-us", "English"},
        {"zh-hk", "zh-hk", "Traditional Chinese"},
        {"ja", "ja", "Japanese"},
        {"EN_US", "en-us", "Simplified Chinese"},
        {"", "zh-cn", "Simplified Chinese"},
    };
    // A code is stored as given. "EN_US" gets the locale name "en-us", but the display name is
    // looked up by exact text, so it falls back to "Simplified Chinese".
    for (const auto& c : cases) {
        CLocalization::SetLangCode(c.stored);
        const QString expectedCode = c.stored.isEmpty() ? QString("zh-cn") : c.stored;
        EXPECT_EQ(CLocalization::GetLangCode(), expectedCode);
        EXPECT_EQ(CLocalization::GetLangLocaleName(), c.localeName);
        EXPECT_EQ(CLocalization::GetLangDisplayName(CLocalization::GetLangCode()), c.displayName);
    }
    // The file is plain INI that other tools can read.
    EXPECT_EQ(QSettings(CLocalization::GetLangIniPath(), QSettings::IniFormat).value("default/langCode").toString(),
              "");
    CLocalization::SetLangCode("zh-hk");
    QFile file(CLocalization::GetLangIniPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing the whole text shows that there is one section with one key, and that the new code
    // replaced the old value.
    EXPECT_EQ(file.readAll().trimmed(), "[default]\nlangCode=zh-hk");
}

TEST(Localization, VariantsAndDisplayNames)
{
    // Codes are matched exactly: "EN-US" in capitals falls back to "simplified", just as "ja"
    // does.
    const std::pair<QString, QString> variants[] = {
        {"zh-cn", "simplified"}, {"en-us", "english"}, {"zh-hk", "traditional"},
        {"ja", "simplified"},    {"EN-US", "simplified"},
    };
    for (const auto& [code, variant] : variants) {
        EXPECT_EQ(CLocalization::GetLangVariant(code), variant) << code.toStdString();
    }
    // Japanese is not in this list, yet the lookup by name below still accepts it.
    EXPECT_EQ(CLocalization::GetLangDisplayNames(),
              (QStringList{"English", "Traditional Chinese", "Simplified Chinese"}));

    const std::pair<QString, QString> byName[] = {
        {"English", "en-us"},           {"Japanese", "ja"},    {"Traditional Chinese", "zh-hk"},
        {"Simplified Chinese", "zh-cn"}, {"Klingon", "zh-cn"},
    };
    // A name that is not known, such as "Klingon", gives the default code.
    for (const auto& [name, code] : byName) {
        EXPECT_EQ(CLocalization::GetLangCodeByDisplayName(name), code) << name.toStdString();
    }
}

} // namespace
