#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zr {

class BuinDnsCache;
class DnsRedirectCache;

// One enterprise server of the QR-code server list.
struct QrServerInfo {
    int32_t buin = 0;
    std::string name;
    std::string addr;
    int32_t port = 0;
};

// One account registered for a mobile number.
struct MobileEntAccount {
    int32_t buin = 0;
    std::string entName;
    int64_t gid = 0;
    std::string account;
    std::string username;
};

// result: the reply's "result"; -1 when the request failed; -2 when the reply was malformed, its
// signature did not match or it could not be deciphered (then errmsg and the list are empty).
struct EnterpriseServerResult {
    std::string errmsg;
    std::vector<QrServerInfo> servers;
    int32_t result = 0;
};

struct MobileAccountResult {
    std::string errmsg;
    std::vector<MobileEntAccount> accounts;
    int32_t result = 0;
};

// Sorts the strings, joins them and compares the lower-case hex SHA-1 with signature.
[[nodiscard]] bool _VerifyDnsSignature(std::vector<std::string> strings, const std::string& signature);
// Six characters from "A" (65) to "}" (125), drawn from the system's random source.
[[nodiscard]] std::string _MakeDnsNonce();

// Hands out one discovery cache per account (by gid), deletes the loose cache files, keeps the
// process's redirect cache, and runs the two enterprise-list queries of the discovery service.
// One per API object. Any thread: the cache map has its own mutex; the queries block the caller.
class DnsMgr final {
public:
    DnsMgr();
    DnsMgr(const DnsMgr&) = delete;
    DnsMgr& operator=(const DnsMgr&) = delete;
    ~DnsMgr();

    // The cache made first for this gid, whatever buin and account it was made with.
    std::shared_ptr<BuinDnsCache> GetBuinDnsCache(uint32_t buin, int64_t gid, const std::string& account);
    // Forgets every cache; holders keep theirs alive.
    void ClearCache();
    // Deletes every "*.dns.store" directly in the storage root's "velmoqt" folder but
    // "cloud.dns.store"; account folders are left alone.
    static void ClearDnsCacheStoreFile();
    [[nodiscard]] std::shared_ptr<DnsRedirectCache> GetRedirectCache() const { return m_redirectCache; }

    // The enterprise servers for a key handed over by the QR-code flow.
    EnterpriseServerResult GetEnterpriseServerList(const std::string& key);
    // The enterprises and accounts registered for a mobile number.
    MobileAccountResult GetMoileEnterpriseList(const std::string& mobile);

private:
    std::recursive_mutex m_mutex;
    const std::shared_ptr<DnsRedirectCache> m_redirectCache;
    std::map<int64_t, std::shared_ptr<BuinDnsCache>> m_caches;
};

} // namespace zr
