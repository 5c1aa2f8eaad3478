#pragma once

// Buffered text output to a file descriptor for code that runs inside a signal handler:
// no allocation, no locks, only write(2). One writer per thread at a time.

#include <cstddef>
#include <cstdint>

namespace crashdump {

class SignalSafeWriter final
{
public:
    explicit SignalSafeWriter(int fd) : m_fd(fd) {}
    SignalSafeWriter(const SignalSafeWriter&) = delete;
    SignalSafeWriter& operator=(const SignalSafeWriter&) = delete;
    ~SignalSafeWriter() { Flush(); }

    SignalSafeWriter& Text(const char* text);
    SignalSafeWriter& Bytes(const char* data, std::size_t size);
    SignalSafeWriter& Decimal(std::int64_t value);
    // "0x" and 16 lower-case hexadecimal digits.
    SignalSafeWriter& Hex(std::uint64_t value);
    // Copies what is left of fd to the output.
    SignalSafeWriter& CopyFrom(int fd);

    // False once any write failed.
    bool Flush();
    [[nodiscard]] bool Ok() const { return m_ok; }

private:
    int m_fd;
    bool m_ok = true;
    std::size_t m_used = 0;
    char m_buffer[4096];
};

} // namespace crashdump
