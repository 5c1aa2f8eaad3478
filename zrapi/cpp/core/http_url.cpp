/*
 * Puts a URL together from its parts. Build can be called repeatedly, as it changes nothing; it
 * needs libcurl only to escape the query.
 */
#include "core/http_url.h"

#include "core/curl_handle.h"
#include "core/http_request.h"

#include <arpa/inet.h>

namespace zr {

namespace {

// The canonical text of an IPv6 address ("fe80:0:0:0:0:0:0:1" is "fe80::1"), or empty.
std::string CanonicalIpv6(const std::string& host)
{
    in6_addr address{};
    if (inet_pton(AF_INET6, host.c_str(), &address) != 1) {
        return {};
    }
    char text[INET6_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET6, &address, text, sizeof(text)) ? std::string(text) : std::string();
}

} // namespace

HttpUrl::HttpUrl(bool https, const std::string& host, int32_t port, const std::string& path)
    : m_https(https), m_host(host), m_port(port), m_path(path)
{
}

void HttpUrl::AddQuery(const std::string& key, const std::string& value)
{
    m_query[key] = value;
}

std::string HttpUrl::Build() const
{
    std::string url = m_https ? "https://" : "http://";
    const std::string ipv6 = CanonicalIpv6(m_host);
    // The brackets keep the address's own colons apart from the one before the port.
    url += ipv6.empty() ? m_host : "[" + ipv6 + "]";
    if (m_port != 80 && m_port != 443) {
        url += ":" + std::to_string(m_port);
    }
    if (m_path.empty() || m_path.front() != '/') {
        url += '/';
    }
    url += m_path;
    if (!m_query.empty()) {
        // A handle of its own, outside the pool: it only escapes.
        const CUrlHandle escaper;
        char separator = '?';
        for (const auto& [key, value] : m_query) {
            url += separator;
            url += UrlEscape(escaper.Easy(), key) + "=" + UrlEscape(escaper.Easy(), value);
            separator = '&';
        }
    }
    return url;
}

} // namespace zr
