// Group announcements, server events and push mode.
#include "client_cipher_http.h"
#include "reply_check.h"
#include "session_service.h"

#include "core/log_message.h"
#include "data/json_read.h"
#include "platform/log_stream_qt.h"

#include <QJsonArray>

namespace {

// The trailing dot belongs to the prefix: AnnouncePath("status.get") gives
// "/v3/api/zrinfo/session.announce.status.get", so names are passed without a leading dot.
const char kAnnounce[] = "/v3/api/zrinfo/session.announce.";

QString AnnouncePath(const char* name)
{
    return QString::fromLatin1(kAnnounce) + QLatin1String(name);
}

// Keeps the order and the duplicates of the array; a caller that needs unique ids puts them in a
// set, as GetAnnouncementCheckedList does.
std::vector<qint64> Int64s(const QJsonValue& value)
{
    std::vector<qint64> ids;
    for (const QJsonValue& id : JsonArray(value)) {
        ids.push_back(JsonToInt64(id));
    }
    return ids;
}

// A content key is read only when present; otherwise the field keeps its default.
EventInfo ReadEvent(const QJsonObject& event)
{
    // Only eventType and id sit at the top level of an event; the remaining fields are looked up
    // in its nested "content" object.
    EventInfo info;
    info.eventType = event.value(QLatin1String("eventType")).toInt();
    info.id = JsonToInt64(event.value(QLatin1String("id")));
    // A missing or non-object "content" becomes an empty object here, so each has() test below
    // fails and the record keeps its defaults.
    const QJsonObject content = event.value(QLatin1String("content")).toObject();
    const auto has = [&content](const char* key) { return content.contains(QLatin1String(key)); };
    const auto at = [&content](const char* key) { return content.value(QLatin1String(key)); };
    if (has("voipType")) info.voipType = at("voipType").toInt();
    // The id is read as a 64-bit integer and then stored as a double, which holds whole numbers
    // exactly up to 2^53.
    if (has("msgId")) info.msgId = static_cast<double>(JsonToInt64(at("msgId")));
    if (has("sender")) info.sender = JsonToInt64(at("sender"));
    if (has("action")) info.action = at("action").toInt();
    if (has("reply")) info.reply = at("reply").toBool();
    if (has("sessionId")) info.sessionId = JsonRaw(at("sessionId"));
    if (has("members")) info.members = Int64s(at("members"));
    if (has("joined")) info.joined = Int64s(at("joined"));
    if (has("devId")) info.devId = JsonRaw(at("devId"));
    if (has("adminRevoke")) info.adminRevoke = at("adminRevoke").toBool();
    if (has("content")) info.content = at("content").toVariant().toString(); // the call's address, as sent
    if (has("title")) info.title = JsonToName(at("title"));
    if (has("popSessionId")) info.popSessionId = JsonRaw(at("popSessionId"));
    if (has("stayDuration")) info.stayDuration = at("stayDuration").toInt();
    if (has("width")) info.width = at("width").toInt();
    if (has("height")) info.height = at("height").toInt();
    return info;
}

} // namespace

// The answer is written only after the check passes: on false, isConfirm keeps the caller's value,
// and an accepted reply without a boolean "isConfirm" sets it to false.
bool CSessionService::GetAnnouncementCheckStatus(const QString& sessionId, qint64 gid, bool& isConfirm)
{
    const QJsonObject request{{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("gid"), gid}};
    const CCipherHttpRsp reply = CCipherHttp::Post(AnnouncePath("status.get"), request, false);
    if (!_announcementCheck(reply, "Get Announcement  CheckStatus error code:")) {
        return false;
    }
    isConfirm = reply.json.value(QLatin1String("isConfirm")).toBool();
    return true;
}

// gids is added to, not replaced: a caller that wants only this session's answer passes an empty
// set. Nothing is inserted when the check fails.
bool CSessionService::GetAnnouncementCheckedList(const QString& sessionId, std::set<qint64>& gids)
{
    const CCipherHttpRsp reply =
        CCipherHttp::Post(AnnouncePath("list.get"), {{QStringLiteral("sessionId"), sessionId}}, false);
    if (!_announcementCheck(reply, "Get Announcement  CheckedList error code:")) {
        return false;
    }
    for (const qint64 gid : Int64s(reply.json.value(QLatin1String("gids")))) {
        gids.insert(gid);
    }
    return true;
}

