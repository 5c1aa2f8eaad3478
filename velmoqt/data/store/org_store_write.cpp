/*
 * Stores departments, department memberships and users in the organisation's SQLite tables, and
 * keeps three lists only in memory. The database methods share one shape: a SearchWrite guard, a
 * transaction on m_db, one query rebound for each row, then _endTransaction or commit. They differ
 * on a failing row: SaveDepts, SaveUserDepts, SaveUsers and SaveUnknownUsers go on with the rest,
 * while SaveChildDepts, SaveChildUsers and UpdateDeptPositionList roll the whole change back. The
 * methods at the end touch no table and just fill members of the store.
 */
#include "org_store.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// SQLite accepts a single-quoted name as an identifier where only an identifier can stand, so the
// quoted words here are column names. A plain INSERT fails on a key conflict and leaves the stored
// row as it was, whereas the REPLACE below overwrites it.
const QString kInsertDept =
    QStringLiteral("INSERT INTO t_dept('deptId','deptName','sortId','parentId') VALUES(?, ?, ?, ?)");
const QString kReplaceDept =
    QStringLiteral("REPLACE INTO t_dept('deptId','deptName','sortId','parentId') VALUES(?, ?, ?, ?)");
const QString kReplaceDeptUser = QStringLiteral(
    "REPLACE INTO t_deptuser('gid','deptId','sortId', 'position', 'posWeight') VALUES(?, ?, ?, ?, ?)");
// Lists the same eight columns in the same order as the t_unknown_user statement below, which lets
// BindUser serve both. A column added or moved in one has to change in the other and in BindUser.
const QString kReplaceUser = QStringLiteral("REPLACE INTO t_user('gid', 'account', 'chsName', 'engName', "
                                            "'gender', 'mobile', 'phone','email') VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
const QString kReplaceUnknownUser =
    QStringLiteral("INSERT OR REPLACE INTO t_unknown_user('gid', 'account', 'chsName', 'engName', 'gender', "
                   "'mobile', 'phone','email') VALUES(?,?,?,?,?,?,?,?)");

// The text columns are NOT NULL, and a null text binds NULL: a field the server left out is
// stored as an empty text instead of failing the whole row.
QVariant NotNullText(const QString& text)
{
    return text.isNull() ? QVariant(kEmptyText) : QVariant(text);
}

// Gathers the ids a batch touches, for the SearchWrite guard. A gid that occurs twice in the batch
// appears once in the set.
std::set<qint64> Gids(const QVector<CUserInfo>& users)
{
    std::set<qint64> gids;
    for (const CUserInfo& user : users) {
        gids.insert(user.gid);
    }
    return gids;
}

// Placeholders are numbered from 0 in the order of the statement's column list, so these indexes
// must follow kInsertDept and kReplaceDept.
void BindDept(QSqlQuery& query, const CDeptInfo& dept)
{
    query.bindValue(0, dept.deptId);
    query.bindValue(1, NotNullText(dept.deptName));
    query.bindValue(2, dept.sortId);
    query.bindValue(3, dept.parentId);
}

// The gid is a separate parameter because SaveUserDepts writes the rows of one known user and
// passes that user's gid, while SaveChildUsers passes the one in each record.
void BindDeptUser(QSqlQuery& query, qint64 gid, const CDeptUser& membership)
{
    query.bindValue(0, gid);
    query.bindValue(1, membership.deptId);
    query.bindValue(2, membership.sortId);
    query.bindValue(3, NotNullText(membership.position));
    query.bindValue(4, membership.posWeight);
}

void BindUser(QSqlQuery& query, const CUserInfo& user)
{
    query.bindValue(0, user.gid);
    query.bindValue(1, NotNullText(user.account));
    query.bindValue(2, NotNullText(user.chsName));
    query.bindValue(3, NotNullText(user.engName));
    query.bindValue(4, user.gender);
    query.bindValue(5, NotNullText(user.mobile));
    query.bindValue(6, NotNullText(user.phone));
    query.bindValue(7, NotNullText(user.email));
}

// A failed row is neither logged nor counted; the rows after it still go in.
void WriteUnknownUser(QSqlQuery& query, const CUserInfo& user)
{
    query.prepare(kReplaceUnknownUser);
    BindUser(query, user);
    query.exec();
}

} // namespace

