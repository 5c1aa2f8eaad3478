#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace zr {

constexpr int32_t kLogDebug = 1;
constexpr int32_t kLogInfo = 0;
constexpr int32_t kLogWarning = -1;
constexpr int32_t kLogError = -2;
// The process aborts once a fatal line has been handed over.
constexpr int32_t kLogFatal = -3;

namespace log_detail {

template <std::size_t N>
struct FunctionName {
    char text[N];
};

constexpr bool IsIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// True when pretty[0, i) ends with the keyword "operator".
constexpr bool EndsWithOperatorKeyword(const char* pretty, std::size_t i)
{
    constexpr char kKeyword[] = "operator";
    constexpr std::size_t kLength = sizeof(kKeyword) - 1;
    if (i < kLength) {
        return false;
    }
    for (std::size_t k = 0; k < kLength; ++k) {
        if (pretty[i - kLength + k] != kKeyword[k]) {
            return false;
        }
    }
    return i == kLength || !IsIdentifierChar(pretty[i - kLength - 1]);
}

// The index just past an operator's symbol ("()", "<<", "->", " bool", ...) that starts at i.
constexpr std::size_t SkipOperatorSymbol(const char* pretty, std::size_t i, std::size_t length)
{
    if (i + 1 < length && pretty[i] == '(' && pretty[i + 1] == ')') {
        return i + 2;
    }
    while (i < length && pretty[i] != '(') {
        ++i;
    }
    return i;
}

constexpr bool StartsWith(const char* text, std::size_t length, std::size_t at, const char* prefix)
{
    for (std::size_t k = 0; prefix[k] != '\0'; ++k) {
        if (at + k >= length || text[at + k] != prefix[k]) {
            return false;
        }
    }
    return true;
}

// The qualified name of a function from the compiler's pretty name, at compile time: no return
// type, no parameters, no template arguments. Inside a lambda the pretty name is the enclosing
// function's followed by "::<lambda()>", which this drops with the parameters.
template <std::size_t N>
constexpr FunctionName<N> QualifiedFunctionName(const char (&pretty)[N])
{
    constexpr char kAnonymousNamespace[] = "(anonymous namespace)";
    const std::size_t length = N - 1;
    FunctionName<N> name{};
    std::size_t out = 0;
    int templateDepth = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (EndsWithOperatorKeyword(pretty, i)) {
            const std::size_t symbolEnd = SkipOperatorSymbol(pretty, i, length);
            while (i < symbolEnd) {
                name.text[out++] = pretty[i++];
            }
            if (i >= length) {
                break;
            }
        }
        const char c = pretty[i];
        if (c == '<') {
            ++templateDepth;
        } else if (c == '>') {
            --templateDepth;
        } else if (templateDepth > 0) {
            continue;
        } else if (c == ' ') {
            out = 0; // what came before was the return type
        } else if (c == '(' && StartsWith(pretty, length, i, kAnonymousNamespace)) {
            for (std::size_t k = 0; k + 1 < sizeof(kAnonymousNamespace); ++k) {
                name.text[out++] = pretty[i++];
            }
            --i;
        } else if (c == '(') {
            break;
        } else {
            name.text[out++] = c;
        }
    }
    name.text[out] = '\0';
    return name;
}

} // namespace log_detail
} // namespace zr

namespace zr::log_detail {
class LineBuffer;
}

// One log statement: the call site writes the message into Stream(); when the record goes away
// at the end of the statement the finished line is handed to the process's log queue. The
// record never touches a file. Lives for one statement on the thread that made it; the thread's
// line buffer is reused from one statement to the next, so a statement costs no allocation.
class LogMessage final {
public:
    // file, function and category must outlive the record (the log macro passes literals).
    LogMessage(const char* file, int line, const char* function, const char* category, int level);
    ~LogMessage();

    LogMessage(const LogMessage&) = delete;
    LogMessage& operator=(const LogMessage&) = delete;

    std::ostream& Stream();

    // "A::B::C" becomes "A::B"; "A::B" and plain names stay whole.
    static std::string_view CutFunctionName(std::string_view function);
    // The part after the last "/"; a path without "/" is taken whole.
    static std::string_view BaseName(std::string_view file);

private:
    const char* m_file;
    int32_t m_line;
    std::string_view m_function;
    const char* m_category;
    int32_t m_level;
    // The thread's buffer, or one of the record's own while the thread's is busy (a statement
    // that logs again while its message is being written).
    zr::log_detail::LineBuffer* m_buffer;
    bool m_ownsBuffer;
};

#define ZLOG_FUNCTION_NAME_                                                                                \
    ([]() -> const char* {                                                                                 \
        static constexpr auto kName = ::zr::log_detail::QualifiedFunctionName(__PRETTY_FUNCTION__);       \
        return kName.text;                                                                                 \
    }())

// ZLOG_INFO << "login result:" << result;
#define ZLOG(level) ::LogMessage(__FILE__, __LINE__, ZLOG_FUNCTION_NAME_, "native", (level)).Stream()
#define ZLOG_DEBUG ZLOG(::zr::kLogDebug)
#define ZLOG_INFO ZLOG(::zr::kLogInfo)
#define ZLOG_WARNING ZLOG(::zr::kLogWarning)
#define ZLOG_ERROR ZLOG(::zr::kLogError)
#define ZLOG_FATAL ZLOG(::zr::kLogFatal)
