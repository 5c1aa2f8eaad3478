// The tables of session.db, its schema upgrades, the session row reader and the column
// encodings.

#include "data/store/session_store.h"

#include "client_utils/outside_text.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "data/store/session_store_helpers.h"
#include "platform/log_stream_qt.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <iterator>

using session_store_detail::Prepare;

namespace {

struct TableDefinition {
    const char* sql;
    const char* failure;
};

// An existing table is left as it is by IF NOT EXISTS, so a column added only here never reaches
// files already in use: it needs an upgrade step as well. The columns adminList, remMsgId,
// lastSaveAsDir and failReason are missing here because the steps add them. Entries are also
// addressed by position, through the two constants below.
const TableDefinition kTables[] = {
    {"CREATE TABLE IF NOT EXISTS t_session(sessionId TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
     "groupType INTEGER NOT NULL, isGroup BOOL NOT NULL, activeTime INTEGER NOT NULL, version INTEGER NOT NULL, "
     "title TEXT NOT NULL, initiator INTEGER NOT NULL, firstMsgIdLocal INTEGER NOT NULL DEFAULT 0, "
     "firstMsgId INTEGER NOT NULL, maxMsgId INTEGER NOT NULL, lastReadMsgId INTEGER NOT NULL, "
     "sessionRight INTEGER NOT NULL, right INTEGER DEFAULT 0, uiFirstMsgId INTEGER DEFAULT 0, "
     "uiMaxMsgId INTEGER DEFAULT 0, visibility INTEGER NOT NULL)",
     "create table t_session failed"},
    {"CREATE TABLE IF NOT EXISTS t_session_member(sessionId TEXT NOT NULL, gid INTEGER NOT NULL, "
     "PRIMARY KEY(sessionId, gid))",
     "create table t_session_member failed"},
    {"CREATE TABLE IF NOT EXISTS t_history_msg(sessionId TEXT NOT NULL, msgId DOUBLE NOT NULL, "
     "sender INTEGER NOT NULL, sendTime INTEGER NOT NULL, content TEXT NOT NULL, searchStr TEXT NOT NULL, "
     "msgType INTEGER NOT NULL, isDelete INTEGER NOT NULL DEFAULT 0, receipt TEXT NOT NULL DEFAULT '', "
     "PRIMARY KEY(sessionId, msgId))",
     "create table t_history_msg failed"},
    {"CREATE TABLE IF NOT EXISTS t_file(sessionId TEXT NOT NULL, msgId DOUBLE NOT NULL, fileId TEXT NOT NULL, "
     "filePath TEXT NOT NULL, fileState INTEGER NOT NULL, imgWidth INTEGER DEFAULT 0, imgHeight INTEGER DEFAULT 0, "
     "hasDown BOOL DEFAULT FALSE, isFolder BOOL DEFAULT FALSE, reqId TEXT NOT NULL, PRIMARY KEY(sessionId, msgId))",
     "create table t_file failed"},
    {"CREATE TABLE IF NOT EXISTS t_forwardMsg_file(sessionId TEXT NOT NULL, msgId INTEGER NOT NULL, "
     "subMsgId INTEGER NOT NULL, fileId TEXT NOT NULL, filePath TEXT NOT NULL, fileState INTEGER NOT NULL, "
     "imgWidth INTEGER DEFAULT 0, imgHeight INTEGER DEFAULT 0, hasDown BOOL DEFAULT FALSE, reqId TEXT NOT NULL, "
     "PRIMARY KEY(sessionId, msgId, subMsgId))",
     "create table t_forwardMsg_file failed"},
    {"CREATE TABLE IF NOT EXISTS t_avatar(keyId TEXT PRIMARY KEY NOT NULL, fileId TEXT NOT NULL, "
     "filePath TEXT NOT NULL, updateTime INTEGER NOT NULL)",
     "create table t_avatar failed"},
    {"CREATE TABLE IF NOT EXISTS t_unsend_msg(sessionId TEXT NOT NULL, parentMsgId INTEGER NOT NULL, "
     "msgId INTEGER NOT NULL, sender INTEGER NOT NULL, sendTime INTEGER NOT NULL, content TEXT NOT NULL, "
     "searchStr TEXT NOT NULL, msgType INTEGER NOT NULL, sendState INTEGER NOT NULL, reqId TEXT NOT NULL, "
     "receipt TEXT NOT NULL DEFAULT '')",
     "create table t_unsend_msg failed"},
    {"CREATE TABLE IF NOT EXISTS t_special_msg_state(sessionId TEXT NOT NULL, msgId INTEGER NOT NULL, "
     "readState INTEGER NOT NULL, PRIMARY KEY(sessionId, msgId))",
     "create table t_special_msg_state failed"},
    {"CREATE TABLE IF NOT EXISTS t_translation_msg(sessionId TEXT NOT NULL, lcid TEXT NOT NULL, "
     "msgId DOUBLE NOT NULL, content TEXT NOT NULL, searchStr TEXT NOT NULL, PRIMARY KEY(sessionId, lcid, msgId))",
     "create table t_translation_msg failed"},
};

// The in-session searches read the content of every message of a session. With the session's
// messages spread over the whole table, each search would decrypt nearly every page of it; this
// index keeps a session's rows (with what the searches filter on) together, so a search reads
// only those pages and the page cache below holds them between searches.
constexpr char kSearchIndexSql[] =
    "CREATE INDEX IF NOT EXISTS idx_history_msg_search ON t_history_msg(sessionId, msgId, msgType, sender, content)";
// What a repeated search needs: the search index of a session takes about 12 MiB per 100,000
// messages, so 32 MiB keeps that of a 250,000-message session between the searches of one query
// typed letter by letter. SQLite fills the cache only as pages are read.
constexpr char kPageCacheSql[] = "PRAGMA cache_size = -32768";

// Positions in kTables, counted from 0. _updateTo5 runs these two entries again to rebuild the
// tables, so a table inserted before them means changing both numbers.
constexpr int kHistoryTable = 2;
constexpr int kFileTable = 3;

// Runs one statement of an upgrade step; a failure is logged with its text and the driver's.
bool ExecStep(const QSqlDatabase& db, const QString& sql, const char* failure)
{
    return session_store_detail::ExecLogged(db, sql, {}, failure);
}

} // namespace

