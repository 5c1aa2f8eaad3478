#pragma once

// The common base of the REST services: turns a CCipherHttpRsp into a yes/no answer and a
// CServiceError, and holds the base table of server status codes. Services replace any of the
// five checks with their own. No state: the checks may run on several worker threads at once.

#include "cipher_http_rsp.h"
#include "err_info.h"

#include <QJsonObject>
#include <QObject>

#include <functional>

class CServiceBase : public QObject {
    Q_OBJECT

public:
    explicit CServiceBase(QObject* parent = nullptr);
    ~CServiceBase() override = default;

    // The reply arrived, is JSON, has a status and its code is 0.
    virtual bool _checkRsp(const CCipherHttpRsp& reply, CServiceError& error);
    // The status of the raw body, then the handler's answer or the status table's.
    virtual bool _handleRsp(const CCipherHttpRsp& reply, CServiceError& error, const std::function<bool()>& handler);
    // The reply has "status" with "code"; the error takes code and message either way.
    virtual bool _parseStatus(const QJsonObject& reply, CServiceError& error);
    // The body is JSON; the error takes its status (or top-level) code and message.
    virtual bool _parseErrorCode(const QString& body, CServiceError& error);
    // Whether the error's status code counts as success; fixed texts replace some messages.
    virtual bool _handleStatusCode(const QJsonObject& reply, CServiceError& error);
};
