/*
 * Turns discovery replies into server records. The reply check comes first and guarantees a
 * non-empty "nodes" array; the parsers then build one record per node, and IsValid decides which
 * are usable.
 */
#include "model/dns_svr_info.h"

namespace zr {

namespace {

// Discovery never implies plain http: the REST bodies it leads to carry the user's token.
constexpr char kDefaultProto[] = "https";
constexpr int32_t kMaxPort = 65535;

} // namespace

bool DnsSvrInfo::IsValid() const
{
    // The upper bound of the port is not tested here; the parser enforces it.
    return !kind.empty() && !host.empty() && !proto.empty() && port != 0;
}

bool _IsDnsReplyOk(const rapidjson::Document& reply)
{
    if (reply.HasParseError() || !reply.IsObject()) {
        return false;
    }
    const auto result = reply.FindMember("result");
    // A missing or non-integer result counts as failure, just like a non-zero one.
    if (result == reply.MemberEnd() || !result->value.IsInt() || result->value.GetInt() != 0) {
        return false;
    }
    const auto nodes = reply.FindMember("nodes");
    return nodes != reply.MemberEnd() && nodes->value.IsArray() && !nodes->value.Empty();
}

// Never returns null. A node that cannot be used comes back as a record that fails IsValid, so
// callers must test it.
DnsSvrInfoPtr _ParseDnsSvrInfo(const rapidjson::Value& node, const std::string& kind, bool withProto)
{
    auto info = std::make_shared<DnsSvrInfo>();
    if (!node.IsObject()) {
        return info;
    }
    info->kind = kind;
    info->proto = kDefaultProto;
    // A missing field and a wrong one differ: without "proto" the default stays, but a "proto" of
    // 5 spoils the node.
    bool typesOk = true;
    if (const auto host = node.FindMember("host"); host != node.MemberEnd()) {
        typesOk = typesOk && host->value.IsString();
        if (host->value.IsString()) {
            info->host.assign(host->value.GetString(), host->value.GetStringLength());
        }
    }
    if (const auto port = node.FindMember("port"); port != node.MemberEnd()) {
        // Accepts 1 to 65535, so 70000 or the string "443" is refused.
        const bool inRange = port->value.IsInt() && port->value.GetInt() > 0 && port->value.GetInt() <= kMaxPort;
        typesOk = typesOk && inRange;
        if (inRange) {
            info->port = port->value.GetInt();
        }
    }
    if (withProto) {
        if (const auto proto = node.FindMember("proto"); proto != node.MemberEnd()) {
            typesOk = typesOk && proto->value.IsString();
            if (proto->value.IsString()) {
                info->proto.assign(proto->value.GetString(), proto->value.GetStringLength());
            }
        }
    }
    // Clearing the host is what marks the record invalid, even when the host itself was fine.
    if (!typesOk) {
        info->host.clear();
    }
    return info;
}

std::vector<DnsSvrInfoPtr> _ParseDnsSvrInfoArray(const rapidjson::Value& nodes, const std::string& kind,
                                                 bool withProto)
{
    std::vector<DnsSvrInfoPtr> servers;
    if (!nodes.IsArray()) {
        return servers;
    }
    for (const auto& node : nodes.GetArray()) {
        auto info = _ParseDnsSvrInfo(node, kind, withProto);
        // Bad nodes are dropped one by one; the others keep the order of the reply.
        if (info->IsValid()) {
            servers.push_back(std::move(info));
        }
    }
    return servers;
}

} // namespace zr
