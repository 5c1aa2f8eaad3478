/*
 * Replaces the account cache with canned answers, so a resolver can be tested without files,
 * expiry or lookups. Serve fills the map that GetServerArray reads, while SetTtl and Expire only
 * write a text line that Events returns. The methods that touch this state share one mutex.
 */
#pragma once

#include "model/dns_cache.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zr::test {

// An account cache with fixed answers and a record of the outcome reports. Any thread.
class FakeDnsCache final : public DnsCache {
public:
    uint32_t GetBuin() override { return 10001; }
    DnsServerList GetDnsServerArray() override { return {}; }
    void Clear() override {}
    DnsServerList GetServerArray(const std::string& kind) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = servers.find(kind);
        // A known kind is marked ok even if its list is empty.
        return it == servers.end() ? DnsServerList{} : DnsServerList{it->second, true};
    }
    void SetServerArray(const std::string& kind, const std::vector<DnsSvrInfoPtr>& list) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        servers[kind] = list;
    }
    // Records the call only. The list stays available, so a test sees the report and not its
    // effect.
    void SetTtl(const std::string& kind, int64_t seconds) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        events.push_back("ttl " + kind + " " + std::to_string(seconds));
    }
    void Expire(const std::string& kind) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        events.push_back("expire " + kind);
    }

    // Takes no lock itself, because SetServerArray locks the same non-recursive mutex. A second
    // call for a kind replaces its server.
    void Serve(const std::string& kind, const std::string& host, int32_t port, const std::string& proto)
    {
        auto info = std::make_shared<DnsSvrInfo>();
        *info = {kind, host, port, proto};
        SetServerArray(kind, {info});
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return events;
    }

    // Reading these two members directly bypasses the mutex.
    std::map<std::string, std::vector<DnsSvrInfoPtr>> servers;
    std::vector<std::string> events;

private:
    std::mutex m_mutex;
};

} // namespace zr::test
