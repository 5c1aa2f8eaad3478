#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdint>
#include <string>

// tests/fakeserver/packet_server.py as a child process for a benchmark program, with its control
// connection (the commands of tests/fakeserver/README.md). One thread.
class PacketServerProcess final {
public:
    ~PacketServerProcess();

    // False (with the server's standard error on ours) when it did not come up.
    bool Start();
    void Stop();
    // One control command and its reply; "ok" false with "error" on failure.
    QJsonObject Call(const QJsonObject& request, int timeoutMs = 60000);

    [[nodiscard]] uint16_t PacketPort() const { return m_packetPort; }
    [[nodiscard]] std::string CaFile() const;

private:
    QTemporaryDir m_certs;
    QProcess m_process;
    QTcpSocket m_control;
    uint16_t m_packetPort = 0;
};
