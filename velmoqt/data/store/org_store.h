#pragma once

#include "data/store/org_search_index.h"
#include "data/store/org_store_records.h"
#include "data/store/store_connection.h"
#include "data/user_info.h"

#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

// The signed-in user's copy of the enterprise's organisation in the encrypted "org.db":
// departments, memberships with positions, users, users who have left, and the server-built
// search index; plus a cache of the users read or written, and departments of other enterprises
// held in memory. Everything it holds arrives inside the downloaded file or through its writes.
// Not synchronised: one thread at a time, normally "main_org_db_thread", and the thread that
// built it (the connection belongs to that thread). Failures are logged and returned as false
// or as empty answers.
class COrgStore final {
public:
    // A department's place in the tree: (name path "Head Office/North/Sales", id path "/0/3/17/42").
    using DeptPath = std::pair<QString, QString>;

    // Opens "org.db" in the signed-in user's database folder (ClientUtils::IAppContext::GetDbDir;
    // dbFolder is not consulted) as a connection of its own ("org_<n>") of the "SQLITECIPHER"
    // driver, keyed with password when it is not empty, and creates the missing tables.
    COrgStore(const QString& dbFolder, const QString& password);
    // The same on the file dbPath through any SQLite driver and connection name: the benchmark
    // runs the store's own statements over the plain "QSQLITE" driver with it.
    COrgStore(const QString& dbPath, const QString& password, const QString& driverName,
              const QString& connectionName);
    // Closes and unregisters the connection. A background load of the colleague search is stopped
    // and waited for, and its result dropped.
    ~COrgStore();

    COrgStore(const COrgStore&) = delete;
    COrgStore& operator=(const COrgStore&) = delete;

    // Closes and unregisters the connection before the store goes (a file about to be replaced).
    // Every later operation of this store fails.
    void RemoveConnection();
    [[nodiscard]] QString ConnectionName() const { return m_connectionName; }
    [[nodiscard]] bool IsOpen() const;

    // Writes, each one transaction.
    void SaveDepts(const QVector<CDeptInfo>& depts);
    void SaveChildDepts(int32_t parentId, const QVector<CDeptInfo>& depts);
    bool SaveChildUsers(int32_t deptId, const QVector<CDeptUser>& users);
    // Every membership is stored under gid, whatever gid it carries.
    void SaveUserDepts(qint64 gid, const QVector<CDeptUser>& depts);
    // By the flags: deleted and left goes to t_unknown_user; deleted alone is removed from both
    // user tables and the cache; the others replace their t_user row. All but the removed go
    // into the cache.
    void SaveUsers(const QVector<CUserInfo>& users);
    void SaveUnknownUsers(const QVector<CUserInfo>& users);
    // Changes positions of existing memberships; the record's deptId is the decimal id.
    void UpdateDeptPositionList(const QVector<CUserDeptPosition>& positions);

    // Other enterprises, in memory only.
    void CacheRcaDepts(int32_t entId, const QVector<CDeptInfo>& depts);
    void CacheRcaUserDeptPositions(const QVector<CUserDeptPosition>& positions);
    void SetRcaList(const QStringList& list);
    [[nodiscard]] const QStringList& GetRcaList() const { return m_rcaList; }
    [[nodiscard]] bool IsRcaListSet() const { return m_rcaListSet; }
    [[nodiscard]] const QVector<CUserDeptPosition>& GetRcaUserDeptPositions() const { return m_rcaPositions; }
    // The first cached department with both ids, else a default record.
    [[nodiscard]] CDeptInfo GetRcaDeptInfo(int32_t entId, int32_t deptId) const;

