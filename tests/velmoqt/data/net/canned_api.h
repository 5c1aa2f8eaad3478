/*
 * Lets a service run against prepared answers and then be asked what it sent. A test creates a
 * CannedServer, sets replies on its api, calls the service and reads the records back. The service
 * reaches an Http client through CreateCipherHttp, and that client hands its body to _post, which
 * records the request and picks the reply under one mutex. The pick happens at the moment of the
 * post, so a reply must be set before the call it should answer.
 */
#pragma once

// Canned replies per REST path for the services' unit tests: an API object whose HTTP clients
// record every posted body and answer with the reply set for their path (status 0 when none
// is); it also records the presence requests. Installed as the service context for the life of
// the object. Any thread.

#include "net_test_env.h"
#include "reply_test_helpers.h"

#include "zr_gen/api.h"
#include "zr_gen/cipher_http.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmo::net_test {

// The uri is the one the client was created with, and the body is the parsed JSON; a body that is
// not a JSON object is recorded as an empty one.
struct PostedRequest {
    std::string uri;
    QJsonObject body;
};

// Must be owned by a shared_ptr, since CreateCipherHttp calls shared_from_this, which throws when
// no shared_ptr owns the object.
class CannedApi final : public zr_gen::Api, public std::enable_shared_from_this<CannedApi> {
public:
    // The body the path answers with (HTTP 200, JSON); resultCode non-zero makes a transport failure.
    void Reply(const std::string& uri, const std::string& body, int resultCode = 0)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A second reply for the same path replaces the first; replies are not queued, so one
        // answers every later post to that path.
        m_replies[uri] = {body, resultCode};
    }
    // The body every path without a reply of its own answers with (HTTP 200, JSON).
    void ReplyToAll(const std::string& body)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fallback = {body, 0};
    }
    // Forgets the requests recorded so far.
    void ClearPosted()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the posted requests go. The replies and the presence lists stay, so a test can
        // clear between two steps without setting its answers again.
        m_posted.clear();
    }
    // Returns a copy made under the lock, so the caller can walk it while other threads go on
    // posting.
    std::vector<PostedRequest> Posted() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_posted;
    }
    // The last request sent to uri, without its "header"; empty when none was.
    QJsonObject LastRequest(const std::string& uri) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Walks from the newest request back, so the first match is the latest one.
        for (auto it = m_posted.rbegin(); it != m_posted.rend(); ++it) {
            if (it->uri == uri) {
                // The header is removed from a copy; the recorded request keeps it, and Posted
                // still shows it.
                QJsonObject body = it->body;
                body.remove("header");
                return body;
            }
        }
        // A request whose body held nothing but the header also gives an empty object; Count tells
        // the two cases apart.
        return {};
    }
    // Compares the whole path, so a longer path with the same beginning is not counted. Requests
    // that ended in a transport failure count too, because _post records before it answers.
    int Count(const std::string& uri) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int count = 0;
        for (const auto& posted : m_posted) {
            count += posted.uri == uri ? 1 : 0;
        }
        return count;
    }

    // The gid lists of the presence requests (own enterprise, other enterprises), in call order.
    std::vector<std::vector<int64_t>> UserStateRequests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_userStateRequests;
    }
    std::vector<std::vector<int64_t>> RcaStateRequests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_rcaStateRequests;
    }

    // Must not be empty: CCipherHttp::Post gives up before sending when the token is empty.
    std::string GetHttpToken() override { return "canned-token"; }
    std::shared_ptr<zr_gen::CipherHttp> CreateCipherHttp(const std::string& uri) override
    {
        // Each call makes a new client that holds a strong reference to this object, so a client
        // still in use keeps the records alive after the CannedServer is gone. Nothing here points
        // back at the client, so no reference cycle forms.
        return std::make_shared<Http>(shared_from_this(), uri);
    }

private:
    // The default is a success reply with status code 0. It serves as the fallback until
    // ReplyToAll replaces it, so a service succeeds on paths the test did not prepare.
    struct Canned {
        std::string body = R"({"status":{"code":0,"message":""}})";
        int resultCode = 0;
    };

    // The client given to the services. Post and PostWithReqId reach the records; the other
    // transfer calls record nothing and return a fixed result.
    class Http final : public zr_gen::CipherHttp {
    public:
        Http(std::shared_ptr<CannedApi> api, std::string uri) : m_api(std::move(api)), m_uri(std::move(uri)) {}
        std::shared_ptr<zr_gen::HttpResp> Post(const std::string& body) override { return m_api->_post(m_uri, body); }
        std::shared_ptr<zr_gen::HttpResp> JwtPost(const std::string&) override { return nullptr; }
        std::shared_ptr<zr_gen::HttpResp> PostFile(const std::string&, const std::string&, const std::string&, bool,
                                                   const std::string&, const std::string&, const std::string&) override
        {
            return nullptr;
        }
        std::shared_ptr<zr_gen::HttpResp> PostFileWithPreview(const std::string&, const std::string&,
                                                              const std::string&) override
        {
            return nullptr;
        }
        std::shared_ptr<zr_gen::HttpResp> DownFile(const std::string&, const std::string&, bool) override
        {
            // A successful transfer with an empty body. The type is octets because a JSON type
            // would count as an error reply in place of the file. No file is written.
            return MakeReply(0, 200, "application/octet-stream", "");
        }
        void ResetRequest(const std::string&, const std::string&,
                          const std::shared_ptr<zr_gen::CipherHttpCallback>&) override
        {
        }
        std::shared_ptr<zr_gen::HttpResp> PostWithReqId(const std::string& body, const std::string&) override
        {
            // The request id is dropped, so these posts are recorded and answered just like plain
            // ones.
            return Post(body);
        }
        std::string GetFullUrl() override { return m_uri; }
        void Cancel() override {}
        std::string GetRequestId() override { return {}; }

    private:
        std::shared_ptr<CannedApi> m_api;
        std::string m_uri;
    };

    std::shared_ptr<zr_gen::HttpResp> _post(const std::string& uri, const std::string& body)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before the reply is chosen, so a request that is set to fail can still be
        // inspected.
        m_posted.push_back({uri, QJsonDocument::fromJson(QByteArray::fromStdString(body)).object()});
        // A reply set for the path wins over the fallback. at is used since operator[] would
        // insert an entry for the unknown path and hide the fallback from then on.
        const Canned canned = m_replies.count(uri) ? m_replies.at(uri) : m_fallback;
        // With a result code of 28, for example, the reply has HTTP status 0, no type and no body,
        // even if Reply was given a body. With 0 it is a JSON reply with status 200.
        return MakeReply(canned.resultCode, canned.resultCode == 0 ? 200 : 0,
                         canned.resultCode == 0 ? "application/json" : "", canned.resultCode == 0 ? canned.body : "");
    }

