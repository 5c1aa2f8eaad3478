/*
 * Runs the connection behind a login QR code. Connect looks up the server on a worker task,
 * _DoConnect opens a WebSocket to the first one, and OnConnected reports the code's uuid; the scan
 * and confirm requests that follow are stored in the current account, answered and passed to the
 * callbacks. Lookup results and packets are both moved to the main loop, where m_socket and
 * m_closed are used without a lock. These two decide whether a socket event still counts: it must
 * come from the present socket, and the logic must not be closed.
 */
#include "model/qr_logic.h"

#include "core/async_web_socket.h"
#include "core/log_message.h"
#include "core/task.h"
#include "model/account_info_impl.h"
#include "model/account_mgr.h"
#include "model/buin_dns_cache.h"
#include "model/dns_mgr.h"
#include "model/dns_resolver.h"
#include "model/make_packet.h"
#include "model/protocol_names.h"
#include "model/request_ids.h"

#include "kvex_client_login.pb.h"
#include "kvex_client_push.pb.h"
#include "kvex_pack_comm.pb.h"

namespace zr {

namespace {

constexpr const char* kQrPath = "/v3/api/zrqrcode/ws";

// The cache is looked up anew on each call because it is chosen by the account's current buin, gid
// and account name, which the scan and confirm handlers can change.
std::shared_ptr<BuinDnsCache> AccountCache(DnsMgr& dnsMgr, AccountInfoImpl& account)
{
    return dnsMgr.GetBuinDnsCache(static_cast<uint32_t>(account.Buin()), account.Gid(), account.Account());
}

} // namespace

QrLogic::QrLogic(std::shared_ptr<DnsMgr> dnsMgr, std::shared_ptr<AccountMgr> accountMgr, LogicEnvironment environment)
    : m_dnsMgr(std::move(dnsMgr)),
      m_accountMgr(std::move(accountMgr)),
      m_environment(WithDefaults(std::move(environment),
                                 [](const std::string& caPath) -> std::shared_ptr<IAsyncSocket> {
                                     return std::make_shared<AsyncWebSocket>(caPath);
                                 }))
{
    _Register(pb::qrcode_ready_rsp.number(), &QrLogic::_HandleQrCodeReadyRsq);
    _Register(pb::qrcode_scan_req.number(), &QrLogic::_HandleQrCodeScanReq);
    _Register(pb::qrcode_confirm_req.number(), &QrLogic::_HandleQrCodeConfirmReq);
}

QrLogic::~QrLogic()
{
    // Connect gave the transport a shared pointer to the socket, so releasing m_socket alone may
    // not end the connection.
    if (m_socket) {
        m_socket->Disconnect();
    }
}

void QrLogic::Connect()
{
    m_closed = false;
    auto self = shared_from_this();
    _AsyncDnsQuery([self](bool ok, const std::vector<DnsSvrInfoPtr>& servers) {
        // The empty check also protects front() below, which is undefined for an empty vector.
        if (!ok || servers.empty()) {
            self->m_onConnectFailed.Call(self.get(), kServerQueryFailed, "get server address failed");
            return;
        }
        // Only the first server: the user can ask for a new code.
        self->_DoConnect(servers.front()->host, servers.front()->port);
    });
}

void QrLogic::Disconnect()
{
    // Set before the close, so that _IsLive turns down whatever the close sets off and
    // m_onDisConnected is not called for it.
    m_closed = true;
    if (m_socket) {
        m_socket->Disconnect();
    }
    ZLOG_INFO << "qr logic:" << this << " socket was disconnected";
}

void QrLogic::Shutdown()
{
    Disconnect();
    m_onConnected.Reset();
    m_onConnectFailed.Reset();
    m_onDisConnected.Reset();
    m_onScan.Reset();
    m_onConfirm.Reset();
}

void QrLogic::_AsyncDnsQuery(DnsCallback callback)
{
    const auto account = m_accountMgr->GetCurrentAccount();
    const int32_t buin = account->Buin();
    ZLOG_INFO << "QrLogic start to query server info from velmoqt dns server for " << buin;
    auto resolver = std::make_shared<DnsResolver>(AccountCache(*m_dnsMgr, *account));
    PostTask([self = shared_from_this(), resolver, callback = std::move(callback), buin] {
        auto result = resolver->GetServerArray("zrqrcode");
        // Back to the main loop before the callback runs, because _DoConnect replaces m_socket.
        RunOnMainLoop([self, callback, result = std::move(result), buin] {
            ZLOG_INFO << "end to query server info from velmoqt dns server " << buin;
            callback(result.ok, result.servers);
        });
    });
}

void QrLogic::_DoConnect(const std::string& host, int32_t port)
{
    const std::string caPath = PlatformCaBundlePath();
    ZLOG_INFO << "start to connect " << host << ":" << port << " [qr logic]" << this << " [socket]" << m_socket.get()
              << " cert Path: " << caPath;
    if (m_socket) {
        m_socket->Disconnect();
    }
    auto info = std::make_shared<WebSocketConnectInfo>(host, static_cast<uint16_t>(port), kQrPath);
    // A fresh ProtobufSocket for each attempt, as an aborted one refuses to connect. Events of the
    // old one no longer match m_socket and are ignored.
    m_socket = std::make_shared<ProtobufSocket>(m_environment.makeTransport(caPath));
    m_socket->Connect(info, shared_from_this());
}

bool QrLogic::_IsLive(ProtobufSocket* socket) const
{
    return socket == m_socket.get() && !m_closed;
}

void QrLogic::OnConnected(ProtobufSocket* socket)
{
    if (!_IsLive(socket)) {
        return;
    }
    // Set only once a server has accepted the connection; OnConnectionFailure expires the entry
    // instead.
    AccountCache(*m_dnsMgr, *m_accountMgr->GetCurrentAccount())->SetTtl("zrqrcode", kQrServerTtlSec);
    _SendQrCodeReadyReq();
}

void QrLogic::OnConnectionFailure(ProtobufSocket* socket)
{
    if (!_IsLive(socket)) {
        return;
    }
    // The next code asks discovery again instead of this server.
    AccountCache(*m_dnsMgr, *m_accountMgr->GetCurrentAccount())->Expire("zrqrcode");
    m_onConnectFailed.Call(this, kConnectFailed, "Failed to connect to the server, please try again later");
}

void QrLogic::OnDisconnected(ProtobufSocket* socket)
{
    if (_IsLive(socket)) {
        m_onDisConnected.Call(this);
    }
}

void QrLogic::OnPacket(ProtobufSocket* socket, const std::shared_ptr<pb::KVEXPacket>& packet)
{
    // The WebSocket delivers on its own thread; everything else of this object is the main loop's.
    RunOnMainLoop([self = shared_from_this(), socket = socket->shared_from_this(), packet] {
        // The task owns the socket, so its address cannot be reused by a newer one before
        // _Dispatch compares it with m_socket.
        self->_Dispatch(socket, packet);
    });
}

void QrLogic::_Dispatch(const std::shared_ptr<ProtobufSocket>& socket, const std::shared_ptr<pb::KVEXPacket>& packet)
{
    // Checked again here, since Disconnect or another Connect may have run between the delivery
    // and this task.
    if (socket != m_socket || m_closed) {
        return;
    }
    if (!m_handlers.HandleProtocol(packet)) {
        ZLOG_WARNING << "qr channel dropped packet " << ProtocolName(packet->cmd());
    }
}

void QrLogic::_SendQrCodeReadyReq()
{
    auto packet = MakePacket(pb::qrcode_ready_req.number());
    auto* request = packet->MutableExtension(pb::qrcode_ready_req);
    if (const auto uuid = m_accountMgr->GetCurrentAccount()->QrCodeUuid(); !uuid.empty()) {
        request->set_uuid(uuid);
    }
    m_socket->SendProtocol(packet);
}

bool QrLogic::_IsCodeOnShow(const std::string& uuid, const char* what) const
{
    const auto shown = m_accountMgr->GetCurrentAccount()->QrCodeUuid();
    // The empty check matters when no code is on show: a request without a uuid would equal the
    // empty string and pass.
    if (shown.empty() || uuid != shown) {
        ZLOG_WARNING << "qr " << what << " for a code that is not on show, dropped";
        return false;
    }
    return true;
}

bool QrLogic::_HandleQrCodeReadyRsq(const std::shared_ptr<pb::KVEXPacket>&)
{
    ZLOG_INFO << "recv qr code ready rsp";
    m_onConnected.Call(this);
    return true;
}

bool QrLogic::_HandleQrCodeScanReq(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    ZLOG_INFO << "recv qr scan request";
    const auto& request = packet->GetExtension(pb::qrcode_scan_req);
    if (!_IsCodeOnShow(request.uuid(), "scan")) {
        // True means handled, so _Dispatch does not log the packet a second time.
        return true;
    }
    const auto account = m_accountMgr->GetCurrentAccount();
    // A field the request leaves out keeps its value in the account, but the callback below gets
    // the request's value, which is then the protobuf default.
    if (request.has_gid()) {
        account->SetGid(request.gid());
    }
    if (request.has_buin()) {
        account->SetBuin(request.buin());
    }
    if (request.has_name()) {
        account->SetChsName(request.name());
    }
    if (request.has_gender()) {
        account->SetGender(request.gender());
    }
    auto answer = MakePacket(pb::qrcode_scan_rsp.number());
    answer->MutableExtension(pb::qrcode_scan_rsp);
    // Sent before the callback, which may call Disconnect; SendProtocol would then refuse.
    m_socket->SendProtocol(answer);
    m_onScan.Call(this, request.buin(), request.gid(), request.name(), request.gender());
    return true;
}

bool QrLogic::_HandleQrCodeConfirmReq(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    ZLOG_INFO << "recv qr confirm request";
    const auto& request = packet->GetExtension(pb::qrcode_confirm_req);
    if (!_IsCodeOnShow(request.uuid(), "confirm")) {
        return true;
    }
    const auto account = m_accountMgr->GetCurrentAccount();
    if (request.has_account()) {
        account->SetAccount(request.account());
    }
    if (request.has_login_key()) {
        account->SetQrLoginKey(request.login_key());
    }
    m_accountMgr->SaveAccount();
    auto answer = MakePacket(pb::qrcode_confirm_rsp.number());
    answer->MutableExtension(pb::qrcode_confirm_rsp);
    m_socket->SendProtocol(answer);
    m_onConfirm.Call(this, request.action());
    // m_closed keeps this planned end from reaching m_onDisConnected, and packets already queued
    // are dropped by _Dispatch.
    Disconnect();
    return true;
}

void QrLogic::_Register(int32_t commandId, PacketHandler handler)
{
    m_handlers.RegisterHandler(commandId, [this, handler](const std::shared_ptr<pb::KVEXPacket>& packet) {
        // Holds the object until the handler returns: the confirm handler still calls Disconnect
        // after a callback that may have released the last owner.
        const auto keepAlive = weak_from_this().lock();
        return (this->*handler)(packet);
    });
}

} // namespace zr
