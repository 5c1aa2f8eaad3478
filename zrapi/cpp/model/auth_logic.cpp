/*
 * Ties the socket's events to the sign-in steps and to the handlers of incoming commands. The
 * constructor binds command numbers to handlers; a new connection sends the relogin, QR or plain
 * login request, and packets go to m_onProtocol or, if it does not take them, to those handlers.
 * Events from a socket that is no longer the current one are dropped, and m_isCancelled, set by
 * Disconnect, also stops connects, failures and packets.
 */
#include "model/auth_logic.h"

#include "core/async_socket.h"
#include "core/log_message.h"
#include "model/account_info_impl.h"
#include "model/account_mgr.h"
#include "model/buin_dns_cache.h"
#include "model/dns_mgr.h"
#include "model/make_packet.h"

#include "kvex_client_login.pb.h"
#include "kvex_client_p2p.pb.h"
#include "kvex_client_push.pb.h"
#include "kvex_pack_comm.pb.h"

namespace zr {

AuthLogic::AuthLogic(std::shared_ptr<DnsMgr> dnsMgr, std::shared_ptr<AccountMgr> accountMgr,
                     LogicEnvironment environment)
    : m_dnsMgr(std::move(dnsMgr)),
      m_accountMgr(std::move(accountMgr)),
      m_environment(WithDefaults(std::move(environment),
                                 [](const std::string& caPath) -> std::shared_ptr<IAsyncSocket> {
                                     return std::make_shared<AsyncSocket>(caPath);
                                 }))
{
    _Register(pb::user_login_rsp.number(), &AuthLogic::_HandleUserLoginRsp);
    _Register(pb::user_kick_out_event.number(), &AuthLogic::_HandleKickOutEvent);
    _Register(pb::hello_req.number(), &AuthLogic::_HandleServerHelloReq);
    _Register(pb::hello_rsp.number(), &AuthLogic::_HandleHelloRsp);
    _Register(pb::p2p_init_req.number(), &AuthLogic::_HandleP2PProtocol);
    _Register(pb::p2p_init_rsp.number(), &AuthLogic::_HandleP2PProtocol);
    _Register(pb::init_remote_access_req.number(), &AuthLogic::_HandleRemoteAccessProtocol);
    _Register(pb::init_remote_access_rsp.number(), &AuthLogic::_HandleRemoteAccessProtocol);
    _Register(pb::custom_statis_req.number(), &AuthLogic::_HandleCustomStatisReq);
}

AuthLogic::~AuthLogic()
{
    // Goes to the socket directly: Disconnect() could also call m_onConnectStateChanged with an
    // object that is being destroyed.
    if (const auto socket = _Socket()) {
        socket->Disconnect();
    }
    ZLOG_INFO << "auth logic:" << this << " was destroyed";
}

void AuthLogic::Shutdown()
{
    // Disconnect comes first so that the owner still hears of the change to disconnected; with the
    // callbacks emptied first it would go unseen.
    Disconnect();
    ResetCallbacks();
}

void AuthLogic::ResetCallbacks()
{
    // All of them: a detached object must not reach its old owner by any path.
    m_onConnectStateChanged.Reset();
    m_onLoginResult.Reset();
    m_onLogoutResult.Reset();
    m_onKickOut.Reset();
    m_onProtocol.Reset();
    m_onReloginStart.Reset();
    m_onServerAddress.Reset();
    m_onServerTime.Reset();
    m_onP2PProtocol.Reset();
    m_onRemoteAccessProtocol.Reset();
    m_onCustomStatis.Reset();
}

void AuthLogic::SetConnectState(int32_t state, bool notify)
{
    // exchange stores and compares in one atomic step, so of two concurrent calls with the same
    // new state only one goes on. A change made with notify false stays silent: setting that state
    // again returns here.
    if (m_connectState.exchange(state) == state) {
        return;
    }
    if (notify) {
        m_onConnectStateChanged.Call(this);
    }
}

void AuthLogic::Disconnect()
{
    m_isRelogining = false;
    // A repeated call ends here, so the socket is closed and the change reported once; only
    // m_isRelogining is cleared again.
    if (m_isCancelled) {
        return;
    }
    if (const auto socket = _Socket()) {
        socket->Disconnect();
    }
    m_isCancelled = true;
    SetConnectState(ConnectStateDisconnected, true);
    ZLOG_INFO << "disconnected";
}

void AuthLogic::SendProtocolData(const std::string& serializedPacket)
{
    auto packet = std::make_shared<pb::KVEXPacket>();
    // Whatever parsed is sent, as the caller built it.
    packet->ParsePartialFromString(serializedPacket);
    const auto socket = _Socket();
    if (!socket) {
        ZLOG_WARNING << "no connection to send protocol data on, cmd:" << packet->cmd();
        return;
    }
    socket->SendProtocol(packet);
}

bool AuthLogic::WriteProtocol(std::shared_ptr<pb::KVEXPacket> packet)
{
    // The local shared pointer keeps the socket alive through the send even if the main loop
    // replaces m_socket meanwhile. Without a connection the result is false.
    const auto socket = _Socket();
    return socket && socket->SendProtocol(std::move(packet));
}

void AuthLogic::OnConnected(ProtobufSocket* socket)
{
    const auto current = _Socket();
    if (socket != current.get() || m_isCancelled) {
        return;
    }
    const auto account = _Account();
    // A connection that came up earns the front server's cache entry a life of 86400 s, one day.
    m_dnsMgr->GetBuinDnsCache(static_cast<uint32_t>(account->Buin()), account->Gid(), account->Account())
        ->SetTtl("zrmfront", kFrontServerTtlSec);
    const bool authed = account->IsAuthed();
    // Only an already authenticated account announces this state; during a first sign-in the
    // change is silent.
    SetConnectState(ConnectStateConnected, authed);
    std::shared_ptr<pb::KVEXPacket> request;
    if (authed) {
        request = _GenReloginReq();
    } else if (account->LoginType() == 6) {
        request = _GenQrLoginReq();
    } else {
        request = _GenLoginReq(false);
    }
    current->SendProtocol(request);
}

void AuthLogic::OnConnectionFailure(ProtobufSocket* socket)
{
    if (socket != _Socket().get() || m_isCancelled) {
        return;
    }
    m_isRelogining = false;
    const auto account = _Account();
    // The next attempt asks discovery again instead of retrying a server that did not answer.
    m_dnsMgr->GetBuinDnsCache(static_cast<uint32_t>(account->Buin()), account->Gid(), account->Account())
        ->Expire("zrmfront");
    SetConnectState(ConnectStateDisconnected, account->IsAuthed());
    // A refused certificate is reported as 105 and any other failure as 101, so the flag must be
    // set before the code is chosen.
    m_certificateRefused = socket->CertificateRefused();
    _AsyncLoginOrNotifyResult(kReloginDelayMs, m_certificateRefused ? kLoginUntrustedCertificate : kLoginConnectFailed,
                              "");
}

void AuthLogic::OnDisconnected(ProtobufSocket* socket)
{
    // The late close of a replaced socket must not count as the loss of the current connection.
    if (socket == _Socket().get()) {
        _OnConnectionLost();
    }
}

void AuthLogic::OnPacket(ProtobufSocket* socket, const std::shared_ptr<pb::KVEXPacket>& packet)
{
    if (socket != _Socket().get() || m_isCancelled) {
        return;
    }
    // When the owner's dispatcher takes the packet, the registered handlers do not run from here;
    // they then depend on HandleProtocol being called from elsewhere.
    if (!m_onProtocol.Call(this, packet)) {
        HandleProtocol(packet);
    }
}

bool AuthLogic::_HandleP2PProtocol(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    // Tested first to spare the serialization when nobody listens; the packet counts as handled
    // either way.
    if (m_onP2PProtocol.IsSet()) {
        m_onP2PProtocol.Call(this, packet->SerializeAsString());
    }
    return true;
}

bool AuthLogic::_HandleRemoteAccessProtocol(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    if (m_onRemoteAccessProtocol.IsSet()) {
        m_onRemoteAccessProtocol.Call(this, packet->SerializeAsString());
    }
    return true;
}

bool AuthLogic::_HandleCustomStatisReq(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    // The callback runs before the answer, and the socket is read after it. If there is none by
    // then, _Send returns false and no answer goes out.
    m_onCustomStatis.Call(this, packet->GetExtension(pb::custom_statis_req).data());
    // The answer goes out as the server expects it: a new packet id and no payload.
    _Send(_Socket(), MakePacket(pb::custom_statis_rsp.number()));
    return true;
}

void AuthLogic::_Register(int32_t commandId, PacketHandler handler)
{
    // A callback may drop the owner's last reference; the object outlives its handler's run.
    RegisterHandler(commandId, [this, handler](const std::shared_ptr<pb::KVEXPacket>& packet) {
        // Null if no shared pointer owns the object. The closure captures a plain this because the
        // object itself keeps it; a shared pointer there would form a cycle and the object would
        // never be freed.
        const auto keepAlive = weak_from_this().lock();
        return (this->*handler)(packet);
    });
}

std::shared_ptr<AccountInfoImpl> AuthLogic::_Account() const
{
    return m_accountMgr->GetCurrentAccount();
}

int64_t AuthLogic::_NowMs() const
{
    return m_environment.nowMs();
}

std::shared_ptr<ProtobufSocket> AuthLogic::_Socket() const
{
    // The copy is made under the lock and used after it, so no send runs while m_socketMutex is
    // held.
    std::lock_guard<std::mutex> lock(m_socketMutex);
    return m_socket;
}

void AuthLogic::_SetSocket(std::shared_ptr<ProtobufSocket> socket)
{
    std::lock_guard<std::mutex> lock(m_socketMutex);
    m_socket = std::move(socket);
}

bool AuthLogic::_Send(const std::shared_ptr<ProtobufSocket>& socket, std::shared_ptr<pb::KVEXPacket> packet)
{
    return socket && socket->SendProtocol(std::move(packet));
}

} // namespace zr
