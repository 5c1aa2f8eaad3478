#pragma once

#include <cstdint>
#include <string>

namespace zr {

// Deployment values that the discovery and HTTP clients read: the public discovery service, the
// product word shared with the server, the version-check host masked in logs, and whether plain
// http may ever carry a request. The client sets them from its configuration before the first
// request; the defaults are the build's values. Process-wide. Any thread.
class ServiceConfig final {
public:
    ServiceConfig() = delete;

    [[nodiscard]] static std::string DiscoveryHost();
    // A port below 1 means the scheme's default port.
    [[nodiscard]] static int32_t DiscoveryPort();
    static void SetDiscovery(const std::string& host, int32_t port);

    // Mixed into the signature and the key of the enciphered enterprise lists.
    [[nodiscard]] static std::string ProductWord();
    static void SetProductWord(const std::string& word);

    // Mixed into the key of the password form that a login sends after the server asked for it
    // (the aes_pwd form); the server must use the same word.
    [[nodiscard]] static std::string LoginPasswordWord();
    static void SetLoginPasswordWord(const std::string& word);

    [[nodiscard]] static std::string VersionCheckHost();
    static void SetVersionCheckHost(const std::string& host);

    // The JWT service, a complete https URL outside the enterprise server that exchanges the
    // account's HTTP token for a JWT.
    [[nodiscard]] static std::string JwtServiceUrl();
    static void SetJwtServiceUrl(const std::string& url);

    // Off unless the deployment asks for it: REST and discovery then use https only.
    [[nodiscard]] static bool AllowPlainHttp();
    static void SetAllowPlainHttp(bool allow);
};

} // namespace zr
