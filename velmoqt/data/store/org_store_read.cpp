/*
 * Answers the organisation store's reads of departments, users and memberships from its SQLite
 * file. Whole-subtree questions first gather department ids with _collectChildDeptIds and then ask
 * for the users of those ids. Lookups of user records go to m_userCache first, and what they then
 * read from the file is put into that cache for the next caller. Found records are added to the
 * caller's containers, and several list reads log a failed statement and still return true, so
 * there the return value doesn't tell a failure from an empty answer.
 */
#include "org_store.h"
#include "org_store_ids.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <vector>

namespace {

// Ends in "where ", so each user of it appends its own condition. That condition must hold a.gid =
// b.gid, or every user would be paired with every membership.
const QString kDeptMemberColumns = QStringLiteral(
    "select a.gid, a.account, a.chsName, a.engName, a.gender, a.mobile, a.phone, a.email, b.sortId, b.position "
    "from t_user as a, t_deptuser as b where ");
// Ends after the alias a and a space, ready for a where clause. The columns match
// kDeptMemberColumns without the two membership ones.
const QString kUserColumns =
    QStringLiteral("select a.gid, a.account, a.chsName, a.engName, a.gender, a.mobile, a.phone, a.email from t_user as a ");

using org_store_ids::InList;
// Caps both the bound marks in GetUserInfoByGids and the written-out id lists in GetUserInfoList.
constexpr int kMaxBoundIds = org_store_ids::kMaxPerStatement;

// A JSON string literal, as SQLite's json_object writes it.
QString JsonString(const QString& text)
{
    // The text goes through a one-element array, which QJsonDocument can hold, and the brackets
    // are cut off again: a"b becomes ["a\"b"] and then "a\"b", with its quotes and escapes kept.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

// Direct children only. Departments with an empty or null name are left out, as a comparison with
// null isn't true in SQL.
bool COrgStore::GetDeptChildDepts(int32_t parentId, QVector<CDeptInfo>& depts)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("select * from t_dept where parentId = ? and deptName <> '' order by sortId asc"));
    query.bindValue(0, parentId);
    if (!query.exec()) {
        ZLOG_ERROR << "select * from t_dept where parentId:" << parentId << " " << query.lastError().text();
        return true;
    }
    _appendRows(query, depts, _readDeptRow);
    return true;
}

// Lists the members of this one department, not of those below it. Equal sortId values are ordered
// by account.
bool COrgStore::GetDeptChildUsers(int32_t deptId, QVector<CUserInfo>& users)
{
    QSqlQuery query(m_db);
    query.prepare(kDeptMemberColumns
                  + QStringLiteral("b.deptId = ? and a.gid = b.gid order by b.sortId desc, a.account asc"));
    query.bindValue(0, deptId);
    if (!query.exec()) {
        ZLOG_ERROR << query.lastError().text();
        return true;
    }
    _appendRows(query, users, _readDeptMemberRow);
    return true;
}

// The prepared statement runs once per id, so the result follows the order of deptIds. An id
// without a row adds nothing, and a failed one is skipped while the rest are still read.
bool COrgStore::GetDeptInfoList(const QVector<int32_t>& deptIds, QVector<CDeptInfo>& depts)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("select * from t_dept where deptId = ?"));
    for (const int32_t deptId : deptIds) {
        query.bindValue(0, deptId);
        if (!query.exec()) {
            ZLOG_ERROR << "select * from t_dept by deptId failed" << query.lastError().text();
            continue;
        }
        _appendRows(query, depts, _readDeptRow);
    }
    return true;
}

// Searches the departments held in memory, without a statement. Both ids must match; otherwise the
// caller gets a default record whose deptId and entId are 0.
CDeptInfo COrgStore::GetRcaDeptInfo(int32_t entId, int32_t deptId) const
{
    for (const CDeptInfo& dept : m_rcaDepts) {
        if (dept.entId == entId && dept.deptId == deptId) {
            return dept;
        }
    }
    return CDeptInfo();
}

