// Opening, reading and changing sessions.
#include "client_cipher_http.h"
#include "session_service.h"

#include "core/log_message.h"
#include "data/json_read.h"
#include "platform/log_stream_qt.h"

#include <QJsonArray>

namespace {

// UpdateSessInfo, UpdateSessMember and UpdateSessRight all post here for an RCA session; only the
// fields in the body tell the three changes apart.
const char kRcaUpdatePath[] = "/v3/api/zrrca/sessionupdate";

// An empty vector becomes an empty array, not a missing field; UpdateSessAdmin therefore tests for
// empty itself before it adds a list.
QJsonArray Ids(const std::vector<qint64>& ids)
{
    QJsonArray array;
    for (const qint64 id : ids) {
        array.append(id);
    }
    return array;
}

QString PathFor(bool isRca, const char* own, const char* rca)
{
    return QString::fromLatin1(isRca ? rca : own);
}

} // namespace

// Returns true whatever the object held, so that callers can chain it as check &&
// _openSession(...): the session is parsed only once the check has passed, and a refused reply
// leaves it untouched. A missing "sessInfo" is parsed as an empty object.
bool CSessionService::_openSession(const CCipherHttpRsp& reply, CSessionInfo& session)
{
    session.ParseFromJson(reply.json.value(QLatin1String("sessInfo")).toObject());
    return true;
}

bool CSessionService::CreateSingleSession(qint64 peer, CSessionInfo& session, CServiceError& error)
{
    // The request carries a list even for one person: peer 42 is sent as "member":[42].
    const CCipherHttpRsp reply = CCipherHttp::Post(QStringLiteral("/v3/api/zrmsg/client.session.open.single"),
                                                   {{QStringLiteral("member"), Ids({peer})}}, true);
    return _plainCheck(reply, error, Log::Plain) && _openSession(reply, session);
}

bool CSessionService::CreateMultipleSession(const QString& title, bool isGroup, const std::vector<qint64>& members,
                                            CSessionInfo& session, CServiceError& error)
{
    const QJsonObject request{{QStringLiteral("title"), title},
                              {QStringLiteral("isGroup"), isGroup},
                              {QStringLiteral("member"), Ids(members)}};
    const CCipherHttpRsp reply =
        CCipherHttp::Post(QStringLiteral("/v3/api/zrmsg/client.session.open.multiple"), request, true);
    return _statusCheck(reply, error) && _openSession(reply, session);
}

// The request leaves out isGroup, as UpdateSessInfo also does for RCA sessions.
bool CSessionService::CreateRcaSession(const QString& title, const std::vector<qint64>& members,
                                       CSessionInfo& session, CServiceError& error)
{
    const QJsonObject request{{QStringLiteral("title"), title}, {QStringLiteral("member"), Ids(members)}};
    const CCipherHttpRsp reply = CCipherHttp::Post(QStringLiteral("/v3/api/zrrca/sessionopen"), request, true);
    return _statusCheck(reply, error) && _openSession(reply, session);
}

bool CSessionService::CreateAppSession(const QString& appId, CSessionInfo& session, CServiceError& error)
{
    const CCipherHttpRsp reply = CCipherHttp::Post(QStringLiteral("/v3/api/zrmsg/appsession.open"),
                                                   {{QStringLiteral("appId"), appId}}, false);
    return _plainCheck(reply, error, Log::Plain) && _openSession(reply, session);
}

// Fills the caller's record from "sessInfo" just as the create calls do, so a refused request
// leaves session as it was.
bool CSessionService::GetSessInfo(const QString& sessionId, CSessionInfo& session, CServiceError& error)
{
    const CCipherHttpRsp reply = CCipherHttp::Post(QStringLiteral("/v3/api/zrmsg/client.session.get.info"),
                                                   {{QStringLiteral("sessionId"), sessionId}}, true);
    return _handleRsp(reply, error, {}) && _openSession(reply, session);
}

// There is no error parameter: a failed request is logged with its message and the caller sees
// only false. Sessions are appended in the order of the reply, so look them up by id rather than
// by their place in sessionIds.
bool CSessionService::GetSessInfoList(const QVector<QString>& sessionIds, QVector<CSessionInfo>& sessions)
{
    QJsonArray ids;
    for (const QString& id : sessionIds) {
        ids.append(id);
    }
    const CCipherHttpRsp reply = CCipherHttp::Post(QStringLiteral("/v3/api/zrmsg/client.session.info.list"),
                                                   {{QStringLiteral("sessionIds"), ids}}, true);
    if (!reply.IsSuccess()) {
        ZLOG_WARNING << "the response from net is error" << reply.message;
        return false;
    }
    for (const QJsonValue& entry : JsonArray(reply.json.value(QLatin1String("sessList")))) {
        CSessionInfo session;
        session.ParseFromJson(entry.toObject());
        sessions.append(session);
    }
    return true;
}

// Appends to sessions, so calls with successive from values can gather in one vector; a failed
// call adds nothing.
bool CSessionService::GetHistorySnippetList(QVector<CSessionInfo>& sessions, int32_t from, int32_t count,
                                            CServiceError& error)
{
    const QJsonObject request{{QStringLiteral("from"), from}, {QStringLiteral("count"), count}};
    const CCipherHttpRsp reply =
        CCipherHttp::Post(QStringLiteral("/v3/api/zrmsg/client.session.history.snippet"), request, true);
    if (!_plainCheck(reply, error, Log::None)) {
        return false;
    }
    for (const QJsonValue& entry : JsonArray(reply.json.value(QLatin1String("sessList")))) {
        CSessionInfo session;
        // Each entry is applied with UpdateFromJson to a default-constructed record, where
        // GetSessInfoList uses ParseFromJson; keep the two apart when sharing code.
        session.UpdateFromJson(entry.toObject());
        sessions.append(session);
    }
    return true;
}

