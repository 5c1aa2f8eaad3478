// CWorkspaceService: status handling, favourites, the watch list and signatures.

#include "workspace_service.h"

#include "client_cipher_http.h"
#include "reply_check.h"
#include "resp_status.h"

#include "core/log_message.h"
#include "data/json_read.h"
#include "platform/log_stream_qt.h"

#include <QJsonArray>

namespace {

constexpr int kNotModified = 304;
constexpr int kNotChanged = 4;
constexpr int kNotChangedClientCode = -1;

QString Path(const char* path)
{
    return QString::fromLatin1(path);
}

// Wraps a single value in the list form of the add and rem requests: OneItem("add", 12) is
// {"add":[12]}.
QJsonObject OneItem(const char* member, const QJsonValue& item)
{
    return {{QLatin1String(member), QJsonArray{item}}};
}

QJsonArray GidArray(const std::vector<qint64>& gids)
{
    QJsonArray array;
    for (const qint64 gid : gids) {
        array.append(gid);
    }
    return array;
}

} // namespace

// The order matters: _handleStatusCode works from the code that ParseRespStatus has put in error,
// and it is not run when the parse fails.
bool CWorkspaceService::_parseStatus(const QJsonObject& reply, CServiceError& error)
{
    return ClientUtils::ParseRespStatus(reply, error) && _handleStatusCode(reply, error);
}

// Three codes mean that the data has not changed: 304, 4 and -4. Each becomes the client code -1
// and counts as success, so after true a caller still has to look at error.code to know whether
// its outputs were filled. Any other code but 0 is logged and fails.
bool CWorkspaceService::_handleStatusCode(const QJsonObject& reply, CServiceError& error)
{
    Q_UNUSED(reply)
    const int code = error.code;
    if (code == 0) {
        return true;
    }
    if (code == kNotModified || code == kNotChanged || code == -kNotChanged) {
        error.code = kNotChangedClientCode;
        error.message = QStringLiteral("Query data not changed, errCode: %1").arg(kNotChangedClientCode);
        if (code != kNotModified) {
            ZLOG_INFO << error.message;
        }
        return true;
    }
    ZLOG_ERROR << QStringLiteral("%1, errCode: %2").arg(error.message).arg(code);
    return false;
}

// The reader runs only on a reply that _handleRsp accepts, and its false becomes a parse error. It
// is called before this returns, so readers may capture the caller's outputs by reference.
bool CWorkspaceService::_styleA(const CCipherHttpRsp& reply, CServiceError& error, const Reader& read)
{
    if (!_handleRsp(reply, error, {})) {
        return false;
    }
    if (!read(reply.json)) {
        SetReplyParseError(error);
        return false;
    }
    return true;
}

// Differs from _styleA in judging by IsSuccess() first and by the status in the body only when
// that fails. An unchanged answer, status 4 for example, then returns true with error.code -1 and
// without running read, so the outputs keep their old values.
bool CWorkspaceService::_styleB(const CCipherHttpRsp& reply, CServiceError& error, const Reader& read)
{
    if (reply.IsSuccess()) {
        return read(reply.json);
    }
    if (ClientUtils::ParseRespStatus(reply.json, error)) {
        return _handleStatusCode(reply.json, error);
    }
    // Nothing readable came back: a client code, never the caller's record as it was.
    CheckHttpResult(reply, error);
    return false;
}

// When _handleRsp refuses a reply, its status is parsed afresh, which lets an unchanged answer end
// as true with error.code -1 and the reader not run. Other refusals still end false.
bool CWorkspaceService::_styleC(const CCipherHttpRsp& reply, CServiceError& error, const Reader& read)
{
    if (_handleRsp(reply, error, {})) {
        if (!read(reply.json)) {
            SetReplyParseError(error);
            return false;
        }
        return true;
    }
    // A not-changed reply failed only the second look at its code.
    return _parseStatus(reply.json, error);
}

// version is output only here: it is not sent, and a reply without one fails as a parse error and
// leaves it alone. The same holds for RemFavoriteDept and RemFavoriteSess.
bool CWorkspaceService::AddFavoriteDept(int32_t deptId, int64_t& version, CServiceError& error)
{
    const auto reply = CCipherHttp::Post(Path("/v3/api/zrinfo/freqdept.add"), OneItem("add", deptId), false);
    return _styleA(reply, error, [&](const QJsonObject& json) { return _parseVersion(json, version); });
}

bool CWorkspaceService::RemFavoriteDept(int32_t deptId, int64_t& version, CServiceError& error)
{
    const auto reply = CCipherHttp::Post(Path("/v3/api/zrinfo/freqdept.rem"), OneItem("rem", deptId), false);
    return _styleA(reply, error, [&](const QJsonObject& json) { return _parseVersion(json, version); });
}

