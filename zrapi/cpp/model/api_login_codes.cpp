/*
 * Handles the requests made before sign-in: sending a login code, checking it, and looking up
 * enterprises or servers by mobile number or key. The code requests wrap a small JSON payload in
 * an envelope without a token, post it through AsyncHttpPost and turn the reply into a success or
 * failure call on the API callback. Methods that request a code clear the server cache before they
 * post. The two lookups run as posted tasks instead and return to the main loop to report.
 */
#include "model/api.h"

#include "core/http_resp.h"
#include "core/log_message.h"
#include "core/outside_json.h"
#include "core/task.h"
#include "model/account_info_impl.h"
#include "model/account_mgr.h"
#include "model/buin_dns_cache.h"
#include "model/cipher_http.h"
#include "model/dns_mgr.h"
#include "model/json_text.h"
#include "model/request_ids.h"
#include "zr_gen/api_callback.h"

#include <rapidjson/document.h>

namespace zr {

namespace {

constexpr int32_t kDefaultCodeTtlSec = 120;

// {name: {key: value, ...}} with the members in the given order.
std::string Payload(const char* name, std::initializer_list<std::pair<const char*, std::string>> members)
{
    // With name "verifyReq" and the members mobile "1" and smscode "2" the result is
    // {"verifyReq":{"mobile":"1","smscode":"2"}}.
    rapidjson::Document document(rapidjson::kObjectType);
    auto& allocator = document.GetAllocator();
    rapidjson::Value inner(rapidjson::kObjectType);
    for (const auto& member : members) {
        // StringRef does not copy the key, so the names must stay alive until CompactJson has run;
        // the callers pass literals.
        inner.AddMember(rapidjson::StringRef(member.first), JsonString(member.second, allocator), allocator);
    }
    // AddMember moves inner into the document and leaves it null, so its members must be complete
    // by now.
    document.AddMember(rapidjson::StringRef(name), inner, allocator);
    return CompactJson(document);
}

// The code's time to live from a successful reply; 120 s when the body has no integer "expire_in".
int32_t CodeTtl(const std::shared_ptr<HttpRespImpl>& reply, const std::string& requestId)
{
    const std::string body = reply->Body();
    rapidjson::Document document;
    ParseOutsideJson(document, body);
    // IsInt holds only for a JSON integer that fits in 32 bits: 300 is returned as it is, while
    // "300" in quotes or 300.5 leads to the default. Zero and negative numbers pass through
    // unchanged.
    if (!document.HasParseError() && document.IsObject() && document.HasMember("expire_in") &&
        document["expire_in"].IsInt()) {
        return document["expire_in"].GetInt();
    }
    ZLOG_INFO << "failed to parse the content of sms code ttl, requestId:" << requestId;
    return kDefaultCodeTtlSec;
}

} // namespace

// Gives -1 when there is no reply or HTTP failed, -2 when the body is not JSON with an integer
// status.code, and otherwise the server's own code and message. For example,
// {"status":{"code":7,"message":"busy"}} gives 7 and "busy".
std::pair<int32_t, std::string> _ParseErrorStatus(const std::shared_ptr<zr_gen::HttpResp>& reply)
{
    if (!reply || !reply->IsHttpOk()) {
        return {-1, {}};
    }
    if (!reply->IsJson()) {
        return {-2, {}};
    }
    const std::string body = reply->Body();
    rapidjson::Document document;
    ParseOutsideJson(document, body);
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("status")) {
        return {-2, {}};
    }
    const auto& status = document["status"];
    if (!status.IsObject() || !status.HasMember("code") || !status["code"].IsInt()) {
        return {-2, {}};
    }
    std::string message;
    // The message is optional: if it is absent or not a string it stays empty, and the code is
    // still returned.
    if (status.HasMember("message") && status["message"].IsString()) {
        message.assign(status["message"].GetString(), status["message"].GetStringLength());
    }
    return {status["code"].GetInt(), message};
}

