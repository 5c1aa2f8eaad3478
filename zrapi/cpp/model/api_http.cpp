/*
 * Builds the HTTP objects that requests are sent with, and resolves URIs to full URLs for the
 * current account. The factories read tokens and paths under m_mutex, which must be recursive
 * because the JWT renewal calls CreateRedirectHttpEx while holding it. The cipher factories that
 * need a token return null when it or the sign-in is absent; the redirect factories test neither.
 * JWT users first run the renewal, which posts outside m_mutex and stores its answer only if the
 * session's token is unchanged.
 */
#include "model/api.h"

#include "core/log_message.h"
#include "core/outside_json.h"
#include "core/string_util.h"
#include "model/account_info_impl.h"
#include "model/account_mgr.h"
#include "model/buin_dns_cache.h"
#include "model/cipher_http.h"
#include "model/dns_mgr.h"
#include "model/redirect_http.h"
#include "model/service_config.h"
#include "model/url_resolver.h"
#include "zr_gen/http_resp.h"

#include <rapidjson/document.h>

namespace zr {

namespace {

// Tokens are credentials: a log line tells only whether one is there.
std::string MaskedToken(const std::string& token)
{
    // A token of 32 characters becomes "<32 bytes>"; an empty one gives empty text, so nothing
    // follows the label in the log.
    return token.empty() ? std::string() : "<" + std::to_string(token.size()) + " bytes>";
}

std::shared_ptr<UrlResolver> MakeResolver(DnsMgr& dnsMgr, AccountInfoImpl& account)
{
    return std::make_shared<UrlResolver>(
        dnsMgr.GetBuinDnsCache(static_cast<uint32_t>(account.Buin()), account.Gid(), account.Account()));
}

} // namespace

std::shared_ptr<zr_gen::CipherHttp> Api::_CreateCipherHttp(const std::string& uri, bool requireToken,
                                                           int32_t connectTimeoutSec, int32_t stallTimeoutSec,
                                                           bool logToken)
{
    const std::string uriWithSequence = AddRandomSequence(uri);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto account = m_accountMgr->GetCurrentAccount();
    // With requireToken false both tests are skipped, so the object can be built before sign-in
    // and carries whatever m_httpToken holds, possibly nothing.
    if (requireToken && (!account->IsAuthed() || m_httpToken.empty())) {
        ZLOG_ERROR << "failed to create CipherHttp object for uri:" << uri
                   << " since account is NOT authenticated or http token is INVALID."
                   << (logToken ? " httpToken:" + MaskedToken(m_httpToken) : std::string());
        return nullptr;
    }
    return std::make_shared<CipherHttp>(uriWithSequence, MakeResolver(*m_dnsMgr, *account), m_httpToken,
                                        m_caBundlePath, m_dataDir, connectTimeoutSec, stallTimeoutSec);
}

std::shared_ptr<zr_gen::CipherHttp> Api::CreateCipherHttp(const std::string& uri)
{
    return _CreateCipherHttp(uri, true, 0, 0, true);
}

std::shared_ptr<zr_gen::CipherHttp> Api::CreateCipherHttpEx(const std::string& uri, int32_t connectTimeoutSec,
                                                            int32_t stallTimeoutSec)
{
    return _CreateCipherHttp(uri, true, connectTimeoutSec, stallTimeoutSec, false);
}

std::shared_ptr<zr_gen::CipherHttp> Api::CreateCipherHttpWithBuin(const std::string& uri)
{
    return _CreateCipherHttp(uri, false, 0, 0, false);
}

std::shared_ptr<zr_gen::CipherHttp> Api::CreateJwtCipherHttp(const std::string& uri)
{
    // The renewal waits for a reply and takes m_mutex itself, so it runs before the lock here. If
    // it fails, an earlier m_jwtToken stays in place and is still used below.
    _RenewJwtTokenIfNeed();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_accountMgr->GetCurrentAccount()->IsAuthed() || m_jwtToken.empty()) {
        ZLOG_ERROR << "failed to create CipherHttp object for uri:" << uri
                   << " since account is NOT authenticated or http token is INVALID. jwtToken:"
                   << MaskedToken(m_jwtToken);
        return nullptr;
    }
    return std::make_shared<CipherHttp>(uri, m_jwtToken, m_caBundlePath);
}

