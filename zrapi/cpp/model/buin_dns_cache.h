#pragma once

#include "model/dns_cache.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zr {

class KvStore;

// One account's discovery answers, kept in the key-value file "<buin>.dns.store" of the account
// folder (or directly in "velmoqt" for an account without a folder). Per kind K: top-level
// "K-size", "K-fetch-time" and "K-ttl", and sections "K-0", "K-1", ... with "host", "port" and
// "proto". A stored list lives 600 s, a kind in use is extended to a day, and a kind whose
// request failed is still served until 60 s after it was stored.
// Any thread: every store access holds the cache's recursive mutex; the dns.list request runs
// without it.
class BuinDnsCache final : public DnsCache {
public:
    // Seconds since 1970.
    using Clock = std::function<int64_t()>;

    static constexpr int64_t kFreshTtlSec = 600;
    static constexpr int64_t kInUseTtlSec = 86400;
    static constexpr int64_t kExpiredGraceSec = 60;

    // A buin of 0 or 1 queries with the cloud DNS address's buin when that is set; the file keeps
    // the buin given here.
    BuinDnsCache(uint32_t buin, int64_t gid, const std::string& account);
    BuinDnsCache(uint32_t buin, int64_t gid, const std::string& account, Clock clock);
    BuinDnsCache(const BuinDnsCache&) = delete;
    BuinDnsCache& operator=(const BuinDnsCache&) = delete;
    ~BuinDnsCache() override;

    [[nodiscard]] uint32_t GetBuin() override { return m_buin; }
    DnsServerList GetDnsServerArray() override;
    void Clear() override;
    DnsServerList GetServerArray(const std::string& kind) override;
    void SetServerArray(const std::string& kind, const std::vector<DnsSvrInfoPtr>& servers) override;
    void SetTtl(const std::string& kind, int64_t seconds) override;
    void Expire(const std::string& kind) override;

    // The store file's path relative to the storage root.
    [[nodiscard]] static std::string StorePath(uint32_t buin, int64_t gid, const std::string& account);
    [[nodiscard]] const std::string& FullPath() const;

private:
    DnsServerList _GetCachedDnsServers();
    bool _IsExpired(const std::string& kind);
    DnsServerList _ReadServerArray(const std::string& kind);

    uint32_t m_buin;
    std::recursive_mutex m_mutex;
    std::shared_ptr<KvStore> m_store;
    Clock m_clock;
};

} // namespace zr
