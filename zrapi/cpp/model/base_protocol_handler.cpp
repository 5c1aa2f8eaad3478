/*
 * Keeps one handler per command number, a later registration replacing the earlier, and returns
 * false for a null packet, an unknown command or an empty handler.
 */
#include "model/base_protocol_handler.h"

#include "kvex_pack_comm.pb.h"

namespace zr {

void BaseProtocolHandler::RegisterHandler(int32_t commandId, Handler handler)
{
    m_handlers[commandId] = std::move(handler);
}

bool BaseProtocolHandler::HandleProtocol(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    if (!packet) {
        return false;
    }
    const auto it = m_handlers.find(packet->cmd());
    return it != m_handlers.end() && it->second && it->second(packet);
}

} // namespace zr
