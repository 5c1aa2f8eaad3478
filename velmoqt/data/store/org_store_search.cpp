/*
 * Finds users by a typed keyword, from an in-memory copy of the searchable columns when it is
 * current and otherwise with LIKE statements. The copy yields only gids, and the full rows are
 * then read from the file. It carries the change stamp of the data it was read from and is used
 * only while that equals the store's present stamp. PrepareSearch loads it on the calling thread;
 * PrepareSearchInBackground has another thread load it and takes the result from a shared
 * SearchLoad, guarded by its mutex, on a later call. _refreshSearchCache keeps the copy current
 * after writes.
 */
#include "org_store.h"

#include "client_utils/outside_text.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "platform/log_stream_qt.h"
#include "platform/thread_pool.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Covers both tables together: users from t_unknown_user only fill what t_user left free.
constexpr int32_t kSearchLimit = 200;
constexpr int32_t kParticipantLimit = 100;

// Each LIKE carries ESCAPE '/', and the keyword is bound as '%keyword%' with '/', '%' and '_'
// escaped: a typed keyword is matched literally and never becomes part of the statement.
//
// The index statements answer what a join of t_search with t_user grouped by gid answers (the
// users with an index entry whose value matches or, with the phone numbers, whose mobile, phone
// or account matches), in gid order. They scan t_search once instead of walking it in gid order
// with a row lookup per entry, which costs three times as much on a large organisation.
const QString kIndexSearchWithPhone = QStringLiteral(
    "SELECT b.* FROM t_user AS b WHERE b.gid IN (SELECT gid FROM t_search WHERE value LIKE :k ESCAPE '/' "
    "UNION ALL SELECT u.gid FROM t_user AS u WHERE (u.mobile LIKE :k ESCAPE '/' OR u.phone LIKE :k ESCAPE '/' "
    "OR u.account LIKE :k ESCAPE '/') AND EXISTS (SELECT 1 FROM t_search AS a WHERE a.gid = u.gid)) "
    "ORDER BY b.gid LIMIT :limit OFFSET :offset");
// The IN subquery gives a user once, however many of the user's index entries match.
const QString kIndexSearch = QStringLiteral(
    "SELECT b.* FROM t_user AS b WHERE b.gid IN (SELECT gid FROM t_search WHERE value LIKE :k ESCAPE '/') "
    "ORDER BY b.gid LIMIT :limit OFFSET :offset");
// %1 is the table: t_user, or t_unknown_user for the top-up.
const QString kPlainSearchWithPhone = QStringLiteral(
    "SELECT * FROM %1 WHERE account LIKE :k ESCAPE '/' OR chsName LIKE :k ESCAPE '/' OR engName LIKE :k ESCAPE '/' "
    "OR mobile LIKE :k ESCAPE '/' OR phone LIKE :k ESCAPE '/' LIMIT :limit OFFSET :offset");
const QString kPlainSearch = QStringLiteral(
    "SELECT * FROM %1 WHERE account LIKE :k ESCAPE '/' OR chsName LIKE :k ESCAPE '/' OR engName LIKE :k ESCAPE '/' "
    "LIMIT :limit OFFSET :offset");

// Puts '/' before each character that LIKE would treat specially, including '/' itself, as that is
// the escape character: 50%_a becomes %50/%/_a% and a/b becomes %a//b%. An empty keyword becomes
// %%, which matches every value that isn't null.
QString ContainsPattern(const QString& keyword)
{
    QString escaped;
    escaped.reserve(keyword.size() + 2);
    escaped += QLatin1Char('%');
    for (const QChar c : keyword) {
        if (c == QLatin1Char('/') || c == QLatin1Char('%') || c == QLatin1Char('_')) {
            escaped += QLatin1Char('/');
        }
        escaped += c;
    }
    escaped += QLatin1Char('%');
    return escaped;
}

// An IN list of gids that the caller holds as numbers, never text from outside.
QString GidList(const std::set<qint64>& gids)
{
    QStringList parts;
    parts.reserve(int(gids.size()));
    for (const qint64 gid : gids) {
        parts.append(QString::number(gid));
    }
    return parts.join(QLatin1Char(','));
}

// The values are bound by name because :k stands in up to five places of a statement and one
// bindValue fills them all. The query may be one used before; preparing it again drops its earlier
// rows.
bool ExecSearch(QSqlQuery& query, const QString& sql, const QString& keyword, int32_t limit, int32_t offset)
{
    query.prepare(sql);
    query.bindValue(QStringLiteral(":k"), ContainsPattern(keyword));
    query.bindValue(QStringLiteral(":limit"), limit);
    query.bindValue(QStringLiteral(":offset"), offset);
    return query.exec();
}

} // namespace

