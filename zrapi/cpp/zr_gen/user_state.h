#pragma once

#include <cstdint>

namespace zr_gen {

// One user's presence as the server sends it; the core library does not interpret state.
// Plain data, passed in vectors by value.
struct UserState {
    int64_t gid = 0;
    int32_t state = 0;
};

} // namespace zr_gen
