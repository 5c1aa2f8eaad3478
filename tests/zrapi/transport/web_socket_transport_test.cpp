/*
 * Tests the WebSocket transport against the server's QR-code channel. Most tests connect through a
 * packet socket, let the server send, close or refuse, and run the main loop until the delegate's
 * counts show the outcome. Packets are counted on the library's thread, so waiting on the counts
 * comes before reading the packets. The last two tests also hold the transport itself, to check
 * what it does when it is closed, not yet connected or given the wrong kind of address.
 */
#include "transport_fixture.h"

#include "core/async_web_socket.h"
#include "model/make_packet.h"

#include "kvex_client_login.pb.h"
#include "kvex_client_push.pb.h"
#include "kvex_pack_comm.pb.h"

#include <string>
#include <thread>

namespace {

using zrtest::RecordingPacketDelegate;
using zrtest::RecordingSocketDelegate;
using zrtest::SendCommand;
using zrtest::TransportTest;

// Given explicitly by the tests that use the longer connect call or make the socket themselves;
// one case replaces it with a path that is not served.
constexpr char kQrPath[] = "/v3/api/zrqrcode/ws";

class WebSocketTransportTest : public TransportTest {};

TEST_F(WebSocketTransportTest, ConnectsExchangesTheReadinessAndIsClosedByTheServer)
{
    auto delegate = std::make_shared<RecordingPacketDelegate>();
    auto socket = ConnectQr(delegate);
    ASSERT_TRUE(socket->IsConnected());
    EXPECT_EQ(socket->GetHost(), "127.0.0.1");

    auto ready = zr::MakePacket(0x10010);
    ready->MutableExtension(pb::qrcode_ready_req)->set_uuid("qr-uuid-1");
    ASSERT_TRUE(socket->SendProtocol(ready));
    const QJsonObject request = Server().Must({{"op", "expect"}, {"channel", "qr"}}).value("packet").toObject();
    EXPECT_EQ(request.value("cmd").toInt(), 0x10010);
    EXPECT_EQ(request.value("payload").toObject().value("uuid").toString(), "qr-uuid-1");

    // The server answers the readiness under the request's packet id.
    ASSERT_TRUE(RunUntil(*delegate, [](const auto& c) { return c.packets > 0; }));
    const auto answer = delegate->Packets().front();
    EXPECT_EQ(answer->cmd(), 0x10011);
    // The packet id is what links an answer to its request, so it must come back unchanged.
    EXPECT_EQ(answer->packet_id(), ready->packet_id());
    EXPECT_TRUE(answer->HasExtension(pb::qrcode_ready_rsp));
    // Data comes on the library's loop thread, not on the main loop.
    EXPECT_NE(delegate->PacketThreads().front(), std::this_thread::get_id());

    Server().Must({{"op", "close"}, {"channel", "qr"}});
    ASSERT_TRUE(RunUntil(*delegate, [](const auto& c) { return c.disconnected > 0; }));
    // One connect, one packet and one disconnect, so the close added no failure.
    EXPECT_EQ(delegate->Snapshot().Total(), 3);
    EXPECT_FALSE(socket->IsConnected());
    EXPECT_FALSE(socket->SendProtocol(zr::MakePacket(0x10041)));
}

TEST_F(WebSocketTransportTest, DeliversAFragmentedMessageWhole)
{
    auto delegate = std::make_shared<RecordingPacketDelegate>();
    auto socket = ConnectQr(delegate);
    std::string name;
    for (int i = 0; i < 400; ++i) {
        // Adds up to three digits per round, beginning 0, 919, 838, 757, which gives a name of
        // over a thousand characters whose parts differ. A lost or swapped fragment would show in
        // the comparison.
        name += std::to_string(i * 7919 % 1000);
    }
    QJsonObject scan = SendCommand("qr", 0x10040, "{scan}",
                                   {{"uuid", "u"}, {"gid", "1000000007"}, {"buin", 7}, {"name", QString::fromStdString(name)}});
    // The server splits this message into five fragments and the next one into two.
    scan["fragments"] = 5;
    Server().Must(scan);
    QJsonObject confirm = SendCommand("qr", 0x10042, "{confirm}", {{"action", 1}, {"login_key", "k"}});
    confirm["fragments"] = 2;
    Server().Must(confirm);

    ASSERT_TRUE(RunUntil(*delegate, [](const auto& c) { return c.packets >= 2; }));
    const auto packets = delegate->Packets();
    // Exactly two: a fragment delivered on its own would raise the count or fail to parse as a
    // packet.
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0]->GetExtension(pb::qrcode_scan_req).name(), name);
    EXPECT_EQ(packets[0]->GetExtension(pb::qrcode_scan_req).gid(), 1000000007);
    EXPECT_EQ(packets[1]->GetExtension(pb::qrcode_confirm_req).action(), 1);
    EXPECT_EQ(delegate->Snapshot().disconnected, 0);
}

