/*
 * Turns a reply into success or a filled error, in a fixed order: transport first, then the
 * "status" object, then a handler or the status table. The steps call each other through virtual
 * methods, so a derived class that replaces the table changes the result of _handleRsp too.
 * Nothing is stored in the object; results travel through the error parameter and the return
 * value.
 */
#include "service_base.h"

#include "data/json_read.h"

#include "client_utils/untrusted_json.h"
#include "reply_check.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QJsonDocument>

CServiceBase::CServiceBase(QObject* parent) : QObject(parent) {}

bool CServiceBase::_checkRsp(const CCipherHttpRsp& reply, CServiceError& error)
{
    // Stricter than _handleRsp: just code 0 passes, so a status of 4, which the base table
    // accepts, fails here.
    return CheckHttpResult(reply, error) && _parseStatus(reply.json, error) && error.code == 0;
}

bool CServiceBase::_handleRsp(const CCipherHttpRsp& reply, CServiceError& error, const std::function<bool()>& handler)
{
    // A failed transport or an HTTP error status fails whatever the body says.
    if (reply.code == -2 || (reply.code == -1 && reply.text.isEmpty())) {
        error.code = -2;
        error.message = QStringLiteral("Network error, code: %1").arg(reply.code);
        return false;
    }
    // Code -1 with a non-empty body gets this far, so the status in that body can still be
    // reported.
    const QJsonObject object = ClientUtils::ParseUntrustedJson(reply.text.toUtf8()).object();
    if (!_parseStatus(object, error)) {
        // A failure always carries a code of its own.
        if (error.code == 0) {
            error.code = -3;
            if (error.message.isEmpty()) {
                error.message = QStringLiteral("Not json response error");
            }
        }
        return false;
    }
    // A handler decides alone: it also runs for a non-zero status, so it has to look at the error
    // code itself.
    if (handler) {
        return handler();
    }
    // The table receives reply.json, not the object parsed above; an override may read the status
    // from it again.
    return _handleStatusCode(reply.json, error);
}

bool CServiceBase::_parseStatus(const QJsonObject& reply, CServiceError& error)
{
    const QJsonObject status = reply.value(QLatin1String("status")).toObject();
    error.message = JsonText(status.value(QLatin1String("message")));
    if (!reply.contains(QLatin1String("status")) || !status.contains(QLatin1String("code"))) {
        // With no "code" to read this gives 0, which _handleRsp then turns into -3.
        error.code = status.value(QLatin1String("code")).toInt();
        return false;
    }
    return ReadStatusCode(status.value(QLatin1String("code")), error.code);
}

bool CServiceBase::_parseErrorCode(const QString& body, CServiceError& error)
{
    QJsonParseError parseError{};
    const QJsonDocument document = ClientUtils::ParseUntrustedJson(body.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // The body may carry secrets: only its size is logged.
        ZLOG_INFO << "parse json error: " << body.toUtf8().size() << " bytes";
        return false;
    }
    const QJsonObject object = document.object();
    // For {"status":{"code":7},"code":5} the 7 is read; without "status" it would be the 5.
    const QJsonObject source =
        object.contains(QLatin1String("status")) ? object.value(QLatin1String("status")).toObject() : object;
    error.message = JsonText(source.value(QLatin1String("message")));
    if (!source.contains(QLatin1String("code"))) {
        error.code = 0;
    } else {
        ReadStatusCode(source.value(QLatin1String("code")), error.code);
    }
    // True means only that the body parsed; the code may be 0 or an error.
    return true;
}

bool CServiceBase::_handleStatusCode(const QJsonObject& reply, CServiceError& error)
{
    Q_UNUSED(reply)
    switch (error.code) {
    // These count as success but stay in error.code, so a true result can come with a non-zero
    // code.
    case 0:
    case 4:
    case 1001:
        return true;
    // The server's own message is kept for these, without a log line.
    case 2:
    case 1007:
    case 1014:
    case 1015:
        return false;
    case 1101:
        error.message = tr("Voice/video chat session already exists");
        return false;
    case 1201:
        error.message = tr("Server SMS gateway not start");
        return false;
    case 6000:
        error.message = tr("Network error");
        return false;
    case 6001:
        error.message = tr("Enterprise application list has not changed");
        return false;
    case 6002:
        error.message = tr("Key not found");
        return false;
    default:
        if (error.message.isEmpty()) {
            error.message = tr("Network error");
        }
        // The whole reply may carry secrets: code and message only.
        ZLOG_ERROR << "ErrCode:" << error.code << " ErrMsg:" << error.message;
        return false;
    }
}
