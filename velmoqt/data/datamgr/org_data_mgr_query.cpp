// Questions about users and departments: the local store first, the server for what it lacks,
// and every server answer saved so that the next question stays local.

#include "org_data_mgr.h"

#include "data/json_read.h"
#include "org_data_mgr_queue.h"

#include "org_service.h"
#include "search_match.h"
#include "session_id.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <exception>

namespace {

// Both gids are answered in GetUserInfoFromLocal without asking the store, so GetUserInfo never
// goes to the server for them. The list and map queries make no such exception.
constexpr qint64 kSystemGid = 1;
constexpr qint64 kRobotGid = 10000;

// Builds the record shown for a gid that got no usable answer. The name is translated on each
// call; whether the record is also stored is up to the caller.
CUserInfo Placeholder(qint64 gid)
{
    CUserInfo user;
    user.gid = gid;
    user.account = QStringLiteral("unknow");
    user.chsName = QCoreApplication::translate("COrgDataMgr", "Unknown");
    return user;
}

} // namespace

// Blocks until fn has run on the queue, which is why callers may capture their out-parameters by
// reference. A false result can mean that there is no store, that the queue refused the work, that
// fn threw or that fn itself answered false; the caller can't tell these apart.
bool COrgDataMgr::_local(std::function<bool(COrgStore&)> fn)
{
    // The closure holds a reference to the manager until the task is done, so the manager must
    // already be owned by a std::shared_ptr when any query is made.
    auto self = shared_from_this();
    return org_queue::Run<bool>(kMainQueue, [self, fn = std::move(fn)] {
        // The store is fetched when the task runs, not when it is posted, so a store that is gone
        // by then gives false.
        const auto store = self->GetOrgStore();
        return store ? fn(*store) : false;
    }, false);
}

// Returns before fn has run, so fn must own copies of whatever it writes; a reference to a
// caller's variable could dangle. The caller learns nothing of a failure, and without a store the
// write is dropped.
void COrgDataMgr::_save(std::function<void(COrgStore&)> fn)
{
    auto self = shared_from_this();
    org_queue::Post(kMainQueue, [self, fn = std::move(fn)] {
        if (const auto store = self->GetOrgStore()) {
            fn(*store);
        }
    });
}

// The server is asked only when the local lookup answers false. err is passed to that request
// alone, so after a local hit it still holds what the caller put there.
bool COrgDataMgr::GetUserInfo(qint64 gid, CUserInfo& user, ErrInfo& err)
{
    return GetUserInfoFromLocal(gid, user) || GetUserInfoWithDeptFromNet(gid, user, err);
}

bool COrgDataMgr::GetUserInfoFromLocal(qint64 gid, CUserInfo& user)
{
    // Only the gid is written here. The other fields keep what the caller passed in, so a reused
    // record would carry over its old name.
    if (gid == kRobotGid || gid == kSystemGid) {
        user.gid = gid;
        return true;
    }
    return _local([gid, &user](COrgStore& store) { return store.GetUserInfo(gid, user); });
}

// Goes straight to the server without looking in the store, so it also serves to refresh a user
// who is already stored. A failed request saves nothing.
bool COrgDataMgr::GetUserInfoWithDeptFromNet(qint64 gid, CUserInfo& user, ErrInfo& err)
{
    QVector<CDeptUser> memberships;
    if (!m_service->GetUserInfoWithDept(gid, user, memberships, err)) {
        return false;
    }
    // The save runs after this method may have returned, when the caller's user may have changed
    // or be gone, so the task gets its own copy.
    const CUserInfo saved = user;
    _save([saved, memberships](COrgStore& store) {
        // The user and the memberships are written in one task, so a query queued after it sees
        // both.
        store.SaveUsers({saved});
        store.SaveUserDepts(saved.gid, memberships);
    });
    return true;
}

bool COrgDataMgr::GetUserInfoByAccount(const QString& account, CUserInfo& user)
{
    return _local([account, &user](COrgStore& store) { return store.GetUserInfoByAccount(account, user); });
}

