// The recent-session list: loads from the store and from the server (with delayed retries),
// pinned rows, order, pending announcements, removing and restoring sessions.

#include "session_model.h"

#include "model_hub.h"
#include "model_tasks.h"
#include "session_model_rules.h"

#include "client_utils/session_id.h"
#include "core/log_message.h"
#include "crashdump/thread_start.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"
#include "workspace_data_mgr.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

// Loads the recent-session list from the store or the server, and reloads it after sessions are
// removed. Both loads fetch the sessions, build rows, apply the pin data, sort, and emit
// onGetRecentSessListSucc. The server load also marks pending announcements, tries again after a
// delay when the fetch fails, and schedules one avatar refresh per process. The retry delay, the
// cached session list and the row cache are shared between threads; m_mutex guards them here and
// is released before any store call.
constexpr int kLocalLoadCount = 200;
constexpr int kNetPageSize = 100;
// Compared before a retry is scheduled, so a load started with 0 makes at most six attempts,
// numbered 0 to 5.
constexpr int kMaxRecentRetries = 5;
// The starting count for the reload after a removal, which leaves at most three attempts: 3, 4 and
// 5.
constexpr int kRetryAfterRemoval = 3;
constexpr qint64 kSlowAppListMs = 2000;
constexpr int kAvatarRefreshDelayMs = 10000;

// Belongs to the process, not to one model: once a server load has set it, later loads skip the
// avatar refresh even in another model.
std::atomic<bool> g_avatarsRefreshed{false};

} // namespace

// Replaces the source of the retry delay, in milliseconds. An empty function brings back the
// built-in random delay. The lock is needed because a load copies the function on a pool thread.
void CSessionModel::SetRecentRetryDelay(std::function<int()> delayMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recentRetryDelay = std::move(delayMs);
}

void CSessionModel::_handleStickSessList(int32_t source, RecentSessShowInfoList& rows)
{
    const auto sessions = _sessionDataMgr();
    QString json;
    // Preset for the paths that never fill it: an unknown source, a missing manager, and the local
    // read, which takes no error argument.
    ErrInfo error{-1, QStringLiteral("unknown source")};
    bool ok = false;
    if (sessions && source == 0) {
        qint64 version = 0;
        ok = sessions->GetStickSession(m_stickyKey, json, version);
    } else if (sessions && source == 1) {
        ok = sessions->GetStickSessionFromNet(m_stickyKey, json, error);
    }
    if (!ok) {
        ZLOG_WARNING << "Get stick session failed, errCode:" << error.code << ", errMsg:" << error.message;
    }
    // The text, not ok, decides whether the rows are touched. With no text they keep the pin
    // values they came with.
    if (json.isEmpty()) {
        return;
    }
    const StickySessInfoList sticky = session_rules::ParseStickSessJson(json);
    for (RecentSessShowInfo& row : rows) {
        session_rules::ApplySticky(sticky, row);
    }
}

// Does for one row what source 0 does for a list, reading the same stored record and parsing it
// anew on each call.
void CSessionModel::_handleStickSession(RecentSessShowInfo& row)
{
    const auto sessions = _sessionDataMgr();
    QString json;
    qint64 version = 0;
    if (!sessions || !sessions->GetStickSession(m_stickyKey, json, version)) {
        ZLOG_WARNING << "SessionModel::_handleStickSessList GetStickSessionFromLocal failed.User maybe has not "
                        "sticky session";
        return;
    }
    session_rules::ApplySticky(session_rules::ParseStickSessJson(json), row);
}

void CSessionModel::GetRecentSessListFromLocal(int32_t fromType)
{
    ZLOG_INFO << "SessionModel::GetRecentSessListFromLocal request on main thread";
    auto self = shared_from_this();
    // Uses a thread of its own instead of the pool, so queued pool tasks don't hold up the first
    // rows.
    crashdump::StartThread([self, fromType] { self->_loadRecentFromLocal(fromType); });
}

