#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace zr_gen {
class HttpResp;
}

namespace zr {

class HttpUrl;

// The configured discovery service of an enterprise that runs its own: an outer (public) and an
// inner (intranet) host with one port, and the enterprise number; and which host discovery
// queries go to now ("currentHost"; empty means the public discovery host of ServiceConfig).
// Process-wide, one instance. Any thread: every field is read and written under one lock, which
// is never held across a network request.
class CloudDnsAddress final {
public:
    struct Address {
        std::string outerHost;
        std::string innerHost;
        int32_t port = 0;
        int32_t buin = 0;
    };

    static CloudDnsAddress& Instance();

    [[nodiscard]] Address Get() const;
    // Installs the address and empties the current host.
    void Set(const Address& address);
    [[nodiscard]] std::string CurrentHost() const;
    // True when host differs from the current host; it then becomes the current host.
    bool SetCurrentHost(const std::string& host);

private:
    CloudDnsAddress() = default;

    mutable std::mutex m_lock;
    Address m_address;
    std::string m_currentHost;
};

// SwitchDnsAddressIfNeed's answers.
enum DnsSwitchResult : int32_t {
    kDnsSwitchNoHostAnswered = 0,
    kDnsSwitchNoHostConfigured = 1,
    kDnsSwitchChanged = 2,
    kDnsSwitchUnchanged = 3,
};

// Installs the address, writes it to the "cloud.dns" section of the store at filePath (relative
// to the storage root) and switches to the host that answers.
void SetCloudDnsAddress(const std::string& filePath, const std::string& outerHost, const std::string& innerHost,
                        int32_t port, int32_t buin);
// Reads the store at filePath; a missing file gives empty hosts and zeros. Installs nothing.
void GetCloudDnsAddressFromFile(const std::string& filePath, std::string& outerHost, std::string& innerHost,
                                int32_t& port, int32_t& buin);
void GetCloudDnsAddressFromCache(std::string& outerHost, std::string& innerHost, int32_t& port, int32_t& buin);
// Picks the current host: the only one configured, else the inner one when it answers, else the
// outer one when it answers. Blocks for the probes.
int32_t SwitchDnsAddressIfNeed();
bool _switchTestInnerDnsAddr();
// GET of a discovery path on the current host (10 s to connect, 10 s of stall).
std::shared_ptr<zr_gen::HttpResp> _SafeDnsHttpGet(const std::string& path, const std::map<std::string, std::string>& params);
bool _SetCurrentDnsHost(const std::string& host);
// Always https; a port below 1 means the default port.
std::shared_ptr<HttpUrl> _MakeDnsUrl(const std::string& host, int32_t port, const std::string& path,
                                     const std::map<std::string, std::string>& params);

} // namespace zr
