#pragma once

// The fixed GB2312 reading tables behind PinyinConverter; generated into pinyin_table.cpp by
// scripts/gen-pinyin-table. Constant data: any thread.

#include <cstdint>

namespace pinyin_table {

struct PinyinSyllable {
    const char* syllable;
    // Zone-position code (zone * 100 + position) of the first level-1 character read so.
    int32_t startCode;
};

constexpr int kPinyinSyllableCount = 397;
constexpr int kLevel1FirstCode = 1601;
constexpr int kLevel1LastCode = 5589;
constexpr int kLevel2FirstCode = 5601;
constexpr int kLevel2LastCode = 8794;
// The 397 syllables, five level-2-only syllables and "?" last.
constexpr int kSyllableNameCount = kPinyinSyllableCount + 5 + 1;
constexpr int kUnknownSyllable = kSyllableNameCount - 1;

// In GB2312 order: start codes strictly increase.
extern const PinyinSyllable kPinyinSyllables[kPinyinSyllableCount];
extern const char* const kSyllableNames[kSyllableNameCount];
extern const uint16_t kLevel2Syllables[kLevel2LastCode - kLevel2FirstCode + 1];

} // namespace pinyin_table
