#pragma once

#include "model/event_gate.h"
#include "zr_gen/api.h"
#include "zr_gen/msg_read_info.h"
#include "zr_gen/notice_info.h"
#include "zr_gen/push_msg_info.h"
#include "zr_gen/push_session_info.h"
#include "zr_gen/transmit_info.h"
#include "zr_gen/user_state.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace pb {
class KVEXPacket;
}

namespace zr_gen {
class HttpResp;
}

namespace zr {

class AccountMgr;
class AuthLogicPort;
class BaseProtocolHandler;
class DnsMgr;
class HttpRespImpl;
class LogicFactory;
class PushLogic;
class QrLogicPort;
class SecretStore;
class StatisReportLogic;
class UserStateLogic;

// The last API object that CreateApi made, or empty before the first.
std::shared_ptr<zr_gen::Api> GetApiInstance();

// Code and message of a failed REST reply: -1 when it is not an HTTP success (or the transfer
// failed), -2 when it carries no usable JSON "status", else the status's "code" and "message".
std::pair<int32_t, std::string> _ParseErrorStatus(const std::shared_ptr<zr_gen::HttpResp>& reply);

// The core library's facade. Owns the discovery and account managers for its life, and one
// generation of logic objects (sign-in, QR-code channel, presence, pushes, statistics) that most
// login operations replace whole. Every event of the current generation reaches the client's
// callback; events of a replaced generation are dropped, and once a replacement has returned none
// of them is delivered any more. Packets of the signed-in connection go to the handlers of the
// sign-in, presence, push and statistics logic; packets of the QR-code channel only to the QR
// logic's.
// Threads as zr_gen::Api says: the operations that drive the logic objects (which are not guarded)
// run on the main loop, and a call from another thread is logged and posted there. m_mutex guards
// the held logic objects and the tokens; it is never held while the client is called, while a JWT
// is fetched or while discovery runs.
class Api final : public zr_gen::Api, public std::enable_shared_from_this<Api> {
public:
    // What tests and tools may put in place of the defaults (each may be left empty).
    struct Parts {
        std::shared_ptr<LogicFactory> logicFactory;
        std::shared_ptr<SecretStore> secrets;
    };

    // CreateApi with the given parts: installs the platform and its log queue, starts the network
    // service and makes the facade the process's instance. Empty without a platform.
    static std::shared_ptr<Api> Create(const std::shared_ptr<zr_gen::PlatformApi>& platform,
                                       const std::shared_ptr<zr_gen::ApiCallback>& callback, Parts parts);
    // A facade with its first generation of logic objects, and nothing installed process-wide.
    static std::shared_ptr<Api> Make(const std::string& caBundlePath, const std::string& dataDir,
                                     const std::shared_ptr<zr_gen::ApiCallback>& callback, Parts parts = {});

    Api(const Api&) = delete;
    Api& operator=(const Api&) = delete;
    // Detaches the generation it holds, so that nothing of it reports or answers for it any more.
    ~Api() override;

    std::shared_ptr<zr_gen::RedirectHttp> CreateRedirectHttp(const std::string& serverName,
                                                             const std::string& uri) override;
    std::shared_ptr<zr_gen::CipherHttp> CreateCipherHttp(const std::string& uri) override;
    std::shared_ptr<zr_gen::CipherHttp> CreateJwtCipherHttp(const std::string& uri) override;
    std::shared_ptr<zr_gen::CipherHttp> CreateCipherHttpEx(const std::string& uri, int32_t connectTimeoutSec,
                                                           int32_t stallTimeoutSec) override;
    std::shared_ptr<zr_gen::CipherHttp> CreateCipherHttpWithBuin(const std::string& uri) override;
    std::shared_ptr<zr_gen::RedirectHttp> CreateRedirectHttpEx(const std::string& url) override;
    std::string GetFullUrl(const std::string& uri) override;
    void Logout() override;
    int32_t GetConnectState() override;
    bool FetchUserState(const std::vector<int64_t>& gids) override;
    bool FetchRcaState(const std::vector<int64_t>& gids) override;
    bool UnsubscribeUserState(const std::vector<int64_t>& gids) override;
    bool UnsubscribeRcaState(const std::vector<int64_t>& gids) override;
    bool SetMyState(int32_t state) override;
    std::shared_ptr<zr_gen::AccountInfo> GetLoginAccountInfo() override;
    void Relogin() override;
    void Disconnect() override;
    bool IsHttpTokenValid() override;
    void NotifyNetworkState(bool first, bool second) override;
    void ResumeNetwork() override;
    void SetLastLoginUser(int64_t gid, const std::string& loginName) override;
    std::string GetHttpToken() override;
    std::string GetJwtToken() override;
    void LoginWithUserName(const std::string& account, int32_t buin, const std::string& password, bool autoLogin,
                           bool rememberPassword) override;
    void RequestSmsCode() override;
    void LoginWithMobileAndAccount(const std::string& code, bool autoLogin) override;
    void FetchEnterpriseInfo(const std::string& mobile, bool autoLogin) override;
    void RequestSmsCodeForAccount(const std::string& mobile, int32_t buin, bool autoLogin) override;
    void RequestLoginCode(int32_t buin, const std::string& mobile, const std::string& email,
                          const std::string& account) override;
    void LoginWithMobile(const std::string& code, bool autoLogin) override;
    void LoginWithEmail(const std::string& code, bool autoLogin) override;
    void VerifyLoginSmsCode(const std::string& code) override;
    void LoginWithMobileAndAccountPwd(const std::string& code, const std::string& account, const std::string& password,
                                      bool autoLogin) override;
    void QueryQrCodeServerInfo(const std::string& key) override;
    void ReverseLogin(const std::string& reverseKey, int32_t buin) override;
    bool SetStatisReportResult(bool success) override;
    void LoginWithQrCode(bool autoLogin) override;
    void PrefetchServerAddress() override;
    void ConnectQrCodeServer(const std::string& uuid) override;
    void CreateLoginAccount() override;
    std::string GetZRP2PUrl(const std::string& uri) override;
    void SendProtocolData(const std::string& packet) override;
    void SendProtocolData2(const std::string& packet) override;
    // Keeps the connection; only auto-login of the current account is switched off.
    virtual void SwitchAccount();

