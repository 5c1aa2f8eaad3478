#pragma once

#include "zr_gen/cipher_http.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace zr {

class DnsCache;
class HttpRequest;
class HttpRespImpl;
class UrlResolver;
struct UrlResolution;

// The payload (a JSON object) with "header" {"requestId", "timestamp", ["token"], "clientVersion"}
// appended after its own members, written compactly. A payload that has a "header" keeps it and
// the new one follows. Empty for a payload that is not a JSON object.
[[nodiscard]] std::string BuildRequestEnvelope(const std::string& payload, const std::string& token,
                                               const std::string& requestId, int32_t clientVersion);
// A response that reports one of the HTTP clients' own failures.
[[nodiscard]] std::shared_ptr<HttpRespImpl> MakeHttpResp(int32_t code);
// Posts body (sent as given) to the uri's URL on a task thread and hands the response to callback
// on the main loop. Returns at once.
void AsyncHttpPost(std::shared_ptr<DnsCache> cache, const std::string& uri, const std::string& body,
                   std::function<void(std::shared_ptr<HttpRespImpl>)> callback);
// Where a request for uri goes: uri itself when it begins with "http", else the resolver's URL
// (target.kind names the server kind to report to). A failure response instead when there is no
// URL (code 5), or when it is not https and plain http is not allowed (code 3): REST bodies carry
// the account's token.
[[nodiscard]] std::shared_ptr<HttpRespImpl> ResolveRequestUrl(UrlResolver* resolver, const std::string& uri,
                                                              UrlResolution& target);
// Lower-case hex MD5 of a file, empty when it cannot be read.
[[nodiscard]] std::string FileMd5Hex(const std::string& path);
[[nodiscard]] int64_t GetFileSize(const std::string& path);

// The enterprise server's REST client for one uri (a "/v3/api/..." path resolved through the
// account's discovery, or a complete URL): JSON envelopes with the account's token, JWT posts,
// multipart uploads and streamed downloads. Despite the name the body is plain JSON, protected
// by TLS; plain http is refused unless the deployment allows it (ServiceConfig).
// Every operation blocks its caller for the transfer; Cancel may come from any thread.
class CipherHttp final : public zr_gen::CipherHttp {
public:
    // The JWT form: JwtPost only.
    CipherHttp(const std::string& uri, const std::string& jwtToken, const std::string& caBundlePath);
    CipherHttp(const std::string& uri, std::shared_ptr<UrlResolver> resolver, const std::string& httpToken,
               const std::string& caBundlePath, const std::string& dataDir);
    // Time-outs of 0 or less keep the defaults.
    CipherHttp(const std::string& uri, std::shared_ptr<UrlResolver> resolver, const std::string& httpToken,
               const std::string& caBundlePath, const std::string& dataDir, int32_t connectTimeoutSec,
               int32_t stallTimeoutSec);
    CipherHttp(const CipherHttp&) = delete;
    CipherHttp& operator=(const CipherHttp&) = delete;
    ~CipherHttp() override;

    std::shared_ptr<zr_gen::HttpResp> Post(const std::string& body) override;
    std::shared_ptr<zr_gen::HttpResp> JwtPost(const std::string& body) override;
    std::shared_ptr<zr_gen::HttpResp> PostFile(const std::string& filePath, const std::string& mimeType,
                                               const std::string& fileName, bool sendFileSize,
                                               const std::string& bucketId, const std::string& fileDir,
                                               const std::string& folderId) override;
    std::shared_ptr<zr_gen::HttpResp> PostFileWithPreview(const std::string& filePath, const std::string& previewPath,
                                                          const std::string& mimeType) override;
    std::shared_ptr<zr_gen::HttpResp> DownFile(const std::string& fileId, const std::string& filePath,
                                               bool unzip) override;
    void ResetRequest(const std::string& requestId, const std::string& progressTag,
                      const std::shared_ptr<zr_gen::CipherHttpCallback>& callback) override;
    std::shared_ptr<zr_gen::HttpResp> PostWithReqId(const std::string& body, const std::string& requestId) override;
    std::string GetFullUrl() override;
    // Ends the current transfer; nothing happens before the first one has started.
    void Cancel() override;
    std::string GetRequestId() override;

private:
    // The envelope of payload and a current POST to the uri's URL, or a failure response.
    std::shared_ptr<HttpRespImpl> _PrepareEnvelopePost(const std::string& payload, int32_t stallSec,
                                                       std::string& envelope, UrlResolution& target,
                                                       std::shared_ptr<HttpRequest>& request);
    std::shared_ptr<HttpRequest> _CreateCurrentRequest(int32_t method, const std::string& url, int32_t connectSec,
                                                       int32_t stallSec);
    void _ReportResult(const std::shared_ptr<HttpRespImpl>& response, const std::string& kind);
    std::shared_ptr<HttpRespImpl> _PostFile(const std::string& filePath, const std::string& fileName,
                                            const std::map<std::string, std::string>& otherParts,
                                            const std::string& mimeType, bool sendFileSize,
                                            const std::string& bucketId, const std::string& fileDir,
                                            const std::string& folderId);
    std::shared_ptr<HttpRespImpl> _DownloadFile(const std::string& payload,
                                                const std::function<void(const char*, std::size_t)>& sink);
    static std::shared_ptr<HttpRespImpl> _parseFileRsp(const std::string& body);
    int32_t _ConnectTimeout() const;
    int32_t _StallTimeout(int32_t fallback) const;

    int32_t m_clientVersion = 0;
    const std::string m_uri;
    std::string m_requestId;
    const std::shared_ptr<UrlResolver> m_resolver;
    const std::string m_httpToken;
    const std::string m_jwtToken;
    const std::string m_caBundlePath;
    const std::string m_dataDir;
    std::string m_progressTag;
    std::shared_ptr<zr_gen::CipherHttpCallback> m_callback;
    const int32_t m_connectTimeoutSec = 0;
    const int32_t m_stallTimeoutSec = 0;
    std::mutex m_requestMutex;
    std::mutex m_copyMutex;
    std::shared_ptr<HttpRequest> m_currentRequest;
    std::atomic<bool> m_cancelled{false};
};

} // namespace zr
