#pragma once

#include <cstdint>
#include <string>

namespace zr_gen {

// Messages of a session read up to msgId on another device of the user. Plain data.
struct MsgReadInfo {
    std::string sessionId;
    // The server's 64-bit message id as the nearest double.
    double msgId = 0;
    // The server's read time, as sent.
    int64_t readTime = 0;
};

} // namespace zr_gen