void Api::RequestSmsCode()
{
    const auto account = m_accountMgr->GetCurrentAccount();
    // The login type is set and saved before the request goes out, so it stays even if sending the
    // code fails.
    account->SetLoginType(4);
    m_accountMgr->SaveAccount();
    _ClearServerCache(account->Buin(), account->Gid(), account->Account());
    _RequestSmsCode(account->Mobile(), account->Buin());
}

void Api::RequestSmsCodeForAccount(const std::string& mobile, int32_t buin, bool autoLogin)
{
    // The account is set first, so the Gid and account name used for the cache below are read
    // after the change.
    m_accountMgr->SetAccountPassword("", mobile, buin, "", autoLogin, false, 2);
    const auto account = m_accountMgr->GetCurrentAccount();
    _ClearServerCache(buin, account->Gid(), account->Account());
    _RequestSmsCode(mobile, buin);
}

void Api::RequestLoginCode(int32_t buin, const std::string& mobile, const std::string& email,
                           const std::string& accountName)
{
    // Nothing is stored in the account here. The current account supplies only the Gid and name
    // for the cache; accountName goes into the payload alone.
    const auto account = m_accountMgr->GetCurrentAccount();
    _ClearServerCache(buin, account->Gid(), account->Account());
    _RequestLoginCode(mobile, email, accountName, buin);
}

void Api::VerifyLoginSmsCode(const std::string& code)
{
    const auto account = m_accountMgr->GetCurrentAccount();
    const std::string mobile = account->Mobile();
    const int32_t buin = account->Buin();
    // The code is saved before the server has judged it, so a refused code stays in the account
    // until something overwrites it.
    account->SetSmsCode(code);
    m_accountMgr->SaveAccount();
    _VerifyLoginSmsCode(mobile, code, buin);
}

// Posts one envelope to the servers of buin, which may differ from the current account's, and
// hands the reply to onReply on the main loop. The request id goes into the envelope and back to
// onReply, so that log lines can be matched to requests. A shared_ptr must own the object, as
// shared_from_this throws otherwise, and onReply must not be empty.
void Api::_PostPreLogin(int32_t buin, const std::string& path, const std::string& payload,
                        const std::function<void(const std::shared_ptr<HttpRespImpl>&, const std::string&)>& onReply)
{
    const auto account = m_accountMgr->GetCurrentAccount();
    auto cache = m_dnsMgr->GetBuinDnsCache(static_cast<uint32_t>(buin), account->Gid(), account->Account());
    const std::string requestId = NewPlatformGuid();
    // Sent before sign-in: no token.
    const std::string envelope = BuildRequestEnvelope(payload, "", requestId, PlatformClientVersion());
    // The closure keeps the facade alive until its reply is handled.
    AsyncHttpPost(std::move(cache), path, envelope,
                  [self = shared_from_this(), requestId, onReply](std::shared_ptr<HttpRespImpl> reply) {
                      onReply(reply, requestId);
                  });
}

// Serves both kinds of code request; the two member pointers choose which ApiCallback methods get
// the outcome. Success passes buin and the time to live in seconds, failure the pair from
// _ParseErrorStatus, so -1 and -2 there can be local codes.
void Api::_RequestCode(int32_t buin, const std::string& path, const std::string& payload, const char* what,
                       void (zr_gen::ApiCallback::*succeeded)(int32_t, int32_t),
                       void (zr_gen::ApiCallback::*failed)(int32_t, const std::string&))
{
    // Taken now, so the callback present when the request is made gets the outcome, even if
    // m_callback changes before the reply.
    const auto callback = m_callback;
    const std::string name = what;
    _PostPreLogin(buin, path, payload,
                  [callback, buin, name, succeeded, failed](const std::shared_ptr<HttpRespImpl>& reply,
                                                            const std::string& requestId) {
                      if (reply->IsStatusOk()) {
                          const int32_t ttl = CodeTtl(reply, requestId);
                          ZLOG_INFO << name << " code ttl:" << ttl;
                          if (callback) {
                              ((*callback).*succeeded)(buin, ttl);
                          }
                          return;
                      }
                      const auto [code, message] = _ParseErrorStatus(reply);
                      if (callback) {
                          ((*callback).*failed)(code, message);
                      }
                      ZLOG_INFO << "failed to send " << name << " code req: " << code << ", requestId:" << requestId;
                  });
}

