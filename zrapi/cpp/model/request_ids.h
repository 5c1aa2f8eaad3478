#pragma once

#include <cstdint>
#include <string>

// Identifiers and the client version that the HTTP clients put into their requests. Any thread.
namespace zr {

// A new random (version 4) UUID, lower-case, braced: 38 characters.
[[nodiscard]] std::string NewBracedUuid();
// A GUID from the platform's generator; NewBracedUuid when the platform has none.
[[nodiscard]] std::string NewPlatformGuid();
// The platform's client version code (the version without dots), 0 without a platform.
[[nodiscard]] int32_t PlatformClientVersion();
// The platform's CA bundle path, empty without a platform.
[[nodiscard]] std::string PlatformCaBundlePath();
// Seconds since 1970.
[[nodiscard]] int64_t NowSeconds();

} // namespace zr
