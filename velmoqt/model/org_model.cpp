// COrgModel: set-up, sign-in, and the department and user queries.

#include "org_model.h"

#include "avatar_model.h"
#include "model_hub.h"
#include "model_tasks.h"
#include "org_model_rules.h"
#include "state_model.h"
#include "user_sort.h"

#include "org_data_mgr.h"
#include "setting_data_mgr.h"
#include "state_data_mgr.h"
#include "workspace_data_mgr.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QThread>

#include <algorithm>

namespace {

// Called from the constructor, so the names are known before an instance can emit. A queued signal
// finds its argument types by name, and a delivery whose type is unregistered is dropped with a
// warning. Registering the same type again is harmless.
void RegisterOrgModelMetaTypes()
{
    RegisterModelMetaTypes();
    qRegisterMetaType<CDeptInfoList>("CDeptInfoList");
    qRegisterMetaType<CUserInfoList>("CUserInfoList");
    qRegisterMetaType<CUserInfo>("CUserInfo");
    // The string has to match the type as the signature of onGetUserInAllDeptListSucc spells it,
    // because a queued delivery looks it up by that text.
    qRegisterMetaType<std::vector<int32_t>>("std::vector<int32_t>");
}

// One inner list per path, with the order of paths and of ids kept: {{1, 4}, {1, 7, 9}} becomes
// two lists of two and three ids. Empty input gives an empty result.
COrgModel::DeptPaths ToPaths(const std::vector<QList<int32_t>>& idLists)
{
    COrgModel::DeptPaths paths;
    paths.reserve(idLists.size());
    for (const QList<int32_t>& ids : idLists) {
        paths.emplace_back(ids.begin(), ids.end());
    }
    return paths;
}

} // namespace

std::shared_ptr<COrgModel> COrgModel::GetInstance()
{
    return model_tasks::ProcessWide<COrgModel>();
}

// An instance has to be owned by a shared_ptr, as GetInstance arranges: the queries, _onLoginSucc
// and _onMain call shared_from_this, which throws on an object without such an owner.
COrgModel::COrgModel()
{
    RegisterOrgModelMetaTypes();
}

COrgModel::~COrgModel() = default;

// Call once per instance. The connections are not made unique, so a second call would run both
// slots twice for each signal and post two synchronisations per sign-in.
void COrgModel::Init()
{
    connect(CModelHub::Instance(), &CModelHub::onLoginSucc, this, &COrgModel::_onLoginSucc);
    connect(CModelHub::Instance(), &CModelHub::onNoticeSvrPush, this, &COrgModel::_onNoticeSucc);
}

// Takes effect at the next _stateModel() call; a worker that already holds the earlier model
// finishes with it. Passing null brings back the process-wide one.
void COrgModel::SetStateModel(std::shared_ptr<CStateModel> stateModel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stateModel = std::move(stateModel);
}

void COrgModel::SetAvatarModel(std::shared_ptr<CAvatarSubModel> avatarModel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_avatarModel = std::move(avatarModel);
}

void COrgModel::SetSleep(std::function<void(int)> sleep)
{
    // m_sleep carries its own lock, so m_mutex is not needed here.
    m_sleep.Set(std::move(sleep));
}


// Returns a copy, which keeps the manager alive for a running task even when a new sign-in
// replaces the member. It is null before the first sign-in, so callers test it; each task fetches
// it once and so stays with one manager to its end.
std::shared_ptr<COrgDataMgr> COrgModel::_orgDataMgr() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_orgDataMgr;
}

std::shared_ptr<CSettingDataMgr> COrgModel::_settingDataMgr() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settingDataMgr;
}

std::shared_ptr<CStateDataMgr> COrgModel::_stateDataMgr() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stateDataMgr;
}

std::shared_ptr<CWorkspaceDataMgr> COrgModel::_workspaceDataMgr() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_workspaceDataMgr;
}

std::shared_ptr<CStateModel> COrgModel::_stateModel() const
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stateModel) {
            return m_stateModel;
        }
    }
    // Reached with m_mutex released, so creating the shared model on first use never happens under
    // this model's lock.
    return CStateModel::GetInstance();
}

std::shared_ptr<CAvatarSubModel> COrgModel::_avatarModel() const
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_avatarModel) {
            return m_avatarModel;
        }
    }
    return CAvatarSubModel::GetInstance();
}

// Always queued, even when called on the main thread, so fn never runs inside the caller. fn has
// to own copies of what it uses, since the worker's locals are gone by then.
void COrgModel::_onMain(std::function<void(COrgModel&)> fn)
{
    auto self = shared_from_this();
    // The captured self keeps the context object alive until the event is handled; without it the
    // answer would be dropped if the last other reference went first.
    model_tasks::RunOnObjectThread(this, [self, fn = std::move(fn)] { fn(*self); });
}

