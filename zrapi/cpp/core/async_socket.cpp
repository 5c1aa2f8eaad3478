/*
 * Runs a TLS client connection as a chain of asynchronous steps: resolve, TCP connect, handshake,
 * then queued reads and writes. The steps complete on the I/O thread, and results for the delegate
 * are handed to the main loop. The atomic m_status ties the two together: a step goes on just if
 * the status is still the one it expects, and a disconnect sets kIdle, which stops the steps still
 * under way. The read and write queues are touched on the I/O thread alone. Pending handlers hold
 * a strong reference, so the object must be owned by a shared_ptr.
 */
#include "core/async_socket.h"

#include "core/log_message.h"
#include "core/network_service.h"
#include "core/task.h"
#include "core/tls_client_config.h"

#include <asio/connect.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include <chrono>

namespace zr {

namespace {

using SslStream = asio::ssl::stream<asio::ip::tcp::socket>;

// How long a closing socket waits for the server's answer to its close_notify.
constexpr auto kShutdownGrace = std::chrono::seconds(2);

// An aborted operation is the result of a cancel made here, so handlers end quietly instead of
// reporting a failure.
bool IsAborted(const std::error_code& error)
{
    return error == asio::error::operation_aborted;
}

// Does nothing on success, so callers can pass a result without testing it first.
void _PrintErrorCode(const char* what, const std::error_code& error, const void* object)
{
    if (!error) {
        return;
    }
    ZLOG_ERROR << what << " error:" << error.value() << "," << error.message()
               << ", category:" << error.category().name() << "," << error.message() << "," << object;
}

// May be called twice for one stream: the second call finds the socket closed and does nothing.
// The shutdown and the grace timer both rely on this.
void _ShutdownSslSocketLowestLayer(const std::shared_ptr<SslStream>& stream)
{
    auto& socket = stream->lowest_layer();
    std::error_code error;
    if (socket.is_open()) {
        socket.shutdown(asio::ip::tcp::socket::shutdown_both, error);
        // A socket the peer has already reset reports "not connected" here; that is expected.
        if (error != asio::error::not_connected) {
            _PrintErrorCode("lowest layer shutdown", error, stream.get());
        }
        socket.close(error);
        _PrintErrorCode("lowest layer close", error, stream.get());
        ZLOG_INFO << "ssl socket was closed," << stream.get() << "," << stream.use_count();
    }
}

// I/O thread: sends close_notify and closes the TCP socket once the server answered it, or
// after a grace period when it does not.
void _ShutdownConnectedStream(const std::shared_ptr<SslStream>& stream)
{
    ZLOG_INFO << "begin ssl shutdown," << stream.get();
    std::error_code ignored;
    // Ends pending reads and writes. Their handlers get operation_aborted and return without
    // reporting a broken connection.
    stream->lowest_layer().cancel(ignored);
    // Whichever comes first closes the socket. An answer after 0.3 s cancels the timer, whose
    // handler then sees an abort and does nothing. Without an answer the timer closes the socket
    // at 2 s, which also ends the shutdown, and its own close finds nothing left to do. Both
    // handlers hold the stream, so the AsyncSocket may already be gone.
    auto timer = std::make_shared<asio::steady_timer>(stream->get_executor(), kShutdownGrace);
    timer->async_wait([stream](const std::error_code& error) {
        if (!IsAborted(error)) {
            _ShutdownSslSocketLowestLayer(stream);
        }
    });
    stream->async_shutdown([stream, timer](const std::error_code& error) {
        // The peer closing the TCP connection instead of answering is the common case.
        if (!IsAborted(error) && error != asio::error::eof && error != asio::ssl::error::stream_truncated) {
            _PrintErrorCode("async ssl shutdown", error, stream.get());
        }
        ZLOG_INFO << "ssl shutdown is done," << stream.get() << "," << stream.use_count();
        // Left running, the timer's handler would keep the stream alive for the rest of the grace
        // period.
        timer->cancel();
        _ShutdownSslSocketLowestLayer(stream);
    });
}

} // namespace

// The stream is held by a shared_ptr so that a shutdown can finish after this object is destroyed.
// The resolver and the stream use the same I/O context, to which the other methods post their
// work.
AsyncSocket::AsyncSocket(const std::string& caBundlePath)
    : IAsyncSocket(caBundlePath),
      m_resolver(NetworkService::Instance()->GetIoContext()),
      m_stream([&caBundlePath] {
          // The stream keeps the OpenSSL context alive; the asio wrapper can go.
          asio::ssl::context context(asio::ssl::context::tls_client);
          // Must come before the stream is made: an OpenSSL connection takes over its context's
          // settings when it is created.
          TlsClientConfig::Configure(context, caBundlePath);
          return std::make_shared<SslStream>(NetworkService::Instance()->GetIoContext(), context);
      }())
{
    ZLOG_INFO << "ssl_socket:" << m_stream.get() << " was created";
}

// Work posted from here holds the stream and not this object, which is past the point where a
// strong reference can be taken.
AsyncSocket::~AsyncSocket()
{
    _AsyncDisconnect();
    ZLOG_DEBUG << "async soket:" << this << " was destroyed";
}

bool AsyncSocket::IsConnected()
{
    return m_status.load() == kConnected;
}

// Starts the chain and returns; no outcome is reported from inside the call. Info of another type
// is logged and dropped, with the status unchanged and no call to the delegate.
void AsyncSocket::Connect(const std::shared_ptr<IConnectInfo>& info, std::shared_ptr<Delegate> delegate)
{
    // Held weakly: the caller keeps the delegate alive, and reports are dropped once it is gone.
    m_delegate = delegate;
    const auto socketInfo = std::dynamic_pointer_cast<SocketConnectInfo>(info);
    if (!socketInfo) {
        ZLOG_ERROR << "connect info is not a SocketConnectInfo," << this;
        return;
    }
    // Set before the resolve starts, because its handler gives up on any other status.
    m_status.exchange(kResolving);
    ZLOG_INFO << "begin resolve IP address for " << socketInfo->host << ":" << socketInfo->port << "," << this;

    auto self = shared_from_this();
    // The flag leaves out address families this machine has no address for, such as IPv6 results
    // on a host with IPv4 alone.
    m_resolver.async_resolve(
        socketInfo->host, std::to_string(socketInfo->port), asio::ip::resolver_base::address_configured,
        [self, socketInfo](const std::error_code& error, const Endpoints& endpoints) {
            _PrintErrorCode("get IP address", error, self.get());
            if (!error && !endpoints.empty()) {
                const auto first = endpoints.begin()->endpoint();
                ZLOG_INFO << "end resolve IP address for " << socketInfo->host << ":" << socketInfo->port
                          << " => result: [" << first.address().to_string() << ":" << first.port() << "],"
                          << self.get();
            }
            // Either condition means the attempt was called off, so the delegate hears nothing.
            if (IsAborted(error) || self->m_status.load() != kResolving) {
                return;
            }
            RunOnMainLoop([self, socketInfo, error, endpoints] {
                if (error) {
                    self->_ReportConnectionFailure(socketInfo->host, socketInfo->port, error);
                } else {
                    self->_LowLayerConnect(endpoints, socketInfo->host, socketInfo->port);
                }
            });
        });
}

// Main loop. The compare-exchange settles a race with Disconnect: if that came first, the status
// is kIdle, the exchange fails and expected then holds the kIdle that the log line prints.
void AsyncSocket::_LowLayerConnect(const Endpoints& endpoints, const std::string& host, uint16_t port)
{
    int32_t expected = kResolving;
    if (!m_status.compare_exchange_strong(expected, kTcpConnecting)) {
        ZLOG_INFO << "stop low layer connect since current status is " << expected << "," << this;
        return;
    }
    if (!endpoints.empty()) {
        const auto first = endpoints.begin()->endpoint();
        ZLOG_INFO << "begin low layer connect " << first.address().to_string() << ":" << first.port() << "," << this;
    }
    // All socket calls are made on the I/O thread, so a concurrent Disconnect never races them.
    auto self = shared_from_this();
    asio::post(NetworkService::Instance()->GetIoContext(), [self, endpoints, host, port] {
        // Checked again because a disconnect's cancel may have run before this work did, and a
        // connect started now would have nothing left to stop it. If the status changes after this
        // check, the cancel is queued behind this work and closes the socket.
        if (self->m_status.load() != kTcpConnecting) {
            return;
        }
        // Tries the endpoints in order until one accepts. If the first of two refuses and the
        // second accepts, the handler sees no error and gets the second endpoint.
        asio::async_connect(
            self->m_stream->lowest_layer(), endpoints,
            [self, host, port](const std::error_code& error, const asio::ip::tcp::endpoint& endpoint) {
                _PrintErrorCode("low layer connect", error, self.get());
                if (!error) {
                    ZLOG_INFO << "end low layer connect " << endpoint.address().to_string() << ":"
                              << endpoint.port() << "," << self.get();
                }
                if (IsAborted(error) || self->m_status.load() != kTcpConnecting) {
                    return;
                }
                RunOnMainLoop([self, host, port, error, endpoint] {
                    if (error) {
                        self->_ReportConnectionFailure(host, port, error);
                    } else {
                        self->_SslHandshake(endpoint, host, port);
                    }
                });
            });
    });
}

// Follows the pattern of _LowLayerConnect: claim the status on the main loop, check it again on
// the I/O thread. The host name travels along because the certificate check and the server name
// need it, not the resolved address.
void AsyncSocket::_SslHandshake(const asio::ip::tcp::endpoint& endpoint, const std::string& host, uint16_t port)
{
    int32_t expected = kTcpConnecting;
    if (!m_status.compare_exchange_strong(expected, kHandshaking)) {
        ZLOG_INFO << "stop ssl handshake since current status is " << expected << "," << this;
        return;
    }
    ZLOG_INFO << "begin SSL handshake " << endpoint.address().to_string() << ":" << endpoint.port() << ","
              << this << " hostName:" << host << " port:" << port;

    auto self = shared_from_this();
    asio::post(NetworkService::Instance()->GetIoContext(), [self, endpoint, host, port] {
        if (self->m_status.load() != kHandshaking) {
            return;
        }
        // Shared with the verifier, so a reason left by an earlier handshake must not show up in
        // this one's log.
        self->m_verifyFailure->clear();
        // The verification mode, the callback and the server name must all be in place before the
        // handshake starts: the name is sent in the first message, and the certificate is judged
        // during the exchange.
        self->m_stream->set_verify_mode(asio::ssl::verify_peer);
        self->m_stream->set_verify_callback(TlsClientConfig::MakeVerifier(host, self->m_verifyFailure));
        TlsClientConfig::SetServerName(self->m_stream->native_handle(), host);
        self->m_stream->async_handshake(asio::ssl::stream_base::client, [self, endpoint, host,
                                                                         port](const std::error_code& error) {
            _PrintErrorCode("SSL handshake", error, self.get());
            if (IsAborted(error) || self->m_status.load() != kHandshaking) {
                return;
            }
            // Only a clean handshake counts: a truncated one is a failure like any other.
            if (!error) {
                ZLOG_INFO << "end SSL handshake " << endpoint.address().to_string() << ":" << endpoint.port()
                          << "," << self.get();
                // Drops whatever an earlier connection left. No new request can be lost, as
                // AsyncRead and AsyncWrite refuse until the main loop sets kConnected further
                // down.
                self->m_readRequests.clear();
                self->m_writeQueue.clear();
                const std::string address = endpoint.address().to_string();
                const uint16_t connectedPort = endpoint.port();
                RunOnMainLoop([self, address, connectedPort] {
                    // A Disconnect that came after the handshake finished wins: no report.
                    int32_t handshaking = kHandshaking;
                    if (!self->m_status.compare_exchange_strong(handshaking, kConnected)) {
                        return;
                    }
                    if (const auto delegate = self->m_delegate.lock()) {
                        delegate->OnSocketConnected(self.get(), address, connectedPort);
                    }
                });
                return;
            }
            // Filled in when the verifier refused the certificate; it says more than the
            // handshake's general error code.
            if (!self->m_verifyFailure->empty()) {
                ZLOG_ERROR << "SSL handshake with " << host << ":" << port
                           << " failed: the server certificate was refused (" << *self->m_verifyFailure << "),"
                           << self.get();
            }
            RunOnMainLoop([self, host, port, error] { self->_ReportConnectionFailure(host, port, error); });
        });
    });
}

// Main loop. Disconnects first, so the delegate finds the socket idle during the callback and
// nothing here changes the status after it.
void AsyncSocket::_ReportConnectionFailure(const std::string& host, uint16_t port, const std::error_code& error)
{
    _AsyncDisconnect();
    if (const auto delegate = m_delegate.lock()) {
        delegate->OnSocketConnectionFailure(this, host, port, error);
    }
}

// True means the request was queued, not that data came. A request for n bytes is answered by one
// OnSocketDataArrived with exactly n bytes, or by none if the connection ends first.
bool AsyncSocket::AsyncRead(std::size_t n)
{
    if (n == 0 || m_status.load() != kConnected) {
        return false;
    }
    auto self = shared_from_this();
    asio::post(NetworkService::Instance()->GetIoContext(), [self, n] {
        self->m_readRequests.emplace_back(n, '\0');
        // A size of one means no read was running. After AsyncRead(4) and AsyncRead(100), the
        // second finds two entries and just waits; the first one's handler starts it.
        if (self->m_readRequests.size() == 1) {
            self->_DoRead();
        }
    });
    return true;
}

void AsyncSocket::_DoRead()
{
    if (m_readRequests.empty()) {
        return;
    }
    auto self = shared_from_this();
    // The read writes straight into the front entry, which must stay in place until the handler
    // runs. Requests added at the back do not move it.
    auto& buffer = m_readRequests.front();
    asio::async_read(*m_stream, asio::buffer(buffer.data(), buffer.size()),
                     [self](const std::error_code& error, std::size_t) {
                         if (IsAborted(error)) {
                             return;
                         }
                         // The failed request stays at the front, so requests queued after it
                         // start no further read on the broken stream.
                         if (error) {
                             _PrintErrorCode("_DoRead", error, self.get());
                             self->_ReportBroken(error);
                             return;
                         }
                         // The bytes are moved out before the entry is popped, and then belong to
                         // the main loop's callback. The next read can start without waiting for
                         // the delegate.
                         auto data = std::make_shared<std::string>(std::move(self->m_readRequests.front()));
                         self->m_readRequests.pop_front();
                         RunOnMainLoop([self, data] {
                             if (const auto delegate = self->m_delegate.lock()) {
                                 delegate->OnSocketDataArrived(self.get(), *data);
                             }
                         });
                         self->_DoRead();
                     });
}

// Copies the data into the posted work, so the caller's string may go at once. True means queued;
// a finished write is not reported, and a failed one shows up as a disconnect.
bool AsyncSocket::AsyncWrite(const std::string& data)
{
    if (data.empty() || m_status.load() != kConnected) {
        return false;
    }
    auto self = shared_from_this();
    asio::post(NetworkService::Instance()->GetIoContext(), [self, data]() mutable {
        self->m_writeQueue.push_back(std::move(data));
        // One write at a time: overlapping writes on a stream could mix their bytes. Later data
        // waits in the queue, and the running write's handler sends it.
        if (self->m_writeQueue.size() == 1) {
            self->_DoWrite();
        }
    });
    return true;
}

void AsyncSocket::_DoWrite()
{
    if (m_writeQueue.empty()) {
        return;
    }
    auto self = shared_from_this();
    // The asio buffer points at these bytes without owning them, so the entry is popped in the
    // handler and not here.
    const auto& front = m_writeQueue.front();
    asio::async_write(*m_stream, asio::buffer(front), [self](const std::error_code& error, std::size_t) {
        if (IsAborted(error)) {
            return;
        }
        if (error) {
            _PrintErrorCode("_DoWrite", error, self.get());
            self->_ReportBroken(error);
            return;
        }
        self->m_writeQueue.pop_front();
        self->_DoWrite();
    });
}

// Called on the I/O thread, decided on the main loop. When a read and a write both fail over one
// break, the first report sets the status to kIdle and the second finds it so and returns; the
// delegate hears of it once. A Disconnect that came earlier silences both.
void AsyncSocket::_ReportBroken(const std::error_code& error)
{
    ZLOG_INFO << "_ReportBroken," << this;
    auto self = shared_from_this();
    RunOnMainLoop([self, error] {
        if (self->m_status.load() != kConnected) {
            return;
        }
        self->_AsyncDisconnect();
        if (const auto delegate = self->m_delegate.lock()) {
            ZLOG_ERROR << "call delegate OnSocketDisconnected," << self.get();
            delegate->OnSocketDisconnected(self.get(), error);
        }
    });
}

// Returns before the socket is closed, and the delegate is not told.
void AsyncSocket::Disconnect()
{
    _AsyncDisconnect();
}

// Reading the old status and setting kIdle is one atomic step, so of two calls just one sees
// kConnected and starts the shutdown. The old status picks the clean-up, which is posted to the
// I/O thread.
void AsyncSocket::_AsyncDisconnect()
{
    const int32_t old = m_status.exchange(kIdle);
    auto& io = NetworkService::Instance()->GetIoContext();
    switch (old) {
    case kResolving:
        // Pending work holds a strong reference, so while resolving the socket is never being
        // destroyed and a strong reference can be taken.
        if (auto self = weak_from_this().lock()) {
            // If the resolve has already completed, the cancel does nothing and the changed status
            // stops its handler instead.
            asio::post(io, [self] { self->m_resolver.cancel(); });
        }
        break;
    case kTcpConnecting:
    case kHandshaking:
        // No TLS session is established yet, so the TCP socket is closed without a close_notify.
        // Capturing the stream instead of this object lets the destructor take this path too.
        asio::post(io, [stream = m_stream] {
            std::error_code error;
            stream->lowest_layer().cancel(error);
            if (error) {
                ZLOG_INFO << "cancel socket exception," << stream.get();
            }
            _ShutdownSslSocketLowestLayer(stream);
        });
        break;
    case kConnected:
        ZLOG_INFO << "prepare ssl shutdown," << this;
        asio::post(io, [stream = m_stream] { _ShutdownConnectedStream(stream); });
        break;
    // Already idle, so a repeated disconnect, such as the destructor's after Disconnect, has no
    // effect.
    default:
        break;
    }
}

} // namespace zr