// Adds departments without deleting any first, so rows already in t_dept stay.
void COrgStore::SaveDepts(const QVector<CDeptInfo>& depts)
{
    // Declared before the transaction and the query, so it is destroyed after both are finished,
    // on the early returns as well. The guard therefore spans the whole write.
    const SearchWrite write(*this);
    if (!m_db.isValid()) {
        ZLOG_ERROR << "org db is no valid";
        return;
    }
    m_db.transaction();
    QSqlQuery query(m_db);
    for (const CDeptInfo& dept : depts) {
        query.prepare(kInsertDept);
        BindDept(query, dept);
        // SQLite undoes just the failing statement and leaves the transaction open. If the second
        // of three departments conflicts, the first and third are still written.
        if (!query.exec()) {
            ZLOG_ERROR << "save deptInfo to org.db failed,deptId:" << dept.deptName << " "
                       << query.lastError().text();
        }
    }
    _endTransaction();
}

// Replaces the direct children of one department. The rows are stored with the parentId in each
// record, not with the argument, so the caller has to pass departments that belong to this parent.
// An empty list just removes the existing children.
void COrgStore::SaveChildDepts(int32_t parentId, const QVector<CDeptInfo>& depts)
{
    const SearchWrite write(*this);
    if (!m_db.isValid()) {
        ZLOG_ERROR << "org db is no valid";
        return;
    }
    m_db.transaction();
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("delete from t_dept where parentId = ?"));
    query.bindValue(0, parentId);
    if (!query.exec()) {
        ZLOG_ERROR << "delete t_dept failed,deptId:" << parentId << " " << query.lastError().text();
    }
    query.prepare(kReplaceDept);
    for (const CDeptInfo& dept : depts) {
        BindDept(query, dept);
        if (!query.exec()) {
            ZLOG_ERROR << "save deptInfo to org.db failed,deptId:" << dept.deptName << " "
                       << query.lastError().text();
            // The delete above is in the same transaction, so this also brings back the old
            // children: the list is replaced whole or not at all.
            m_db.rollback();
            return;
        }
    }
    _endTransaction();
}

// Replaces the members of one department and returns true only after the commit. On false the
// earlier members are still stored, because the delete is rolled back along with the inserts.
bool COrgStore::SaveChildUsers(int32_t deptId, const QVector<CDeptUser>& users)
{
    const SearchWrite write(*this);
    m_db.transaction();
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("delete from t_deptuser where deptId = ?"));
    query.bindValue(0, deptId);
    if (!query.exec()) {
        ZLOG_ERROR << "delete user from dep failed:" << query.lastError().text();
        m_db.rollback();
        return false;
    }
    query.prepare(kReplaceDeptUser);
    for (const CDeptUser& membership : users) {
        BindDeptUser(query, membership.gid, membership);
        if (!query.exec()) {
            ZLOG_ERROR << query.lastError().text();
            m_db.rollback();
            return false;
        }
    }
    // A commit can fail while the transaction stays open, for example when the database is busy.
    // The rollback closes it so that the next write can begin its own.
    if (!m_db.commit()) {
        m_db.rollback();
        return false;
    }
    return true;
}

// Replaces the departments of one user, the counterpart of SaveChildUsers keyed by gid. Here a
// failing row is logged and skipped, so the user may end with fewer memberships than were passed
// in.
void COrgStore::SaveUserDepts(qint64 gid, const QVector<CDeptUser>& depts)
{
    const SearchWrite write(*this);
    m_db.transaction();
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("delete from t_deptuser where gid = ?"));
    query.bindValue(0, gid);
    if (!query.exec()) {
        // Without the delete, old memberships would mix with the new ones, so nothing is written.
        m_db.rollback();
        return;
    }
    for (const CDeptUser& membership : depts) {
        query.prepare(kReplaceDeptUser);
        BindDeptUser(query, gid, membership);
        if (!query.exec()) {
            ZLOG_ERROR << "save user dept error" << query.lastError().text();
        }
    }
    _endTransaction();
}