// Adds the departments below deptId, but not deptId itself unless a cycle leads back to it.
// deptIds should come in empty, since an id already in it is not walked. The result only tells
// whether the first statement ran; a later failure leaves out that department's branch.
bool COrgStore::_collectChildDeptIds(int32_t deptId, std::set<int32_t>& deptIds)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("select deptId from t_dept where parentId = ?"));
    // Walked with a list of pending departments rather than recursion: a deep tree cannot
    // exhaust the stack, and a department already collected is not walked again.
    std::vector<int32_t> pending{deptId};
    bool firstRan = true;
    bool first = true;
    while (!pending.empty()) {
        const int32_t parent = pending.back();
        pending.pop_back();
        query.bindValue(0, parent);
        const bool ran = query.exec();
        if (first) {
            firstRan = ran;
            first = false;
        }
        if (!ran) {
            continue;
        }
        while (query.next()) {
            const int32_t child = query.value(0).toInt();
            // An id is queued only when newly inserted, which is what ends the loop on a cycle.
            // With 1 > 2 > 3 > 1 the walk from 1 collects 2, 3 and 1, asks for the children of 1
            // once more, finds 2 already there and stops.
            if (deptIds.insert(child).second) {
                pending.push_back(child);
            } else {
                ZLOG_ERROR << "department cycle in t_dept: " << child << " is below itself";
            }
        }
    }
    return firstRan;
}

std::set<int32_t> COrgStore::_subtreeDeptIds(int32_t deptId)
{
    // -1 is how the path code shows department 0, so it is turned back into 0 here. Nothing is
    // walked below it, because top departments have parentId 0 and the walk would gather the whole
    // tree.
    if (deptId == -1) {
        return {0};
    }
    std::set<int32_t> deptIds;
    _collectChildDeptIds(deptId, deptIds);
    deptIds.insert(deptId);
    return deptIds;
}

// The join with t_user drops memberships whose user has no row there.
bool COrgStore::_collectDeptUserGids(int32_t deptId, std::set<qint64>& gids)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("select a.gid from t_user as a,t_deptuser as b where b.deptId = ? and a.gid = "
                                 "b.gid order by b.sortId desc, a.account asc"));
    query.bindValue(0, deptId);
    if (!query.exec()) {
        return false;
    }
    while (query.next()) {
        gids.insert(query.value(0).toLongLong());
    }
    return true;
}

// Runs one statement per department of the subtree. A user in several of them is counted once, as
// gids is a set, and a department whose statement fails is passed over.
bool COrgStore::GetDeptAllUserGids(int32_t deptId, std::set<qint64>& gids)
{
    for (const int32_t id : _subtreeDeptIds(deptId)) {
        _collectDeptUserGids(id, gids);
    }
    return true;
}

// Asks for all departments in one statement, with the ids written into its text, so the limit on
// bound parameters doesn't apply. A user in two of the departments comes back twice, each time
// with that membership's sortId and position.
bool COrgStore::_getDeptChildUsers(const std::set<int32_t>& deptIds, QVector<CUserInfo>& users)
{
    QSqlQuery query(m_db);
    query.prepare(kDeptMemberColumns + QStringLiteral("b.deptId in (%1) and a.gid = b.gid order by b.sortId desc, "
                                                      "a.account asc;")
                                           .arg(InList(deptIds)));
    if (!query.exec()) {
        ZLOG_ERROR << "_getDeptChildUsers setDeptId list failed:" << query.lastError().text();
        return false;
    }
    _appendRows(query, users, _readDeptMemberRow);
    return true;
}

bool COrgStore::GetDeptAllUserInfoList(int32_t deptId, QVector<CUserInfo>& users)
{
    _getDeptChildUsers(_subtreeDeptIds(deptId), users);
    return true;
}

// Looks in t_user only. When no row is found, user is left untouched and nothing is cached.
bool COrgStore::_getUser(qint64 gid, CUserInfo& user)
{
    if (!m_db.isValid()) {
        ZLOG_ERROR << "m_db isValid ";
        return false;
    }
    QSqlQuery query(m_db);
    query.prepare(kUserColumns + QStringLiteral("where gid = ?;"));
    query.bindValue(0, gid);
    if (!query.exec()) {
        return false;
    }
    const Row row(query);
    bool found = false;
    while (query.next()) {
        _readUserRow(row, user);
        _cacheUser(user);
        found = true;
    }
    return found;
}