// Goes through _styleB, so an unchanged answer counts as success and leaves version as it was;
// look for -1 in error.code to tell the two apart.
bool CWorkspaceService::AddFavoriteSess(const QString& sessionId, int64_t& version, CServiceError& error)
{
    const auto reply = CCipherHttp::Post(Path("/v3/api/zrinfo/favosession.add"), OneItem("add", sessionId), false);
    return _styleB(reply, error, [&](const QJsonObject& json) { return _parseVersion(json, version); });
}

bool CWorkspaceService::RemFavoriteSess(const QString& sessionId, int64_t& version, CServiceError& error)
{
    const auto reply = CCipherHttp::Post(Path("/v3/api/zrinfo/favosession.rem"), OneItem("rem", sessionId), false);
    return _styleA(reply, error, [&](const QJsonObject& json) { return _parseVersion(json, version); });
}

// version comes in by value and the reader writes to its own copy, so the reply must carry a
// version but it is not handed back. mutable is what lets the lambda change that copy.
// RemFavoriteUser works the same way.
bool CWorkspaceService::AddFavoriteUser(int64_t gid, int64_t version, CServiceError& error)
{
    // int64_t and Qt's qint64 can be different types on some platforms; the cast picks the
    // QJsonValue constructor without ambiguity.
    const auto reply = CCipherHttp::Post(Path("/v3/api/zrinfo/freqcontact.add"), OneItem("add", qint64(gid)), false);
    return _styleA(reply, error, [version](const QJsonObject& json) mutable { return _parseVersion(json, version); });
}

bool CWorkspaceService::RemFavoriteUser(int64_t gid, int64_t version, CServiceError& error)
{
    const auto reply = CCipherHttp::Post(Path("/v3/api/zrinfo/freqcontact.rem"), OneItem("rem", qint64(gid)), false);
    return _styleA(reply, error, [version](const QJsonObject& json) mutable { return _parseVersion(json, version); });
}

// The caller's version is sent and then replaced by the reply's. Ids are appended, so pass an
// empty vector to get just this answer.
bool CWorkspaceService::GetFavoriteDepts(int64_t& version, QVector<int>& deptIds, CServiceError& error)
{
    const auto reply =
        CCipherHttp::Post(Path("/v3/api/zrinfo/freqdept.list"), {{QStringLiteral("version"), qint64(version)}}, false);
    return _styleA(reply, error,
                   [&](const QJsonObject& json) { return _parseFavoriteDepts(json, version, deptIds); });
}

bool CWorkspaceService::GetFavoriteSessIdList(int64_t& version, QVector<QString>& sessionIds, CServiceError& error)
{
    return _getFavoriteSessList(Path("/v3/api/zrinfo/favosession.list"), version, sessionIds, error);
}

bool CWorkspaceService::GetFavoriteGroupSessIdList(int64_t& version, QVector<QString>& sessionIds,
                                                   CServiceError& error)
{
    return _getFavoriteSessList(Path("/v3/api/zrinfo/freqsession.list"), version, sessionIds, error);
}

// Serves both session lists, which differ only in the path: favosession for one, freqsession for
// the other.
bool CWorkspaceService::_getFavoriteSessList(const QString& path, int64_t& version, QVector<QString>& sessionIds,
                                             CServiceError& error)
{
    const auto reply = CCipherHttp::Post(path, {{QStringLiteral("version"), qint64(version)}}, false);
    return _styleA(reply, error,
                   [&](const QJsonObject& json) { return _parseFavoriteSessions(json, version, sessionIds); });
}

// Before replacing a stored set with gids, look for -1 in error.code: through _styleB an unchanged
// list returns true with gids as it was passed in.
bool CWorkspaceService::GetFavoriteUserGidList(int64_t& version, std::set<qint64>& gids, CServiceError& error)
{
    const auto reply = CCipherHttp::Post(Path("/v3/api/zrinfo/freqcontact.list"),
                                         {{QStringLiteral("version"), qint64(version)}}, false);
    return _styleB(reply, error, [&](const QJsonObject& json) { return _parseFavoriteUsers(json, version, gids); });
}

// The reply is read by the same parser as the full watch list, but its gids are dropped: the
// caller gets only the version. If "rsp" has no version, the caller's number stays.
bool CWorkspaceService::_changeWatchList(const char* path, const std::vector<qint64>& gids, int64_t& version,
                                         CServiceError& error)
{
    const auto reply = CCipherHttp::Post(Path(path), {{QStringLiteral("gids"), GidArray(gids)}}, true);
    return _styleA(reply, error, [&](const QJsonObject& json) {
        std::set<qint64> ignored;
        return _parseWatchUsers(json, version, ignored);
    });
}

bool CWorkspaceService::AddOnlineNotifyUser(const std::vector<qint64>& gids, int64_t& version, CServiceError& error)
{
    return _changeWatchList("/v3/api/zrinfo/watch.user.add", gids, version, error);
}

bool CWorkspaceService::RemoveOnlineNotifyUser(const std::vector<qint64>& gids, int64_t& version,
                                               CServiceError& error)
{
    return _changeWatchList("/v3/api/zrinfo/watch.user.rem", gids, version, error);
}

