/*
 * Keeps settings and named versions in two tables of one connection, which is opened at
 * construction and closed at destruction. t_setting holds a value and a synced flag per key, and
 * t_ver holds one number per name. SetSettings writes to both tables in a single transaction,
 * while SetVersion changes one t_ver row on its own. A failed statement is logged and answered
 * with false.
 */
#include "setting_store.h"

#include "workspace_store_support.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QSqlError>
#include <QSqlQuery>

CSettingStore::CSettingStore()
{
    m_db = WorkspaceStoreSupport::OpenUserDatabase(QStringLiteral("setting"), QStringLiteral("setting.db"));
    // Runs even when the open failed: the statements then fail and are logged, and construction
    // still completes, so IsOpen is the way to tell.
    _initTables();
}

CSettingStore::~CSettingStore()
{
    // The connection is given up with the store, so that a later sign-in opens its own.
    WorkspaceStoreSupport::CloseDatabase(m_db);
}

bool CSettingStore::IsOpen() const
{
    return m_db.isOpen();
}

void CSettingStore::_initTables()
{
    // IF NOT EXISTS leaves a table that is already there as it is, so a column added to these
    // statements does not reach existing databases.
    QSqlQuery versions(m_db);
    if (!versions.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS t_ver(name TEXT PRIMARY KEY, version INTEGER NOT NULL DEFAULT 0)"))) {
        ZLOG_ERROR << "create table t_ver failed" << versions.lastError().text();
    }
    QSqlQuery settings(m_db);
    if (!settings.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t_setting(key TEXT PRIMARY KEY,value TEXT NOT "
                                      "NULL,synced INTEGER NOT NULL DEFAULT 0)"))) {
        ZLOG_ERROR << "create table t_setting failed" << settings.lastError().text();
    }
}

bool CSettingStore::GetAllSettings(SettingPairList& settings, bool onlyUnsynced)
{
    QSqlQuery version(m_db);
    version.prepare(QStringLiteral("SELECT version FROM t_ver WHERE name = ?"));
    version.addBindValue(QStringLiteral("globalVer"));
    if (!version.exec()) {
        ZLOG_ERROR << "select version failed" << version.lastError().text();
        return false;
    }
    QSqlQuery rows(m_db);
    const QString sql = onlyUnsynced ? QStringLiteral("SELECT key, value FROM t_setting WHERE synced = 0")
                                     : QStringLiteral("SELECT key, value FROM t_setting");
    if (!rows.exec(sql)) {
        // An empty answer here would be taken for "no local settings" and overwrite the server's.
        ZLOG_ERROR << "select t_setting failed" << rows.lastError().text();
        return false;
    }
    while (rows.next()) {
        // The select gives key first, the pair wants value first: the row ("theme", "dark")
        // becomes ("dark", "theme").
        settings.emplace_back(rows.value(1).toString(), rows.value(0).toString());
    }
    return true;
}

// A key repeated in the list ends with its last value, because each insert replaces the row with
// the same primary key. An empty list still writes globalVersion.
bool CSettingStore::SetSettings(const SettingPairList& settings, bool synced, qint64 globalVersion)
{
    if (!m_db.transaction()) {
        ZLOG_ERROR << "begin transaction failed" << m_db.lastError().text();
        return false;
    }
    {
        // Both queries live in this block, so they are destroyed before the commit.
        QSqlQuery insert(m_db);
        insert.prepare(QStringLiteral("INSERT OR REPLACE INTO t_setting('key', 'value', 'synced') VALUES(?, ?, ?)"));
        for (const auto& [value, key] : settings) {
            // The order of the binds must follow the column list. The statement is prepared once,
            // and after each exec the binding starts again at the first placeholder.
            insert.addBindValue(key);
            insert.addBindValue(value);
            // Stored as 0 or 1, which is what the "synced = 0" filter in GetAllSettings relies on.
            insert.addBindValue(synced);
            if (!insert.exec()) {
                ZLOG_ERROR << "INSERT OR REPLACE INTO t_setting" << insert.lastError().text();
                m_db.rollback();
                return false;
            }
        }
        QSqlQuery version(m_db);
        version.prepare(QStringLiteral("INSERT OR REPLACE INTO t_ver('name', 'version') VALUES('globalVer', ?)"));
        version.addBindValue(globalVersion);
        if (!version.exec()) {
            ZLOG_ERROR << "save version error:" << version.lastError().text();
            m_db.rollback();
            return false;
        }
    }
    if (!m_db.commit()) {
        ZLOG_ERROR << "commit settings failed:" << m_db.lastError().text() << ", should rollback";
        // A failed commit can leave the transaction open, and the next transaction() on this
        // connection would then fail.
        m_db.rollback();
        return false;
    }
    return true;
}

bool CSettingStore::GetVersion(const QString& name, qint64& version)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT version FROM t_ver WHERE name = ?"));
    query.addBindValue(name);
    if (!query.exec()) {
        ZLOG_ERROR << "select version failed" << query.lastError().text();
        return false;
    }
    // name is the primary key, so there is at most one row to fetch.
    if (query.next()) {
        version = query.value(0).toLongLong();
    }
    return true;
}

// Creates the row or overwrites it. With "globalVer" it changes the same row as SetSettings, but
// no setting.
bool CSettingStore::SetVersion(const QString& name, qint64 version)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO t_ver('name','version') VALUES( ?, ?)"));
    query.addBindValue(name);
    query.addBindValue(version);
    if (!query.exec()) {
        ZLOG_ERROR << "set version failed" << query.lastError().text();
        return false;
    }
    return true;
}
