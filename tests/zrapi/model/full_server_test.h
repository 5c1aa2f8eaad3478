#pragma once

#include "enterprise_server.h"
#include "packet_server.h"

#include <QFile>
#include <QString>

#include <string>

namespace zr::test {

// Both halves of the fake enterprise server: the HTTPS side of EnterpriseServerTest and, for the
// whole suite, the packet server (sign-in, pushes, the QR-code channel).
class FullServerTest : public EnterpriseServerTest {
protected:
    static void SetUpTestSuite()
    {
        EnterpriseServerTest::SetUpTestSuite();
        s_packets = new zrtest::PacketServer;
        s_packetsStarted = s_packets->Start();
    }

    static void TearDownTestSuite()
    {
        delete s_packets;
        s_packets = nullptr;
        EnterpriseServerTest::TearDownTestSuite();
    }

    static zrtest::PacketServer& Packets() { return *s_packets; }

    // One file that trusts both servers' test CAs, as the client's bundle trusts the real one.
    static bool WriteCaBundle(const QString& path)
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly)) {
            return false;
        }
        for (const std::string& ca : {CaFile(), s_packets->CaFile()}) {
            QFile in(QString::fromStdString(ca));
            if (!in.open(QIODevice::ReadOnly)) {
                return false;
            }
            out.write(in.readAll());
        }
        return true;
    }

    static inline zrtest::PacketServer* s_packets = nullptr;
    static inline bool s_packetsStarted = false;
};

} // namespace zr::test
