// CWorkspaceModel: the user's favourites (frequent contacts, favourite group sessions, common
// departments, online-notify users), their in-memory sets, and colleagues' signatures.

#include "workspace_model.h"

#include "state_model.h"
#include "user_sort.h"

#include "core/log_message.h"
#include "org_data_mgr.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"
#include "setting_data_mgr.h"
#include "workspace_data_mgr.h"

#include <algorithm>
#include <functional>

namespace {

// Keeps the order and any duplicates of the ids. The store fills a std::vector, while
// GetSessionInfoList is given a QStringList.
QStringList ToStringList(const std::vector<QString>& ids)
{
    return QStringList(ids.begin(), ids.end());
}

// Outside the templates below, which the log macro cannot name.
void LogChangeFailure(const QString& text, const QString& id)
{
    ZLOG_WARNING << text << id;
}

} // namespace

// Shared body of the add and remove calls. call points to a member function of the data manager
// and set to one of this model's sets, so one template serves gids, session ids and department
// ids. The store is changed first and the set only after it agreed, so a refused change never
// shows up in memory. AddFavoriteUser(42), for instance, stores 42, inserts it into
// m_favoriteUsers and resolves with 42.
template <class Id, class Call>
QtPromise::QPromise<Id> CWorkspaceModel::_change(Id id, Call call, SetMember<Id> set, bool add, QString failureLog)
{
    // Captured by value, because the task may run after _change has returned and its parameters
    // are gone.
    return _onPool<Id>([id, call, set, add, failureLog](CWorkspaceModel& self, const auto& resolve,
                                                        const auto& reject) {
        const auto workspace = self._workspaceDataMgr();
        ErrInfo err;
        // A missing data manager takes the same path as a refused change. err is then still empty,
        // so the caller gets failureLog as the reason.
        if (!workspace || !std::invoke(call, *workspace, id, err)) {
            // QVariant turns both integer and QString ids into text, which spares the template a
            // case for each type.
            LogChangeFailure(failureLog, QVariant::fromValue(id).toString());
            reject(err.message.isEmpty() ? failureLog : err.message);
            return;
        }
        {
            // Held for the set alone: the store call is over by now, and the lock is released
            // before resolve, so neither runs under m_mutex.
            std::lock_guard<std::mutex> lock(self.m_mutex);
            if (add) {
                (self.*set).insert(id);
            } else {
                (self.*set).remove(id);
            }
        }
        resolve(id);
    });
}

// Answers from the set in memory and does not ask the store, so the result is only as fresh as the
// last load or change that touched the set. Code that needs the stored state has to run the
// matching load first, such as GetFavoriteUserGids before IsFavoriteUser.
template <class Id>
QtPromise::QPromise<bool> CWorkspaceModel::_isIn(Id id, SetMember<Id> set)
{
    return _onPool<bool>([id, set](CWorkspaceModel& self, const auto& resolve, const auto&) {
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(self.m_mutex);
            found = (self.*set).contains(id);
        }
        resolve(found);
    });
}

QtPromise::QPromise<qint64> CWorkspaceModel::AddFavoriteUser(qint64 gid)
{
    return _change<qint64>(gid, &CWorkspaceDataMgr::AddFavoriteUser, &CWorkspaceModel::m_favoriteUsers, true,
                           QStringLiteral("add favorite user failed,gid:"));
}

QtPromise::QPromise<qint64> CWorkspaceModel::RemFavoriteUser(qint64 gid)
{
    return _change<qint64>(gid, &CWorkspaceDataMgr::RemFavoriteUser, &CWorkspaceModel::m_favoriteUsers, false,
                           QStringLiteral("remove favorite user failed,gid:"));
}

QtPromise::QPromise<QString> CWorkspaceModel::AddFavoriteSess(const QString& sessId)
{
    return _change<QString>(sessId, &CWorkspaceDataMgr::AddFavoriteSess, &CWorkspaceModel::m_favoriteSessions, true,
                            QStringLiteral("add favorite sess failed,sessId:"));
}

QtPromise::QPromise<QString> CWorkspaceModel::RemFavoriteSess(const QString& sessId)
{
    return _change<QString>(sessId, &CWorkspaceDataMgr::RemFavoriteSess, &CWorkspaceModel::m_favoriteSessions,
                            false, QStringLiteral("remove favorite sess failed,sessId:"));
}

