/*
 * Runs a three-step exchange over HTTP: fetch a report text from the server, relay it to the
 * configured address, then confirm the relay. _report() drives the steps in that order and stops
 * at the first failure; the relay step also needs the server's permission, whose answer is kept in
 * m_allowState. That answer and the done flag are read and written under m_reportMutex.
 * StatiscService posts a caller's text in a single request and shares only the reply check.
 */
#include "statisc_service.h"

#include "client_utils/untrusted_json.h"
#include "service_context.h"

#include "core/log_message.h"
#include "core/task.h"
#include "platform/log_stream_qt.h"
#include "zr_gen/api.h"
#include "zr_gen/cipher_http.h"
#include "zr_gen/http_resp.h"
#include "zr_gen/redirect_http.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int kAllowed = 1;
constexpr int kNotAllowed = 0;
constexpr int kAskFailed = 255;

// Returns null when there is no API or no HTTP object, so callers test the pointer or pass it to
// _checkReply, which accepts null.
std::shared_ptr<zr_gen::HttpResp> PostToServer(const char* uri, const QJsonObject& body)
{
    const auto api = GetServiceApi();
    const auto http = api ? api->CreateCipherHttp(uri) : nullptr;
    if (!http) {
        return nullptr;
    }
    return http->Post(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
}

} // namespace

std::shared_ptr<VMStatisc> VMStatisc::GetInstance()
{
    static std::once_flag once;
    static std::shared_ptr<VMStatisc> instance;
    // The instance has to be owned by a shared_ptr: ReportAsync() calls shared_from_this(), and
    // the pointer it captures keeps the object alive until the task has run.
    std::call_once(once, [] { instance = std::make_shared<VMStatisc>(); });
    return instance;
}

void VMStatisc::ReportAsync()
{
    zr::PostTask([self = shared_from_this()] { self->_report(); });
}

void VMStatisc::_report()
{
    // The lock is held across all the requests, so a second report waits for the first and then
    // sees its m_done; AllowState() and Done() also wait while a report runs.
    std::lock_guard<std::mutex> lock(m_reportMutex);
    if (m_done) {
        return;
    }
    QString text;
    if (!_getContent(text) || !_relay(text)) {
        return;
    }
    // A step that fails leaves m_done false, so a later report begins again with the fetch.
    m_done = _confirm();
}

bool VMStatisc::_getContent(QString& text)
{
    const auto reply = PostToServer("/v3/api/zrstatisc/version.check.3", {});
    CServiceError error;
    if (!reply || !_checkReply(reply, error) || reply->StatusCode() != 0) {
        return false;
    }
    const QJsonObject body = ClientUtils::ParseUntrustedJson(QByteArray::fromStdString(reply->Body())).object();
    const QJsonValue content = body.value(QLatin1String("content"));
    if (!content.isString()) {
        return false;
    }
    text = content.toString();
    return true;
}

int VMStatisc::_askAllowed()
{
    const auto context = GetServiceContext();
    const auto reply = PostToServer("/v3/api/zrstatisc/version.check.1",
                                    {{QStringLiteral("buin"), context ? context->GetBuin() : 0}});
    CServiceError error;
    if (!reply || !_checkReply(reply, error)) {
        return kAskFailed;
    }
    QJsonParseError parseError{};
    const QJsonDocument body = ClientUtils::ParseUntrustedJson(QByteArray::fromStdString(reply->Body()), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return kAskFailed;
    }
    // Only a JSON true allows. A missing "default", the number 1 or the string "true" gives 0,
    // while an unreadable body has already given 255.
    return body.object().value(QLatin1String("default")) == QJsonValue(true) ? kAllowed : kNotAllowed;
}

bool VMStatisc::_relay(const QString& text)
{
    // Only -1 triggers the question; a 255 from a failed one is stored too and does not pass the
    // test below.
    if (m_allowState == -1) {
        m_allowState = _askAllowed();
    }
    if (m_allowState != kAllowed) {
        return false;
    }
    const auto context = GetServiceContext();
    const QString url = context ? context->GetVersionCheckUrl() : QString();
    // A null context yields a null QString, which fails this prefix test, so context can be
    // dereferenced below.
    if (!url.startsWith(QLatin1String("https://"))) {
        ZLOG_INFO << "version-check relay is off: no https address is configured";
        return false;
    }
    const auto api = context->Api();
    const auto http = api ? api->CreateRedirectHttp("", url.toStdString()) : nullptr;
    if (!http) {
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    ZLOG_INFO << "version-check report relayed to " << url << ", " << bytes.size() << " bytes";
    const auto reply = http->PostString(bytes.toStdString());
    return reply && reply->HttpCode() == 200;
}

bool VMStatisc::_confirm()
{
    const auto reply = PostToServer("/v3/api/zrstatisc/version.check.4", {});
    CServiceError error;
    return reply && _checkReply(reply, error);
}

bool VMStatisc::_checkReply(const std::shared_ptr<zr_gen::HttpResp>& reply, CServiceError& error)
{
    if (!reply || reply->HttpCode() != 200) {
        error.code = -2;
        // A null reply is reported as status 0, a 500 as "network error,status code:500".
        error.message = QStringLiteral("network error,status code:%1").arg(reply ? reply->HttpCode() : 0);
        return false;
    }
    if (!reply->IsJson()) {
        error.code = -3;
        error.message = QStringLiteral("Not json response error");
        return false;
    }
    return true;
}

int VMStatisc::AllowState() const
{
    std::lock_guard<std::mutex> lock(m_reportMutex);
    return m_allowState;
}

bool VMStatisc::Done() const
{
    std::lock_guard<std::mutex> lock(m_reportMutex);
    return m_done;
}

bool StatiscService::_postStatisData(const QString& data)
{
    const auto api = GetServiceApi();
    const auto http = api ? api->CreateRedirectHttp("statisc", "/v3/api/zrstatisc/version.check") : nullptr;
    if (!http) {
        return false;
    }
    const QJsonObject body{{QStringLiteral("data"), data}};
    CServiceError error;
    // True means HTTP 200 with a JSON body; the status inside the body is not looked at, whereas
    // _getContent also requires StatusCode() to be 0.
    return VMStatisc::_checkReply(http->Post(QJsonDocument(body).toJson(QJsonDocument::Indented).toStdString()),
                                  error);
}