// Asks the server only for the gids the store lacks. With gids 5, 6 and 7 and local records for 5
// and 7, missing holds 6 alone. The records are added to users and then counted, so users should
// come in empty: entries already in it would count as found. When the local read fails, the server
// is not asked.
bool COrgDataMgr::GetUserInfoList(const std::set<qint64>& gids, QVector<CUserInfo>& users)
{
    if (gids.empty()) {
        return true;
    }
    if (!GetUserInfoListFromLocal(gids, users)) {
        ZLOG_ERROR << "get user info list from local fail.";
        return false;
    }
    // gids is a set and so has no duplicates, which lets a plain count stand in for comparing the
    // gids one by one.
    if (static_cast<size_t>(users.size()) >= gids.size()) {
        return true;
    }
    QSet<qint64> found;
    for (const CUserInfo& user : users) {
        found.insert(user.gid);
    }
    std::set<qint64> missing;
    for (qint64 gid : gids) {
        if (!found.contains(gid)) {
            missing.insert(gid);
        }
    }
    QVector<CUserInfo> fetched;
    const bool result = GetUserInfoListFromNet(missing, fetched);
    // After a failed request fetched is empty, because GetUserInfoListFromNet adds to its output
    // only once its requests are through. The local records stay in users even when the result is
    // false.
    users += fetched;
    return result;
}

bool COrgDataMgr::GetUserInfoListFromLocal(const std::set<qint64>& gids, QVector<CUserInfo>& users)
{
    return _local([&gids, &users](COrgStore& store) { return store.GetUserInfoList(gids, users); });
}

// The requests run on the caller's thread, not on the organisation queue, so that local queries
// are not held up by the network; the answers are saved on the queue.
bool COrgDataMgr::GetUserInfoListFromNet(const std::set<qint64>& gids, QVector<CUserInfo>& users)
{
    // The two kinds of gid need different server calls. A gid for which GetBuinFromGid gives 1 or
    // more goes to rcaGids, every other one to ownGids.
    std::set<qint64> rcaGids;
    std::set<qint64> ownGids;
    for (qint64 gid : gids) {
        (ClientUtils::GetBuinFromGid(gid) >= 1 ? rcaGids : ownGids).insert(gid);
    }
    // Each gid ends in one of four ways, and they differ in what is stored. Suppose the rca
    // request fails for two gids while the other request finds three users and reports one absent:
    // users grows by six records, of which four are saved, the three found and the placeholder for
    // the absent one.
    QVector<CUserInfo> found;
    QVector<CUserInfo> deleted;
    std::vector<qint64> absent;
    // Shown as unknown this time but never stored: a stored placeholder would hide the colleague for good.
    std::vector<qint64> unanswered;
    if (!rcaGids.empty()) {
        ErrInfo err;
        // The rca answer is collected in lists of its own and merged only on success, so nothing
        // from a failed request can get into the shared lists. The request for ownGids can write
        // to them directly, because its failure leaves the method.
        QVector<CUserInfo> rcaFound;
        QVector<CUserInfo> rcaDeleted;
        std::vector<qint64> rcaAbsent;
        if (m_service->GetRcaUserInfoList(rcaGids, rcaFound, rcaDeleted, rcaAbsent, err)) {
            found += rcaFound;
            deleted += rcaDeleted;
            absent.insert(absent.end(), rcaAbsent.begin(), rcaAbsent.end());
        } else {
            // A failed rca request does not fail the whole call: its gids are shown with
            // placeholders and the other gids are still asked for.
            unanswered.assign(rcaGids.begin(), rcaGids.end());
            ZLOG_ERROR << "get rca user info list from net failed, set the user name to unknown"
                       << " errorCode:" << err.code << " errorMessage:" << err.message;
        }
    }
    if (!ownGids.empty()) {
        ErrInfo err;
        if (!m_service->GetUserInfoList(ownGids, found, deleted, absent, err)) {
            ZLOG_INFO << "Get UserInfoList from net failed"
                      << " errorCode:" << err.code << " errorMessage:" << err.message;
            // Nothing has been saved or added to users up to here, so a failure leaves both as
            // they were.
            return false;
        }
    }
    if (!found.isEmpty()) {
        _save([found](COrgStore& store) { store.SaveUsers(found); });
        users += found;
    }
    if (!deleted.isEmpty()) {
        // Deleted users are shown with the record the server gave, but stored through
        // SaveUnknownUsers like the absent ones, not through SaveUsers.
        users += deleted;
        _save([deleted](COrgStore& store) { store.SaveUnknownUsers(deleted); });
    }
    if (!absent.empty()) {
        QVector<CUserInfo> placeholders;
        for (qint64 gid : absent) {
            placeholders.append(Placeholder(gid));
        }
        users += placeholders;
        _save([placeholders](COrgStore& store) { store.SaveUnknownUsers(placeholders); });
    }
    // The records come out grouped as found, deleted, absent and unanswered, not in the order of
    // gids, so callers must match them by gid.
    for (qint64 gid : unanswered) {
        users.append(Placeholder(gid));
    }
    return true;
}