void Api::_RequestSmsCode(const std::string& mobile, int32_t buin)
{
    // The name and account members are sent as empty strings, not left out.
    _RequestCode(buin, "/v3/api/zrinfo/code.login.get",
                 Payload("smsreq", {{"mobile", mobile}, {"name", ""}, {"account", ""}}), "sms",
                 &zr_gen::ApiCallback::OnSendSmsCodeSucc, &zr_gen::ApiCallback::OnSendSmsCodeFail);
}

void Api::_RequestLoginCode(const std::string& mobile, const std::string& email, const std::string& account,
                            int32_t buin)
{
    _RequestCode(buin, "/v3/api/zrinfo/code.login.getv2",
                 Payload("smsreq", {{"mobile", mobile}, {"email", email}, {"account", account}}), "login",
                 &zr_gen::ApiCallback::OnSendLoginCodeSucc, &zr_gen::ApiCallback::OnSendLoginCodeFail);
}

void Api::_VerifyLoginSmsCode(const std::string& mobile, const std::string& code, int32_t buin)
{
    const auto callback = m_callback;
    _PostPreLogin(buin, "/v3/api/zrinfo/code.login.verify",
                  Payload("verifyReq", {{"mobile", mobile}, {"smscode", code}}),
                  [callback](const std::shared_ptr<HttpRespImpl>& reply, const std::string& requestId) {
                      if (reply->IsStatusOk()) {
                          if (callback) {
                              callback->OnVerifySmsCodeSucc();
                          }
                          return;
                      }
                      const auto [errorCode, message] = _ParseErrorStatus(reply);
                      if (callback) {
                          callback->OnVerifySmsCodeFail(errorCode, message);
                      }
                      ZLOG_INFO << "Failed to verify login sms code error: " << errorCode
                                << ", requestId:" << requestId;
                  });
}

void Api::FetchEnterpriseInfo(const std::string& mobile, bool autoLogin)
{
    PostTask([self = shared_from_this(), mobile, autoLogin] {
        // The lookup runs inside the task, while the account and the callback are touched only
        // after the hop to the main loop. The captured self keeps the object alive across both
        // steps.
        auto result = std::make_shared<MobileAccountResult>(self->m_dnsMgr->GetMoileEnterpriseList(mobile));
        RunOnMainLoop([self, mobile, autoLogin, result] {
            const auto& accounts = result->accounts;
            // A single match leaves nothing to choose, so it is stored before the callback runs,
            // and even when no callback is set. With no match or several, the account stays as it
            // was.
            if (accounts.size() == 1) {
                self->m_accountMgr->SetAccountPassword("", mobile, accounts.front().buin, "", autoLogin, false, 2);
            }
            if (!self->m_callback) {
                return;
            }
            // The list decides, not the result code: an empty list is reported as failed even if
            // result is 0.
            if (accounts.empty()) {
                self->m_callback->OnFetchEnterpriseInfoFailed(result->result, result->errmsg);
            } else {
                self->m_callback->OnFetchEnterpriseInfoSucc(accounts);
            }
        });
    });
}

void Api::QueryQrCodeServerInfo(const std::string& key)
{
    PostTask([self = shared_from_this(), key] {
        auto result = std::make_shared<EnterpriseServerResult>(self->m_dnsMgr->GetEnterpriseServerList(key));
        RunOnMainLoop([self, result] {
            if (!self->m_callback) {
                return;
            }
            // Here the result code decides: 0 with an empty server list still counts as success,
            // and a failure also passes on whatever servers came with it.
            if (result->result != 0) {
                self->m_callback->OnQueryQrCodeServerInfoFailed(result->result, result->errmsg, result->servers);
            } else {
                self->m_callback->OnQueryQrCodeServerInfoSucc(result->servers);
            }
        });
    });
}

} // namespace zr
