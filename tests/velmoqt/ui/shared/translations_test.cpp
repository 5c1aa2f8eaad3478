// The program's translations: the interface language picks the files, and both the program's own
// texts and the window library's come out translated.

#include "ui/shared/app_translations.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

struct TsEntry {
    QString context;
    QString source;
    QString translation;
    QString type;
};

// The entries of one of the program's .ts files in the source tree.
std::vector<TsEntry> ReadTs(const char* suffix)
{
    QFile file(qEnvironmentVariable("VELMO_TEST_SOURCE_DIR") +
               QStringLiteral("/velmoqt/resources/translations/app_%1.ts").arg(QLatin1String(suffix)));
    std::vector<TsEntry> entries;
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
        return entries;
    }
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            entries.push_back({context, {}, {}, {}});
        } else if (xml.name() == QLatin1String("source")) {
            entries.back().source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            entries.back().type = xml.attributes().value(QLatin1String("type")).toString();
            entries.back().translation = xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << suffix << ": " << xml.errorString().toStdString();
    return entries;
}

std::string Describe(const TsEntry& entry)
{
    return (entry.context + QStringLiteral(" / \"") + entry.source + QStringLiteral("\" -> \"") + entry.translation +
            QLatin1Char('"')).toStdString();
}

TEST(AppTranslations, SuffixOfEachLanguageCode)
{
    const std::pair<const char*, const char*> cases[] = {
        {"zh-cn", "zh-hans"}, {"ZH-HK", "zh-hant"}, {"en-us", "en"}, {"ja", "en"}, {"fr-fr", ""}, {"", ""}};
    for (const auto& [code, suffix] : cases) {
        EXPECT_EQ(AppTranslations::Suffix(QLatin1String(code)), QLatin1String(suffix)) << code;
    }
}

TEST(AppTranslations, InstallsTheLanguageInPlaceOfTheLastOne)
{
    const auto texts = [] {
        return QStringList{QCoreApplication::translate("CWebLoginController", "This ID is already signed in."),
                           QCoreApplication::translate("CCustomMessageBox", "yes"),
                           QCoreApplication::translate("QObject", "Yesterday")};
    };
    EXPECT_EQ(AppTranslations::Install("zh-cn").size(), 2);
    EXPECT_EQ(texts(), (QStringList{QString::fromUtf8("该帐号已登录。"), QString::fromUtf8("是"),
                                    QString::fromUtf8("昨天")}));
    EXPECT_EQ(AppTranslations::Install("zh-hk").size(), 2);
    EXPECT_EQ(texts(), (QStringList{QString::fromUtf8("該帳號已登錄。"), QString::fromUtf8("是"),
                                    QString::fromUtf8("昨天")}));
    AppTranslations::Install("en-us");
    EXPECT_EQ(texts().at(0), QStringLiteral("This ID is already signed in."));
    EXPECT_TRUE(AppTranslations::Install("xx").isEmpty());
    EXPECT_EQ(texts().at(2), QStringLiteral("Yesterday"));
}

// An unfinished entry of a shipped Chinese file shows its English source in the interface.
TEST(AppTranslations, ShippedChineseFilesHaveNoUnfinishedEntry)
{
    for (const char* suffix : {"zh-hans", "zh-hant"}) {
        const std::vector<TsEntry> entries = ReadTs(suffix);
        EXPECT_GT(entries.size(), 500u) << suffix;
        for (const TsEntry& entry : entries) {
            EXPECT_TRUE(entry.type != QLatin1String("unfinished")) << suffix << " untranslated: " << Describe(entry);
        }
    }
}

// A translation may add a place (the brand name) but never lose one the code fills in, nor the
// menu's keyboard mnemonic.
TEST(AppTranslations, TranslationsKeepPlaceholdersAndMnemonics)
{
    const QRegularExpression placeholder(QStringLiteral("%(\\d+|n)"));
    const QRegularExpression mnemonic(QStringLiteral("&(?!(quot|amp|lt|gt|apos|nbsp);)\\w"));
    for (const char* suffix : {"en", "zh-hans", "zh-hant"}) {
        for (const TsEntry& entry : ReadTs(suffix)) {
            if (entry.type == QLatin1String("unfinished")) {
                continue;
            }
            auto it = placeholder.globalMatch(entry.source);
            while (it.hasNext()) {
                const QString place = it.next().captured();
                EXPECT_TRUE(entry.translation.contains(place)) << suffix << " lost " << place.toStdString() << ": "
                                                               << Describe(entry);
            }
            if (entry.source.contains(mnemonic)) {
                EXPECT_TRUE(entry.translation.contains(mnemonic))
                    << suffix << " lost the mnemonic: " << Describe(entry);
            }
        }
    }
}