void COrgModel::_onLoginSucc(qint64 gid)
{
    m_loginUserId = gid;
    const auto context = GetModelContext();
    {
        // The managers are replaced before any work is posted, because the tasks below read them
        // through the accessors. Without a context all four become null, so nothing of the
        // previous sign-in stays in use.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_orgDataMgr = context ? context->OrgDataMgr() : nullptr;
        m_settingDataMgr = context ? context->SettingDataMgr() : nullptr;
        m_stateDataMgr = context ? context->StateDataMgr() : nullptr;
        m_workspaceDataMgr = context ? context->WorkspaceDataMgr() : nullptr;
    }
    auto self = shared_from_this();
    // The pool gives no order between these two tasks, so neither may count on the other having
    // finished.
    model_tasks::PostToPool([self] { self->_syncOrgOnWorker(); });
    model_tasks::PostToPool([self] { self->_bgSyncRcaOrg(); });
    _refreshEntCommonCfg();
}

QtPromise::QPromise<CDeptInfoList> COrgModel::GetDeptInfoList(const std::set<int32_t>& deptIds)
{
    auto self = shared_from_this();
    return QtPromise::QPromise<CDeptInfoList>([self, deptIds](const QtPromise::QPromiseResolve<CDeptInfoList>& resolve,
                                                              const QtPromise::QPromiseReject<CDeptInfoList>& reject) {
        model_tasks::PostToPool([self, deptIds, resolve, reject] {
            const QVector<int32_t> ids(deptIds.begin(), deptIds.end());
            CDeptInfoList depts;
            ErrInfo err;
            const auto org = self->_orgDataMgr();
            // A missing manager takes the same path as a failed lookup, with err still at its
            // defaults.
            if (!org || !org->GetDeptInfoList(ids, depts, err)) {
                // Replaces whatever message the manager set and keeps only its code: code 5 gives
                // "errorCode:5 errorMessage:GetDeptInfoList fail".
                err.message = QStringLiteral("errorCode:%1 errorMessage:GetDeptInfoList fail").arg(err.code);
                ZLOG_ERROR << err.message;
                reject(err);
                return;
            }
            resolve(depts);
        });
    });
}

QtPromise::QPromise<CDeptInfoList> COrgModel::GetChildDeptInfoList(int32_t deptId)
{
    auto self = shared_from_this();
    return QtPromise::QPromise<CDeptInfoList>([self, deptId](const QtPromise::QPromiseResolve<CDeptInfoList>& resolve) {
        model_tasks::PostToPool([self, deptId, resolve] {
            CDeptInfoList depts;
            const auto org = self->_orgDataMgr();
            // A failure is only logged and the promise still resolves, so the caller cannot tell a
            // failed read from a department without children.
            if (!org || !org->GetChildDeptsFromLocal(deptId, depts)) {
                ZLOG_ERROR << "GetChildDeptInfoList from local fail.";
            }
            resolve(depts);
        });
    });
}

QtPromise::QPromise<CUserInfoList> COrgModel::GetUserInfoList(const std::set<qint64>& gids)
{
    auto self = shared_from_this();
    return QtPromise::QPromise<CUserInfoList>([self, gids](const QtPromise::QPromiseResolve<CUserInfoList>& resolve,
                                                           const QtPromise::QPromiseReject<CUserInfoList>& reject) {
        model_tasks::PostToPool([self, gids, resolve, reject] {
            QVector<CUserInfo> users;
            const auto org = self->_orgDataMgr();
            if (!org || !org->GetUserInfoList(gids, users)) {
                // This lookup reports no error details, so the rejection carries a default ErrInfo
                // with only the message filled in.
                ErrInfo err;
                err.message = QStringLiteral("errorCode:%1errorMessage:GetUserInfoList fail").arg(err.code);
                ZLOG_ERROR << err.message;
                reject(err);
                return;
            }
            resolve(CUserInfoList(users.begin(), users.end()));
        });
    });
}

