/*
 * Measures bracket depth in one pass without recursion, and reduces a body to its byte count for
 * logging.
 */
#include "core/outside_json.h"

namespace zr {

bool JsonNestsDeeperThan(const char* data, std::size_t size, std::size_t maxDepth)
{
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so the quote in \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With maxDepth 2, "[[[" returns true at the third bracket.
            if (++depth > maxDepth) {
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

std::string BodySummary(const std::string& body)
{
    return std::to_string(body.size()) + " bytes";
}

} // namespace zr
