#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

namespace zr {

// Where a transport connects to. Passed by shared pointer; the transport casts it to its own kind.
class IConnectInfo {
public:
    virtual ~IConnectInfo() = default;
};

// A TLS socket's server: host name or address text, and TCP port.
struct SocketConnectInfo : IConnectInfo {
    SocketConnectInfo() = default;
    SocketConnectInfo(std::string host_, uint16_t port_) : host(std::move(host_)), port(port_) {}

    std::string host;
    uint16_t port = 0;
};

// What a transport reports to its user. T is the transport interface (IAsyncSocket).
template <class T>
class AsyncSocketDelegate {
public:
    virtual ~AsyncSocketDelegate() = default;
    // Ready for data. For the TLS socket address is the IP address that answered.
    virtual void OnSocketConnected(T* socket, const std::string& address, uint16_t port) = 0;
    // Resolving, connecting or the handshake failed (certificate refused included).
    virtual void OnSocketConnectionFailure(T* socket, const std::string& host, uint16_t port,
                                           const std::error_code& error) = 0;
    // An established connection broke.
    virtual void OnSocketDisconnected(T* socket, const std::error_code& error) = 0;
    // Bytes arrived: for the TLS socket exactly one AsyncRead request, for the WebSocket one message.
    virtual void OnSocketDataArrived(T* socket, const std::string& data) = 0;
};

// A byte transport to the server: the TLS socket or the WebSocket. Always owned by a shared
// pointer. Each transport object serves one connection attempt.
class IAsyncSocket {
public:
    using Delegate = AsyncSocketDelegate<IAsyncSocket>;

    // True when every delivery is one whole frame (WebSocket), false for a byte stream.
    [[nodiscard]] virtual bool IsWebSocket() = 0;
    [[nodiscard]] virtual bool IsConnected() = 0;
    // The delegate is held weakly; the outcome is reported through it.
    virtual void Connect(const std::shared_ptr<IConnectInfo>& info, std::shared_ptr<Delegate> delegate) = 0;
    // After this the transport reports nothing more.
    virtual void Disconnect() = 0;
    virtual ~IAsyncSocket() = default;

protected:
    IAsyncSocket() = default;
    explicit IAsyncSocket(std::string caBundlePath) : m_caBundlePath(std::move(caBundlePath)) {}

    // Set once by Connect, before any report can be made.
    std::weak_ptr<Delegate> m_delegate;
    // The CA file that the server's certificate must chain to; empty means the system's CAs.
    const std::string m_caBundlePath;
};

// Exact-length reads of a byte stream: deliver exactly the next n bytes in one
// OnSocketDataArrived, requests served in order. Found on an IAsyncSocket by dynamic_cast.
class IAsyncSocketRead {
public:
    // False (nothing queued) when n is 0 or the socket is not connected.
    virtual bool AsyncRead(std::size_t n) = 0;

protected:
    ~IAsyncSocketRead() = default;
};

class IAsyncSocketWrite {
public:
    // Writes whole buffers in call order; false when data is empty or the socket is not connected.
    virtual bool AsyncWrite(const std::string& data) = 0;

protected:
    ~IAsyncSocketWrite() = default;
};

} // namespace zr
