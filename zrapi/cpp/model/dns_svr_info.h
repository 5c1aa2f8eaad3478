#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zr {

// One discovered server of a kind ("dns" for the enterprise's DNS servers, "zrmfront",
// "zrqrcode", or the first path segment of a REST uri). Shared read-only once made.
struct DnsSvrInfo {
    std::string kind;
    std::string host;
    int32_t port = 0;
    std::string proto;

    // Kind, host and proto set, port non-zero.
    [[nodiscard]] bool IsValid() const;
};

using DnsSvrInfoPtr = std::shared_ptr<DnsSvrInfo>;

// The servers of one kind in reply or store order; ok exactly when there is at least one.
struct DnsServerList {
    std::vector<DnsSvrInfoPtr> servers;
    bool ok = false;
};

// The reply parsed without error, with "result" an integer 0 and "nodes" a non-empty array.
[[nodiscard]] bool _IsDnsReplyOk(const rapidjson::Document& reply);
// One entry from a reply node; a node without "proto" (or read without it) means https. A member
// of the wrong JSON type, or a port outside 1..65535, gives an invalid entry.
[[nodiscard]] DnsSvrInfoPtr _ParseDnsSvrInfo(const rapidjson::Value& node, const std::string& kind, bool withProto);
// The valid entries of a "nodes" array, in order; nothing for a value that is not an array.
[[nodiscard]] std::vector<DnsSvrInfoPtr> _ParseDnsSvrInfoArray(const rapidjson::Value& nodes, const std::string& kind,
                                                               bool withProto);

} // namespace zr
