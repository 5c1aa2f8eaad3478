#pragma once

#include "model/dns_svr_info.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zr {

// What the resolvers ask of an account's discovery cache. Any thread: implementations
// serialise their own state.
class DnsCache {
public:
    virtual ~DnsCache() = default;
    [[nodiscard]] virtual uint32_t GetBuin() = 0;
    // The enterprise's DNS servers, from the cache or else from the discovery service.
    virtual DnsServerList GetDnsServerArray() = 0;
    // Forgets every kind and saves.
    virtual void Clear() = 0;
    // A kind's servers unless the kind has expired.
    virtual DnsServerList GetServerArray(const std::string& kind) = 0;
    // Stores a fresh list (600 s) and saves.
    virtual void SetServerArray(const std::string& kind, const std::vector<DnsSvrInfoPtr>& servers) = 0;
    virtual void SetTtl(const std::string& kind, int64_t seconds) = 0;
    virtual void Expire(const std::string& kind) = 0;
};

} // namespace zr
