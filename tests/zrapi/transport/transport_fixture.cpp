/*
 * Starts one packet server for the whole test program and gives each transport test a fresh start
 * on it. A global test environment owns the server; the fixture reaches it through a pointer and
 * resets server, main loop and log before each test. The connect helpers build a packet socket
 * over a TLS or WebSocket transport. Their longer forms return while connecting is still under
 * way, and the short ones run the main loop until the outcome is known and expect success.
 */
#include "transport_fixture.h"

#include "core/async_socket.h"
#include "core/async_web_socket.h"

namespace zrtest {

namespace {

constexpr char kQrPath[] = "/v3/api/zrqrcode/ws";

// Starts the server before the first test and stops it while the application object still exists.
class ServerEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The platform and its network service are in place before the server starts and any
        // socket is made.
        InstallTestPlatform();
        server = std::make_unique<PacketServer>();
        // Only stored here; TransportTest::SetUp asserts it, so each transport test fails with a
        // clear message.
        started = server->Start();
    }
    void TearDown() override { server.reset(); }

    std::unique_ptr<PacketServer> server;
    bool started = false;
};

// Registered during static initialisation, because googletest wants environments added before the
// tests run. It takes ownership, so this pointer is never deleted here.
ServerEnvironment* const g_environment =
    static_cast<ServerEnvironment*>(::testing::AddGlobalTestEnvironment(new ServerEnvironment));

} // namespace

void TransportTest::SetUp()
{
    ASSERT_TRUE(g_environment->started) << "the packet server did not start";
    Server().Must({{"op", "reset"}});
    // Tasks left by the previous test run now, and before the log is cleared, so the lines they
    // write do not reach this test either.
    Loop().RunPending();
    Log().Clear();
}

PacketServer& TransportTest::Server()
{
    return *g_environment->server;
}

bool TransportTest::RunUntil(RecordingPacketDelegate& delegate,
                             const std::function<bool(const RecordingPacketDelegate::Counts&)>& done)
{
    // Takes a new snapshot on each check, because packets can be counted on another thread.
    return Loop().RunUntil([&] { return done(delegate.Snapshot()); });
}

std::shared_ptr<zr::ProtobufSocket> TransportTest::ConnectTls(const std::shared_ptr<RecordingPacketDelegate>& delegate,
                                                              const std::string& host, const std::string& caFile)
{
    auto socket = std::make_shared<zr::ProtobufSocket>(std::make_shared<zr::AsyncSocket>(caFile));
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(socket->Connect(std::make_shared<zr::SocketConnectInfo>(host, Server().PacketPort()), delegate));
    return socket;
}

std::shared_ptr<zr::ProtobufSocket> TransportTest::ConnectTls(const std::shared_ptr<RecordingPacketDelegate>& delegate)
{
    auto socket = ConnectTls(delegate, "127.0.0.1", Server().CaFile());
    // Either outcome ends the wait, so a failed connect is reported by the next line at once
    // instead of after the timeout.
    EXPECT_TRUE(RunUntil(*delegate, [](const auto& c) { return c.connected + c.failed > 0; }));
    EXPECT_EQ(delegate->Snapshot().connected, 1) << "connecting to the packet socket failed";
    return socket;
}

std::shared_ptr<zr::ProtobufSocket> TransportTest::ConnectQr(const std::shared_ptr<RecordingPacketDelegate>& delegate,
                                                             const std::string& host, const std::string& caFile,
                                                             const std::string& path)
{
    auto socket = std::make_shared<zr::ProtobufSocket>(std::make_shared<zr::AsyncWebSocket>(caFile));
    // The WebSocket transport needs this kind of connect info, which carries the path as well; it
    // does not accept the plain one.
    EXPECT_TRUE(
        socket->Connect(std::make_shared<zr::WebSocketConnectInfo>(host, Server().QrPort(), path), delegate));
    return socket;
}

std::shared_ptr<zr::ProtobufSocket> TransportTest::ConnectQr(const std::shared_ptr<RecordingPacketDelegate>& delegate)
{
    auto socket = ConnectQr(delegate, "127.0.0.1", Server().CaFile(), kQrPath);
    EXPECT_TRUE(RunUntil(*delegate, [](const auto& c) { return c.connected + c.failed > 0; }));
    EXPECT_EQ(delegate->Snapshot().connected, 1) << "connecting to the QR-code channel failed";
    return socket;
}

QJsonObject SendCommand(const QString& channel, int cmd, const QString& packetId, const QJsonObject& payload)
{
    // Callers may add keys such as "zip", "chunks" or "fragments" to the result, or nest several
    // of them under "packets".
    return {{"op", "send"}, {"channel", channel}, {"cmd", cmd}, {"packet_id", packetId}, {"payload", payload}};
}

} // namespace zrtest