void CSessionModel::_loadRecentFromLocal(int32_t fromType)
{
    const auto sessions = _sessionDataMgr();
    if (!sessions) {
        return;
    }
    QVector<CSessionInfo> list;
    // A failed read is logged and the load goes on: listeners still get both signals, with no rows
    // if nothing was read.
    if (!sessions->GetRecentSessInfoList(list, kLocalLoadCount)) {
        ZLOG_ERROR << "get recent session list from local failed";
    }
    QVector<CSessionInfo> dropped;
    for (const CSessionInfo& session : list) {
        // Cleared sessions are copied to dropped but also stay in list. The row builder later adds
        // the app sessions for which it could not make a row.
        if (session_rules::IsCleared(session)) {
            dropped.push_back(session);
        }
    }
    RecentSessShowInfoList rows;
    int32_t code = 0;
    if (!list.isEmpty() && !_prepareRecentSessShowInfoList(list, dropped, rows, code)) {
        ZLOG_ERROR << "prepare session data failed";
    }
    ZLOG_INFO << "GetRecentSessListFromLocal size " << rows.size();
    _handleStickSessList(0, rows);
    // Sorting waits until the pin data is in the rows, so that the order is taken from finished
    // rows.
    std::sort(rows.begin(), rows.end(), session_rules::RowGoesBefore);
    emit onGetSessListDraftListSucc(sessions->GetSessListDraftList());
    emit onGetRecentSessListSucc(fromType, CSessionInfoList(dropped.begin(), dropped.end()), rows);
}

void CSessionModel::GetRecentSessListFromNet(int32_t retryCount)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, retryCount] { self->_loadRecentFromNet(retryCount); });
}

void CSessionModel::_loadRecentFromNet(int32_t retryCount)
{
    {
        // Emptied before the fetch and filled again only after a successful one, so during a load
        // or after a failed one the cache is empty instead of out of date.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cachedSessList.clear();
    }
    const auto sessions = _sessionDataMgr();
    if (!sessions) {
        return;
    }
    QVector<CSessionInfo> list;
    QVector<CSessionInfo> cached;
    int code = 0;
    if (!sessions->GetRecentSessListFromNet(list, cached, kNetPageSize, code)) {
        if (retryCount >= kMaxRecentRetries) {
            return;
        }
        std::function<int()> delay;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            delay = m_recentRetryDelay;
        }
        // The remainder is 0 to 49, so the default wait is 10000 to 59000 ms. A draw of 73, for
        // example, leaves 23 and gives 33000 ms.
        const int delayMs = delay ? delay() : (std::rand() % 50 + 10) * 1000;
        std::weak_ptr<CSessionModel> weak = weak_from_this();
        // The timer needs a thread with an event loop, hence the hop from the pool. The waiting
        // callback holds only a weak pointer, so a pending retry doesn't keep the model alive.
        model_tasks::RunOnObjectThread(this, [this, weak, delayMs, retryCount] {
            QTimer::singleShot(delayMs, this, [weak, retryCount] {
                if (const auto self = weak.lock()) {
                    self->GetRecentSessListFromNet(retryCount + 1);
                }
            });
        });
        return;
    }
    QElapsedTimer timer;
    timer.start();
    if (const auto workspace = _workspaceDataMgr()) {
        // Must come before the rows are built, because the rows of app sessions take their title
        // from the workspace manager's app records.
        workspace->GetEntAppInfoListFromNet();
    }
    if (timer.elapsed() > kSlowAppListMs) {
        ZLOG_WARNING << "GetEntAppInfoListFromNet " << ", time:" << timer.elapsed() << "ms, retryTimes: " << retryCount;
    }
    RecentSessShowInfoList rows;
    int32_t rowError = 0;
    // A failure is logged only; the load carries on and emits whatever rows were built.
    if (!_prepareRecentSessShowInfoList(list, cached, rows, rowError)) {
        ZLOG_ERROR << "fatal error, prepare session data failed: " << rowError;
    }
    _handleStickSessList(1, rows);
    std::sort(rows.begin(), rows.end(), session_rules::RowGoesBefore);
    std::vector<QString> todo;
    if (!sessions->GetAnnouncementTodoList(m_loginUserId, todo)) {
        ZLOG_ERROR << " get announcement todo list error!";
        // Discards a partial answer, so that no row is marked from a failed read.
        todo.clear();
    }
    // Looked up as a set: the server's order is not sorted.
    const QSet<QString> pending(todo.begin(), todo.end());
    for (RecentSessShowInfo& row : rows) {
        if (pending.contains(row.sessionId)) {
            // The mark is only ever set here: a row whose session record already had it keeps it
            // even when the list doesn't name the session.
            row.announcePending = true;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cachedSessList = cached;
    }
    emit onGetRecentSessListSucc(1, CSessionInfoList(cached.begin(), cached.end()), rows);
    auto self = shared_from_this();
    // Posted after each load that gets this far, not just the first, so HandleStartupSchema is
    // called again on every reload.
    model_tasks::RunOnObjectThread(this, [self] {
        if (const auto context = GetModelContext()) {
            context->HandleStartupSchema();
        }
    });
    // exchange returns the earlier value, so when several loads finish together exactly one sees
    // false and schedules the refresh.
    if (!g_avatarsRefreshed.exchange(true)) {
        std::weak_ptr<CSessionModel> weak = self;
        model_tasks::RunOnObjectThread(this, [this, weak, list] {
            // Only a weak pointer is carried through the ten-second wait. The timer fires on the
            // object's thread, and the store work then moves back to the pool.
            QTimer::singleShot(kAvatarRefreshDelayMs, this, [weak, list] {
                model_tasks::PostToPool([weak, list] {
                    const auto model = weak.lock();
                    const auto store = model ? model->_sessionDataMgr() : nullptr;
                    CAvatarInfoList avatars;
                    if (!store || !store->GetAvatarInfo(list, avatars)) {
                        return;
                    }
                    for (CAvatarInfo& avatar : avatars) {
                        for (const CSessionInfo& session : list) {
                            // Pictures of single chats come keyed by the peer's gid, while
                            // listeners get the session id. A picture with key 1001 and isSmall 0
                            // thus takes the id of the type 0 session whose peer is 1001.
                            if (avatar.isSmall == 0 && session.type == 0 &&
                                avatar.keyId.toLongLong() ==
                                    ClientUtils::GetPeerGidFromSessId(session.sessionId, model->m_loginUserId)) {
                                avatar.keyId = session.sessionId;
                            }
                        }
                    }
                    if (!avatars.empty()) {
                        model_tasks::RunOnObjectThread(model.get(), [model, avatars] {
                            emit model->onGetChangedAvatarInfoListSucc(avatars);
                        });
                    }
                });
            });
        });
    }
}

