// Sending, listing, revoking and marking messages read.
#include "client_cipher_http.h"
#include "reply_check.h"
#include "resp_status.h"
#include "session_service.h"

#include "core/log_message.h"
#include "data/json_read.h"
#include "platform/device_identity.h"
#include "platform/log_stream_qt.h"

#include <QJsonArray>

namespace {

const char kSendPath[] = "/v3/api/zrmsg/client.message.send";
const char kAppSendPath[] = "/v3/api/zrmsg/appsession.send";
const char kRcaSendPath[] = "/v3/api/zrrca/msgsend";
const char kRangeError[] = "getmsginfolist range error:from:";
// The server's "no messages in that range".
constexpr int kNoMessages = 1002201;

// An element that is not an object reaches the callback as an empty object instead of being
// skipped.
template <class Append>
void ForEachObject(const QJsonArray& array, Append append)
{
    for (const QJsonValue& value : array) {
        append(value.toObject());
    }
}

// Adds to the end and never clears, so the halves of a split range collect in one list behind
// whatever the caller already had.
void AppendMessages(const QJsonArray& array, std::vector<CMsgInfo>& msgs)
{
    ForEachObject(array, [&msgs](const QJsonObject& object) {
        CMsgInfo msg;
        msg.ParseFromJson(object);
        msgs.push_back(msg);
    });
}

} // namespace

// The three public sends differ only in the path and the rca flag; _send does the work.
bool CSessionService::SendMsg(const CMsgInfo& msg, qint64& timex, qint64& msgId, CServiceError& error)
{
    return _send(QString::fromLatin1(kSendPath), msg, false, timex, msgId, error);
}

bool CSessionService::SendAppMsg(const CMsgInfo& msg, qint64& timex, qint64& msgId, CServiceError& error)
{
    return _send(QString::fromLatin1(kAppSendPath), msg, false, timex, msgId, error);
}

// With the rca flag set, notifySelf and the receipt map are left out of the request even if the
// message has them.
bool CSessionService::SendRcaMsg(const CMsgInfo& msg, qint64& timex, qint64& msgId, CServiceError& error)
{
    return _send(QString::fromLatin1(kRcaSendPath), msg, true, timex, msgId, error);
}

bool CSessionService::_send(const QString& path, const CMsgInfo& msg, bool rca, qint64& timex, qint64& msgId,
                            CServiceError& error)
{
    QJsonObject request{{QStringLiteral("sessionId"), msg.sessionId},
                        {QStringLiteral("content"), msg.GetBase64Content()}};
    if (!rca && msg.notifySelf) {
        request.insert(QStringLiteral("notifySelf"), true);
    }
    if (!rca && !msg.receiptMap.isEmpty()) {
        QJsonObject receipt;
        // JSON object keys are text, so each numeric key is written in decimal, 1001 as "1001".
        for (auto it = msg.receiptMap.constBegin(); it != msg.receiptMap.constEnd(); ++it) {
            receipt.insert(QString::number(it.key()), it.value());
        }
        request.insert(QStringLiteral("receipt"), receipt);
    }
    request.insert(QStringLiteral("deviceId"), QString::fromStdString(GetMachineDeviceId()));
    const CCipherHttpRsp reply = CCipherHttp::Post(path, request, true);
    if (!_sendCheck(reply, error)) {
        return false;
    }
    const QJsonObject result = reply.json.value(QLatin1String("result")).toObject();
    const qint64 id = JsonToInt64(result.value(QLatin1String("msgId")));
    // A missing "result" or "msgId" ends here too, although the server reported success.
    if (id <= 0) {
        // Accepted without an id the message can be found by: the row stays, failed and resendable.
        error.message = QStringLiteral("the send reply carries no message id");
        SetReplyParseError(error);
        ZLOG_ERROR << "send reply without msgId, sessId=" << msg.sessionId;
        return false;
    }
    // The outputs are written only after the id has passed, so a failed send leaves the caller's
    // timex and msgId as they were.
    timex = JsonToInt64(result.value(QLatin1String("timex")));
    msgId = id;
    return true;
}

