// CWorkspaceDataMgr: construction, the queue, and the favourite and watched-user lists.

#include "workspace_data_mgr.h"

#include "org_data_mgr_queue.h"

#include "info_service.h"
#include "time_text.h"
#include "workspace_service.h"

#include "core/log_message.h"
#include "data/store/workspace_store.h"
#include "platform/log_stream_qt.h"

#include <QVector>

// Every store access names this queue, which is what keeps the store on a single thread.
const char* const CWorkspaceDataMgr::kQueue = "workspace_db_thread";

namespace {

// The error code by which a list sync says that the version sent is still current. _syncList
// treats it as an answer, not as a failure.
constexpr int kNotChanged = -1;

// Copies the Qt list filled by the service into the vector type that the callers and the store
// use.
template <class T>
std::vector<T> ToVector(const QVector<T>& items)
{
    return std::vector<T>(items.begin(), items.end());
}

} // namespace

CWorkspaceDataMgr::CWorkspaceDataMgr(std::function<qint64()> clockMs)
    : m_clockMs(clockMs ? std::move(clockMs) : [] { return ClientUtils::GetCurrentMSecsSinceEpoch(); }),
      m_infoService(std::make_shared<CInfoService>())
{
    // Group sessions are first read from the server one interval after sign-in.
    m_groupSessSyncMs = m_clockMs();
}

// Tasks from _onQueue and _postToQueue hold a shared pointer to the manager, so none of them can
// still be waiting when this runs.
CWorkspaceDataMgr::~CWorkspaceDataMgr()
{
    // The store's connection belongs to the queue's thread: end it there.
    org_queue::DestroyOn(kQueue, std::move(m_store));
}

// The manager must already be owned by a shared_ptr: otherwise weak_from_this is empty and the
// store never opens. The ids and the service are plain members without a lock, so Init has to
// finish before other threads use the manager.
void CWorkspaceDataMgr::Init(qint64 gid, int32_t buin)
{
    m_gid = gid;
    m_buin = buin;
    m_wsService = std::make_shared<CWorkspaceService>();
    // Opening derives the database key, which takes a while: the queue does it beside the other
    // stores' opens, and whatever is asked of the store later on the same queue finds it open. A
    // manager given up before then opens nothing, so no later sign-in's folder is touched.
    std::weak_ptr<CWorkspaceDataMgr> weak = weak_from_this();
    org_queue::Post(kQueue, [weak] {
        // The strong pointer holds the manager for the length of the open, so it cannot be
        // destroyed halfway.
        if (const auto self = weak.lock()) {
            self->m_store = std::make_unique<CWorkspaceStore>();
        }
    });
}

// Runs fn on the store's thread and waits for its result; without an open store the caller gets
// fallback. Because of the wait, fn may write to the caller's locals through references or
// pointers.
template <class R>
R CWorkspaceDataMgr::_onQueue(std::function<R(CWorkspaceStore&)> fn, R fallback)
{
    auto self = shared_from_this();
    return org_queue::Run<R>(kQueue, [self, fn = std::move(fn), fallback] {
        return self->m_store ? fn(*self->m_store) : fallback;
    }, fallback);
}

// The template's body is visible only in this source file, while the app operations also call it.
// A result type other than bool used there needs its own instantiation line here.
template bool CWorkspaceDataMgr::_onQueue<bool>(std::function<bool(CWorkspaceStore&)>, bool);

// Returns without waiting, so fn must own copies of all it uses; a reference to a caller's local
// would dangle. A missing store drops the work silently.
void CWorkspaceDataMgr::_postToQueue(std::function<void(CWorkspaceStore&)> fn)
{
    auto self = shared_from_this();
    org_queue::Post(kQueue, [self, fn = std::move(fn)] {
        if (self->m_store) {
            fn(*self->m_store);
        }
    });
}

// Gives 0 when the store is not open or has no version to offer, and with 0 the sync asks for the
// whole list.
qint64 CWorkspaceDataMgr::_readVersion(const char* column)
{
    qint64 version = 0;
    const QString name = QString::fromLatin1(column);
    _onQueue<bool>([&version, name](CWorkspaceStore& store) { return store.GetFavoriteVersion(name, version); },
                   false);
    return version;
}

