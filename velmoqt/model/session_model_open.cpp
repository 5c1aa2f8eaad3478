// Opening a session (a local answer, then one after the server when it differs), reading session
// records for controllers, and renaming a group.

#include "session_model.h"
#include "session_model_admin_rules.h"

#include "model_hub.h"
#include "model_tasks.h"

#include "client_utils/session_id.h"
#include "core/log_message.h"
#include "org_data_mgr.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"

#include <QSet>
#include <QStringList>

namespace {

// Passed to _updateOneRecentSess after a successful rename, to tell that row update from the other
// kinds.
constexpr int32_t kRowUpdateRenamed = 2;
// With this error code UpdateSessInfo still answers with a failure, but the tip text is left
// empty.
constexpr int kRcaAgentCode = 1014;

CUserInfoList ToList(const QVector<CUserInfo>& users) { return CUserInfoList(users.begin(), users.end()); }

} // namespace

// The id is stored before the task is queued, so a running _openSessTask can tell whether it still
// serves the newest request. If A is opened and then B while A waits for the server,
// m_currentSessId is already B, and A's later checks fail while B's pass.
void CSessionModel::OpenSess(const QString& reqId, const QString& sessId)
{
    ZLOG_INFO << "Come into SessionModel::OpenSess, sessId:" << sessId;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_currentSessId = sessId;
    }
    auto self = shared_from_this();
    // The captured self keeps the model alive until the task has run; shared_from_this needs the
    // model to be owned by a shared_ptr.
    model_tasks::PostToQueue(CSessionDataMgr::kMsgQueue, [self, reqId, sessId] { self->_openSessTask(reqId, sessId); });
}

// Takes m_mutex itself, and a std::mutex cannot be locked twice by one thread, so callers must not
// hold it.
bool CSessionModel::_isCurrentSess(const QString& sessId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_currentSessId == sessId;
}

