/*
 * Serves lists of servers per kind from a key-value store and fetches the "dns" list over HTTP
 * when the stored one has run out. GetDnsServerArray tries _GetCachedDnsServers first, then sends
 * the request, checks the reply, stores the parsed list through SetServerArray and returns it.
 * GetServerArray never sends a request: it asks _IsExpired, which knows a grace period that the
 * "dns" path does not have. Both reading paths end in _ReadServerArray. The locking methods call
 * one another with the mutex held, which is why it has to be recursive.
 */
#include "model/buin_dns_cache.h"

#include "core/file_mgr.h"
#include "core/kv_store.h"
#include "core/log_message.h"
#include "core/outside_json.h"
#include "model/cloud_dns_address.h"
#include "model/request_ids.h"
#include "core/storage_names.h"
#include "zr_gen/http_resp.h"

#include <rapidjson/document.h>

namespace zr {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr char kDnsKind[] = "dns";

std::string SizeKey(const std::string& kind)
{
    return kind + "-size";
}

std::string FetchTimeKey(const std::string& kind)
{
    return kind + "-fetch-time";
}

std::string TtlKey(const std::string& kind)
{
    return kind + "-ttl";
}

std::string ServerSection(const std::string& kind, std::size_t index)
{
    return kind + "-" + std::to_string(index);
}

// A cloud buin of 0 counts as not set. With a cloud buin of 7, an argument of 1 gives 7 and an
// argument of 2 stays 2. The constructor calls this once, so a later change of the cloud address
// does not reach an existing cache.
uint32_t QueryBuin(uint32_t buin)
{
    const int32_t cloudBuin = CloudDnsAddress::Instance().Get().buin;
    return buin < 2 && cloudBuin != 0 ? static_cast<uint32_t>(cloudBuin) : buin;
}

} // namespace

BuinDnsCache::BuinDnsCache(uint32_t buin, int64_t gid, const std::string& account)
    : BuinDnsCache(buin, gid, account, &NowSeconds)
{
}

// Expiry times are computed from this clock, so it must be callable: an empty std::function throws
// when it is invoked.
BuinDnsCache::BuinDnsCache(uint32_t buin, int64_t gid, const std::string& account, Clock clock)
    : m_buin(QueryBuin(buin)), m_store(std::make_shared<KvStore>(StorePath(buin, gid, account))),
      m_clock(std::move(clock))
{
}

BuinDnsCache::~BuinDnsCache() = default;

// For buin 5 the file name is "5.dns.store". Without an account folder the path depends on the
// buin alone, so such accounts share one file.
std::string BuinDnsCache::StorePath(uint32_t buin, int64_t gid, const std::string& account)
{
    const std::string fileName = std::to_string(buin) + ".dns.store";
    std::string folder;
    if (MakeAccountDirName(buin, gid, account, folder)) {
        return FileMgr::AppPath(folder + "/" + fileName);
    }
    return FileMgr::AppPath(fileName);
}

const std::string& BuinDnsCache::FullPath() const
{
    return m_store->FullPath();
}

DnsServerList BuinDnsCache::GetDnsServerArray()
{
    auto cached = _GetCachedDnsServers();
    if (cached.ok) {
        return cached;
    }
    // No lock is held here, so a slow server does not block other users of the store. Two threads
    // that both find the list expired each send a request, and the later answer overwrites the
    // earlier one.
    const auto response = _SafeDnsHttpGet("/v3/api/zrdns/dns.list", {{"buin", std::to_string(m_buin)}});
    if (response->HttpCode() != 200) {
        ZLOG_INFO << "get dns server from cloud failed, http error, http code:" << response->HttpCode()
                  << ", curl code:" << response->CurlCode() << " (" << response->ResultMessage() << ")";
        return {};
    }
    const std::string body = response->Body();
    rapidjson::Document reply;
    ParseOutsideJson(reply, body);
    if (!_IsDnsReplyOk(reply)) {
        ZLOG_INFO << "get dns server from cloud failed, parse json error, body:" << BodySummary(body);
        return {};
    }
    // rapidjson's operator[] asserts on a missing member, so this lookup has to stay behind the
    // reply check above.
    auto servers = _ParseDnsSvrInfoArray(reply["nodes"], kDnsKind, false);
    if (servers.empty()) {
        ZLOG_INFO << "get dns server from cloud failed, convert json to arrary error";
        return {};
    }
    // Store before the return below, which moves the vector's contents away.
    SetServerArray(kDnsKind, servers);
    return {std::move(servers), true};
}

