#include "core/log_message.h"

#include "core/log_queue_holder.h"

#include <charconv>
#include <cstdlib>

#include <unistd.h>

namespace {

// The kernel's id of the calling thread, looked up once per thread.
long CurrentThreadId()
{
    thread_local const long id = static_cast<long>(gettid());
    return id;
}

template <class Int>
void WriteDecimal(std::ostream& out, Int value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.write(buffer, result.ptr - buffer);
}

} // namespace

LogMessage::LogMessage(const char* file, int line, const char* function, const char* category, int level)
    : m_file(file ? file : ""),
      m_line(line),
      m_function(CutFunctionName(function ? function : "")),
      m_category(category ? category : ""),
      m_level(level)
{
    m_text << m_function << ' ';
}

LogMessage::~LogMessage()
{
    m_text << " (" << BaseName(m_file) << ':';
    WriteDecimal(m_text, m_line);
    m_text << ") (threadID:";
    WriteDecimal(m_text, CurrentThreadId());
    m_text << ')';

    zr::LogQueueHolder::GetInstance()->Log(m_level, m_text.str());

    if (m_level == zr::kLogFatal) {
        std::abort();
    }
}

std::string_view LogMessage::CutFunctionName(std::string_view function)
{
    const auto first = function.find("::");
    if (first == std::string_view::npos) {
        return function;
    }
    const auto second = function.find("::", first + 2);
    if (second == std::string_view::npos) {
        return function;
    }
    return function.substr(0, second);
}

std::string_view LogMessage::BaseName(std::string_view file)
{
    const auto slash = file.rfind('/');
    return slash == std::string_view::npos ? file : file.substr(slash + 1);
}
