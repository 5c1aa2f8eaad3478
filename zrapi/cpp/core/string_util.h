#pragma once

#include <string>

namespace zr {

// ASCII-only comparisons (C toupper); bytes above 0x7F compare as they are. Any thread.

// Same length and equal after upper-casing both.
[[nodiscard]] bool EqualsNoCase(const std::string& a, const std::string& b);
// True for an empty prefix; otherwise text starts with prefix after upper-casing both.
[[nodiscard]] bool StartsWithNoCase(const std::string& text, const std::string& prefix);

} // namespace zr