namespace {

// Above this many users written at once, the search cache is loaded again rather than refreshed
// user by user.
constexpr size_t kMaxRefreshedUsers = 1000;

// The loading thread of the colleague search, apart from the organisation queue.
const char* const kSearchLoadQueue = "org_search_load_thread";

// ReadSearchColumns reads these columns by position, so their order must change in both places
// together. The table name is appended by the caller.
const QString kSearchColumns = QStringLiteral("SELECT gid, account, chsName, engName, mobile, phone FROM ");

// Leaves entry.indexValues alone. Callers reuse one entry for many rows and must clear that list
// themselves.
void ReadSearchColumns(const QSqlQuery& query, COrgSearchIndex::Entry& entry)
{
    entry.gid = query.value(0).toLongLong();
    entry.account = query.value(1).toString();
    entry.chsName = ClientUtils::CleanOutsideText(query.value(2).toString());
    entry.engName = ClientUtils::CleanOutsideText(query.value(3).toString());
    entry.mobile = ClientUtils::CleanOutsideText(query.value(4).toString());
    entry.phone = ClientUtils::CleanOutsideText(query.value(5).toString());
}

} // namespace

bool COrgStore::_searchCacheCurrent()
{
    return m_search && _changeStamp() == m_search->stamp;
}

// Counts only the copy in use, not a loaded one still waiting in m_searchLoad.
size_t COrgStore::SearchMemoryBytes() const
{
    return m_search ? sizeof(SearchCache) + m_search->users.MemoryBytes() + m_search->departed.MemoryBytes() : 0;
}

// Blocks the caller for the whole load. The outdated copy is released first, so that it doesn't
// take memory beside the new one.
bool COrgStore::PrepareSearch()
{
    if (_searchCacheCurrent()) {
        return true;
    }
    m_search.reset();
    auto cache = std::make_unique<SearchCache>();
    // Taken before the rows are read. A write by another connection during the load then makes the
    // stamps differ and the copy is loaded again; a stamp taken afterwards would pass old rows off
    // as current.
    cache->stamp = _changeStamp();
    if (cache->stamp.changes < 0 || !_loadSearch(m_db, *cache, nullptr)) {
        return false;
    }
    m_search = std::move(cache);
    return true;
}

// Reads t_user and t_search side by side in one pass, then t_unknown_user. On false the cache may
// be half filled, so the caller must throw it away.
bool COrgStore::_loadSearch(const QSqlDatabase& db, SearchCache& cache, const std::atomic<bool>* cancelled)
{
    // Checked every so many rows: a cancelled load must let go of its read lock soon.
    constexpr int kRowsPerCheck = 1024;
    int rows = 0;
    // The flag is looked at on rows 1024, 2048 and so on, counted across both loops. Without a
    // flag nothing is counted and the load runs to its end.
    const auto stop = [&rows, cancelled] {
        return cancelled && ++rows % kRowsPerCheck == 0 && cancelled->load(std::memory_order_relaxed);
    };
    // Remembered with the copy, as searches must know whether to try the index values before the
    // names.
    cache.hasIndexTable = _tableExists(db, QStringLiteral("t_search"));

    QSqlQuery users(db);
    // Forward only keeps Qt from storing every row already passed, which matters when whole tables
    // are read.
    users.setForwardOnly(true);
    QSqlQuery index(db);
    index.setForwardOnly(true);
    if (!users.exec(kSearchColumns + QStringLiteral("t_user ORDER BY gid")) ||
        (cache.hasIndexTable && !index.exec(QStringLiteral("SELECT gid, value FROM t_search ORDER BY gid")))) {
        ZLOG_ERROR << "load the colleague search failed: " << users.lastError().text() << index.lastError().text();
        return false;
    }
    // Both in gid order: the index entries are merged in as the users go by.
    bool onEntry = cache.hasIndexTable && index.next();
    COrgSearchIndex::Entry entry;
    while (users.next()) {
        if (stop()) {
            return false;
        }
        ReadSearchColumns(users, entry);
        entry.indexValues.clear();
        // Passes over entries whose gid has no row in t_user. With users 5 and 9 and entries for
        // 5, 5, 7 and 9, user 5 takes two entries, 7 is dropped when 9 comes up, and 9 takes its
        // own.
        while (onEntry && index.value(0).toLongLong() < entry.gid) {
            onEntry = index.next();
        }
        while (onEntry && index.value(0).toLongLong() == entry.gid) {
            entry.indexValues.append(ClientUtils::CleanOutsideText(index.value(1).toString()));
            onEntry = index.next();
        }
        cache.users.Put(entry);
    }
    QSqlQuery departed(db);
    departed.setForwardOnly(true);
    if (!departed.exec(kSearchColumns + QStringLiteral("t_unknown_user ORDER BY gid"))) {
        ZLOG_ERROR << "load the colleague search failed: " << departed.lastError().text();
        return false;
    }
    // Removes the index values of the last t_user row, which every departed user would otherwise
    // carry.
    entry.indexValues.clear();
    while (departed.next()) {
        if (stop()) {
            return false;
        }
        ReadSearchColumns(departed, entry);
        cache.departed.Put(entry);
    }
    // Catches a cancel that came after the last full 1024 rows, or during a load too small to
    // reach a check.
    return !(cancelled && cancelled->load(std::memory_order_relaxed));
}