bool CSessionService::SendSms(const QSet<QString>& mobiles, const QString& content, CSmsMsgResult& result,
                              CServiceError& error)
{
    QJsonArray numbers;
    // A set has no fixed order, so the results below are matched by number and not by position.
    for (const QString& mobile : mobiles) {
        numbers.append(mobile);
    }
    // Base64 is plain ASCII, so the Latin-1 conversion loses nothing: "Hi" is sent as "SGk=".
    const QJsonObject request{{QStringLiteral("mobiles"), numbers},
                              {QStringLiteral("content"), QString::fromLatin1(content.toUtf8().toBase64())}};
    const CCipherHttpRsp reply =
        CCipherHttp::Post(QStringLiteral("/v3/api/zrmsg/client.message.send.sms"), request, true);
    if (!_sendCheck(reply, error)) {
        return false;
    }
    const QJsonObject r = reply.json.value(QLatin1String("result")).toObject();
    result.timex = JsonToInt64(r.value(QLatin1String("timex")));
    // The record holds this id as a double, which is exact for whole numbers up to 2^53.
    result.msgId = static_cast<double>(JsonToInt64(r.value(QLatin1String("msgId"))));
    result.version = static_cast<int32_t>(JsonToInt64(r.value(QLatin1String("version"))));
    // The inner status is stored, not judged: true from this method means the request was
    // accepted, and the caller must look at statusCode and mobileResults for the outcome.
    result.statusCode = static_cast<int32_t>(
        JsonToInt64(r.value(QLatin1String("status")).toObject().value(QLatin1String("code"))));
    // Failures are applied last: a number in both lists ends false.
    for (const char* list : {"success", "fail"}) {
        // A missing list reads as empty. A number named in neither list gets no entry from this
        // call.
        const QJsonObject part = r.value(QLatin1String(list)).toObject();
        const bool delivered = qstrcmp(list, "success") == 0;
        for (const QJsonValue& mobile : JsonArray(part.value(QLatin1String("mobiles")))) {
            result.mobileResults.insert(mobile.toString(), delivered);
        }
    }
    return true;
}

bool CSessionService::GetMsgInfoList(const QString& sessionId, qint64 from, qint64 to, std::vector<CMsgInfo>& msgs,
                                     CServiceError& error)
{
    // Equal ends are valid and ask for one message.
    if (from > to) {
        ZLOG_WARNING << kRangeError << from << ",to:" << to;
        return false;
    }
    // The caller's list may already hold messages; only those added from this index on are
    // adjusted.
    const std::size_t first = msgs.size();
    // If a later part of a split range fails, messages from the earlier parts stay in msgs, so
    // after false the list may hold part of the range.
    if (!_getMsgRange(sessionId, from, to, msgs, error)) {
        return false;
    }
    // A placeholder has no time of its own: it stands at its neighbour's, not at 1970.
    for (std::size_t i = first; i < msgs.size(); ++i) {
        if (msgs[i].contentError != ContentError::TooLarge) {
            continue;
        }
        // Looks outward one step at a time, the earlier neighbour first at each distance. Times
        // 100, P, P, 400 (P a placeholder) become 100, 100, 400, 400: the second P skips the
        // first, since a placeholder is never a source. If the range holds nothing but
        // placeholders, their time stays 0.
        for (std::size_t near = 1; near < msgs.size() && msgs[i].sendTime == 0; ++near) {
            // Comparing with first + near keeps the unsigned i - near from wrapping below zero and
            // keeps the search out of the caller's older messages.
            if (i >= first + near && msgs[i - near].contentError != ContentError::TooLarge) {
                msgs[i].sendTime = msgs[i - near].sendTime;
            } else if (i + near < msgs.size() && msgs[i + near].contentError != ContentError::TooLarge) {
                msgs[i].sendTime = msgs[i + near].sendTime;
            }
        }
    }
    return true;
}