// Version 0 is sent whatever the caller holds, so version only receives the answer here, unlike in
// the favourites lists.
bool CWorkspaceService::GetAllOnlineNotifyUserGidList(int64_t& version, std::set<qint64>& gids, CServiceError& error)
{
    const auto reply = CCipherHttp::Post(Path("/v3/api/zrinfo/watch.user.get"), {{QStringLiteral("version"), 0}}, true);
    return _styleA(reply, error, [&](const QJsonObject& json) { return _parseWatchUsers(json, version, gids); });
}

bool CWorkspaceService::GetUserSignList(const std::list<UserSignInfo>& query, std::list<UserSignInfo>& answer,
                                        CServiceError& error)
{
    QJsonArray gidList;
    for (const UserSignInfo& info : query) {
        gidList.append(QJsonObject{{QStringLiteral("gid"), qint64(info.gid)},
                                   {QStringLiteral("version"), qint64(info.version)}});
    }
    const auto reply = CCipherHttp::Post(Path("/v3/api/zrinfo/sign.list"), {{QStringLiteral("gidList"), gidList}}, false);
    return _styleA(reply, error, [&](const QJsonObject& json) { return _parseUserSignList(json, answer); });
}

bool CWorkspaceService::SetUserSign(const QString& sign, int64_t& version, CServiceError& error)
{
    const auto reply = CCipherHttp::Post(Path("/v3/api/zrinfo/sign"), {{QStringLiteral("sign"), sign}}, false);
    return _styleC(reply, error, [&](const QJsonObject& json) { return _parseVersion(json, version); });
}

bool CWorkspaceService::_parseVersion(const QJsonObject& reply, int64_t& version)
{
    if (!reply.contains(QLatin1String("version"))) {
        return false;
    }
    version = JsonToInt64(reply.value(QLatin1String("version")));
    return true;
}

// Unlike _parseVersion, this does not insist on a version and never fails; a missing "depts" is
// read as an empty array. The next two parsers behave the same way.
bool CWorkspaceService::_parseFavoriteDepts(const QJsonObject& reply, int64_t& version, QVector<int>& deptIds)
{
    version = JsonToInt64(reply.value(QLatin1String("version")));
    for (const QJsonValue item : reply.value(QLatin1String("depts")).toArray()) {
        // Through QVariant both 12 and "12" give 12; toInt() on the JSON value itself would turn
        // the string into 0.
        deptIds.append(item.toVariant().toInt());
    }
    return true;
}

bool CWorkspaceService::_parseFavoriteSessions(const QJsonObject& reply, int64_t& version,
                                               QVector<QString>& sessionIds)
{
    version = JsonToInt64(reply.value(QLatin1String("version")));
    for (const QJsonValue item : reply.value(QLatin1String("ssnes")).toArray()) {
        // A numeric id such as 42 becomes "42" this way, where QJsonValue::toString() would give
        // an empty string.
        sessionIds.append(item.toVariant().toString());
    }
    return true;
}

bool CWorkspaceService::_parseFavoriteUsers(const QJsonObject& reply, int64_t& version, std::set<qint64>& gids)
{
    version = JsonToInt64(reply.value(QLatin1String("version")));
    for (const QJsonValue item : reply.value(QLatin1String("gids")).toArray()) {
        gids.insert(JsonToInt64(item));
    }
    return true;
}

// The answer sits one level down, under "rsp"; without that object the call fails. The version
// inside it is optional.
bool CWorkspaceService::_parseWatchUsers(const QJsonObject& reply, int64_t& version, std::set<qint64>& gids)
{
    const QJsonValue rsp = reply.value(QLatin1String("rsp"));
    if (!rsp.isObject()) {
        return false;
    }
    const QJsonObject object = rsp.toObject();
    if (object.contains(QLatin1String("version"))) {
        version = JsonToInt64(object.value(QLatin1String("version")));
    }
    for (const QJsonValue item : object.value(QLatin1String("gids")).toArray()) {
        gids.insert(JsonToInt64(item));
    }
    return true;
}

bool CWorkspaceService::_parseUserSignList(const QJsonObject& reply, std::list<UserSignInfo>& answer)
{
    // Clearing first keeps the caller's old entries out of the result, also when false is
    // returned.
    answer.clear();
    if (!reply.contains(QLatin1String("itemList"))) {
        return false;
    }
    for (const QJsonValue item : reply.value(QLatin1String("itemList")).toArray()) {
        // One entry of the wrong type fails the whole reply, but those read before it stay in
        // answer: if the third of five is not an object, answer holds two.
        if (!item.isObject()) {
            return false;
        }
        const QJsonObject object = item.toObject();
        UserSignInfo info;
        info.gid = JsonToInt64(object.value(QLatin1String("gid")));
        // The text is under "value" in this reply, not under "sign" as SetUserSign sends it.
        info.sign = JsonText(object.value(QLatin1String("value")));
        info.version = JsonToInt64(object.value(QLatin1String("version")));
        answer.push_back(info);
    }
    return true;
}
