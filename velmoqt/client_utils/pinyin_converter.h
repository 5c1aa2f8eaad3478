#pragma once

// Mandarin reading of texts for sorting and searching. Any thread.

#include <QString>

#include <string>

// Turns GB2312 two-byte characters into pinyin syllables. Holds no data of its own: the tables
// are fixed in the program (pinyin_table.h).
class PinyinConverter final {
public:
    static PinyinConverter& Instance();

    // Appends the pinyin form of a NUL-terminated GBK byte string to out: bytes 0x01-0x9F stay,
    // a byte of 0xA0 or more starts a two-byte character that becomes its syllable or "?".
    void ToPinyin(const char* gbk, std::string& out) const;

    // Syllable of a level-2 code (5601-8794), "?" when there is none.
    [[nodiscard]] std::string _lookupLevel2(int code) const;

    // The syllable text of a zone-position code, level 1 or 2; "?" for any other code.
    [[nodiscard]] static const char* SyllableOfCode(int code);
};

// The text with every GB2312 character replaced by its lower-case pinyin syllable, without tone
// marks or separators; ASCII stays. Characters that GBK cannot encode and GB2312 symbols become
// "?"; the text is converted only up to a NUL character.
QString ChineseToPinyin(QString text);

namespace ClientUtils {

// Appends the pinyin of one UTF-16 unit, exactly as ChineseToPinyin(QString(c)) would give it,
// without building a text for it; the search matcher walks names character by character.
void AppendCharPinyin(QChar c, QString& out);

} // namespace ClientUtils