bool COrgDataMgr::GetUserInfoMap(const std::set<qint64>& gids, QMap<qint64, CUserInfo>& users)
{
    return _local([&gids, &users](COrgStore& store) { return store.GetUserInfoMap(gids, users); });
}

bool COrgDataMgr::GetUserInfoMapFromNet(const std::set<qint64>& gids, QMap<qint64, CUserInfo>& users)
{
    QVector<CUserInfo> list;
    const bool result = GetUserInfoListFromNet(gids, list);
    if (list.isEmpty()) {
        return true;
    }
    // A record replaces an entry the caller's map already holds for the same gid.
    for (const CUserInfo& user : list) {
        users.insert(user.gid, user);
    }
    return result;
}

// Collects the user ids mentioned in the messages and files of json, looks them up in the store
// and puts the result back into json under "users". The answer is true even when the store could
// not be read; "users" is then an empty object.
bool COrgDataMgr::GetUserInfoByGids(QJsonObject& json)
{
    // Ids come from message and session texts: only decimal gids reach the store, read whole.
    QSet<QString> ids;
    const auto addId = [&ids](const QString& text) {
        if (!text.isEmpty() && ClientUtils::IsDigits(text)) {
            ids.insert(text);
        }
    };
    // Going through QVariant accepts a sender sent as a number or as decimal text. Both end as the
    // same string, so 42 and "42" take one place in the set.
    const auto addSender = [&addId](const QJsonValue& sender) {
        addId(QString::number(sender.toVariant().toLongLong()));
    };
    for (const QJsonValue& msg : JsonArray(json.value(QLatin1String("msgs")))) {
        const QJsonObject object = msg.toObject();
        if (object.value(QLatin1String("type")).toVariant().toInt() == 0) {
            // For type 0 the first two parts of the session id are taken as user ids: "12-34-5"
            // gives 12 and 34. A message without a type also reads as 0 and is handled the same
            // way.
            const QStringList parts = object.value(QLatin1String("sessionId")).toString().split(QLatin1Char('-'));
            for (int i = 0; i < qMin(2, parts.size()); ++i) {
                addId(parts.at(i));
            }
        }
        for (const QJsonValue& item : JsonArray(object.value(QLatin1String("lists")))) {
            addSender(item.toObject().value(QLatin1String("sender")));
        }
    }
    for (const QJsonValue& file : JsonArray(json.value(QLatin1String("files")))) {
        addSender(file.toObject().value(QLatin1String("sender")));
    }
    QJsonObject users;
    _local([&ids, &users](COrgStore& store) {
        // The store is asked twice, the second time with true and only for the ids the first
        // answer lacks. With ids 5, 6 and 7 and a first answer for 5 and 7, rest holds 6. Text
        // that does not parse gives an empty object, which sends every id to the second question.
        users = QJsonDocument::fromJson(store.GetUserInfoByGids(ids, false).toUtf8()).object();
        if (users.size() < ids.size()) {
            QSet<QString> rest;
            for (const QString& id : ids) {
                if (!users.contains(id)) {
                    rest.insert(id);
                }
            }
            const QJsonObject unknown = QJsonDocument::fromJson(store.GetUserInfoByGids(rest, true).toUtf8()).object();
            for (auto it = unknown.begin(); it != unknown.end(); ++it) {
                users.insert(it.key(), it.value());
            }
        }
        return true;
    });
    json.insert(QStringLiteral("users"), users);
    return true;
}

bool COrgDataMgr::GetChildDeptsFromLocal(int32_t deptId, QVector<CDeptInfo>& depts)
{
    const bool ok = _local([deptId, &depts](COrgStore& store) { return store.GetDeptChildDepts(deptId, depts); });
    if (!ok) {
        ZLOG_ERROR << "GetDeptChildDepts from local fail.";
    }
    return ok;
}

