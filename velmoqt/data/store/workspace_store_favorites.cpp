/*
 * Keeps the favorite departments, sessions, group sessions and users, the online-notify users and
 * the users' sign texts in tables of the database m_db. Single edits run one bound statement and,
 * except for departments, then write the list's new version. Whole-list updates turn the ids into
 * distinct QVariants and hand them with a FavoriteListTable to _replaceList, which clears, refills
 * and sets the version in one transaction. Those lists have their versions in separate columns of
 * t_favoriteVersion, which GetFavoriteVersion reads by column name; sign texts carry a version in
 * each row instead.
 */
#include "workspace_store.h"

#include "client_utils/outside_text.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

// One replaceable list: its table, statements and log texts.
struct FavoriteListTable {
    // Goes to _clearTableByName and into log texts; SQL cannot bind a table name as a parameter,
    // so it is a constant here.
    const char* table;
    // Must hold exactly one placeholder, because _replaceList binds one id per execution.
    const char* insert;
    // Has no WHERE clause: it sets the column in every row of t_favoriteVersion and creates none,
    // so a row must already exist for the version to be kept.
    const char* setVersion;
    const char* clearFailure;
    const char* insertFailure;
    const char* versionFailure;
};

namespace {

const FavoriteListTable kDeptTable = {
    "t_favoriteDept", "INSERT INTO t_favoriteDept('deptId') VALUES(?)",
    "UPDATE t_favoriteVersion SET 'favoriteDeptVer' = ?", "delete t_favoriteDept faild",
    "INSERT INTO t_favoriteDept failed", "update favoriteDeptVer failed"};
const FavoriteListTable kSessionTable = {
    "t_favoriteSession", "INSERT INTO t_favoriteSession('sessionId') VALUES(?)",
    "UPDATE t_favoriteVersion SET 'favoriteSessionVer' = ?", "clear t_favoriteSession failed",
    "INSERT INTO t_favoriteSession failed", "update favoriteSessionVer failed"};
// Holds sessionId values like kSessionTable, but in its own table and version column, so replacing
// one list leaves the other alone.
const FavoriteListTable kGroupSessionTable = {
    "t_favoriteGroupSession", "INSERT INTO t_favoriteGroupSession('sessionId') VALUES(?)",
    "UPDATE t_favoriteVersion SET 'favoriteGroupSessionVer' = ?", "clear t_favoriteGroupSession failed",
    "update favorite group sessions failed", "update favoriteGroupSessionVer failed"};
const FavoriteListTable kUserTable = {
    "t_favoriteUser", "INSERT INTO t_favoriteUser('gid') VALUES(?)",
    "UPDATE t_favoriteVersion SET 'favoriteUserVer' = ?", "clear t_favoriteUser failed",
    "INSERT INTO t_favoriteUser failed", "update favoriteUserVer failed"};
// Its version sits in t_favoriteVersion beside those of the favorites, which lets _replaceList
// treat it like them.
const FavoriteListTable kOnlineNotifyTable = {
    "t_onlineNotify", "INSERT INTO t_onlineNotify('gid') VALUES(?)",
    "UPDATE t_favoriteVersion SET 'onlineNotifyVer' = ?", "clear t_onlineNotify failed",
    "INSERT INTO t_onlineNotify failed", "update onlineNotifyVer failed"};

// Repeated ids are stored once: a second insert of the same key could only fail.
template <class Id>
std::vector<QVariant> DistinctValues(const std::vector<Id>& ids)
{
    std::vector<QVariant> values;
    // Only remembers what was met; values keeps the order of first appearance, so ids 5, 3, 5 give
    // 5, 3.
    std::set<Id> seen;
    for (const Id& id : ids) {
        if (seen.insert(id).second) {
            values.emplace_back(id);
        }
    }
    return values;
}

// A set has no duplicates, so the gids are copied as they come, in ascending order.
std::vector<QVariant> DistinctValues(const std::set<qint64>& gids)
{
    return std::vector<QVariant>(gids.begin(), gids.end());
}

} // namespace

// The version argument is not used: the row changes but no version is written, unlike in the
// session, user and online-notify edits below.
bool CWorkspaceStore::AddFavoriteDept(int32_t deptId, qint64 /*version*/)
{
    return _execBound(QStringLiteral("INSERT INTO t_favoriteDept('deptId') VALUES(?)"), deptId, "");
}

bool CWorkspaceStore::RemoveFavoriteDept(int32_t deptId, qint64 /*version*/)
{
    return _execBound(QStringLiteral("DELETE FROM t_favoriteDept WHERE deptId=?"), deptId, "");
}

