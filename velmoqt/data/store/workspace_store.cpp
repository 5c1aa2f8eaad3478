/*
 * Opens the workspace database, prepares its tables and supplies the statement helpers for the
 * favourite lists and their versions. Construction runs in a fixed order: connection, tables, the
 * version row, then the app menu configuration. The helpers share m_db and report failure by a log
 * line and false. They begin no transaction themselves, so a caller that needs a clear, its
 * inserts and a version update to hold together must open one around them.
 */
#include "workspace_store.h"

#include "workspace_store_support.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <utility>

namespace {

const QString kDbFileName = QStringLiteral("workspace.db");

// In creation order: table name, statement.
const std::pair<const char*, const char*> kTables[] = {
    {"t_externGroup",
     "CREATE TABLE IF NOT EXISTS t_externGroup(groupId INTEGER PRIMARY KEY NOT NULL, name TEXT NOT NULL)"},
    {"t_externUser",
     "CREATE TABLE IF NOT EXISTS t_externUser(userId INTEGER PRIMARY KEY NOT NULL, name TEXT NOT NULL, groupId "
     "INTEGER NOT NULL, mobile TEXT NOT NULL)"},
    {"t_favoriteDept", "CREATE TABLE IF NOT EXISTS t_favoriteDept(deptId INTEGER PRIMARY KEY NOT NULL)"},
    {"t_favoriteGroupSession",
     "CREATE TABLE IF NOT EXISTS  t_favoriteGroupSession(sessionId TEXT PRIMARY KEY NOT NULL)"},
    {"t_favoriteSession", "CREATE TABLE IF NOT EXISTS t_favoriteSession(sessionId TEXT PRIMARY KEY NOT NULL)"},
    {"t_favoriteUser", "CREATE TABLE IF NOT EXISTS t_favoriteUser(gid INTEGER PRIMARY KEY NOT NULL)"},
    {"t_onlineNotify", "CREATE TABLE IF NOT EXISTS t_onlineNotify(gid INTEGER PRIMARY KEY)"},
    {"t_favoriteVersion",
     "CREATE TABLE IF NOT EXISTS t_favoriteVersion(favoriteUserVer INTEGER, favoriteDeptVer INTEGER, "
     "favoriteSessionVer INTEGER, externGroupVer INTEGER DEFAULT 0, externUserVer INTEGER DEFAULT 0, "
     "favoriteGroupSessionVer INTEGER DEFAULT 0,onlineNotifyVer INTEGER DEFAULT 0)"},
    {"t_userSign",
     "CREATE TABLE IF NOT EXISTS t_userSign(gid INTEGER PRIMARY KEY NOT NULL, ver INTEGER NOT NULL, sign TEXT NOT "
     "NULL)"},
};

} // namespace

CWorkspaceStore::CWorkspaceStore()
{
    m_db = WorkspaceStoreSupport::OpenUserDatabase(QStringLiteral("workspace"), kDbFileName);
    _initTables();
    // Must follow _initTables, since it counts and fills t_favoriteVersion.
    _seedVersionRow();
    _loadAppMenuCfg();
}

CWorkspaceStore::~CWorkspaceStore()
{
    // The connection is given up with the store, so that a later sign-in opens its own.
    WorkspaceStoreSupport::CloseDatabase(m_db);
}

bool CWorkspaceStore::IsOpen() const
{
    return m_db.isOpen();
}

// A failed creation is logged and the loop goes on, so the other tables are still tried. Existing
// tables keep their columns, whatever the statement now says.
void CWorkspaceStore::_initTables()
{
    for (const auto& [name, statement] : kTables) {
        QSqlQuery query(m_db);
        if (!query.exec(QString::fromLatin1(statement))) {
            ZLOG_ERROR << "create table " << name << " failed:" << query.lastError().text();
        }
    }
}