// True means that the copy can be searched now. On false the caller has to use the statements for
// this search; a load is then usually under way, and a later call installs its result.
bool COrgStore::PrepareSearchInBackground()
{
    const ChangeStamp now = _changeStamp();
    if (m_search && m_search->stamp == now) {
        return true;
    }
    m_search.reset();
    if (_installLoaded(now)) {
        return true;
    }
    _startSearchLoad(now);
    return false;
}

bool COrgStore::_installLoaded(const ChangeStamp& now)
{
    if (!m_searchLoad) {
        return false;
    }
    std::unique_ptr<SearchCache> loaded;
    {
        // The lock is held only long enough to move the result out. After that result is empty, so
        // a second call finds the load done but nothing to install.
        std::lock_guard<std::mutex> lock(m_searchLoad->mutex);
        if (!m_searchLoad->done) {
            return false;
        }
        loaded = std::move(m_searchLoad->result);
    }
    // m_searchLoad stays, so that the store's end still waits for the rest of the load.
    // Written meanwhile, through this connection or another: what was read may be stale.
    if (!loaded || now.changes < 0 || !(loaded->stamp == now)) {
        return false;
    }
    m_search = std::move(loaded);
    return true;
}

// Does nothing without a usable stamp, since a copy loaded under it could never be installed.
void COrgStore::_startSearchLoad(const ChangeStamp& now)
{
    if (now.changes < 0) {
        return;
    }
    // A cancelled load doesn't hold back a new one, even while it is still running; its job keeps
    // its own SearchLoad alive.
    if (m_searchLoad && !m_searchLoad->cancelled) {
        std::lock_guard<std::mutex> lock(m_searchLoad->mutex);
        if (!m_searchLoad->done) {
            return; // still running, and not stale yet
        }
    }
    // Shared by all stores of the process and atomic, so each load gets a connection name of its
    // own. Qt would replace an existing connection if a name were used again.
    static std::atomic<int> s_loads{0};
    const QString connection = QStringLiteral("%1_search_load_%2").arg(m_connectionName).arg(++s_loads);
    // Owned by both the store and the job, so it stays valid for whichever finishes last.
    auto load = std::make_shared<SearchLoad>();
    m_searchLoad = load;
    // Captures copies and not the store itself, so the job reads no member of the store from the
    // other thread.
    const auto work = [load, now, connection, path = m_dbPath, password = m_password, driver = m_driverName,
                       gate = m_searchLoadGate, loaded = m_searchLoaded] {
        if (gate) {
            gate();
        }
        auto cache = std::make_unique<SearchCache>();
        // The store's stamp from before the load was queued, not one read on this connection.
        // _installLoaded compares it with the store's later stamp, so a write in between shows up
        // as a difference.
        cache->stamp = now;
        bool ok = false;
        if (!load->cancelled) {
            // A connection of this thread's own, made and ended here; only reads go through it, so
            // that it moves none of the store connection's change counters.
            QSqlDatabase db = QSqlDatabase::addDatabase(driver, connection);
            db.setDatabaseName(path);
            if (!password.isEmpty()) {
                db.setPassword(password);
            }
            // Read only also means that opening never creates a missing database file.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (!db.open()) {
                ZLOG_ERROR << "load the colleague search failed: " << db.lastError().text();
            } else {
                ok = _loadSearch(db, *cache, &load->cancelled);
            }
            db.close();
            // The handle has to be let go before removeDatabase, or Qt still counts the connection
            // as in use. The queries of _loadSearch ended when it returned.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection);
        }
        {
            std::lock_guard<std::mutex> lock(load->mutex);
            if (ok) {
                load->result = std::move(cache);
            }
            // Set after a failure or a cancel too, so that _startSearchLoad isn't blocked for
            // good; an empty result then tells that there is nothing to install.
            load->done = true;
        }
        // Called without the mutex, as the callback may lead back into the store, whose
        // _installLoaded takes the same mutex. It runs before ended is set, so waiting for ended
        // also covers the callback.
        if (ok && loaded) {
            loaded();
        }
        // done says that the result can be fetched, ended that the job has nothing left to do but
        // leave.
        std::lock_guard<std::mutex> lock(load->mutex);
        load->ended = true;
        load->finished.notify_all();
    };
    try {
        (void)GetNamedThreadPool(QString::fromLatin1(kSearchLoadQueue))->enqueue(work);
    } catch (const std::exception& e) {
        ZLOG_ERROR << "load the colleague search not started: " << e.what();
        std::lock_guard<std::mutex> lock(load->mutex);
        // A job that was never queued can't set these flags itself, and a wait for ended would
        // never finish.
        load->done = true;
        load->ended = true;
    }
}