// One reqId can get two onOpenSessSucc signals, the local answer and then the server's, so a
// receiver has to accept the second as a replacement. The flag answered records whether the first
// went out, which later decides if a server failure is reported or passes silently.
void CSessionModel::_openSessTask(const QString& reqId, const QString& sessId)
{
    const auto sessions = _sessionDataMgr();
    const auto org = _orgDataMgr();
    if (!sessions || !org) {
        _answerSessFail(reqId, tr("Failed to open chat session"));
        return;
    }
    ZLOG_INFO << "Begin OpenRecentSess From Local, sessId:" << sessId;

    // Local phase: stores only, so the window fills at once.
    bool answered = false;
    CSessionInfo info;
    CUserInfoList users;
    IMShowInfo show;
    if (!sessions->GetSessionInfoFromLocal(sessId, info)) {
        ZLOG_ERROR << "get session info from local failed, sessId:" << sessId << ", errCode:" << -1;
    } else {
        QVector<CUserInfo> read;
        // A failed member read does not end the local phase: whatever was read goes on, and
        // _getImShowInfo decides whether it is enough for an answer.
        if (!org->GetUserInfoListFromLocal(info.members, read)) {
            ZLOG_ERROR << "get user info list from local failed, errCode:" << -1;
        }
        users = ToList(read);
        if (!_getImShowInfo(info, users, show, true)) {
            ZLOG_ERROR << "get im show info from local failed, sessId: " << sessId << "errCode:" << -1;
        } else {
            // Has to happen before the emit, because the signal carries info with its last message
            // text.
            if (info.lastMsgText.isEmpty()) {
                _handleSessionInfoLastMsg(info);
            }
            ZLOG_INFO << "prepare  from local done , notify UI, sessId:" << sessId;
            emit onOpenSessSucc(reqId, info, show, users);
            answered = true;
        }
    }
    if (!answered) {
        ZLOG_ERROR << "OpenSess from local fail sessId:" << sessId;
        // A failed local phase may leave part of its data behind. Nothing of it was shown, so the
        // comparison with the server's data must start from empty values.
        users.clear();
        show = IMShowInfo{};
    }

    // A session the user cleared comes back into the recent list when opened.
    bool cleared = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const CSessionInfo& cached : m_cachedSessList) {
            if (cached.sessionId == sessId) {
                // Cleared means that the removal mark has reached the newest message: with
                // remMsgId 40 and maxMsgId 40 the session is restored, with maxMsgId 41 it is not.
                // A session absent from the cache counts as not cleared.
                cleared = cached.remMsgId >= cached.maxMsgId;
                break;
            }
        }
    }
    // Called after the lock is released; only the flag was taken out of the guarded list.
    if (cleared) {
        _reStoreRecentSessList({sessId});
    }

    ZLOG_INFO << "Begin OpenRecentSess from local and net, sessId:" << sessId;
    // Reports a failure only when the user has seen no answer and is still waiting for this very
    // session. After a local answer the window keeps that content and the failure is only logged
    // by the caller.
    auto failed = [&] {
        if (!answered && _isCurrentSess(sessId)) {
            ZLOG_ERROR << "OpenSess from local and net fail, sessId:" << sessId;
            _answerSessFail(reqId, tr("Failed to open chat session"));
        }
    };
    CSessionInfo info2;
    if (!sessions->GetSessionInfo(sessId, info2)) {
        ZLOG_ERROR << "get session info from local and net failed, sessId:" << sessId << ", errCode:" << -1;
        failed();
        return;
    }
    // Another session was opened meanwhile: this one stops without a word.
    if (!_isCurrentSess(sessId)) {
        return;
    }
    QVector<CUserInfo> read2;
    if (!org->GetUserInfoList(info2.members, read2)) {
        ZLOG_ERROR << "get user info list from local and net failed, errCode:" << -1;
        failed();
        return;
    }
    // Repeated after each read that may wait for the server, since the user can switch sessions
    // during any of them.
    if (!_isCurrentSess(sessId)) {
        return;
    }
    const CUserInfoList users2 = ToList(read2);
    IMShowInfo show2;
    // The last argument is false here and true in the local phase, which was limited to stored
    // data.
    if (!_getImShowInfo(info2, users2, show2, false)) {
        ZLOG_ERROR << "get im show info from local and net failed, sessId: " << sessId;
        failed();
        return;
    }
    if (!_isCurrentSess(sessId)) {
        return;
    }
    // Only members and show info are compared. A change in info2 alone, such as a new last message
    // text, brings no second signal.
    if (session_rules::OpenAnswerChanged(users, show, users2, show2)) {
        emit onOpenSessSucc(reqId, info2, show2, users2);
    }
    // Reached whether or not a second answer was sent, but not for a session that was left
    // meanwhile. Type 0 refreshes the peer's user record and type 1 the session avatar; other
    // types need neither.
    if (info2.type == 0) {
        _updatePeerUserInfo(ClientUtils::GetPeerGidFromSessId(sessId, m_loginUserId), sessId);
    } else if (info2.type == 1) {
        _updateSessAvatarInfo(sessId);
    }
}

void CSessionModel::_answerSessFail(const QString& reqId, const QString& errTip)
{
    // Callers run on worker threads, so the signal is moved to the model's own thread.
    auto self = shared_from_this();
    model_tasks::RunOnObjectThread(self.get(), [self, reqId, errTip] { emit self->onSessFail(reqId, errTip); });
}

void CSessionModel::GetSessInfo(const SessionItemInfo& itemInfo)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, itemInfo] {
        const auto sessions = self->_sessionDataMgr();
        if (!sessions) {
            return;
        }
        const QString& sessId = itemInfo.sessionId;
        CSessionInfo info;
        // A failed read is not final yet: for a file assistant session, CreateAppSession below can
        // still fill info.
        const bool read = sessions->GetSessionInfo(sessId, info);
        if (!read) {
            ZLOG_ERROR << "get session info failed, sessId:" << sessId;
        }
        if (ClientUtils::IsFileAssistantSessId(sessId)) {
            // The part before the first hyphen is passed on, so an id like "12-34" would give
            // "12".
            if (!sessions->CreateAppSession(sessId.section(QLatin1Char('-'), 0, 0), info)) {
                ZLOG_ERROR << " " << "create multiple session from net failed" << " errCode:" << -1;
                return;
            }
        }
        // A record that could not be read has no id: it is neither stored nor used for the peer.
        if (!info.sessionId.isEmpty()) {
            if (info.type == 0) {
                self->_updatePeerUserInfo(ClientUtils::GetPeerGidFromSessId(sessId, self->m_loginUserId), sessId);
            }
            // The time in the caller's row replaces the one just read, and must do so before the
            // record is saved.
            info.activeTime = itemInfo.activeTime;
            sessions->SaveSessionList(info);
        }
        // Sent even when no record was read, with the row exactly as the caller gave it. Only a
        // missing data manager or a failed creation ends without this signal.
        emit self->onUpdateItemSessItemInfo(itemInfo);
    });
}