bool COrgStore::_getUserByAccount(const QString& account, CUserInfo& user)
{
    if (!m_db.isValid()) {
        ZLOG_ERROR << "m_db isValid ";
        return false;
    }
    QSqlQuery query(m_db);
    query.prepare(kUserColumns + QStringLiteral("where a.account = ? limit 1"));
    query.bindValue(0, account);
    if (!query.exec() || !query.next()) {
        return false;
    }
    _readUserRow(Row(query), user);
    _cacheUser(user);
    return true;
}

// The cache is keyed by gid, so an account needs a scan of all entries, compared exactly and with
// case. The cache can also hold users from t_unknown_user, while the read that follows a miss asks
// t_user only.
bool COrgStore::GetUserInfoByAccount(const QString& account, CUserInfo& user)
{
    for (const auto& entry : m_userCache) {
        if (entry.second.account == account) {
            user = entry.second;
            return true;
        }
    }
    return _getUserByAccount(account, user);
}

// Tries the cache, then t_user, then t_unknown_user, so a user present in both tables is answered
// from t_user.
bool COrgStore::GetUserInfo(qint64 gid, CUserInfo& user)
{
    if (_findCachedUser(gid, user)) {
        return true;
    }
    if (_getUser(gid, user)) {
        return true;
    }
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral(
        "select gid, account, chsName, engName, gender, mobile, phone, email from t_unknown_user where gid = ?;"));
    query.bindValue(0, gid);
    if (!query.exec() || !query.next()) {
        // Found nowhere: the caller's record stays as it is and nothing enters the cache, so
        // that a later read still looks in the file.
        return false;
    }
    _readUnknownUserRow(Row(query), user);
    _cacheUser(user);
    return true;
}

bool COrgStore::GetUserInfoList(const std::set<qint64>& gids, QVector<CUserInfo>& users)
{
    // The users not cached yet are read a batch per statement (a statement per user costs more
    // than the reading when a search names thousands), then all are answered from the cache.
    std::vector<qint64> uncached;
    for (const qint64 gid : gids) {
        if (m_userCache.count(gid) == 0) {
            uncached.push_back(gid);
        }
    }
    if (m_db.isValid()) {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        // With 1200 uncached users the batches are 0 to 500, 500 to 1000 and 1000 to 1200; the min
        // keeps the last end inside the vector.
        for (size_t at = 0; at < uncached.size(); at += kMaxBoundIds) {
            const std::vector<qint64> batch(uncached.begin() + long(at),
                                            uncached.begin() + long(std::min(uncached.size(), at + kMaxBoundIds)));
            if (!query.exec(kUserColumns + QStringLiteral("where gid in (%1)").arg(InList(batch)))) {
                // The users of a failed batch are missing from the answer, but the other batches
                // still count.
                continue;
            }
            const Row row(query);
            while (query.next()) {
                CUserInfo user;
                _readUserRow(row, user);
                _cacheUser(user);
            }
        }
    }
    // Answers in ascending gid order, whatever was cached before. A gid that is neither cached nor
    // in t_user is left out.
    for (const qint64 gid : gids) {
        CUserInfo user;
        if (_findCachedUser(gid, user)) {
            users.append(user);
        }
    }
    return true;
}

bool COrgStore::GetUserInfoMap(const std::set<qint64>& gids, QMap<qint64, CUserInfo>& users)
{
    QVector<CUserInfo> found;
    GetUserInfoList(gids, found);
    for (const CUserInfo& user : found) {
        users.insert(user.gid, user);
    }
    return true;
}