// The order matters: && writes the new version only once the insert has succeeded, so a failed
// insert leaves the old version standing.
bool CWorkspaceStore::AddFavoriteSess(const QString& sessionId, qint64 version)
{
    return _execBound(QStringLiteral("INSERT INTO t_favoriteSession('sessionId') VALUES(?)"), sessionId,
                        "add favorite sess failed")
        && _updateFavoriteSessionVer(version);
}

// To SQLite a DELETE that matches no row is not an error, so an id that is not stored does not
// make the statement fail.
bool CWorkspaceStore::RemFavoriteSess(const QString& sessionId, qint64 version)
{
    return _execBound(QStringLiteral("DELETE FROM t_favoriteSession WHERE sessionId=? "), sessionId,
                        "remove favorite sess failed")
        && _updateFavoriteSessionVer(version);
}

bool CWorkspaceStore::AddFavoriteUser(qint64 gid, qint64 version)
{
    return _execBound(QStringLiteral("INSERT INTO t_favoriteUser('gid') VALUES(?)"), gid, "add favorite Userfailed")
        && _updateFavoriteUserVer(version);
}

bool CWorkspaceStore::RemFavorteiUser(qint64 gid, qint64 version)
{
    return _execBound(QStringLiteral("DELETE FROM t_favoriteUser WHERE gid = ? "), gid, "remove favorite Userfailed")
        && _updateFavoriteUserVer(version);
}

bool CWorkspaceStore::AddOnlineNotifyUser(qint64 gid, qint64 version)
{
    return _execBound(QStringLiteral("INSERT INTO t_onlineNotify('gid') VALUES(?)"), gid,
                        "INSERT INTO t_onlineNotify failed")
        && _updateOnlineNotifyUserVer(version);
}

bool CWorkspaceStore::RemOnlineNotifyUser(qint64 gid, qint64 version)
{
    return _execBound(QStringLiteral("DELETE FROM t_onlineNotify WHERE gid = ? "), gid,
                        "remove online notify User failed")
        && _updateOnlineNotifyUserVer(version);
}

// The callback appends, so ids already in deptIds stay in front of those read. The query has no
// ORDER BY, so no particular order is promised.
bool CWorkspaceStore::GetFavoriteDeptIdList(std::vector<int32_t>& deptIds)
{
    return _selectAll(QStringLiteral("select * from t_favoriteDept"), QStringLiteral("deptId"),
                      "select * from t_favoriteDept fail",
                      [&deptIds](const QVariant& id) { deptIds.push_back(id.toInt()); });
}

bool CWorkspaceStore::GetFavoriteSessIdList(std::vector<QString>& sessionIds)
{
    return _selectAll(QStringLiteral("select * from t_favoriteSession"), QStringLiteral("sessionId"),
                      "select * from t_favoriteSession fail",
                      [&sessionIds](const QVariant& id) { sessionIds.push_back(id.toString()); });
}

bool CWorkspaceStore::GetFavoriteGroupSessIdList(std::vector<QString>& sessionIds)
{
    return _selectAll(QStringLiteral("select * from t_favoriteGroupSession"), QStringLiteral("sessionId"),
                      "select * from t_favoriteGroupSession fail",
                      [&sessionIds](const QVariant& id) { sessionIds.push_back(id.toString()); });
}

// Gids are merged into the set: entries from before the call remain and repeated values collapse.
bool CWorkspaceStore::GetFavoriteUserGidList(std::set<qint64>& gids)
{
    return _selectAll(QStringLiteral("select * from t_favoriteUser"), QStringLiteral("gid"),
                      "select * from t_favoriteUser fail",
                      [&gids](const QVariant& gid) { gids.insert(gid.toLongLong()); });
}

bool CWorkspaceStore::GetOnlineNotifyUserGidList(std::set<qint64>& gids)
{
    return _selectAll(QStringLiteral("select * from t_onlineNotify"), QStringLiteral("gid"),
                      "select * from t_onlineNotify fail",
                      [&gids](const QVariant& gid) { gids.insert(gid.toLongLong()); });
}

// Reads the first row only. When the table has no row the result is still true and version keeps
// the caller's value, so it must be initialised before the call.
bool CWorkspaceStore::GetFavoriteVersion(const QString& column, qint64& version)
{
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("select * from t_favoriteVersion"))) {
        ZLOG_ERROR << "select " << column << " faild" << query.lastError().text();
        return false;
    }
    if (query.next()) {
        // The name only picks a column of the row read; it never reaches the SQL.
        const int index = query.record().indexOf(column);
        // An unknown column gives 0 rather than an error: with favoriteUserVer holding 7, that
        // name gives 7 and a name not in the table gives 0.
        version = index < 0 ? 0 : query.value(index).toLongLong();
    }
    return true;
}

