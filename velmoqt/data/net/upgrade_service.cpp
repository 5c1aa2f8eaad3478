/*
 * Asks the server for its type and version and copies them from the reply's "ack" object only
 * after both are known to be present, so the caller's record is never half filled.
 */
#include "upgrade_service.h"

#include "client_cipher_http.h"
#include "reply_check.h"

#include "core/log_message.h"

#include <QVariant>

bool CUpgradeService::GetServerInfo(ServerInfo& info, CServiceError& error)
{
    const CCipherHttpRsp reply = CCipherHttp::Post(QStringLiteral("/v3/api/zrinfo/serverinfo"), {}, false);
    // A refusal the status table accepts still carries the record.
    if (!reply.IsSuccess() && !_handleRsp(reply, error, nullptr)) {
        return false;
    }
    if (!_parseServerInfo(reply.json, info)) {
        ZLOG_ERROR << "parse serverInfo rsp error";
        SetReplyParseError(error);
        return false;
    }
    return true;
}

bool CUpgradeService::_parseServerInfo(const QJsonObject& reply, ServerInfo& info)
{
    const QJsonObject ack = reply.value(QLatin1String("ack")).toObject();
    if (!ack.contains(QLatin1String("type")) || !ack.contains(QLatin1String("version"))) {
        return false;
    }
    // Going through QVariant accepts a number or a string: 3 and "3" both give the text "3", and a
    // version of "12" gives 12.
    info.type = ack.value(QLatin1String("type")).toVariant().toString();
    info.version = static_cast<qint32>(ack.value(QLatin1String("version")).toVariant().toLongLong());
    return true;
}
