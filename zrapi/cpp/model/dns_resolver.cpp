/*
 * Looks for a kind's servers in three places in turn: the fixed list, the account's cache and the
 * enterprise's DNS servers. The first DNS server that returns at least one usable entry ends the
 * search, and its list is cached before it is returned. If all of them fail, the whole cache is
 * cleared.
 */
#include "model/dns_resolver.h"

#include "core/http_request.h"
#include "core/http_resp.h"
#include "core/http_url.h"
#include "core/log_message.h"
#include "core/outside_json.h"
#include "model/buin_dns_cache.h"
#include "model/dns_cache.h"
#include "model/fixed_servers.h"

#include <rapidjson/document.h>

namespace zr {

namespace {

constexpr int32_t kServerListTimeoutSec = 10;

} // namespace

DnsResolver::DnsResolver(std::shared_ptr<DnsCache> cache) : m_cache(std::move(cache)) {}

DnsServerList DnsResolver::GetServerArray(const std::string& kind)
{
    // Fixed servers win over the cache and the network, so for such a kind nothing is asked or
    // stored.
    if (auto fixed = FixedServers::Get(kind); fixed.ok) {
        return fixed;
    }
    auto cached = m_cache->GetServerArray(kind);
    if (cached.ok) {
        return cached;
    }
    const auto dnsServers = m_cache->GetDnsServerArray();
    // Having no DNS servers to ask leaves the cache alone, unlike having asked them all in vain.
    if (!dnsServers.ok) {
        ZLOG_INFO << "get dns server list failed";
        return {};
    }
    for (const auto& dns : dnsServers.servers) {
        // The DNS server's own proto is not trusted: discovery always goes over https.
        HttpUrl url(true, dns->host, dns->port, "/v3/api/zrdns/server.list");
        url.AddQuery("buin", std::to_string(m_cache->GetBuin()));
        url.AddQuery("server", kind);
        const auto response = HttpGet(url.Build(), kServerListTimeoutSec, kServerListTimeoutSec);
        const std::string body = response->Body();
        if (response->HttpCode() != 200) {
            ZLOG_INFO << "http rsp error, body:" << BodySummary(body);
            continue;
        }
        rapidjson::Document reply;
        ParseOutsideJson(reply, body);
        if (!_IsDnsReplyOk(reply)) {
            ZLOG_INFO << "http rsp parse to json error, body:" << BodySummary(body);
            continue;
        }
        // Reading "nodes" directly relies on _IsDnsReplyOk having found it. The array can hold
        // entries and still yield no servers, as invalid ones are dropped.
        auto servers = _ParseDnsSvrInfoArray(reply["nodes"], kind, true);
        for (const auto& server : servers) {
            ZLOG_INFO << "server kind:" << server->kind << ", host:" << server->host << ", port:" << server->port;
        }
        if (servers.empty()) {
            ZLOG_INFO << "http rsp server array empty, body:" << BodySummary(body);
            continue;
        }
        m_cache->SetServerArray(kind, servers);
        // The DNS server list has just proved useful, so its lifetime is set anew along with the
        // fresh list.
        m_cache->SetTtl("dns", BuinDnsCache::kInUseTtlSec);
        return {std::move(servers), true};
    }
    // Stale DNS servers must not be tried again from the cache: the next lookup asks dns.list.
    m_cache->Clear();
    ZLOG_INFO << "has not dns server in cache";
    return {};
}

} // namespace zr