// Clears, inserts, sets the version and commits, in that order. SQLite cannot nest BEGIN, so no
// transaction may be open on m_db when this is called. An empty ids is valid: the table ends up
// empty and the version is still written.
bool CWorkspaceStore::_replaceList(const FavoriteListTable& table, const std::vector<QVariant>& ids, qint64 version)
{
    // One transaction: a failure part-way must not leave half a list behind the old version.
    if (!m_db.transaction()) {
        ZLOG_ERROR << "begin transaction on " << table.table << " failed:" << m_db.lastError().text();
        return false;
    }
    // Common exit for a failed bound statement: logs that query's own error, undoes the
    // transaction and supplies the false that is returned.
    auto fail = [this](const char* what, const QSqlQuery& query) {
        ZLOG_ERROR << what << query.lastError().text();
        m_db.rollback();
        return false;
    };
    if (!_clearTableByName(QString::fromLatin1(table.table))) {
        ZLOG_ERROR << table.clearFailure;
        m_db.rollback();
        return false;
    }
    // Prepared once and executed per id; after each exec() Qt starts addBindValue at the first
    // placeholder again.
    QSqlQuery insert(m_db);
    insert.prepare(QString::fromLatin1(table.insert));
    for (const QVariant& id : ids) {
        insert.addBindValue(id);
        if (!insert.exec()) {
            return fail(table.insertFailure, insert);
        }
    }
    // Runs inside the same transaction as the rows, so list and version change together or not at
    // all.
    QSqlQuery setVersion(m_db);
    setVersion.prepare(QString::fromLatin1(table.setVersion));
    setVersion.addBindValue(version);
    if (!setVersion.exec()) {
        return fail(table.versionFailure, setVersion);
    }
    // Resets both statements so that neither is still active on the connection when the commit
    // runs.
    insert.finish();
    setVersion.finish();
    // SQLite can refuse a commit, for instance while another connection holds a lock, and keep the
    // transaction open; without the rollback the next transaction() would fail.
    if (!m_db.commit()) {
        ZLOG_ERROR << "commit " << table.table << " failed:" << m_db.lastError().text();
        m_db.rollback();
        return false;
    }
    return true;
}

// The ids are the complete new list, not additions: with 1 and 2 stored, passing 2 and 3 leaves 2
// and 3.
bool CWorkspaceStore::UpdateFavoriteDepts(const std::vector<int32_t>& deptIds, qint64 version)
{
    return _replaceList(kDeptTable, DistinctValues(deptIds), version);
}

bool CWorkspaceStore::UpdateFavoriteSessions(const std::vector<QString>& sessionIds, qint64 version)
{
    return _replaceList(kSessionTable, DistinctValues(sessionIds), version);
}

bool CWorkspaceStore::UpdateFavoriteGroupSessions(const std::vector<QString>& sessionIds, qint64 version)
{
    return _replaceList(kGroupSessionTable, DistinctValues(sessionIds), version);
}

bool CWorkspaceStore::UpdateFavoriteUsers(const std::set<qint64>& gids, qint64 version)
{
    return _replaceList(kUserTable, DistinctValues(gids), version);
}

bool CWorkspaceStore::UpdateOnlineNotifyUsers(const std::set<qint64>& gids, qint64 version)
{
    return _replaceList(kOnlineNotifyTable, DistinctValues(gids), version);
}

// Needs a row for every gid. With gids 1, 2, 3 and no row for 2, signs gains the entry of 1, the
// call returns false and 3 is not looked up. An empty set gives true.
bool CWorkspaceStore::GetUserSignList(const std::set<qint64>& gids, std::list<UserSignInfo>& signs)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("select * from t_userSign where gid = ?"));
    for (qint64 gid : gids) {
        query.addBindValue(gid);
        if (!query.exec() || !query.next()) {
            return false;
        }
        UserSignInfo sign;
        sign.gid = query.value(QStringLiteral("gid")).toLongLong();
        sign.version = query.value(QStringLiteral("ver")).toLongLong();
        // Cleaned on reading, because UpdateUserSignList binds the text as it was given.
        sign.sign = ClientUtils::CleanOutsideText(query.value(QStringLiteral("sign")).toString());
        signs.push_back(sign);
    }
    return true;
}

// OR REPLACE overwrites a row that collides on a unique key instead of failing. The first failure
// ends the loop, and this method opens no transaction of its own, so it does not undo earlier
// entries.
bool CWorkspaceStore::UpdateUserSignList(const std::list<UserSignInfo>& signs)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO t_userSign('gid', 'sign', 'ver') VALUES(?, ?, ?)"));
    for (const UserSignInfo& sign : signs) {
        // Binding is by position, so these three calls must follow the column order gid, sign,
        // ver.
        query.addBindValue(sign.gid);
        query.addBindValue(sign.sign);
        query.addBindValue(sign.version);
        if (!query.exec()) {
            return false;
        }
    }
    return true;
}
