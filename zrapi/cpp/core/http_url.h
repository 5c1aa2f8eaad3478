#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace zr {

// A URL in parts: scheme, host (an IPv6 address is bracketed), port (80 and 443 are never
// written), path and an escaped query in key order. No fragment, no user information.
// One thread at a time.
class HttpUrl final {
public:
    HttpUrl(bool https, const std::string& host, int32_t port, const std::string& path);

    // Replaces an earlier value of the key.
    void AddQuery(const std::string& key, const std::string& value);
    [[nodiscard]] std::string Build() const;

private:
    bool m_https;
    std::string m_host;
    int32_t m_port;
    std::string m_path;
    std::map<std::string, std::string> m_query;
};

} // namespace zr
