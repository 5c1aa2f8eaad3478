#include "core/log_message.h"

#include "core/log_queue_holder.h"

#include <charconv>
#include <cstdlib>
#include <streambuf>

#include <unistd.h>

namespace zr::log_detail {

// The text of one line under construction: a stream over a string that keeps its capacity.
class LineBuffer final : public std::streambuf {
public:
    LineBuffer() : m_stream(this) { Reset(); }

    std::ostream& Stream() { return m_stream; }

    // Back to an empty line and a stream in its default state.
    void Reset()
    {
        m_text.clear();
        setp(m_area, m_area + sizeof(m_area));
        m_stream.clear();
        m_stream.flags(std::ios_base::skipws | std::ios_base::dec);
        m_stream.precision(6);
        m_stream.width(0);
        m_stream.fill(' ');
    }

    const std::string& Finish()
    {
        _flushArea();
        return m_text;
    }

    // A huge message should not pin its memory to the thread for good.
    void Trim()
    {
        if (m_text.capacity() > kMaxKeptCapacity) {
            std::string().swap(m_text);
        }
    }

protected:
    int_type overflow(int_type ch) override
    {
        _flushArea();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            m_text.push_back(traits_type::to_char_type(ch));
        }
        return traits_type::not_eof(ch);
    }

private:
    static constexpr size_t kMaxKeptCapacity = 64 * 1024;

    void _flushArea()
    {
        m_text.append(pbase(), static_cast<size_t>(pptr() - pbase()));
        setp(m_area, m_area + sizeof(m_area));
    }

    char m_area[256];
    std::string m_text;
    std::ostream m_stream;
};

} // namespace zr::log_detail

namespace {

using zr::log_detail::LineBuffer;

thread_local LineBuffer* t_buffer = nullptr;
thread_local bool t_bufferBusy = false;
thread_local bool t_threadEnding = false;

// Frees the thread's buffer when the thread ends; statements logged later in the thread's
// teardown use buffers of their own.
struct ThreadBufferOwner {
    ~ThreadBufferOwner()
    {
        delete t_buffer;
        t_buffer = nullptr;
        t_threadEnding = true;
    }
};
thread_local ThreadBufferOwner t_bufferOwner;

// The kernel's id of the calling thread, looked up once per thread.
long CurrentThreadId()
{
    thread_local const long id = static_cast<long>(gettid());
    return id;
}

template <class Int>
void WriteDecimal(std::ostream& out, Int value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value);
    out.write(digits, result.ptr - digits);
}

} // namespace

LogMessage::LogMessage(const char* file, int line, const char* function, const char* category, int level)
    : m_file(file ? file : ""),
      m_line(line),
      m_function(CutFunctionName(function ? function : "")),
      m_category(category ? category : ""),
      m_level(level),
      m_buffer(nullptr),
      m_ownsBuffer(false)
{
    if (!t_bufferBusy && !t_threadEnding) {
        if (!t_buffer) {
            (void)&t_bufferOwner; // registers the buffer's release at thread end
            t_buffer = new LineBuffer();
        }
        t_bufferBusy = true;
        m_buffer = t_buffer;
        m_buffer->Reset();
    } else {
        m_buffer = new LineBuffer();
        m_ownsBuffer = true;
    }
    m_buffer->Stream() << m_function << ' ';
}

LogMessage::~LogMessage()
{
    std::ostream& text = m_buffer->Stream();
    text << " (" << BaseName(m_file) << ':';
    WriteDecimal(text, m_line);
    text << ") (threadID:";
    WriteDecimal(text, CurrentThreadId());
    text << ')';

    zr::LogQueueHolder::GetInstance()->Log(m_level, m_buffer->Finish());

    if (m_level == zr::kLogFatal) {
        std::abort();
    }
    if (m_ownsBuffer) {
        delete m_buffer;
    } else {
        m_buffer->Trim();
        t_bufferBusy = false;
    }
}

std::ostream& LogMessage::Stream()
{
    return m_buffer->Stream();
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
