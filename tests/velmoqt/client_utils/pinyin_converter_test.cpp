/*
 * Checks the conversion of Chinese text to pinyin from the table upwards: first the rows and their
 * start codes, then the level-2 lookup, then whole texts. A character's code is its GB2312 zone
 * times 100 plus its position, and a table row covers the codes from its start up to the next
 * row's start. ThroughBytes is the yardstick: it converts by way of the GBK bytes, and
 * ChineseToPinyin and AppendCharPinyin must give the same result, even where bytes of neighbouring
 * characters are read together.
 */
#include "pinyin_converter.h"
#include "pinyin_table.h"

#include <QRandomGenerator>
#include <QTextCodec>

#include "test_helpers.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Turns a zone and position code into its character: 1601 gives the bytes 176 and 161, which the
// codec decodes. The third byte ends the string for toUnicode.
QString Gb2312Char(int code)
{
    const char bytes[3] = {char(code / 100 + 160), char(code % 100 + 160), 0};
    return QTextCodec::codecForName("gbk")->toUnicode(bytes);
}

// The conversion done step by step through the codecs, without the per-character cache.
QString ThroughBytes(const QString& text)
{
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    // constData() is read as a C string, so the text ends at its first NUL, as the "NUL ends the
    // text" case expects of ChineseToPinyin.
    const QString untilNul = utf8->toUnicode(utf8->fromUnicode(text).constData());
    const QByteArray gbk = QTextCodec::codecForName("gbk")->fromUnicode(untilNul);
    std::string out;
    PinyinConverter::Instance().ToPinyin(gbk.constData(), out);
    // ToPinyin can copy bytes that are no valid UTF-8. Decoding turns these into U+FFFD, which the
    // expected texts below contain.
    return QString::fromUtf8(out.data(), int(out.size()));
}

TEST(PinyinTable, Level1TellingRowsAndOrder)
{
    const std::map<std::string, int> telling = {
        {"a", 1601},  {"ai", 1603},   {"an", 1616},   {"ang", 1625}, {"ao", 1628},
        {"ba", 1637}, {"lu", 3411},   {"lv", 3431},   {"luan", 3445}, {"zhuai", 5507},
        {"zu", 5566}, {"zuan", 5574}, {"zui", 5576}, {"zun", 5580}, {"zuo", 5582},
    };
    // Counts the telling rows met, since a syllable missing from the table would otherwise go
    // unnoticed: the loop only compares those it finds.
    int found = 0;
    for (int row = 0; row < pinyin_table::kPinyinSyllableCount; ++row) {
        const auto& entry = pinyin_table::kPinyinSyllables[row];
        if (row > 0) {
            // Start codes must rise strictly, because a row's run ends where the next one starts.
            EXPECT_LT(pinyin_table::kPinyinSyllables[row - 1].startCode, entry.startCode) << entry.syllable;
        }
        const auto it = telling.find(entry.syllable);
        if (it != telling.end()) {
            EXPECT_EQ(entry.startCode, it->second) << entry.syllable;
            ++found;
        }
    }
    EXPECT_EQ(found, int(telling.size()));
    EXPECT_STREQ(pinyin_table::kPinyinSyllables[0].syllable, "a");
    EXPECT_STREQ(pinyin_table::kPinyinSyllables[396].syllable, "zuo");
}

TEST(PinyinTable, Level2TellingRows)
{
    const std::map<int, std::string> telling = {
        {5601, "chu"}, {5603, "wu"},  {5605, "nian"},  {5608, "gen"},   {6328, "m"},
        {6437, "n"},   {7891, "diu"}, {8181, "nou"},   {8316, "shuai"}, {8737, "kuan"},
    };
    const PinyinConverter& converter = PinyinConverter::Instance();
    for (const auto& [code, syllable] : telling) {
        EXPECT_EQ(converter._lookupLevel2(code), syllable) << code;
        // The same code goes through the whole path as a character, so the lookup and the
        // conversion that uses it are both checked.
        EXPECT_EQ(ChineseToPinyin(Gb2312Char(code)), QString::fromStdString(syllable)) << code;
    }
    // Positions that no character has, and codes outside the level-2 range.
    for (int code : {5695, 5700, 8795, 5590, 9000}) {
        EXPECT_EQ(converter._lookupLevel2(code), "?") << code;
    }
}

