/*
 * Passes packets between the one current socket and the logic objects, using the raw pointer
 * handed to each delegate call to tell that socket from a replaced one. Connect stores m_socket
 * before starting it, so its callbacks already match. A failure or disconnect of that socket
 * clears the pointer, and from then on WriteProtocol returns false.
 */
#include "socket_router.h"

#include "core/async_socket.h"

#include "kvex_pack_comm.pb.h"

#include <algorithm>

namespace zrtest {

void SocketRouter::Connect(const std::string& host, uint16_t port, const std::string& caFile)
{
    Disconnect();
    m_socket = std::make_shared<zr::ProtobufSocket>(std::make_shared<zr::AsyncSocket>(caFile));
    m_socket->Connect(std::make_shared<zr::SocketConnectInfo>(host, port), shared_from_this());
}

void SocketRouter::Disconnect()
{
    if (m_socket) {
        m_socket->Disconnect();
        m_socket.reset();
    }
}

bool SocketRouter::WriteProtocol(std::shared_ptr<pb::KVEXPacket> packet)
{
    return m_socket && m_socket->SendProtocol(std::move(packet));
}

void SocketRouter::OnConnected(zr::ProtobufSocket* socket)
{
    // The comparison adds 1 for the current socket and 0 for a replaced one.
    connected += socket == m_socket.get();
}

void SocketRouter::OnConnectionFailure(zr::ProtobufSocket* socket)
{
    if (socket == m_socket.get()) {
        ++failed;
        m_socket.reset();
    }
}

void SocketRouter::OnDisconnected(zr::ProtobufSocket* socket)
{
    if (socket == m_socket.get()) {
        ++disconnected;
        m_socket.reset();
    }
}

void SocketRouter::OnPacket(zr::ProtobufSocket* socket, const std::shared_ptr<pb::KVEXPacket>& packet)
{
    if (socket != m_socket.get()) {
        return;
    }
    // any_of stops at the first handler that returns true, so later handlers never see a packet
    // already taken.
    const auto taken = std::any_of(handlers.begin(), handlers.end(),
                                   [&](const auto& handler) { return handler->HandleProtocol(packet); });
    if (!taken) {
        unhandled.push_back(packet);
    }
}

bool SocketRouter::HasUnhandled(int32_t cmd) const
{
    return std::any_of(unhandled.begin(), unhandled.end(), [cmd](const auto& packet) { return packet->cmd() == cmd; });
}

} // namespace zrtest
