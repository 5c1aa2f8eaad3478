#pragma once

#include <memory>
#include <string>

namespace zr_gen {
class HttpResp;
}

namespace zr {

class DnsCache;

// The URL of a REST path, and its server kind for the outcome report.
struct UrlResolution {
    std::string kind;
    std::string url;
    bool ok = false;
};

// "/v3/api/<kind>/..." (prefix in any letter case): the kind. False for anything else, and for a
// kind that no "/" follows.
bool _GetServerKindFromUri(const std::string& uri, std::string& kind);

// Turns REST paths into URLs on the servers that discovery names for their kind, and feeds each
// request's outcome back into the account's cache. Keeps no state of its own. Runs on the
// caller's thread; resolving may block it for discovery requests.
class UrlResolver final {
public:
    explicit UrlResolver(std::shared_ptr<DnsCache> cache);

    // A uri beginning with "http" is its own URL (empty kind). Otherwise the first server of the
    // path's kind; a server that is not https is refused unless plain http is allowed
    // (ServiceConfig), so a token never travels in the clear.
    UrlResolution ResolveUrl(const std::string& uri);
    // A failed request (transfer error or HTTP status 400 and up) expires the kind; a good one
    // keeps it for a day.
    void OnHttpResult(const std::shared_ptr<zr_gen::HttpResp>& response, const std::string& kind);

private:
    std::shared_ptr<DnsCache> m_cache;
};

} // namespace zr