// A failure is logged and the next statement still runs; the caller gets no result. The cache size
// holds for the connection, not for the file, so it has to be set at each open.
void CSessionStore::_initTables()
{
    QSqlQuery query(m_db);
    if (!query.exec(QString::fromLatin1(kPageCacheSql))) {
        ZLOG_ERROR << "set page cache failed" << query.lastError().text();
    }
    for (const TableDefinition& table : kTables) {
        if (!query.exec(QString::fromLatin1(table.sql))) {
            ZLOG_ERROR << table.failure << query.lastError().text();
        }
    }
}

// A return of 0 means either a file that never had a version set or a failed read. Only ok tells
// the two apart; it may be null when the caller does not care.
int CSessionStore::_getVersion(bool* ok)
{
    QSqlQuery query = Prepare(m_db, QStringLiteral("PRAGMA user_version"));
    const bool done = query.exec();
    if (ok) {
        *ok = done;
    }
    if (!done) {
        ZLOG_ERROR << query.lastError().text();
        return 0;
    }
    return query.next() ? query.value(QStringLiteral("user_version")).toInt() : 0;
}

bool CSessionStore::_setVersion(int version)
{
    QSqlQuery query(m_db);
    if (query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version))) {
        return true;
    }
    ZLOG_ERROR << query.lastError().text();
    return false;
}

