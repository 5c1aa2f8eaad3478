/*
 * Carries one TLS WebSocket connection on a library endpoint that has a loop thread of its own.
 * Connect sets up the endpoint and its handlers and starts the thread; the handlers then turn
 * library events into delegate calls. Messages go to the delegate straight from the loop thread,
 * while the open, failure and close reports are posted to the main loop, where m_stopped and
 * m_status decide whether they still count. The handle of the connection is guarded by the library
 * mutex, and whoever swaps it out does the closing.
 */
#include "core/async_web_socket.h"

#include "core/frame_limits.h"
#include "core/log_message.h"
#include "core/task.h"
#include "core/tls_client_config.h"
#include "crashdump/thread_start.h"

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_client.hpp>

#include <thread>

namespace zr {

namespace {

using Client = websocketpp::client<websocketpp::config::asio_tls_client>;

// Every error this transport reports: the library's own codes only reach the log.
std::error_code TransportError()
{
    return {-1, std::generic_category()};
}

std::string WebSocketUri(const WebSocketConnectInfo& info)
{
    const bool ipv6Literal = info.host.find(':') != std::string::npos;
    const std::string host = ipv6Literal ? "[" + info.host + "]" : info.host;
    return "wss://" + host + ":" + std::to_string(info.port) + info.path;
}

} // namespace

// The WebSocket library's endpoint (its own I/O context) and the one connection on it.
class AsyncWebSocket::Library {
public:
    Client client;
    // Guards connection: the handle is replaced by Connect and dropped by Disconnect.
    std::mutex mutex;
    websocketpp::connection_hdl connection;

    // Returns a copy, so the lock is released before the caller hands the handle to the library.
    websocketpp::connection_hdl Connection()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return connection;
    }
};

AsyncWebSocket::AsyncWebSocket(const std::string& caBundlePath) : IAsyncSocket(caBundlePath) {}

AsyncWebSocket::~AsyncWebSocket()
{
    // The loop thread holds a strong reference, so by now it has ended or never ran.
    m_status.exchange(kIdle);
    ZLOG_DEBUG << "websoket:" << this << " was destroyed";
}

// Turns true when the open report runs on the main loop, slightly after the library has finished
// its handshake.
bool AsyncWebSocket::IsConnected()
{
    return m_status.load() == kConnected;
}

void AsyncWebSocket::Connect(const std::shared_ptr<IConnectInfo>& info, std::shared_ptr<Delegate> delegate)
{
    m_delegate = delegate;
    m_info = std::dynamic_pointer_cast<WebSocketConnectInfo>(info);
    if (!m_info) {
        ZLOG_ERROR << "dynamic_cast webSocketConnInfo == nullptr";
        return;
    }
    if (m_library) {
        ZLOG_ERROR << "websocket:" << this << " serves one connection only";
        return;
    }

    // Kept local until the connection has been made, so an attempt that fails earlier leaves
    // m_library null.
    auto library = std::make_shared<Library>();
    Client& client = library->client;
    client.clear_access_channels(websocketpp::log::alevel::all);
    client.clear_error_channels(websocketpp::log::elevel::all);
    std::error_code error;
    client.init_asio(error);
    if (error) {
        ZLOG_ERROR << "failed to create the websocket context:" << error.message();
        return;
    }
    // A message that big cannot be a packet: the library closes the connection instead.
    client.set_max_message_size(kFrameHeaderSize + kMaxFrameBodySize);

    // The handlers are stored in the client, which this object owns through m_library, so a strong
    // capture would make a reference cycle. They are set before get_connection because a new
    // connection copies the endpoint's handlers.
    const std::weak_ptr<AsyncWebSocket> weak = shared_from_this();
    const std::string caBundlePath = m_caBundlePath;
    const std::string host = m_info->host;
    const auto verifyFailure = m_verifyFailure;
    client.set_tls_init_handler([caBundlePath, host, verifyFailure](websocketpp::connection_hdl) {
        auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
        TlsClientConfig::Configure(*context, caBundlePath);
        context->set_verify_callback(TlsClientConfig::MakeVerifier(host, verifyFailure));
        return context;
    });
    client.set_open_handler([weak](websocketpp::connection_hdl) {
        if (const auto self = weak.lock()) {
            self->_OnLibraryOpen();
        }
    });
    client.set_fail_handler([weak, library = std::weak_ptr<Library>(library)](websocketpp::connection_hdl hdl) {
        const auto self = weak.lock();
        const auto lib = library.lock();
        if (!self || !lib) {
            return;
        }
        std::string detail;
        std::error_code ignored;
        if (const auto con = lib->client.get_con_from_hdl(hdl, ignored)) {
            detail = std::to_string(con->get_remote_close_code()) + " and reason =" + con->get_remote_close_reason()
                     + ", error:" + con->get_ec().message();
        }
        self->_OnLibraryFail(detail);
    });
    client.set_message_handler([weak](websocketpp::connection_hdl, Client::message_ptr message) {
        if (const auto self = weak.lock()) {
            self->_wsOnMessageHandler(message->get_payload());
        }
    });
    client.set_close_handler([weak](websocketpp::connection_hdl) {
        if (const auto self = weak.lock()) {
            self->_OnLibraryClose();
        }
    });

    const auto connection = client.get_connection(WebSocketUri(*m_info), error);
    if (error) {
        ZLOG_ERROR << "ERROR: connection failed , peer reported status=-1 and reason =" << error.message();
        auto self = shared_from_this();
        RunOnMainLoop([self] {
            // Tested when the task runs, not when it is posted, so a Disconnect in between still
            // drops the report.
            if (!self->m_stopped.load()) {
                self->_ReportConnectionFailure();
            }
        });
        return;
    }
    {
        std::lock_guard<std::mutex> lock(library->mutex);
        library->connection = connection->get_handle();
    }
    m_library = library;
    // Only starts the asynchronous connect; its handlers run on the loop thread. It must precede
    // run, which would return at once without pending work.
    client.connect(connection);
    ZLOG_INFO << "begin websocket connect " << WebSocketUri(*m_info) << "," << this;

    // The loop ends by itself once the connection is closed, releasing the transport.
    // It parses what the peer sends: an overflow on it must still leave a crash dump.
    crashdump::StartThread([self = shared_from_this(), library] {
        // The handlers, and through them the delegate's data callback, execute inside run, so what
        // they throw can surface here instead of leaving the thread function.
        try {
            library->client.run();
        } catch (const std::exception& e) {
            ZLOG_ERROR << "websocket loop ended with an exception:" << e.what();
        }
    });
}

