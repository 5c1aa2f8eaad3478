/*
 * Tests the TLS transport against a real packet server on the local machine, mostly through a
 * packet socket and twice on the bare transport. A test steers the server with JSON commands, runs
 * the main loop by hand until the delegate has counted what it waits for, and then compares
 * counts, packets and captured log lines. Where the order of connecting matters, tests use the
 * ConnectTls overload that does not wait and step through the main-loop tasks one at a time. Exact
 * totals prove that an outcome was reported once and nothing besides it.
 */
#include "transport_fixture.h"

#include "core/async_socket.h"
#include "model/make_packet.h"

#include "kvex_client_push.pb.h"
#include "kvex_client_state.pb.h"
#include "kvex_pack_comm.pb.h"

#include <asio/error.hpp>

#include <QTcpServer>

#include <string>

namespace {

using zrtest::RecordingPacketDelegate;
using zrtest::RecordingSocketDelegate;
using zrtest::SendCommand;
using zrtest::TransportTest;

// Text that deflate cannot shrink much, so a frame of it spans many TCP segments.
std::string Varied(std::size_t size)
{
    std::string text;
    // The fixed start value makes equal sizes give equal text, so a test can call Varied(3000)
    // again for the expected value instead of keeping the first.
    uint32_t state = 12345;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        // Takes the higher bits of the state, because the low bits of such a generator repeat
        // after short periods.
        text.push_back(char('A' + (state >> 16) % 26));
    }
    return text;
}

class TlsTransportTest : public TransportTest {};

TEST_F(TlsTransportTest, ExchangesPacketsBothWays)
{
    auto delegate = std::make_shared<RecordingPacketDelegate>();
    auto socket = ConnectTls(delegate);
    ASSERT_TRUE(socket->IsConnected());
    EXPECT_EQ(socket->GetHost(), "127.0.0.1");
    EXPECT_EQ(socket->GetPort(), Server().PacketPort());

    // Client to server: a small packet goes plain, a large one compressed.
    auto state = zr::MakePacket(0x10024);
    state->MutableExtension(pb::set_my_state_req)->set_state(7);
    ASSERT_TRUE(socket->SendProtocol(state));
    auto transmit = zr::MakePacket(0x10034);
    transmit->MutableExtension(pb::transmit_data_req)->set_content(Varied(3000));
    ASSERT_TRUE(socket->SendProtocol(transmit));

    const QJsonObject small = Server().Must({{"op", "expect"}, {"channel", "packet"}}).value("packet").toObject();
    EXPECT_EQ(small.value("cmd").toInt(), 0x10024);
    EXPECT_EQ(small.value("packet_id").toString().toStdString(), state->packet_id());
    EXPECT_EQ(small.value("zip_flag").toInt(), 0);
    EXPECT_EQ(small.value("payload").toObject().value("state").toInt(), 7);
    const QJsonObject large = Server().Must({{"op", "expect"}, {"channel", "packet"}}).value("packet").toObject();
    EXPECT_EQ(large.value("cmd").toInt(), 0x10034);
    EXPECT_EQ(large.value("zip_flag").toInt(), 1);
    // Letters drawn from 26 carry about 4.7 bits each, so 3000 of them can shrink to somewhat
    // under 1800 bytes, and a compressed body must be shorter than the text.
    EXPECT_LT(large.value("body_length").toInt(), 3000);
    EXPECT_EQ(QByteArray::fromBase64(large.value("payload").toObject().value("content").toString().toLatin1())
                  .toStdString(),
              Varied(3000));

    // Server to client: plain, zlib, gzip, two frames in one write, and a frame cut into pieces.
    const QString longSession = QString::fromStdString(Varied(2000));
    // Packet ids {p1} to {p6} run in step with message ids 101 to 106, so the loop below can check
    // both content and order from the index: i = 0 stands for {p1} and 101.
    Server().Must(SendCommand("packet", 0x10030, "{p1}", {{"session_id", "S1"}, {"msg_id", "101"}}));
    Server().Must(SendCommand("packet", 0x10030, "{p2}", {{"session_id", longSession}, {"msg_id", "102"}}));
    QJsonObject gzip = SendCommand("packet", 0x10030, "{p3}", {{"session_id", longSession}, {"msg_id", "103"}});
    gzip["zip"] = "gzip";
    Server().Must(gzip);
    Server().Must({{"op", "send"},
                   {"channel", "packet"},
                   {"packets", QJsonArray{SendCommand("packet", 0x10030, "{p4}", {{"msg_id", "104"}}),
                                          SendCommand("packet", 0x10030, "{p5}", {{"msg_id", "105"}})}}});
    QJsonObject pieces = SendCommand("packet", 0x10030, "{p6}", {{"session_id", longSession}, {"msg_id", "106"}});
    // The sizes 1, 2 and 3 add up to the six bytes of a frame header, so the header itself arrives
    // in three parts before any of the body.
    pieces["chunks"] = QJsonArray{1, 2, 3, 10, 100};
    Server().Must(pieces);

    ASSERT_TRUE(RunUntil(*delegate, [](const auto& c) { return c.packets >= 6; }));
    const auto packets = delegate->Packets();
    // The wait ends at six or more, so this catches a packet too many, and it guards the indexing
    // below.
    ASSERT_EQ(packets.size(), 6u);
    for (std::size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i]->cmd(), 0x10030);
        EXPECT_EQ(packets[i]->packet_id(), "{p" + std::to_string(i + 1) + "}");
        EXPECT_EQ(packets[i]->GetExtension(pb::new_message_req).msg_id(), int64_t(101 + i));
    }
    // The long text of the frame that came in pieces must have been joined without loss.
    EXPECT_EQ(packets[5]->GetExtension(pb::new_message_req).session_id(), longSession.toStdString());
    EXPECT_EQ(delegate->Snapshot().disconnected, 0);
}