void COrgModel::GetChildUserAndDepts(const QString& reqId, int32_t deptId, int32_t orgId, int32_t fromType,
                                     QModelIndex index, bool isFromFavoriteDept)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, deptId, orgId, fromType, index, isFromFavoriteDept] {
        // Only the manager calls use the translated id. The shaping step and the signal keep the
        // caller's deptId, so the receiver sees the id it asked for.
        const int32_t queried = org_rules::QueriedDeptId(deptId);
        int32_t nestUserCount = kNestUserCountUnset;
        CDeptInfoList depts;
        QVector<CUserInfo> found;
        if (const auto org = self->_orgDataMgr()) {
            if (fromType != 0) {
                // The exchange reads and clears the flag in one step, so of several concurrent
                // server queries only one pays the 200 ms. The fallback from the local store below
                // neither waits nor clears the flag.
                if (self->m_waitForPresence.exchange(false)) {
                    self->m_sleep(kPresenceWaitMs);
                }
                org->GetChildUserAndDeptsFromNet(queried, orgId, nestUserCount, depts, found);
            } else if (!org->GetChildUserAndDepts(queried, orgId, nestUserCount, depts, found, 0)) {
                // The failed local read may have left some rows behind; clearing them keeps them
                // from mixing with the server's answer.
                depts.clear();
                found.clear();
                org->GetChildUserAndDeptsFromNet(queried, orgId, nestUserCount, depts, found);
            }
        }
        CUserInfoList users(found.begin(), found.end());
        org_rules::ShapeChildDepts(deptId, !users.empty(), COrgModel::tr("Group Unspecified"), depts);

        // A set counts a user listed twice once, which the comparison with the number of states
        // below relies on.
        std::set<qint64> gids;
        for (const CUserInfo& user : users) {
            gids.insert(user.gid);
        }
        std::vector<zr_gen::UserState> states;
        if (!gids.empty()) {
            self->_stateModel()->GetUserState(gids, states);
        }
        // Ten distinct users with seven states set the flag, and the next server query pauses
        // first. With no users the test is 0 < 0, so the flag stays as it was.
        if (states.size() < gids.size()) {
            self->m_waitForPresence = true;
        }
        // With no states at all the users keep the order the manager returned.
        if (!states.empty()) {
            self->_sortUserList(states, users);
        }
        // reqId, fromType and index go back as given so that the receiver can match the answer to
        // its request. This is reached on failure too, with nestUserCount still -2 if no manager
        // wrote it.
        self->_onMain([=](COrgModel& model) {
            emit model.onGetChildUserAndDeptsSucc(reqId, deptId, nestUserCount, depts, users, fromType, index,
                                                  isFromFavoriteDept);
        });
    });
}

// Sorts users in place. The rules are read from the settings on each call, so a changed setting
// applies from the next query; without a settings manager the sort rule is -1 and the name mode
// its default.
void COrgModel::_sortUserList(const std::vector<zr_gen::UserState>& states, CUserInfoList& users)
{
    const auto settings = _settingDataMgr();
    const int sortRule = settings ? settings->GetOrgSortRule() : -1;
    const int nameMode = settings ? settings->GetEntComCfgLimit(false) : CSettingDataMgr::kDefaultNameRule;
    SortOrgUsers(states, sortRule, nameMode, users);
}

void COrgModel::GetDeptAllUserGids(int32_t deptId, int32_t orgId, DeptGidsCallback callback)
{
    Q_UNUSED(orgId)
    auto self = shared_from_this();
    model_tasks::PostToPool([self, deptId, callback = std::move(callback)] {
        std::set<qint64> gids;
        const auto org = self->_orgDataMgr();
        const bool ok = org && org->GetDeptAllUserGidList(deptId, gids);
        if (!ok) {
            ZLOG_ERROR << "GetDeptAllUserGids fail,deptId=" << deptId;
        }
        // The callback is invoked untested, and an empty std::function would throw here on the
        // main thread. ok is what separates a failed lookup from a department without users.
        self->_onMain([callback, ok, gids](COrgModel&) { callback(ok, gids); });
    });
}

void COrgModel::GetDeptAllUserInfoList(int32_t deptId, int32_t orgId, DeptUsersCallback callback)
{
    Q_UNUSED(orgId)
    auto self = shared_from_this();
    model_tasks::PostToPool([self, deptId, callback = std::move(callback)] {
        QVector<CUserInfo> found;
        const auto org = self->_orgDataMgr();
        // orgId plays no part in the lookup; the department id alone selects the users.
        const bool ok = org && org->GetDeptAllUserList(deptId, found);
        if (!ok) {
            ZLOG_ERROR << " errorCode:" << 0 << " errorMessage:" << "GetDeptAllChildUsers fail";
        }
        CUserInfoList users(found.begin(), found.end());
        self->_onMain([callback, ok, users](COrgModel&) { callback(ok, users); });
    });
}

void COrgModel::GetUserFullDeptIdList(qint64 gid, DeptPathsCallback callback)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, gid, callback = std::move(callback)] {
        std::vector<QList<int32_t>> idLists;
        const auto org = self->_orgDataMgr();
        if (!org || !org->GetUserDeptFullPath(gid, idLists)) {
            ZLOG_ERROR << "GetUserTopDeptIdList fail";
            // Drops anything a failed lookup left, so the callback gets an empty list, the same as
            // for a user without paths.
            idLists.clear();
        }
        const DeptPaths paths = ToPaths(idLists);
        self->_onMain([callback, paths](COrgModel&) {
            if (callback) {
                callback(paths);
            }
        });
    });
}