// Only raises the flag and doesn't wait; a running load stops at its next check. True means that a
// load not yet done was cancelled by this call.
bool COrgStore::_cancelSearchLoad()
{
    if (!m_searchLoad || m_searchLoad->cancelled) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_searchLoad->mutex);
    m_searchLoad->cancelled = true;
    return !m_searchLoad->done;
}

// Each call reads up to 4096 rows of one statement and drops their values, as only the reading of
// the pages matters. Call it again while it returns true; m_warmStatement and m_warmAfter hold the
// place between calls.
bool COrgStore::WarmSearchPages()
{
    // In key order, a part at a time: the tables' rows by rowid, and the memberships' gid index
    // that finds a user's departments.
    static const char* const kWarmStatements[] = {
        "SELECT gid FROM t_user WHERE gid > ? ORDER BY gid LIMIT ?",
        "SELECT rowid FROM t_deptuser WHERE rowid > ? ORDER BY rowid LIMIT ?",
        "SELECT gid FROM t_deptuser WHERE gid > ? ORDER BY gid LIMIT ?",
        "SELECT deptId FROM t_dept WHERE deptId > ? ORDER BY deptId LIMIT ?",
    };
    constexpr int kRowsPerCall = 4096;
    constexpr size_t kStatements = sizeof(kWarmStatements) / sizeof(kWarmStatements[0]);
    if (m_warmStatement >= kStatements || !m_db.isOpen()) {
        return false;
    }
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QString::fromLatin1(kWarmStatements[m_warmStatement]));
    query.addBindValue(m_warmAfter);
    query.addBindValue(kRowsPerCall);
    if (!query.exec()) {
        ZLOG_WARNING << "warm the organisation's pages stopped: " << query.lastError().text();
        // Skips all remaining statements, so later calls return false at once instead of failing
        // again.
        m_warmStatement = kStatements;
        return false;
    }
    int rows = 0;
    while (query.next()) {
        m_warmAfter = query.value(0).toLongLong();
        ++rows;
    }
    // Fewer rows than asked for means that the table is finished. One with exactly 4096 rows takes
    // a second call, which reads none and moves on. The key starts again at -1 so that id 0 is
    // included.
    if (rows < kRowsPerCall) {
        ++m_warmStatement;
        m_warmAfter = -1;
    }
    return m_warmStatement < kStatements;
}

// Needs m_search to be set. A missing row and a failed read both give false, on which
// _refreshSearchCache removes the user from the copy.
bool COrgStore::_readSearchEntry(const QString& table, qint64 gid, COrgSearchIndex::Entry& entry)
{
    QSqlQuery query(m_db);
    query.prepare(kSearchColumns + table + QStringLiteral(" WHERE gid = ?"));
    query.bindValue(0, gid);
    if (!query.exec() || !query.next()) {
        return false;
    }
    ReadSearchColumns(query, entry);
    entry.indexValues.clear();
    // Only t_user entries carry index values, as in _loadSearch. The query can be reused here
    // because its row has already been copied into entry.
    if (table == QLatin1String("t_user") && m_search->hasIndexTable) {
        query.prepare(QStringLiteral("SELECT value FROM t_search WHERE gid = ?"));
        query.bindValue(0, gid);
        if (query.exec()) {
            while (query.next()) {
                entry.indexValues.append(ClientUtils::CleanOutsideText(query.value(0).toString()));
            }
        }
    }
    return true;
}

