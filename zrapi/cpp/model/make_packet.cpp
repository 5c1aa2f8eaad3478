/*
 * Builds packet envelopes from a command id and a packet id; an answer starts as a new packet and
 * then takes over its request's id.
 */
#include "model/make_packet.h"

#include "core/log_message.h"
#include "core/platform_holder.h"
#include "zr_gen/guid_gen.h"
#include "zr_gen/platform_api.h"

#include "kvex_pack_comm.pb.h"

namespace zr {

std::shared_ptr<pb::KVEXPacket> MakePacket(int32_t commandId)
{
    auto packet = std::make_shared<pb::KVEXPacket>();
    packet->set_cmd(commandId);
    const auto platform = PlatformHolder::GetInstance()->GetPlatform();
    const auto guids = platform ? platform->GetGuidGen() : nullptr;
    if (guids) {
        packet->set_packet_id(guids->CreateGuid());
    } else {
        ZLOG_ERROR << "no GUID generator: packet " << commandId << " has no packet id";
    }
    return packet;
}

std::shared_ptr<pb::KVEXPacket> MakeAnswerPacket(int32_t commandId, const pb::KVEXPacket& request)
{
    auto packet = MakePacket(commandId);
    // Overwrites the id that MakePacket may have set, so the answer carries the request's id even
    // when there was no GUID generator.
    packet->set_packet_id(request.packet_id());
    return packet;
}

} // namespace zr