void COrgModel::GetUsersFullDeptIdList(const std::vector<qint64>& gids, UsersDeptPathsCallback callback)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, gids, callback = std::move(callback)] {
        std::map<qint64, DeptPaths> result;
        const auto org = self->_orgDataMgr();
        for (const qint64 gid : gids) {
            // Declared inside the loop so that one user's paths cannot carry over to the next.
            std::vector<QList<int32_t>> idLists;
            if (org && org->GetUserDeptFullPath(gid, idLists)) {
                // Gids 5, 6 and 7 with a failure on 6 give a map with keys 5 and 7. A repeated gid
                // is looked up again but keeps one entry.
                result[gid] = ToPaths(idLists);
            } else {
                ZLOG_ERROR << "GetUserFullDeptIdList fail,gid=" << gid;
            }
        }
        self->_onMain([callback, result](COrgModel&) {
            if (callback) {
                callback(result);
            }
        });
    });
}

void COrgModel::GetUsersInAllDeptList(const std::vector<qint64>& gids, UsersDeptIdsCallback callback)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, gids, callback = std::move(callback)] {
        std::map<qint64, std::vector<int32_t>> deptIds;
        const auto org = self->_orgDataMgr();
        // One lookup covers all gids, so it succeeds or fails as a whole, unlike the per-user loop
        // in GetUsersFullDeptIdList.
        if (!org || !org->GetUsersDeptIdList(gids, deptIds)) {
            ZLOG_ERROR << "the departments of" << gids.size() << "users not read";
        }
        // The reference matters: the ids are rewritten inside the map, which is then copied into
        // the callback's lambda.
        for (auto& entry : deptIds) {
            org_rules::RootToUnspecified(entry.second);
        }
        self->_onMain([callback, deptIds](COrgModel&) {
            if (callback) {
                callback(deptIds);
            }
        });
    });
}

void COrgModel::GetUserInAllDeptList(const QString& reqId, qint64 gid)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, gid] {
        std::vector<int32_t> deptIds;
        const auto org = self->_orgDataMgr();
        if (!org || !org->GetUserDeptIdList(gid, deptIds)) {
            ZLOG_ERROR << "get user in all dept list error. gid=" << gid;
            // The request ends here without an answer, so a caller waiting on reqId must not
            // depend on the signal arriving.
            return;
        }
        org_rules::RootToUnspecified(deptIds);
        self->_onMain([reqId, deptIds](COrgModel& model) { emit model.onGetUserInAllDeptListSucc(reqId, deptIds); });
    });
}

void COrgModel::GetUserInfoListWithDeptList(const std::set<qint64>& gids, UsersWithDeptsCallback callback)
{
    auto self = shared_from_this();
    // mutable lets the captured callback be moved on; in a const lambda std::move would only copy
    // it.
    model_tasks::PostToPool([self, gids, callback = std::move(callback)]() mutable {
        self->_handleGetUserInfoListWithDeptList(gids, std::move(callback));
    });
}

// Runs on a worker in two stages: all users in one lookup, then the departments user by user. ok
// reports the first stage only.
void COrgModel::_handleGetUserInfoListWithDeptList(const std::set<qint64>& gids, UsersWithDeptsCallback callback)
{
    QVector<CUserInfo> found;
    std::map<qint64, CDeptInfoList> deptsOf;
    const auto org = _orgDataMgr();
    bool ok = org && org->GetUserInfoList(gids, found);
    if (!ok) {
        ZLOG_ERROR << " errorCode:" << 0 << " errorMessage:" << "GetUserInfoList failed, errMsg=";
    } else {
        // Walks the requested gids rather than the users found, so the map may hold a gid that has
        // no entry in users.
        for (const qint64 gid : gids) {
            std::vector<int32_t> deptIds;
            if (!org->GetUserDeptIdList(gid, deptIds)) {
                ZLOG_ERROR << "GetUserDeptIdList failed, gid=" << gid;
                // Leaves this gid out of the map and goes on: with gids 1, 2 and 3 and a failure
                // on 2, ok stays true and the keys are 1 and 3.
                continue;
            }
            CDeptInfoList depts;
            ErrInfo err;
            if (!org->GetDeptInfoList(QVector<int32_t>(deptIds.begin(), deptIds.end()), depts, err)) {
                ZLOG_ERROR << " errorCode:" << err.code << " errorMessage:" << "GetDeptInfoList failed, errMsg="
                           << err.message;
            }
            // Also reached when the department details failed, so the gid is then present with
            // whatever was read. A missing key therefore means the id lookup failed, or the user
            // lookup before it.
            deptsOf[gid] = depts;
        }
    }
    CUserInfoList users(found.begin(), found.end());
    _onMain([callback = std::move(callback), ok, users, deptsOf](COrgModel&) { callback(ok, users, deptsOf); });
}