// Sends the stored version, and on a newer list fills the caller's list and queues the store
// update. The return value and changed differ: an unchanged answer gives true with changed false.
// The public getters look only at changed and read the store whenever it is false.
template <class List>
bool CWorkspaceDataMgr::_syncList(std::atomic<qint64>& lastSync, const char* column, List& list, bool& changed,
                                  const std::function<bool(int64_t&, List&, ErrInfo&)>& fetch,
                                  std::function<bool(CWorkspaceStore&, const List&, qint64)> replace,
                                  const char* failure, const char* skipLog)
{
    changed = false;
    const qint64 now = m_clockMs();
    // With the last sync at 16000 and the clock at 20000, the difference of 4000 is below 5000 and
    // no request is sent; from 21000 on the server is asked again.
    if (now - lastSync.load() < kSyncIntervalMs) {
        if (skipLog) {
            ZLOG_ERROR << skipLog << list.size();
        }
        return false;
    }
    // The version works both ways: it goes to the server as the one held here and comes back as
    // the version of the fetched list.
    int64_t version = _readVersion(column);
    // Fetching into a separate list leaves the caller's list untouched if the request fails.
    List fetched;
    ErrInfo err;
    const bool ok = fetch(version, fetched, err);
    // This test stands before the check of ok because the unchanged answer arrives as an error
    // code. It still counts as a sync, so the interval starts anew.
    if (err.code == kNotChanged) {
        lastSync = now;
        return true;
    }
    // lastSync stays as it was, so the next call may try again at once instead of waiting out the
    // interval.
    if (!ok) {
        ZLOG_ERROR << failure << err.code;
        return false;
    }
    lastSync = now;
    changed = true;
    list = fetched;
    const qint64 newVersion = version;
    // The caller already has the list and need not wait for the write. The task carries its own
    // copy together with the matching version, so list and version are stored as a pair.
    _postToQueue([replace = std::move(replace), fetched, newVersion](CWorkspaceStore& store) {
        replace(store, fetched, newVersion);
    });
    return true;
}

// Throttled, unchanged and failed syncs all end in the same place, the stored list. The result is
// then the store's, so true does not prove that the server was reached.
bool CWorkspaceDataMgr::GetFavoriteDeptIdList(std::vector<int32_t>& deptIds)
{
    bool changed = false;
    auto service = m_wsService;
    _syncList<std::vector<int32_t>>(
        m_deptSyncMs, "favoriteDeptVer", deptIds, changed,
        [service](int64_t& version, std::vector<int32_t>& list, ErrInfo& err) {
            // The service fills a QVector, so each vector-based sync converts it before handing it
            // to _syncList.
            QVector<int> ids;
            const bool ok = service->GetFavoriteDepts(version, ids, err);
            list = ToVector(ids);
            return ok;
        },
        [](CWorkspaceStore& store, const std::vector<int32_t>& list, qint64 version) {
            return store.UpdateFavoriteDepts(list, version);
        },
        " Service GetFavoriteDepts failed, errCode:", "sync favorite dept too frequent,favorite deptId list size:");
    if (changed) {
        return true;
    }
    // A pointer to the caller's list is enough here, since _onQueue waits until the store has
    // filled it.
    std::vector<int32_t>* target = &deptIds;
    return _onQueue<bool>([target](CWorkspaceStore& store) { return store.GetFavoriteDeptIdList(*target); }, false);
}

bool CWorkspaceDataMgr::GetFavoriteSessIdList(std::vector<QString>& sessionIds)
{
    bool changed = false;
    auto service = m_wsService;
    _syncList<std::vector<QString>>(
        m_sessSyncMs, "favoriteSessionVer", sessionIds, changed,
        [service](int64_t& version, std::vector<QString>& list, ErrInfo& err) {
            QVector<QString> ids;
            const bool ok = service->GetFavoriteSessIdList(version, ids, err);
            list = ToVector(ids);
            return ok;
        },
        [](CWorkspaceStore& store, const std::vector<QString>& list, qint64 version) {
            return store.UpdateFavoriteSessions(list, version);
        },
        " Service favoriteSessionVer failed, errCode:");
    if (changed) {
        return true;
    }
    std::vector<QString>* target = &sessionIds;
    return _onQueue<bool>([target](CWorkspaceStore& store) { return store.GetFavoriteSessIdList(*target); }, false);
}

