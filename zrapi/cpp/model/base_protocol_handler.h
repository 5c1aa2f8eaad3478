#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace pb {
class KVEXPacket;
}

namespace zr {

// The command-id table of an object that handles server packets. The owner fills it in its
// constructor; packets are then offered to HandleProtocol on the main loop.
class BaseProtocolHandler {
public:
    using Handler = std::function<bool(const std::shared_ptr<pb::KVEXPacket>&)>;

    // Replaces any handler registered before under the same id.
    void RegisterHandler(int32_t commandId, Handler handler);
    // The registered handler's result, or false when the packet's command has none.
    bool HandleProtocol(const std::shared_ptr<pb::KVEXPacket>& packet);

private:
    std::map<int32_t, Handler> m_handlers;
};

} // namespace zr