void AsyncWebSocket::_OnLibraryOpen()
{
    ZLOG_INFO << "websocket connected " << m_info->host << ":" << m_info->port << "," << this;
    auto self = shared_from_this();
    RunOnMainLoop([self] {
        if (self->m_stopped.load()) {
            return;
        }
        // Set before the delegate call, so that a write from within OnSocketConnected is accepted.
        self->m_status.exchange(kConnected);
        if (const auto delegate = self->m_delegate.lock()) {
            delegate->OnSocketConnected(self.get(), self->m_info->host, self->m_info->port);
        }
    });
}

void AsyncWebSocket::_OnLibraryFail(const std::string& detail)
{
    ZLOG_ERROR << "ERROR: connection failed , peer reported status=" << detail << "," << this;
    if (!m_verifyFailure->empty()) {
        ZLOG_ERROR << "websocket TLS handshake with " << m_info->host << ":" << m_info->port
                   << " failed: the server certificate was refused (" << *m_verifyFailure << ")," << this;
    }
    auto self = shared_from_this();
    RunOnMainLoop([self] {
        if (self->m_stopped.load()) {
            return;
        }
        self->_CloseConnection();
        self->_ReportConnectionFailure();
    });
}

void AsyncWebSocket::_wsOnMessageHandler(const std::string& payload)
{
    // Tells _disConnectNotify that the connection has carried data, so a later close counts as a
    // disconnect and not as a failure.
    m_messageReceived.store(true);
    if (const auto delegate = m_delegate.lock()) {
        delegate->OnSocketDataArrived(this, payload);
    }
}

void AsyncWebSocket::_OnLibraryClose()
{
    _disConnectNotify();
}

void AsyncWebSocket::_disConnectNotify()
{
    const bool messageReceived = m_messageReceived.load();
    auto self = shared_from_this();
    // Posted like the open report, so the two reach the delegate in the order they happened.
    RunOnMainLoop([self, messageReceived] {
        // The exchange lets one report through: if a failed send and the close handler both post a
        // task, the first reads 4 and reports, the second reads 0 and returns.
        if (self->m_stopped.load() || self->m_status.exchange(kIdle) != kConnected) {
            return;
        }
        self->_CloseConnection();
        if (!messageReceived) {
            // The server closed a connection that never carried data: it refused us.
            self->_ReportConnectionFailure();
            return;
        }
        if (const auto delegate = self->m_delegate.lock()) {
            ZLOG_ERROR << "call delegate OnSocketDisconnected," << self.get();
            delegate->OnSocketDisconnected(self.get(), TransportError());
        }
    });
}

void AsyncWebSocket::_ReportConnectionFailure()
{
    if (const auto delegate = m_delegate.lock()) {
        delegate->OnSocketConnectionFailure(this, m_info->host, m_info->port, TransportError());
    }
}

bool AsyncWebSocket::AsyncWrite(const std::string& data)
{
    if (data.empty() || m_status.load() != kConnected || !m_library) {
        return false;
    }
    std::error_code error;
    // Success means that the library has queued the message, not that the server has received it.
    // A handle already taken out by _CloseConnection comes back as an error.
    m_library->client.send(m_library->Connection(), data, websocketpp::frame::opcode::binary, error);
    if (error) {
        ZLOG_ERROR << "websocket send failed:" << error.message() << "," << this;
        _disConnectNotify();
        return false;
    }
    return true;
}

void AsyncWebSocket::Disconnect()
{
    // Raised before closing, so that tasks already queued for the main loop see it. It is not
    // lowered again.
    m_stopped.store(true);
    _CloseConnection();
}

void AsyncWebSocket::_CloseConnection()
{
    m_status.exchange(kIdle);
    if (!m_library) {
        return;
    }
    websocketpp::connection_hdl connection;
    {
        std::lock_guard<std::mutex> lock(m_library->mutex);
        // Taking the handle out under the lock lets one caller do the closing: the next one swaps
        // out an empty handle, which counts as expired, and returns.
        connection.swap(m_library->connection);
    }
    if (connection.expired()) {
        return;
    }
    std::error_code error;
    const auto con = m_library->client.get_con_from_hdl(connection, error);
    // The closing handshake needs an open connection; in other states there is no close frame to
    // exchange.
    if (con && con->get_state() == websocketpp::session::state::open) {
        // A clean close; the loop ends once the server has answered or the close timed out.
        con->close(websocketpp::close::status::going_away, "", error);
        if (!error) {
            return;
        }
    }
    // Still connecting, or the close could not start: end the library's loop outright.
    m_library->client.stop();
}

} // namespace zr
