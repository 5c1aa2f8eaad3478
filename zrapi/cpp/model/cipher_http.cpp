/*
 * Builds and sends the JSON requests of the REST client and holds the helpers that its file
 * transfers share. PostWithReqId stores the request id, then _PrepareEnvelopePost wraps the
 * payload, resolves the URL and creates the request; after the transfer, _ReportResult tells the
 * resolver how the chosen server did. The helpers signal failure by returning a response and
 * success by returning null, so callers pass a non-null result straight on. JwtPost goes its own
 * way, without envelope or resolver. The current request is shared with Cancel under
 * m_requestMutex.
 */
#include "model/cipher_http.h"

#include "core/http_request.h"
#include "core/http_resp.h"
#include "core/log_message.h"
#include "core/outside_json.h"
#include "core/string_util.h"
#include "model/json_text.h"
#include "model/request_ids.h"
#include "model/service_config.h"
#include "model/url_resolver.h"

#include <rapidjson/document.h>

namespace zr {

namespace {

// The stall limit for JSON posts when the constructor was given none; JwtPost uses it in any case.
constexpr int32_t kPostStallSec = 15;

// A case-sensitive prefix test. A uri shorter than four characters, even an empty one, simply
// compares unequal and goes to the resolver.
bool IsCompleteUrl(const std::string& uri)
{
    return uri.compare(0, 4, "http") == 0;
}

} // namespace

// The payload {"a":1} becomes {"a":1,"header":{...}}. Full-precision parsing keeps floating-point
// numbers from shifting in their last digits when the document is written out again. The empty
// result is the failure signal that _PrepareEnvelopePost tests for.
std::string BuildRequestEnvelope(const std::string& payload, const std::string& token, const std::string& requestId,
                                 int32_t clientVersion)
{
    rapidjson::Document doc;
    ParseOutsideJson<rapidjson::kParseFullPrecisionFlag>(doc, payload);
    if (doc.HasParseError() || !doc.IsObject()) {
        return {};
    }
    // The header's values have to come from the document's own allocator, because the header is
    // moved into that document and must live as long as it does.
    auto& allocator = doc.GetAllocator();
    rapidjson::Value header(rapidjson::kObjectType);
    header.AddMember("requestId", JsonString(requestId, allocator), allocator);
    header.AddMember("timestamp", rapidjson::Value(static_cast<int64_t>(NowSeconds())), allocator);
    if (!token.empty()) {
        header.AddMember("token", JsonString(token, allocator), allocator);
    }
    header.AddMember("clientVersion", rapidjson::Value(clientVersion), allocator);
    // AddMember does not look for an existing "header": the caller's stays, this one follows.
    doc.AddMember("header", header, allocator);
    return CompactJson(doc);
}

// Returns null on success, with target filled in. On failure target may be partly set and must not
// be used.
std::shared_ptr<HttpRespImpl> ResolveRequestUrl(UrlResolver* resolver, const std::string& uri, UrlResolution& target)
{
    if (IsCompleteUrl(uri)) {
        // The empty kind marks a URL that no resolver chose, so _ReportResult skips it later.
        target = {"", uri, true};
    } else {
        target = resolver ? resolver->ResolveUrl(uri) : UrlResolution{};
        if (!target.ok) {
            ZLOG_ERROR << "failed to get full url for uri:" << uri;
            return MakeHttpResp(kHttpNoFullUrl);
        }
        if (!StartsWithNoCase(target.url, "http")) {
            ZLOG_ERROR << "url is INVALID:" << target.url << " from uri:" << uri;
            return MakeHttpResp(kHttpInvalidUrl);
        }
    }
    // Covers both branches: a complete URL from the caller is held to the same rule as a resolved
    // one.
    if (!StartsWithNoCase(target.url, "https://") && !ServiceConfig::AllowPlainHttp()) {
        ZLOG_ERROR << "url is NOT https:" << target.url << " from uri:" << uri;
        return MakeHttpResp(kHttpInvalidUrl);
    }
    return nullptr;
}

std::shared_ptr<HttpRespImpl> MakeHttpResp(int32_t code)
{
    auto response = std::make_shared<HttpRespImpl>();
    response->SetResultCode(code);
    return response;
}

// Leaves the resolver null and the HTTP token empty, so the envelope methods would fail with
// kHttpNoFullUrl for a relative uri.
CipherHttp::CipherHttp(const std::string& uri, const std::string& jwtToken, const std::string& caBundlePath)
    : m_uri(uri), m_jwtToken(jwtToken), m_caBundlePath(caBundlePath)
{
}

CipherHttp::CipherHttp(const std::string& uri, std::shared_ptr<UrlResolver> resolver, const std::string& httpToken,
                       const std::string& caBundlePath, const std::string& dataDir)
    : CipherHttp(uri, std::move(resolver), httpToken, caBundlePath, dataDir, 0, 0)
{
}

CipherHttp::CipherHttp(const std::string& uri, std::shared_ptr<UrlResolver> resolver, const std::string& httpToken,
                       const std::string& caBundlePath, const std::string& dataDir, int32_t connectTimeoutSec,
                       int32_t stallTimeoutSec)
    : m_clientVersion(PlatformClientVersion()), m_uri(uri), m_resolver(std::move(resolver)), m_httpToken(httpToken),
      m_caBundlePath(caBundlePath), m_dataDir(dataDir), m_connectTimeoutSec(connectTimeoutSec),
      m_stallTimeoutSec(stallTimeoutSec)
{
}

CipherHttp::~CipherHttp() = default;

std::shared_ptr<zr_gen::HttpResp> CipherHttp::Post(const std::string& body)
{
    return PostWithReqId(body, NewBracedUuid());
}

std::shared_ptr<zr_gen::HttpResp> CipherHttp::PostWithReqId(const std::string& body, const std::string& requestId)
{
    // Must come before the preparation, which copies m_requestId into the header. It replaces an
    // id set by ResetRequest and is written without a lock, so posts on one object must not
    // overlap.
    m_requestId = requestId;
    std::string envelope;
    UrlResolution target;
    std::shared_ptr<HttpRequest> request;
    if (auto failure = _PrepareEnvelopePost(body, kPostStallSec, envelope, target, request)) {
        return failure;
    }
    auto response = request->Perform(envelope);
    _ReportResult(response, target.kind);
    return response;
}

std::shared_ptr<zr_gen::HttpResp> CipherHttp::JwtPost(const std::string& body)
{
    // The JWT is a credential: it goes to a complete https URL only.
    if (!StartsWithNoCase(m_uri, "https://") && !(ServiceConfig::AllowPlainHttp() && IsCompleteUrl(m_uri))) {
        ZLOG_ERROR << "url is NOT https:" << m_uri;
        return MakeHttpResp(kHttpInvalidUrl);
    }
    // The constructor's time-outs are not applied here: the connect limit is passed as 0 and the
    // stall limit is fixed.
    HttpRequest request(m_uri, HttpRequest::kPost, 0, kPostStallSec);
    if (!m_caBundlePath.empty()) {
        request.SetCaPath(m_caBundlePath);
    }
    request.AddHeader("Authorization", m_jwtToken);
    return request.Perform(body);
}

// Call this before a file transfer: the transfer takes its progress callback and tag from here,
// and an upload also sends the tag as its "fileId".
void CipherHttp::ResetRequest(const std::string& requestId, const std::string& progressTag,
                              const std::shared_ptr<zr_gen::CipherHttpCallback>& callback)
{
    m_requestId = requestId;
    m_progressTag = progressTag;
    m_callback = callback;
}

// Only resolves: the https rule of ResolveRequestUrl is not applied to the result, and an empty
// string means failure.
std::string CipherHttp::GetFullUrl()
{
    const auto resolution = m_resolver ? m_resolver->ResolveUrl(m_uri) : UrlResolution{};
    if (!resolution.ok) {
        ZLOG_ERROR << "failed to get full url for uri:" << m_uri;
        return {};
    }
    return resolution.url;
}

void CipherHttp::Cancel()
{
    std::lock_guard<std::mutex> lock(m_requestMutex);
    if (m_currentRequest) {
        // Set before the transfer is stopped, so that DownFile sees the flag once its transfer
        // returns and does not deliver a partial file.
        m_cancelled = true;
        m_currentRequest->Cancel();
    }
}

std::string CipherHttp::GetRequestId()
{
    return m_requestId;
}

// The three output arguments are usable only when null is returned. The payload is checked first,
// so a bad one fails without asking the resolver.
std::shared_ptr<HttpRespImpl> CipherHttp::_PrepareEnvelopePost(const std::string& payload, int32_t stallSec,
                                                               std::string& envelope, UrlResolution& target,
                                                               std::shared_ptr<HttpRequest>& request)
{
    envelope = BuildRequestEnvelope(payload, m_httpToken, m_requestId, m_clientVersion);
    if (envelope.empty()) {
        ZLOG_ERROR << "post empty body to server is not allowed for uri:" << m_uri;
        return MakeHttpResp(kHttpEmptyJsonBody);
    }
    if (auto failure = ResolveRequestUrl(m_resolver.get(), m_uri, target)) {
        return failure;
    }
    request = _CreateCurrentRequest(HttpRequest::kPost, target.url, _ConnectTimeout(), _StallTimeout(stallSec));
    if (!m_caBundlePath.empty()) {
        request->SetCaPath(m_caBundlePath);
    }
    return nullptr;
}

// An unknown method is sent as a POST. The lock covers just the publishing of the request, from
// which point Cancel can reach it, even before Perform has begun. The caller's own shared pointer
// keeps the request alive if a later one takes its place.
std::shared_ptr<HttpRequest> CipherHttp::_CreateCurrentRequest(int32_t method, const std::string& url,
                                                               int32_t connectSec, int32_t stallSec)
{
    if (method != HttpRequest::kGet && method != HttpRequest::kPost && method != HttpRequest::kMultipart) {
        method = HttpRequest::kPost;
    }
    auto request = std::make_shared<HttpRequest>(url, method, connectSec, stallSec);
    std::lock_guard<std::mutex> lock(m_requestMutex);
    m_currentRequest = request;
    return request;
}

// Feeds the outcome back to the resolver under the server kind it chose.
void CipherHttp::_ReportResult(const std::shared_ptr<HttpRespImpl>& response, const std::string& kind)
{
    if (!kind.empty() && m_resolver) {
        m_resolver->OnHttpResult(response, kind);
    }
}

int32_t CipherHttp::_ConnectTimeout() const
{
    return m_connectTimeoutSec > 0 ? m_connectTimeoutSec : 0;
}

// A constructor value of 40 gives 40 for posts and transfers alike; 0 or less gives the caller's
// fallback, 15 for a post and 25 for a file transfer.
int32_t CipherHttp::_StallTimeout(int32_t fallback) const
{
    return m_stallTimeoutSec > 0 ? m_stallTimeoutSec : fallback;
}

} // namespace zr