// Returns one JSON object keyed by gid, such as {"42":{"name":"Li","account":"li","gender":1}}. An
// empty string means failure, whereas "{}" means that no gid had a row. One malformed gid refuses
// the whole request.
QString COrgStore::GetUserInfoByGids(const QSet<QString>& gids, bool unknownTable)
{
    // The gids come from web pages: each must be a decimal integer, and they are bound as numbers.
    std::set<qint64> ids;
    for (const QString& text : gids) {
        bool ok = false;
        const qint64 gid = text.trimmed().toLongLong(&ok);
        if (!ok) {
            ZLOG_ERROR << " GetUserInfoByGids failed:" << "a gid is not a number";
            return QString();
        }
        ids.insert(gid);
    }

    // A table name can't be a bound parameter, so it is picked from two fixed names.
    const QString table = unknownTable ? QStringLiteral("t_unknown_user") : QStringLiteral("t_user");
    QString json = QStringLiteral("{");
    bool firstMember = true;
    std::vector<qint64> chunk;
    // Adds one chunk's rows to the shared json text. firstMember lives outside so that the comma
    // between the last row of one chunk and the first of the next is written.
    auto runChunk = [&]() -> bool {
        QStringList marks;
        for (size_t i = 0; i < chunk.size(); ++i) {
            marks.append(QStringLiteral("?"));
        }
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("SELECT gid, chsName, account, gender FROM %1 WHERE gid IN (%2) ORDER BY gid")
                          .arg(table, marks.join(QLatin1Char(','))));
        for (size_t i = 0; i < chunk.size(); ++i) {
            query.bindValue(int(i), chunk[i]);
        }
        if (!query.exec()) {
            ZLOG_ERROR << " GetUserInfoByGids failed:" << query.lastError().text();
            ZLOG_DEBUG << " GetUserInfoByGids error type: " << int(query.lastError().type());
            return false;
        }
        const Row row(query);
        while (query.next()) {
            if (!firstMember) {
                json += QLatin1Char(',');
            }
            firstMember = false;
            // All four values go into a single arg call, which replaces in one pass. With chained
            // calls, a name containing "%3" would be taken for a placeholder.
            json += QStringLiteral("\"%1\":{\"name\":%2,\"account\":%3,\"gender\":%4}")
                        .arg(QString::number(row.Int64("gid")), JsonString(row.Text("chsName")),
                             JsonString(row.Raw("account")), QString::number(row.Int64("gender")));
        }
        chunk.clear();
        return true;
    };
    for (const qint64 gid : ids) {
        chunk.push_back(gid);
        // 1200 ids run as 500 and 500 here and 200 after the loop. As ids is sorted and each chunk
        // is ordered by gid, the members ascend across chunks too.
        if (int(chunk.size()) == kMaxBoundIds && !runChunk()) {
            return QString();
        }
    }
    if (!chunk.empty() && !runChunk()) {
        return QString();
    }
    if (!m_db.isOpen()) {
        // No statement ran for an empty set; a closed store still answers as a failure.
        ZLOG_ERROR << " GetUserInfoByGids failed:" << "the database is not open";
        return QString();
    }
    return json + QLatin1Char('}');
}

bool COrgStore::GetUsersDeptIdList(const std::vector<qint64>& gids, std::map<qint64, std::vector<int32_t>>& deptIds)
{
    // One read transaction and one prepared statement for all: per-statement locking costs more
    // than the statement.
    const bool inTransaction = m_db.transaction();
    bool all = true;
    {
        // The query lives in a block of its own so that it is gone before the transaction ends; a
        // statement still active could hold the read lock beyond that.
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("select deptId from t_deptuser where gid = ?"));
        for (const qint64 gid : gids) {
            query.bindValue(0, gid);
            if (!query.exec()) {
                all = false;
                continue;
            }
            // Creates the entry even for a user without memberships, who thus gets an empty list,
            // while a failed read creates none.
            std::vector<int32_t>& ids = deptIds[gid];
            while (query.next()) {
                ids.push_back(query.value(0).toInt());
            }
        }
    }
    // transaction() fails when one is already open on the connection. The reads then run inside
    // that one, and it is left for its owner to end.
    if (inTransaction) {
        _endTransaction();
    }
    return all;
}

// A user without memberships gives true and adds nothing; false means that the statement failed.
bool COrgStore::GetUserDeptIdList(qint64 gid, std::vector<int32_t>& deptIds)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("select deptId from t_deptuser where gid = ?"));
    query.bindValue(0, gid);
    if (!query.exec()) {
        return false;
    }
    while (query.next()) {
        deptIds.push_back(query.value(0).toInt());
    }
    return true;
}