// Of the whole record only sessionId, title and, for a session that is not RCA, isGroup are sent;
// other fields changed by the caller do not reach the server this way.
bool CSessionService::UpdateSessInfo(const CSessionInfo& session, bool isRca, CServiceError& error)
{
    QJsonObject request{{QStringLiteral("sessionId"), session.sessionId}, {QStringLiteral("title"), session.title}};
    if (!isRca) {
        request.insert(QStringLiteral("isGroup"), session.isGroup);
    }
    const QString path = PathFor(isRca, "/v3/api/zrmsg/client.session.update.info", kRcaUpdatePath);
    return _plainCheck(CCipherHttp::Post(path, request, true), error, Log::None);
}

// Additions and removals go out in one request, and both arrays are sent even when empty. On
// success the reply's "commSession" is copied into session; fields not assigned below keep the
// caller's values.
bool CSessionService::UpdateSessMember(const QString& sessionId, const std::vector<qint64>& added,
                                       const std::vector<qint64>& removed, CSessionInfo& session, bool isRca,
                                       CServiceError& error)
{
    const QJsonObject request{{QStringLiteral("sessionId"), sessionId},
                              {QStringLiteral("add"), Ids(added)},
                              {QStringLiteral("rem"), Ids(removed)}};
    const QString path = PathFor(isRca, "/v3/api/zrmsg/client.session.update.member", kRcaUpdatePath);
    const CCipherHttpRsp reply = CCipherHttp::Post(path, request, true);
    if (!_statusCheck(reply, error)) {
        return false;
    }
    const QJsonObject c = reply.json.value(QLatin1String("commSession")).toObject();
    session.activeTime = JsonToInt64(c.value(QLatin1String("activeTime")));
    // This value comes from the caller's record, not from the reply, so firstMsgIdLocal has to be
    // set before the call.
    session.uiFirstMsgId = session.firstMsgIdLocal;
    session.maxMsgId = JsonToInt64(c.value(QLatin1String("maxMsgId")));
    session.sessionId = c.value(QLatin1String("sessionId")).toString();
    session.isGroup = c.value(QLatin1String("isGroup")).toBool();
    // The reply's list replaces the old one, and insert() only adds: without the clear, members
    // just removed would stay in the record.
    session.members.clear();
    for (const QJsonValue& member : JsonArray(c.value(QLatin1String("member")))) {
        session.members.insert(JsonToInt64(member));
    }
    return true;
}

bool CSessionService::UpdateSessAdmin(const QString& sessionId, bool isRca, qint64 initiator,
                                      const std::vector<qint64>& addedAdmins, const std::vector<qint64>& removedAdmins,
                                      CServiceError& error)
{
    // Admin changes have no RCA path: the call ends before any request, with error left as it came
    // in.
    if (isRca) {
        return false;
    }
    QJsonObject request{{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("initiator"), initiator}};
    // Empty lists are left out of the body instead of being sent as []. With both empty, the
    // request still goes out with sessionId and initiator alone.
    if (!addedAdmins.empty()) {
        request.insert(QStringLiteral("addAdminList"), Ids(addedAdmins));
    }
    if (!removedAdmins.empty()) {
        request.insert(QStringLiteral("delAdminList"), Ids(removedAdmins));
    }
    return _plainCheck(CCipherHttp::Post(QStringLiteral("/v3/api/zrmsg/session.updateadmin"), request, true), error,
                       Log::Plain);
}

bool CSessionService::UpdateSessRight(const QString& sessionId, int32_t right, bool isRca, CServiceError& error)
{
    const QJsonObject request{{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("right"), right}};
    const QString path = PathFor(isRca, "/v3/api/zrmsg/session.updateright", kRcaUpdatePath);
    return _plainCheck(CCipherHttp::Post(path, request, true), error, Log::Plain);
}

// Leaving and destroying have RCA endpoints of their own, so kRcaUpdatePath is not used here or in
// DestroySession.
bool CSessionService::ExitSession(const QString& sessionId, bool isRca, CServiceError& error)
{
    const QString path = PathFor(isRca, "/v3/api/zrmsg/session.exit", "/v3/api/zrrca/sessionexit");
    return _plainCheck(CCipherHttp::Post(path, {{QStringLiteral("sessionId"), sessionId}}, false), error, Log::Plain);
}

bool CSessionService::DestroySession(const QString& sessionId, bool isRca, CServiceError& error)
{
    const QString path = PathFor(isRca, "/v3/api/zrmsg/session.destroy", "/v3/api/zrrca/sessiondestroy");
    return _plainCheck(CCipherHttp::Post(path, {{QStringLiteral("sessionId"), sessionId}}, false), error, Log::None);
}

// Mind the order in the pair: first is the message id, second the session id. {7, "s1"} is sent as
// {"id":"s1","msgid":7}, with "msgid" in lower case. Empty items still send a request, with an
// empty array.
bool CSessionService::RemoveSessionList(const std::vector<std::pair<qint64, QString>>& items, CServiceError& error)
{
    QJsonArray sessions;
    for (const auto& item : items) {
        sessions.append(QJsonObject{{QStringLiteral("id"), item.second}, {QStringLiteral("msgid"), item.first}});
    }
    return _plainCheck(CCipherHttp::Post(QStringLiteral("/v3/api/zrmsg/client.session.remove"),
                                         {{QStringLiteral("session"), sessions}}, false),
                       error, Log::Plain);
}
