/*
 * Carries what the sign-in, QR, presence, push and statistics objects raise to the client's
 * callback. The _Bind methods install lambdas that hold the facade weakly and hand each event,
 * with the object that raised it, to a forwarder. Most forwarders go through _Forward, which
 * compares that object with the one the facade holds at that moment and then lets the delivery
 * run. Raw packets take another path: the same comparison under m_mutex, then _Dispatch to
 * handlers copied under that lock. Login, logout and kick-out events also update m_httpToken, each
 * before the client hears of the event.
 */
#include "model/api.h"

#include "model/account_info_impl.h"
#include "model/account_mgr.h"
#include "model/auth_logic_port.h"
#include "model/base_protocol_handler.h"
#include "model/dns_mgr.h"
#include "model/push_logic.h"
#include "model/qr_logic_port.h"
#include "model/statis_report_logic.h"
#include "model/user_state_logic.h"
#include "zr_gen/api_callback.h"

namespace zr {

namespace {

// A binding of a port's event: calls the facade's forwarder with the port as the source while both
// are alive.
template <class Port, class Forwarder>
auto BindPort(const std::weak_ptr<Api>& api, const std::shared_ptr<Port>& port, Forwarder forwarder)
{
    // The port is handed this function through Bind, so a strong capture would let the port keep
    // itself alive; both captures are therefore weak. The arguments are passed on as lvalues,
    // which suits forwarders that take values or const references.
    return [api, source = std::weak_ptr<Port>(port), forwarder](auto&&... args) {
        // Both locks are taken before the test and last until the call returns, so neither object
        // can be destroyed while the forwarder runs, and the raw pointer given to it stays valid.
        const auto self = api.lock();
        const auto logic = source.lock();
        if (self && logic) {
            ((*self).*forwarder)(logic.get(), args...);
        }
    };
}

// A binding of a logic object's callback, whose first argument is the raising object.
template <class Forwarder>
auto BindLogic(const std::weak_ptr<Api>& api, Forwarder forwarder)
{
    // Only the facade is captured, since the raising object names itself in the first argument.
    // The forwarders merely compare that pointer with the held one and never dereference it.
    return [api, forwarder](auto* source, auto&&... args) {
        if (const auto self = api.lock()) {
            ((*self).*forwarder)(source, args...);
        }
    };
}

} // namespace

// The facade must already be owned by a shared_ptr here. Inside its constructor weak_from_this()
// would be empty, and every binding made from it would silently do nothing.
void Api::_BindAuthLogic(const std::shared_ptr<AuthLogicPort>& auth)
{
    const std::weak_ptr<Api> self = weak_from_this();
    AuthLogicEvents events;
    events.onConnectStateChanged = BindPort(self, auth, &Api::_OnConnectStateChanged);
    events.onLoginResult = BindPort(self, auth, &Api::_OnLoginResult);
    events.onLogoutResult = BindPort(self, auth, &Api::_OnLogoutResult);
    events.onKickOut = BindPort(self, auth, &Api::_OnKickOut);
    events.onProtocol = BindPort(self, auth, &Api::_OnProtocol);
    events.onReloginStart = BindPort(self, auth, &Api::_OnReloginStart);
    events.onServerAddress = BindPort(self, auth, &Api::_OnServerAddress);
    events.onServerTime = BindPort(self, auth, &Api::_OnServerTime);
    events.onP2PProtocol = BindPort(self, auth, &Api::_OnP2PProtocol);
    events.onRemoteAccessProtocol = BindPort(self, auth, &Api::_OnRemoteAccessProtocol);
    events.onCustomStatis = BindPort(self, auth, &Api::_OnCustomStatis);
    // Bound in one step once all the members are set, so the port never sees a half-filled set.
    auth->Bind(std::move(events));
}

// As with the sign-in port, needs a facade already owned by a shared_ptr. Packets are bound to
// their own forwarder, which keeps them off the handler list of the signed-in connection.
void Api::_BindQrLogic(const std::shared_ptr<QrLogicPort>& qr)
{
    const std::weak_ptr<Api> self = weak_from_this();
    QrLogicEvents events;
    events.onProtocol = BindPort(self, qr, &Api::_OnQrProtocol);
    events.onConnected = BindPort(self, qr, &Api::_OnQrConnected);
    events.onConnectFailed = BindPort(self, qr, &Api::_OnQrConnectFailed);
    events.onDisConnected = BindPort(self, qr, &Api::_OnQrDisConnected);
    events.onScan = BindPort(self, qr, &Api::_OnQrScan);
    events.onConfirm = BindPort(self, qr, &Api::_OnQrConfirm);
    qr->Bind(std::move(events));
}

// This logic exposes its callbacks as plain members, so they are assigned one by one, and none of
// them captures the logic itself.
void Api::_BindUserStateLogic(const std::shared_ptr<UserStateLogic>& logic)
{
    const std::weak_ptr<Api> self = weak_from_this();
    logic->m_onUserState = BindLogic(self, &Api::_OnUserStateChanged);
    logic->m_onRcaState = BindLogic(self, &Api::_OnRcaStateChanged);
}

void Api::_BindPushLogic(const std::shared_ptr<PushLogic>& logic)
{
    const std::weak_ptr<Api> self = weak_from_this();
    logic->m_onNewMessage = BindLogic(self, &Api::_OnNewMessage);
    logic->m_onSessionChanged = BindLogic(self, &Api::_OnSessionChanged);
    logic->m_onMsgHasRead = BindLogic(self, &Api::_OnMsgHasRead);
    logic->m_onTransmit = BindLogic(self, &Api::_OnTransmit);
    logic->m_onNotice = BindLogic(self, &Api::_OnNoticeSvrPush);
}

void Api::_BindStatisReportLogic(const std::shared_ptr<StatisReportLogic>& logic)
{
    logic->m_onStatisReportReq = BindLogic(weak_from_this(), &Api::_OnStatisReportReq);
}

// The held object is named by a pointer to member, so it is read when the check runs and not when
// the event was bound. Example: after m_authLogic has changed from A to B, a late event of A
// compares A with B and is dropped. Deliveries capture their arguments by reference, so they rely
// on being run before Pass returns.
template <class Source, class Deliver>
void Api::_Forward(Source* source, std::shared_ptr<Source> Api::*held, Deliver&& deliver)
{
    m_gate.Pass(
        [this, source, held] {
            // The lock covers the comparison alone and ends with it, so this check does not keep
            // m_mutex for the delivery. The null test matters while nothing is held: a null source
            // would otherwise equal the empty member.
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            return source != nullptr && source == (this->*held).get();
        },
        deliver);
}

void Api::_OnConnectStateChanged(AuthLogicPort* source)
{
    _Forward(source, &Api::m_authLogic, [this] {
        if (m_callback) {
            m_callback->OnConnectStateChanged();
        }
    });
}

// The account's token is copied whatever the code, and before the client is called, so a client
// that asks for the token from within its callback gets the new one. Code 0 reports the account's
// gid; any other code reports a failure.
void Api::_OnLoginResult(AuthLogicPort* source, int32_t code, const std::string& message,
                         const std::string& relateData)
{
    _Forward(source, &Api::m_authLogic, [&] {
        const auto account = m_accountMgr->GetCurrentAccount();
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            m_httpToken = account->HttpToken();
        }
        // Without a callback the work ends here, with the token already taken over.
        if (!m_callback) {
            return;
        }
        if (code == 0) {
            m_callback->OnLoginSucc(account->Gid());
            return;
        }
        // 311 asks for an SMS code: the same servers serve the second attempt.
        if (code != 311) {
            // Any failure but 311 empties the discovery caches, and does so before the client is
            // told, so that a retry started inside OnLoginFailed no longer meets the old entries.
            // Code 311 goes straight to OnLoginFailed.
            m_dnsMgr->ClearCache();
            DnsMgr::ClearDnsCacheStoreFile();
        }
        m_callback->OnLoginFailed(code, message, relateData);
    });
}

