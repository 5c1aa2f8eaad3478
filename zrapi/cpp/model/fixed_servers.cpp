/*
 * Keeps one server per kind in a mutex-guarded table that lives as long as the process; Get tries
 * the exact kind first and then the "*" entry.
 */
#include "model/fixed_servers.h"

#include <map>
#include <mutex>

namespace zr {

namespace {

struct Table {
    std::mutex mutex;
    std::map<std::string, DnsSvrInfoPtr> servers;
};

Table& Servers()
{
    static Table table;
    return table;
}

} // namespace

void FixedServers::Set(const std::string& kind, const std::string& host, int32_t port, const std::string& proto)
{
    auto server = std::make_shared<DnsSvrInfo>();
    server->kind = kind;
    server->host = host;
    server->port = port;
    server->proto = proto;
    std::lock_guard<std::mutex> lock(Servers().mutex);
    Servers().servers[kind] = std::move(server);
}

void FixedServers::Clear()
{
    std::lock_guard<std::mutex> lock(Servers().mutex);
    Servers().servers.clear();
}

DnsServerList FixedServers::Get(const std::string& kind)
{
    std::lock_guard<std::mutex> lock(Servers().mutex);
    auto it = Servers().servers.find(kind);
    if (it == Servers().servers.end()) {
        it = Servers().servers.find("*");
    }
    if (it == Servers().servers.end()) {
        return {};
    }
    // Hands out a copy, because a "*" entry has to carry the kind that was asked for while the
    // stored one stays unchanged for later lookups.
    auto server = std::make_shared<DnsSvrInfo>(*it->second);
    server->kind = kind;
    return {{server}, true};
}

} // namespace zr
