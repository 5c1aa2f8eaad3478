/*
 * Drives ProtobufSocket over fake transports that the tests feed by hand, and checks the bytes it
 * writes, the packets it hands to its delegate and how it ends a connection. A frame is a six-byte
 * header followed by a body that may be compressed. On a stream transport the socket asks for the
 * header, then for as many bytes as the header announces; on a message transport each message is
 * one frame. Most tests build a connected Harness, deliver bytes and then compare the delegate's
 * counts, the transport's pending reads and the captured log.
 */
#include "fake_transports.h"
#include "recording_delegates.h"
#include "test_platform.h"

#include "model/packet_codec.h"
#include "model/protobuf_socket.h"

#include "kvex_client_login.pb.h"
#include "kvex_client_push.pb.h"
#include "kvex_pack_comm.pb.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using zrtest::FakeStreamTransport;
using zrtest::FakeTransport;
using zrtest::RecordingPacketDelegate;

// Builds the start byte, the length with its highest byte first, and the flag. A length of 700
// (0x2BC) with flag 1 gives 03 00 00 02 BC 01. The start byte is a parameter so that a test can
// send a wrong one.
std::string Header(uint32_t length, uint8_t flag, uint8_t start = 0x03)
{
    return std::string{char(start), char(length >> 24), char(length >> 16), char(length >> 8), char(length),
                       char(flag)};
}

std::string Frame(const std::string& body, uint8_t flag)
{
    return Header(uint32_t(body.size()), flag) + body;
}

