#pragma once

#include "zr_gen/msg_read_info.h"
#include "zr_gen/notice_info.h"
#include "zr_gen/push_msg_info.h"
#include "zr_gen/push_session_info.h"
#include "zr_gen/transmit_info.h"
#include "zr_gen/user_state.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zr {
struct MobileEntAccount;
struct QrServerInfo;
} // namespace zr

namespace zr_gen {

// What the core library reports to the client. Called on the network thread (socket events,
// login results, pushes, presence), on the main loop (timers, the replies of the pre-login
// queries) or on the caller's thread; an implementation accepts every one of them on any thread
// and moves its work to its own threads. It must not wait for a thread that may be inside a login
// operation of the API at that moment.
// The item types of the two enterprise lists are declared in "model/dns_mgr.h".
class ApiCallback {
public:
    virtual ~ApiCallback() = default;
    // code: 1 relogin of an account that never signed in, 100 front server not found or relogin
    // retries used up, 101 connection failed, 102 connection lost, 103 account data missing,
    // 300 + r the server refused with result r.
    virtual void OnLoginFailed(int32_t code, const std::string& message, const std::string& relateData) = 0;
    virtual void OnLoginSucc(int64_t gid) = 0;
    // 0 when the server confirmed the logout, -1 when it could not be told.
    virtual void OnLogout(int32_t result) = 0;
    // Read the new state with Api::GetConnectState.
    virtual void OnConnectStateChanged() = 0;
    virtual void OnKickOutEvent(int64_t gid, int32_t reason, const std::string& message) = 0;
    virtual void OnUserStateChanged(const std::vector<UserState>& states) = 0;
    virtual void OnRcaStateChanged(const std::vector<UserState>& states) = 0;
    virtual void OnNewMessage(const std::shared_ptr<PushMsgInfo>& info) = 0;
    virtual void OnSessionChanged(const std::shared_ptr<PushSessionInfo>& info) = 0;
    virtual void OnTransmit(const std::shared_ptr<TransmitInfo>& info) = 0;
    virtual void OnNoticeSvrPush(const std::shared_ptr<NoticeInfo>& info) = 0;
    virtual void OnMsgHasRead(const std::shared_ptr<MsgReadInfo>& info) = 0;
    virtual void OnReloginStart() = 0;
    // Seconds since 1970, corrected by half the heartbeat's round trip.
    virtual void OnServerTime(uint32_t serverTime) = 0;
    // The whole packet, serialized.
    virtual void OnP2PProtocol(const std::string& packet) = 0;
    virtual void OnRemoteAccessProtocol(const std::string& packet) = 0;
    virtual void OnCustomStatisReq(const std::string& data) = 0;
    virtual void OnQrConnected() = 0;
    virtual void OnQrConnectFailed(int32_t code, const std::string& message) = 0;
    virtual void OnQrDisConnected() = 0;
    virtual void OnQrScan(int32_t buin, int64_t gid, const std::string& name, int32_t gender) = 0;
    // 0 refused on the phone, 1 allowed.
    virtual void OnQrConfirm(int32_t action) = 0;
    virtual void OnLoginServerAddress(const std::string& host, int32_t port) = 0;
    virtual void OnFetchEnterpriseInfoFailed(int32_t code, const std::string& message) = 0;
    virtual void OnFetchEnterpriseInfoSucc(const std::vector<zr::MobileEntAccount>& accounts) = 0;
    virtual void OnSendSmsCodeFail(int32_t code, const std::string& message) = 0;
    virtual void OnSendSmsCodeSucc(int32_t buin, int32_t ttlSeconds) = 0;
    virtual void OnSendLoginCodeFail(int32_t code, const std::string& message) = 0;
    virtual void OnSendLoginCodeSucc(int32_t buin, int32_t ttlSeconds) = 0;
    virtual void OnVerifySmsCodeFail(int32_t code, const std::string& message) = 0;
    virtual void OnVerifySmsCodeSucc() = 0;
    virtual void OnQueryQrCodeServerInfoFailed(int32_t code, const std::string& message,
                                               const std::vector<zr::QrServerInfo>& servers) = 0;
    virtual void OnQueryQrCodeServerInfoSucc(const std::vector<zr::QrServerInfo>& servers) = 0;
    virtual void OnStatisReportReq(const std::string& data) = 0;
};

} // namespace zr_gen
