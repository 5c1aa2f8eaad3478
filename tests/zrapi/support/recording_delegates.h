/*
 * Declares two delegates that keep what sockets report, so that a test can wait on the counts and
 * then compare the contents. One listens to a packet socket and hands out its counts, packets and
 * thread ids through methods; the other listens to a bare transport and leaves its fields open to
 * the test. Each holds a mutex, because reports and the test's reads can come from different
 * threads.
 */
#pragma once

#include "core/i_async_socket.h"
#include "model/protobuf_socket.h"

#include "kvex_pack_comm.pb.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace zrtest {

// Records what a packet socket reports, from whichever thread it reports on.
class RecordingPacketDelegate final : public zr::ProtobufSocketDelegate {
public:
    struct Counts {
        int connected = 0;
        int failed = 0;
        int disconnected = 0;
        int packets = 0;
        // Tests compare this sum with an exact number to show that nothing else was reported: one
        // connect and one disconnect, with no failure and no packet, give 2.
        [[nodiscard]] int Total() const { return connected + failed + disconnected + packets; }
    };

    void OnConnected(zr::ProtobufSocket* socket) override;
    void OnConnectionFailure(zr::ProtobufSocket* socket) override;
    void OnDisconnected(zr::ProtobufSocket* socket) override;
    void OnPacket(zr::ProtobufSocket* socket, const std::shared_ptr<pb::KVEXPacket>& packet) override;

    // Returned by value, so a predicate can combine counts of one moment, such as connected +
    // failed, while further reports come in.
    [[nodiscard]] Counts Snapshot();
    [[nodiscard]] std::vector<std::shared_ptr<pb::KVEXPacket>> Packets();
    // The threads OnPacket ran on.
    [[nodiscard]] std::vector<std::thread::id> PacketThreads();

    // Called inside OnPacket, after the packet was recorded.
    std::function<void(zr::ProtobufSocket*, const std::shared_ptr<pb::KVEXPacket>&)> onPacket;

private:
    std::mutex m_mutex;
    Counts m_counts;
    std::vector<std::shared_ptr<pb::KVEXPacket>> m_packets;
    std::vector<std::thread::id> m_packetThreads;
};

// Records what a bare transport reports.
class RecordingSocketDelegate final : public zr::IAsyncSocket::Delegate {
public:
    void OnSocketConnected(zr::IAsyncSocket* socket, const std::string& address, uint16_t port) override;
    void OnSocketConnectionFailure(zr::IAsyncSocket* socket, const std::string& host, uint16_t port,
                                   const std::error_code& error) override;
    void OnSocketDisconnected(zr::IAsyncSocket* socket, const std::error_code& error) override;
    void OnSocketDataArrived(zr::IAsyncSocket* socket, const std::string& data) override;

    // Tests read the fields below directly, after waiting for Events() to reach the number they
    // expect.
    std::mutex mutex;
    int connected = 0;
    int failed = 0;
    int disconnected = 0;
    std::string address;
    uint16_t port = 0;
    std::error_code error;
    std::vector<std::string> data;

    [[nodiscard]] int Events();
};

} // namespace zrtest
