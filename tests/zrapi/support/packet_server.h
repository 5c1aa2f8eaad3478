#pragma once

#include "fake_server.h"

#include <QJsonObject>
#include <QTcpSocket>

#include <cstdint>
#include <string>

namespace zrtest {

// tests/fakeserver/packet_server.py for one test program: the TLS packet socket, the wss QR-code
// channel and the control connection that drives them (commands in tests/fakeserver/README.md).
// Main thread.
class PacketServer final {
public:
    // Starts the server and connects to its control port; false (with the server's stderr
    // printed) when it did not come up.
    bool Start();
    // Ends the server now; a program that leaves through _Exit runs no destructor.
    void Stop();

    [[nodiscard]] uint16_t PacketPort() const;
    [[nodiscard]] uint16_t QrPort() const;
    [[nodiscard]] uint16_t ControlPort() const;
    [[nodiscard]] std::string CaFile() const;
    [[nodiscard]] std::string OtherCaFile() const;

    // Sends one control command and waits for its reply, which has "ok" and, on failure, "error".
    QJsonObject Call(const QJsonObject& request, int timeoutMs = 20000);
    // Call, failing the current test (with the server's stderr) unless the reply is ok.
    QJsonObject Must(const QJsonObject& request, int timeoutMs = 20000);

private:
    velmo::test::FakeServer m_server;
    QTcpSocket m_control;
};

} // namespace zrtest
