#pragma once

// The organisation as the user interface asks for it: departments, their users in order, users'
// department paths, other enterprises' (rca) lists, the user card, and keeping the local
// organisation and the enterprise configuration in step with the server. Nothing is cached here:
// every question goes to the organisation data manager.
//
// Main thread object: public operations are called there and return at once; the work runs on the
// global pool (the configuration refresh on the serial queue "work_thread_pool") and answers come
// back on the main thread as a signal, a promise continuation or a callback, except
// onEntCommonCfgChanged and onSyncOrgFinished, which are emitted on the worker (queued to
// main-thread receivers). Posted work holds a shared_ptr to the model. The data managers are
// taken at each sign-in (CModelHub::onLoginSucc); callers query only after it.

#include "model_meta_types.h"
#include "model_tasks.h"

#include "client_utils/err_info.h"
#include "client_utils/protected_fields.h"
#include "data/display_user_info_attr.h"
#include "data/store/org_store_records.h"
#include "data/user_info.h"

#include <QtPromise>

#include <QModelIndex>
#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class CAvatarSubModel;
class COrgDataMgr;
class CSettingDataMgr;
class CStateDataMgr;
class CStateModel;
class CWorkspaceDataMgr;

Q_DECLARE_METATYPE(std::vector<int32_t>)

class COrgModel final : public QObject, public std::enable_shared_from_this<COrgModel> {
    Q_OBJECT

public:
    // The answer of a child query that failed before the data manager set it.
    static constexpr int32_t kNestUserCountUnset = -2;
    // How long a server query for children waits after one found users without known presence.
    static constexpr int kPresenceWaitMs = 200;
    static constexpr int kNoticeEntCfgChanged = 2;
    static constexpr int kNoticeImEvent = 5;
    static constexpr const char* kCfgRefreshQueue = "work_thread_pool";
    static constexpr int kItemAdminRevoke = 28;
    static constexpr int kItemRevokeTime = 29;

    using DeptGidsCallback = std::function<void(bool ok, std::set<qint64> gids)>;
    using DeptUsersCallback = std::function<void(bool ok, CUserInfoList users)>;
    using DeptPaths = std::vector<std::list<int32_t>>;
    using DeptPathsCallback = std::function<void(DeptPaths paths)>;
    using UsersDeptPathsCallback = std::function<void(std::map<qint64, DeptPaths> paths)>;
    using UsersWithDeptsCallback =
        std::function<void(bool ok, CUserInfoList users, std::map<qint64, CDeptInfoList> depts)>;
    using RcaListCallback = std::function<void(const std::list<ClientUtils::RcaInfo>& list)>;
    using RcaExpandCallback = std::function<void(const CDeptInfoList& depts, const CUserInfoList& users,
                                                 const QVector<CDeptUser>& relations)>;
    using UserCardCallback =
        std::function<void(const IMShowInfo& tip, const DisplayUserInfoAttrList& lines, const QString& sign)>;

    // Made on first use, from any thread once the application object exists; lives on the main thread.
    static std::shared_ptr<COrgModel> GetInstance();

    COrgModel();
    COrgModel(const COrgModel&) = delete;
    COrgModel& operator=(const COrgModel&) = delete;
    ~COrgModel() override;

    // Listens for sign-ins and the server's notices (CModelHub).
    void Init();
    // The presence model the orderings read; CStateModel::GetInstance when none is set.
    void SetStateModel(std::shared_ptr<CStateModel> stateModel);
    // The avatar model of the user card; CAvatarSubModel::GetInstance when none is set.
    void SetAvatarModel(std::shared_ptr<CAvatarSubModel> avatarModel);
    // Tests: the pause before a server child query (milliseconds).
    // own: a real pause when empty; tests set their own
    void SetSleep(std::function<void(int)> sleep);

    // --- departments and users (org_model.cpp)
    // Rejected with the ErrInfo when the lookup failed.
    QtPromise::QPromise<CDeptInfoList> GetDeptInfoList(const std::set<int32_t>& deptIds);
    // From the local store; never rejected (empty on failure).
    QtPromise::QPromise<CDeptInfoList> GetChildDeptInfoList(int32_t deptId);
    QtPromise::QPromise<CUserInfoList> GetUserInfoList(const std::set<qint64>& gids);
    // fromType 0: the local store first; any other: the server. deptId -1 is the root's own users,
    // -10 the root. Always answered by onGetChildUserAndDeptsSucc.
    void GetChildUserAndDepts(const QString& reqId, int32_t deptId, int32_t orgId, int32_t fromType,
                              QModelIndex index, bool isFromFavoriteDept = false);
    // The callbacks of these three must not be empty; they are called on failure too.
    void GetDeptAllUserGids(int32_t deptId, int32_t orgId, DeptGidsCallback callback);
    void GetDeptAllUserInfoList(int32_t deptId, int32_t orgId, DeptUsersCallback callback);
    void GetUserInfoListWithDeptList(const std::set<qint64>& gids, UsersWithDeptsCallback callback);
    // Each path lists department ids from the top; the callback may be empty.
    void GetUserFullDeptIdList(qint64 gid, DeptPathsCallback callback);
    // Gids whose lookup failed are left out of the map; the callback may be empty.
    void GetUsersFullDeptIdList(const std::vector<qint64>& gids, UsersDeptPathsCallback callback);
    // The root is reported as -1. Nothing is emitted when the lookup fails.
    void GetUserInAllDeptList(const QString& reqId, qint64 gid);
    // The departments of many users at once, as GetUserInAllDeptList gives them one by one; the
    // callback runs on the main thread, also with an empty map when the lookup fails.
    using UsersDeptIdsCallback = std::function<void(std::map<qint64, std::vector<int32_t>>)>;
    void GetUsersInAllDeptList(const std::vector<qint64>& gids, UsersDeptIdsCallback callback);

