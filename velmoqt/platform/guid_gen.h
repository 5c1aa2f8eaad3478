#pragma once

#include "zr_gen/guid_gen.h"

// Any thread.
class CGuidGen final : public zr_gen::GuidGen {
public:
    // A random UUID in braces, lower case: 38 characters.
    std::string CreateGuid() override;
};
