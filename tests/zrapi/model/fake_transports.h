#pragma once

#include "core/i_async_socket.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace zrtest {

// A transport the test drives by hand: it reports what the test says and records what the
// packet socket asks of it. Single-threaded.
class FakeTransport : public zr::IAsyncSocket, public zr::IAsyncSocketWrite {
public:
    explicit FakeTransport(bool webSocket) : m_webSocket(webSocket) {}

    bool IsWebSocket() override { return m_webSocket; }
    bool IsConnected() override { return connected; }
    void Connect(const std::shared_ptr<zr::IConnectInfo>&, std::shared_ptr<Delegate> delegate) override
    {
        m_delegate = delegate;
        ++connects;
    }
    void Disconnect() override
    {
        connected = false;
        ++disconnects;
    }
    bool AsyncWrite(const std::string& data) override
    {
        if (data.empty() || !connected) {
            return false;
        }
        writes.push_back(data);
        return true;
    }

    void ReportConnected()
    {
        connected = true;
        if (auto delegate = m_delegate.lock()) {
            delegate->OnSocketConnected(this, "10.1.2.3", 4443);
        }
    }
    void ReportDisconnected()
    {
        connected = false;
        if (auto delegate = m_delegate.lock()) {
            delegate->OnSocketDisconnected(this, std::make_error_code(std::errc::connection_reset));
        }
    }
    void ReportFailure()
    {
        if (auto delegate = m_delegate.lock()) {
            delegate->OnSocketConnectionFailure(this, "server", 4443, std::make_error_code(std::errc::timed_out));
        }
    }
    // One delivery, as the WebSocket makes them (and as a stream would for a served read).
    void Deliver(const std::string& data)
    {
        if (auto delegate = m_delegate.lock()) {
            delegate->OnSocketDataArrived(this, data);
        }
    }

    bool connected = false;
    int connects = 0;
    int disconnects = 0;
    std::vector<std::string> writes;

private:
    const bool m_webSocket;
};

// A byte stream: bytes fed by the test serve the exact-length read requests in order.
class FakeStreamTransport final : public FakeTransport, public zr::IAsyncSocketRead {
public:
    FakeStreamTransport() : FakeTransport(false) {}

    bool AsyncRead(std::size_t n) override
    {
        if (n == 0 || !connected) {
            return false;
        }
        reads.push_back(n);
        return true;
    }

    // Adds bytes from the wire and serves every read request they complete.
    void Feed(const std::string& bytes)
    {
        m_incoming += bytes;
        while (connected && !reads.empty() && m_incoming.size() >= reads.front()) {
            const std::size_t n = reads.front();
            reads.pop_front();
            const std::string data = m_incoming.substr(0, n);
            m_incoming.erase(0, n);
            Deliver(data);
        }
    }

    std::deque<std::size_t> reads;

private:
    std::string m_incoming;
};

} // namespace zrtest
