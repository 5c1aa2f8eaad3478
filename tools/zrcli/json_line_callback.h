#pragma once

#include "zr_gen/api_callback.h"

#include <functional>
#include <mutex>
#include <string>

namespace zrcli {

// Prints every event of the core library as one JSON line on standard output
// ({"event": "OnNewMessage", "sessionId": ..., "msgId": ...}) and tells the observer its name.
// Any thread: lines are written whole, one at a time.
class JsonLineCallback final : public zr_gen::ApiCallback {
public:
    // Called after the line was written, on the event's thread.
    using Observer = std::function<void(const std::string& event)>;

    // Without print, events only reach the observer.
    explicit JsonLineCallback(Observer observer, bool print = true);

    // Writes one line of any kind (command results use it too).
    void Print(const std::string& line);

    void OnLoginFailed(int32_t code, const std::string& message, const std::string& relateData) override;
    void OnLoginSucc(int64_t gid) override;
    void OnLogout(int32_t result) override;
    void OnConnectStateChanged() override;
    void OnKickOutEvent(int64_t gid, int32_t reason, const std::string& message) override;
    void OnUserStateChanged(const std::vector<zr_gen::UserState>& states) override;
    void OnRcaStateChanged(const std::vector<zr_gen::UserState>& states) override;
    void OnNewMessage(const std::shared_ptr<zr_gen::PushMsgInfo>& info) override;
    void OnSessionChanged(const std::shared_ptr<zr_gen::PushSessionInfo>& info) override;
    void OnTransmit(const std::shared_ptr<zr_gen::TransmitInfo>& info) override;
    void OnNoticeSvrPush(const std::shared_ptr<zr_gen::NoticeInfo>& info) override;
    void OnMsgHasRead(const std::shared_ptr<zr_gen::MsgReadInfo>& info) override;
    void OnReloginStart() override;
    void OnServerTime(uint32_t serverTime) override;
    void OnP2PProtocol(const std::string& packet) override;
    void OnRemoteAccessProtocol(const std::string& packet) override;
    void OnCustomStatisReq(const std::string& data) override;
    void OnQrConnected() override;
    void OnQrConnectFailed(int32_t code, const std::string& message) override;
    void OnQrDisConnected() override;
    void OnQrScan(int32_t buin, int64_t gid, const std::string& name, int32_t gender) override;
    void OnQrConfirm(int32_t action) override;
    void OnLoginServerAddress(const std::string& host, int32_t port) override;
    void OnFetchEnterpriseInfoFailed(int32_t code, const std::string& message) override;
    void OnFetchEnterpriseInfoSucc(const std::vector<zr::MobileEntAccount>& accounts) override;
    void OnSendSmsCodeFail(int32_t code, const std::string& message) override;
    void OnSendSmsCodeSucc(int32_t buin, int32_t ttlSeconds) override;
    void OnSendLoginCodeFail(int32_t code, const std::string& message) override;
    void OnSendLoginCodeSucc(int32_t buin, int32_t ttlSeconds) override;
    void OnVerifySmsCodeFail(int32_t code, const std::string& message) override;
    void OnVerifySmsCodeSucc() override;
    void OnQueryQrCodeServerInfoFailed(int32_t code, const std::string& message,
                                       const std::vector<zr::QrServerInfo>& servers) override;
    void OnQueryQrCodeServerInfoSucc(const std::vector<zr::QrServerInfo>& servers) override;
    void OnStatisReportReq(const std::string& data) override;

private:
    void _Event(const std::string& event, const std::function<std::string()>& line);

    const Observer m_observer;
    const bool m_print;
    std::mutex m_mutex;
};

} // namespace zrcli
