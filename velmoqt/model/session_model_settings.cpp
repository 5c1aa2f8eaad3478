// The user's per-session settings: pinned (sticky) sessions, the group mute setting and
// no-disturb. Work on the global pool; callbacks and signals on the main thread.

#include "session_model.h"
#include "session_model_admin_rules.h"

#include "model_hub.h"
#include "model_tasks.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"
#include "session_sync_rules.h"

#include <algorithm>

// Changes and reads the pinned sessions, the mute setting and the no-disturb list through the
// session data manager, which each task fetches for itself and may find missing. The store calls
// run on the pool, and the outcome goes back to the model's thread as a callback or a signal,
// depending on the method; IsSessNoDisturb alone answers directly. The one member changed here is
// m_noDisturbList, by GetSessNoDisturb under m_mutex. Tasks hold a shared_ptr to the model, so a
// shared_ptr must already own it when they are posted.
void CSessionModel::SetStickySession(int32_t action, const QString& sessId, qint64 pinTimeMs,
                                     std::function<void(bool)> callback)
{
    auto self = shared_from_this();
    // Copied on the calling thread, so the worker does not read the member.
    const QString key = m_stickyKey;
    model_tasks::PostToPool([self, key, action, sessId, pinTimeMs, callback] {
        bool stored = false;
        if (const auto sessions = self->_sessionDataMgr()) {
            QString json;
            qint64 version = 0;
            // Read, edit, write back: the JSON and version read here go through the edit into
            // SetStickSession. An action that is neither remove nor add stores the JSON just as it
            // was read.
            sessions->GetStickSession(key, json, version);
            if (action == kStickyRemove) {
                sessions->RemoveFromStick(key, sessId, json, version);
            } else if (action == kStickyAdd) {
                sessions->AddToStick(key, sessId, pinTimeMs, json, version);
            }
            ErrInfo error;
            stored = sessions->SetStickSession(key, json, static_cast<int>(version), 0, error);
            if (!stored) {
                ZLOG_ERROR << "SetStickySession failed, errorCode:" << error.code << " errorMessage:" << error.message;
            }
        }
        // A missing manager is answered too, with stored still false. The callback may be empty.
        if (callback) {
            model_tasks::RunOnObjectThread(self.get(), [callback, stored] { callback(stored); });
        }
    });
}

// Gives 0 when there is no model context and then leaves error as the caller passed it.
qint32 CSessionModel::_serverVersion(ErrInfo& error) const
{
    const auto context = GetModelContext();
    return context ? context->GetServerVersion(error) : 0;
}

// Success and failure leave by different ways: success calls the callback, failure emits
// onSessMuteUpdateFailed with the session id and does not call it. A caller that needs both
// outcomes has to use both.
void CSessionModel::SetSessIdMute(const QString& sessId, const SessMuteInfo& info,
                                  std::function<void(bool, const SessMuteInfo&, qint64)> callback)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId, info, callback] {
        ErrInfo error;
        const qint32 version = self->_serverVersion(error);
        if (!session_rules::MuteSupported(version)) {
            // The message is what the version request left (empty when the server answered).
            ErrInfo tooOld{session_rules::kServerTooOldCode, error.message};
            model_tasks::RunOnObjectThread(self.get(), [self, sessId, tooOld] {
                emit self->onSessMuteUpdateFailed(sessId, tooOld);
            });
            return;
        }
        qint64 newVersion = 0;
        ErrInfo writeError;
        const auto sessions = self->_sessionDataMgr();
        if (!sessions || !sessions->SetSessIdMute(sessId, info, newVersion, writeError)) {
            ZLOG_ERROR << "set sess mute error code:" << writeError.code << " errorMsg:" << writeError.message;
            // The chat window waits for an answer; a refused write is answered as a failure.
            model_tasks::RunOnObjectThread(
                self.get(), [self, sessId, writeError] { emit self->onSessMuteUpdateFailed(sessId, writeError); });
            return;
        }
        if (callback) {
            // Hands back the info that was asked for, with the version from the write; nothing is
            // read again.
            model_tasks::RunOnObjectThread(self.get(),
                                           [callback, info, newVersion] { callback(info.mute, info, newVersion); });
        }
    });
}

// Answers on success only; when the manager is missing or the read fails, the callback is not
// called.
void CSessionModel::GetSessIsMute(const QString& sessId, std::function<void(bool, const SessMuteInfo&)> callback)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId, callback] {
        SessMuteInfo info;
        ErrInfo error;
        const auto sessions = self->_sessionDataMgr();
        // The callback is tested last, so the read runs even without one.
        if (!sessions || !sessions->GetSessIdMute(sessId, info, error) || !callback) {
            return;
        }
        model_tasks::RunOnObjectThread(self.get(), [callback, info] { callback(info.mute, info); });
    });
}

void CSessionModel::GetSessNoDisturb()
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self] {
        std::vector<QString> fresh;
        const auto sessions = self->_sessionDataMgr();
        // On failure the list held so far stays as it is and no signal is sent.
        if (!sessions || !sessions->GetSessNoDisturb(fresh)) {
            return;
        }
        // Sorted before the comparison and the swap, so the list that is kept and the one that is
        // announced are both in id order.
        std::sort(fresh.begin(), fresh.end());
        std::vector<QString> removed;
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            // Has to come before the assignment, which overwrites the old list; afterwards the new
            // list would be compared with itself. One lock covers both steps, so a second refresh
            // cannot change the list between them.
            removed = session_rules::RemovedIds(self->m_noDisturbList, fresh);
            self->m_noDisturbList = fresh;
        }
        model_tasks::RunOnObjectThread(self.get(),
                                       [self, fresh, removed] { emit self->onGetSessNoDisturbSucc(fresh, removed); });
    });
}

// Every call ends in onSetSessNoDisturbDone, with ok false when the manager is missing or refuses.
// m_noDisturbList is not changed here; GetSessNoDisturb refreshes it.
void CSessionModel::SetSessNoDisturb(const QString& sessId, bool on)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId, on] {
        const auto sessions = self->_sessionDataMgr();
        const bool ok = sessions && sessions->SetSessNoDisturb(sessId, on);
        model_tasks::RunOnObjectThread(self.get(),
                                       [self, sessId, on, ok] { emit self->onSetSessNoDisturbDone(sessId, on, ok); });
    });
}

// Asks the manager on the calling thread instead of searching m_noDisturbList; without a manager
// the answer is false.
bool CSessionModel::IsSessNoDisturb(const QString& sessId)
{
    const auto sessions = _sessionDataMgr();
    return sessions && sessions->IsSessNoDisturb(sessId);
}
