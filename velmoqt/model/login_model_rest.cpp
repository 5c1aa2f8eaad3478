// The login model's REST calls (forgot password, the enterprise's short name, the signature, the
// open-URL address) and the server address it signs in to.

#include "login_model.h"

#include "data/json_read.h"

#include "app_model.h"

#include "client_cipher_http.h"
#include "core/log_message.h"
#include "core/task.h"
#include "model/api.h"
#include "platform/app_paths.h"
#include "reply_check.h"
#include "url_token.h"
#include "zr_gen/account_info.h"
#include "zr_gen/cipher_http.h"
#include "zr_gen/http_resp.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

const char kServerInfoPath[] = "/v3/api/zrinfo/serverinfo";
const char kEntShortNamePath[] = "/v3/api/zrinfo/get.ent.shortname";
const char kSignListPath[] = "/v3/api/zrinfo/sign.list";
const char kOpenUrlPrefix[] = "/v3/api/zrapp/openurl?redirect=";

// Posts body to path with the pre-sign-in client; null when no client could be had.
std::unique_ptr<CCipherHttpRsp> PostBeforeSignIn(const std::shared_ptr<zr::Api>& api, const char* path,
                                                 const QString& body)
{
    // A missing API and a missing client both end as null, which tells callers that nothing was
    // posted.
    const auto http = api ? api->CreateCipherHttpWithBuin(path) : nullptr;
    if (!http) {
        return nullptr;
    }
    const auto response = http->Post(body.toStdString());
    // A missing response becomes empty text and goes through ParseReplyStatus like any other, so
    // the caller still gets an object to judge. Null stays reserved for the case where no post
    // took place.
    const QString text = response ? QString::fromStdString(response->Body()) : QString();
    return std::make_unique<CCipherHttpRsp>(ParseReplyStatus(text));
}

} // namespace

// The reject callback is left unused: a failed request arrives as the value
// FORGOT_PWD_REQUEST_FAILED, so callers must test the value instead of waiting for a rejection.
QtPromise::QPromise<E_FORGOT_PWD_PERMISSION> CLoginModel::GetOpenForgotPwdPermission()
{
    const auto api = _api();
    return QtPromise::QPromise<E_FORGOT_PWD_PERMISSION>(
        [api](const QtPromise::QPromiseResolve<E_FORGOT_PWD_PERMISSION>& resolve,
              const QtPromise::QPromiseReject<E_FORGOT_PWD_PERMISSION>&) {
            // The task holds its own copy of the api pointer and does not capture the model, so
            // the API stays alive until the promise is resolved even if the model is gone by then.
            zr::PostTask([api, resolve] {
                const auto reply = PostBeforeSignIn(api, kServerInfoPath, QStringLiteral("{}"));
                // Without an answer the page must still stop waiting: a failed request.
                const E_FORGOT_PWD_PERMISSION permission =
                    reply ? login_rules::ForgotPwdPermission(*reply) : FORGOT_PWD_REQUEST_FAILED;
                if (permission == FORGOT_PWD_REQUEST_FAILED) {
                    ZLOG_INFO << "GetOpenForgotPwdPermission failed!";
                }
                resolve(permission);
            });
        });
}

// Common body of the forgot-password steps, which differ only in path and log text. Both of these
// are captured as bare pointers and read later inside the task, so pass string literals or other
// text that outlives it; json is copied.
QtPromise::QPromise<QString> CLoginModel::_forgotPwdStep(const char* path, const QString& json,
                                                         const char* failureText)
{
    const auto api = _api();
    return QtPromise::QPromise<QString>(
        [api, path, json, failureText](const QtPromise::QPromiseResolve<QString>& resolve,
                                       const QtPromise::QPromiseReject<QString>&) {
            zr::PostTask([api, path, json, failureText, resolve] {
                const auto reply = PostBeforeSignIn(api, path, json);
                if (!reply) {
                    ZLOG_INFO << "cipherHttp is null!";
                } else {
                    ErrInfo error;
                    // The check only decides whether to log. A refusal by the server is still
                    // passed on below as the server's own reply object, so the page sees the real
                    // status.
                    if (!CheckHttpResult(*reply, error)) {
                        ZLOG_INFO << failureText;
                    }
                }
                // The pointer is null when nothing was posted; ForgotPwdAnswer accepts that and
                // builds a status from it, so the promise is resolved in this case too.
                resolve(login_rules::ForgotPwdAnswer(reply.get()));
            });
        });
}

QtPromise::QPromise<QString> CLoginModel::GetAccountVerifyResult(const QString& json)
{
    return _forgotPwdStep("/v3/api/zrinfo/account.verify", json, "GetAccountVerifyResult failed!");
}

QtPromise::QPromise<QString> CLoginModel::GetVerifycodeRsp(const QString& json)
{
    return _forgotPwdStep("/v3/api/zrinfo/get.verifycode", json, "GetVerifycodeRsp failed!");
}

QtPromise::QPromise<QString> CLoginModel::GetVerifycodeCheckRsp(const QString& json)
{
    return _forgotPwdStep("/v3/api/zrinfo/verifycode.check", json, "GetVerifycodeCheckRsp failed!");
}