// The constructor sets this list's sync time to the current clock, so calls in the first five
// seconds are answered from the store alone.
bool CWorkspaceDataMgr::GetFavoriteGroupSessIdList(std::vector<QString>& sessionIds)
{
    bool changed = false;
    auto service = m_wsService;
    _syncList<std::vector<QString>>(
        m_groupSessSyncMs, "favoriteGroupSessionVer", sessionIds, changed,
        [service](int64_t& version, std::vector<QString>& list, ErrInfo& err) {
            QVector<QString> ids;
            const bool ok = service->GetFavoriteGroupSessIdList(version, ids, err);
            list = ToVector(ids);
            return ok;
        },
        [](CWorkspaceStore& store, const std::vector<QString>& list, qint64 version) {
            return store.UpdateFavoriteGroupSessions(list, version);
        },
        " Service favoriteGroupVersion failed, errCode:");
    if (changed) {
        return true;
    }
    std::vector<QString>* target = &sessionIds;
    return _onQueue<bool>([target](CWorkspaceStore& store) { return store.GetFavoriteGroupSessIdList(*target); },
                          false);
}

// The service and the store both use a set of gids, so no conversion is needed here.
bool CWorkspaceDataMgr::GetFavoriteUserGidList(std::set<qint64>& gids)
{
    bool changed = false;
    auto service = m_wsService;
    _syncList<std::set<qint64>>(
        m_userSyncMs, "favoriteUserVer", gids, changed,
        [service](int64_t& version, std::set<qint64>& list, ErrInfo& err) {
            return service->GetFavoriteUserGidList(version, list, err);
        },
        [](CWorkspaceStore& store, const std::set<qint64>& list, qint64 version) {
            return store.UpdateFavoriteUsers(list, version);
        },
        " Service favoriteUserVer failed, errCode:");
    if (changed) {
        return true;
    }
    std::set<qint64>* target = &gids;
    return _onQueue<bool>([target](CWorkspaceStore& store) { return store.GetFavoriteUserGidList(*target); }, false);
}

bool CWorkspaceDataMgr::GetOnlineNotifyUserGidList(std::set<qint64>& gids)
{
    bool changed = false;
    auto service = m_wsService;
    _syncList<std::set<qint64>>(
        m_watchSyncMs, "onlineNotifyVer", gids, changed,
        [service](int64_t& version, std::set<qint64>& list, ErrInfo& err) {
            return service->GetAllOnlineNotifyUserGidList(version, list, err);
        },
        [](CWorkspaceStore& store, const std::set<qint64>& list, qint64 version) {
            // _syncList ignores the result of the queued update, so a failed write has to be
            // logged inside this function.
            const bool ok = store.UpdateOnlineNotifyUsers(list, version);
            if (!ok) {
                ZLOG_ERROR << "update online notify user failed!";
            }
            return ok;
        },
        " Service favoriteUserVer failed, errCode:");
    if (changed) {
        return true;
    }
    std::set<qint64>* target = &gids;
    return _onQueue<bool>([target](CWorkspaceStore& store) { return store.GetOnlineNotifyUserGidList(*target); },
                          false);
}

// Asks the server first and then applies the same change locally with the version it returned. If
// the server answers with version 8, the store gets the change and 8 together, and the next sync
// asks with 8. False can also mean that only the local write failed; err then carries no store
// error.
bool CWorkspaceDataMgr::_change(const char* name, const std::function<bool(int64_t&, ErrInfo&)>& server,
                                std::function<bool(CWorkspaceStore&, qint64)> local, ErrInfo& err)
{
    int64_t version = 0;
    if (!server(version, err)) {
        ZLOG_ERROR << name << " failed" << "errorCode:" << err.code;
        return false;
    }
    const qint64 newVersion = version;
    // Waits for the write, unlike a list sync, because the result is part of the answer to the
    // caller.
    return _onQueue<bool>([local = std::move(local), newVersion](CWorkspaceStore& store) {
        return local(store, newVersion);
    }, false);
}