// windowBits 15 makes a zlib stream, 31 a gzip stream.
std::string Compress(const std::string& data, int windowBits)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The buffer has room for the whole result, so a single deflate call with Z_FINISH can reach
    // the end of the stream. The string is cut to the real size afterwards.
    std::string out(deflateBound(&stream, uLong(data.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Takes a zlib stream, not gzip, of at most 1 MiB when inflated; beyond that uncompress fails and
// so does the expectation.
std::string Inflate(const std::string& data)
{
    std::string out(1 << 20, '\0');
    uLongf size = uLongf(out.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
                         uLong(data.size())),
              Z_OK);
    out.resize(size);
    return out;
}

// A transmit-data packet whose envelope serializes to exactly size bytes.
pb::KVEXPacket PacketOfSize(std::size_t size)
{
    pb::KVEXPacket packet;
    packet.set_cmd(0x10034);
    packet.set_packet_id("{packet}");
    auto* payload = packet.MutableExtension(pb::transmit_data_req);
    payload->set_data_type(0);
    std::string content;
    // Adds one letter at a time until the envelope is large enough. One letter can add two bytes
    // when a length prefix grows, as from 127 to 128, so a size could be stepped over; the
    // expectation below catches that, as well as a size smaller than the bare envelope.
    while (packet.ByteSizeLong() < size) {
        content.push_back(char('a' + content.size() % 26));
        payload->set_content(content);
    }
    EXPECT_EQ(packet.ByteSizeLong(), size);
    return packet;
}

pb::KVEXPacket NewMessage(const std::string& session, int64_t msgId)
{
    pb::KVEXPacket packet;
    packet.set_cmd(0x10030);
    packet.set_packet_id("{new-message-" + std::to_string(msgId) + "}");
    auto* payload = packet.MutableExtension(pb::new_message_req);
    payload->set_session_id(session);
    payload->set_session_ver(7);
    payload->set_msg_id(msgId);
    return packet;
}

// Reads back the length that Header writes, from the four bytes after the start byte. The unsigned
// view keeps bytes from 0x80 up from turning negative.
uint32_t LengthField(const std::string& frame)
{
    const auto* b = reinterpret_cast<const uint8_t*>(frame.data());
    return (uint32_t(b[1]) << 24) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 8) | b[4];
}

// One packet socket on a hand-driven transport, connected.
template <class Transport>
struct Harness {
    // The socket is built from the member, because the parameter has been moved from by then.
    // After this the delegate has had one report, the connection, which the totals in the tests
    // include.
    explicit Harness(std::shared_ptr<Transport> transport_)
        : transport(std::move(transport_)), socket(std::make_shared<zr::ProtobufSocket>(transport))
    {
        EXPECT_TRUE(socket->Connect(std::make_shared<zr::SocketConnectInfo>("server", 4443), delegate));
        transport->ReportConnected();
    }

    // Serializes the received packets again, so that they can be compared with the sent bodies as
    // plain strings.
    std::vector<std::string> ReceivedBodies()
    {
        std::vector<std::string> bodies;
        for (const auto& packet : delegate->Packets()) {
            bodies.push_back(packet->SerializeAsString());
        }
        return bodies;
    }

    // The order matters: transport is declared first because the socket's construction uses it,
    // and socket comes last so that it is released before the transport and the delegate.
    std::shared_ptr<Transport> transport;
    std::shared_ptr<RecordingPacketDelegate> delegate = std::make_shared<RecordingPacketDelegate>();
    std::shared_ptr<zr::ProtobufSocket> socket;
};

class ProtobufSocketTest : public ::testing::Test {
protected:
    // Starts with an empty log, so that Contains cannot match a line left by an earlier test.
    void SetUp() override { zrtest::InstallTestPlatform().Log().Clear(); }
    zrtest::CapturingLogQueue& Log() { return zrtest::InstallTestPlatform().Log(); }
};

TEST_F(ProtobufSocketTest, CompressesExactlyThePacketsOver128Bytes)
{
    for (const std::size_t size : {30u, 127u, 128u, 129u, 4000u}) {
        SCOPED_TRACE(size);
        Harness<FakeStreamTransport> h(std::make_shared<FakeStreamTransport>());
        const pb::KVEXPacket packet = PacketOfSize(size);
        ASSERT_TRUE(h.socket->SendProtocol(std::make_shared<pb::KVEXPacket>(packet)));
        ASSERT_EQ(h.transport->writes.size(), 1u);
        const std::string& frame = h.transport->writes[0];
        // The limit itself is still sent plain: 128 bytes go out unchanged behind flag 0, and 129
        // bytes are compressed.
        if (size <= 128) {
            EXPECT_EQ(frame, Header(uint32_t(size), 0x00) + packet.SerializeAsString());
            continue;
        }
        EXPECT_EQ(frame.substr(0, 1), "\x03");
        EXPECT_EQ(frame[5], '\x01');
        // The length counts the compressed body without the six header bytes, not the size of the
        // packet before compression.
        EXPECT_EQ(LengthField(frame), frame.size() - 6);
        EXPECT_EQ(uint8_t(frame[6]), 0x78) << "a zlib stream";
        EXPECT_EQ(Inflate(frame.substr(6)), packet.SerializeAsString());
    }
}

TEST_F(ProtobufSocketTest, ReadsFramesHoweverTheBytesArrive)
{
    const pb::KVEXPacket small = NewMessage("S1", 5);
    const pb::KVEXPacket large = PacketOfSize(700);
    const std::string smallBody = small.SerializeAsString();
    const std::string largeBody = large.SerializeAsString();
    // A body of zero bytes parses as a packet with no field set, and it must be delivered like the
    // others.
    pb::KVEXPacket empty;

    struct Case {
        const char* name;
        std::string wire;
        std::vector<std::string> bodies;
    };
    const std::vector<Case> cases = {
        {"plain", Frame(smallBody, 0x00), {smallBody}},
        {"zlib", Frame(Compress(largeBody, 15), 0x01), {largeBody}},
        {"gzip", Frame(Compress(largeBody, 31), 0x01), {largeBody}},
        {"flag 2 is plain", Frame(smallBody, 0x02), {smallBody}},
        {"two frames in a row", Frame(smallBody, 0x00) + Frame(Compress(largeBody, 15), 0x01), {smallBody, largeBody}},
        {"empty body, then a packet", Header(0, 0x00) + Frame(smallBody, 0x00), {empty.SerializeAsString(), smallBody}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole, one byte at a time, and cut in two at every position.
        std::vector<std::vector<std::string>> deliveries = {{c.wire}, {}};
        for (char byte : c.wire) {
            deliveries[1].push_back(std::string(1, byte));
        }
        // A wire of n bytes has n - 1 such cuts, which makes n + 1 deliveries with the two above.
        // They cover cuts inside the header, between header and body, and between two frames.
        for (std::size_t cut = 1; cut < c.wire.size(); ++cut) {
            deliveries.push_back({c.wire.substr(0, cut), c.wire.substr(cut)});
        }
        for (const auto& pieces : deliveries) {
            // Each delivery gets a socket of its own, so no half-read frame carries over.
            Harness<FakeStreamTransport> h(std::make_shared<FakeStreamTransport>());
            for (const auto& piece : pieces) {
                h.transport->Feed(piece);
            }
            ASSERT_EQ(h.ReceivedBodies(), c.bodies) << "in " << pieces.size() << " pieces";
            ASSERT_EQ(h.delegate->Snapshot().disconnected, 0);
            // One pending read of six bytes means that the frames were consumed exactly and
            // nothing is left over.
            ASSERT_EQ(h.transport->reads, std::deque<std::size_t>{6}) << "waits for the next header";
        }
    }
}

TEST_F(ProtobufSocketTest, ReadsTheNextHeaderOnlyAfterThePacketWasHandled)
{
    Harness<FakeStreamTransport> h(std::make_shared<FakeStreamTransport>());
    EXPECT_EQ(h.transport->reads, std::deque<std::size_t>{6});
    std::vector<std::size_t> pendingDuringHandler;
    // Notes how many reads are pending while the delegate handles a packet; the socket should have
    // asked for none yet.
    h.delegate->onPacket = [&](zr::ProtobufSocket*, const std::shared_ptr<pb::KVEXPacket>&) {
        pendingDuringHandler.push_back(h.transport->reads.size());
    };
    const std::string body = NewMessage("S", 1).SerializeAsString();
    // The header alone completes the first read, and the socket then asks for exactly the
    // announced body.
    h.transport->Feed(Frame(body, 0x00).substr(0, 6));
    EXPECT_EQ(h.transport->reads, std::deque<std::size_t>{body.size()});
    // Brings the rest of the first frame and the whole second one at once. Even with those bytes
    // at hand, the second header is asked for only after the first handler returns, hence 0 both
    // times.
    h.transport->Feed(body + Frame(body, 0x00));
    EXPECT_EQ(pendingDuringHandler, (std::vector<std::size_t>{0, 0}));
    EXPECT_EQ(h.delegate->Snapshot().packets, 2);
}

// The limit is inclusive: this length leads to a read of that size, while one byte more is among
// the broken frames below.
TEST_F(ProtobufSocketTest, AcceptsAHeaderAnnouncingTheLargestBody)
{
    Harness<FakeStreamTransport> h(std::make_shared<FakeStreamTransport>());
    h.transport->Feed(Header(zr::kMaxFrameBodySize, 0x00));
    EXPECT_EQ(h.transport->reads, std::deque<std::size_t>{zr::kMaxFrameBodySize});
    EXPECT_EQ(h.delegate->Snapshot().disconnected, 0);
}

// Frames a hostile or broken peer may send. Each ends the connection, on either transport.
struct BrokenFrame {
    const char* name;
    std::string wire;
    // Only a part of the log line, looked up with Contains.
    const char* logText;
};

std::vector<BrokenFrame> BrokenFrames()
{
    const std::string body = NewMessage("S", 1).SerializeAsString();
    const std::string zlibBody = Compress(PacketOfSize(700).SerializeAsString(), 15);
    // 17 MiB of zeros deflate to a few kilobytes.
    const std::string bomb = Compress(std::string(17 * 1024 * 1024, '\0'), 15);
    // The cases fail at different stages: the first three on the header alone, the others once the
    // body is there. The four 0xFF bytes cannot be a packet, as each says that the field tag goes
    // on. The last body is small when compressed, so it passes the header's length check and is
    // stopped only while inflating.
    return {
        {"first byte not 0x03", Header(uint32_t(body.size()), 0, 0x02) + body, "first byte of header is not SOH"},
        {"length 0xFFFFFFFF", Header(0xFFFFFFFFu, 0x00), "frame body length 4294967295 is over the limit"},
        {"length one over the limit", Header(zr::kMaxFrameBodySize + 1, 0x01), "is over the limit"},
        {"zip flag on a plain body", Frame(body, 0x01), "failed to parse packet, zip flag:1"},
        {"cut-off zlib stream", Frame(zlibBody.substr(0, zlibBody.size() / 2), 0x01), "does not inflate"},
        {"plain bytes that are no packet", Frame("\xff\xff\xff\xff", 0x00), "failed to parse packet, zip flag:0"},
        {"inflates beyond 16 MiB", Frame(bomb, 0x01), "packet is over the limit"},
    };
}

TEST_F(ProtobufSocketTest, BrokenFramesEndTheStreamConnection)
{
    const std::string good = Frame(NewMessage("S", 2).SerializeAsString(), 0x00);
    for (const auto& broken : BrokenFrames()) {
        SCOPED_TRACE(broken.name);
        Log().Clear();
        Harness<FakeStreamTransport> h(std::make_shared<FakeStreamTransport>());
        h.transport->Feed(broken.wire);
        // Remembered instead of compared with a fixed value, since the cases stop at different
        // points of a frame.
        const auto readsAfterAbort = h.transport->reads;
        // A transport that went on delivering is ignored.
        h.transport->Deliver(good.substr(0, 6));
        // A header that was still processed would have added a read for its body.
        EXPECT_EQ(h.transport->reads, readsAfterAbort);

        const auto counts = h.delegate->Snapshot();
        EXPECT_EQ(counts.disconnected, 1);
        EXPECT_EQ(counts.packets, 0);
        EXPECT_EQ(h.transport->disconnects, 1);
        EXPECT_TRUE(Log().Contains(broken.logText));
        // The log gets two lines for a broken frame: the cause, which differs by case, and this
        // one, which is the same for them all.
        EXPECT_TRUE(Log().Contains("was aborted since failed to parse received data(incorrect protocol data)"));
        // The abort is final, so a valid packet is refused too.
        EXPECT_FALSE(h.socket->SendProtocol(std::make_shared<pb::KVEXPacket>(NewMessage("S", 3))));
    }
}

TEST_F(ProtobufSocketTest, BrokenMessagesEndTheWebSocketConnection)
{
    auto frames = BrokenFrames();
    // Only a message can be this short; on a stream the socket waits until six bytes are there.
    frames.push_back({"message shorter than a header", "\x03\x00\x00", "header is shorter than 6 bytes"});
    for (const auto& broken : frames) {
        SCOPED_TRACE(broken.name);
        Log().Clear();
        Harness<FakeTransport> h(std::make_shared<FakeTransport>(true));
        // As the WebSocket does, on a loop thread of its own; the abort is reported on the main loop.
        std::thread([&] {
            h.transport->Deliver(broken.wire);
            h.transport->Deliver(Frame(NewMessage("S", 2).SerializeAsString(), 0x00));
        }).join();
        // The delivery thread has been joined and the main loop has not run since, so a count
        // above 0 could only come from that thread.
        EXPECT_EQ(h.delegate->Snapshot().disconnected, 0) << "reported on the delivery thread";
        EXPECT_TRUE(
            zrtest::InstallTestPlatform().Loop().RunUntil([&] { return h.delegate->Snapshot().disconnected > 0; }));

        // Still one report and no packet, although a valid message followed the broken one on the
        // delivery thread.
        EXPECT_EQ(h.delegate->Snapshot().disconnected, 1);
        EXPECT_EQ(h.delegate->Snapshot().packets, 0);
        EXPECT_EQ(h.transport->disconnects, 1);
        EXPECT_TRUE(Log().Contains(broken.logText));
    }
}

TEST_F(ProtobufSocketTest, TakesEachWebSocketMessageAsOneWholeFrame)
{
    Harness<FakeTransport> h(std::make_shared<FakeTransport>(true));
    const std::string body = NewMessage("S", 9).SerializeAsString();
    const std::string zipped = Compress(PacketOfSize(300).SerializeAsString(), 15);
    h.transport->Deliver(Frame(body, 0x00));
    // A length field that disagrees with the message: the body is everything after the header.
    h.transport->Deliver(Header(3, 0x00) + body);
    h.transport->Deliver(Frame(zipped, 0x01));
    // Three messages give three packets. The second announced 3 bytes, yet its body arrives whole,
    // because the message boundary decides and not the length field.
    EXPECT_EQ(h.ReceivedBodies(),
              (std::vector<std::string>{body, body, PacketOfSize(300).SerializeAsString()}));
    EXPECT_EQ(h.delegate->Snapshot().disconnected, 0);
}

TEST_F(ProtobufSocketTest, ReportsEachTransportEventOnce)
{
    {
        // Set up by hand, because Harness would report a successful connection.
        auto transport = std::make_shared<FakeStreamTransport>();
        auto socket = std::make_shared<zr::ProtobufSocket>(transport);
        auto delegate = std::make_shared<RecordingPacketDelegate>();
        ASSERT_TRUE(socket->Connect(std::make_shared<zr::SocketConnectInfo>("server", 4443), delegate));
        transport->ReportFailure();
        EXPECT_EQ(delegate->Snapshot().failed, 1);
        EXPECT_EQ(delegate->Snapshot().Total(), 1);
        EXPECT_TRUE(Log().Contains(" failed to connect server:4443, Error:"));
        // A socket whose connection failed cannot be used again; a second Connect is refused and
        // logged.
        EXPECT_FALSE(socket->Connect(std::make_shared<zr::SocketConnectInfo>("server", 4443), delegate));
        EXPECT_TRUE(Log().Contains("failed to connect server:4443 since ProtobufSocket:"));
    }
    {
        Harness<FakeStreamTransport> h(std::make_shared<FakeStreamTransport>());
        EXPECT_EQ(h.delegate->Snapshot().connected, 1);
        EXPECT_EQ(h.socket->GetHost(), "10.1.2.3");
        EXPECT_EQ(h.socket->GetPort(), 4443);
        h.transport->ReportDisconnected();
        EXPECT_EQ(h.delegate->Snapshot().disconnected, 1);
        // The connection and its end, nothing else.
        EXPECT_EQ(h.delegate->Snapshot().Total(), 2);
    }
    {
        // An explicit Disconnect tells the delegate nothing and ends the socket for good.
        Harness<FakeStreamTransport> h(std::make_shared<FakeStreamTransport>());
        h.socket->Disconnect();
        EXPECT_EQ(h.transport->disconnects, 1);
        // The one report is the connection made by Harness.
        EXPECT_EQ(h.delegate->Snapshot().Total(), 1);
        EXPECT_FALSE(h.socket->IsConnected());
    }
}

TEST_F(ProtobufSocketTest, SendFailsAfterAbortWithTheCommandInTheLog)
{
    Harness<FakeStreamTransport> h(std::make_shared<FakeStreamTransport>());
    h.socket->Disconnect();
    auto login = std::make_shared<pb::KVEXPacket>();
    login->set_cmd(0x10002);
    login->MutableExtension(pb::user_login_req)->set_buin(1);
    EXPECT_FALSE(h.socket->SendProtocol(login));
    // The log names a command through the table of protocol names where it has one. The command
    // below has none and appears in decimal, 0x10046 as 65606.
    EXPECT_TRUE(Log().Contains("failed to send protocol:UserLoginReq since ProtobufSocket:"));
    auto statis = std::make_shared<pb::KVEXPacket>();
    statis->set_cmd(0x10046);
    EXPECT_FALSE(h.socket->SendProtocol(statis));
    EXPECT_TRUE(Log().Contains("failed to send protocol:65606 since"));
    EXPECT_TRUE(h.transport->writes.empty());
}

TEST_F(ProtobufSocketTest, SendsNothingForAnEmptyPacketOrAnUnconnectedTransport)
{
    Harness<FakeStreamTransport> h(std::make_shared<FakeStreamTransport>());
    // A packet with no field set and a null pointer are both refused quietly: the two log checks
    // below make sure that neither leaves a message.
    EXPECT_FALSE(h.socket->SendProtocol(std::make_shared<pb::KVEXPacket>()));
    EXPECT_FALSE(h.socket->SendProtocol(nullptr));
    EXPECT_FALSE(Log().Contains("serialize"));
    EXPECT_FALSE(Log().Contains("failed to send"));

    // This socket was never given to Connect, so a valid packet is refused and nothing reaches its
    // transport.
    auto transport = std::make_shared<FakeStreamTransport>();
    auto socket = std::make_shared<zr::ProtobufSocket>(transport);
    EXPECT_FALSE(socket->SendProtocol(std::make_shared<pb::KVEXPacket>(NewMessage("S", 1))));
    EXPECT_TRUE(h.transport->writes.empty());
    EXPECT_TRUE(transport->writes.empty());
}

TEST_F(ProtobufSocketTest, IgnoresReportsOfAnotherTransport)
{
    Harness<FakeStreamTransport> h(std::make_shared<FakeStreamTransport>());
    FakeStreamTransport other;
    // Reports carry the transport they come from, and the socket acts only on those of its own.
    h.socket->OnSocketDataArrived(&other, Header(5, 0));
    h.socket->OnSocketDisconnected(&other, {});
    // Matches the socket's log text letter for letter, so its spelling must change in both places
    // together.
    EXPECT_TRUE(Log().Contains("should never happend to here"));
    EXPECT_EQ(h.delegate->Snapshot().Total(), 1);
    // Had the header been accepted, a read of 5 bytes would be pending.
    EXPECT_EQ(h.transport->reads, std::deque<std::size_t>{6});
}

TEST_F(ProtobufSocketTest, SurvivesTheDelegateDroppingTheSocketInsideOnPacket)
{
    Harness<FakeStreamTransport> h(std::make_shared<FakeStreamTransport>());
    // Shows whether the socket is really destroyed without keeping it alive.
    std::weak_ptr<zr::ProtobufSocket> weak = h.socket;
    // Drops the test's only strong reference while the socket is still in the middle of
    // delivering. Something must hold the socket until that call ends, or it would go on running
    // in a destroyed object.
    h.delegate->onPacket = [&](zr::ProtobufSocket*, const std::shared_ptr<pb::KVEXPacket>&) { h.socket.reset(); };
    h.transport->Feed(Frame(NewMessage("S", 1).SerializeAsString(), 0x00));
    EXPECT_EQ(h.delegate->Snapshot().packets, 1);
    // Whatever kept the socket alive during the delivery has let go by the time Feed returns.
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(h.transport->disconnects, 1) << "the socket closed its transport as it went";
}

} // namespace
