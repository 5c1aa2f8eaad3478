/*
 * Gives tests a callback object whose history can be compared as plain text. The overrides all
 * funnel into _Record, which stores the line and then notifies onEvent on the same thread. A test
 * either polls Lines() or reacts in onEvent, and uses Clear() to separate one phase from the next.
 * The mutex guards the stored lines but not onEvent, which therefore has to be set before the
 * first callback can arrive.
 */
#pragma once

#include "zr_gen/api_callback.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zrtest {

// Keeps every call of the core library as one line: the operation's name and its arguments
// separated by blanks ("OnLoginFailed 310 refused ", "OnNewMessage s-1 7"). Any thread.
class RecordingCallback final : public zr_gen::ApiCallback {
public:
    // Runs on the calling thread after the line was kept, outside the lock.
    std::function<void(const std::string& line)> onEvent;

    // Returns a snapshot: lines that come later do not appear in it, so a waiting test has to call
    // this again.
    [[nodiscard]] std::vector<std::string> Lines() const;
    // The lines that begin with name.
    [[nodiscard]] std::vector<std::string> Lines(const std::string& name) const;
    // Forgets the stored lines but leaves onEvent in place.
    void Clear();

    void OnLoginFailed(int32_t code, const std::string& message, const std::string& relateData) override;
    void OnLoginSucc(int64_t gid) override;
    void OnLogout(int32_t result) override;
    void OnConnectStateChanged() override;
    void OnKickOutEvent(int64_t gid, int32_t reason, const std::string& message) override;
    void OnUserStateChanged(const std::vector<zr_gen::UserState>& states) override;
    void OnRcaStateChanged(const std::vector<zr_gen::UserState>& states) override;
    // The overrides that take a shared pointer read its fields at once, so the pointer must not be
    // null.
    void OnNewMessage(const std::shared_ptr<zr_gen::PushMsgInfo>& info) override;
    void OnSessionChanged(const std::shared_ptr<zr_gen::PushSessionInfo>& info) override;
    void OnTransmit(const std::shared_ptr<zr_gen::TransmitInfo>& info) override;
    void OnNoticeSvrPush(const std::shared_ptr<zr_gen::NoticeInfo>& info) override;
    void OnMsgHasRead(const std::shared_ptr<zr_gen::MsgReadInfo>& info) override;
    void OnReloginStart() override;
    void OnServerTime(uint32_t serverTime) override;
    // Keeps the size of the packet in place of its bytes, as OnRemoteAccessProtocol does.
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
    // A handler that causes another callback on this object re-enters here, which works because
    // the lock is already released.
    void _Record(std::string line);

    // Mutable so that the const Lines() can lock it.
    mutable std::mutex m_mutex;
    // In the order in which threads got the lock; their onEvent calls may run in another order.
    std::vector<std::string> m_lines;
};

} // namespace zrtest
