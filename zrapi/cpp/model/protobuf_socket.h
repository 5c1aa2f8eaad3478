#pragma once

#include "core/i_async_socket.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace pb {
class KVEXPacket;
}

namespace zr {

class ProtobufSocket;

// The user of a packet connection. Each call names the socket, so a user that replaced its socket
// can ignore an old one. Called on the thread the transport reports on: the main loop for the
// TLS socket; for the WebSocket OnPacket comes on its loop thread, the rest on the main loop.
class ProtobufSocketDelegate {
public:
    virtual ~ProtobufSocketDelegate() = default;
    virtual void OnConnected(ProtobufSocket* socket) = 0;
    virtual void OnConnectionFailure(ProtobufSocket* socket) = 0;
    // The transport broke, or the peer sent something that is not a packet frame.
    virtual void OnDisconnected(ProtobufSocket* socket) = 0;
    virtual void OnPacket(ProtobufSocket* socket, const std::shared_ptr<pb::KVEXPacket>& packet) = 0;
};

// Turns a byte transport (the TLS socket or the WebSocket) into a stream of packets: each packet
// goes out as one frame (PacketCodec), and arriving frames are read, checked, inflated and parsed.
// A frame that breaks the rules (wrong first byte, a body over 16 MiB announced or inflated, a
// body that does not inflate or parse) ends the connection with an error log and OnDisconnected.
// One object serves one connection: once aborted it stays aborted. Owned by a shared pointer.
// Connect, SendProtocol and Disconnect are called by the logic, normally on the main loop.
class ProtobufSocket final : public std::enable_shared_from_this<ProtobufSocket>,
                             public AsyncSocketDelegate<IAsyncSocket> {
public:
    explicit ProtobufSocket(std::shared_ptr<IAsyncSocket> transport);
    ~ProtobufSocket() override;

    ProtobufSocket(const ProtobufSocket&) = delete;
    ProtobufSocket& operator=(const ProtobufSocket&) = delete;

    // False when the socket was aborted; otherwise asks the transport to connect and returns true.
    bool Connect(const std::shared_ptr<IConnectInfo>& info, std::shared_ptr<ProtobufSocketDelegate> delegate);
    // True when the frame was handed to the transport. An empty packet is never sent.
    bool SendProtocol(std::shared_ptr<pb::KVEXPacket> packet);
    // Aborts the socket and closes the transport; the delegate is not told.
    void Disconnect();
    [[nodiscard]] bool IsConnected();
    // The address and port the transport reported on connection (the peer's IP for the TLS socket).
    [[nodiscard]] std::string GetHost() const { return m_host; }
    [[nodiscard]] uint16_t GetPort() const { return m_port; }
    // The connection failed because the server's certificate was refused.
    [[nodiscard]] bool CertificateRefused() const { return m_certificateRefused.load(); }

    void OnSocketConnected(IAsyncSocket* socket, const std::string& address, uint16_t port) override;
    void OnSocketConnectionFailure(IAsyncSocket* socket, const std::string& host, uint16_t port,
                                   const std::error_code& error) override;
    void OnSocketDisconnected(IAsyncSocket* socket, const std::error_code& error) override;
    void OnSocketDataArrived(IAsyncSocket* socket, const std::string& data) override;

private:
    bool _IsOwnTransport(IAsyncSocket* socket) const;
    void _RequestHeader();
    void _HandleBody(const char* data, std::size_t size);
    void _AbortConnection();
    // Tells the delegate of an abort; on the main loop for a WebSocket.
    void _ReportAbort();
    void _ResetReadState();

    const std::shared_ptr<IAsyncSocket> m_transport;
    // The transport's side interfaces; the reader is null for the WebSocket.
    IAsyncSocketRead* const m_reader;
    IAsyncSocketWrite* const m_writer;
    std::weak_ptr<ProtobufSocketDelegate> m_delegate;
    // Read state, touched only on the transport's delivery thread.
    bool m_zipped = false;
    bool m_headerRead = false;
    std::string m_host;
    uint16_t m_port = 0;
    // Set by Disconnect, a connection failure, a disconnection and a framing error; never cleared.
    std::atomic<bool> m_aborted{false};
    std::atomic<bool> m_certificateRefused{false};
};

} // namespace zr
