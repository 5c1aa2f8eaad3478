/*
 * Text, numbers and copied file contents all go through Bytes, which gathers them in m_buffer and
 * calls Flush when it is full. Output reaches the descriptor only then, on an explicit Flush or in
 * the destructor. The first failed write clears m_ok for good, and what is added afterwards is
 * discarded.
 */
#include "signal_safe_writer.h"

#include <unistd.h>

#include <cerrno>

namespace crashdump {

SignalSafeWriter& SignalSafeWriter::Text(const char* text)
{
    std::size_t size = 0;
    while (text[size] != '\0') {
        ++size;
    }
    return Bytes(text, size);
}

SignalSafeWriter& SignalSafeWriter::Bytes(const char* data, std::size_t size)
{
    while (size > 0) {
        if (m_used == sizeof(m_buffer) && !Flush()) {
            return *this;
        }
        std::size_t chunk = sizeof(m_buffer) - m_used;
        if (chunk > size) {
            chunk = size;
        }
        for (std::size_t i = 0; i < chunk; ++i) {
            m_buffer[m_used + i] = data[i];
        }
        m_used += chunk;
        data += chunk;
        size -= chunk;
    }
    return *this;
}

SignalSafeWriter& SignalSafeWriter::Decimal(std::int64_t value)
{
    char digits[24];
    std::size_t pos = sizeof(digits);
    const bool negative = value < 0;
    // Negating as unsigned keeps the lowest value defined: the magnitude of INT64_MIN,
    // 9223372036854775808, does not fit std::int64_t.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        digits[--pos] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) {
        digits[--pos] = '-';
    }
    return Bytes(digits + pos, sizeof(digits) - pos);
}

SignalSafeWriter& SignalSafeWriter::Hex(std::uint64_t value)
{
    static const char kDigits[] = "0123456789abcdef";
    char text[18] = {'0', 'x'};
    for (int i = 17; i >= 2; --i) {
        text[i] = kDigits[value & 0xf];
        value >>= 4;
    }
    return Bytes(text, sizeof(text));
}

SignalSafeWriter& SignalSafeWriter::CopyFrom(int fd)
{
    char chunk[1024];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // End of file and a read error both end the copy; neither touches m_ok, which tracks
        // writes only.
        if (got <= 0) {
            break;
        }
        Bytes(chunk, static_cast<std::size_t>(got));
    }
    return *this;
}

bool SignalSafeWriter::Flush()
{
    std::size_t done = 0;
    while (m_ok && done < m_used) {
        const ssize_t wrote = ::write(m_fd, m_buffer + done, m_used - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            m_ok = false;
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
    // Emptied after a failure too, so the unsent bytes are dropped and Bytes has room again.
    m_used = 0;
    return m_ok;
}

} // namespace crashdump
