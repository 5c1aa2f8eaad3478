#pragma once

#include <string>

namespace zr_gen {

// Any thread.
class GuidGen {
public:
    virtual ~GuidGen() = default;
    // A new random identifier (packet ids and the like).
    virtual std::string CreateGuid() = 0;
};

} // namespace zr_gen