TEST(PinyinTable, StartCodesBoundTheirRuns)
{
    // The first character of each row reads as the row, the one before it as the row before.
    for (int row = 1; row < pinyin_table::kPinyinSyllableCount; ++row) {
        // For example, zuo starts at 5582, so 5582 must read as zuo and 5581 still as the row
        // before it.
        const int start = pinyin_table::kPinyinSyllables[row].startCode;
        EXPECT_EQ(ChineseToPinyin(Gb2312Char(start)), QLatin1String(pinyin_table::kPinyinSyllables[row].syllable));
        int previous = start - 1;
        // Positions run from 1 to 94, so a start of 1701 would give 1700, which is no character;
        // taking off 6 more leads to 1694.
        if (previous % 100 == 0) {
            previous -= 6; // position 94 of the zone before
        }
        EXPECT_EQ(ChineseToPinyin(Gb2312Char(previous)),
                  QLatin1String(pinyin_table::kPinyinSyllables[row - 1].syllable));
    }
}

struct PinyinCase {
    const char* name;
    QString text;
    QString expected;
};

TEST(ChineseToPinyin, Cases)
{
    const QString unknown = QStringLiteral("?");
    // The codes named in the cases come from (lead - 160) * 100 + (trail - 160), and a trail byte
    // below 160 lowers the result: 0xD8 0x40 gives 5600 - 96 = 5504, and 0xC3 0x81 gives 3500 - 31
    // = 3469.
    const std::vector<PinyinCase> cases = {
        {"two level-1 characters", QStringLiteral("张三"), QStringLiteral("zhangsan")},
        {"ASCII before them", QStringLiteral("Tom张三"), QStringLiteral("Tomzhangsan")},
        {"ASCII kept as it is", QStringLiteral("a-B_9 ~"), QStringLiteral("a-B_9 ~")},
        {"full-width punctuation", QStringLiteral("，"), unknown},
        {"GB2312 symbol zone", QStringLiteral("№"), unknown},
        {"level-2 character without an entry", QStringLiteral("诶"), unknown},
        {"outside GBK", QStringLiteral("ก"), unknown},
        {"NUL ends the text", QStringLiteral("张") + QChar(0) + QStringLiteral("三"), QStringLiteral("zhang")},
        {"empty", QString(), QString()},
        // GBK outside GB2312 with a lead byte below 160: both bytes copied, the lead byte is
        // no UTF-8 and decodes to a replacement character.
        {"GBK lead below 160", QStringLiteral("丂"), QString(QChar(0xFFFD)) + QStringLiteral("@")},
        // Lead 0xD8, trail 0x40: code 5504 lands in a level-1 row.
        {"GBK trail below 161", QStringLiteral("谸"), QStringLiteral("zhu")},
        // 0x81 0xC3 0x81 0xA9: the trail 0xC3 is read as a lead byte with the next character's
        // lead byte (code 3469), and 0xA9 as a lead byte before the end (code 740).
        {"bytes read across characters", QStringLiteral("伱仼"),
         QString(QChar(0xFFFD)) + QLatin1String(PinyinConverter::SyllableOfCode(3469)) + unknown},
        {"surrogate pair outside GBK", QString::fromUcs4(U"\U0001F600"), unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChineseToPinyin(c.text), c.expected) << c.name;
    }
}

TEST(ChineseToPinyin, MatchesTheByteConversionForEveryCharacterAndMixedTexts)
{
    QString single(1, QChar());
    // Starts at 1 because NUL ends a text, and stops when the 16-bit unit wraps from 65535 to 0,
    // so every other unit is visited once.
    for (char16_t unit = 1; unit != 0; ++unit) {
        // Half of a surrogate pair is no character by itself.
        if (QChar::isSurrogate(unit)) {
            continue;
        }
        single[0] = QChar(unit);
        const QString expected = ThroughBytes(single);
        ASSERT_EQ(ChineseToPinyin(single), expected) << int(unit);
        QString appended;
        // The function for one character appends to a string and must agree with the conversion of
        // a whole text.
        ClientUtils::AppendCharPinyin(QChar(unit), appended);
        ASSERT_EQ(appended, expected) << int(unit);
    }
    const QString pool = QStringLiteral("张三李四王五Tom 9，丂伱仼谸诶ก") + QString::fromUcs4(U"\U0001F600");
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    QRandomGenerator random(16);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        // The upper bound is excluded, so texts are 1 to 9 units long.
        const int length = random.bounded(1, 10);
        for (int i = 0; i < length; ++i) {
            // Picks single UTF-16 units, so the halves of the emoji can also turn up alone or in
            // the wrong order.
            text.append(pool.at(random.bounded(pool.size())));
        }
        ASSERT_EQ(ChineseToPinyin(text), ThroughBytes(text)) << text.toStdString();
    }
}

TEST(ChineseToPinyin, MakesUtf8TheLocaleCodec)
{
    // The locale codec is shared by the whole process and earlier tests may have set it already.
    // Another codec is set first so that the check depends on the call below.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    ChineseToPinyin(QStringLiteral("a"));
    EXPECT_EQ(QTextCodec::codecForLocale()->name(), QByteArray("UTF-8"));
}

} // namespace
