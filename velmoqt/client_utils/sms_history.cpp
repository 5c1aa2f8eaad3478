/*
 * Turns a stored SMS message into a row for the history page, and collects such rows in an array.
 */
#include "client_utils/sms_history.h"

#include "client_utils/untrusted_json.h"
#include "data/msg_info.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace ClientUtils {

QJsonValue SmsMsgToHistoryJson(const CMsgInfo& msg)
{
    // Content that does not parse gives an empty object, so the row still gets its three fields
    // and is not null.
    QJsonObject row = ClientUtils::ParseUntrustedJson(msg.text.toUtf8()).object();
    row.insert(QStringLiteral("sendTime"), QDateTime::fromSecsSinceEpoch(msg.sendTime / 1000)
                                               .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    QString text;
    // The parts must be read before "text" is inserted below, since that replaces the array with
    // the joined string. A part without a "txt" string adds nothing.
    for (const QJsonValue& part : row.value(QLatin1String("text")).toArray()) {
        text += part.toObject().value(QLatin1String("txt")).toString();
    }
    row.insert(QStringLiteral("text"), text);
    row.insert(QStringLiteral("msgId"), msg.msgId);
    return row;
}

void AppendNonNullJsonValue(QJsonArray& array, const QJsonValue& value)
{
    if (!value.isNull()) {
        array.append(value);
    }
}

} // namespace ClientUtils
