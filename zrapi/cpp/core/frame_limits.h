#pragma once

#include <cstddef>
#include <cstdint>

namespace zr {

// Size of the packet header: 0x03, the body length (4 bytes, big-endian), the zip flag.
constexpr std::size_t kFrameHeaderSize = 6;
// The largest body a frame may announce, and the largest packet a compressed body may inflate
// to. No packet of the protocol comes near it; a larger frame is a broken or hostile peer.
constexpr uint32_t kMaxFrameBodySize = 16 * 1024 * 1024;
constexpr std::size_t kMaxPacketSize = 16 * 1024 * 1024;

} // namespace zr
