#pragma once

#include "model/proto_writer.h"

#include "kvex_pack_comm.pb.h"

#include <functional>
#include <memory>
#include <vector>

namespace zrtest {

// Keeps every packet a logic object writes and answers with a chosen result. Test thread only.
class FakeProtoWriter final : public zr::ProtoWriter {
public:
    bool WriteProtocol(std::shared_ptr<pb::KVEXPacket> packet) override
    {
        if (onWrite) {
            onWrite(*packet);
        }
        packets.push_back(std::move(packet));
        return result;
    }

    std::vector<std::shared_ptr<pb::KVEXPacket>> packets;
    bool result = true;
    // Called before the packet is kept.
    std::function<void(const pb::KVEXPacket&)> onWrite;
};

} // namespace zrtest
