#pragma once

// The reply record of a REST call. Plain value: any thread.

#include <QJsonObject>
#include <QString>

struct CCipherHttpRsp {
    CCipherHttpRsp() = default;
    CCipherHttpRsp(int code, QString message) : code(code), message(std::move(message)) {}
    CCipherHttpRsp(int code, QString message, QJsonObject json)
        : code(code), message(std::move(message)), json(std::move(json))
    {
    }

    // The transport (or, for a posted request, the reply's status) succeeded.
    [[nodiscard]] bool IsNetOk() const { return code == 0; }
    [[nodiscard]] bool IsSuccess() const { return code == 0 && statusCode == 0; }

    // 0 on success; the reply's status code, a core-library result code or -1.
    int code = 0;
    QString message;
    // For a posted request the same value as code; 0 otherwise.
    int statusCode = 0;
    QJsonObject json;
    // The raw reply body of a posted request.
    QString text;
    // The reply was refused for being over the reply size cap: asking for less may succeed.
    bool tooLarge = false;
};
