#pragma once

#include "packet_server.h"
#include "recording_delegates.h"
#include "test_platform.h"

#include "model/protobuf_socket.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zrtest {

// The packet server, started once for the test program and reset before every test, and the
// platform whose main loop each test runs by hand.
class TransportTest : public ::testing::Test {
protected:
    void SetUp() override;

    static PacketServer& Server();
    static ManualMainLoop& Loop() { return InstallTestPlatform().Loop(); }
    static CapturingLogQueue& Log() { return InstallTestPlatform().Log(); }

    // Runs the main loop until the delegate's counts satisfy done.
    static bool RunUntil(RecordingPacketDelegate& delegate,
                         const std::function<bool(const RecordingPacketDelegate::Counts&)>& done);

    // A packet socket over a TLS socket trusting caFile, connecting to the packet port.
    std::shared_ptr<zr::ProtobufSocket> ConnectTls(const std::shared_ptr<RecordingPacketDelegate>& delegate,
                                                   const std::string& host, const std::string& caFile);
    std::shared_ptr<zr::ProtobufSocket> ConnectTls(const std::shared_ptr<RecordingPacketDelegate>& delegate);
    // A packet socket over a WebSocket trusting caFile, connecting to the QR-code channel.
    std::shared_ptr<zr::ProtobufSocket> ConnectQr(const std::shared_ptr<RecordingPacketDelegate>& delegate,
                                                  const std::string& host, const std::string& caFile,
                                                  const std::string& path);
    std::shared_ptr<zr::ProtobufSocket> ConnectQr(const std::shared_ptr<RecordingPacketDelegate>& delegate);
};

// The control command "send" of one packet on a channel.
QJsonObject SendCommand(const QString& channel, int cmd, const QString& packetId, const QJsonObject& payload);

} // namespace zrtest
