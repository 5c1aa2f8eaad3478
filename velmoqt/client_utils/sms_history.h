#pragma once

#include <QJsonArray>
#include <QJsonValue>

class CMsgInfo;

// The rows of the SMS history page, built as a concurrent map and reduce. The map step runs on
// Qt's global pool, one message at a time; the reduce step one call at a time.
namespace ClientUtils {

// The stored content object of an SMS message (held in its text) with "sendTime" (local
// "yyyy-MM-dd hh:mm:ss"), "text" (the "txt" parts joined) and "msgId" set.
QJsonValue SmsMsgToHistoryJson(const CMsgInfo& msg);
// Appends value unless it is null.
void AppendNonNullJsonValue(QJsonArray& array, const QJsonValue& value);

} // namespace ClientUtils