// gids must name every user written since the copy's stamp. The stamp is renewed at the end, so a
// user left out would stay outdated in a copy that counts as current.
void COrgStore::_refreshSearchCache(const std::set<qint64>& gids)
{
    if (!m_search) {
        return;
    }
    // Exactly 1000 users are still refreshed one by one; from 1001 the copy is dropped and
    // searches use the statements until the new load is installed.
    if (gids.size() > kMaxRefreshedUsers) {
        m_search.reset();
        _startSearchLoad(_changeStamp());
        return;
    }
    COrgSearchIndex::Entry entry;
    for (const qint64 gid : gids) {
        // Both tables are read for each gid, so a user who moved from t_user to t_unknown_user is
        // removed from one index and put into the other.
        if (_readSearchEntry(QStringLiteral("t_user"), gid, entry)) {
            m_search->users.Put(entry);
        } else {
            m_search->users.Remove(gid);
        }
        if (_readSearchEntry(QStringLiteral("t_unknown_user"), gid, entry)) {
            m_search->departed.Put(entry);
        } else {
            m_search->departed.Remove(gid);
        }
    }
    m_search->stamp = _changeStamp();
}

void COrgStore::_appendUsersByGid(const QString& table, const std::vector<qint64>& gids, bool departed,
                                  QVector<CUserInfo>& result)
{
    // Without gids there is nothing to look up, so no statement is run.
    if (gids.empty()) {
        return;
    }
    QStringList parts;
    parts.reserve(int(gids.size()));
    for (const qint64 gid : gids) {
        parts.append(QString::number(gid));
    }
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT * FROM %1 WHERE gid IN (%2) ORDER BY gid")
                        .arg(table, parts.join(QLatin1Char(','))))) {
        ZLOG_ERROR << "search users failed: " << query.lastError().text();
        return;
    }
    const Row row(query);
    while (query.next()) {
        CUserInfo user;
        if (departed) {
            _readUnknownUserRow(row, user);
        } else {
            user = _readSearchUserRow(row);
        }
        // Found users enter the user cache, so that opening a hit afterwards needs no further
        // read.
        _cacheUser(user);
        result.append(user);
    }
}

// What the statements below answer, from memory: the index, else t_user alone, then the top-up of
// departed users, each in gid order as the statements give them.
bool COrgStore::_searchFromCache(const QString& keyword, int32_t limit, bool includePhone,
                                 QVector<CUserInfo>& result)
{
    // Some keywords can't be answered from memory, and the copy may not be loaded yet; in both
    // cases result is untouched and the caller runs the statements.
    if (!COrgSearchIndex::CanSearch(keyword) || !PrepareSearchInBackground()) {
        return false;
    }
    using Fields = COrgSearchIndex::Fields;
    const Fields plain = includePhone ? Fields::NamesAndNumbers : Fields::Names;
    std::vector<qint64> gids;
    if (m_search->hasIndexTable) {
        gids = m_search->users.Find(keyword, includePhone ? Fields::IndexOrNumbers : Fields::Index, limit);
    }
    // The names are tried only when the index found nobody, just as the statements fall back.
    if (gids.empty()) {
        gids = m_search->users.Find(keyword, plain, limit);
    }
    _appendUsersByGid(QStringLiteral("t_user"), gids, false, result);
    // Counts the rows really read, so result must come in empty. With a limit of 200 and 150 users
    // found, at most 50 departed ones are added.
    const int32_t remaining = limit - result.size();
    if (remaining > 0) {
        _appendUsersByGid(QStringLiteral("t_unknown_user"), m_search->departed.Find(keyword, plain, remaining), true,
                          result);
    }
    return true;
}

