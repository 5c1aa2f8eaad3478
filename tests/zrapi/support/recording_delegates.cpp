/*
 * Two delegates that record socket callbacks so that a test can inspect them from another thread.
 * Each guards its records with a single mutex, and the packet delegate's getters return copies
 * that later callbacks cannot change.
 */
#include "recording_delegates.h"

namespace zrtest {

void RecordingPacketDelegate::OnConnected(zr::ProtobufSocket*)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counts.connected;
}

void RecordingPacketDelegate::OnConnectionFailure(zr::ProtobufSocket*)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counts.failed;
}

void RecordingPacketDelegate::OnDisconnected(zr::ProtobufSocket*)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counts.disconnected;
}

// The hook runs after the lock is released, so it may call Snapshot or Packets without deadlocking
// on the non-recursive mutex, and it already finds this packet recorded.
void RecordingPacketDelegate::OnPacket(zr::ProtobufSocket* socket, const std::shared_ptr<pb::KVEXPacket>& packet)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_counts.packets;
        m_packets.push_back(packet);
        // Pushed under the same lock as the packet, so equal indexes in the two lists belong
        // together.
        m_packetThreads.push_back(std::this_thread::get_id());
    }
    if (onPacket) {
        onPacket(socket, packet);
    }
}

RecordingPacketDelegate::Counts RecordingPacketDelegate::Snapshot()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts;
}

std::vector<std::shared_ptr<pb::KVEXPacket>> RecordingPacketDelegate::Packets()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_packets;
}

std::vector<std::thread::id> RecordingPacketDelegate::PacketThreads()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_packetThreads;
}

void RecordingSocketDelegate::OnSocketConnected(zr::IAsyncSocket*, const std::string& address_, uint16_t port_)
{
    std::lock_guard<std::mutex> lock(mutex);
    ++connected;
    address = address_;
    port = port_;
}

void RecordingSocketDelegate::OnSocketConnectionFailure(zr::IAsyncSocket*, const std::string&, uint16_t,
                                                        const std::error_code& error_)
{
    std::lock_guard<std::mutex> lock(mutex);
    ++failed;
    // Connection failures and disconnects share this field, so it holds the error of whichever
    // came last.
    error = error_;
}

void RecordingSocketDelegate::OnSocketDisconnected(zr::IAsyncSocket*, const std::error_code& error_)
{
    std::lock_guard<std::mutex> lock(mutex);
    ++disconnected;
    error = error_;
}

void RecordingSocketDelegate::OnSocketDataArrived(zr::IAsyncSocket*, const std::string& data_)
{
    std::lock_guard<std::mutex> lock(mutex);
    data.push_back(data_);
}

// Each data callback counts once, whatever its size: one connect, two data arrivals and one
// disconnect give 4.
int RecordingSocketDelegate::Events()
{
    std::lock_guard<std::mutex> lock(mutex);
    return connected + failed + disconnected + static_cast<int>(data.size());
}

} // namespace zrtest