// Sorts each user into one of three outcomes and keeps the user cache in step: departed users go
// to t_unknown_user, deleted ones leave both tables and the cache, and the others go to t_user.
void COrgStore::SaveUsers(const QVector<CUserInfo>& users)
{
    const SearchWrite write(*this, Gids(users));
    if (!m_db.isValid()) {
        return;
    }
    m_db.transaction();
    QSqlQuery query(m_db);
    for (const CUserInfo& user : users) {
        // Tested before isDeleted, so a user with both marks is kept as departed and not erased.
        if (user.HasLeft()) {
            // Left the enterprise: kept among the departed users; a t_user row stays as it is.
            WriteUnknownUser(query, user);
            _cacheUser(user);
        } else if (user.isDeleted) {
            query.prepare(QStringLiteral("DELETE  FROM t_user where gid = ?"));
            query.bindValue(0, user.gid);
            if (!query.exec()) {
                ZLOG_ERROR << "delete id " << user.gid << " from t_user faild" << query.lastError().text();
            }
            // The user may have been stored as unknown or departed earlier, so both tables are
            // cleared. A DELETE that matches no row still succeeds.
            query.prepare(QStringLiteral("DELETE  FROM t_unknown_user where gid = ?"));
            query.bindValue(0, user.gid);
            if (!query.exec()) {
                ZLOG_ERROR << "delete id " << user.gid << " from t_unknown_user faild" << query.lastError().text();
            }
            _eraseCachedUser(user.gid);
        } else {
            query.prepare(kReplaceUser);
            BindUser(query, user);
            if (!query.exec()) {
                ZLOG_ERROR << "save user info error" << query.lastError().text();
            }
            _cacheUser(user);
        }
    }
    _endTransaction();
}

// Stores users in t_unknown_user only. Unlike SaveUsers it neither looks at the state of a user
// nor changes the user cache.
void COrgStore::SaveUnknownUsers(const QVector<CUserInfo>& users)
{
    const SearchWrite write(*this, Gids(users));
    if (!m_db.isValid()) {
        return;
    }
    m_db.transaction();
    QSqlQuery query(m_db);
    for (const CUserInfo& user : users) {
        WriteUnknownUser(query, user);
    }
    _endTransaction();
}

void COrgStore::UpdateDeptPositionList(const QVector<CUserDeptPosition>& positions)
{
    const SearchWrite write(*this);
    m_db.transaction();
    QSqlQuery query(m_db);
    // An UPDATE that matches no row is not an error, so a position for a membership that is not
    // stored is passed over without a log line. No membership is created here.
    query.prepare(QStringLiteral("UPDATE t_deptuser SET position=? WHERE gid = ? AND deptId=?"));
    for (const CUserDeptPosition& record : positions) {
        query.bindValue(0, NotNullText(record.position));
        query.bindValue(1, record.gid);
        // Compared as text with the integer column: SQLite converts it by the column's affinity.
        query.bindValue(2, record.deptId);
        if (!query.exec()) {
            ZLOG_ERROR << "update position info failed" << query.lastError().text();
            // One failing record drops the positions already updated in this call.
            m_db.rollback();
            return;
        }
    }
    _endTransaction();
}

void COrgStore::CacheRcaDepts(int32_t entId, const QVector<CDeptInfo>& depts)
{
    // Iterates by value on purpose: the copy gets the entId while the caller's list stays
    // unchanged. Departments are appended, so a second call with the same list stores them twice.
    for (CDeptInfo dept : depts) {
        dept.entId = entId;
        m_rcaDepts.append(dept);
    }
}

void COrgStore::CacheRcaUserDeptPositions(const QVector<CUserDeptPosition>& positions)
{
    m_rcaPositions += positions;
}

void COrgStore::SetRcaList(const QStringList& list)
{
    m_rcaList = list;
    // Tells a list that was set but is empty from one that was never set.
    m_rcaListSet = true;
}