    // Reads. Out-parameters are appended to, never cleared first.
    bool GetDeptChildDepts(int32_t parentId, QVector<CDeptInfo>& depts);
    bool GetDeptChildUsers(int32_t deptId, QVector<CUserInfo>& users);
    bool GetDeptInfoList(const QVector<int32_t>& deptIds, QVector<CDeptInfo>& depts);
    // Department -1 stands for the users placed directly in department 0.
    bool GetDeptAllUserGids(int32_t deptId, std::set<qint64>& gids);
    bool GetDeptAllUserInfoList(int32_t deptId, QVector<CUserInfo>& users);
    // From the cache, t_user or t_unknown_user (the last with both flags set); false, with the
    // record untouched and nothing cached, for a gid found nowhere.
    bool GetUserInfo(qint64 gid, CUserInfo& user);
    // The users of t_user (or the cache), in ascending gid order; others are skipped.
    bool GetUserInfoList(const std::set<qint64>& gids, QVector<CUserInfo>& users);
    bool GetUserInfoMap(const std::set<qint64>& gids, QMap<qint64, CUserInfo>& users);
    bool GetUserInfoByAccount(const QString& account, CUserInfo& user);
    // {"<gid>":{"name":chsName,"account":account,"gender":gender},...} for the gids found in
    // t_user, or in t_unknown_user when unknownTable; "{}" when none is found; empty on failure,
    // also when a gid is not a decimal integer.
    QString GetUserInfoByGids(const QSet<QString>& gids, bool unknownTable);
    bool GetUserDeptIdList(qint64 gid, std::vector<int32_t>& deptIds);
    // The same for many users in one read transaction; a user whose read fails is left out.
    bool GetUsersDeptIdList(const std::vector<qint64>& gids, std::map<qint64, std::vector<int32_t>>& deptIds);

    // Colleague search: the index joined with t_user, else t_user alone, topped up with users
    // who left; at most 200 users. The keyword is matched literally (no wildcards). Always true;
    // users is replaced by the hits, which also go into the cache.
    bool SearchUserByKey(const QString& keyword, QVector<CUserInfo>& users, bool includePhone);
    // Loads the colleague search into memory (about 200 bytes a user) on this thread, unless it is
    // there and current. Writes through this store keep it current; any other change to the file
    // makes the next search load it again. False when the tables cannot be read.
    bool PrepareSearch();
    // The same on a worker thread of its own, through a connection of its own to the file: true
    // when the search in memory is current, after installing a finished load; else starts a load
    // unless one is running. A load's result is installed by the next call or search, and dropped
    // for another load when the store's data changed after its start. SearchUserByKey does the
    // same, and runs its statements until a load is installed.
    bool PrepareSearchInBackground();
    // Called on the loading thread once a load waits to be installed, so that its owner can call
    // PrepareSearchInBackground on the store's thread. Set before the first load.
    // own: its data manager sets it as it opens the store; empty leaves the pages cold
    void SetSearchLoadedHandler(std::function<void()> handler) { m_searchLoaded = std::move(handler); }
    // Reads the next part of what a search reads besides the index (the users', departments' and
    // memberships' pages) through the store's connection, so that the first searches after an open
    // find them in its page cache instead of reading and decrypting them from the file. Each call
    // is short, so that the queue's other work runs between calls; false once all is read or a
    // statement failed.
    bool WarmSearchPages();
    // For tests: called on the loading thread before each load reads the file.
    // own: no wait when empty; tests hold the load
    void SetSearchLoadGate(std::function<void()> gate) { m_searchLoadGate = std::move(gate); }
    // Bytes the loaded colleague search holds; 0 when it is not loaded.
    [[nodiscard]] size_t SearchMemoryBytes() const;
    // At most 100 hits among the given users; false when a statement fails.
    bool SearchUserInParticipants(const QString& keyword, const std::set<qint64>& gids,
                                  QVector<SearchHotUserInfo>& hits);

