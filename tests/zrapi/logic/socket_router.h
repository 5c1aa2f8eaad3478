#pragma once

#include "model/base_protocol_handler.h"
#include "model/proto_writer.h"
#include "model/protobuf_socket.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zrtest {

// Stands in for the login logic and the facade's packet dispatch: owns one packet socket at a
// time, writes for the logic objects while it is connected, and offers each arriving packet to
// the handlers in order until one takes it, keeping the packets nobody took. Events of a socket
// it replaced are ignored. Main loop (the test thread).
class SocketRouter final : public std::enable_shared_from_this<SocketRouter>,
                           public zr::ProtoWriter,
                           public zr::ProtobufSocketDelegate {
public:
    // Drops any earlier connection and starts a new one over TLS.
    void Connect(const std::string& host, uint16_t port, const std::string& caFile);
    void Disconnect();

    // False while there is no connection.
    bool WriteProtocol(std::shared_ptr<pb::KVEXPacket> packet) override;

    void OnConnected(zr::ProtobufSocket* socket) override;
    void OnConnectionFailure(zr::ProtobufSocket* socket) override;
    void OnDisconnected(zr::ProtobufSocket* socket) override;
    void OnPacket(zr::ProtobufSocket* socket, const std::shared_ptr<pb::KVEXPacket>& packet) override;

    [[nodiscard]] bool HasUnhandled(int32_t cmd) const;

    std::vector<std::shared_ptr<zr::BaseProtocolHandler>> handlers;
    int connected = 0;
    int failed = 0;
    int disconnected = 0;
    std::vector<std::shared_ptr<pb::KVEXPacket>> unhandled;

private:
    std::shared_ptr<zr::ProtobufSocket> m_socket;
};

} // namespace zrtest
