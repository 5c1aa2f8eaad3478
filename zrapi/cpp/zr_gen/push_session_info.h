#pragma once

#include <cstdint>
#include <string>

namespace zr_gen {

// A session whose data changed on the server. Plain data, copied across threads.
struct PushSessionInfo {
    std::string sessionId;
    // The server's unsigned session version, bit for bit.
    int32_t sessionVer = 0;
};

} // namespace zr_gen