// count changes only on success; toInt() turns a missing or non-numeric "count" into 0, the same
// value as a true zero.
bool CSessionService::GetAnnouncementConfirmCount(const QString& sessionId, int32_t& count)
{
    const CCipherHttpRsp reply =
        CCipherHttp::Post(AnnouncePath("confirm.count"), {{QStringLiteral("sessionId"), sessionId}}, false);
    if (!_announcementCheck(reply, "Get Announcement  ConfirmCount error code:")) {
        return false;
    }
    count = reply.json.value(QLatin1String("count")).toInt();
    return true;
}

bool CSessionService::GetAnnouncementTodoList(qint64 gid, std::vector<QString>& sessionIds)
{
    const CCipherHttpRsp reply = CCipherHttp::Post(AnnouncePath("todo.list"), {{QStringLiteral("gid"), gid}}, false);
    if (!_announcementCheck(reply, "Get Announcement  TodoList error code:")) {
        return false;
    }
    for (const QJsonValue& id : JsonArray(reply.json.value(QLatin1String("sessionIds")))) {
        sessionIds.push_back(JsonRaw(id));
    }
    return true;
}

// Nothing is read from the reply beyond the check, so a caller that needs the resulting status
// asks GetAnnouncementCheckStatus.
bool CSessionService::SetAnnouncementChecked(const QString& sessionId, qint64 gid)
{
    const QJsonObject request{{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("gid"), gid}};
    return _announcementCheck(CCipherHttp::Post(AnnouncePath("confirm"), request, false),
                              "Set Announcement  CheckStatu error code:");
}

// events is appended to, and only after both the status check and the array test have passed, so a
// false result leaves it as it was.
bool CSessionService::GetAllEventInfoList(QVector<EventInfo>& events, CServiceError& error)
{
    const CCipherHttpRsp reply = CCipherHttp::Post(QStringLiteral("/v3/api/zrinfo/event.list"), {}, true);
    if (!_plainCheck(reply, error, Log::Plain)) {
        return false;
    }
    // No "events" at all is an unreadable reply; an empty list is simply nothing waiting.
    if (!reply.json.value(QLatin1String("events")).isArray()) {
        SetReplyParseError(error);
        return false;
    }
    for (const QJsonValue& event : JsonArray(reply.json.value(QLatin1String("events")))) {
        events.append(ReadEvent(event.toObject()));
    }
    return true;
}

bool CSessionService::SetHasReadEventInfo(qint64 id, CServiceError& error)
{
    return _plainCheck(CCipherHttp::Post(QStringLiteral("/v3/api/zrinfo/event.read"), {{QStringLiteral("id"), id}},
                                         false),
                       error, Log::Plain);
}

bool CSessionService::GetSessNoDisturb(std::vector<QString>& sessionIds, CServiceError& error)
{
    const CCipherHttpRsp reply = CCipherHttp::Post(QStringLiteral("/v3/api/zrpush/pushmode/get"), {}, false);
    if (!_plainCheck(reply, error, Log::Plain)) {
        return false;
    }
    const QJsonObject ack = reply.json.value(QLatin1String("ack")).toObject();
    // A missing "ack" has already become an empty object, so this one test covers both a reply
    // without "ack" and an "ack" without "ssnList". An empty "ssnList" passes and adds nothing.
    if (!ack.contains(QLatin1String("ssnList"))) {
        ZLOG_ERROR << "parse not disturb sess error";
        SetReplyParseError(error);
        return false;
    }
    for (const QJsonValue& id : JsonArray(ack.value(QLatin1String("ssnList")))) {
        sessionIds.push_back(JsonRaw(id));
    }
    return true;
}

// One call serves both directions: on travels as a JSON boolean, so switching back is the same
// request with false. The reply gives only the status outcome; the list itself is read with
// GetSessNoDisturb.
bool CSessionService::SetSessNoDisturb(const QString& sessionId, bool on, CServiceError& error)
{
    const QJsonObject request{{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("on"), on}};
    return _plainCheck(CCipherHttp::Post(QStringLiteral("/v3/api/zrpush/pushmode/set"), request, true), error,
                       Log::Plain);
}