bool CWorkspaceDataMgr::AddFavoriteDept(int32_t deptId, ErrInfo& err)
{
    auto service = m_wsService;
    // The server function may capture by reference because it runs on this thread before _change
    // returns. The store function runs on the queue and takes its values by copy.
    return _change(
        "AddFavoriteDept", [&](int64_t& version, ErrInfo& e) { return service->AddFavoriteDept(deptId, version, e); },
        [deptId](CWorkspaceStore& store, qint64 version) { return store.AddFavoriteDept(deptId, version); }, err);
}

bool CWorkspaceDataMgr::RemFavoriteDept(int32_t deptId, ErrInfo& err)
{
    auto service = m_wsService;
    return _change(
        "RemFavoriteDept", [&](int64_t& version, ErrInfo& e) { return service->RemFavoriteDept(deptId, version, e); },
        [deptId](CWorkspaceStore& store, qint64 version) { return store.RemoveFavoriteDept(deptId, version); }, err);
}

bool CWorkspaceDataMgr::AddFavoriteSess(const QString& sessionId, ErrInfo& err)
{
    auto service = m_wsService;
    return _change(
        "AddFavoriteSess",
        [&](int64_t& version, ErrInfo& e) { return service->AddFavoriteSess(sessionId, version, e); },
        [sessionId](CWorkspaceStore& store, qint64 version) { return store.AddFavoriteSess(sessionId, version); },
        err);
}

bool CWorkspaceDataMgr::RemFavoriteSess(const QString& sessionId, ErrInfo& err)
{
    auto service = m_wsService;
    // The session id is copied into the store function for the same reason as the plain ids: it
    // crosses to another thread.
    return _change(
        "RemFavoriteSess",
        [&](int64_t& version, ErrInfo& e) { return service->RemFavoriteSess(sessionId, version, e); },
        [sessionId](CWorkspaceStore& store, qint64 version) { return store.RemFavoriteSess(sessionId, version); },
        err);
}

// The service does not hand back the new version of the favourite users: version 0 is stored,
// so the next sync asks for the whole list again.
bool CWorkspaceDataMgr::AddFavoriteUser(qint64 gid, ErrInfo& err)
{
    auto service = m_wsService;
    return _change(
        "AddFavoriteUser", [&](int64_t& version, ErrInfo& e) { return service->AddFavoriteUser(gid, version, e); },
        [gid](CWorkspaceStore& store, qint64 version) { return store.AddFavoriteUser(gid, version); }, err);
}

bool CWorkspaceDataMgr::RemFavoriteUser(qint64 gid, ErrInfo& err)
{
    auto service = m_wsService;
    return _change(
        "RemFavoriteUser", [&](int64_t& version, ErrInfo& e) { return service->RemFavoriteUser(gid, version, e); },
        [gid](CWorkspaceStore& store, qint64 version) { return store.RemFavorteiUser(gid, version); }, err);
}

bool CWorkspaceDataMgr::AddOnlineNotifyUser(qint64 gid, ErrInfo& err)
{
    auto service = m_wsService;
    // The service takes a collection of gids, so the single one is wrapped in braces; the store
    // takes it bare.
    return _change(
        "AddOnlineNotifyUser",
        [&](int64_t& version, ErrInfo& e) { return service->AddOnlineNotifyUser({gid}, version, e); },
        [gid](CWorkspaceStore& store, qint64 version) { return store.AddOnlineNotifyUser(gid, version); }, err);
}

bool CWorkspaceDataMgr::RemoveOnlineNotifyUser(qint64 gid, ErrInfo& err)
{
    // The removal is stored with the version the server gave for it, so the shortened list and its
    // version stay in step.
    auto service = m_wsService;
    return _change(
        "RemoveOnlineNotifyUser",
        [&](int64_t& version, ErrInfo& e) { return service->RemoveOnlineNotifyUser({gid}, version, e); },
        [gid](CWorkspaceStore& store, qint64 version) { return store.RemOnlineNotifyUser(gid, version); }, err);
}
