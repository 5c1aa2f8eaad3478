#pragma once

#include "model/dns_svr_info.h"

#include <memory>
#include <string>

namespace zr {

class DnsCache;

// Finds the servers of one kind: from the account's cache, else by asking the enterprise's DNS
// servers one after the other ("server.list"). Keeps no state of its own. Runs on the caller's
// thread and blocks it for the network requests.
class DnsResolver final {
public:
    explicit DnsResolver(std::shared_ptr<DnsCache> cache);

    DnsServerList GetServerArray(const std::string& kind);

private:
    std::shared_ptr<DnsCache> m_cache;
};

} // namespace zr
