#pragma once

#include <cstdint>
#include <string>

namespace zr {

// ASCII-only comparisons (C toupper); bytes above 0x7F compare as they are. Any thread.

// Same length and equal after upper-casing both.
[[nodiscard]] bool EqualsNoCase(const std::string& a, const std::string& b);
// True for an empty prefix; otherwise text starts with prefix after upper-casing both.
[[nodiscard]] bool StartsWithNoCase(const std::string& text, const std::string& prefix);

// The uri with the query item "vm_random_sequence=<milliseconds since 1970>", which makes every
// request's uri unique: after "?" for a uri without a query, directly after a final "?", else
// after "&". Only the last "?" counts.
[[nodiscard]] std::string AddRandomSequence(const std::string& uri);
[[nodiscard]] std::string AddRandomSequence(const std::string& uri, int64_t nowMs);

} // namespace zr
