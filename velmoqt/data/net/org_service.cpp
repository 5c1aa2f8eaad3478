/*
 * Asks a server about departments, users and enterprises and turns its JSON replies into records.
 * A typical public call builds a request, _post sends it and yields the reply object, and a static
 * _parse method or a reader from the unnamed namespace fills the caller's output parameters. When
 * _post fails, those parameters stay as they were. _handleStatusCode turns the server's status
 * numbers into negative codes. No reply is kept between calls, but _parseRcaList hands a number on
 * to ClientUtils::SetCurrentBuin, and a department expansion spreads its user records over pool
 * threads.
 */
#include "org_service.h"

#include "client_utils/untrusted_json.h"
#include "client_cipher_http.h"
#include "reply_check.h"
#include "session_id.h"

#include "core/log_message.h"
#include "data/json_read.h"
#include "platform/log_stream_qt.h"

#include "crashdump/qt_thread_start.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <map>
#include <utility>

namespace {

const char kRca[] = "/v3/api/zrrca/";
const char kOrg[] = "/v3/api/zrorg/";
// When the reply lacks "nestUserCount".
constexpr int32_t kNoNestUserCount = -2;

// Joins the two parts without a separator, so a base must end in a slash: kOrg with "org.db" gives
// "/v3/api/zrorg/org.db".
QString Path(const char* base, const char* name)
{
    return QString::fromLatin1(base) + QLatin1String(name);
}

// The directory's strings pass the cleaner of outside text as they are read.
QString Text(const QJsonObject& object, const char* key)
{
    return JsonText(object.value(QLatin1String(key)));
}

// An account, id or payload parsed again, kept exactly as sent.
QString Raw(const QJsonObject& object, const char* key)
{
    return JsonRaw(object.value(QLatin1String(key)));
}

// toInt gives 0 for a missing key, for a number sent as a string and for a number that is not
// whole or does not fit an int, so callers cannot tell these from a real 0.
int Int(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toInt();
}

// The set makes the array ascending and free of duplicates. An empty set gives an empty array, and
// the request is still sent.
QJsonArray Ids(const std::set<qint64>& gids)
{
    QJsonArray array;
    for (const qint64 gid : gids) {
        array.append(gid);
    }
    return array;
}

CDeptInfo ReadDept(const QJsonObject& dept)
{
    return CDeptInfo(Int(dept, "id"), Text(dept, "name"), Int(dept, "sortId"), Int(dept, "pid"));
}

// gid and deptId come from the caller because the entries differ by reply: a department expansion
// names the gid in each entry and the department in the request, a user's detail the other way
// round.
CDeptUser ReadPosition(qint64 gid, int32_t deptId, const QJsonObject& entry)
{
    CDeptUser position;
    position.gid = gid;
    position.deptId = deptId;
    position.sortId = Int(entry, "sortId");
    position.position = Text(entry, "position");
    position.posWeight = Int(entry, "weight");
    return position;
}

// The custom attributes: Base64 of a UTF-8 JSON array. False when the text is not JSON.
bool ReadCustomAttrs(const QString& text, std::vector<UserCustomAttr>& attrs)
{
    QJsonParseError parseError{};
    const QJsonDocument document =
        ClientUtils::ParseUntrustedJson(QByteArray::fromBase64(text.toUtf8()), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return false;
    }
    for (const QJsonValue& value : document.array()) {
        const QJsonObject entry = value.toObject();
        attrs.push_back({Raw(entry, "key"), Text(entry, "name"), Text(entry, "value"),
                         entry.value(QLatin1String("check")).toBool()});
    }
    return true;
}

// Shared by the department expansion and the user detail. It overwrites these fields even when a
// key is missing, so a missing gender, for example, becomes 0.
void ReadUserBasics(const QJsonObject& info, CUserInfo& user)
{
    user.gid = JsonToInt64(info.value(QLatin1String("gid")));
    user.account = Raw(info, "account");
    user.chsName = Text(info, "chsName");
    user.engName = Text(info, "engName");
    user.gender = Int(info, "gender");
    user.orgId = Int(info, "orgId");
}

} // namespace