DnsServerList BuinDnsCache::_GetCachedDnsServers()
{
    const Lock lock(m_mutex);
    const uint64_t ttl = m_store->GetRootUInt64(TtlKey(kDnsKind), 0);
    // The last second still counts: a list stored at 1000 has the expiry 1600, is served at 1600
    // and is fetched again at 1601. A missing expiry means a new request at once.
    if (ttl == 0 || m_clock() > static_cast<int64_t>(ttl)) {
        return {};
    }
    return _ReadServerArray(kDnsKind);
}

void BuinDnsCache::Clear()
{
    const Lock lock(m_mutex);
    m_store->Clear();
    m_store->Save();
}

DnsServerList BuinDnsCache::GetServerArray(const std::string& kind)
{
    const Lock lock(m_mutex);
    if (_IsExpired(kind)) {
        return {};
    }
    return _ReadServerArray(kind);
}

// The entries must not be null. The stored size bounds later reads: when two servers replace
// three, the old section "K-2" is not overwritten, but _ReadServerArray stops before it.
void BuinDnsCache::SetServerArray(const std::string& kind, const std::vector<DnsSvrInfoPtr>& servers)
{
    const Lock lock(m_mutex);
    m_store->SetRootUInt32(SizeKey(kind), static_cast<uint32_t>(servers.size()));
    m_store->SetRootUInt64(FetchTimeKey(kind), static_cast<uint64_t>(m_clock()));
    SetTtl(kind, kFreshTtlSec);
    for (std::size_t i = 0; i < servers.size(); ++i) {
        const std::string section = ServerSection(kind, i);
        m_store->SetString(section, "host", servers[i]->host);
        m_store->SetUInt32(section, "port", static_cast<uint32_t>(servers[i]->port));
        m_store->SetString(section, "proto", servers[i]->proto);
    }
    m_store->Save();
}

// Counts from now, not from the fetch, and replaces the earlier expiry: 86400 seconds set at 1000
// end at 87400.
void BuinDnsCache::SetTtl(const std::string& kind, int64_t seconds)
{
    const Lock lock(m_mutex);
    m_store->SetRootUInt64(TtlKey(kind), static_cast<uint64_t>(m_clock() + seconds));
}

void BuinDnsCache::Expire(const std::string& kind)
{
    const Lock lock(m_mutex);
    // An int32 in place of the uint64: the expiry then reads as absent.
    m_store->SetRootInt32(TtlKey(kind), 0);
}

bool BuinDnsCache::_IsExpired(const std::string& kind)
{
    const Lock lock(m_mutex);
    const auto ttl = static_cast<int64_t>(m_store->GetRootUInt64(TtlKey(kind), 0));
    const auto fetched = static_cast<int64_t>(m_store->GetRootUInt64(FetchTimeKey(kind), 0));
    const int64_t now = m_clock();
    // A set expiry decides alone; the grace period below applies just to a kind without one.
    if (ttl != 0) {
        return now > ttl;
    }
    // After Expire, a list fetched at 1000 is served up to 1060 and refused from 1061. The first
    // test keeps a list whose fetch time lies ahead of the clock, as after the clock was set back.
    // A kind that was never stored has fetch time 0 and so counts as expired at any present-day
    // time.
    return now > fetched && now - fetched > kExpiredGraceSec;
}

DnsServerList BuinDnsCache::_ReadServerArray(const std::string& kind)
{
    const Lock lock(m_mutex);
    DnsServerList list;
    const uint32_t count = m_store->GetRootUInt32(SizeKey(kind), 0);
    for (uint32_t i = 0; i < count; ++i) {
        const std::string section = ServerSection(kind, i);
        auto info = std::make_shared<DnsSvrInfo>();
        info->kind = kind;
        info->host = m_store->GetString(section, "host", "");
        info->proto = m_store->GetString(section, "proto", "");
        info->port = static_cast<int32_t>(m_store->GetUInt32(section, "port", 0));
        // Missing values were read as "" or 0; an entry that fails the check is skipped without
        // dropping the rest. If none is left, the list is not ok, just as for an unknown kind.
        if (info->IsValid()) {
            list.servers.push_back(std::move(info));
        }
    }
    list.ok = !list.servers.empty();
    return list;
}

} // namespace zr
