// The program's translations: the interface language picks the files, and both the program's own
// texts and the window library's come out translated.

#include "ui/shared/app_translations.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

struct TsEntry {
    QString context;
    QString source;
    QString translation;
    QString type;
};

QString SourcePath(const QString& relative)
{
    return qEnvironmentVariable("VELMO_TEST_SOURCE_DIR") + QLatin1Char('/') + relative;
}

// The entries of a .ts file of the source tree: the program's (app_<suffix>.ts) unless named.
std::vector<TsEntry> ReadTs(const char* suffix, const QString& path = QString())
{
    QFile file(path.isEmpty()
                   ? SourcePath(QStringLiteral("velmoqt/resources/translations/app_%1.ts").arg(QLatin1String(suffix)))
                   : path);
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
    EXPECT_EQ(texts(), (QStringList{QString::fromUtf8("該帳號已登入。"), QString::fromUtf8("是"),
                                    QString::fromUtf8("昨天")}));
    AppTranslations::Install("en-us");
    EXPECT_EQ(texts().at(0), QStringLiteral("This account is already signed in."));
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

// One word for one thing: every text the interface shows in a language (the program's and the window
// library's .ts files, the login and history pages' tables), against the language's glossary.
struct GlossaryLine {
    QString thing; // a pattern of the English source naming it, empty for none
    QString word;
    QStringList never;
};

std::vector<GlossaryLine> ReadGlossary(const QString& suffix)
{
    QFile file(SourcePath(QStringLiteral("velmoqt/resources/translations/glossary_%1.tsv").arg(suffix)));
    std::vector<GlossaryLine> lines;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
        return lines;
    }
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QStringList fields = line.split(QLatin1Char('\t'));
        EXPECT_GE(fields.size(), 2) << "glossary_" << suffix.toStdString() << ": " << line.toStdString();
        if (fields.size() < 2) {
            continue;
        }
        lines.push_back({fields.at(0) == QLatin1String("-") ? QString() : fields.at(0), fields.at(1),
                         fields.size() > 2 ? fields.at(2).split(QLatin1Char('|'), Qt::SkipEmptyParts) : QStringList()});
    }
    return lines;
}

// "key": "text" pairs of a page's language table (a JavaScript object of quoted strings).
std::map<QString, QString> ReadPageTable(const QString& page, const QString& suffix)
{
    QFile file(SourcePath(QStringLiteral("velmoqt/resources/%1/js/language/%2.js").arg(page, suffix)));
    std::map<QString, QString> table;
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
        return table;
    }
    static const QRegularExpression pair(QStringLiteral(R"((['"])(.*?)\1\s*:\s*(['"])(.*?)\3)"));
    auto it = pair.globalMatch(QString::fromUtf8(file.readAll()));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        table[match.captured(2)] = match.captured(4);
    }
    return table;
}

// A text as the interface shows it, with where it comes from; the English source for .ts entries.
struct ShownText {
    std::string where;
    QString source;
    QString text;
};

std::vector<ShownText> ShownTexts(const QString& suffix)
{
    std::vector<ShownText> texts;
    const QByteArray lang = suffix.toUtf8();
    const QString framix = SourcePath(QStringLiteral("framix/translations/framix_%1.ts").arg(suffix));
    for (const QString& file : {QString(), framix}) {
        for (const TsEntry& entry : ReadTs(lang.constData(), file)) {
            // English shows the source where no wording of its own was needed.
            const bool unworded = entry.type == QLatin1String("unfinished") || entry.translation.isEmpty();
            if (unworded && suffix != QLatin1String("en")) {
                continue;
            }
            texts.push_back({(file.isEmpty() ? "app_" : "framix_") + lang.toStdString() + ".ts " +
                                 entry.context.toStdString(),
                             entry.source, unworded ? entry.source : entry.translation});
        }
    }
    // The pages key their tables by the Simplified Chinese text, which they show where the
    // Simplified table has no entry of its own.
    for (const QString& page : {QStringLiteral("login"), QStringLiteral("historymsg")}) {
        const std::map<QString, QString> own = ReadPageTable(page, suffix == QLatin1String("zh-hans")
                                                                         ? QStringLiteral("zh-hant") : suffix);
        const std::map<QString, QString> simplified = ReadPageTable(page, QStringLiteral("zh-hans"));
        for (const auto& [key, text] : own) {
            QString shown = text;
            if (suffix == QLatin1String("zh-hans")) {
                const auto found = simplified.find(key);
                shown = found != simplified.end() ? found->second : key;
            }
            texts.push_back({page.toStdString() + " " + lang.toStdString() + ".js", QString(), shown});
        }
    }
    return texts;
}