// The token is dropped whatever the result says. The inner block ends the lock before the client
// is called.
void Api::_OnLogoutResult(AuthLogicPort* source, int32_t result)
{
    _Forward(source, &Api::m_authLogic, [&] {
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            m_httpToken.clear();
        }
        if (m_callback) {
            m_callback->OnLogout(result);
        }
    });
}

// The token is dropped without comparing gid with the current account; gid, reason and message go
// to the client unchanged.
void Api::_OnKickOut(AuthLogicPort* source, int64_t gid, int32_t reason, const std::string& message)
{
    _Forward(source, &Api::m_authLogic, [&] {
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            m_httpToken.clear();
        }
        if (m_callback) {
            m_callback->OnKickOutEvent(gid, reason, message);
        }
    });
}

// Does not use _Forward, because it needs the handler list as well as the check: one lock covers
// both, so the list is the one held while the source was current. The copy keeps the handlers
// alive if the members are replaced during the dispatch, which runs without the lock.
void Api::_OnProtocol(AuthLogicPort* source, const std::shared_ptr<pb::KVEXPacket>& packet)
{
    std::vector<std::shared_ptr<BaseProtocolHandler>> handlers;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (source == nullptr || source != m_authLogic.get()) {
            return;
        }
        handlers = m_protocolHandlers;
    }
    _Dispatch(handlers, packet);
}