// t_favoriteVersion is meant to hold one row with a column per list. The version updates are plain
// UPDATE statements, which create no row: on an empty table they would succeed and store nothing.
void CWorkspaceStore::_seedVersionRow()
{
    QSqlQuery count(m_db);
    qint64 rows = 0;
    if (count.exec(QStringLiteral("select count(*) from t_favoriteVersion"))) {
        while (count.next()) {
            // The column is looked up by the text of the expression, so the query and this name
            // must change together.
            rows = count.value(QStringLiteral("count(*)")).toLongLong();
        }
    }
    if (rows == 0) {
        QSqlQuery seed(m_db);
        // Without a column list the insert needs one value per column: seven zeros for the seven
        // columns in kTables. A new column there needs another value here.
        seed.exec(QStringLiteral("INSERT INTO t_favoriteVersion VALUES(0,0,0,0,0,0,0)"));
    }
}

// Runs a statement with exactly one placeholder; failure is the text put before the database error
// in the log. True means that the statement ran, not that it changed a row.
bool CWorkspaceStore::_execBound(const QString& sql, const QVariant& value, const char* failure)
{
    QSqlQuery query(m_db);
    query.prepare(sql);
    query.addBindValue(value);
    if (!query.exec()) {
        ZLOG_ERROR << failure << query.lastError().text();
        return false;
    }
    return true;
}

bool CWorkspaceStore::_updateFavoriteUserVer(qint64 version)
{
    // There is no WHERE because the table has a single row; version 12 sets this column to 12 and
    // leaves the other six alone. SQLite takes the quoted name as a column here, not as a string.
    return _execBound(QStringLiteral("UPDATE t_favoriteVersion SET 'favoriteUserVer' = ?"), version,
                       "update t_favoriteVersion error");
}

bool CWorkspaceStore::_updateFavoriteSessionVer(qint64 version)
{
    // Group sessions have their own column, favoriteGroupSessionVer, which this leaves unchanged.
    return _execBound(QStringLiteral("UPDATE t_favoriteVersion SET 'favoriteSessionVer' = ?"), version,
                       "update t_favoriteVersion favoriteSessionVer error");
}

bool CWorkspaceStore::_updateOnlineNotifyUserVer(qint64 version)
{
    return _execBound(QStringLiteral("UPDATE t_favoriteVersion SET 'onlineNotifyVer' = ?"), version,
                       "update t_favoriteVersion onlineNotifyVer error");
}

// Removes the rows only; the list's version in t_favoriteVersion stays. Clearing an empty table
// succeeds.
bool CWorkspaceStore::_clearTableByName(const QString& table)
{
    // Table names cannot be bound: each list table has its own fixed statement.
    static const std::pair<const char*, const char*> kClears[] = {
        {"t_favoriteDept", "DELETE  FROM t_favoriteDept"},
        {"t_favoriteSession", "DELETE  FROM t_favoriteSession"},
        {"t_favoriteGroupSession", "DELETE  FROM t_favoriteGroupSession"},
        {"t_favoriteUser", "DELETE  FROM t_favoriteUser"},
        {"t_onlineNotify", "DELETE  FROM t_onlineNotify"},
    };
    for (const auto& [name, statement] : kClears) {
        // The match is exact. A table outside the list, such as "t_userSign", runs no statement
        // and ends in the false below.
        if (table == QLatin1String(name)) {
            QSqlQuery query(m_db);
            if (query.exec(QString::fromLatin1(statement))) {
                return true;
            }
            ZLOG_ERROR << "delete " << table << " failed" << query.lastError().text();
            return false;
        }
    }
    ZLOG_ERROR << "delete " << table << " failed: not a list table";
    return false;
}

// Hands one column of each row to append, in the order the query returns them. If the query fails,
// append is not called, so whatever the caller is filling stays as it was.
bool CWorkspaceStore::_selectAll(const QString& sql, const QString& column, const char* failure,
                                 const std::function<void(const QVariant&)>& append)
{
    QSqlQuery query(m_db);
    if (!query.exec(sql)) {
        ZLOG_ERROR << failure << query.lastError().text();
        return false;
    }
    while (query.next()) {
        // column must be a name in the result of sql; for an unknown name Qt gives an invalid
        // QVariant, and append would still receive it for each row.
        append(query.value(column));
    }
    return true;
}