// A glossary's findings in a set of texts: a text holding a word the thing is never called, and a
// text of a source naming the thing without its word.
std::vector<std::string> GlossaryFaults(const std::vector<GlossaryLine>& glossary, const std::vector<ShownText>& texts,
                                        bool latin)
{
    std::vector<std::string> faults;
    for (const GlossaryLine& line : glossary) {
        const QRegularExpression thing(line.thing, QRegularExpression::CaseInsensitiveOption);
        for (const QString& never : line.never) {
            // Latin words count whole; Chinese words have no spaces to bound them.
            const QString escaped = QRegularExpression::escape(never);
            const QRegularExpression word(latin ? QStringLiteral("(?<![A-Za-z])%1(?![A-Za-z])").arg(escaped) : escaped);
            for (const ShownText& shown : texts) {
                if (shown.text.contains(word)) {
                    faults.push_back(shown.where + ": \"" + shown.text.toStdString() + "\" says " + never.toStdString() +
                                     " where the glossary says " + line.word.toStdString());
                }
            }
        }
        if (line.thing.isEmpty()) {
            continue;
        }
        for (const ShownText& shown : texts) {
            if (!shown.source.isEmpty() && shown.source.contains(thing) &&
                !shown.text.contains(line.word, Qt::CaseInsensitive)) {
                faults.push_back(shown.where + ": \"" + shown.source.toStdString() + "\" is shown as \"" +
                                 shown.text.toStdString() + "\", not with " + line.word.toStdString());
            }
        }
    }
    return faults;
}

TEST(AppTranslations, EachThingHasOneWordInEachLanguage)
{
    for (const char* suffix : {"zh-hans", "zh-hant", "en"}) {
        const std::vector<GlossaryLine> glossary = ReadGlossary(QLatin1String(suffix));
        EXPECT_GT(glossary.size(), 3u) << suffix;
        for (const GlossaryLine& line : glossary) {
            EXPECT_TRUE(QRegularExpression(line.thing).isValid()) << suffix << ": " << line.thing.toStdString();
        }
        const std::vector<ShownText> texts = ShownTexts(QLatin1String(suffix));
        EXPECT_GT(texts.size(), 900u) << suffix;
        for (const std::string& fault : GlossaryFaults(glossary, texts, std::strcmp(suffix, "en") == 0)) {
            ADD_FAILURE() << suffix << " " << fault;
        }
    }
}

// The check finds the two ways a thing was worded before the glossary: a word never used, and a
// source naming the thing shown without its word.
TEST(AppTranslations, GlossaryCheckFindsAThingWordedTwoWays)
{
    const std::vector<GlossaryLine> glossary = {
        {QStringLiteral("\\bfile transfer$"), QString::fromUtf8("檔案傳輸助手"), {QString::fromUtf8("文件傳輸助手")}},
        {QString(), QString::fromUtf8("登入"), {QString::fromUtf8("登錄")}},
        {QString(), QStringLiteral("account"), {QStringLiteral("ID")}},
    };
    const std::vector<ShownText> texts = {
        {"list", QStringLiteral("File transfer"), QString::fromUtf8("文件傳輸助手")},
        {"picker", QStringLiteral("File Transfer"), QString::fromUtf8("檔案傳輸助手")},
        {"button", QStringLiteral("File transfer"), QString::fromUtf8("檔案傳輸")},
        {"page", QString(), QString::fromUtf8("自動登錄")},
        {"card", QString(), QStringLiteral("Sign in with the CorpID")},
        {"box", QString(), QStringLiteral("This ID is already signed in.")},
    };
    const std::vector<std::string> faults = GlossaryFaults(glossary, texts, true);
    const auto found = [&faults](const char* where) {
        return std::count_if(faults.begin(), faults.end(), [where](const std::string& f) { return f.rfind(where, 0) == 0; });
    };
    EXPECT_EQ(found("list"), 2) << "a word never used, and the source without its word";
    EXPECT_EQ(found("picker"), 0);
    EXPECT_EQ(found("button"), 1);
    EXPECT_EQ(found("page"), 1);
    EXPECT_EQ(found("card"), 0) << "a Latin word counts whole";
    EXPECT_EQ(found("box"), 1);
}

} // namespace
