/*
 * Finds the server for a REST path and learns from how the request went. ResolveUrl cuts the kind
 * out of the path, asks discovery for that kind's servers and builds the URL from the first one.
 * The caller hands the returned kind to OnHttpResult, which adjusts the lifetime of the same cache
 * entry.
 */
#include "model/url_resolver.h"

#include "core/http_request.h"
#include "core/http_url.h"
#include "core/log_message.h"
#include "core/string_util.h"
#include "model/buin_dns_cache.h"
#include "model/dns_resolver.h"
#include "model/service_config.h"
#include "zr_gen/http_resp.h"

namespace zr {

namespace {

constexpr char kRestPrefix[] = "/v3/api/";
// sizeof counts the closing NUL, so 9 - 1 = 8.
constexpr std::size_t kRestPrefixLength = sizeof(kRestPrefix) - 1;

} // namespace

bool _GetServerKindFromUri(const std::string& uri, std::string& kind)
{
    if (uri.size() <= kRestPrefixLength || !StartsWithNoCase(uri, kRestPrefix)) {
        return false;
    }
    // In "/v3/api/im/send" the search starts at 8 and finds the slash at 10, so the kind is the 2
    // characters "im".
    const auto slash = uri.find('/', kRestPrefixLength);
    if (slash == std::string::npos) {
        return false;
    }
    kind = uri.substr(kRestPrefixLength, slash - kRestPrefixLength);
    return true;
}

UrlResolver::UrlResolver(std::shared_ptr<DnsCache> cache) : m_cache(std::move(cache)) {}

UrlResolution UrlResolver::ResolveUrl(const std::string& uri)
{
    // The empty kind makes OnHttpResult skip such requests.
    if (uri.compare(0, 4, "http") == 0) {
        return {"", uri, true};
    }
    std::string kind;
    if (!_GetServerKindFromUri(uri, kind) || !m_cache) {
        return {};
    }
    const auto servers = DnsResolver(m_cache).GetServerArray(kind);
    if (!servers.ok) {
        return {};
    }
    // front() needs a non-empty list, so ok has to imply at least one server.
    const auto& server = servers.servers.front();
    const bool https = IsHttpsUrl(server->proto);
    if (!https && !ServiceConfig::AllowPlainHttp()) {
        ZLOG_ERROR << "server is NOT https, kind:" << kind << ", host:" << server->host << ", proto:" << server->proto;
        return {};
    }
    return {kind, HttpUrl(https, server->host, server->port, uri).Build(), true};
}

void UrlResolver::OnHttpResult(const std::shared_ptr<zr_gen::HttpResp>& response, const std::string& kind)
{
    if (!response || !m_cache || kind.empty()) {
        return;
    }
    const int32_t httpCode = response->HttpCode();
    // A 302 counts as good, a 404 as failed.
    const bool failed = response->ResultCode() != 0 || response->CurlCode() != 0 || httpCode >= 400 || httpCode < 0;
    if (failed) {
        m_cache->Expire(kind);
    } else {
        m_cache->SetTtl(kind, BuinDnsCache::kInUseTtlSec);
    }
}

} // namespace zr
