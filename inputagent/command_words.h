#pragma once

// Reading the words of a command line. Pure functions: any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace inputagent {

// Cuts a line at every single space: two spaces in a row give an empty word between them,
// a leading space an empty first word, a trailing space no extra word. Tabs are part of words.
[[nodiscard]] std::vector<std::string> SplitWords(const std::string& line);

// A base-10 integer read like the standard string-to-int conversion: leading white space
// skipped, optional sign, digits, anything after them ignored ("12px" is 12). Empty when the
// word has no leading number or the value is outside the 32-bit range.
[[nodiscard]] std::optional<std::int32_t> ParseNumberWord(const std::string& word);

// Mouse buttons as the commands number them.
constexpr std::int32_t kButtonLeft = 1;
constexpr std::int32_t kButtonMiddle = 2;
constexpr std::int32_t kButtonRight = 3;

// "left", "middle", "right"; every other word (the empty one too) is the left button.
[[nodiscard]] std::int32_t ButtonForWord(const std::string& word);

} // namespace inputagent