    // Called by the client directly.
    void ClearServerCache();
    std::vector<std::shared_ptr<zr_gen::AccountInfo>> GetAllUserPreLoginInfoList();
    void ApplyLoginAccountList();
    void RemoveAccountLoginInfo(int64_t gid);
    void SetLoginUserAccount(const std::string& buin, int64_t gid);
    void SetUserAccout(int32_t buin, int64_t gid, const std::string& account);
    void SetupAccountDir(int32_t buin, int64_t gid, const std::string& account);
    void SaveLoginAccountIndex(int64_t lastLoginTime);
    void SetIsAutoLogin(bool value);
    void SetIsRememberPassword(bool value);
    void GetUserFileSaveAsDir(std::string& folder);
    void SetUserFileSaveAsDir(const std::string& folder);

    [[nodiscard]] std::shared_ptr<DnsMgr> GetDnsMgr() const { return m_dnsMgr; }
    [[nodiscard]] std::shared_ptr<AccountMgr> GetAccountMgr() const { return m_accountMgr; }

private:
    Api(const std::string& caBundlePath, const std::string& dataDir,
        const std::shared_ptr<zr_gen::ApiCallback>& callback, Parts parts);

    // The logic objects held now; each read under m_mutex.
    std::shared_ptr<AuthLogicPort> _Auth();
    std::shared_ptr<QrLogicPort> _Qr();
    std::shared_ptr<UserStateLogic> _UserState();
    std::shared_ptr<StatisReportLogic> _StatisReport();
    // Detaches the present generation and makes the next one.
    void _InitLogics();
    void _BindAuthLogic(const std::shared_ptr<AuthLogicPort>& auth);
    void _BindQrLogic(const std::shared_ptr<QrLogicPort>& qr);
    void _BindUserStateLogic(const std::shared_ptr<UserStateLogic>& logic);
    void _BindPushLogic(const std::shared_ptr<PushLogic>& logic);
    void _BindStatisReportLogic(const std::shared_ptr<StatisReportLogic>& logic);
    // A caller's bug caught: true (after logging it) when called off the main loop, with call
    // posted there for the facade, if it still exists then.
    bool _PostedToMainLoop(const char* name, std::function<void(Api&)> call);
    // The current account's discovery cache emptied, so that the next login asks afresh.
    void _ClearServerCache(int32_t buin, int64_t gid, const std::string& account);
    void _InternalRelogin();
    // A presence request, sent only while the connection is logged in.
    bool _RequestWhenSignedIn(void (UserStateLogic::*request)(const std::vector<int64_t>&),
                              const std::vector<int64_t>& gids);

