#pragma once

// The signed-in user's organisation: the database file "org.db" that the server publishes whole,
// its replacement when the server names a new file, and every question about users and
// departments, answered locally first and from the server for what the file lacks.
// Owned through std::shared_ptr. Public operations block their caller and may be called from any
// thread except "main_org_db_thread" and "sync_org_db_thread" (they wait for those queues).
// The live store is touched only on "main_org_db_thread"; synchronisation runs and downloads run
// on "sync_org_db_thread"; REST calls run on the caller's thread or on "sync_org_db_thread", never
// on "main_org_db_thread", so queries do not wait behind the network.

#include "data/store/org_store.h"
#include "err_info.h"
#include "protected_fields.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVector>

#include <functional>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class COrgService;

class COrgDataMgr final : public std::enable_shared_from_this<COrgDataMgr> {
public:
    enum SyncResult : int {
        kSyncWaitServerPush = 0,
        kSyncSucceeded = 1,
        kSyncFailed = 2,
    };

    static const char* const kMainQueue;
    static const char* const kSyncQueue;
    // Repeated expansions of one department from the server within this time are not sent.
    static constexpr qint64 kExpandThrottleMs = 300;

    COrgDataMgr();
    ~COrgDataMgr();

    COrgDataMgr(const COrgDataMgr&) = delete;
    COrgDataMgr& operator=(const COrgDataMgr&) = delete;

    // dbDir: the signed-in user's database folder (the application context's); orgId: the
    // signed-in user's organisation, sent with every organisation-file query. Returns at once: the
    // store opens on "main_org_db_thread", ahead of every operation asked after Init.
    void Init(const QString& dbDir, const QString& password, int32_t orgId = 0);
    // The current store; empty before Init. Use it on "main_org_db_thread" only, and only while
    // the operation that took it runs: a replacement opens a new one.
    [[nodiscard]] std::shared_ptr<COrgStore> GetOrgStore() const;

    SyncResult SyncOrg();
    // Installs the file that an organisation-change push names; false when it is already the
    // installed one or when the installation failed.
    bool HandleOrgUpdateEvent(const QString& fileId, ErrInfo& err);

    // Queries (the caller waits). Out-parameters as each says.
    bool GetUserInfo(qint64 gid, CUserInfo& user, ErrInfo& err);
    // The store's record only (those who left too), never the server's.
    bool GetUserInfoFromLocal(qint64 gid, CUserInfo& user);
    bool GetUserInfoWithDeptFromNet(qint64 gid, CUserInfo& user, ErrInfo& err);
    bool GetUserInfoByAccount(const QString& account, CUserInfo& user);
    bool GetUserInfoList(const std::set<qint64>& gids, QVector<CUserInfo>& users);
    bool GetUserInfoListFromLocal(const std::set<qint64>& gids, QVector<CUserInfo>& users);
    // Appends what the server knows, deleted users and "Unknown" placeholders for absent ids.
    bool GetUserInfoListFromNet(const std::set<qint64>& gids, QVector<CUserInfo>& users);
    bool GetUserInfoMap(const std::set<qint64>& gids, QMap<qint64, CUserInfo>& users);
    bool GetUserInfoMapFromNet(const std::set<qint64>& gids, QMap<qint64, CUserInfo>& users);
    // Adds json["users"]: the users named by the search result's one-to-one sessions and senders.
    bool GetUserInfoByGids(QJsonObject& json);
    bool GetChildDeptsFromLocal(int32_t deptId, QVector<CDeptInfo>& depts);
    // source 0: local; 1: the server; any other: false.
    bool GetChildUserAndDepts(int32_t deptId, int32_t orgId, int32_t& memberCount, QVector<CDeptInfo>& depts,
                              QVector<CUserInfo>& users, int32_t source);
    bool GetChildUserAndDeptsFromNet(int32_t deptId, int32_t orgId, int32_t& memberCount,
                                     QVector<CDeptInfo>& depts, QVector<CUserInfo>& users);
    bool GetDeptChildUsers(int32_t deptId, QVector<CUserInfo>& users);
    bool GetDeptAllUserList(int32_t deptId, QVector<CUserInfo>& users);
    bool GetDeptAllUserGidList(int32_t deptId, std::set<qint64>& gids);
    bool GetDeptInfoList(const QVector<int32_t>& deptIds, QVector<CDeptInfo>& depts, ErrInfo& err);
    bool GetUserDeptIdList(qint64 gid, std::vector<int32_t>& deptIds);
    bool GetUsersDeptIdList(const std::vector<qint64>& gids, std::map<qint64, std::vector<int32_t>>& deptIds);
    bool GetUserDeptFullPath(qint64 gid, std::vector<QList<int32_t>>& idLists);
    bool GetUserFullDeptPosition(qint64 gid, QVector<CUserDeptPosition>& positions);
    // GetUserFullDeptPosition for many users in one turn of "main_org_db_thread", started without
    // waiting: the future holds an entry for each user whose departments were read (none without
    // a store or when the queue refused the work). Wait for it on any other thread.
    using UserDeptPositions = std::map<qint64, QVector<CUserDeptPosition>>;
    std::future<UserDeptPositions> GetUsersFullDeptPositionAsync(std::vector<qint64> gids);
    bool GetRcaListFromNet(std::list<ClientUtils::RcaInfo>& list, ErrInfo& err);
    bool GetChildRcaUserAndDeptsFromNet(int32_t entId, int32_t deptId, QVector<CDeptInfo>& depts,
                                        QVector<CUserInfo>& users, QVector<CDeptUser>& memberships, ErrInfo& err);

    // Tests: the clock of the expansion throttle (milliseconds since the epoch).
    // own: the wall clock when empty; tests set their own
    void SetClock(std::function<qint64()> clock);

private:
    SyncResult _syncOrg();
    bool _downloadOrgDb(const QString& newFileId, ErrInfo& err);
    bool _rescueUnknownUsers(CUserInfoList& users);
    bool _prepareDownloadedDb(const QString& tmpPath, const CUserInfoList& rescued);
    bool _replaceOrgDb(const QString& tmpPath);
    // On "main_org_db_thread".
    bool _swapOnMainQueue(const QString& tmpPath);
    void _openStore();
    // Reads the store's pages that searches need, a part per turn of the queue, until all are read.
    static void _warmPages(const std::weak_ptr<COrgStore>& store);

    // Runs fn(store) on "main_org_db_thread" and waits; false when no store is open or the queue
    // refused the work.
    bool _local(std::function<bool(COrgStore&)> fn);
    // Runs fn(store) on "main_org_db_thread" without waiting.
    void _save(std::function<void(COrgStore&)> fn);

    QString _orgDbPath() const;
    QString _tmpDir() const;
    QString _tmpDbPath() const;

    std::mutex m_expandMutex; // guards m_expandTimes and m_clock
    std::map<int32_t, qint64> m_expandTimes;
    std::function<qint64()> m_clock;

    mutable std::mutex m_storeMutex; // guards m_store (replaced on "main_org_db_thread", read anywhere)
    std::shared_ptr<COrgStore> m_store;
    std::shared_ptr<COrgService> m_service;

    QString m_dbDir;
    QString m_password;
    int32_t m_orgId = 0;
};
