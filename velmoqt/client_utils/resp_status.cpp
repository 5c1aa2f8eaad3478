/*
 * Copies the status of a parsed reply into an error record step by step, so a false return may
 * already have changed the record.
 */
#include "resp_status.h"

#include "reply_check.h"

namespace ClientUtils {

bool ParseRespStatus(const QJsonObject& reply, ErrInfo& error)
{
    if (!reply.contains(QLatin1String("status"))) {
        return false;
    }
    if (reply.contains(QLatin1String("prompt"))) {
        error.message = reply.value(QLatin1String("prompt")).toString();
    }
    const QJsonObject status = reply.value(QLatin1String("status")).toObject();
    if (!status.contains(QLatin1String("code"))) {
        return false;
    }
    error.message = status.value(QLatin1String("message")).toString();
    // A malformed code returns false with the message already replaced.
    return ReadStatusCode(status.value(QLatin1String("code")), error.code);
}

} // namespace ClientUtils
