// Feeds arbitrary bytes to the packet framing, as a byte stream or as WebSocket messages, and to
// the envelope parser. Every packet that comes out must survive framing and parsing again
// unchanged; anything else (a crash, a leak, an out-of-bounds access) is a finding.
#include "fake_transports.h"

#include "model/packet_codec.h"
#include "model/protobuf_socket.h"

#include "kvex_pack_comm.pb.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

void CheckRoundTrip(const pb::KVEXPacket& packet)
{
    std::string frame;
    const auto error = zr::PacketCodec::EncodeFrame(packet, &frame);
    if (error == zr::PacketCodec::Error::kEmptyPacket) {
        return;
    }
    zr::PacketCodec::Header header;
    pb::KVEXPacket again;
    if (error != zr::PacketCodec::Error::kNone
        || zr::PacketCodec::ParseHeader(frame.data(), frame.size(), &header) != zr::PacketCodec::Error::kNone
        || zr::PacketCodec::DecodeBody(frame.data() + zr::kFrameHeaderSize, header.bodyLength, header.zipped,
                                       &again)
               != zr::PacketCodec::Error::kNone
        || again.SerializeAsString() != packet.SerializeAsString()) {
        std::abort();
    }
}

class CheckingDelegate final : public zr::ProtobufSocketDelegate {
public:
    void OnConnected(zr::ProtobufSocket*) override {}
    void OnConnectionFailure(zr::ProtobufSocket*) override {}
    void OnDisconnected(zr::ProtobufSocket*) override {}
    void OnPacket(zr::ProtobufSocket*, const std::shared_ptr<pb::KVEXPacket>& packet) override
    {
        CheckRoundTrip(*packet);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto delegate = std::make_shared<CheckingDelegate>();

    if (data[0] & 1) {
        // WebSocket: messages, each preceded by its length in one byte.
        auto transport = std::make_shared<zrtest::FakeTransport>(true);
        auto socket = std::make_shared<zr::ProtobufSocket>(transport);
        socket->Connect(std::make_shared<zr::SocketConnectInfo>("fuzz", 1), delegate);
        transport->ReportConnected();
        for (std::size_t at = 0; at < input.size();) {
            const std::size_t length = static_cast<uint8_t>(input[at++]);
            transport->Deliver(input.substr(at, length));
            at += length;
        }
    } else {
        // A byte stream, in pieces whose sizes the second byte chooses.
        auto transport = std::make_shared<zrtest::FakeStreamTransport>();
        auto socket = std::make_shared<zr::ProtobufSocket>(transport);
        socket->Connect(std::make_shared<zr::SocketConnectInfo>("fuzz", 1), delegate);
        transport->ReportConnected();
        const std::size_t piece = 1 + (data[0] >> 1);
        for (std::size_t at = 0; at < input.size(); at += piece) {
            transport->Feed(input.substr(at, piece));
        }
    }

    pb::KVEXPacket envelope;
    if (envelope.ParseFromString(input)) {
        CheckRoundTrip(envelope);
    }
    return 0;
}