// Brings the file up to kSchemaVersion. A new file reads 0, is set to 1 and then takes every step
// from 2 on; a file at version 5 starts with step 6. A file whose version is above kSchemaVersion
// takes no step and keeps its number.
void CSessionStore::_initSchemaVersion()
{
    bool ok = false;
    if (_getVersion(&ok) == 0) {
        // A version that could not be read is not taken for a new file.
        if (!ok || !_setVersion(1)) {
            return;
        }
    }
    // Read again, because the block above may just have raised it from 0 to 1.
    const int version = _getVersion(&ok);
    if (!ok) {
        return;
    }
    // Only a note in the log; the loop below decides whether anything runs.
    if (version != kSchemaVersion) {
        ZLOG_INFO << "sql version has changed";
    }
    // A step that fails keeps the version before it, so the next open tries it again; the steps
    // after it would build on a table it did not finish.
    for (int next = version + 1; next <= kSchemaVersion; ++next) {
        if (!_updateToVersion(next)) {
            ZLOG_ERROR << "session db stays at version " << next - 1;
            // Leaves before the search index is created as well, so a file stuck at an older
            // version is searched without it unless it has one already.
            return;
        }
    }
    // After the steps: one of them rebuilds the history table, which drops its indexes.
    ExecStep(m_db, QString::fromLatin1(kSearchIndexSql), "create search index failed");
}

// Runs one step and its version number as a unit: either both are in the file afterwards or
// neither is. The steps themselves must therefore not begin or commit a transaction.
bool CSessionStore::_updateToVersion(int version)
{
    if (!_begin()) {
        return false;
    }
    bool done = true;
    switch (version) {
    case 2:
        done = _updateTo2();
        break;
    case 3:
        done = _updateTo3();
        break;
    case 4:
        done = _updateTo4();
        break;
    case 5:
        done = _updateTo5();
        break;
    case 6:
        done = _updateTo6();
        break;
    case 7:
        done = _updateTo7();
        break;
    case 8:
        done = _updateTo8();
        break;
    default:
        // A version without a case counts as done, and only its number moves. Raising
        // kSchemaVersion without adding a case here would mark files as upgraded with nothing
        // changed in them, and they would not come back to that step later.
        break;
    }
    // The version is written in the step's own transaction: it moves exactly when the step
    // is committed.
    if (done && _setVersion(version) && m_db.commit()) {
        return true;
    }
    // If done is still true here, the step itself worked and writing the version or the commit
    // failed. A step that failed has already logged its own error.
    if (done) {
        ZLOG_ERROR << "commit of version " << version << " failed:" << m_db.lastError().text();
    }
    // SQLite undoes table changes like row changes, so a half-finished rebuild disappears here
    // too.
    m_db.rollback();
    return false;
}

// False has two meanings: the column is absent, or the columns could not be read. Callers must
// look at ok before they take it as absent, and ok must not be null.
bool CSessionStore::_hasColumn(const QString& table, const QString& column, bool* ok)
{
    // Table names are the store's own constants; PRAGMA takes no bound values.
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    *ok = query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    if (!*ok) {
        ZLOG_ERROR << "read columns of " << table << " failed:" << query.lastError().text();
        return false;
    }
    while (query.next()) {
        // The comparison is case-sensitive although SQLite's column names are not, so the name
        // must be spelt as in the statement that adds it.
        if (query.value(QStringLiteral("name")).toString() == column) {
            return true;
        }
    }
    return false;
}

// SQLite has no "if not exists" for adding a column, and adding one twice is an error; the check
// lets a step succeed on a table that already has it. If the columns could not be read, no change
// is tried and the step fails, to be repeated at the next open.
bool CSessionStore::_addColumnIfMissing(const QString& table, const QString& column, const QString& sql,
                                        const char* failure)
{
    bool ok = false;
    if (_hasColumn(table, column, &ok)) {
        return true;
    }
    return ok && ExecStep(m_db, sql, failure);
}

// Existing rows get an empty text, which _parseAdminListStr reads as no administrators.
bool CSessionStore::_updateTo2()
{
    return _addColumnIfMissing(QStringLiteral("t_session"), QStringLiteral("adminList"),
                               QStringLiteral("ALTER TABLE t_session ADD adminList TEXT DEFAULT ''"),
                               "update t_session add adminList error:");
}

// This table is not in kTables, so new files get it from this step as well.
bool CSessionStore::_updateTo3()
{
    return ExecStep(m_db,
                    QStringLiteral("CREATE TABLE IF NOT EXISTS t_fileAttachment(fileId TEXT PRIMARY KEY NOT NULL, "
                                   "state INTEGER NOT NULL,path TEXT NOT NULL)"),
                    "failed to create table t_fileAttachment:");
}