QtPromise::QPromise<int32_t> CWorkspaceModel::AddFavoriteDept(int32_t deptId)
{
    // _change uses this text both for the log and, when the store gives no message, as the
    // rejection reason. The translated first part can therefore reach the caller, while the id
    // itself is added only in the log.
    return _change<int32_t>(deptId, &CWorkspaceDataMgr::AddFavoriteDept, &CWorkspaceModel::m_favoriteDepts, true,
                            tr("Failed to add common dept") + QStringLiteral(",deptId:"));
}

QtPromise::QPromise<int32_t> CWorkspaceModel::RemFavoriteDept(int32_t deptId)
{
    return _change<int32_t>(deptId, &CWorkspaceDataMgr::RemFavoriteDept, &CWorkspaceModel::m_favoriteDepts, false,
                            tr("Failed to remove common dept") + QStringLiteral(",deptId:"));
}

QtPromise::QPromise<qint64> CWorkspaceModel::AddOnlineNotifyUserList(qint64 gid)
{
    return _change<qint64>(gid, &CWorkspaceDataMgr::AddOnlineNotifyUser, &CWorkspaceModel::m_onlineNotifyUsers,
                           true, QStringLiteral("add online notify user failed,gid:"));
}

QtPromise::QPromise<qint64> CWorkspaceModel::RemOnlineNotifyUserList(qint64 gid)
{
    return _change<qint64>(gid, &CWorkspaceDataMgr::RemoveOnlineNotifyUser, &CWorkspaceModel::m_onlineNotifyUsers,
                           false, QStringLiteral("rem online notify user failed,gid:"));
}

QtPromise::QPromise<bool> CWorkspaceModel::IsFavoriteUser(qint64 gid)
{
    return _isIn<qint64>(gid, &CWorkspaceModel::m_favoriteUsers);
}

QtPromise::QPromise<bool> CWorkspaceModel::IsOnlineNotifyUser(qint64 gid)
{
    return _isIn<qint64>(gid, &CWorkspaceModel::m_onlineNotifyUsers);
}

QtPromise::QPromise<bool> CWorkspaceModel::IsFavoriteDept(int32_t deptId)
{
    return _isIn<int32_t>(deptId, &CWorkspaceModel::m_favoriteDepts);
}

QtPromise::QPromise<bool> CWorkspaceModel::IsCommonGroupSess(const QString& sessId)
{
    return _isIn<QString>(sessId, &CWorkspaceModel::m_favoriteSessions);
}

// Both names read m_favoriteSessions through the same call, so the two answers come from one set.
QtPromise::QPromise<bool> CWorkspaceModel::IsFavoriteSess(const QString& sessId)
{
    return IsCommonGroupSess(sessId);
}

// Reads the stored gids and brings m_favoriteUsers in line with them. A failed read rejects before
// the set is touched, so the previous contents stay usable.
QtPromise::QPromise<std::set<qint64>> CWorkspaceModel::GetFavoriteUserGids()
{
    return _onPool<std::set<qint64>>([](CWorkspaceModel& self, const auto& resolve, const auto& reject) {
        const auto workspace = self._workspaceDataMgr();
        std::set<qint64> gids;
        if (!workspace || !workspace->GetFavoriteUserGidList(gids)) {
            const QString failure = QStringLiteral("get favorite user gid list failed");
            ZLOG_WARNING << failure;
            reject(failure);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(self.m_mutex);
            // Replaces the set instead of adding to it: with {1, 2} in memory and {2, 3} in the
            // store, 1 is dropped and {2, 3} remains.
            self.m_favoriteUsers = QSet<qint64>(gids.begin(), gids.end());
        }
        resolve(gids);
    });
}

QtPromise::QPromise<QVector<QString>> CWorkspaceModel::GetFavoriteSessIds()
{
    return _onPool<QVector<QString>>([](CWorkspaceModel& self, const auto& resolve, const auto& reject) {
        const auto workspace = self._workspaceDataMgr();
        std::vector<QString> ids;
        if (!workspace || !workspace->GetFavoriteSessIdList(ids)) {
            const QString failure = QStringLiteral("get favorite sess  list failed");
            ZLOG_WARNING << failure;
            reject(failure);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(self.m_mutex);
            self.m_favoriteSessions = QSet<QString>(ids.begin(), ids.end());
        }
        // The answer is built from the vector, not from the set, because a QSet would lose the
        // store's order.
        resolve(QVector<QString>(ids.begin(), ids.end()));
    });
}