    // Forwarders: each drops an event whose source is not the object held now.
    template <class Source, class Deliver>
    void _Forward(Source* source, std::shared_ptr<Source> Api::*held, Deliver&& deliver);
    void _OnConnectStateChanged(AuthLogicPort* source);
    void _OnLoginResult(AuthLogicPort* source, int32_t code, const std::string& message,
                        const std::string& relateData);
    void _OnLogoutResult(AuthLogicPort* source, int32_t result);
    void _OnKickOut(AuthLogicPort* source, int64_t gid, int32_t reason, const std::string& message);
    void _OnProtocol(AuthLogicPort* source, const std::shared_ptr<pb::KVEXPacket>& packet);
    void _OnReloginStart(AuthLogicPort* source);
    void _OnServerAddress(AuthLogicPort* source, const std::string& host, int32_t port);
    void _OnServerTime(AuthLogicPort* source, uint32_t serverTime);
    void _OnP2PProtocol(AuthLogicPort* source, const std::string& packet);
    void _OnRemoteAccessProtocol(AuthLogicPort* source, const std::string& packet);
    void _OnCustomStatis(AuthLogicPort* source, const std::string& data);
    void _OnQrProtocol(QrLogicPort* source, const std::shared_ptr<pb::KVEXPacket>& packet);
    void _OnQrConnected(QrLogicPort* source);
    void _OnQrConnectFailed(QrLogicPort* source, int32_t code, const std::string& message);
    void _OnQrDisConnected(QrLogicPort* source);
    void _OnQrScan(QrLogicPort* source, int32_t buin, int64_t gid, const std::string& name, int32_t gender);
    void _OnQrConfirm(QrLogicPort* source, int32_t action);
    void _OnUserStateChanged(UserStateLogic* source, const std::vector<zr_gen::UserState>& states);
    void _OnRcaStateChanged(UserStateLogic* source, const std::vector<zr_gen::UserState>& states);
    void _OnNewMessage(PushLogic* source, const std::shared_ptr<zr_gen::PushMsgInfo>& info);
    void _OnSessionChanged(PushLogic* source, const std::shared_ptr<zr_gen::PushSessionInfo>& info);
    void _OnMsgHasRead(PushLogic* source, const std::shared_ptr<zr_gen::MsgReadInfo>& info);
    void _OnTransmit(PushLogic* source, const std::shared_ptr<zr_gen::TransmitInfo>& info);
    void _OnNoticeSvrPush(PushLogic* source, const std::shared_ptr<zr_gen::NoticeInfo>& info);
    void _OnStatisReportReq(StatisReportLogic* source, const std::string& data);
    // Offers the packet to handlers in order until one takes it.
    static void _Dispatch(const std::vector<std::shared_ptr<BaseProtocolHandler>>& handlers,
                          const std::shared_ptr<pb::KVEXPacket>& packet);

    // Pre-login REST requests (their replies come back on the main loop).
    void _RequestSmsCode(const std::string& mobile, int32_t buin);
    void _RequestLoginCode(const std::string& mobile, const std::string& email, const std::string& account,
                           int32_t buin);
    // A code request: the code's time to live to succeeded, else the error status to failed.
    void _RequestCode(int32_t buin, const std::string& path, const std::string& payload, const char* what,
                      void (zr_gen::ApiCallback::*succeeded)(int32_t, int32_t),
                      void (zr_gen::ApiCallback::*failed)(int32_t, const std::string&));
    void _VerifyLoginSmsCode(const std::string& mobile, const std::string& code, int32_t buin);
    void _PostPreLogin(int32_t buin, const std::string& path, const std::string& payload,
                       const std::function<void(const std::shared_ptr<HttpRespImpl>&, const std::string&)>& onReply);

    // The HTTP-client factories' common part: refuses (empty) when requireToken and the account is
    // not signed in with a token.
    std::shared_ptr<zr_gen::CipherHttp> _CreateCipherHttp(const std::string& uri, bool requireToken,
                                                          int32_t connectTimeoutSec, int32_t stallTimeoutSec,
                                                          bool logToken);
    // Fetches a JWT with the HTTP token. Renewals run one at a time and without m_mutex, so
    // nobody else waits for the network; a result is kept only while the token it was fetched
    // with is still the facade's.
    void _RenewJwtTokenIfNeed();

    const std::shared_ptr<zr_gen::ApiCallback> m_callback;
    std::shared_ptr<UserStateLogic> m_userStateLogic;
    std::shared_ptr<PushLogic> m_pushLogic;
    std::shared_ptr<StatisReportLogic> m_statisReportLogic;
    const std::string m_caBundlePath;
    const std::string m_dataDir;
    std::recursive_mutex m_mutex;
    std::shared_ptr<AuthLogicPort> m_authLogic;
    std::shared_ptr<QrLogicPort> m_qrLogic;
    std::string m_httpToken;
    const std::shared_ptr<DnsMgr> m_dnsMgr;
    const std::shared_ptr<AccountMgr> m_accountMgr;
    // The signed-in connection's handlers in dispatch order: sign-in, presence, pushes,
    // statistics. The QR channel's packets go to the QR logic's handler alone.
    std::vector<std::shared_ptr<BaseProtocolHandler>> m_protocolHandlers;
    std::shared_ptr<BaseProtocolHandler> m_qrHandler;
    std::string m_jwtToken;
    const std::shared_ptr<LogicFactory> m_logicFactory;
    EventGate m_gate;
    std::mutex m_jwtRenewMutex;
};

} // namespace zr