// error.code comes in holding the server's status and goes out holding a negative code, which is
// what the base method then sees. Status 1020, say, becomes -2. Several statuses can share a code:
// 1002 and 1010 both give -1, while 1009 and an unknown status both give -4.
bool COrgService::_handleStatusCode(const QJsonObject& reply, CServiceError& error)
{
    switch (error.code) {
    case 0:
        return true;
    case 4:
        error = {-6, tr("Dept or user is not upgraded")};
        break;
    case 1002:
        error = {-1, tr("Org does not exist")};
        break;
    case 1008:
        // Here and for 1009 just the code is replaced, so a message already in error survives; the
        // other failing cases overwrite both.
        error.code = -3;
        break;
    case 1009:
        error.code = -4;
        break;
    case 1010:
        error = {-1, QStringLiteral("org is not exist")};
        break;
    case 1020:
        error = {-2, QStringLiteral("org is unchanged")};
        break;
    case 1024:
        error = {-5, QStringLiteral("use is not exists")};
        break;
    case 1025:
        error = {-7, QStringLiteral("get user position error")};
        break;
    default:
        // The text is built from the old code before the assignment replaces it: status 1500 gives
        // code -4 and a message ending in 1500.
        error = {-4, QStringLiteral("Unknown status code error, statusCode:%1").arg(error.code)};
        ZLOG_ERROR << error.message;
        return CServiceBase::_handleStatusCode(reply, error);
    }
    if (!error.message.isEmpty()) {
        ZLOG_INFO << error.message;
    }
    return CServiceBase::_handleStatusCode(reply, error);
}

// reply is assigned on success alone, so callers must not read it after false.
bool COrgService::_post(const QString& path, const QJsonObject& request, bool wrap, QJsonObject& reply,
                        CServiceError& error)
{
    const CCipherHttpRsp rsp = CCipherHttp::Post(path, request, wrap);
    if (!_handleRsp(rsp, error, {})) {
        return false;
    }
    reply = rsp.json;
    return true;
}

OrgDbInfo COrgService::GetOrgDbInfo(int32_t orgId, qint64 version, CServiceError& error)
{
    QJsonObject reply;
    if (!_post(Path(kOrg, "org.db"), {{QStringLiteral("orgId"), orgId}, {QStringLiteral("version"), version}}, false,
               reply, error)) {
        return {};
    }
    // ok is set here only; the default record returned after a failure has ok and wait false, so
    // test ok before the other members.
    return {Raw(reply, "fileId"), reply.value(QLatin1String("wait")).toBool(), true};
}

bool COrgService::DownloadOrgDb(const QString& fileId, const QString& localPath, CServiceError& error)
{
    Q_UNUSED(error)
    // Through the transfer registry, so that the download can be cancelled by its file id.
    return CCipherHttp::DownloadFile(fileId, QStringLiteral("/v3/api/zrfile/download.org"), fileId, localPath, nullptr,
                                     true)
        .IsNetOk();
}

bool COrgService::GetChildUserAndDepts(int32_t deptId, int32_t orgId, int32_t& nestUserCount,
                                       QVector<CDeptInfo>& depts, QVector<CUserInfo>& users,
                                       QVector<CDeptUser>& relations, CServiceError& error)
{
    QJsonObject reply;
    if (!_post(Path(kOrg, "dept.expand"), {{QStringLiteral("orgId"), orgId}, {QStringLiteral("deptId"), deptId}},
               true, reply, error)) {
        return false;
    }
    _parseDeptExpandAck(reply, deptId, nestUserCount, depts, users, relations);
    return true;
}

bool COrgService::GetChildRcaUserAndDepts(int32_t entId, int32_t deptId, QVector<CDeptInfo>& depts,
                                          QVector<CUserInfo>& users, QVector<CDeptUser>& relations,
                                          CServiceError& error)
{
    QJsonObject reply;
    if (!_post(Path(kRca, "deptexpand"), {{QStringLiteral("entId"), entId}, {QStringLiteral("deptId"), deptId}},
               false, reply, error)) {
        return false;
    }
    // The parser needs somewhere to put the count, but this call has no output for it, so it is
    // dropped.
    int32_t nestUserCount = 0;
    _parseDeptExpandAck(reply, deptId, nestUserCount, depts, users, relations);
    return true;
}

// Works in three steps: departments, then relations, then users. The relations come before the
// users because the last loop looks up each user's position and sort number in placeOf.
void COrgService::_parseDeptExpandAck(const QJsonObject& reply, int32_t deptId, int32_t& nestUserCount,
                                      QVector<CDeptInfo>& depts, QVector<CUserInfo>& users,
                                      QVector<CDeptUser>& relations)
{
    const QJsonObject ack = reply.value(QLatin1String("deptExpandAck")).toObject();
    // The default keeps a missing count (-2) apart from a department that reports 0 users.
    nestUserCount = ack.value(QLatin1String("nestUserCount")).toInt(kNoNestUserCount);
    for (const QJsonValue& dept : JsonArray(ack.value(QLatin1String("dept")))) {
        depts.append(ReadDept(dept.toObject()));
    }
    std::map<qint64, std::pair<QString, int32_t>> placeOf;
    for (const QJsonValue& value : JsonArray(ack.value(QLatin1String("relation")))) {
        const QJsonObject entry = value.toObject();
        const CDeptUser relation = ReadPosition(JsonToInt64(entry.value(QLatin1String("gid"))), deptId, entry);
        relations.append(relation);
        // A gid listed twice keeps both relations, but the later entry wins here: with sortId 1
        // and then 3, the user ends up with 3.
        placeOf[relation.gid] = {relation.position, relation.sortId};
    }
    // Many users at once: their records are built on the global pool.
    users = crashdump::BlockingMappedReduced<QVector<CUserInfo>>(
        ack.value(QLatin1String("user")).toArray().toVariantList(), &COrgService::_userInfoFromVariant,
        &COrgService::_appendUserInfo, QtConcurrent::UnorderedReduce | QtConcurrent::SequentialReduce);
    for (CUserInfo& user : users) {
        // find instead of operator[], which would insert an entry for a user without a relation.
        // Such a user gets an empty position and sortId 0.
        const auto place = placeOf.find(user.gid);
        user.position = place != placeOf.end() ? place->second.first : QString();
        user.sortId = place != placeOf.end() ? place->second.second : 0;
    }
}

