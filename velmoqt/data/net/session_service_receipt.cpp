// Read receipts and the states of special messages.
#include "client_cipher_http.h"
#include "session_service.h"

#include "core/log_message.h"
#include "data/json_read.h"
#include "platform/log_stream_qt.h"

#include <QJsonArray>

namespace {

// The server's state 4 is the client's 0 (unread).
constexpr int32_t kServerUnreadState = 4;

// A template because callers pass both a QSet and a vector. A vector keeps its order in the JSON
// array; a QSet comes out in no fixed order.
template <class Ids>
QJsonArray IdArray(const Ids& ids)
{
    QJsonArray array;
    for (const qint64 id : ids) {
        array.append(id);
    }
    return array;
}

} // namespace

bool CSessionService::GetReceiptStatus(const QString& sessionId, qint64 msgId, std::vector<qint64>& readers)
{
    const QJsonObject request{{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("msgId"), msgId}};
    const CCipherHttpRsp reply = CCipherHttp::Post(QStringLiteral("/v3/api/zrmsg/receipt.status"), request, false);
    // The signature has no error parameter, so the details go to the log here and the caller sees
    // only false.
    CServiceError error;
    if (!_handleRsp(reply, error, {})) {
        ZLOG_ERROR << error.code << ":" << error.message;
        return false;
    }
    // "read" must be present: an empty list is a valid answer and adds no readers, while a missing
    // one fails without a log line.
    if (!reply.json.contains(QLatin1String("read"))) {
        return false;
    }
    for (const QJsonValue& reader : JsonArray(reply.json.value(QLatin1String("read")))) {
        readers.push_back(JsonToInt64(reader));
    }
    return true;
}

// The set ensures that an id is sent only once per request. The error record is local, so the
// caller learns only whether the check passed.
bool CSessionService::SetSessReceiptMsgsHasRead(const QString& sessionId, const QSet<qint64>& msgIds)
{
    const QJsonObject request{{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("msgIds"), IdArray(msgIds)}};
    CServiceError error;
    return _plainCheck(CCipherHttp::Post(QStringLiteral("/v3/api/zrmsg/receipt.mset"), request, false), error,
                       Log::Spaced);
}

// version goes both ways: the caller's value is sent, and the reply's value replaces it on
// success. After a failure it is unchanged, so the call can be repeated from the same point.
bool CSessionService::GetNewReceiptList(qint64& version, std::vector<MsgReceiptState>& states)
{
    const CCipherHttpRsp reply =
        CCipherHttp::Post(QStringLiteral("/v3/api/zrmsg/receipt.new"), {{QStringLiteral("version"), version}}, false);
    CServiceError error;
    if (!_handleRsp(reply, error, {}) || !reply.json.contains(QLatin1String("version"))) {
        return false;
    }
    version = JsonToInt64(reply.json.value(QLatin1String("version")));
    for (const QJsonValue& value : JsonArray(reply.json.value(QLatin1String("list")))) {
        const QJsonObject entry = value.toObject();
        // A fresh record per entry keeps the readers of one message out of the next, since
        // push_back only adds.
        MsgReceiptState state;
        state.sessionId = entry.value(QLatin1String("sessionId")).toString();
        state.msgId = static_cast<double>(JsonToInt64(entry.value(QLatin1String("msgId"))));
        for (const QJsonValue& reader : JsonArray(entry.value(QLatin1String("read")))) {
            state.readers.push_back(JsonToInt64(reader));
        }
        states.push_back(state);
    }
    return true;
}

// The ids share one request, and the answers are appended in the reply's order, so match them to
// msgIds by the first half of each pair, not by position.
bool CSessionService::GetMultiMsgState(const QString& sessionId, const std::vector<qint64>& msgIds,
                                       std::vector<std::pair<double, int32_t>>& states, CServiceError& error)
{
    const QJsonObject msg{{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("msgId"), IdArray(msgIds)}};
    const CCipherHttpRsp reply =
        CCipherHttp::Post(QStringLiteral("/v3/api/zrinfo/msg.state.get.multi"), {{QStringLiteral("msg"), msg}}, false);
    if (!_plainCheck(reply, error, Log::Plain)) {
        return false;
    }
    for (const QJsonValue& value : JsonArray(reply.json.value(QLatin1String("state")))) {
        const QJsonObject entry = value.toObject();
        // toInt() gives 0 when "state" is missing, so such a message counts as unread. Server
        // state 4 also becomes 0 below, while 2, for example, stays 2.
        const int32_t state = entry.value(QLatin1String("state")).toInt();
        states.emplace_back(static_cast<double>(JsonToInt64(entry.value(QLatin1String("msgId")))),
                            state == kServerUnreadState ? 0 : state);
    }
    return true;
}

// state is sent as given; the change from 4 to 0 that GetMultiMsgState makes is applied to replies
// only.
bool CSessionService::SetSessMsgState(const QString& sessionId, const std::vector<qint64>& msgIds, int32_t state,
                                      CServiceError& error)
{
    const QJsonObject msgState{{QStringLiteral("sessionId"), sessionId},
                               {QStringLiteral("msgId"), IdArray(msgIds)},
                               {QStringLiteral("state"), state}};
    return _plainCheck(CCipherHttp::Post(QStringLiteral("/v3/api/zrinfo/msg.state.set"),
                                         {{QStringLiteral("msgState"), msgState}}, false),
                       error, Log::Plain);
}