TEST_F(WebSocketTransportTest, AServerThatClosesBeforeSendingAnythingRefusedTheConnection)
{
    // Keeps the server from answering by itself, so that the close is the first thing the client
    // gets from it.
    Server().Must({{"op", "auto_reply"}, {"channel", "qr"}, {"enabled", false}});
    auto delegate = std::make_shared<RecordingPacketDelegate>();
    // This call already expects a reported connect, so the delegate sees a connect first and then
    // the failure.
    auto socket = ConnectQr(delegate);
    Server().Must({{"op", "close"}, {"channel", "qr"}});
    ASSERT_TRUE(RunUntil(*delegate, [](const auto& c) { return c.failed > 0; }));
    // Closing before any data counts as a refusal, unlike the close after an answered request,
    // which is reported as a disconnect.
    EXPECT_EQ(delegate->Snapshot().disconnected, 0);
    EXPECT_FALSE(socket->IsConnected());
}

TEST_F(WebSocketTransportTest, RefusesAServerItCannotVerifyOrAPathItDoesNotServe)
{
    struct Case {
        const char* name;
        std::string host;
        std::string caFile;
        std::string path;
        const char* logText;
    };
    const Case cases[] = {
        {"certificate of an unknown CA", "127.0.0.1", Server().OtherCaFile(), kQrPath,
         "failed: the server certificate was refused (unable to get local issuer certificate)"},
        {"certificate for another host", "127.1", Server().CaFile(), kQrPath,
         "certificate does not match host name 127.1"},
        {"no QR-code channel at that path", "127.0.0.1", Server().CaFile(), "/v3/api/elsewhere",
         "ERROR: connection failed , peer reported status="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must find its own text, not a line left by the one before.
        Log().Clear();
        auto delegate = std::make_shared<RecordingPacketDelegate>();
        auto socket = ConnectQr(delegate, c.host, c.caFile, c.path);
        ASSERT_TRUE(RunUntil(*delegate, [](const auto& counts) { return counts.failed > 0; }));
        // Whether the certificate or the path is at fault, the delegate hears of one failure and
        // of no connect.
        EXPECT_EQ(delegate->Snapshot().Total(), 1);
        EXPECT_FALSE(socket->IsConnected());
        EXPECT_TRUE(Log().Contains(c.logText));
    }
}

TEST_F(WebSocketTransportTest, DisconnectClosesTheConnectionAndReportsNothing)
{
    auto delegate = std::make_shared<RecordingPacketDelegate>();
    auto transport = std::make_shared<zr::AsyncWebSocket>(Server().CaFile());
    // The test keeps the transport as well, to see that disconnecting the packet socket also
    // closes what lies beneath it.
    auto socket = std::make_shared<zr::ProtobufSocket>(transport);
    socket->Connect(std::make_shared<zr::WebSocketConnectInfo>("127.0.0.1", Server().QrPort(), kQrPath), delegate);
    ASSERT_TRUE(RunUntil(*delegate, [](const auto& c) { return c.connected > 0; }));
    // The server must have the connection on its side before the client drops it, or the wait for
    // its end would prove little.
    Server().Must({{"op", "wait_connection"}, {"channel", "qr"}});

    socket->Disconnect();
    EXPECT_FALSE(transport->IsConnected());
    EXPECT_FALSE(transport->AsyncWrite("frame"));
    Server().Must({{"op", "wait_closed"}, {"channel", "qr"}});
    // Gives a late report the chance to run before the total is checked.
    Loop().RunPending();
    // The one event is the connect from before; the Disconnect adds none.
    EXPECT_EQ(delegate->Snapshot().Total(), 1);
}

TEST_F(WebSocketTransportTest, IsAWriteOnlyTransportForWebSocketAddresses)
{
    auto transport = std::make_shared<zr::AsyncWebSocket>(Server().CaFile());
    EXPECT_TRUE(transport->IsWebSocket());
    // The class does not offer the read interface, so code that looks for it by a cast gets null
    // and cannot ask for a number of bytes.
    EXPECT_EQ(dynamic_cast<zr::IAsyncSocketRead*>(transport.get()), nullptr);
    EXPECT_FALSE(transport->AsyncWrite("frame"));
    EXPECT_FALSE(transport->AsyncWrite(""));

    auto delegate = std::make_shared<RecordingSocketDelegate>();
    // A plain address without a path is the wrong type here. The refusal is logged during the
    // call, so the log is checked before the loop runs.
    transport->Connect(std::make_shared<zr::SocketConnectInfo>("127.0.0.1", Server().QrPort()), delegate);
    EXPECT_TRUE(Log().Contains("dynamic_cast webSocketConnInfo == nullptr"));
    Loop().RunPending();
    // The delegate is told nothing about this refusal, not even a failure; the log line is the
    // only trace the test finds.
    EXPECT_EQ(delegate->Events(), 0);
}

} // namespace
