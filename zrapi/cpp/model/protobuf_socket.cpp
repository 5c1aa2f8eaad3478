/*
 * Sends packets as frames and cuts what a byte transport delivers back into packets. On a stream
 * each packet takes two deliveries: _RequestHeader asks for the header, OnSocketDataArrived keeps
 * what it says in m_zipped and m_headerRead and asks for the body, and _HandleBody parses that,
 * hands the packet to the delegate and asks for the next header. On a WebSocket one message holds
 * both parts, so a single call does it all. m_aborted is a one-way switch: Connect, SendProtocol,
 * new header requests and arriving data stop at it.
 */
#include "model/protobuf_socket.h"

#include "core/async_web_socket.h"
#include "core/log_message.h"
#include "core/tls_client_config.h"
#include "core/task.h"
#include "model/packet_codec.h"
#include "model/protocol_names.h"

#include "kvex_pack_comm.pb.h"

namespace zr {

namespace {

// "host:port" of a connect info, for log lines.
std::string Endpoint(const std::shared_ptr<IConnectInfo>& info)
{
    if (const auto socketInfo = std::dynamic_pointer_cast<SocketConnectInfo>(info)) {
        return socketInfo->host + ":" + std::to_string(socketInfo->port);
    }
    if (const auto webInfo = std::dynamic_pointer_cast<WebSocketConnectInfo>(info)) {
        return webInfo->host + ":" + std::to_string(webInfo->port);
    }
    return ":0";
}

} // namespace

// m_transport is declared ahead of the two raw pointers and so is initialized first; they are
// taken from it, not from the moved-out parameter. It is const and shared, which keeps them valid
// as long as this object lives.
ProtobufSocket::ProtobufSocket(std::shared_ptr<IAsyncSocket> transport)
    : m_transport(std::move(transport)),
      m_reader(dynamic_cast<IAsyncSocketRead*>(m_transport.get())),
      m_writer(dynamic_cast<IAsyncSocketWrite*>(m_transport.get()))
{
}

ProtobufSocket::~ProtobufSocket()
{
    // Disconnect must stay free of shared_from_this, which throws once the last shared pointer is
    // gone.
    Disconnect();
}

bool ProtobufSocket::Connect(const std::shared_ptr<IConnectInfo>& info, std::shared_ptr<ProtobufSocketDelegate> delegate)
{
    if (m_aborted.load()) {
        ZLOG_ERROR << "failed to connect " << Endpoint(info) << " since ProtobufSocket:" << this << " was aborted";
        return false;
    }
    // Set before the transport starts, as its events are passed on through this pointer. It is
    // weak: the caller has to keep the delegate alive, or the events go nowhere.
    m_delegate = delegate;
    m_transport->Connect(info, shared_from_this());
    return true;
}

bool ProtobufSocket::SendProtocol(std::shared_ptr<pb::KVEXPacket> packet)
{
    if (!packet) {
        return false;
    }
    if (m_aborted.load()) {
        ZLOG_ERROR << "failed to send protocol:" << ProtocolName(packet->cmd()) << " since ProtobufSocket:" << this
                   << " was aborted";
        return false;
    }
    std::string frame;
    const auto error = PacketCodec::EncodeFrame(*packet, &frame);
    if (error == PacketCodec::Error::kEmptyPacket) {
        return false;
    }
    if (error != PacketCodec::Error::kNone) {
        ZLOG_ERROR << PacketCodec::ErrorText(error);
        return false;
    }
    return m_writer && m_transport->IsConnected() && m_writer->AsyncWrite(frame);
}

void ProtobufSocket::Disconnect()
{
    // The read state belongs to the delivery thread; once aborted nothing reads it again.
    m_aborted.store(true);
    m_transport->Disconnect();
}

bool ProtobufSocket::IsConnected()
{
    return m_transport->IsConnected();
}

bool ProtobufSocket::_IsOwnTransport(IAsyncSocket* socket) const
{
    if (socket != m_transport.get()) {
        ZLOG_ERROR << "should never happend to here";
        return false;
    }
    return true;
}

void ProtobufSocket::OnSocketConnected(IAsyncSocket* socket, const std::string& address, uint16_t port)
{
    if (!_IsOwnTransport(socket)) {
        return;
    }
    ZLOG_INFO << "ProtobufSocket:" << this << " was connected to " << address << ":" << port;
    m_host = address;
    m_port = port;
    if (const auto delegate = m_delegate.lock()) {
        delegate->OnConnected(this);
    }
    // The delegate may have called Disconnect inside OnConnected; _RequestHeader then sees
    // m_aborted and reads nothing.
    _RequestHeader();
}

void ProtobufSocket::OnSocketConnectionFailure(IAsyncSocket* socket, const std::string& host, uint16_t port,
                                               const std::error_code& error)
{
    if (!_IsOwnTransport(socket)) {
        return;
    }
    ZLOG_ERROR << "ProtobufSocket:" << this << " failed to connect " << host << ":" << port << ", Error:"
               << error.value() << "," << error.message() << ", Category:" << error.category().name() << ","
               << error.message();
    _ResetReadState();
    // Both flags are set ahead of the callback: the delegate can ask CertificateRefused in it, and
    // a new attempt needs a new ProtobufSocket, since Connect on this one now returns false.
    m_certificateRefused.store(TlsClientConfig::IsCertificateRefusal(error));
    m_aborted.store(true);
    if (const auto delegate = m_delegate.lock()) {
        delegate->OnConnectionFailure(this);
    }
}

void ProtobufSocket::OnSocketDisconnected(IAsyncSocket* socket, const std::error_code& error)
{
    if (!_IsOwnTransport(socket)) {
        return;
    }
    ZLOG_INFO << "ProtobufSocket:" << this << " was disconnected " << ", Error:" << error.value() << ","
              << error.message() << ", Category:" << error.category().name() << "," << error.message();
    _ResetReadState();
    m_aborted.store(true);
    if (const auto delegate = m_delegate.lock()) {
        delegate->OnDisconnected(this);
    }
}

void ProtobufSocket::OnSocketDataArrived(IAsyncSocket* socket, const std::string& data)
{
    if (!_IsOwnTransport(socket) || m_aborted.load()) {
        return;
    }
    const bool stream = !m_transport->IsWebSocket();
    // A stream delivery is taken as a body when a header came before it. For example, the header
    // 03 00 00 01 2C 01 announces 0x12C = 300 bytes, zipped; 300 bytes are asked for, and the next
    // delivery goes to _HandleBody.
    if (stream && m_headerRead) {
        _HandleBody(data.data(), data.size());
        return;
    }

    PacketCodec::Header header;
    const auto error = PacketCodec::ParseHeader(data.data(), data.size(), &header);
    if (error != PacketCodec::Error::kNone) {
        if (error == PacketCodec::Error::kBodyTooLarge) {
            ZLOG_ERROR << "frame body length " << header.bodyLength << " is over the limit of " << kMaxFrameBodySize
                       << " bytes, socket will be disconnected";
        } else {
            ZLOG_ERROR << PacketCodec::ErrorText(error) << ", socket will be disconnected";
        }
        _AbortConnection();
        return;
    }
    // Kept in members because a stream's body comes in a later call; both have to be set before
    // AsyncRead asks for it.
    m_zipped = header.zipped;
    m_headerRead = true;
    // ParseHeader has turned away messages shorter than a header, so the subtraction below cannot
    // wrap around.
    if (!stream) {
        // A WebSocket message is one whole frame: the body is everything after the header.
        _HandleBody(data.data() + kFrameHeaderSize, data.size() - kFrameHeaderSize);
    } else if (header.bodyLength == 0) {
        // The transport cannot read 0 bytes; an empty body is handled at once.
        _HandleBody(data.data(), 0);
    } else {
        m_reader->AsyncRead(header.bodyLength);
    }
}

void ProtobufSocket::_HandleBody(const char* data, std::size_t size)
{
    // A new object for each frame, so a delegate may keep the packet after OnPacket returns, as
    // QrLogic does when it posts it to the main loop.
    auto packet = std::make_shared<pb::KVEXPacket>();
    const auto error = PacketCodec::DecodeBody(data, size, m_zipped, packet.get());
    if (error != PacketCodec::Error::kNone) {
        ZLOG_ERROR << "failed to parse packet, zip flag:" << (m_zipped ? 1 : 0) << " (" << PacketCodec::ErrorText(error)
                   << "), socket will be disconnected";
        _AbortConnection();
        return;
    }
    // The delegate may drop its own reference to this socket while it handles the packet.
    const auto self = shared_from_this();
    if (const auto delegate = m_delegate.lock()) {
        delegate->OnPacket(this, packet);
    }
    // Without this, the next header on a stream would be taken for a body.
    m_headerRead = false;
    _RequestHeader();
}

void ProtobufSocket::_RequestHeader()
{
    // The next header is asked for only now, so a packet is handled before the next one is read.
    if (m_reader && !m_aborted.load()) {
        m_reader->AsyncRead(kFrameHeaderSize);
    }
}

void ProtobufSocket::_AbortConnection()
{
    ZLOG_ERROR << "ProtobufSocket:" << this
               << " was aborted since failed to parse received data(incorrect protocol data)";
    m_aborted.store(true);
    m_transport->Disconnect();
    _ResetReadState();
    // A WebSocket delivers on its loop thread: the abort is reported on the main loop, as its close is.
    if (m_transport->IsWebSocket()) {
        // The task owns a reference, so the socket still exists when the report runs, even if its
        // user has let it go.
        RunOnMainLoop([self = shared_from_this()] { self->_ReportAbort(); });
    } else {
        _ReportAbort();
    }
}

void ProtobufSocket::_ReportAbort()
{
    if (const auto delegate = m_delegate.lock()) {
        delegate->OnDisconnected(this);
    }
}

void ProtobufSocket::_ResetReadState()
{
    m_zipped = false;
    m_headerRead = false;
}

} // namespace zr