    // Department paths, highest position weight first, then ascending department id. A
    // department whose chain of parents is broken or returns to itself gives no path.
    bool GetUserDeptFullPath(qint64 gid, std::vector<DeptPath>& paths);
    // Each path as its ids: [0, 3, 17, 42]; [-1] for department 0.
    bool GetUserFullDeptIdList(qint64 gid, std::vector<QList<int32_t>>& idLists);
    bool GetUserFullDeptPosition(qint64 gid, QVector<CUserDeptPosition>& positions);
    // GetUserFullDeptPosition for many users, one statement per batch of users and each department
    // path built once: an entry (replacing one already there) for each user whose departments were
    // all read; false when some user was left out for that.
    bool GetUsersFullDeptPosition(const std::vector<qint64>& gids,
                                  std::map<qint64, QVector<CUserDeptPosition>>& positions);

private:
    // Columns of the current row of a statement, by name: a missing column or NULL reads as an
    // empty text or 0.
    class Row final {
    public:
        explicit Row(const QSqlQuery& query);
        [[nodiscard]] bool Has(const char* column) const;
        // A text the directory wrote (a name, a number, a position), passed through the cleaner of
        // outside text: the file may hold what an older client stored as the server sent it.
        [[nodiscard]] QString Text(const char* column) const;
        // An account or id, exactly as stored.
        [[nodiscard]] QString Raw(const char* column) const;
        [[nodiscard]] qint64 Int64(const char* column) const;
        [[nodiscard]] int32_t Int(const char* column) const;

    private:
        const QSqlQuery& m_query;
        QSqlRecord m_record;
    };

    void _open(const QString& dbPath, const QString& password, const QString& driverName,
               const QString& connectionName);
    bool _initTables();
    bool _isTableExist(const QString& name);
    // Commits; rolls back when the commit fails.
    void _endTransaction();

    bool _findCachedUser(qint64 gid, CUserInfo& user) const;
    void _cacheUser(const CUserInfo& user);
    void _eraseCachedUser(qint64 gid);

    bool _getUser(qint64 gid, CUserInfo& user);
    bool _getUserByAccount(const QString& account, CUserInfo& user);
    bool _getDeptChildUsers(const std::set<int32_t>& deptIds, QVector<CUserInfo>& users);
    bool _collectChildDeptIds(int32_t deptId, std::set<int32_t>& deptIds);
    bool _collectDeptUserGids(int32_t deptId, std::set<qint64>& gids);
    std::set<int32_t> _subtreeDeptIds(int32_t deptId);

    QVector<CUserInfo> _doSearchUserByKey(const QString& keyword, int32_t offset, int32_t limit,
                                          bool includePhone);

    using ChangeStamp = store_connection::ChangeStamp;
    // The colleague search in memory: t_user (with its index entries) and t_unknown_user, and the
    // change counters it was loaded or last refreshed at.
    struct SearchCache {
        COrgSearchIndex users;
        COrgSearchIndex departed;
        bool hasIndexTable = false;
        ChangeStamp stamp;
    };
    // Kept current across one write of this store: refreshes the written users afterwards when
    // the cache was current before, else drops it.
    class SearchWrite;
    // A background load, shared with its loading thread.
    struct SearchLoad;
    [[nodiscard]] ChangeStamp _changeStamp() const { return store_connection::ReadChangeStamp(m_db); }
    bool _searchCacheCurrent();
    // Reads the whole colleague search through db into cache; false when a statement fails or
    // cancelled is set.
    static bool _loadSearch(const QSqlDatabase& db, SearchCache& cache, const std::atomic<bool>* cancelled);
    static bool _tableExists(const QSqlDatabase& db, const QString& name);
    bool _installLoaded(const ChangeStamp& now);
    void _startSearchLoad(const ChangeStamp& now);
    // Stops a running load, whose result could not be installed any more; true when there was one.
    bool _cancelSearchLoad();
    void _refreshSearchCache(const std::set<qint64>& gids);
    bool _readSearchEntry(const QString& table, qint64 gid, COrgSearchIndex::Entry& entry);
    bool _searchFromCache(const QString& keyword, int32_t limit, bool includePhone, QVector<CUserInfo>& result);
    void _appendUsersByGid(const QString& table, const std::vector<qint64>& gids, bool departed,
                           QVector<CUserInfo>& result);