void Api::_OnQrProtocol(QrLogicPort* source, const std::shared_ptr<pb::KVEXPacket>& packet)
{
    std::shared_ptr<BaseProtocolHandler> handler;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (source == nullptr || source != m_qrLogic.get()) {
            return;
        }
        handler = m_qrHandler;
    }
    // The QR-code server is another peer than the signed-in server: what it sends must never
    // pass for a login answer, a kick-out or a push.
    _Dispatch({handler}, packet);
}

void Api::_Dispatch(const std::vector<std::shared_ptr<BaseProtocolHandler>>& handlers,
                    const std::shared_ptr<pb::KVEXPacket>& packet)
{
    // The first handler to return true ends the search, so the order of the list decides who gets
    // a packet that two could take. Empty entries are skipped, and a packet that no handler takes
    // is dropped without a report.
    for (const auto& handler : handlers) {
        if (handler && handler->HandleProtocol(packet)) {
            return;
        }
    }
}

void Api::_OnReloginStart(AuthLogicPort* source)
{
    _Forward(source, &Api::m_authLogic, [this] {
        if (m_callback) {
            m_callback->OnReloginStart();
        }
    });
}

void Api::_OnServerAddress(AuthLogicPort* source, const std::string& host, int32_t port)
{
    _Forward(source, &Api::m_authLogic, [&] {
        if (m_callback) {
            m_callback->OnLoginServerAddress(host, port);
        }
    });
}

void Api::_OnServerTime(AuthLogicPort* source, uint32_t serverTime)
{
    _Forward(source, &Api::m_authLogic, [&] {
        if (m_callback) {
            m_callback->OnServerTime(serverTime);
        }
    });
}

// This packet arrives as a string and goes directly to the client; the protocol handlers do not
// see it.
void Api::_OnP2PProtocol(AuthLogicPort* source, const std::string& packet)
{
    _Forward(source, &Api::m_authLogic, [&] {
        if (m_callback) {
            m_callback->OnP2PProtocol(packet);
        }
    });
}

void Api::_OnRemoteAccessProtocol(AuthLogicPort* source, const std::string& packet)
{
    _Forward(source, &Api::m_authLogic, [&] {
        if (m_callback) {
            m_callback->OnRemoteAccessProtocol(packet);
        }
    });
}

