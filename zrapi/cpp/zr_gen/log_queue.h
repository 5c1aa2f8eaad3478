#pragma once

#include <cstdint>
#include <string>

namespace zr_gen {

// The host's log sink. Log never waits for the disk. Any thread.
class LogQueue {
public:
    virtual ~LogQueue() = default;
    // level: 1 debug, 0 info, -1 warning, -2 error, -3 fatal; text is UTF-8.
    virtual void Log(int32_t level, const std::string& text) = 0;
    virtual std::string GetLogFilePath() = 0;
    // Lets the writer drain what is queued and end.
    virtual void Stop() = 0;
};

} // namespace zr_gen
