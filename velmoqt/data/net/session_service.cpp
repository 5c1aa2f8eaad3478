/*
 * Holds the status table of the session calls and the checks that their replies go through. A
 * check returns at once on success; otherwise it fills the error from the parsed status, the raw
 * body or the table, and lets _ensureFailureCode run last so that no such failure is left with
 * code 0. The announcement check only logs.
 */
#include "session_service.h"

#include "data/json_read.h"

#include "reply_check.h"
#include "client_utils/untrusted_json.h"
#include "resp_status.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QJsonDocument>

CSessionService::CSessionService(QObject* parent) : CServiceBase(parent)
{
    // Queued signal connections need these types registered to carry them between threads.
    qRegisterMetaType<CSmsMsgResult>("CSmsMsgResult");
    qRegisterMetaType<EventInfo>("EventInfo");
}

bool CSessionService::_handleStatusCode(const QJsonObject& reply, CServiceError& error)
{
    struct Fixed {
        int status;
        int code;
        const char* text;
    };
    // Server status, code given to the caller, text: 1007 becomes -6 with "Chat session does not
    // exist". The texts are only marked here and translated by tr() when used.
    static const Fixed kFixed[] = {
        {1002, -1, QT_TR_NOOP("Number of members exceeds limit")},
        {1003, -2, QT_TR_NOOP("Member is empty")},
        {1004, -3, QT_TR_NOOP("Operator is not a group administrator")},
        {1005, -4, QT_TR_NOOP("Can't remove owner")},
        {1006, -5, QT_TR_NOOP("Intranet error")},
        {1007, -6, QT_TR_NOOP("Chat session does not exist")},
        {1008, -7, QT_TR_NOOP("Failed to obtain member relationship")},
        {1009, -8, QT_TR_NOOP("Not friend")},
        {1010, -9, QT_TR_NOOP("Chat session already exist")},
        {1011, -10, QT_TR_NOOP("Failed to obtain basic user information")},
        {1013, -11, QT_TR_NOOP("Illegal operation")},
    };
    switch (error.code) {
    // Only 0 succeeds here; 4 and 1001, accepted by the base table, fail.
    case 0:
        return true;
    case 1014:
    case 1101:
    case 1102:
    case 1103:
    case 1104:
    case 1105:
        return false;
    default:
        break;
    }
    for (const Fixed& fixed : kFixed) {
        if (fixed.status == error.code) {
            error.code = fixed.code;
            error.message = tr(fixed.text);
            ZLOG_ERROR << error.message;
            return false;
        }
    }
    // A status outside the table keeps the server's code and text. GetMsgInfoList relies on this
    // to recognise 1002201.
    const QJsonObject status = reply.value(QLatin1String("status")).toObject();
    ReadStatusCode(status.value(QLatin1String("code")), error.code);
    error.message = JsonText(status.value(QLatin1String("message")));
    ZLOG_ERROR << error.message;
    return false;
}

void CSessionService::_ensureFailureCode(const CCipherHttpRsp& reply, CServiceError& error)
{
    // A code that is already set wins. The tests below go from no body, to a body that is no JSON
    // object, to the reply's own code: "{}" with reply code 500 gives 500, with -1 it gives -5.
    if (error.code != 0) {
        return;
    }
    if (reply.text.isEmpty()) {
        error.code = -2;
        error.message = QStringLiteral("Network error, code: %1").arg(reply.code);
    } else if (!ClientUtils::ParseUntrustedJson(reply.text.toUtf8()).isObject()) {
        error.code = -3;
        error.message = QStringLiteral("Not json response error");
    } else if (reply.code != 0 && reply.code != -1) {
        error.code = reply.code;
        error.message = reply.message;
    } else {
        // JSON without a usable status.
        error.code = -5;
    }
}

bool CSessionService::_plainCheck(const CCipherHttpRsp& reply, CServiceError& error, Log log)
{
    if (reply.IsSuccess()) {
        return true;
    }
    ClientUtils::ParseRespStatus(reply.json, error);
    _ensureFailureCode(reply, error);
    if (log != Log::None) {
        ZLOG_ERROR << "send msg to server failed,error code:" << error.code
                   << (log == Log::Spaced ? " error msg:" : "error msg:") << error.message;
    }
    return false;
}

bool CSessionService::_sendCheck(const CCipherHttpRsp& reply, CServiceError& error)
{
    if (reply.IsSuccess()) {
        return true;
    }
    // A body that cannot be parsed leaves the error as passed in, so the fallback codes appear
    // only if it came in with code 0.
    _parseErrorCode(reply.text, error);
    _ensureFailureCode(reply, error);
    return false;
}

bool CSessionService::_statusCheck(const CCipherHttpRsp& reply, CServiceError& error)
{
    if (reply.IsSuccess()) {
        return true;
    }
    if (_parseStatus(reply.json, error)) {
        // The table's answer is dropped because the reply has already failed; the call is made for
        // the code and text it puts into the error.
        _handleStatusCode(reply.json, error);
    }
    _ensureFailureCode(reply, error);
    return false;
}

bool CSessionService::_announcementCheck(const CCipherHttpRsp& reply, const char* prefix)
{
    if (reply.IsSuccess()) {
        return true;
    }
    // Logs the reply's own code and message; the status in the body is not parsed.
    ZLOG_ERROR << prefix << reply.code << "error msg:" << reply.message;
    return false;
}
