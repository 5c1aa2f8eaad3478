/*
 * Checks, with tables of input and expected result, how a command line is cut into words and how
 * one word is then read as a number or a mouse button.
 */
#include "command_words.h"

#include <gtest/gtest.h>

#include <limits>

namespace inputagent {
namespace {

TEST(SplitWordsTest, CutsAtEverySingleSpace)
{
    // One space at the end adds no word, but a second one does: "moveMouse 1  " gives "moveMouse",
    // "1" and an empty word. A tab is part of the word it stands in.
    const struct {
        std::string line;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"moveMouse", {"moveMouse"}},
        {"moveMouse 1 2", {"moveMouse", "1", "2"}},
        {"moveMouse 1  2", {"moveMouse", "1", "", "2"}},
        {" moveMouse", {"", "moveMouse"}},
        {"moveMouse 1 ", {"moveMouse", "1"}},
        {"moveMouse 1  ", {"moveMouse", "1", ""}},
        {" ", {""}},
        {"keyTap\ta b", {"keyTap\ta", "b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitWords(c.line), c.words) << '"' << c.line << '"';
    }
}

TEST(ParseNumberWordTest, ReadsLikeStringToInt)
{
    // Reading stops at the first character that cannot continue the number, so "0x10" is 0 and
    // "1e3" is 1. No digits, or a value outside 32 bits, gives no number.
    const struct {
        std::string word;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"12", 12},
        {"-7", -7},
        {"+5", 5},
        {"\t 12", 12},
        {"12px", 12},
        {"0x10", 0},
        {"1e3", 1},
        {"2147483647", std::numeric_limits<std::int32_t>::max()},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"x", std::nullopt},
        {"-", std::nullopt},
        {"px12", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseNumberWord(c.word), c.value) << '"' << c.word << '"';
    }
}

TEST(ButtonForWordTest, UnknownWordsMeanLeft)
{
    EXPECT_EQ(ButtonForWord("left"), kButtonLeft);
    EXPECT_EQ(ButtonForWord("right"), kButtonRight);
    EXPECT_EQ(ButtonForWord("middle"), kButtonMiddle);
    // Matching is exact, case and trailing space included.
    for (const char* word : {"Right", "MIDDLE", "", "3", "right "}) {
        EXPECT_EQ(ButtonForWord(word), kButtonLeft) << '"' << word << '"';
    }
}

} // namespace
} // namespace inputagent