public:
    // The overrides from here on exist to make the class concrete. Those that return a client give
    // a null pointer, so a service that needs one of them must have it filled in first.
    std::shared_ptr<zr_gen::RedirectHttp> CreateRedirectHttp(const std::string&, const std::string&) override { return {}; }
    std::shared_ptr<zr_gen::CipherHttp> CreateJwtCipherHttp(const std::string&) override { return {}; }
    std::shared_ptr<zr_gen::CipherHttp> CreateCipherHttpEx(const std::string&, int32_t, int32_t) override { return {}; }
    std::shared_ptr<zr_gen::CipherHttp> CreateCipherHttpWithBuin(const std::string&) override { return {}; }
    std::shared_ptr<zr_gen::RedirectHttp> CreateRedirectHttpEx(const std::string&) override { return {}; }
    std::string GetFullUrl(const std::string&) override { return {}; }
    void Logout() override {}
    int32_t GetConnectState() override { return {}; }
    // Notes the list and reports success; no presence data follows from here, so a test that needs
    // some has to supply it itself.
    bool FetchUserState(const std::vector<int64_t>& gids) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_userStateRequests.push_back(gids);
        return true;
    }
    bool FetchRcaState(const std::vector<int64_t>& gids) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rcaStateRequests.push_back(gids);
        return true;
    }
    bool UnsubscribeUserState(const std::vector<int64_t>&) override { return {}; }
    bool UnsubscribeRcaState(const std::vector<int64_t>&) override { return {}; }
    bool SetMyState(int32_t) override { return {}; }
    std::shared_ptr<zr_gen::AccountInfo> GetLoginAccountInfo() override { return {}; }
    void Relogin() override {}
    void Disconnect() override {}
    bool IsHttpTokenValid() override { return {}; }
    void NotifyNetworkState(bool, bool) override {}
    void ResumeNetwork() override {}
    void SetLastLoginUser(int64_t, const std::string&) override {}
    std::string GetJwtToken() override { return {}; }
    void LoginWithUserName(const std::string&, int32_t, const std::string&, bool, bool) override {}
    void RequestSmsCode() override {}
    void LoginWithMobileAndAccount(const std::string&, bool) override {}
    void FetchEnterpriseInfo(const std::string&, bool) override {}
    void RequestSmsCodeForAccount(const std::string&, int32_t, bool) override {}
    void RequestLoginCode(int32_t, const std::string&, const std::string&, const std::string&) override {}
    void LoginWithMobile(const std::string&, bool) override {}
    void LoginWithEmail(const std::string&, bool) override {}
    void VerifyLoginSmsCode(const std::string&) override {}
    void LoginWithMobileAndAccountPwd(const std::string&, const std::string&, const std::string&, bool) override {}
    void QueryQrCodeServerInfo(const std::string&) override {}
    void ReverseLogin(const std::string&, int32_t) override {}
    bool SetStatisReportResult(bool) override { return {}; }
    void LoginWithQrCode(bool) override {}
    void PrefetchServerAddress() override {}
    void ConnectQrCodeServer(const std::string&) override {}
    void CreateLoginAccount() override {}
    std::string GetZRP2PUrl(const std::string&) override { return {}; }
    void SendProtocolData(const std::string&) override {}
    void SendProtocolData2(const std::string&) override {}
private:
    // Guards all the containers below and is mutable so that the const readers can lock it. It is
    // not recursive: a method that holds it must not call another one that locks.
    mutable std::mutex m_mutex;
    std::map<std::string, Canned> m_replies;
    Canned m_fallback;
    std::vector<PostedRequest> m_posted;
    std::vector<std::vector<int64_t>> m_userStateRequests;
    std::vector<std::vector<int64_t>> m_rcaStateRequests;
};

// Installs a CannedApi as the services' context for the life of the object.
class CannedServer final {
public:
    // The api has to be in the context before the context is installed, so that a service never
    // sees one without it.
    CannedServer() : api(std::make_shared<CannedApi>())
    {
        auto context = std::make_shared<TestServiceContext>();
        context->api = api;
        SetServiceContext(context);
    }
    // Sets no context at all instead of bringing back an earlier one, so two of these objects
    // should not overlap.
    ~CannedServer() { SetServiceContext(nullptr); }
    // A copy would clear the context when it is destroyed, while the first object still needs it.
    CannedServer(const CannedServer&) = delete;
    CannedServer& operator=(const CannedServer&) = delete;

    // The pointer is fixed so that it stays the object installed in the context; the CannedApi
    // behind it can still be changed.
    const std::shared_ptr<CannedApi> api;
};

} // namespace velmo::net_test