// Appends the messages of one range, calling itself on two halves whenever the reply is too large.
// The order of the ends must already be checked: the split and its stop at from == to rely on from
// <= to.
bool CSessionService::_getMsgRange(const QString& sessionId, qint64 from, qint64 to, std::vector<CMsgInfo>& msgs,
                                   CServiceError& error)
{
    const QJsonObject request{{QStringLiteral("sessionId"), sessionId},
                              {QStringLiteral("from"), from},
                              {QStringLiteral("to"), to}};
    const CCipherHttpRsp reply = CCipherHttp::Post(QStringLiteral("/v3/api/zrmsg/client.message.list"), request, true);
    if (reply.tooLarge) {
        // One huge message must not cost its neighbours: ask again in halves, down to one message.
        if (from == to) {
            ZLOG_WARNING << "message over the reply cap shown as a placeholder, sessionId:" << sessionId
                         << " msgId:" << from;
            msgs.push_back(CMsgInfo::TooLargePlaceholder(sessionId, from));
            return true;
        }
        // Rounds down, so middle is below to and both halves are shorter than the range, which
        // ends the recursion: 10 to 13 splits into 10 to 11 and 12 to 13.
        const qint64 middle = from + (to - from) / 2;
        // The lower half goes first to keep the list in range order; if it fails, the upper half
        // is not requested.
        return _getMsgRange(sessionId, from, middle, msgs, error) &&
               _getMsgRange(sessionId, middle + 1, to, msgs, error);
    }
    // The empty handler leaves the decision to this class's own status table.
    if (!_handleRsp(reply, error, {})) {
        ZLOG_ERROR << "send msg to server failed,error code:" << error.code << "error msg:" << error.message;
        // The table rejects 1002201, but an empty range is no failure, and in a split it must not
        // stop the other half. The error still holds 1002201 then, so callers should go by the
        // return value.
        return error.code == kNoMessages;
    }
    AppendMessages(reply.json.value(QLatin1String("msgList")).toArray(), msgs);
    return true;
}

bool CSessionService::GetSessMsgList(const SessMsgReq& req, std::vector<CMsgInfo>& msgs, CServiceError& error)
{
    // Compares the ends as the request holds them; GetMsgInfoList checks again after the
    // conversion to qint64.
    if (req.from > req.to) {
        ZLOG_WARNING << kRangeError << req.from << ",to:" << req.to;
        return false;
    }
    return GetMsgInfoList(req.sessionId, static_cast<qint64>(req.from), static_cast<qint64>(req.to), msgs, error);
}

bool CSessionService::GetSessLastestMsg(const std::vector<QString>& sessionIds, std::vector<CMsgInfo>& msgs,
                                        std::vector<QString>& absentIds, CServiceError& error)
{
    QJsonArray sessions;
    for (const QString& id : sessionIds) {
        sessions.append(id);
    }
    const CCipherHttpRsp reply = CCipherHttp::Post(QStringLiteral("/v3/api/zrmsg/client.message.list.lasts"),
                                                   {{QStringLiteral("sessions"), sessions}}, false);
    // A failed request is a failure: the caller must not take "nothing new" for the truth.
    if (!_plainCheck(reply, error, Log::Plain)) {
        return false;
    }
    // A successful reply without "ack" adds nothing to either list and still returns true.
    const QJsonObject ack = reply.json.value(QLatin1String("ack")).toObject();
    AppendMessages(ack.value(QLatin1String("msgs")).toArray(), msgs);
    // Keys are case-sensitive, so the capital in "Absence" matters. The ids are added behind those
    // already in absentIds.
    for (const QJsonValue& id : JsonArray(ack.value(QLatin1String("Absence")))) {
        absentIds.push_back(id.toString());
    }
    return true;
}

// Reports only whether the server accepted the revocation; nothing else is taken from the reply.
bool CSessionService::RevokeSelfSendMsg(const QString& sessionId, qint64 msgId, CServiceError& error)
{
    const QJsonObject request{{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("msgId"), msgId}};
    return _plainCheck(CCipherHttp::Post(QStringLiteral("/v3/api/zrmsg/client.message.revoke"), request, true), error,
                       Log::Plain);
}

// Sends the same body as RevokeSelfSendMsg to the rca path, so the caller has to choose the method
// that fits the session.
bool CSessionService::RevokeRcaMsg(const QString& sessionId, qint64 msgId, CServiceError& error)
{
    const QJsonObject request{{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("msgId"), msgId}};
    return _plainCheck(CCipherHttp::Post(QStringLiteral("/v3/api/zrrca/msgrevoke"), request, true), error, Log::Plain);
}

// The id and time are sent as given, without a check here; keepReceipt is always true and callers
// cannot change it.
bool CSessionService::UpdateLastReadMsg(const QString& sessionId, qint64 msgId, qint64 time, CServiceError& error)
{
    const QJsonObject request{{QStringLiteral("sessionId"), sessionId},
                              {QStringLiteral("msgId"), msgId},
                              {QStringLiteral("time"), time},
                              {QStringLiteral("keepReceipt"), true}};
    return _plainCheck(CCipherHttp::Post(QStringLiteral("/v3/api/zrmsg/client.message.set.has.read"), request, true),
                       error, Log::Plain);
}
