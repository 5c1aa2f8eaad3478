#pragma once

#include <cstdint>
#include <vector>

namespace zr_gen {

// A notice pushed by the server, of a kind named by dataType. Plain data.
struct NoticeInfo {
    std::vector<uint8_t> content;
    // -1 when the server gave no kind.
    int32_t dataType = -1;
};

} // namespace zr_gen