// Runs on several pool threads at once, so it must keep to its argument and its own local record.
// It takes a QVariant because the mapped sequence is a QVariantList.
CUserInfo COrgService::_userInfoFromVariant(const QVariant& element)
{
    const QJsonObject object = QJsonObject::fromVariantMap(element.toMap());
    CUserInfo user;
    ReadUserBasics(object, user);
    user.mobile = Text(object, "mobile");
    user.phone = Text(object, "phone");
    user.email = Text(object, "email");
    user.shortCode = Text(object, "shortCode");
    if (object.contains(QLatin1String("customAttr"))) {
        // The result is ignored on purpose of the list: unreadable attributes cost this user just
        // the attributes, whereas GetUserInfoWithDept fails the call.
        ReadCustomAttrs(Raw(object, "customAttr"), user.customAttrs);
    }
    return user;
}

void COrgService::_appendUserInfo(QVector<CUserInfo>& result, const CUserInfo& user)
{
    result.append(user);
}

// Ids go out in the order given, duplicates included, unlike the gids that _userList takes from a
// set.
bool COrgService::GetDeptInfoList(const QVector<int>& deptIds, QVector<CDeptInfo>& depts, CServiceError& error)
{
    QJsonArray ids;
    for (const int id : deptIds) {
        ids.append(id);
    }
    QJsonObject reply;
    if (!_post(Path(kOrg, "deptinfo.list"), {{QStringLiteral("deptIds"), ids}}, false, reply, error)) {
        return false;
    }
    for (const QJsonValue& dept : JsonArray(reply.value(QLatin1String("deptInfoList")))) {
        depts.append(ReadDept(dept.toObject()));
    }
    return true;
}

bool COrgService::GetUserInfoList(const std::set<qint64>& gids, QVector<CUserInfo>& users,
                                  QVector<CUserInfo>& deletedUsers, std::vector<qint64>& absentGids,
                                  CServiceError& error)
{
    return _userList(Path(kOrg, "userinfo.list"), gids, users, deletedUsers, absentGids, error);
}

bool COrgService::GetRcaUserInfoList(const std::set<qint64>& gids, QVector<CUserInfo>& users,
                                     QVector<CUserInfo>& deletedUsers, std::vector<qint64>& absentGids,
                                     CServiceError& error)
{
    return _userList(Path(kRca, "gidlist"), gids, users, deletedUsers, absentGids, error);
}

// Common body of GetUserInfoList and GetRcaUserInfoList, which differ in the path alone.
bool COrgService::_userList(const QString& path, const std::set<qint64>& gids, QVector<CUserInfo>& users,
                            QVector<CUserInfo>& deletedUsers, std::vector<qint64>& absentGids, CServiceError& error)
{
    QJsonObject reply;
    if (!_post(path, {{QStringLiteral("gids"), Ids(gids)}}, false, reply, error)) {
        return false;
    }
    _parseUserInfoListAck(reply, users, deletedUsers, absentGids);
    return true;
}

// Sorts the answer into three lists, appending to each. A reply without "userInfoListAck" adds
// nothing, and the calling method still returns true.
void COrgService::_parseUserInfoListAck(const QJsonObject& reply, QVector<CUserInfo>& users,
                                        QVector<CUserInfo>& deletedUsers, std::vector<qint64>& absentGids)
{
    if (!reply.contains(QLatin1String("userInfoListAck"))) {
        return;
    }
    const QJsonObject ack = reply.value(QLatin1String("userInfoListAck")).toObject();
    for (const QJsonValue& value : JsonArray(ack.value(QLatin1String("user")))) {
        CUserInfo user;
        user.ParseFromJson(value.toObject());
        users.append(user);
    }
    std::set<qint64> deletedGids;
    for (const QJsonValue& value : JsonArray(ack.value(QLatin1String("deleteList")))) {
        CUserInfo user;
        user.ParseFromJson(value.toObject());
        // Set after parsing, so the mark holds whatever ParseFromJson did with the field.
        user.isDeleted = true;
        deletedGids.insert(user.gid);
        deletedUsers.append(user);
    }
    // The entries are bare gids, not objects. This loop must follow the one over "deleteList": a
    // gid in both counts as deleted, not absent. With 7 deleted and an absence list of 7 and 9,
    // only 9 is added.
    for (const QJsonValue& value : JsonArray(ack.value(QLatin1String("absence")))) {
        const qint64 gid = JsonToInt64(value);
        if (deletedGids.count(gid) == 0) {
            absentGids.push_back(gid);
        }
    }
}

