/*
 * Opens and closes the store's SQLite connection, creates missing tables, and turns statement rows
 * into user, department and membership records. Both constructors go through _open, which
 * registers the connection, sets its key and page cache, and then runs the schema. Rows pass
 * through Row, which looks columns up by name and supplies defaults, to the small _read functions
 * that fill the records. Teardown has a fixed order: stop the background search load, close the
 * handle, drop it, then unregister the connection name. The user cache is a plain map by gid with
 * no eviction here.
 */
#include "org_store.h"

#include "client_utils/app_context.h"
#include "client_utils/outside_text.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "platform/log_stream_qt.h"
#include "store_connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <iterator>

namespace {

const QString kOrgDriverName = QStringLiteral("SQLITECIPHER");

// The colleague search reads the whole index and user tables on every keyword; a page cache that
// holds them spares decrypting them again each time. An upper bound in KiB: the cache only grows
// with the pages actually read.
const QString kCacheSizePragma = QStringLiteral("PRAGMA cache_size = -65536");

// One schema statement and the text logged when it fails. _initTables stops at the first failure,
// so an index must come after the table it is built on.
struct SchemaStep {
    const char* sql;
    const char* failure;
};

// The downloaded file that replaces "org.db" carries the same tables, so the texts stay as they are.
const SchemaStep kSchema[] = {
    {"CREATE TABLE IF NOT EXISTS t_dept(deptId INTEGER NOT NULL PRIMARY KEY,deptName TEXT NOT NULL,"
     "parentId INTEGER NOT NULL,sortId INTEGER NOT NULL)",
     "create table t_dept failed"},
    {"CREATE TABLE IF NOT EXISTS t_deptuser(deptId INTEGER NOT NULL,gid INTEGER NOT NULL,position TEXT NOT NULL,"
     "posWeight INTEGER NOT NULL,sortId INTEGER NOT NULL,CONSTRAINT sqlite_autoindex_t_deptuser_1 PRIMARY KEY "
     "(deptId, gid))",
     "create table t_deptuser failed"},
    {"CREATE TABLE IF NOT EXISTS t_user(gid INTEGER NOT NULL PRIMARY KEY, account TEXT NOT NULL,chsName TEXT NOT "
     "NULL,engName TEXT NOT NULL, gender INTEGER NOT NULL,mobile TEXT NOT NULL,phone TEXT NOT NULL,email TEXT NOT "
     "NULL)",
     "create table t_user failed"},
    {"CREATE TABLE IF NOT EXISTS t_time(lastUpdateDate TEXT PRIMARY KEY NOT NULL)", "create table t_time failed"},
    {"CREATE TABLE IF NOT EXISTS t_search(gid INTEGER NOT NULL,stype INTEGER NOT NULL,value TEXT NOT NULL,"
     "CONSTRAINT sqlite_autoindex_t_search_1 PRIMARY KEY (gid,stype))",
     "create table t_search failed"},
    {"CREATE INDEX IF NOT EXISTS tdeptuser_gid_1 ON t_deptuser(gid)", "create index on t_deptuser failed"},
    {"CREATE INDEX IF NOT EXISTS tsearch_value_1 ON t_search(value)", "create index on t_search failed"},
    {"CREATE TABLE IF NOT EXISTS t_unknown_user(gid INTEGER NOT NULL PRIMARY KEY, account TEXT NOT NULL, chsName "
     "TEXT NOT NULL,engName TEXT NOT NULL, gender INTEGER NOT NULL,mobile TEXT NOT NULL,phone TEXT NOT NULL,email "
     "TEXT NOT NULL)",
     "create table t_unknown_user failed"},
    {"CREATE TABLE IF NOT EXISTS t_version(dept INTEGER NOT NULL,deptuser INTEGER NOT NULL,user INTEGER NOT NULL "
     "PRIMARY KEY)",
     "create table t_version failed"},
    {"CREATE TABLE IF NOT EXISTS t_unknown_user_search(gid INTEGER PRIMARY KEY NOT NULL, pinyin TEXT, pinyinHeader "
     "TEXT)",
     "create table t_unknown_user_search failed"},
};

// Empty when there is no application context or no database folder; _open takes the empty path as
// the sign not to open anything.
QString OrgDbPath()
{
    const auto context = ClientUtils::GetAppContext();
    const QString dbDir = context ? context->GetDbDir() : QString();
    return dbDir.isEmpty() ? QString() : dbDir + QStringLiteral("/org.db");
}

} // namespace

