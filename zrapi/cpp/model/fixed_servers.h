#pragma once

#include "model/dns_svr_info.h"

#include <cstdint>
#include <string>

namespace zr {

// Servers that the deployment names itself, in place of discovery: a tool pointed at a server
// that runs no discovery service. A kind with an entry is never looked up; the kind "*" stands
// for every kind without an entry of its own. Empty unless set. Process-wide. Any thread.
class FixedServers final {
public:
    FixedServers() = delete;

    static void Set(const std::string& kind, const std::string& host, int32_t port, const std::string& proto);
    static void Clear();
    // ok only when the kind (or "*") has an entry.
    [[nodiscard]] static DnsServerList Get(const std::string& kind);
};

} // namespace zr