// Adds the column and fills it once from firstMsgId. Both statements share the step's transaction,
// so a file that got the column here got the values too, and finding the column is reason enough
// to skip the copy. Running the copy again later would overwrite local values that have since
// changed.
bool CSessionStore::_updateTo4()
{
    bool ok = false;
    // Files made by this version's create statement have the column already and nothing to copy.
    if (_hasColumn(QStringLiteral("t_session"), QStringLiteral("firstMsgIdLocal"), &ok)) {
        return true;
    }
    return ok
        && ExecStep(m_db, QStringLiteral("ALTER TABLE t_session ADD COLUMN firstMsgIdLocal INTEGER NOT NULL DEFAULT 0;"),
                    "failed to ADD COLUMN table t_session :")
        && ExecStep(m_db, QStringLiteral("UPDATE t_session SET firstMsgIdLocal=firstMsgId"),
                    "failed to update table t_session :");
}

// SQLite cannot change the type of an existing column, so each table is renamed, created anew
// under its old name, filled from the renamed one, and the renamed one is dropped. The order is
// fixed: the new table needs the name to be free, and the old rows must be copied before they are
// dropped.
bool CSessionStore::_updateTo5()
{
    // Message ids become DOUBLE: both tables are rebuilt and their rows copied, in the step's
    // transaction, so a failure leaves the old tables and every row as they were.
    bool ok = false;
    // Asked before the renames, while t_file still is the old table. Files differ here, and the
    // answer decides both whether the new table gets the column and which copy statement is used.
    const bool hasFolderPath = _hasColumn(QStringLiteral("t_file"), QStringLiteral("folderPath"), &ok);
    if (!ok) {
        return false;
    }
    // The chain stops at the first failure. The copy names no target columns, so the SELECT must
    // list as many as the create statement in kTables has, in the same order, at present nine. A
    // column added to that create statement would make this INSERT fail for old files, and the
    // same goes for the shorter t_file copy below.
    const bool historyDone =
        ExecStep(m_db, QStringLiteral("ALTER TABLE t_history_msg RENAME TO t_history_msg_Old;"),
                 "failed to rename table t_history_msg: ")
        && ExecStep(m_db, QString::fromLatin1(kTables[kHistoryTable].sql), kTables[kHistoryTable].failure)
        && ExecStep(m_db,
                    QStringLiteral("INSERT INTO t_history_msg SELECT sessionId,msgId,sender,sendTime,content,searchStr,"
                                   "msgType,isDelete,receipt FROM t_history_msg_Old;"),
                    "failed to INSERT INTO t_history_msg:")
        && ExecStep(m_db, QStringLiteral("DROP TABLE t_history_msg_Old;"), "failed to DROP TABLE t_history_msg_Old:");
    if (!historyDone) {
        return false;
    }
    // The unpacked folders of folder messages that an older file knows are kept.
    const QString copyFiles = hasFolderPath
        ? QStringLiteral("INSERT INTO t_file(sessionId,msgId,fileId,filePath,fileState,imgWidth,imgHeight,hasDown,"
                         "isFolder,reqId,folderPath) SELECT sessionId,msgId,fileId,filePath,fileState,imgWidth,"
                         "imgHeight,hasDown,isFolder,reqId,ifnull(folderPath,'') FROM t_file_Old;")
        : QStringLiteral("INSERT INTO t_file SELECT sessionId,msgId,fileId,filePath,fileState,imgWidth,"
                         "imgHeight,hasDown,isFolder,reqId FROM t_file_Old;");
    // The folderPath column must be added between the create and the copy, since the create
    // statement lacks it and the longer copy writes to it. Its ifnull turns a missing path into an
    // empty text.
    return ExecStep(m_db, QStringLiteral("ALTER TABLE t_file RENAME TO t_file_Old;"), "failed to rename table t_file: ")
        && ExecStep(m_db, QString::fromLatin1(kTables[kFileTable].sql), kTables[kFileTable].failure)
        && (!hasFolderPath
            || ExecStep(m_db, session_store_detail::kAddFileFolderPathSql, "failed to ADD folderPath COLUMN table t_file :"))
        && ExecStep(m_db, copyFiles, "failed to INSERT INTO t_file:")
        && ExecStep(m_db, QStringLiteral("DROP TABLE t_file_Old;"), "failed to DROP TABLE t_file_Old:");
}

