/*
 * Holds the configured outer and inner discovery hosts in one process-wide object and decides
 * which of them queries go to. Installing an address caches it, saves it and then runs the switch,
 * which probes the hosts when both are set and records the choice as the current host. Queries
 * read that current host on each call and use the public discovery host while it is empty. The
 * switch works from the cached address, so an address must be installed before it can be chosen.
 */
#include "model/cloud_dns_address.h"

#include "core/http_request.h"
#include "core/http_resp.h"
#include "core/http_url.h"
#include "core/kv_store.h"
#include "core/log_message.h"
#include "model/service_config.h"

namespace zr {

namespace {

constexpr char kSection[] = "cloud.dns";
constexpr char kProbePath[] = "/v3/api/zrdns/dns.list";
// Stands in for a port below 1, such as the 0 that the file reader gives for a missing key.
constexpr int32_t kDefaultPort = 80;
constexpr int32_t kInnerProbeConnectSec = 1;
constexpr int32_t kQueryTimeoutSec = 10;

// Probes send buin 0 rather than the configured number; they look at nothing but the HTTP status
// of the reply.
const std::map<std::string, std::string>& ProbeParams()
{
    static const std::map<std::string, std::string> params = {{"buin", "0"}};
    return params;
}

int32_t SwitchTo(const std::string& host)
{
    return _SetCurrentDnsHost(host) ? kDnsSwitchChanged : kDnsSwitchUnchanged;
}

} // namespace

CloudDnsAddress& CloudDnsAddress::Instance()
{
    static CloudDnsAddress instance;
    return instance;
}

CloudDnsAddress::Address CloudDnsAddress::Get() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_address;
}

void CloudDnsAddress::Set(const Address& address)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_address = address;
    // The old choice belonged to the old address. Until a switch picks again, queries go to the
    // public host, and the next non-empty choice counts as changed even if it is the same host as
    // before.
    m_currentHost.clear();
}

std::string CloudDnsAddress::CurrentHost() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_currentHost;
}

bool CloudDnsAddress::SetCurrentHost(const std::string& host)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Compare and store happen under one lock, so when two threads set the same new host just one
    // of them is told it changed.
    if (host == m_currentHost) {
        return false;
    }
    m_currentHost = host;
    return true;
}

void SetCloudDnsAddress(const std::string& filePath, const std::string& outerHost, const std::string& innerHost,
                        int32_t port, int32_t buin)
{
    ZLOG_INFO << "DnsMgr SetCloudDnsAddress, filePath:" << filePath << ",buin:" << buin << ", outerHost:" << outerHost
              << ", innerHost:" << innerHost;
    // The switch at the end reads this cached copy, not the parameters, so installing has to come
    // first.
    CloudDnsAddress::Instance().Set({outerHost, innerHost, port, buin});
    KvStore store(filePath);
    store.SetString(kSection, "ip", innerHost);
    store.SetString(kSection, "ip.outer", outerHost);
    store.SetInt32(kSection, "port", port);
    store.SetInt32(kSection, "buin", buin);
    store.Save();
    SwitchDnsAddressIfNeed();
}

void GetCloudDnsAddressFromFile(const std::string& filePath, std::string& outerHost, std::string& innerHost,
                                int32_t& port, int32_t& buin)
{
    KvStore store(filePath);
    innerHost = store.GetString(kSection, "ip", "");
    outerHost = store.GetString(kSection, "ip.outer", "");
    port = store.GetInt32(kSection, "port", 0);
    buin = store.GetInt32(kSection, "buin", 0);
    ZLOG_INFO << "DnsMgr GetCloudDnsAddressFromFile, filePath:" << filePath << ", outerHost:" << outerHost
              << ", innerHost:" << innerHost;
}

void GetCloudDnsAddressFromCache(std::string& outerHost, std::string& innerHost, int32_t& port, int32_t& buin)
{
    const auto address = CloudDnsAddress::Instance().Get();
    outerHost = address.outerHost;
    innerHost = address.innerHost;
    port = address.port;
    buin = address.buin;
    ZLOG_INFO << "DnsMgr GetCloudDnsAddressFromCache,  outerHost: " << outerHost << " innerHost: << " << innerHost;
}