QVector<CUserInfo> COrgStore::_doSearchUserByKey(const QString& keyword, int32_t offset, int32_t limit,
                                                 bool includePhone)
{
    QVector<CUserInfo> result;
    // Only the first page can come from memory, as Find takes a limit but no offset.
    if (offset == 0 && _searchFromCache(keyword, limit, includePhone, result)) {
        return result;
    }
    result.clear();
    QSqlQuery query(m_db);

    // The probe of the index is the index statement itself, so its rows are the answer when it
    // finds any. A failed probe counts as a hit, as the index statement then fails the same way.
    bool ok = true;
    bool onRow = false;
    bool fallBack = true;
    if (_isTableExist(QStringLiteral("t_search"))) {
        ok = ExecSearch(query, includePhone ? kIndexSearchWithPhone : kIndexSearch, keyword, limit, offset);
        if (!ok) {
            ZLOG_ERROR << "search users in t_search failed: " << query.lastError().text();
        }
        onRow = ok && query.next();
        fallBack = ok && !onRow;
    }
    if (fallBack) {
        ok = ExecSearch(query, (includePhone ? kPlainSearchWithPhone : kPlainSearch).arg(QStringLiteral("t_user")),
                        keyword, limit, offset);
        onRow = ok && query.next();
    }
    if (!ok) {
        ZLOG_DEBUG << "search users failed: " << query.lastError().text();
        ZLOG_ERROR << "search users failed: " << query.lastError().text();
    } else if (onRow) {
        const Row row(query);
        // The query already stands on its first row, because next() was called to see whether
        // there was one. A plain while (query.next()) would lose that row.
        do {
            CUserInfo user = _readSearchUserRow(row);
            _cacheUser(user);
            result.append(user);
        } while (query.next());
    }

    // Also reached when the statements on t_user failed; result is then empty and the whole limit
    // goes to departed users.
    const int32_t remaining = limit - result.size();
    if (remaining > 0) {
        if (ExecSearch(query,
                       (includePhone ? kPlainSearchWithPhone : kPlainSearch).arg(QStringLiteral("t_unknown_user")),
                       keyword, remaining, offset)) {
            const Row row(query);
            while (query.next()) {
                CUserInfo user;
                _readUnknownUserRow(row, user);
                _cacheUser(user);
                result.append(user);
            }
        }
    }
    return result;
}

// Replaces the content of users rather than adding to it, and returns true even when nothing was
// found or a statement failed.
bool COrgStore::SearchUserByKey(const QString& keyword, QVector<CUserInfo>& users, bool includePhone)
{
    users = _doSearchUserByKey(keyword, 0, kSearchLimit, includePhone);
    return true;
}

// Searches among the given gids with statements only, never from the in-memory copy, and adds to
// hits. With t_search it first finds the matching gids and then reads their rows; without it the
// names and account are matched directly.
bool COrgStore::SearchUserInParticipants(const QString& keyword, const std::set<qint64>& gids,
                                         QVector<SearchHotUserInfo>& hits)
{
    const QString gidList = GidList(gids);
    QSqlQuery query(m_db);
    if (!_isTableExist(QStringLiteral("t_search"))) {
        query.prepare(QStringLiteral("SELECT * FROM t_user WHERE gid IN (%1) AND (account LIKE :k ESCAPE '/' OR "
                                     "chsName LIKE :k ESCAPE '/' OR engName LIKE :k ESCAPE '/')")
                          .arg(gidList));
        query.bindValue(QStringLiteral(":k"), ContainsPattern(keyword));
        if (!query.exec()) {
            ZLOG_ERROR << "search users failed: " << query.lastError().text();
            return false;
        }
        _appendRows(query, hits, _readParticipantHitRow);
        return true;
    }

    // The participants whose best index entry (highest stype) matches, at most 100 of them.
    query.prepare(QStringLiteral("select distinct gid, stype from t_search WHERE gid in( %1 ) and value like :k "
                                 "escape '/' group by gid order by stype desc limit %2")
                      .arg(gidList)
                      .arg(kParticipantLimit));
    query.bindValue(QStringLiteral(":k"), ContainsPattern(keyword));
    if (!query.exec()) {
        ZLOG_ERROR << "search users failed: " << query.lastError().text();
        return false;
    }
    // The gids are copied out first, because preparing the next statement on the same query
    // discards these rows.
    QStringList matched;
    while (query.next()) {
        matched.append(QString::number(query.value(0).toLongLong()));
    }
    // When nobody matched this reads "gid in ()", which SQLite accepts as an empty list, so hits
    // gains nothing and the call still succeeds.
    query.prepare(QStringLiteral("select distinct gid, account, chsName, gender from t_user WHERE gid in (%1);")
                      .arg(matched.join(QLatin1Char(','))));
    if (!query.exec()) {
        ZLOG_ERROR << "select distinct gid, account, chsName, gender from t_user: " << query.lastError().text();
        return false;
    }
    _appendRows(query, hits, _readParticipantHitRow);
    return true;
}
