#pragma once

#include "model/dns_svr_info.h"

#include <map>
#include <mutex>
#include <string>

namespace zr {

// The answer of a redirect lookup: the server, or null and found false.
struct DnsRedirectServer {
    DnsSvrInfoPtr info;
    bool found = false;
};

// Servers of redirect services by name ("dns.redirect" on the public discovery host), kept for
// the life of the process; a name not found is asked again next time.
// Any thread: lookups are serialised, the network request included.
class DnsRedirectCache final {
public:
    DnsRedirectServer GetRedirectServer(const std::string& name);

private:
    std::recursive_mutex m_mutex;
    std::map<std::string, DnsSvrInfoPtr> m_servers;
};

} // namespace zr