// source picks where the answer comes from: 0 is the store, 1 the server, and any other value
// gives false with both lists emptied. memberCount is handed to the server request only, so a
// local answer leaves it unchanged.
bool COrgDataMgr::GetChildUserAndDepts(int32_t deptId, int32_t orgId, int32_t& memberCount,
                                       QVector<CDeptInfo>& depts, QVector<CUserInfo>& users, int32_t source)
{
    depts.clear();
    users.clear();
    if (source == 1) {
        return GetChildUserAndDeptsFromNet(deptId, orgId, memberCount, depts, users);
    }
    if (source != 0) {
        return false;
    }
    return _local([deptId, &depts, &users](COrgStore& store) {
        store.GetDeptChildDepts(deptId, depts);
        return store.GetDeptChildUsers(deptId, users);
    });
}

// Asks the server at most once per department within kExpandThrottleMs. A throttled call returns
// true with the lists untouched, so true with empty lists does not prove that the department is
// empty.
bool COrgDataMgr::GetChildUserAndDeptsFromNet(int32_t deptId, int32_t orgId, int32_t& memberCount,
                                              QVector<CDeptInfo>& depts, QVector<CUserInfo>& users)
{
    {
        // The lookup and the new time are one step under the lock, so of two threads opening the
        // same department only one sends the request. The lock is released before the network is
        // used.
        std::lock_guard<std::mutex> lock(m_expandMutex);
        const qint64 now = m_clock();
        const auto it = m_expandTimes.find(deptId);
        if (it != m_expandTimes.end() && (now - it->second < 0 || now - it->second < kExpandThrottleMs)) {
            return true;
        }
        // Noted before the request goes out, so that a second call made while the first still
        // waits is held back too.
        m_expandTimes[deptId] = now;
    }
    QVector<CDeptUser> memberships;
    ErrInfo err;
    if (!m_service->GetChildUserAndDepts(deptId, orgId, memberCount, depts, users, memberships, err)) {
        ZLOG_ERROR << "get child user and depts from net failed";
        return false;
    }
    _save([deptId, depts, users, memberships](COrgStore& store) {
        store.SaveChildDepts(deptId, depts);
        store.SaveUsers(users);
        store.SaveChildUsers(deptId, memberships);
    });
    return true;
}

// Returns true whatever the store answered, so an empty list may also mean that nothing could be
// read. GetDeptAllUserList, GetUserDeptIdList and GetUserDeptFullPath do the same.
bool COrgDataMgr::GetDeptChildUsers(int32_t deptId, QVector<CUserInfo>& users)
{
    _local([deptId, &users](COrgStore& store) { return store.GetDeptChildUsers(deptId, users); });
    return true;
}

bool COrgDataMgr::GetDeptAllUserList(int32_t deptId, QVector<CUserInfo>& users)
{
    _local([deptId, &users](COrgStore& store) { return store.GetDeptAllUserInfoList(deptId, users); });
    return true;
}

// Here the store's own answer is passed on, so false does tell the caller that the read failed.
bool COrgDataMgr::GetDeptAllUserGidList(int32_t deptId, std::set<qint64>& gids)
{
    return _local([deptId, &gids](COrgStore& store) { return store.GetDeptAllUserGids(deptId, gids); });
}

// Fills depts from the store and asks the server for the ids still absent: for 3, 4 and 9 with 3
// and 9 stored, missing holds 4. Completeness is judged by count, so depts should come in empty.
// err is written only by the server request.
bool COrgDataMgr::GetDeptInfoList(const QVector<int32_t>& deptIds, QVector<CDeptInfo>& depts, ErrInfo& err)
{
    const bool local = _local([&deptIds, &depts](COrgStore& store) { return store.GetDeptInfoList(deptIds, depts); });
    if (depts.size() == deptIds.size()) {
        return local;
    }
    QSet<int32_t> have;
    for (const CDeptInfo& dept : depts) {
        have.insert(dept.deptId);
    }
    QVector<int> missing;
    for (int32_t id : deptIds) {
        if (!have.contains(id)) {
            missing.append(id);
        }
    }
    QVector<CDeptInfo> fetched;
    const bool fromNet = m_service->GetDeptInfoList(missing, fetched, err);
    if (!fromNet || fetched.isEmpty()) {
        ZLOG_ERROR << "get dept info list from net failed" << (missing.isEmpty() ? 0 : missing.first());
    }
    _save([fetched](COrgStore& store) { store.SaveDepts(fetched); });
    depts += fetched;
    return fromNet;
}