int32_t SwitchDnsAddressIfNeed()
{
    const auto address = CloudDnsAddress::Instance().Get();
    const bool hasOuter = !address.outerHost.empty();
    const bool hasInner = !address.innerHost.empty();
    // With nothing configured the current host is emptied. If it was "a", the answer is 2; a
    // second call finds it already empty and answers 1.
    if (!hasOuter && !hasInner) {
        return _SetCurrentDnsHost("") ? kDnsSwitchChanged : kDnsSwitchNoHostConfigured;
    }
    // Exactly one host is set, so it is taken without a probe, even if it is down.
    if (hasOuter != hasInner) {
        return SwitchTo(hasInner ? address.innerHost : address.outerHost);
    }
    if (_switchTestInnerDnsAddr()) {
        return SwitchTo(address.innerHost);
    }
    ZLOG_DEBUG << "begin connect outer dns host, " << address.outerHost << ":" << address.port;
    const auto url = _MakeDnsUrl(address.outerHost, address.port, kProbePath, ProbeParams());
    const auto response = HttpGet(url->Build(), 0, 0);
    // When neither host answers, the current host stays as it was; right after an install that
    // means empty.
    if (response->HttpCode() != 200) {
        ZLOG_DEBUG << "outer dns host connect failed, " << address.outerHost << ":" << address.port;
        return kDnsSwitchNoHostAnswered;
    }
    ZLOG_DEBUG << "outer dns host connect success, retry connect inner dns host";
    // The inner host is preferred, so once the outer one has answered it gets a second try before
    // the outer one is taken. One call can thus make three requests.
    if (_switchTestInnerDnsAddr()) {
        return SwitchTo(address.innerHost);
    }
    ZLOG_DEBUG << "inner dns host retry failed, reset current dns host to outer host, " << address.outerHost << ":"
               << address.port;
    return SwitchTo(address.outerHost);
}

bool _switchTestInnerDnsAddr()
{
    const auto address = CloudDnsAddress::Instance().Get();
    if (address.innerHost.empty()) {
        return false;
    }
    ZLOG_DEBUG << "begin connect inner dns host, " << address.innerHost << ":" << address.port;
    const auto url = _MakeDnsUrl(address.innerHost, address.port, kProbePath, ProbeParams());
    const auto response = HttpGet(url->Build(), kInnerProbeConnectSec, 0);
    if (response->HttpCode() == 200) {
        ZLOG_DEBUG << "inner dns host connect success, " << address.innerHost << ":" << address.port;
        return true;
    }
    ZLOG_DEBUG << "inner dns host connect failed, " << address.innerHost << ":" << address.port;
    return false;
}

std::shared_ptr<zr_gen::HttpResp> _SafeDnsHttpGet(const std::string& path, const std::map<std::string, std::string>& params)
{
    std::string host = CloudDnsAddress::Instance().CurrentHost();
    int32_t port = CloudDnsAddress::Instance().Get().port;
    if (host.empty()) {
        // The public service: its port comes with its host.
        host = ServiceConfig::DiscoveryHost();
        port = ServiceConfig::DiscoveryPort();
    }
    // Settled here as well as in _MakeDnsUrl, so that the log line shows the port really used.
    if (port < 1) {
        port = kDefaultPort;
    }
    const auto url = _MakeDnsUrl(host, port, path, params);
    ZLOG_DEBUG << "BEGIN DNSQUERY, dnsHost:" << host << ", dnsPort:" << port;
    return HttpGet(url->Build(), kQueryTimeoutSec, kQueryTimeoutSec);
}

bool _SetCurrentDnsHost(const std::string& host)
{
    return CloudDnsAddress::Instance().SetCurrentHost(host);
}

std::shared_ptr<HttpUrl> _MakeDnsUrl(const std::string& host, int32_t port, const std::string& path,
                                     const std::map<std::string, std::string>& params)
{
    auto url = std::make_shared<HttpUrl>(true, host, port < 1 ? kDefaultPort : port, path);
    for (const auto& [key, value] : params) {
        url->AddQuery(key, value);
    }
    return url;
}

} // namespace zr
