#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zr_gen {

class AccountInfo;
class ApiCallback;
class CipherHttp;
class PlatformApi;
class RedirectHttp;

// The one door of the client into the core library: sign-in in all its forms, the connection,
// presence, the pre-login queries, and the HTTP clients of the REST interface. Outcomes arrive
// through the ApiCallback given to CreateApi. No exception leaves an operation; a refused HTTP
// client is an empty pointer.
// Main thread for the operations that drive the connection: the login forms, ConnectQrCodeServer,
// PrefetchServerAddress, Relogin, SetMyState, Logout, Disconnect, NotifyNetworkState and
// ResumeNetwork. Called from another thread, such an operation is logged as a bug and carried out
// later on the main loop (SetMyState then returns false). Every other operation: any thread.
class Api {
public:
    virtual ~Api() = default;

    // Makes the process's API object (the latest one is the instance zr::GetApiInstance returns).
    // callback may be empty: events are then dropped.
    static std::shared_ptr<Api> CreateApi(const std::shared_ptr<PlatformApi>& platform,
                                          const std::shared_ptr<ApiCallback>& callback);
    // Deletes the loose discovery cache files.
    static void ClearDnsCacheStoreFile();
    // The enterprise's own discovery service: the address in memory, the one in a store file
    // (relative to the storage folder), installing one, and choosing the host that answers.
    static void GetCloudDnsAddressFromCache(std::string& outerHost, std::string& innerHost, int32_t& port,
                                            int32_t& buin);
    static void GetCloudDnsAddressFromFile(const std::string& filePath, std::string& outerHost,
                                           std::string& innerHost, int32_t& port, int32_t& buin);
    static void SetCloudDnsAddress(const std::string& filePath, const std::string& outerHost,
                                   const std::string& innerHost, int32_t port, int32_t buin);
    static int32_t SwitchDnsAddressIfNeed();

    virtual std::shared_ptr<RedirectHttp> CreateRedirectHttp(const std::string& serverName, const std::string& uri) = 0;
    // Empty unless signed in with an HTTP token.
    virtual std::shared_ptr<CipherHttp> CreateCipherHttp(const std::string& uri) = 0;
    virtual std::shared_ptr<CipherHttp> CreateJwtCipherHttp(const std::string& uri) = 0;
    virtual std::shared_ptr<CipherHttp> CreateCipherHttpEx(const std::string& uri, int32_t connectTimeoutSec,
                                                           int32_t stallTimeoutSec) = 0;
    // Never refused: the current account's enterprise, with whatever token is known.
    virtual std::shared_ptr<CipherHttp> CreateCipherHttpWithBuin(const std::string& uri) = 0;
    virtual std::shared_ptr<RedirectHttp> CreateRedirectHttpEx(const std::string& url) = 0;
    virtual std::string GetFullUrl(const std::string& uri) = 0;
    virtual void Logout() = 0;
    // 0 disconnected, 1 connecting, 2 login request sent, 3 logged in.
    virtual int32_t GetConnectState() = 0;
    // The four presence requests and SetStatisReportResult: false when not logged in.
    virtual bool FetchUserState(const std::vector<int64_t>& gids) = 0;
    virtual bool FetchRcaState(const std::vector<int64_t>& gids) = 0;
    virtual bool UnsubscribeUserState(const std::vector<int64_t>& gids) = 0;
    virtual bool UnsubscribeRcaState(const std::vector<int64_t>& gids) = 0;
    // Not logged in: starts a relogin and returns false.
    virtual bool SetMyState(int32_t state) = 0;
    virtual std::shared_ptr<AccountInfo> GetLoginAccountInfo() = 0;
    virtual void Relogin() = 0;
    virtual void Disconnect() = 0;
    virtual bool IsHttpTokenValid() = 0;
    // Both true: the network is usable.
    virtual void NotifyNetworkState(bool first, bool second) = 0;
    virtual void ResumeNetwork() = 0;
    virtual void SetLastLoginUser(int64_t gid, const std::string& loginName) = 0;
    virtual std::string GetHttpToken() = 0;
    virtual std::string GetJwtToken() = 0;
    virtual void LoginWithUserName(const std::string& account, int32_t buin, const std::string& password,
                                   bool autoLogin, bool rememberPassword) = 0;
    virtual void RequestSmsCode() = 0;
    virtual void LoginWithMobileAndAccount(const std::string& code, bool autoLogin) = 0;
    virtual void FetchEnterpriseInfo(const std::string& mobile, bool autoLogin) = 0;
    virtual void RequestSmsCodeForAccount(const std::string& mobile, int32_t buin, bool autoLogin) = 0;
    virtual void RequestLoginCode(int32_t buin, const std::string& mobile, const std::string& email,
                                  const std::string& account) = 0;
    virtual void LoginWithMobile(const std::string& code, bool autoLogin) = 0;
    virtual void LoginWithEmail(const std::string& code, bool autoLogin) = 0;
    virtual void VerifyLoginSmsCode(const std::string& code) = 0;
    virtual void LoginWithMobileAndAccountPwd(const std::string& code, const std::string& account,
                                              const std::string& password, bool autoLogin) = 0;
    virtual void QueryQrCodeServerInfo(const std::string& key) = 0;
    virtual void ReverseLogin(const std::string& reverseKey, int32_t buin) = 0;
    virtual bool SetStatisReportResult(bool success) = 0;
    virtual void LoginWithQrCode(bool autoLogin) = 0;
    virtual void PrefetchServerAddress() = 0;
    virtual void ConnectQrCodeServer(const std::string& uuid) = 0;
    virtual void CreateLoginAccount() = 0;
    // The https URL of a REST path, empty when it has none.
    virtual std::string GetZRP2PUrl(const std::string& uri) = 0;
    // A serialized packet sent as it is on the signed-in connection.
    virtual void SendProtocolData(const std::string& packet) = 0;
    virtual void SendProtocolData2(const std::string& packet) = 0;
};

} // namespace zr_gen