// Has to come after step 5, which rebuilds t_file from a fixed list of columns and would drop this
// one. Rows start with NULL, meaning that no directory is stored.
bool CSessionStore::_updateTo6()
{
    return _addColumnIfMissing(QStringLiteral("t_file"), QStringLiteral("lastSaveAsDir"),
                               QStringLiteral("ALTER TABLE t_file ADD COLUMN lastSaveAsDir TEXT DEFAULT NULL;"),
                               "failed to ADD lastSaveAsDir COLUMN table t_file :");
}

// Both session queries name remMsgId, so they cannot run on a file that has not reached this
// version. The column is DOUBLE, but _parseSessInfo reads it as a whole number.
bool CSessionStore::_updateTo7()
{
    return _addColumnIfMissing(QStringLiteral("t_session"), QStringLiteral("remMsgId"),
                               QStringLiteral("ALTER TABLE t_session ADD COLUMN remMsgId DOUBLE DEFAULT 0;"),
                               "failed to ADD remMsgId COLUMN table t_session :");
}

// SQLite accepts a NOT NULL column on an existing table only with a default that is not NULL,
// hence the empty text.
bool CSessionStore::_updateTo8()
{
    return _addColumnIfMissing(QStringLiteral("t_unsend_msg"), QStringLiteral("failReason"),
                               QStringLiteral("ALTER TABLE t_unsend_msg ADD COLUMN failReason TEXT NOT NULL DEFAULT '';"),
                               "failed to ADD failReason COLUMN table t_unsend_msg :");
}

// False stands for an unknown id as well as for a failed query, and only the second is logged;
// info is untouched in both cases. A failed member read does not change the result: the session is
// returned without its members.
bool CSessionStore::_GetSessionInfo(const QString& sessionId, CSessionInfo& info)
{
    QSqlQuery query = Prepare(m_db,
        QStringLiteral("select sessionId,type,groupType, isGroup,activeTime, version, title, initiator, "
                       "firstMsgIdLocal, firstMsgId, maxMsgId, remMsgId, lastReadMsgId, sessionRight, visibility, "
                       "right, uiFirstMsgId, uiMaxMsgId ,adminList from t_session where sessionId = ?"));
    query.addBindValue(sessionId);
    if (!query.exec()) {
        ZLOG_ERROR << "get session info error:" << query.lastError().text();
        return false;
    }
    if (!query.next()) {
        return false;
    }
    _parseSessInfo(query, info);
    QSqlQuery members(m_db);
    _parseSessMember(members, info);
    return true;
}

// The query must stand on a row. Values are fetched by name, so the order of the SELECT does not
// matter, but a column left out of it would quietly read as 0 or an empty text. Keep the column
// lists of both session queries in step with this method. Administrators are inserted into info,
// so it should be a fresh object.
void CSessionStore::_parseSessInfo(const QSqlQuery& query, CSessionInfo& info)
{
    const auto value = [&query](const char* column) { return query.value(QString::fromLatin1(column)); };
    info.sessionId = value("sessionId").toString();
    info.title = ClientUtils::CleanOutsideText(value("title").toString());
    info.type = value("type").toInt();
    info.sessionRight = value("sessionRight").toInt();
    info.visibility = value("visibility").toInt();
    info.right = value("right").toInt();
    info.groupType = value("groupType").isNull() ? 0 : value("groupType").toInt();
    info.isGroup = value("isGroup").toBool();
    info.activeTime = value("activeTime").toLongLong();
    info.version = value("version").toLongLong();
    info.initiator = value("initiator").toLongLong();
    info.firstMsgIdLocal = value("firstMsgIdLocal").toLongLong();
    info.firstMsgId = value("firstMsgId").toLongLong();
    info.maxMsgId = value("maxMsgId").toLongLong();
    info.remMsgId = value("remMsgId").toLongLong();
    info.lastReadMsgId = value("lastReadMsgId").toLongLong();
    info.uiFirstMsgId = value("uiFirstMsgId").toLongLong();
    info.uiMaxMsgId = value("uiMaxMsgId").toLongLong();
    // 0 is the column's default, so it is taken as not set and the real maximum is used: 0 with a
    // maxMsgId of 120 gives 120, while a stored 90 stays 90. The uiFirstMsgId has no such
    // fallback.
    if (info.uiMaxMsgId == 0) {
        info.uiMaxMsgId = info.maxMsgId;
    }
    _parseAdminListStr(value("adminList").toString(), info);
}