    // --- other enterprises (org_model_rca.cpp); the callbacks run on success only
    void GetRcaInfoListFromNet(RcaListCallback callback);
    void ExpandRcaDept(int32_t entId, int32_t deptId, RcaExpandCallback callback);

    // --- the user card (org_model_card.cpp); answered once
    void GetUserDisplayInfo(qint64 gid, int32_t avatarStyle, bool signFlag, UserCardCallback callback);

    // --- synchronisation and enterprise configuration (org_model_sync.cpp)
    void SyncOrg();
    // The enterprise's group member limit: 0 before the first configuration refresh after sign-in,
    // -1 when the enterprise sets none (no limit, not "no members").
    [[nodiscard]] int32_t GetGroupMemberLimit() const { return m_groupMemberLimit.load(); }

signals:
    void onGetChildUserAndDeptsSucc(QString reqId, int32_t deptId, int32_t nestUserCount, CDeptInfoList deptInfoList,
                                    CUserInfoList userInfoList, int32_t fromType, QModelIndex index,
                                    bool isFromFavoriteDept);
    void onGetChildUserAndDeptsSucc(QString reqId, int32_t deptId, int32_t nestUserCount, CDeptInfoList deptInfoList,
                                    CUserInfoList userInfoList, int32_t fromType, QModelIndex index);
    void onGetUserInAllDeptListSucc(QString reqId, std::vector<int32_t> deptIdList);
    void onEntCommonCfgChanged();
    void onGetAdminRevokeMsgEnableSucc(bool isEnable);
    void onGetRevokeMsgTimeSucc(int32_t timeVal);
    // Declared for the main window; this model does not emit them.
    void onGetAppMgrIndexPathSucc(QString indexStr);
    void onUpdateUserInfoSucc(qint64 gid, CUserInfo userInfo);
    void onSyncOrgFinished(int result);

private slots:
    void _onLoginSucc(qint64 gid);
    void _onNoticeSucc(zr_gen::NoticeInfo notifyInfo);

private:
    friend struct OrgModelTestAccess;

    // Runs fn on the main thread with the model alive.
    void _onMain(std::function<void(COrgModel&)> fn);
    // Presence merged into the users, then the organisation order (worker).
    void _sortUserList(const std::vector<zr_gen::UserState>& states, CUserInfoList& users);
    void _handleGetUserInfoListWithDeptList(const std::set<qint64>& gids, UsersWithDeptsCallback callback);

    void _bgSyncRcaOrg();

    void _getTipUserInfo(qint64 gid, CUserInfo& user, IMShowInfo& tip, QVector<CUserDeptPosition>& positions);
    void _fillTipInfo(const CUserInfo& user, IMShowInfo& tip);
    DisplayUserInfoAttrList _getDisplayUserInfoAttrList(const CUserInfo& user, const IMShowInfo& tip,
                                                        const QVector<CUserDeptPosition>& positions,
                                                        int32_t avatarStyle);
    void _refreshUserInfo(qint64 gid);

    void _syncOrgOnWorker();
    void _refreshEntCommonCfg();
    void _handleImEventNotice(const zr_gen::NoticeInfo& notice);
    void _handleImEventOrgNotify(const QByteArray& content);

    // The data managers of the current sign-in, copied under the lock.
    [[nodiscard]] std::shared_ptr<COrgDataMgr> _orgDataMgr() const;
    [[nodiscard]] std::shared_ptr<CSettingDataMgr> _settingDataMgr() const;
    [[nodiscard]] std::shared_ptr<CStateDataMgr> _stateDataMgr() const;
    [[nodiscard]] std::shared_ptr<CWorkspaceDataMgr> _workspaceDataMgr() const;
    [[nodiscard]] std::shared_ptr<CStateModel> _stateModel() const;
    [[nodiscard]] std::shared_ptr<CAvatarSubModel> _avatarModel() const;

    std::atomic<qint64> m_loginUserId{-1};
    std::atomic<int32_t> m_groupMemberLimit{0};
    // Set when a child query met users of unknown presence: the next server query waits first.
    std::atomic<bool> m_waitForPresence{false};

    mutable std::mutex m_mutex; // guards the members below
    std::shared_ptr<COrgDataMgr> m_orgDataMgr;
    std::shared_ptr<CSettingDataMgr> m_settingDataMgr;
    std::shared_ptr<CStateDataMgr> m_stateDataMgr;
    std::shared_ptr<CWorkspaceDataMgr> m_workspaceDataMgr;
    std::shared_ptr<CStateModel> m_stateModel;
    std::shared_ptr<CAvatarSubModel> m_avatarModel;
    model_tasks::Sleeper m_sleep;
};