// The file dialogs recognise their caption by its translation under "QObject", while the callers
// translate it in their own contexts: every context has to word it alike.
TEST(AppTranslations, FileDialogCaptionsReadAlikeInEveryContext)
{
    const QStringList captions{QStringLiteral("Save as"), QStringLiteral("Select folder"),
                               QStringLiteral("Network disk upload"), QStringLiteral("Network disk download"),
                               QStringLiteral("send file")};
    for (const char* suffix : {"en", "zh-hans", "zh-hant"}) {
        std::map<QString, std::vector<TsEntry>> byCaption;
        for (const TsEntry& entry : ReadTs(suffix)) {
            if (captions.contains(entry.source)) {
                byCaption[entry.source].push_back(entry);
            }
        }
        for (const QString& caption : captions) {
            const std::vector<TsEntry>& found = byCaption[caption];
            const auto own = std::find_if(found.begin(), found.end(),
                                          [](const TsEntry& e) { return e.context == QLatin1String("QObject"); });
            ASSERT_TRUE(own != found.end()) << suffix << ": no \"QObject\" entry for " << caption.toStdString();
            for (const TsEntry& entry : found) {
                EXPECT_EQ(entry.translation.toStdString(), own->translation.toStdString())
                    << suffix << ": " << Describe(entry);
            }
        }
    }
}

// The English interface reads as English: texts whose source is a lower-case label, a run-on
// phrase or a title written for the code have their own English wording.
TEST(AppTranslations, EnglishWordsTheTextsTheInterfaceShows)
{
    AppTranslations::Install("en-us");
    const struct {
        const char* context;
        const char* source;
        const char* shown;
    } cases[] = {
        {"CCustomMessageBox", "sure", "OK"},
        {"CCustomMessageBox", "cancel", "Cancel"},
        {"QObject", "cancel", "Cancel"},
        {"QObject", "send", "Send"},
        {"CMainWnd", "feedback", "Feedback"},
        {"COrgSelectWnd", "Chat selected", "Chats selected"},
        {"CIMWnd", "face", "Emoticons"},
        {"CIMWnd", "messages record", "Chat history"},
        {"CIMWnd", "\"Enter\"send,\"Ctrl+Enter\"line feed", "Enter to send, Ctrl+Enter for a new line"},
        {"CMsgHistoryTip", "Above is history messages", "Earlier messages are above"},
        {"CFaceWnd", "Emoticons", "Emoticons"},
        {"", "send file", "Send file"},
        {"QObject", "send file", "Send file"},
        {"CMiniSessWnd", "Cancel the flashing", "Stop flashing"},
        {"CAnnouncementSubController", "Are you sure to delete the announcement?",
         "Are you sure you want to delete the announcement?"},
        {"CMainWnd", "Document", "Docs"},
        {"CMainWnd", "Todo", "To-dos"},
        {"CRecentSessItemDelegate", "'Mute Notificaitons' enabled", "Notifications muted"},
        {"CDialog", "Search (Contacts, Chat sessions)", "Search contacts and chats"},
        {"CIMWnd", "Combine and forward", "Merge and forward"},
        {"CMsgVote", "Deadline:", "Deadline: "},
        {"COrgSelectWnd", "Please select a member", "Select members"},
        {"GroupSettingWnd", "Ban All", "Mute all members"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source).toStdString(), c.shown) << c.context << " / " << c.source;
    }
    // The texts that go on from another ("No operation for" N "minutes, ...") start in lower case.
    const QStringList continuations{QStringLiteral("minutes, switch my status to \"Away\"."), QStringLiteral("members")};
    const QRegularExpression unworded(QStringLiteral("^[a-z]|[,?][A-Za-z]|[a-z][.!][A-Z][a-z]|^Are you sure to "));
    for (const TsEntry& entry : ReadTs("en")) {
        if (entry.source.contains(unworded) && !continuations.contains(entry.source)) {
            EXPECT_TRUE(entry.type != QLatin1String("unfinished") && !entry.translation.isEmpty())
                << "no English wording: " << Describe(entry);
        }
    }
    AppTranslations::Install("xx");
}

} // namespace