QtPromise::QPromise<QVector<CSessionInfo>> CSessionModel::GetSessInfoByIds(const QSet<QString>& sessIds)
{
    auto self = shared_from_this();
    return QtPromise::QPromise<QVector<CSessionInfo>>(
        [self, sessIds](const QtPromise::QPromiseResolve<QVector<CSessionInfo>>& resolve) {
            (void)GetGlobalThreadPool()->enqueue([self, sessIds, resolve] {
                QVector<CSessionInfo> records;
                if (const auto sessions = self->_sessionDataMgr()) {
                    // A QSet has no defined order, so callers should match the records by session
                    // id and not by position. Without a data manager the promise resolves with an
                    // empty list.
                    sessions->GetSessionInfoListOnSubThread(QStringList(sessIds.begin(), sessIds.end()), records);
                }
                resolve(records);
            });
        });
}

QtPromise::QPromise<CSessionInfo> CSessionModel::GetSessInfoFromLocal(const QString& sessId)
{
    auto self = shared_from_this();
    return QtPromise::QPromise<CSessionInfo>([self, sessId](const QtPromise::QPromiseResolve<CSessionInfo>& resolve) {
        (void)GetGlobalThreadPool()->enqueue([self, sessId, resolve] {
            CSessionInfo info;
            const auto sessions = self->_sessionDataMgr();
            if (!sessions || !sessions->GetSessionInfoFromLocal(sessId, info)) {
                ZLOG_ERROR << "get session info from local failed, sessId:" << sessId;
                // Failure resolves the promise too, with a blank record. The reset drops anything
                // a failed read left in info, so callers can test for an empty sessionId.
                info = CSessionInfo{};
            }
            resolve(info);
        });
    });
}

// The callback is not called when a data manager is missing or the members cannot be read, so a
// caller must not depend on it to end a wait.
void CSessionModel::GetTipSessInfoMkii(const QString& sessId, std::function<void(const IMShowInfo&)> callback)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId, callback] {
        const auto sessions = self->_sessionDataMgr();
        const auto org = self->_orgDataMgr();
        if (!sessions || !org) {
            return;
        }
        CSessionInfo info;
        (void)sessions->GetSessionInfo(sessId, info);
        QVector<CUserInfo> read;
        if (!org->GetUserInfoList(info.members, read)) {
            ZLOG_ERROR << "get user info list failed";
            return;
        }
        CUserInfoList users = ToList(read);
        IMShowInfo show;
        self->_getGroupSessionImShowInfo(info, users, show);
        if (callback) {
            // Only the callback is moved to the model's thread; the reads and the building of show
            // stay on the pool.
            model_tasks::RunOnObjectThread(self.get(), [callback, show] { callback(show); });
        }
    });
}

void CSessionModel::UpdateSessInfo(const QString& reqId, const CSessionInfo& sessInfo)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, sessInfo] {
        // A value captured by this lambda is const, so a modifiable copy is handed to the data
        // manager. The success signal carries that copy, while the recent row is updated from the
        // caller's sessInfo.
        CSessionInfo copy = sessInfo;
        // Types 10 and 11 are flagged to the data manager, which takes the flag next to the
        // record.
        const bool isRca = copy.type == 10 || copy.type == 11;
        int errorCode = 0;
        const auto sessions = self->_sessionDataMgr();
        // Without a data manager errorCode stays 0, so that case gets the "Failed to modify" tip
        // as well.
        if (!sessions || !sessions->UpdateSessInfo(copy, isRca, errorCode)) {
            // The window waits for an answer: the refusal is one too.
            const QString tip = errorCode == kRcaAgentCode ? QString() : tr("Failed to modify");
            self->_answerSessFail(reqId, tip);
            return;
        }
        model_tasks::RunOnObjectThread(self.get(),
                                       [self, reqId, copy] { emit self->onUpdateSessInfoSucc(reqId, copy); });
        self->_updateOneRecentSess(kRowUpdateRenamed, sessInfo);
    });
}
