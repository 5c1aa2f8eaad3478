#pragma once

// The signed-in enterprise server's type and version. Synchronous, on a worker thread; no state.

#include "service_base.h"

#include <QString>

struct ServerInfo {
    qint32 version = 0;
    QString type;
};

class CUpgradeService final : public CServiceBase {
public:
    // False, the record untouched and the error filled, when the request failed or the reply
    // lacked "ack"."type" or "ack"."version".
    bool GetServerInfo(ServerInfo& info, CServiceError& error);

    bool _parseServerInfo(const QJsonObject& reply, ServerInfo& info);
};
