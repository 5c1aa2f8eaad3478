/*
 * Turns the text words of a command line into numbers and button codes, holding no state between
 * calls.
 */
#include "command_words.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace inputagent {

std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream stream(line);
    std::string word;
    while (std::getline(stream, word, ' ')) {
        words.push_back(word);
    }
    return words;
}

std::optional<std::int32_t> ParseNumberWord(const std::string& word)
{
    const char* begin = word.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    // end == begin means no digits were read. 3000000000 fits a long long and leaves errno at
    // zero, so the 32-bit limits are tested as well. strtoll never clears errno, hence the reset
    // before the call.
    if (end == begin || errno == ERANGE || value < std::numeric_limits<std::int32_t>::min()
        || value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t ButtonForWord(const std::string& word)
{
    if (word == "right") {
        return kButtonRight;
    }
    if (word == "middle") {
        return kButtonMiddle;
    }
    return kButtonLeft;
}

} // namespace inputagent