// Uses info.sessionId, so _parseSessInfo has to run first. The statement is prepared here on each
// call, which lets a caller pass the same query object for many sessions. On failure the members
// stay as they were.
void CSessionStore::_parseSessMember(QSqlQuery& query, CSessionInfo& info)
{
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select gid from t_session_member where sessionId = ?"));
    query.addBindValue(info.sessionId);
    if (!query.exec()) {
        ZLOG_ERROR << "get all session member failed:" << query.lastError().text();
        return;
    }
    while (query.next()) {
        info.members.insert(query.value(0).toLongLong());
    }
}

// The initiator is left out, and each id is followed by a comma, the last one too: initiator 7
// with administrators 7, 12 and 30 gives "12,30,".
QString CSessionStore::_makeAdminListStr(const CSessionInfo& info)
{
    QString text;
    for (const qint64 gid : info.adminList) {
        if (gid != info.initiator) {
            text += QString::number(gid) + QLatin1Char(',');
        }
    }
    return text;
}

// Reverses _makeAdminListStr: "12,30," gives 12 and 30. The initiator is not put back, so it must
// be compared separately with info.initiator.
void CSessionStore::_parseAdminListStr(const QString& text, CSessionInfo& info)
{
    // The text ends with ",": empty parts are separators, not an administrator with id 0.
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        info.adminList.insert(part.toLongLong());
    }
}

// Writes the ids in ascending order, separated by semicolons, with a plus after those whose value
// is true: 5 true and 9 false give "5+;9". An empty map gives an empty text.
QString CSessionStore::_makeReceiptStr(QMap<qint64, bool> receipts)
{
    QStringList parts;
    for (auto it = receipts.cbegin(); it != receipts.cend(); ++it) {
        parts.append(QString::number(it.key()) + (it.value() ? QStringLiteral("+") : QString()));
    }
    return parts.join(QLatin1Char(';'));
}

// Reverses _makeReceiptStr: "5+;9" gives 5 true and 9 false. That text has no separator at its
// end, unlike the administrator list, so the split does not have to skip empty parts. If an id
// occurs twice, the later one counts.
QMap<qint64, bool> CSessionStore::_parseReceiptStr(const QString& text)
{
    QMap<qint64, bool> receipts;
    if (text.isEmpty()) {
        return receipts;
    }
    const QStringList parts = text.split(QLatin1Char(';'));
    // A lone "0" stands for no receipts and must not become an entry for member 0.
    if (parts.size() == 1 && parts.front() == QStringLiteral("0")) {
        return receipts;
    }
    for (const QString& part : parts) {
        QString id = part;
        id.remove(QLatin1Char('+'));
        receipts[id.toLongLong()] = part.contains(QLatin1Char('+'));
    }
    return receipts;
}

// A message without a row reads as 0, the same as a stored 0, although GetSpecialMsgStateList
// returns only messages that do have a row. A failed query gives 4 instead, so that it is not
// mistaken for state 0.
int32_t CSessionStore::_getSpecialMsgState(const QString& sessionId, qint64 msgId)
{
    QSqlQuery query = Prepare(m_db, QStringLiteral("SELECT readState FROM t_special_msg_state WHERE sessionId = ? AND msgId = ?"));
    query.addBindValue(sessionId);
    query.addBindValue(msgId);
    if (!query.exec()) {
        ZLOG_ERROR << "get special msg read state:" << query.lastError().text();
        return 4;
    }
    return query.next() ? query.value(0).toInt() : 0;
}
