/*
 * Keeps the deployment values in one process-wide object behind a single mutex. Getters return
 * copies made under the lock, so a caller's string stays valid whatever a setter does later. A
 * setter affects later reads only; a value already fetched does not change.
 */
#include "model/service_config.h"

#include <mutex>

namespace zr {

namespace {

struct Values {
    // Guards all the fields below. It is not recursive, so an accessor that holds it must not call
    // another accessor.
    std::mutex mutex;
    std::string discoveryHost = "zrdns.velmo.example";
    int32_t discoveryPort = 0;
    std::string productWord = "velmoqt-zrdns";
    std::string loginPasswordWord = "velmoqt-login";
    std::string versionCheckHost = "update.velmo.example";
    std::string jwtServiceUrl = "https://jwt.velmo.example/v4/security/jwt.token.get";
    bool allowPlainHttp = false;
};

Values& Config()
{
    // Built on first use, and the language makes that initialisation thread-safe. This also lets
    // code that runs during static initialisation read the defaults.
    static Values values;
    return values;
}

} // namespace

std::string ServiceConfig::DiscoveryHost()
{
    std::lock_guard<std::mutex> lock(Config().mutex);
    return Config().discoveryHost;
}

int32_t ServiceConfig::DiscoveryPort()
{
    std::lock_guard<std::mutex> lock(Config().mutex);
    return Config().discoveryPort;
}

void ServiceConfig::SetDiscovery(const std::string& host, int32_t port)
{
    // Host and port change together under one lock, but their getters lock separately. A reader is
    // sure of a matching pair only when no SetDiscovery runs between its two calls.
    std::lock_guard<std::mutex> lock(Config().mutex);
    Config().discoveryHost = host;
    Config().discoveryPort = port;
}

std::string ServiceConfig::ProductWord()
{
    std::lock_guard<std::mutex> lock(Config().mutex);
    return Config().productWord;
}

void ServiceConfig::SetProductWord(const std::string& word)
{
    std::lock_guard<std::mutex> lock(Config().mutex);
    Config().productWord = word;
}

std::string ServiceConfig::LoginPasswordWord()
{
    std::lock_guard<std::mutex> lock(Config().mutex);
    return Config().loginPasswordWord;
}

void ServiceConfig::SetLoginPasswordWord(const std::string& word)
{
    std::lock_guard<std::mutex> lock(Config().mutex);
    Config().loginPasswordWord = word;
}

std::string ServiceConfig::VersionCheckHost()
{
    std::lock_guard<std::mutex> lock(Config().mutex);
    return Config().versionCheckHost;
}

void ServiceConfig::SetVersionCheckHost(const std::string& host)
{
    std::lock_guard<std::mutex> lock(Config().mutex);
    // An empty host turns the masking in RedirectHttp's logs off.
    Config().versionCheckHost = host;
}

std::string ServiceConfig::JwtServiceUrl()
{
    std::lock_guard<std::mutex> lock(Config().mutex);
    return Config().jwtServiceUrl;
}

void ServiceConfig::SetJwtServiceUrl(const std::string& url)
{
    std::lock_guard<std::mutex> lock(Config().mutex);
    Config().jwtServiceUrl = url;
}

bool ServiceConfig::AllowPlainHttp()
{
    std::lock_guard<std::mutex> lock(Config().mutex);
    return Config().allowPlainHttp;
}

void ServiceConfig::SetAllowPlainHttp(bool allow)
{
    std::lock_guard<std::mutex> lock(Config().mutex);
    Config().allowPlainHttp = allow;
}

} // namespace zr
