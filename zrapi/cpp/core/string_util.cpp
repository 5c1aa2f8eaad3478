/*
 * Compares text without regard to ASCII case and appends a time-based query item to uris, using no
 * locale and no shared state.
 */
#include "core/string_util.h"

#include <chrono>

namespace zr {

namespace {

// The "C" locale's toupper, whatever locale the host process has set.
char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameNoCase(char a, char b)
{
    return AsciiUpper(a) == AsciiUpper(b);
}

// The caller must make sure that text is at least as long as prefix; both public comparisons check
// the sizes first, since the loop indexes text unchecked.
bool PrefixEqualsNoCase(const std::string& text, const std::string& prefix)
{
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (!SameNoCase(text[i], prefix[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && PrefixEqualsNoCase(a, b);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && PrefixEqualsNoCase(text, prefix);
}

std::string AddRandomSequence(const std::string& uri)
{
    using namespace std::chrono;
    return AddRandomSequence(uri, duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::string AddRandomSequence(const std::string& uri, int64_t nowMs)
{
    const std::string item = "vm_random_sequence=" + std::to_string(nowMs);
    // With nowMs 5, "/a" ends in "?vm_random_sequence=5", "/a?" gets the item alone, and "/a?b=1"
    // gets "&" before it.
    const auto question = uri.rfind('?');
    if (question == std::string::npos) {
        return uri + "?" + item;
    }
    if (question + 1 == uri.size()) {
        return uri + item;
    }
    return uri + "&" + item;
}

} // namespace zr
