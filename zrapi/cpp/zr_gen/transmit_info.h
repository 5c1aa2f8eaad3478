#pragma once

#include <cstdint>
#include <vector>

namespace zr_gen {

// Data the server passes through to the client, of a kind named by dataType. Plain data.
struct TransmitInfo {
    std::vector<uint8_t> content;
    // -1 when the server gave no kind.
    int32_t dataType = -1;
};

} // namespace zr_gen