QtPromise::QPromise<QString> CLoginModel::GetPwdUpdateRsp(const QString& json)
{
    return _forgotPwdStep("/v3/api/zrinfo/pwd.update", json, "GetPwdUpdateRsp failed!");
}

// Waits for the reply on the calling thread. An empty result can mean no API, no signed-in
// account, a failed request or a reply without a name; the caller cannot tell these apart.
QString CLoginModel::GetEntShortName()
{
    const auto api = _api();
    const auto account = api ? api->GetLoginAccountInfo() : nullptr;
    if (!account) {
        return QString();
    }
    const CCipherHttpRsp reply = CCipherHttp::Post(QLatin1String(kEntShortNamePath),
                                                   QJsonObject{{QStringLiteral("buin"), account->Buin()}}, false);
    return reply.IsSuccess() ? JsonText(reply.json.value(QStringLiteral("name"))) : QString();
}

QString CLoginModel::GetSignList()
{
    const auto api = _api();
    const auto account = api ? api->GetLoginAccountInfo() : nullptr;
    if (!account) {
        return QString();
    }
    const qint64 gid = account->Gid();
    // For gid 42 the body is {"gidList":[{"gid":42}]}. The gid travels as a double, which is exact
    // up to 2^53; SignOf converts the gid the same way before it compares.
    const QJsonObject request{
        {QStringLiteral("gidList"), QJsonArray{QJsonObject{{QStringLiteral("gid"), static_cast<double>(gid)}}}}};
    const CCipherHttpRsp reply = CCipherHttp::Post(QLatin1String(kSignListPath), request, false);
    return reply.IsSuccess() ? login_rules::SignOf(reply.json, gid) : QString();
}

// The address is encoded because it becomes the value of the redirect parameter: in "p?x=1&y=2" a
// bare "&" would end that value and turn y=2 into a parameter of openurl itself. Empty without an
// API.
QString CLoginModel::GetOpenUrl(const QString& url)
{
    const auto api = _api();
    if (!api) {
        return QString();
    }
    return QString::fromStdString(api->GetFullUrl(kOpenUrlPrefix + UrlEncode(url.toStdString())));
}

// Takes the outer host before the inner one, while SaveServerSetting takes the inner one first.
// Both are QString, so swapped arguments would compile without a word.
void CLoginModel::SetServerInfo(const QString& outerHost, const QString& innerHost, int port, int buin)
{
    // Only the server cache needs a live API object. The static calls below run without one, so
    // the address is also set when no API exists yet.
    if (const auto api = _api()) {
        api->ClearServerCache();
    }
    zr_gen::Api::ClearDnsCacheStoreFile();
    zr_gen::Api::SetCloudDnsAddress(GetCloudDnsStorePath().toStdString(), outerHost.toStdString(),
                                    innerHost.toStdString(), port, buin);
}

// Reads the store at the path SetServerInfo writes to. The result comes back through the signal,
// not a return value; fields the read leaves untouched arrive as empty hosts and zeros.
void CLoginModel::GetTmpCloudDnsAddressFromFile()
{
    std::string outerHost;
    std::string innerHost;
    int32_t port = 0;
    int32_t buin = 0;
    zr_gen::Api::GetCloudDnsAddressFromFile(GetCloudDnsStorePath().toStdString(), outerHost, innerHost, port, buin);
    // The captured pointer keeps the model alive until the main loop has run the lambda. This
    // requires the model to be owned by a shared_ptr already.
    auto self = shared_from_this();
    zr::RunOnMainLoop([self, outer = QString::fromStdString(outerHost), inner = QString::fromStdString(innerHost),
                       port, buin] { emit self->onGetTmpCloudDnsAddressFromFileSucc(outer, inner, port, buin); });
}

void CLoginModel::SaveServerSetting(int serverType, int buin, const QString& innerHost, const QString& outerHost,
                                    int port)
{
    // The braces fill ServerSetting by position, so the order must follow the struct's fields.
    // From here on use setting, not the parameters: type 0 with buin 12345 and port 8080 becomes
    // empty hosts and port 80 with buin 12345 kept.
    const login_rules::ServerSetting setting =
        login_rules::AdjustServerSetting({serverType, buin, innerHost, outerHost, port});
    // A failed write is only logged; the address and the login record below are still updated, so
    // the choice holds in memory even though the INI file lacks it.
    if (!login_rules::WriteServerSettingIni(GetServerSettingIniPath(), setting)) {
        ZLOG_ERROR << "write serverSetting.ini failed";
    }
    zr_gen::Api::SetCloudDnsAddress(GetTmpDnsStorePath().toStdString(), setting.outerHost.toStdString(),
                                    setting.innerHost.toStdString(), setting.port, setting.buin);
    m_loginInfo.buin = QString::number(setting.buin);
    m_loginInfo.outerHost = setting.outerHost;
    m_loginInfo.innerHost = setting.innerHost;
    m_loginInfo.port = setting.port;
}
