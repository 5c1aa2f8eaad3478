#pragma once

#include <cstdint>
#include <memory>

namespace pb {
class KVEXPacket;
}

namespace zr {

// A new envelope for the command id with a fresh packet id from the platform's GUID generator.
// The platform is set before any packet is made; without one the packet id stays empty and an
// error is logged. Any thread.
std::shared_ptr<pb::KVEXPacket> MakePacket(int32_t commandId);

// The answer to a server request: MakePacket(commandId) carrying the request's packet id, so the
// server can match it. The caller adds the payload. Any thread.
std::shared_ptr<pb::KVEXPacket> MakeAnswerPacket(int32_t commandId, const pb::KVEXPacket& request);

} // namespace zr
