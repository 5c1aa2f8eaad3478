#pragma once

#include "core/i_async_socket.h"

#include <asio/ip/tcp.hpp>
#include <asio/ssl/stream.hpp>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace zr {

// The client's TLS 1.2 socket to the enterprise server, driven on the I/O thread of
// NetworkService. The server's certificate must chain to the CA file given at construction and
// match the host name of the connect info; anything else is a connection failure.
// Connect, Disconnect, AsyncRead and AsyncWrite are called on the main loop; every delegate call
// is made on the main loop; completion handlers run on the I/O thread. One object serves one
// connection; it must be owned by a shared pointer.
class AsyncSocket final : public std::enable_shared_from_this<AsyncSocket>,
                          public IAsyncSocket,
                          public IAsyncSocketRead,
                          public IAsyncSocketWrite {
public:
    // caBundlePath: the CA file the server certificate must chain to (system CAs when empty).
    explicit AsyncSocket(const std::string& caBundlePath);
    ~AsyncSocket() override;

    AsyncSocket(const AsyncSocket&) = delete;
    AsyncSocket& operator=(const AsyncSocket&) = delete;

    [[nodiscard]] bool IsWebSocket() override { return false; }
    [[nodiscard]] bool IsConnected() override;
    // info must be a SocketConnectInfo.
    void Connect(const std::shared_ptr<IConnectInfo>& info, std::shared_ptr<Delegate> delegate) override;
    void Disconnect() override;
    bool AsyncRead(std::size_t n) override;
    bool AsyncWrite(const std::string& data) override;

private:
    using SslStream = asio::ssl::stream<asio::ip::tcp::socket>;
    using Endpoints = asio::ip::tcp::resolver::results_type;

    enum Status : int32_t {
        kIdle = 0,
        kResolving = 1,
        kTcpConnecting = 2,
        kHandshaking = 3,
        kConnected = 4,
    };

    // Main loop.
    void _LowLayerConnect(const Endpoints& endpoints, const std::string& host, uint16_t port);
    void _SslHandshake(const asio::ip::tcp::endpoint& endpoint, const std::string& host, uint16_t port);
    void _ReportConnectionFailure(const std::string& host, uint16_t port, const std::error_code& error);
    // I/O thread.
    void _DoRead();
    void _DoWrite();
    void _ReportBroken(const std::error_code& error);
    // Any thread; the socket work itself is posted to the I/O thread.
    void _AsyncDisconnect();

    asio::ip::tcp::resolver m_resolver;
    // Made once; the shutdown jobs hold their own references to it.
    const std::shared_ptr<SslStream> m_stream;
    // Both touched only on the I/O thread; the front entry is in flight.
    std::list<std::string> m_readRequests;
    std::list<std::string> m_writeQueue;
    std::atomic<int32_t> m_status{kIdle};
    // Why the last handshake refused the server's certificate; written and read on the I/O thread.
    const std::shared_ptr<std::string> m_verifyFailure = std::make_shared<std::string>();
};

} // namespace zr
