#pragma once

// The data of a new login QR code (its uuid and picture), fetched before anybody has signed in.
// Synchronous, on a worker thread; no state.

#include "err_info.h"

#include <QJsonObject>
#include <QString>

class QrcodeService final {
public:
    // False when the request failed (error -2 or -3) or the reply could not be read.
    bool GetQrcodeData(QString& data, QString& uuid, CServiceError& error);

    QJsonObject _sendGetQrcodeDataReq(CServiceError& error);
    // uuid = "img"."uuid" decoded from Base64; data = "img"."data" as it came.
    bool _parseGetQrcodeDataRsp(const QJsonObject& reply, QString& data, QString& uuid);
};
