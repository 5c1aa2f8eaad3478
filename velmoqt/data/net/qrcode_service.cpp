/*
 * Fetches what a login window needs to show a QR code, in two steps. The request step posts a
 * small JSON body and hands back the reply object, or an empty object on failure; the parse step
 * runs only on a non-empty reply and fills the two outputs. No state is kept between calls.
 */
#include "qrcode_service.h"

#include "client_cipher_http.h"
#include "reply_check.h"
#include "service_context.h"
#include "session_id.h"

#include "core/log_message.h"
#include "zr_gen/api.h"
#include "zr_gen/cipher_http.h"

#include <QDateTime>
#include <QJsonDocument>

bool QrcodeService::GetQrcodeData(QString& data, QString& uuid, CServiceError& error)
{
    const QJsonObject reply = _sendGetQrcodeDataReq(error);
    return !reply.isEmpty() && _parseGetQrcodeDataRsp(reply, data, uuid);
}

QJsonObject QrcodeService::_sendGetQrcodeDataReq(CServiceError& error)
{
    const auto api = GetServiceApi();
    // Before sign-in: no token check, the enterprise chosen on the login window.
    const auto http = api ? api->CreateCipherHttpWithBuin("/v3/api/zrinfo/qrcode.get") : nullptr;
    if (!http) {
        // No API object means nothing was sent; a made-up reply with code -1 and no text lets the
        // shared check fill the error.
        CheckHttpResult(CCipherHttpRsp(-1, QString()), error);
        return {};
    }
    const QJsonObject body{{QStringLiteral("header"),
                            QJsonObject{{QStringLiteral("requestId"), ClientUtils::CreateUuid()},
                                        {QStringLiteral("timestamp"), QDateTime::currentSecsSinceEpoch()}}},
                           {QStringLiteral("clientType"), QStringLiteral("pc")}};
    const CCipherHttpRsp reply =
        CCipherHttp::ReplyOfPost(http->Post(QJsonDocument(body).toJson(QJsonDocument::Indented).toStdString()));
    if (!CheckHttpResult(reply, error)) {
        return {};
    }
    return reply.json;
}

bool QrcodeService::_parseGetQrcodeDataRsp(const QJsonObject& reply, QString& data, QString& uuid)
{
    const QJsonValue img = reply.value(QLatin1String("img"));
    // A missing "img" passes and gives two empty strings with true; a null or any other non-object
    // value fails.
    if (!img.isUndefined() && !img.isObject()) {
        ZLOG_INFO << " Parse QrcodeData error!";
        return false;
    }
    const QJsonObject object = img.toObject();
    uuid = QString::fromUtf8(QByteArray::fromBase64(object.value(QLatin1String("uuid")).toString().toUtf8()));
    data = object.value(QLatin1String("data")).toString();
    return true;
}