std::shared_ptr<zr_gen::RedirectHttp> Api::CreateRedirectHttp(const std::string& serverName, const std::string& uri)
{
    const std::string uriWithSequence = AddRandomSequence(uri);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return std::make_shared<RedirectHttp>(serverName, uriWithSequence, m_httpToken, m_dnsMgr->GetRedirectCache(),
                                          m_caBundlePath, m_dataDir);
}

std::shared_ptr<zr_gen::RedirectHttp> Api::CreateRedirectHttpEx(const std::string& url)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The url goes in whole, with an empty server name and no random sequence added. The token may
    // be empty, since sign-in is not tested.
    return std::make_shared<RedirectHttp>("", url, m_httpToken, m_dnsMgr->GetRedirectCache(), m_caBundlePath,
                                          m_dataDir);
}

std::string Api::GetFullUrl(const std::string& uri)
{
    std::shared_ptr<UrlResolver> resolver;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        resolver = MakeResolver(*m_dnsMgr, *m_accountMgr->GetCurrentAccount());
    }
    // A cache miss runs discovery with its time-outs: never under the lock pushes and heartbeats need.
    return resolver->ResolveUrl(uri).url;
}

std::string Api::GetZRP2PUrl(const std::string& uri)
{
    const auto account = m_accountMgr->GetCurrentAccount();
    const auto resolved = MakeResolver(*m_dnsMgr, *account)->ResolveUrl(uri);
    if (!resolved.ok) {
        ZLOG_ERROR << "failed to get full url for uri:" << uri;
        return {};
    }
    if (resolved.url.size() < 4 || !StartsWithNoCase(resolved.url, "http")) {
        ZLOG_ERROR << "url is INVALID:" << resolved.url;
        return {};
    }
    return resolved.url;
}

bool Api::IsHttpTokenValid()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return !m_httpToken.empty();
}

std::string Api::GetHttpToken()
{
    return m_accountMgr->GetCurrentAccount()->HttpToken();
}

std::string Api::GetJwtToken()
{
    _RenewJwtTokenIfNeed();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_jwtToken;
}

// Each call posts for a new token; no age is checked. m_jwtRenewMutex admits one renewal at a time
// and is taken before m_mutex. A caller must therefore not hold m_mutex: it could wait for a
// renewal that is itself waiting for m_mutex. On failure m_jwtToken keeps its value.
void Api::_RenewJwtTokenIfNeed()
{
    std::lock_guard<std::mutex> renewal(m_jwtRenewMutex);
    std::string httpToken;
    std::shared_ptr<zr_gen::RedirectHttp> http;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Token and request object are taken in one locked block, so httpToken is the very token
        // the request was built with and can be compared after the reply.
        httpToken = m_httpToken;
        http = CreateRedirectHttpEx(ServiceConfig::JwtServiceUrl());
    }
    const auto answer = http->JwtPost("{}");
    if (!answer->IsStatusOk()) {
        ZLOG_INFO << "Get jwt token error, errCode:" << answer->ResultCode() << " errMsg:" << answer->ResultMessage();
        return;
    }
    const std::string body = answer->Body();
    rapidjson::Document reply;
    ParseOutsideJson(reply, body);
    // The order matters: HasMember needs an object and operator[] an existing member, otherwise
    // RapidJSON asserts.
    if (reply.HasParseError() || !reply.IsObject() || !reply.HasMember("jwtToken") || !reply["jwtToken"].IsString()) {
        ZLOG_INFO << "failed to parse the jwt token respond";
        return;
    }
    const std::string jwt(reply["jwtToken"].GetString(), reply["jwtToken"].GetStringLength());
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A token fetched for a session that has ended meanwhile is not kept.
    if (!jwt.empty() && httpToken == m_httpToken) {
        m_jwtToken = jwt;
    }
}

} // namespace zr
