/*
 * Turns a REST reply body into a status record and judges such records. ParseReplyStatus reads the
 * code through ReadStatusCode, and CheckHttpResult fills in the error only when it refuses the
 * reply.
 */
#include "reply_check.h"
#include "client_utils/untrusted_json.h"

#include <QJsonDocument>
#include <QJsonValue>

bool ReadStatusCode(const QJsonValue& value, int& code)
{
    const double number = value.toDouble();
    if (!value.isDouble() || number != static_cast<double>(static_cast<int>(number))) {
        code = kMalformedReplyCode;
        return false;
    }
    code = static_cast<int>(number);
    return true;
}

CCipherHttpRsp ParseReplyStatus(const QString& body)
{
    const QJsonObject object = ClientUtils::ParseUntrustedJson(body.toUtf8()).object();
    int code = -1;
    QString message;
    // A "status" that is not an object gives an empty one here: the code stays -1 and the top
    // level is not tried.
    const QJsonObject source =
        object.contains(QLatin1String("status")) ? object.value(QLatin1String("status")).toObject() : object;
    if (source.contains(QLatin1String("code"))) {
        ReadStatusCode(source.value(QLatin1String("code")), code);
    }
    if (source.contains(QLatin1String("message"))) {
        message = source.value(QLatin1String("message")).toString();
    }
    CCipherHttpRsp reply(code, message, object);
    reply.statusCode = code;
    reply.text = body;
    return reply;
}

bool CheckHttpResult(const CCipherHttpRsp& reply, ErrInfo& error)
{
    if (!reply.IsNetOk() && reply.code != kMalformedReplyCode) {
        error.code = -2;
        error.message = QStringLiteral("Network error, code: %1").arg(reply.code);
        return false;
    }
    if (!reply.IsSuccess()) {
        error.code = -3;
        error.message = QStringLiteral("Not json response error");
        return false;
    }
    return true;
}

void SetReplyParseError(ErrInfo& error)
{
    error.code = -5;
}