// The records of the ids, logged when none can be read.
static QVector<CSessionInfo> ReadListedSessions(CSessionDataMgr& sessions, const QStringList& sessIds)
{
    QVector<CSessionInfo> list;
    // A failed read doesn't discard entries already in the list. Callers check only for emptiness
    // and treat that as nothing to do.
    if (!sessions.GetSessionInfoList(sessIds, list)) {
        ZLOG_ERROR << "Get sessInfoList fail";
    }
    if (list.isEmpty()) {
        ZLOG_ERROR << "SessInfoList is empty.";
    }
    return list;
}

void CSessionModel::RemoveRecentSessList(const QStringList& sessIds)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessIds] {
        const auto sessions = self->_sessionDataMgr();
        const QVector<CSessionInfo> list = sessions ? ReadListedSessions(*sessions, sessIds) : QVector<CSessionInfo>();
        if (list.isEmpty()) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            // Goes by the ids asked for, not by the records read, so an id without a record loses
            // its cached row too.
            for (const QString& id : sessIds) {
                self->m_showInfoCache.erase(id);
            }
        }
        ErrInfo error;
        if (!sessions->RemoveSessionList(list, error)) {
            ZLOG_ERROR << "Remove sessionlist fail, errorCode:" << error.code << " " << error.message;
        }
        // Runs even when the removal failed, so the list is loaded afresh in either case.
        self->GetRecentSessListFromNet(kRetryAfterRemoval);
    });
}

// Works on the calling thread, unlike RemoveRecentSessList, and neither reloads the list nor emits
// a signal. Showing the restored sessions is left to the caller.
void CSessionModel::_reStoreRecentSessList(const QStringList& sessIds)
{
    const auto sessions = _sessionDataMgr();
    const QVector<CSessionInfo> list = sessions ? ReadListedSessions(*sessions, sessIds) : QVector<CSessionInfo>();
    if (list.isEmpty()) {
        return;
    }
    ErrInfo error;
    if (!sessions->ReStoreSessionList(list, error)) {
        ZLOG_ERROR << "Remove sessionlist fail, errorCode:" << error.code;
    }
}
