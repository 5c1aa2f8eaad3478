/*
 * Keeps a signed-in connection alive, brings it back when it is lost, and ends it on logout or a
 * kick. The heartbeat is a chain: _SendHelloReq sends a request and schedules _CheckHelloAnswered,
 * and the answer in _HandleHelloRsp schedules the next request. A missing answer leads through
 * _OnConnectionLost and _AsyncLoginOrNotifyResult to _InternalRelogin and _DoRelogin, which look
 * up a server and connect again. m_isCancelled stops that path, m_isRelogining keeps a second
 * Relogin out, and m_hasLoggedIn decides whether retries are limited.
 */
#include "model/auth_logic.h"

#include "core/http_resp.h"
#include "core/log_message.h"
#include "core/string_util.h"
#include "core/task.h"
#include "model/account_info_impl.h"
#include "model/account_mgr.h"
#include "model/buin_dns_cache.h"
#include "model/cipher_http.h"
#include "model/dns_mgr.h"
#include "model/json_text.h"
#include "model/make_packet.h"
#include "model/request_ids.h"

#include "kvex_client_login.pb.h"
#include "kvex_pack_comm.pb.h"

#include <rapidjson/document.h>

namespace zr {

void AuthLogic::_SendHelloReq(const std::shared_ptr<ProtobufSocket>& socket)
{
    // A delayed call brings the socket it was scheduled for. Once _DoConnect has set another one,
    // the old chain ends here instead of going on beside the new connection's own.
    const auto current = _Socket();
    if (!socket || socket != current || !socket->IsConnected()) {
        return;
    }
    if (!_Account()->IsAuthed() || m_isCancelled || m_connectState != ConnectStateLoggedIn) {
        return;
    }
    m_lastHelloSentTime = _NowSec();
    auto packet = MakePacket(pb::hello_req.number());
    packet->MutableExtension(pb::hello_req)->set_client_time(static_cast<uint32_t>(m_lastHelloSentTime));
    socket->SendProtocol(packet);
    // Marks this request as the latest, so the check of an earlier one sees a different id and
    // leaves the verdict to the newer check.
    m_helloId = packet->packet_id();
    const int64_t deadline = _NowSec() + kHelloAnswerWaitMs / 1000;
    RunOnMainLoopDelayed(
        [self = shared_from_this(), socket, deadline, helloId = m_helloId] {
            self->_CheckHelloAnswered(socket, deadline, helloId);
        },
        kHelloAnswerWaitMs);
}

// Works in whole seconds. With a wait of 10 s, a request sent at second 100 has the deadline 110:
// a last answer at 100 differs by 10 and counts, one at 99 differs by 11 and does not. The first
// half of the test keeps the subtraction from being negative when it is cast to unsigned.
void AuthLogic::_CheckHelloAnswered(const std::shared_ptr<ProtobufSocket>& socket, int64_t deadlineSec,
                                    const std::string& helloId)
{
    if (socket != _Socket() || !socket->IsConnected()) {
        return;
    }
    // A later heartbeat request has taken over the check.
    if (!EqualsNoCase(helloId, m_helloId)) {
        return;
    }
    // Answered when an answer came in the second the request went out, or later.
    if (m_lastHelloRspTime >= deadlineSec
        || static_cast<uint64_t>(deadlineSec - m_lastHelloRspTime) <= static_cast<uint64_t>(kHelloAnswerWaitMs / 1000)) {
        return;
    }
    ZLOG_WARNING << "hello request unanswered, the connection is taken as lost";
    socket->Disconnect();
    _OnConnectionLost();
}

bool AuthLogic::_HandleHelloRsp(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    const auto socket = _Socket();
    if (!socket || m_connectState != ConnectStateLoggedIn) {
        return true;
    }
    const int64_t now = _NowSec();
    m_lastHelloRspTime = now;
    const auto& rsp = packet->GetExtension(pb::hello_rsp);
    uint32_t interval = kHelloIntervalMs;
    if (rsp.has_interval()) {
        // The server gives seconds: 30 becomes 30000 ms, which is then held between
        // kMinHelloIntervalMs and kMaxHelloIntervalMs.
        interval = rsp.interval() * 1000u;
        if (interval > kMaxHelloIntervalMs) {
            interval = kMaxHelloIntervalMs;
        } else if (interval < kMinHelloIntervalMs) {
            ZLOG_INFO << "HelloRsp next helloReq interval=" << interval;
            interval = kMinHelloIntervalMs;
        }
    }
    if (rsp.has_server_time() && m_onServerTime.IsSet()) {
        // Half the round trip stands for the answer's way back: sent at 100 and answered at 104
        // gives 2, so a server time of 5000 is passed on as 5002. Above kMaxNetWaitSec no
        // correction is made.
        int64_t netWait = (now - m_lastHelloSentTime) / 2;
        if (netWait > kMaxNetWaitSec) {
            netWait = 0;
        }
        ZLOG_INFO << "svrTime=" << rsp.server_time() << " localTime=" << now << " netWait=" << netWait;
        m_onServerTime.Call(this, static_cast<uint32_t>(rsp.server_time() + netWait));
    }
    RunOnMainLoopDelayed([self = shared_from_this(), socket] { self->_SendHelloReq(socket); },
                         static_cast<int32_t>(interval));
    return true;
}

bool AuthLogic::_HandleServerHelloReq(const std::shared_ptr<pb::KVEXPacket>&)
{
    const auto socket = _Socket();
    if (!socket || m_connectState != ConnectStateLoggedIn) {
        return true;
    }
    RunOnMainLoop([self = shared_from_this(), socket] {
        // Tested again on the main loop, because the connection, the sign-in or the cancel flag
        // can change between queueing and running.
        if (!socket->IsConnected() || socket != self->_Socket()) {
            return;
        }
        if (!self->_Account()->IsAuthed() || self->m_isCancelled
            || self->m_connectState != ConnectStateLoggedIn) {
            return;
        }
        self->m_lastHelloSentTime = self->_NowSec();
        auto answer = MakePacket(pb::hello_rsp.number());
        // The call alone marks the extension as present, so the packet carries an empty hello_rsp
        // and not just the command number.
        answer->MutableExtension(pb::hello_rsp);
        socket->SendProtocol(answer);
    });
    return true;
}

bool AuthLogic::_HandleKickOutEvent(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    const auto& event = packet->GetExtension(pb::user_kick_out_event);
    // The connection is closed and the cleared flags are saved before the event goes out, so a
    // listener already finds the account signed out. A Relogin after this ends in
    // kLoginReloginUnauthed.
    Disconnect();
    const auto account = _Account();
    account->SetAuthed(false);
    account->SetAutoLogin(false);
    account->SetRememberPassword(false);
    m_accountMgr->SaveAccount();
    m_onKickOut.Call(this, account->Gid(), event.has_reason() ? event.reason() : -1,
                     event.has_message() ? event.message() : std::string());
    return true;
}

void AuthLogic::_OnConnectionLost()
{
    if (m_isCancelled) {
        return;
    }
    SetConnectState(ConnectStateDisconnected, _Account()->IsAuthed());
    // Starts the clock by which Relogin recognises an attempt that hangs.
    m_loginStartTime = _NowMs();
    _AsyncLoginOrNotifyResult(0, kLoginConnectionLost, "");
}

// The code and message are reported only when the account is not authed; an authed one gets
// another try, at once for a delay below 1, otherwise later. Until a login has been accepted,
// delayed tries are counted: with a limit of 3, the counts 0 to 3 pass, and the next call reports
// the failed server query and starts again from 0.
void AuthLogic::_AsyncLoginOrNotifyResult(int32_t delayMs, int32_t code, const std::string& message)
{
    if (m_isCancelled) {
        return;
    }
    if (!_Account()->IsAuthed()) {
        m_loginStartTime = 0;
        _NotifyLoginResult(code, message, "");
        return;
    }
    if (delayMs < 1) {
        RunOnMainLoop([self = shared_from_this()] { self->_InternalRelogin(); });
        return;
    }
    if (!m_hasLoggedIn && m_reloginRetryCount > kMaxReloginRetries) {
        ZLOG_INFO << "async login or notify result, query dns failed";
        m_loginStartTime = 0;
        m_reloginRetryCount = 0;
        _NotifyLoginResult(_ServerQueryFailure(), "", "");
        return;
    }
    if (!m_hasLoggedIn) {
        ++m_reloginRetryCount;
    }
    RunOnMainLoopDelayed([self = shared_from_this()] { self->_InternalRelogin(); }, delayMs);
}

void AuthLogic::_InternalRelogin()
{
    if (!m_hasLoggedIn) {
        _NotifyLoginResult(kLoginConnectFailed, "", "");
        return;
    }
    const bool authed = _Account()->IsAuthed();
    ZLOG_DEBUG << "internal relogin, account is authed:" << (authed ? 1 : 0)
               << ", relogin is cancelled:" << (m_isCancelled ? 1 : 0);
    // _DoRelogin clears m_isCancelled, so the flag must be tested first. Otherwise a try queued
    // before Logout would undo the logout.
    if (authed && !m_isCancelled) {
        _DoRelogin();
    }
}

// m_isRelogining stays set across the delayed retries, so a Relogin in between returns early
// unless the attempt counts as stuck. Once a login has been accepted, a failed server query is
// retried without limit.
void AuthLogic::_DoRelogin()
{
    m_isCancelled = false;
    m_isRelogining = true;
    m_onReloginStart.Call(this);
    SetConnectState(ConnectStateConnecting, true);
    auto self = shared_from_this();
    _AsyncDnsQuery([self](bool ok, const std::vector<DnsSvrInfoPtr>& servers) {
        if (ok && !servers.empty()) {
            self->_DoConnect(servers.front()->host, servers.front()->port);
            return;
        }
        self->SetConnectState(ConnectStateDisconnected, true);
        if (!self->m_hasLoggedIn) {
            if (self->m_reloginRetryCount > kMaxReloginRetries) {
                ZLOG_INFO << "do relogin query dns failed";
                self->m_loginStartTime = 0;
                self->m_reloginRetryCount = 0;
                self->_NotifyLoginResult(self->_ServerQueryFailure(), "", "");
                return;
            }
            ++self->m_reloginRetryCount;
        }
        RunOnMainLoopDelayed([self] { self->_InternalRelogin(); }, kReloginDelayMs);
    });
}

void AuthLogic::Relogin()
{
    ZLOG_INFO << "relogin";
    const int64_t now = _NowMs();
    // Comes before the m_isRelogining test because it clears that flag for a hung attempt. A start
    // time of 0 means nothing is being timed. If the clock has gone back by 5 ms, the cast turns
    // -5 into a huge number and the attempt counts as stuck too.
    if (m_loginStartTime != 0 && static_cast<uint64_t>(now - m_loginStartTime) > static_cast<uint64_t>(kStuckLoginMs)) {
        if (const auto socket = _Socket()) {
            socket->Disconnect();
        }
        m_isRelogining = false;
    }
    if (!_Account()->IsAuthed()) {
        _NotifyLoginResult(kLoginReloginUnauthed, "", "");
        return;
    }
    if (m_isRelogining) {
        ZLOG_INFO << "already trying relogin";
        return;
    }
    m_loginStartTime = now;
    _DoRelogin();
}

void AuthLogic::ResumeNetwork()
{
    const auto socket = _Socket();
    if (!socket) {
        ZLOG_INFO << "m_socket == null";
        return;
    }
    if (m_isCancelled) {
        ZLOG_INFO << "ResumeNetwork, but m_isCancelled is true";
        return;
    }
    // A connection may still look open after the network was away. The hello request settles it,
    // since its check drops an unanswered connection and signs in again.
    if (socket->IsConnected()) {
        _SendHelloReq(socket);
    } else {
        Relogin();
    }
}

void AuthLogic::Logout()
{
    ZLOG_INFO << "start to logout";
    const auto account = _Account();
    account->SetAuthed(false);
    account->SetAutoLogin(false);
    account->SetRememberPassword(false);
    account->SetIdentifyToken("");
    m_accountMgr->SaveAccount();
    // Set before the disconnect, so that _OnConnectionLost returns instead of signing in again.
    m_isCancelled = true;
    m_isRelogining = false;
    const auto socket = _Socket();
    // Needs the state from before the final SetConnectState. When not logged in, no logout request
    // is sent and m_onLogoutResult is not called.
    if (socket && m_connectState == ConnectStateLoggedIn) {
        _tryLogout(0);
        socket->Disconnect();
    }
    SetConnectState(ConnectStateDisconnected, false);
}

// Sends the relogin key, which Logout therefore leaves in the account, over HTTP, so closing the
// socket does not disturb it. retry starts at 0: with kLogoutRetries at 3, up to four requests go
// out, each with its own id, and only the last failure reports -1.
void AuthLogic::_tryLogout(int32_t retry)
{
    const auto account = _Account();
    const auto cache =
        m_dnsMgr->GetBuinDnsCache(static_cast<uint32_t>(account->Buin()), account->Gid(), account->Account());
    const std::string requestId = NewPlatformGuid();
    rapidjson::Document payload(rapidjson::kObjectType);
    payload.AddMember("reloginKey", JsonString(account->ReloginKey(), payload.GetAllocator()), payload.GetAllocator());
    const std::string body = BuildRequestEnvelope(CompactJson(payload), "", requestId, PlatformClientVersion());
    AsyncHttpPost(cache, "/v3/api/zrinfo/logout", body,
                  [self = shared_from_this(), retry, requestId](std::shared_ptr<HttpRespImpl> response) {
                      if (response->IsStatusOk()) {
                          ZLOG_INFO << "logout succ";
                          self->m_onLogoutResult.Call(self.get(), 0);
                          return;
                      }
                      if (retry < kLogoutRetries) {
                          ZLOG_WARNING << "logout failed, will retry after 5s (" << retry + 1
                                       << "), requestId:" << requestId;
                          RunOnMainLoopDelayed([self, retry] { self->_tryLogout(retry + 1); },
                                               kLogoutRetryDelayMs);
                          return;
                      }
                      ZLOG_ERROR << "logout failed, requestId: " << requestId;
                      self->m_onLogoutResult.Call(self.get(), -1);
                  });
}

// The connection, the authed flag and the remembered password stay as they are.
void AuthLogic::SwitchAccount()
{
    ZLOG_INFO << "start to switch account";
    _Account()->SetAutoLogin(false);
    m_accountMgr->SaveAccount();
}

} // namespace zr