void Api::_OnCustomStatis(AuthLogicPort* source, const std::string& data)
{
    _Forward(source, &Api::m_authLogic, [&] {
        if (m_callback) {
            m_callback->OnCustomStatisReq(data);
        }
    });
}

// The QR events are checked against m_qrLogic, so replacing the sign-in object alone would not
// silence them.
void Api::_OnQrConnected(QrLogicPort* source)
{
    _Forward(source, &Api::m_qrLogic, [this] {
        if (m_callback) {
            m_callback->OnQrConnected();
        }
    });
}

void Api::_OnQrConnectFailed(QrLogicPort* source, int32_t code, const std::string& message)
{
    _Forward(source, &Api::m_qrLogic, [&] {
        if (m_callback) {
            m_callback->OnQrConnectFailed(code, message);
        }
    });
}

void Api::_OnQrDisConnected(QrLogicPort* source)
{
    _Forward(source, &Api::m_qrLogic, [this] {
        if (m_callback) {
            m_callback->OnQrDisConnected();
        }
    });
}

void Api::_OnQrScan(QrLogicPort* source, int32_t buin, int64_t gid, const std::string& name, int32_t gender)
{
    _Forward(source, &Api::m_qrLogic, [&] {
        if (m_callback) {
            m_callback->OnQrScan(buin, gid, name, gender);
        }
    });
}

void Api::_OnQrConfirm(QrLogicPort* source, int32_t action)
{
    _Forward(source, &Api::m_qrLogic, [&] {
        if (m_callback) {
            m_callback->OnQrConfirm(action);
        }
    });
}

// Both presence events are checked against the same held object, so they stop together when it is
// replaced.
void Api::_OnUserStateChanged(UserStateLogic* source, const std::vector<zr_gen::UserState>& states)
{
    _Forward(source, &Api::m_userStateLogic, [&] {
        if (m_callback) {
            m_callback->OnUserStateChanged(states);
        }
    });
}

void Api::_OnRcaStateChanged(UserStateLogic* source, const std::vector<zr_gen::UserState>& states)
{
    _Forward(source, &Api::m_userStateLogic, [&] {
        if (m_callback) {
            m_callback->OnRcaStateChanged(states);
        }
    });
}

// The client receives the very object the push logic raised, shared and not copied.
void Api::_OnNewMessage(PushLogic* source, const std::shared_ptr<zr_gen::PushMsgInfo>& info)
{
    _Forward(source, &Api::m_pushLogic, [&] {
        if (m_callback) {
            m_callback->OnNewMessage(info);
        }
    });
}

void Api::_OnSessionChanged(PushLogic* source, const std::shared_ptr<zr_gen::PushSessionInfo>& info)
{
    _Forward(source, &Api::m_pushLogic, [&] {
        if (m_callback) {
            m_callback->OnSessionChanged(info);
        }
    });
}

void Api::_OnMsgHasRead(PushLogic* source, const std::shared_ptr<zr_gen::MsgReadInfo>& info)
{
    _Forward(source, &Api::m_pushLogic, [&] {
        if (m_callback) {
            m_callback->OnMsgHasRead(info);
        }
    });
}

void Api::_OnTransmit(PushLogic* source, const std::shared_ptr<zr_gen::TransmitInfo>& info)
{
    _Forward(source, &Api::m_pushLogic, [&] {
        if (m_callback) {
            m_callback->OnTransmit(info);
        }
    });
}

void Api::_OnNoticeSvrPush(PushLogic* source, const std::shared_ptr<zr_gen::NoticeInfo>& info)
{
    _Forward(source, &Api::m_pushLogic, [&] {
        if (m_callback) {
            m_callback->OnNoticeSvrPush(info);
        }
    });
}

void Api::_OnStatisReportReq(StatisReportLogic* source, const std::string& data)
{
    _Forward(source, &Api::m_statisReportLogic, [&] {
        if (m_callback) {
            m_callback->OnStatisReportReq(data);
        }
    });
}

} // namespace zr