// Works in two steps: the ids come from the workspace store, then the organisation data turns them
// into departments. Only a failure of the second step rejects, and it does so before
// m_favoriteDepts is replaced.
QtPromise::QPromise<QVector<CDeptInfo>> CWorkspaceModel::GetFavoriteDeptList()
{
    return _onPool<QVector<CDeptInfo>>([](CWorkspaceModel& self, const auto& resolve, const auto& reject) {
        const auto workspace = self._workspaceDataMgr();
        const auto org = self._orgDataMgr();
        std::vector<int32_t> ids;
        if (workspace) {
            workspace->GetFavoriteDeptIdList(ids);
        }
        QVector<CDeptInfo> depts;
        ErrInfo err;
        if (!org || !org->GetDeptInfoList(QVector<int32_t>(ids.begin(), ids.end()), depts, err)) {
            const QString failure = QStringLiteral("get favorite deptId list failed");
            ZLOG_WARNING << failure;
            reject(failure);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(self.m_mutex);
            // Filled from the ids, not from depts, so an id for which the lookup returned no
            // department still counts as a favourite.
            self.m_favoriteDepts = QSet<int32_t>(ids.begin(), ids.end());
        }
        resolve(depts);
    });
}

// Common body of the two user lists. It collects gids from the store, looks up the users, adds
// their online states, sorts them and finally updates the matching set. It does all this on the
// calling thread, which is why its callers here run it on the pool. There is no error result:
// whatever could not be read is simply absent from the list.
QVector<CUserInfo> CWorkspaceModel::_userList(bool onlineNotify)
{
    const auto workspace = _workspaceDataMgr();
    std::set<qint64> gids;
    const bool read = workspace && (onlineNotify ? workspace->GetOnlineNotifyUserGidList(gids)
                                                 : workspace->GetFavoriteUserGidList(gids));
    if (!read) {
        // A read that failed part way may have left some gids behind; they are dropped so that the
        // lookups below do not work on half a list.
        gids.clear();
    }
    QVector<CUserInfo> users;
    const auto org = _orgDataMgr();
    if (org && !gids.empty()) {
        org->GetUserInfoList(gids, users);
    }
    std::vector<zr_gen::UserState> states;
    if (!gids.empty()) {
        _stateModel()->GetUserState(gids, states);
    }
    // Called even for an empty list, where it has nothing to join or sort.
    _sortUserList(users, states);

    // Taken only now, so the store, organisation and state lookups above do not hold up other
    // users of the sets.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (onlineNotify) {
        // The two sets are updated differently. With {1, 2} in memory and {2, 3} read, the
        // online-notify set becomes {2, 3}, while the favourites below are merged into {1, 2, 3}.
        // An empty gids therefore leaves m_favoriteUsers unchanged.
        m_onlineNotifyUsers = QSet<qint64>(gids.begin(), gids.end());
    } else {
        for (const qint64 gid : gids) {
            m_favoriteUsers.insert(gid);
        }
    }
    return users;
}

// Writes the states into the users before sorting, so the comparer sees current values. The match
// is by gid, and the order and length of the two lists need not agree.
void CWorkspaceModel::_sortUserList(QVector<CUserInfo>& users, const std::vector<zr_gen::UserState>& states)
{
    for (CUserInfo& user : users) {
        const auto state = std::find_if(states.begin(), states.end(),
                                        [&user](const zr_gen::UserState& s) { return s.gid == user.gid; });
        // A user without an entry in states keeps the state that came with the user record.
        if (state != states.end()) {
            user.state = state->state;
        }
    }
    const auto settings = _settingDataMgr();
    // Without a settings manager the sort still runs, with rule 2.
    const int rule = settings ? settings->GetEntComCfgLimit(false) : 2;
    // The stable sort keeps users the comparer ranks as equal in the order the lookup gave them,
    // so the list does not shuffle between calls with the same data.
    std::stable_sort(users.begin(), users.end(), UserSortCompare(rule));
}

QtPromise::QPromise<QVector<CUserInfo>> CWorkspaceModel::GetFavoriteUserInfoList()
{
    // The reject argument has no name because _userList reports no failure; a caller sees an empty
    // list instead.
    return _onPool<QVector<CUserInfo>>([](CWorkspaceModel& self, const auto& resolve, const auto&) {
        resolve(self._userList(false));
    });
}