TEST_F(TlsTransportTest, ConnectsByHostNameAndReportsTheAddressThatAnswered)
{
    // "localhost" may resolve to ::1 first, where nothing listens; the next address answers.
    auto delegate = std::make_shared<RecordingPacketDelegate>();
    auto socket = ConnectTls(delegate, "localhost", Server().CaFile());
    // This ConnectTls overload returns at once. Waiting for either outcome lets a failed connect
    // end the test quickly instead of running into the timeout.
    ASSERT_TRUE(RunUntil(*delegate, [](const auto& c) { return c.connected + c.failed > 0; }));
    ASSERT_EQ(delegate->Snapshot().connected, 1);
    // After connecting, the socket names the address that answered and no longer the "localhost"
    // it was given.
    EXPECT_EQ(socket->GetHost(), "127.0.0.1");
}

TEST_F(TlsTransportTest, ServerClosingEndsTheConnectionWithoutAPacket)
{
    struct Case {
        const char* name;
        // A command to send before the close; an empty object means the server closes with no
        // frame begun.
        QJsonObject before;
    };
    const Case cases[] = {
        {"between frames", {}},
        // A header announcing 100 bytes and 20 of them.
        {"in the middle of a frame",
         QJsonObject{{"op", "send"}, {"channel", "packet"}, {"hex", "030000006400" + QString(40, QChar('a'))}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto delegate = std::make_shared<RecordingPacketDelegate>();
        auto socket = ConnectTls(delegate);
        if (!c.before.isEmpty()) {
            Server().Must(c.before);
        }
        Server().Must({{"op", "close"}, {"channel", "packet"}});
        ASSERT_TRUE(RunUntil(*delegate, [](const auto& counts) { return counts.disconnected > 0; }));
        EXPECT_EQ(delegate->Snapshot().packets, 0);
        // One connect and one disconnect: the 20 bytes of the unfinished frame produce neither a
        // packet nor a failure.
        EXPECT_EQ(delegate->Snapshot().Total(), 2);
        EXPECT_FALSE(socket->IsConnected());
        EXPECT_FALSE(socket->SendProtocol(zr::MakePacket(0x9000)));
    }
}

TEST_F(TlsTransportTest, RefusesAServerItCannotVerify)
{
    struct Case {
        const char* name;
        std::string host;
        std::string caFile;
        // The part of the log text that tells the two refusals apart.
        const char* reason;
    };
    const Case cases[] = {
        {"certificate of an unknown CA", "127.0.0.1", Server().OtherCaFile(), "unable to get local issuer certificate"},
        // "127.1" reaches the server but is not a name on its certificate.
        {"certificate for another host", "127.1", Server().CaFile(), "certificate does not match host name 127.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Server().Must({{"op", "reset"}});
        // Without this, the refusal lines logged for the first case could satisfy the checks of
        // the second.
        Log().Clear();
        auto delegate = std::make_shared<RecordingPacketDelegate>();
        auto socket = ConnectTls(delegate, c.host, c.caFile);
        ASSERT_TRUE(RunUntil(*delegate, [](const auto& counts) { return counts.failed > 0; }));
        // The failure is the only report: a refused certificate must not show up as a connect
        // followed by a disconnect.
        EXPECT_EQ(delegate->Snapshot().Total(), 1);
        EXPECT_FALSE(socket->IsConnected());
        EXPECT_TRUE(Log().Contains(std::string("server certificate refused, host:") + c.host));
        EXPECT_TRUE(Log().Contains(c.reason));
        EXPECT_TRUE(Log().Contains("failed: the server certificate was refused"));
        // The refusal has to be visible from the server's side too, as a handshake that did not
        // complete.
        Server().Must({{"op", "wait_failed_handshake"}, {"channel", "packet"}});
    }
}

TEST_F(TlsTransportTest, BrokenFrameEndsOnlyItsOwnConnection)
{
    struct Case {
        const char* name;
        QString hex;
        const char* logText;
    };
    // The four bytes after the first are the body length, high byte first, and the sixth is the
    // zip flag. FFFFFFF0 gives 4294967280; the second frame announces 4 bytes with flag 1 and
    // carries DEADBEEF; the third announces 3 bytes with flag 0.
    const Case cases[] = {
        {"absurd body length", "03FFFFFFF000", "frame body length 4294967280 is over the limit"},
        {"body that does not inflate", "030000000401DEADBEEF", "failed to parse packet, zip flag:1"},
        {"body that is no packet", "030000000300FFFFFF", "failed to parse packet, zip flag:0"},
    };
    // Counts connections over the whole test. Each case makes two, so the cases wait for 1 and 2,
    // then 3 and 4, then 5 and 6.
    int accepted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto delegate = std::make_shared<RecordingPacketDelegate>();
        auto socket = ConnectTls(delegate);
        // Waits until the server has taken this connection, so that the broken frame goes to it
        // and not to an earlier one.
        Server().Must({{"op", "wait_connection"}, {"channel", "packet"}, {"accepted", ++accepted}});
        Server().Must({{"op", "send"}, {"channel", "packet"}, {"hex", c.hex}});
        ASSERT_TRUE(RunUntil(*delegate, [](const auto& counts) { return counts.disconnected > 0; }));
        EXPECT_EQ(delegate->Snapshot().packets, 0);
        EXPECT_TRUE(Log().Contains(c.logText));
        EXPECT_FALSE(socket->IsConnected());
        // The server sees the connection go.
        Server().Must({{"op", "wait_closed"}, {"channel", "packet"}});

        // A new connection works as before.
        auto next = std::make_shared<RecordingPacketDelegate>();
        auto nextSocket = ConnectTls(next);
        Server().Must({{"op", "wait_connection"}, {"channel", "packet"}, {"accepted", ++accepted}});
        Server().Must(SendCommand("packet", 0x10032, "{after}", {{"session_id", "S9"}}));
        ASSERT_TRUE(RunUntil(*next, [](const auto& counts) { return counts.packets > 0; }));
        EXPECT_EQ(next->Packets().front()->GetExtension(pb::session_changed_req).session_id(), "S9");
        // The new connection is tried in both directions, since receiving alone would not show
        // that sending works.
        ASSERT_TRUE(nextSocket->SendProtocol(zr::MakePacket(0x10033)));
        EXPECT_EQ(Server().Must({{"op", "expect"}, {"channel", "packet"}}).value("packet").toObject().value("cmd").toInt(),
                  0x10033);
        nextSocket->Disconnect();
        // Waits for the close so that the next case starts with no connection left over from this
        // one.
        Server().Must({{"op", "wait_closed"}, {"channel", "packet"}});
    }
}

TEST_F(TlsTransportTest, DisconnectBeforeACompletionIsHandledReportsNothing)
{
    // The completions of resolving, connecting and the handshake each post one continuation to
    // the main loop. A Disconnect made while the n-th is waiting there stops the attempt silently,
    // also when the handshake has already succeeded.
    const char* const logs[] = {"stop low layer connect since current status is 0",
                                "stop ssl handshake since current status is 0", nullptr};
    for (int stage = 1; stage <= 3; ++stage) {
        SCOPED_TRACE(stage);
        Log().Clear();
        auto delegate = std::make_shared<RecordingPacketDelegate>();
        auto socket = ConnectTls(delegate, "127.0.0.1", Server().CaFile());
        // Runs the continuations before the one under test: none for stage 1, one for stage 2, two
        // for stage 3.
        for (int i = 1; i < stage; ++i) {
            ASSERT_TRUE(Loop().RunOne());
        }
        // The completion must already be queued when Disconnect is called. Without this wait the
        // call could come before it, and the test would cover a different moment.
        ASSERT_TRUE(Loop().WaitForPending());
        socket->Disconnect();
        // Now the queued continuation runs and has to notice by itself that the attempt was given
        // up.
        Loop().RunPending();
        EXPECT_EQ(delegate->Snapshot().Total(), 0);
        EXPECT_FALSE(socket->IsConnected());
        if (logs[stage - 1]) {
            EXPECT_TRUE(Log().Contains(logs[stage - 1]));
        }
    }
}

TEST_F(TlsTransportTest, AStalledHandshakeCanBeAbandoned)
{
    Server().Must({{"op", "stall"}, {"channel", "packet"}, {"on", true}});
    auto delegate = std::make_shared<RecordingPacketDelegate>();
    auto socket = ConnectTls(delegate, "127.0.0.1", Server().CaFile());
    ASSERT_TRUE(Loop().RunOne()); // resolved: connect
    ASSERT_TRUE(Loop().RunOne()); // connected: the handshake starts and never ends
    Server().Must({{"op", "wait_connection"}, {"channel", "packet"}});
    // No completion is coming that could notice the disconnect, so the call itself has to bring
    // the connection down; the server confirms that below.
    socket->Disconnect();
    Server().Must({{"op", "wait_closed"}, {"channel", "packet"}});
    // Runs whatever the abandoned handshake still posted, so that a late report would be counted.
    Loop().RunPending();
    EXPECT_EQ(delegate->Snapshot().Total(), 0);
}

TEST_F(TlsTransportTest, RefusedConnectionIsAConnectionFailure)
{
    // Listening without a port number lets the system choose a free one; once the probe is closed,
    // connecting to it is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    // Uses the bare transport because its delegate receives the error code, which the packet
    // delegate's callbacks do not carry.
    auto socket = std::make_shared<zr::AsyncSocket>(Server().CaFile());
    auto delegate = std::make_shared<RecordingSocketDelegate>();
    socket->Connect(std::make_shared<zr::SocketConnectInfo>("127.0.0.1", closedPort), delegate);
    ASSERT_TRUE(Loop().RunUntil([&] { return delegate->Events() > 0; }));
    EXPECT_EQ(delegate->failed, 1);
    EXPECT_EQ(delegate->error, asio::error::connection_refused);
    EXPECT_TRUE(Log().Contains("low layer connect error:"));
}

TEST_F(TlsTransportTest, ReadsExactlyWhatIsAskedAndOnlyWhenConnected)
{
    auto socket = std::make_shared<zr::AsyncSocket>(Server().CaFile());
    auto delegate = std::make_shared<RecordingSocketDelegate>();
    // Before Connect, both reading and writing are turned down by the return value.
    EXPECT_FALSE(socket->AsyncRead(6));
    EXPECT_FALSE(socket->AsyncWrite("x"));
    EXPECT_FALSE(socket->IsWebSocket());

    socket->Connect(std::make_shared<zr::SocketConnectInfo>("127.0.0.1", Server().PacketPort()), delegate);
    ASSERT_TRUE(Loop().RunUntil([&] { return delegate->Events() > 0; }));
    ASSERT_EQ(delegate->connected, 1);
    EXPECT_EQ(delegate->address, "127.0.0.1");
    // Being connected is not enough: a read of no bytes and an empty write are refused as well.
    EXPECT_FALSE(socket->AsyncRead(0));
    EXPECT_FALSE(socket->AsyncWrite(""));

    // Both reads are queued before any data is sent, so the transport has to serve them in order,
    // 6 bytes and then 100.
    ASSERT_TRUE(socket->AsyncRead(6));
    ASSERT_TRUE(socket->AsyncRead(100));
    // 212 hex digits make 106 bytes, exactly the sum of the two reads.
    QJsonObject raw{{"op", "send"}, {"channel", "packet"}, {"hex", QString(212, QChar('7'))}};
    // The first piece of 50 bytes completes the first read and leaves 44 for the second, which
    // then has to be filled from later pieces.
    raw["chunks"] = QJsonArray{50, 3};
    Server().Must(raw);
    // Three events are the connect and one arrival for each read.
    ASSERT_TRUE(Loop().RunUntil([&] { return delegate->Events() >= 3; }));
    ASSERT_EQ(delegate->data.size(), 2u);
    EXPECT_EQ(delegate->data[0], std::string(6, '\x77'));
    EXPECT_EQ(delegate->data[1], std::string(100, '\x77'));

    socket->Disconnect();
    EXPECT_FALSE(socket->IsConnected());
    EXPECT_FALSE(socket->AsyncRead(6));
    Server().Must({{"op", "wait_closed"}, {"channel", "packet"}});
    // Disconnect returns before the closing is finished, so the loop has to run until the closing
    // line is in the log.
    EXPECT_TRUE(Loop().RunUntil([&] { return Log().Contains("ssl socket was closed,"); }));
    EXPECT_TRUE(Log().Contains("prepare ssl shutdown,"));
}

} // namespace