    // The departments read by earlier calls, by id (none where no row was found), kept while
    // the change stamp holds: the users of one search share most of their upper departments.
    struct DeptRows {
        ChangeStamp stamp;
        std::unordered_map<int32_t, std::optional<std::pair<QString, int32_t>>> byId; // name, parent id
    };
    class DeptPathReader;
    bool _buildDeptPath(int32_t deptId, DeptPathReader& reader, DeptPath& path);
    bool _walkDeptPath(int32_t deptId, DeptPathReader& reader, DeptPath& path);

    struct DeptPositionRow {
        int32_t deptId = 0;
        QString deptName;
        QString position;
        int32_t posWeight = 0;
    };
    // A user's memberships, in their order, with their full department paths; false when a path
    // could not be built.
    bool _fullDeptPositions(qint64 gid, const std::vector<DeptPositionRow>& memberships, DeptPathReader& reader,
                            QVector<CUserDeptPosition>& positions);

    // Appends read(row) for every remaining row of an executed statement.
    template <class T, class Read>
    static void _appendRows(QSqlQuery& query, QVector<T>& out, Read read);

    static void _readUserRow(const Row& row, CUserInfo& user);
    static void _readUnknownUserRow(const Row& row, CUserInfo& user);
    static CUserInfo _readDeptMemberRow(const Row& row);
    static CUserInfo _readSearchUserRow(const Row& row);
    static CDeptInfo _readDeptRow(const Row& row);
    static SearchHotUserInfo _readParticipantHitRow(const Row& row);
    static DeptPositionRow _readDeptPositionRow(const Row& row);

    std::map<qint64, CUserInfo> m_userCache;
    DeptRows m_deptRows;
    std::unique_ptr<SearchCache> m_search;
    // The last background load started; the loading thread works on it in start order.
    std::shared_ptr<SearchLoad> m_searchLoad;
    std::function<void()> m_searchLoaded;
    std::function<void()> m_searchLoadGate;
    // Where WarmSearchPages goes on: the statement, and the last key it read.
    size_t m_warmStatement = 0;
    qint64 m_warmAfter = -1;
    QSqlDatabase m_db;
    QString m_connectionName;
    // What a background load opens its own connection with.
    QString m_dbPath;
    QString m_password;
    QString m_driverName;
    QStringList m_rcaList;
    bool m_rcaListSet = false;
    QVector<CDeptInfo> m_rcaDepts;
    QVector<CUserDeptPosition> m_rcaPositions;
};

template <class T, class Read>
void COrgStore::_appendRows(QSqlQuery& query, QVector<T>& out, Read read)
{
    const Row row(query);
    while (query.next()) {
        out.append(read(row));
    }
}

class COrgStore::SearchWrite final {
public:
    explicit SearchWrite(COrgStore& store, std::set<qint64> gids = {})
        : m_store(store), m_gids(std::move(gids)), m_current(store._searchCacheCurrent()),
          // The write would make a running load's result stale, and the load would hold its read
          // lock against the write meanwhile: it starts again after the write.
          m_reload(store._cancelSearchLoad())
    {
    }
    ~SearchWrite()
    {
        if (m_current) {
            m_store._refreshSearchCache(m_gids);
        } else {
            m_store.m_search.reset();
            if (m_reload) {
                m_store._startSearchLoad(m_store._changeStamp());
            }
        }
    }
    SearchWrite(const SearchWrite&) = delete;
    SearchWrite& operator=(const SearchWrite&) = delete;

private:
    COrgStore& m_store;
    std::set<qint64> m_gids;
    bool m_current;
    bool m_reload;
};

struct COrgStore::SearchLoad {
    // Set by the store: the loading thread stops at its next check and drops what it read.
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::condition_variable finished;
    // The result is final.
    bool done = false;
    // Nothing more of the load runs, its handler included.
    bool ended = false;
    // The loaded search, stamped with the store's change counters at the start; null when the
    // load failed or was cancelled.
    std::unique_ptr<SearchCache> result;
};
