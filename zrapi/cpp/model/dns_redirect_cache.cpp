/*
 * Answers redirect lookups from a map and asks the public discovery host on a miss. A reply has to
 * pass the HTTP status, the JSON shape, a result of 0 and the validity check before it is stored,
 * so the map holds usable servers only.
 */
#include "model/dns_redirect_cache.h"

#include "core/http_request.h"
#include "core/http_resp.h"
#include "core/http_url.h"
#include "core/outside_json.h"
#include "model/service_config.h"

#include <rapidjson/document.h>

namespace zr {

namespace {

constexpr int32_t kRedirectTimeoutSec = 10;
constexpr int32_t kDefaultPort = 80;

} // namespace

DnsRedirectServer DnsRedirectCache::GetRedirectServer(const std::string& name)
{
    // Held until return, so a second caller for the same name waits and then finds the stored
    // answer.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (const auto it = m_servers.find(name); it != m_servers.end()) {
        return {it->second, true};
    }
    // Always the public discovery host, whatever cloud DNS address is configured.
    const int32_t port = ServiceConfig::DiscoveryPort();
    HttpUrl url(true, ServiceConfig::DiscoveryHost(), port < 1 ? kDefaultPort : port, "/v3/api/zrdns/dns.redirect");
    url.AddQuery("server", name);
    const auto response = HttpGet(url.Build(), kRedirectTimeoutSec, kRedirectTimeoutSec);
    if (response->HttpCode() != 200) {
        return {};
    }
    const std::string body = response->Body();
    rapidjson::Document reply;
    ParseOutsideJson(reply, body);
    if (reply.HasParseError() || !reply.IsObject()) {
        return {};
    }
    const auto result = reply.FindMember("result");
    const auto node = reply.FindMember("node");
    if (result == reply.MemberEnd() || !result->value.IsInt() || result->value.GetInt() != 0
        || node == reply.MemberEnd()) {
        return {};
    }
    auto info = _ParseDnsSvrInfo(node->value, name, true);
    // The parser reports a bad node as an invalid record, not as null, so this check catches it.
    if (!info->IsValid()) {
        return {};
    }
    m_servers[name] = info;
    return {std::move(info), true};
}

} // namespace zr