bool COrgDataMgr::GetUsersDeptIdList(const std::vector<qint64>& gids, std::map<qint64, std::vector<int32_t>>& deptIds)
{
    return _local([&gids, &deptIds](COrgStore& store) { return store.GetUsersDeptIdList(gids, deptIds); });
}

bool COrgDataMgr::GetUserDeptIdList(qint64 gid, std::vector<int32_t>& deptIds)
{
    _local([gid, &deptIds](COrgStore& store) { return store.GetUserDeptIdList(gid, deptIds); });
    return true;
}

bool COrgDataMgr::GetUserDeptFullPath(qint64 gid, std::vector<QList<int32_t>>& idLists)
{
    _local([gid, &idLists](COrgStore& store) { return store.GetUserFullDeptIdList(gid, idLists); });
    return true;
}

bool COrgDataMgr::GetUserFullDeptPosition(qint64 gid, QVector<CUserDeptPosition>& positions)
{
    return _local([gid, &positions](COrgStore& store) { return store.GetUserFullDeptPosition(gid, positions); });
}

// Hands back a future instead of waiting, so the closure takes over gids and fills a result of its
// own. Without a store the result is empty. The future must not be waited for on the organisation
// queue, which has to run the task.
std::future<COrgDataMgr::UserDeptPositions> COrgDataMgr::GetUsersFullDeptPositionAsync(std::vector<qint64> gids)
{
    auto self = shared_from_this();
    try {
        return GetNamedThreadPool(QString::fromLatin1(kMainQueue))->enqueue([self, gids = std::move(gids)] {
            UserDeptPositions positions;
            if (const auto store = self->GetOrgStore()) {
                store->GetUsersFullDeptPosition(gids, positions);
            }
            return positions;
        });
    } catch (const std::exception& e) {
        ZLOG_ERROR << "departments of the users not read: " << e.what();
    }
    // When the task could not be queued, the caller gets a future that is already filled with an
    // empty result, so its get() returns at once.
    std::promise<UserDeptPositions> none;
    none.set_value({});
    return none.get_future();
}

bool COrgDataMgr::GetRcaListFromNet(std::list<ClientUtils::RcaInfo>& list, ErrInfo& err)
{
    if (!m_service->GetRcaList(list, err)) {
        ZLOG_ERROR << "Get rcaList from net fail" << "errCode:" << err.code;
        return false;
    }
    ClientUtils::SetRcaEntList(QList<ClientUtils::RcaInfo>(list.begin(), list.end()));
    QStringList ids;
    for (const ClientUtils::RcaInfo& info : list) {
        ids.append(QString::number(info.entId));
    }
    // Waits for the store, unlike the saves elsewhere, so that the store has been given the list
    // before the caller goes on. The return value depends on the server's answer alone.
    _local([ids](COrgStore& store) {
        store.SetRcaList(ids);
        return true;
    });
    return true;
}

bool COrgDataMgr::GetChildRcaUserAndDeptsFromNet(int32_t entId, int32_t deptId, QVector<CDeptInfo>& depts,
                                                 QVector<CUserInfo>& users, QVector<CDeptUser>& memberships,
                                                 ErrInfo& err)
{
    const bool result = m_service->GetChildRcaUserAndDepts(entId, deptId, depts, users, memberships, err);
    _save([entId, depts, users, memberships](COrgStore& store) {
        // The departments are cached before the loop, because the loop reads each membership's
        // department back from the store to get its name.
        store.CacheRcaDepts(entId, depts);
        if (!memberships.isEmpty()) {
            QVector<CUserDeptPosition> positions;
            for (const CDeptUser& membership : memberships) {
                const CDeptInfo dept = store.GetRcaDeptInfo(entId, membership.deptId);
                // A membership carries only the department's number, so it is combined with the
                // name and entId into a position that can be shown without another lookup.
                CUserDeptPosition position;
                position.gid = membership.gid;
                position.entId = entId;
                position.deptId = QString::number(membership.deptId);
                position.deptName = dept.deptName;
                position.position = membership.position;
                position.posWeight = membership.posWeight;
                positions.append(position);
            }
            store.CacheRcaUserDeptPositions(positions);
        }
        store.SaveUsers(users);
    });
    return result;
}
