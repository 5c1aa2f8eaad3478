/*
 * Stands in for the core library so that a test can check which presence and connection calls were
 * made, in what order and with which arguments. Five overrides go through one private method that
 * appends to a list under a mutex; a test reads the list back as a copy and may clear it between
 * steps. The other overrides leave no trace and return an empty or zero value. Nothing here raises
 * a callback event, so a test has to supply any answer itself.
 */
#pragma once

// A core-library API that records the presence and connection calls the models make and refuses
// everything else. Any thread.

#include "zr_gen/api.h"

#include <mutex>
#include <string>
#include <vector>

namespace velmo::model_test {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

using zr_gen::CipherHttp;
using zr_gen::RedirectHttp;
using zr_gen::AccountInfo;

class RecordingApi final : public zr_gen::Api {
public:
    // The caller is told that the request was accepted, yet no states follow. The short name is
    // the key to ask Calls(name) for.
    bool FetchUserState(const std::vector<int64_t>& gids) override { return Record("user", gids); }
    bool FetchRcaState(const std::vector<int64_t>& gids) override { return Record("rca", gids); }
    // The one number becomes a list of one, widened to 64 bits: SetMyState(3) is kept as "state"
    // with {3}.
    bool SetMyState(int32_t state) override { return Record("state", {state}); }
    // Kept with an empty argument list; the result of Record() has no use in a void method.
    void Disconnect() override { Record("disconnect", {}); }
    void ResumeNetwork() override { Record("resume", {}); }

    // One recorded call. The arguments are the gids of a fetch in the caller's order, the single
    // state of a state change, or nothing for a connection call.
    struct Call {
        std::string name;
        std::vector<int64_t> args;
    };
    // Answers a copy taken under the lock, so a test can walk it while other threads go on
    // recording. Calls made later do not appear in it.
    std::vector<Call> Calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    // Filters a snapshot and keeps order and repeats. It must not hold the mutex itself, because
    // Calls() locks it and a std::mutex cannot be locked twice by one thread.
    std::vector<Call> Calls(const std::string& name) const
    {
        std::vector<Call> out;
        for (const Call& call : Calls()) {
            if (call.name == name) {
                out.push_back(call);
            }
        }
        return out;
    }
    // Lets a test look only at the calls of its next step. A call still running in another thread
    // may be recorded after it.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }

    // The six factory methods from here hand out null pointers, so code under test that needs an
    // HTTP object gets none.
    std::shared_ptr<RedirectHttp> CreateRedirectHttp(const std::string& serverName, const std::string& uri) override { return std::shared_ptr<RedirectHttp>(); }
    std::shared_ptr<CipherHttp> CreateCipherHttp(const std::string& uri) override { return std::shared_ptr<CipherHttp>(); }
    std::shared_ptr<CipherHttp> CreateJwtCipherHttp(const std::string& uri) override { return std::shared_ptr<CipherHttp>(); }
    std::shared_ptr<CipherHttp> CreateCipherHttpEx(const std::string& uri, int32_t connectTimeoutSec, int32_t stallTimeoutSec) override { return std::shared_ptr<CipherHttp>(); }
    std::shared_ptr<CipherHttp> CreateCipherHttpWithBuin(const std::string& uri) override { return std::shared_ptr<CipherHttp>(); }
    std::shared_ptr<RedirectHttp> CreateRedirectHttpEx(const std::string& url) override { return std::shared_ptr<RedirectHttp>(); }
    std::string GetFullUrl(const std::string& uri) override { return std::string(); }
    void Logout() override {}
    // A value-initialised int32_t is 0, and bool() in the methods below is false.
    int32_t GetConnectState() override { return int32_t(); }
    // Unsubscribing is refused and also not recorded, so Calls() cannot show whether a model did
    // it.
    bool UnsubscribeUserState(const std::vector<int64_t>& gids) override { return bool(); }
    bool UnsubscribeRcaState(const std::vector<int64_t>& gids) override { return bool(); }
    std::shared_ptr<AccountInfo> GetLoginAccountInfo() override { return std::shared_ptr<AccountInfo>(); }
    void Relogin() override {}
    bool IsHttpTokenValid() override { return bool(); }
    void NotifyNetworkState(bool first, bool second) override {}
    void SetLastLoginUser(int64_t gid, const std::string& loginName) override {}
    std::string GetHttpToken() override { return std::string(); }
    std::string GetJwtToken() override { return std::string(); }
    void LoginWithUserName(const std::string& account, int32_t buin, const std::string& password, bool autoLogin, bool rememberPassword) override {}
    void RequestSmsCode() override {}
    void LoginWithMobileAndAccount(const std::string& code, bool autoLogin) override {}
    void FetchEnterpriseInfo(const std::string& mobile, bool autoLogin) override {}
    void RequestSmsCodeForAccount(const std::string& mobile, int32_t buin, bool autoLogin) override {}
    void RequestLoginCode(int32_t buin, const std::string& mobile, const std::string& email, const std::string& account) override {}
    void LoginWithMobile(const std::string& code, bool autoLogin) override {}
    void LoginWithEmail(const std::string& code, bool autoLogin) override {}
    void VerifyLoginSmsCode(const std::string& code) override {}
    void LoginWithMobileAndAccountPwd(const std::string& code, const std::string& account, const std::string& password, bool autoLogin) override {}
    void QueryQrCodeServerInfo(const std::string& key) override {}
    void ReverseLogin(const std::string& reverseKey, int32_t buin) override {}
    bool SetStatisReportResult(bool success) override { return bool(); }
    void LoginWithQrCode(bool autoLogin) override {}
    void PrefetchServerAddress() override {}
    void ConnectQrCodeServer(const std::string& uuid) override {}
    void CreateLoginAccount() override {}
    std::string GetZRP2PUrl(const std::string& uri) override { return std::string(); }
    void SendProtocolData(const std::string& packet) override {}
    void SendProtocolData2(const std::string& packet) override {}
private:
    // The single place that writes the list. It returns true for every call, which the fetches and
    // the state change pass on as success; a test that needs a refused request cannot get one
    // here.
    bool Record(const std::string& name, std::vector<int64_t> args)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back({name, std::move(args)});
        return true;
    }
    // Mutable so that the const Calls() can lock it.
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

#pragma GCC diagnostic pop

} // namespace velmo::model_test
