#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace pb {
class KVEXPacket;
}

namespace zr {

class BaseProtocolHandler;

// The events of one QR-code login channel, as the facade binds them for a generation.
struct QrLogicEvents {
    std::function<void(const std::shared_ptr<pb::KVEXPacket>& packet)> onProtocol;
    std::function<void()> onConnected;
    std::function<void(int32_t code, const std::string& message)> onConnectFailed;
    std::function<void()> onDisConnected;
    std::function<void(int32_t buin, int64_t gid, const std::string& name, int32_t gender)> onScan;
    std::function<void(int32_t action)> onConfirm;
};

// What the facade uses of the QR-code login channel (zr::QrLogic). Tests put a fake in its place.
// Thread rules as zr::QrLogic's.
class QrLogicPort {
public:
    virtual ~QrLogicPort() = default;

    virtual void Bind(QrLogicEvents events) = 0;
    // Disconnects and empties the events.
    virtual void Shutdown() = 0;
    [[nodiscard]] virtual std::shared_ptr<BaseProtocolHandler> Handler() = 0;
    virtual void Connect() = 0;
};

} // namespace zr
