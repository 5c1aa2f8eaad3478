#pragma once

#include <cstdint>
#include <string>

namespace zr_gen {

// A new message in a session, pushed by the server. Plain data, copied across threads.
struct PushMsgInfo {
    std::string sessionId;
    // The server's unsigned session version, bit for bit.
    int32_t sessionVer = 0;
    // The server's 64-bit message id as the nearest double, the form the message stores key on;
    // ids above 2^53 lose their low bits.
    double msgId = 0;
};

} // namespace zr_gen