QtPromise::QPromise<QVector<CUserInfo>> CWorkspaceModel::GetOnlineNotifyUserList()
{
    return _onPool<QVector<CUserInfo>>([](CWorkspaceModel& self, const auto& resolve, const auto&) {
        resolve(self._userList(true));
    });
}

// Resolves in every case: a missing manager or a failed read ends as an empty list. It leaves
// m_favoriteSessions alone; GetFavoriteSessIds is the load that refills that set.
QtPromise::QPromise<QVector<CSessionInfo>> CWorkspaceModel::GetFavoriteSessInfoList()
{
    return _onPool<QVector<CSessionInfo>>([](CWorkspaceModel& self, const auto& resolve, const auto&) {
        const auto workspace = self._workspaceDataMgr();
        const auto sessions = self._sessionDataMgr();
        std::vector<QString> ids;
        if (workspace) {
            workspace->GetFavoriteSessIdList(ids);
        }
        QVector<CSessionInfo> infos;
        if (sessions && !ids.empty()) {
            sessions->GetSessionInfoList(ToStringList(ids), infos);
        }
        resolve(infos);
    });
}

// Starts from the group session list of the store, not the one GetFavoriteSessInfoList reads, and
// rejects when either step fails. Callers can thus tell a failure from having no such sessions.
QtPromise::QPromise<QVector<CSessionInfo>> CWorkspaceModel::GetEntFixSessInfoList()
{
    return _onPool<QVector<CSessionInfo>>([](CWorkspaceModel& self, const auto& resolve, const auto& reject) {
        const auto workspace = self._workspaceDataMgr();
        const auto sessions = self._sessionDataMgr();
        std::vector<QString> ids;
        if (!workspace || !workspace->GetFavoriteGroupSessIdList(ids)) {
            const QString failure = QStringLiteral("get favorite sessIdList failed");
            ZLOG_WARNING << failure;
            reject(failure);
            return;
        }
        QVector<CSessionInfo> infos;
        // An empty id list is passed on as well, so the outcome then depends on what the lookup
        // returns for it.
        if (!sessions || !sessions->GetSessionInfoList(ToStringList(ids), infos)) {
            const QString failure = QStringLiteral("get sessInfoList failed");
            ZLOG_WARNING << failure;
            reject(failure);
            return;
        }
        resolve(infos);
    });
}

// Starts five independent pool tasks and returns without waiting. They may finish in any order, so
// nothing here may rely on one having run before another.
void CWorkspaceModel::SyncFavoriteData()
{
    // Only the refreshed store and sets matter; the answers (and failures, logged) are dropped.
    GetEntFixSessInfoList().fail([] { return QVector<CSessionInfo>(); });
    // The shared pointer in the task keeps the model alive until the task is done. It needs a
    // model that is owned by a std::shared_ptr; otherwise shared_from_this throws.
    auto self = shared_from_this();
    model_tasks::PostToPool([self] { self->_userList(false); });
    GetFavoriteDeptList().fail([] { return QVector<CDeptInfo>(); });
    // This call and the next have no fail handler because their bodies never reject.
    GetFavoriteSessInfoList();
    GetOnlineNotifyUserList();
}

QtPromise::QPromise<std::list<UserSignInfo>> CWorkspaceModel::GetUserSignList(const std::set<qint64>& gids)
{
    return _onPool<std::list<UserSignInfo>>([gids](CWorkspaceModel& self, const auto& resolve, const auto& reject) {
        const auto workspace = self._workspaceDataMgr();
        std::list<UserSignInfo> signs;
        // The failure goes to the caller only; unlike the other getters, nothing is logged here.
        if (!workspace || !workspace->GetUserSignList(gids, signs, false)) {
            reject(QStringLiteral("get user sign list failed"));
            return;
        }
        resolve(signs);
    });
}

// Failure is the value false, not a rejection, so a caller has to look at the result and cannot
// rely on a fail handler.
QtPromise::QPromise<bool> CWorkspaceModel::SetUserSign(const QString& sign)
{
    return _onPool<bool>([sign](CWorkspaceModel& self, const auto& resolve, const auto&) {
        const auto workspace = self._workspaceDataMgr();
        resolve(workspace && workspace->SetUserSign(sign));
    });
}