bool COrgService::GetRcaList(std::list<ClientUtils::RcaInfo>& list, CServiceError& error)
{
    QJsonObject reply;
    if (!_post(Path(kRca, "rcalist"), {}, false, reply, error)) {
        return false;
    }
    // Not returned to the caller; _parseRcaList itself passes the number on.
    int32_t myId = 0;
    _parseRcaList(reply, myId, list);
    return true;
}

void COrgService::_parseRcaList(const QJsonObject& reply, int32_t& myId, std::list<ClientUtils::RcaInfo>& list)
{
    myId = Int(reply, "myId");
    for (const QJsonValue& value : JsonArray(reply.value(QLatin1String("lst")))) {
        const QJsonObject entry = value.toObject();
        list.push_back({Int(entry, "entId"), Int(entry, "sortId"), Text(entry, "name"),
                        entry.value(QLatin1String("show")).toBool()});
    }
    // The test covers the whole list, entries from before the call included, so it speaks for this
    // reply only if the caller passed an empty list.
    if (!list.empty()) {
        ClientUtils::SetCurrentBuin(myId);
    }
}

bool COrgService::GetUserInfoWithDept(qint64 gid, CUserInfo& user, QVector<CDeptUser>& deptPositions,
                                      CServiceError& error)
{
    // user and deptPositions stay untouched here, so true does not mean that they were filled.
    if (gid == 0) {
        return true;
    }
    const QString path =
        ClientUtils::GetBuinFromGid(gid) > 0 ? Path(kRca, "userdetail") : Path(kOrg, "user.detail");
    QJsonObject reply;
    if (!_post(path, {{QStringLiteral("gid"), gid}, {QStringLiteral("dd"), QStringLiteral("0")}}, false, reply,
               error)) {
        return false;
    }
    const QJsonObject detail = reply.value(QLatin1String("userDetail")).toObject();
    user.isDeleted = detail.value(QLatin1String("deleted")).toBool();
    // "leave" decides when present, even if false; otherwise "deleted" stands in. A detail with
    // just "deleted": true marks the user both deleted and left, while an added "leave": false
    // makes it deleted but not left.
    user.isLeft = detail.value(QLatin1String(detail.contains(QLatin1String("leave")) ? "leave" : "deleted")).toBool();
    const QJsonObject info = detail.value(QLatin1String("userInfo")).toObject();
    ReadUserBasics(info, user);
    user.shortCode = Text(info, "shortCode");
    // The key's presence marks enciphered fields, whatever its value: servers send false and 1 too.
    const bool encrypted = reply.contains(QLatin1String("isEncrypted"));
    // make_pair turns the literals into const char*, so the three pairs have one type and fit one
    // initializer list. The second half is a pointer to the member to fill.
    for (const auto& field : {std::make_pair("mobile", &CUserInfo::mobile), std::make_pair("phone", &CUserInfo::phone),
                              std::make_pair("email", &CUserInfo::email)}) {
        // A missing key leaves the field as the caller passed it, unlike the basics above.
        if (info.contains(QLatin1String(field.first))) {
            const QString text = Raw(info, field.first);
            // Deciphering comes first: cleaning could alter the enciphered text, and what must be
            // cleaned is the readable result.
            user.*field.second =
                ClientUtils::CleanOutsideText(encrypted ? ClientUtils::DecryptServerField(text) : text);
        }
    }
    const QString customAttr = Raw(info, "customAttr");
    // An empty text means no attributes and is no error. On a parse failure the basics and contact
    // fields are already written, so user is partly filled after false, while deptPositions has
    // not been touched.
    if (!customAttr.isEmpty() && !ReadCustomAttrs(customAttr, user.customAttrs)) {
        ZLOG_ERROR << "parser customAttrJsonObj error";
        SetReplyParseError(error);
        return false;
    }
    if (info.contains(QLatin1String("position"))) {
        user.position = Text(info, "position");
    }
    for (const QJsonValue& value : JsonArray(detail.value(QLatin1String("positions")))) {
        const QJsonObject entry = value.toObject();
        deptPositions.append(ReadPosition(gid, Int(entry, "deptId"), entry));
    }
    return true;
}
