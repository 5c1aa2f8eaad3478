#pragma once

#include "zr_gen/redirect_http.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zr {

class DnsRedirectCache;
class HttpRespImpl;

// The client of a redirect service (statistics, version check, feedback, helper downloads) on
// the server that "dns.redirect" names for serverName, or of a complete URL when the name is
// empty. A named server must be https. Nothing is reported to the account's server cache and a
// request cannot be cancelled.
// One caller at a time; every operation blocks it.
class RedirectHttp final : public zr_gen::RedirectHttp {
public:
    RedirectHttp(const std::string& serverName, const std::string& uri, const std::string& httpToken,
                 std::shared_ptr<DnsRedirectCache> redirectCache, const std::string& caBundlePath,
                 const std::string& dataDir);
    RedirectHttp(const RedirectHttp&) = delete;
    RedirectHttp& operator=(const RedirectHttp&) = delete;
    ~RedirectHttp() override;

    void AddParam(const std::string& name, const std::string& value) override;
    void AddFile(const std::string& partName, const std::string& filePath) override;
    std::shared_ptr<zr_gen::HttpResp> Post(const std::string& body) override;
    // The envelope (its token is the credential) to the uri as a complete https URL.
    std::shared_ptr<zr_gen::HttpResp> JwtPost(const std::string& body) override;
    std::shared_ptr<zr_gen::HttpResp> PostWithReqId(const std::string& body, const std::string& requestId) override;
    std::shared_ptr<zr_gen::HttpResp> PostFile() override;
    std::shared_ptr<zr_gen::HttpResp> PostString(const std::string& body) override;
    std::shared_ptr<zr_gen::HttpResp> Get() override;
    std::shared_ptr<zr_gen::HttpResp> DownFile(const std::string& fileId, const std::string& filePath) override;
    std::string GetRequestId() override;

private:
    // The named server's URL, or a failure response: code 5 when the name is unknown, code 13
    // when it is not https.
    std::shared_ptr<HttpRespImpl> _NamedServerUrl(const std::string& loggedUri, std::string& url);
    std::shared_ptr<HttpRespImpl> _Perform(int32_t method, const std::string& url, const std::string& body,
                                           const std::function<void(const char*, std::size_t)>& sink = {});
    std::shared_ptr<HttpRespImpl> _DownloadFile(const std::string& payload,
                                                const std::function<void(const char*, std::size_t)>& sink);
    // The envelope of body with the token and the current request id, or a failure (code 2).
    std::shared_ptr<HttpRespImpl> _Envelope(const std::string& body, std::string& envelope) const;

    int32_t m_clientVersion = 0;
    const std::string m_serverName;
    const std::string m_uri;
    const std::string m_httpToken;
    std::string m_requestId;
    const std::shared_ptr<DnsRedirectCache> m_redirectCache;
    const std::string m_caBundlePath;
    const std::string m_dataDir;
    std::map<std::string, std::string> m_params;
    std::map<std::string, std::string> m_files;
};

} // namespace zr