// The generated name matters because QSqlDatabase::addDatabase replaces a connection already
// registered under the same name, which would pull it away from its owner.
COrgStore::COrgStore(const QString& /*dbFolder*/, const QString& password)
{
    _open(OrgDbPath(), password, kOrgDriverName, store_connection::UniqueName(QStringLiteral("org")));
}

COrgStore::COrgStore(const QString& dbPath, const QString& password, const QString& driverName,
                     const QString& connectionName)
{
    _open(dbPath, password, driverName, connectionName);
}

COrgStore::~COrgStore()
{
    // The load holds nothing of the store, but it must not run on into the end of the process.
    if (const auto load = m_searchLoad) {
        load->cancelled = true;
        // ended, not done, is awaited: it is set only after the loaded handler has returned. A
        // handler that blocked waiting for this thread would therefore deadlock here.
        std::unique_lock<std::mutex> lock(load->mutex);
        load->finished.wait(lock, [&load] { return load->ended; });
    }
    // After RemoveConnection the handle is already a default one and the name is gone, so the
    // lines below have nothing left to do.
    m_db.close();
    m_db = QSqlDatabase();
    // The connection's name is this store's own: no other store's connection goes with it.
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

void COrgStore::_open(const QString& dbPath, const QString& password, const QString& driverName,
                      const QString& connectionName)
{
    m_connectionName = connectionName;
    m_dbPath = dbPath;
    m_password = password;
    m_driverName = driverName;
    m_db = QSqlDatabase::addDatabase(driverName, connectionName);
    m_db.setDatabaseName(dbPath);
    // Password and options are applied by the driver when it opens, so both must be set before
    // open().
    if (!password.isEmpty()) {
        m_db.setPassword(password);
        m_db.setConnectOptions(QStringLiteral("QSQLITE_UPDATE_KEY=%1").arg(password));
    }
    if (dbPath.isEmpty()) {
        // Without a signed-in user there is no folder; an empty name would open a throw-away file.
        ZLOG_ERROR << "Can not open connection: no database folder";
    } else if (!m_db.open()) {
        ZLOG_ERROR << "Can not open connection:" << m_db.lastError().text();
    } else {
        // SQLite keeps this setting per connection and not in the file, so it is issued at every
        // open. The negative number counts KiB: 65536 KiB is 64 MiB.
        QSqlQuery(m_db).exec(kCacheSizePragma);
    }
    // Also reached when the open failed; the first statement then fails too, and is logged.
    _initTables();
}

void COrgStore::RemoveConnection()
{
    // A load reads the file through its own connection, so closing only this one would leave the
    // file in use.
    _cancelSearchLoad();
    // The handle is dropped first so that Qt does not find the connection still in use.
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool COrgStore::IsOpen() const
{
    return m_db.isOpen();
}

bool COrgStore::_initTables()
{
    QSqlQuery query(m_db);
    for (const SchemaStep& step : kSchema) {
        if (!query.exec(QString::fromLatin1(step.sql))) {
            ZLOG_ERROR << step.failure << " " << query.lastError().text();
            return false;
        }
    }
    return true;
}

bool COrgStore::_isTableExist(const QString& name)
{
    return _tableExists(m_db, name);
}

// Static and given its connection, so that it does not depend on the store's own handle. False
// means either that no such table exists or that the lookup failed; only the failure is logged. A
// view of that name does not count.
bool COrgStore::_tableExists(const QSqlDatabase& db, const QString& name)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select name from sqlite_master where type = 'table' and name = ?"));
    query.addBindValue(name);
    if (!query.exec()) {
        ZLOG_ERROR << " sql execute error !" << query.lastError().text();
        return false;
    }
    return query.next();
}

void COrgStore::_endTransaction()
{
    // A failed commit, for instance on a busy file, can leave the transaction open; without the
    // rollback the next one could not begin.
    if (!m_db.commit()) {
        m_db.rollback();
    }
}

// Copies the cached record out; on a miss user stays untouched, which GetUserInfo promises for a
// gid found nowhere.
bool COrgStore::_findCachedUser(qint64 gid, CUserInfo& user) const
{
    const auto it = m_userCache.find(gid);
    if (it == m_userCache.end()) {
        return false;
    }
    user = it->second;
    return true;
}

void COrgStore::_cacheUser(const CUserInfo& user)
{
    m_userCache[user.gid] = user;
}

void COrgStore::_eraseCachedUser(qint64 gid)
{
    m_userCache.erase(gid);
}

// Needs an executed statement, since the column layout is taken once, here. Values are read from
// the query's current row, so one Row serves a whole next() loop, as in _appendRows. It keeps a
// reference: the query must outlive it.
COrgStore::Row::Row(const QSqlQuery& query)
    : m_query(query), m_record(query.record())
{
}

bool COrgStore::Row::Has(const char* column) const
{
    return m_record.indexOf(QLatin1String(column)) >= 0;
}

QString COrgStore::Row::Raw(const char* column) const
{
    const int index = m_record.indexOf(QLatin1String(column));
    if (index < 0) {
        return kEmptyText;
    }
    const QVariant value = m_query.value(index);
    return value.isNull() ? kEmptyText : value.toString();
}

QString COrgStore::Row::Text(const char* column) const
{
    return ClientUtils::CleanOutsideText(Raw(column));
}

// NULL, or a value that is not a number, converts to 0 as a missing column does, so a result of 0
// does not tell these cases apart.
qint64 COrgStore::Row::Int64(const char* column) const
{
    const int index = m_record.indexOf(QLatin1String(column));
    return index < 0 ? 0 : m_query.value(index).toLongLong();
}

int32_t COrgStore::Row::Int(const char* column) const
{
    const int index = m_record.indexOf(QLatin1String(column));
    return index < 0 ? 0 : m_query.value(index).toInt();
}

void COrgStore::_readUserRow(const Row& row, CUserInfo& user)
{
    user.gid = row.Int64("gid");
    // Read raw because accounts are matched exactly; cleaning could change one so that it no
    // longer equals the stored text.
    user.account = row.Raw("account");
    user.chsName = row.Text("chsName");
    user.engName = row.Text("engName");
    user.gender = row.Int("gender");
    user.mobile = row.Text("mobile");
    user.phone = row.Text("phone");
    user.email = row.Text("email");
    // Only some statements select sortId; without it the record keeps the value it came with
    // instead of being reset to 0.
    if (row.Has("sortId")) {
        user.sortId = row.Int("sortId");
    }
    user.orgId = 0;
}

// Sets the same pair of flags by which SaveUsers routes a user to t_unknown_user, so a record read
// here and saved again returns to that table.
void COrgStore::_readUnknownUserRow(const Row& row, CUserInfo& user)
{
    _readUserRow(row, user);
    user.isDeleted = true;
    user.isLeft = true;
}

CUserInfo COrgStore::_readDeptMemberRow(const Row& row)
{
    CUserInfo user;
    _readUserRow(row, user);
    user.position = row.Text("position");
    return user;
}

CUserInfo COrgStore::_readSearchUserRow(const Row& row)
{
    CUserInfo user;
    _readUserRow(row, user);
    return user;
}

CDeptInfo COrgStore::_readDeptRow(const Row& row)
{
    // The constructor takes sortId before parentId, unlike the column order of t_dept. Both are
    // integers, so swapping them would compile and silently break the tree.
    return CDeptInfo(row.Int("deptId"), row.Text("deptName"), row.Int("sortId"), row.Int("parentId"));
}

SearchHotUserInfo COrgStore::_readParticipantHitRow(const Row& row)
{
    SearchHotUserInfo hit;
    hit.gid = row.Int64("gid");
    hit.chsName = row.Text("chsName");
    hit.account = row.Raw("account");
    hit.gender = row.Int("gender");
    return hit;
}

// Keeps the membership's own position and weight beside the department's id and name, for
// _fullDeptPositions to join with the department path.
COrgStore::DeptPositionRow COrgStore::_readDeptPositionRow(const Row& row)
{
    DeptPositionRow result;
    result.deptId = row.Int("deptId");
    result.deptName = row.Text("deptName");
    result.position = row.Text("position");
    result.posWeight = row.Int("posWeight");
    return result;
}
