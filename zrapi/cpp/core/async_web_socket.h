#pragma once

#include "core/i_async_socket.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace zr {

// A secure WebSocket server: host, port and the request path of the opening handshake.
struct WebSocketConnectInfo : IConnectInfo {
    WebSocketConnectInfo() = default;
    WebSocketConnectInfo(std::string host_, uint16_t port_, std::string path_)
        : host(std::move(host_)), port(port_), path(std::move(path_))
    {
    }

    std::string host;
    uint16_t port = 0;
    std::string path;
};

// The QR-code channel's transport: one secure WebSocket connection (RFC 6455 over TLS 1.2, the
// server's certificate checked against the CA file and the host name), on a library loop thread
// of its own. Every binary message is delivered whole as one OnSocketDataArrived, on the loop
// thread; the connection's outcome and its end are reported on the main loop. Connect, AsyncWrite
// and Disconnect may be called on any thread. One object serves one connection attempt; it must
// be owned by a shared pointer, and the loop thread keeps it alive while the connection lasts.
class AsyncWebSocket final : public std::enable_shared_from_this<AsyncWebSocket>,
                             public IAsyncSocket,
                             public IAsyncSocketWrite {
public:
    explicit AsyncWebSocket(const std::string& caBundlePath);
    ~AsyncWebSocket() override;

    AsyncWebSocket(const AsyncWebSocket&) = delete;
    AsyncWebSocket& operator=(const AsyncWebSocket&) = delete;

    [[nodiscard]] bool IsWebSocket() override { return true; }
    [[nodiscard]] bool IsConnected() override;
    // info must be a WebSocketConnectInfo; otherwise nothing happens and nothing is reported.
    // Returns at once: the outcome reaches the delegate on the main loop.
    void Connect(const std::shared_ptr<IConnectInfo>& info, std::shared_ptr<Delegate> delegate) override;
    // Closes the connection; no delegate call follows.
    void Disconnect() override;
    // Sends data as one binary message; false when data is empty, the socket is not connected or
    // the library refuses it (the connection is then treated as closed).
    bool AsyncWrite(const std::string& data) override;

private:
    class Library;

    enum Status : int32_t {
        kIdle = 0,
        kConnected = 4,
    };

    // Loop thread.
    void _OnLibraryOpen();
    void _OnLibraryFail(const std::string& detail);
    void _wsOnMessageHandler(const std::string& payload);
    void _OnLibraryClose();
    // Any thread: reports the connection's end once, on the main loop.
    void _disConnectNotify();
    // Main loop.
    void _ReportConnectionFailure();
    void _CloseConnection();

    std::shared_ptr<Library> m_library;
    std::shared_ptr<WebSocketConnectInfo> m_info;
    std::atomic<int32_t> m_status{kIdle};
    // Set by Disconnect: reports still queued for the main loop are dropped.
    std::atomic<bool> m_stopped{false};
    // Set by the first message, before the close handler on the same thread reads it.
    std::atomic<bool> m_messageReceived{false};
    // Why the handshake refused the server's certificate; written on the loop thread.
    const std::shared_ptr<std::string> m_verifyFailure = std::make_shared<std::string>();
};

} // namespace zr
