// Recalling own messages, applying recalls made elsewhere, and deleting messages from the local
// history.

#include "session_model.h"
#include "session_model_history_rules.h"

#include "model_hub.h"
#include "model_tasks.h"

#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "org_data_mgr.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"
#include "setting_data_mgr.h"

#include <QFile>

namespace {

// Asks the session store to take messages back, applies a recall reported by an event to the
// stored copy, and deletes messages from the local history. The two public calls do their store
// work on the message queue and go to the object's thread for their success or failure signal. The
// recall event is handled on the calling thread instead, and its signal is emitted from there. A
// session that can't be read ends either call with a log entry and no signal.
constexpr int kRevokeTimeItem = 29;

} // namespace

void CSessionModel::RevokeSessionMsg(const QString& sessId, qint64 msgId, const RevokeMsgShowInfo& info)
{
    // The shared pointer keeps the model alive until the queued task and the signal after it have
    // run. It requires that the model is already owned by a shared_ptr.
    auto self = shared_from_this();
    model_tasks::PostToQueue(CSessionDataMgr::kMsgQueue, [self, sessId, msgId, info] {
        ZLOG_INFO << "RevokeSessionMsg sessId:" << sessId << ", msgId:" << msgId;
        const auto sessions = self->_sessionDataMgr();
        CSessionInfo session;
        if (!sessions || !sessions->GetSessionInfo(sessId, session)) {
            ZLOG_ERROR << "get session info failed, sessId:" << sessId << ", errCode:" << 0;
            return;
        }
        ErrInfo error;
        // Types 10 and 11 have a recall call of their own, though for titles they are treated like
        // types 0 and 1.
        const bool rca = session.type == 10 || session.type == 11;
        const bool revoked = rca ? sessions->RevokeRcaSendMsg(sessId, msgId, info, error)
                                 : sessions->RevokeSessionMsg(sessId, msgId, info, error);
        if (revoked) {
            model_tasks::RunOnObjectThread(self.get(), [self, sessId, msgId, info] {
                emit self->onRevokeMsgSucc(sessId, msgId, info);
            });
            return;
        }
        ZLOG_ERROR << "RevokeSendMsg fail, sessId=" << sessId << " msgId=" << msgId;
        EntComCfgItem limit;
        // Stays -1 unless the refusal was for lateness and the settings manager is there to ask,
        // so RevokeFailTip also gets a limit that was never read.
        limit.value = -1;
        if (error.code == session_rules::kRevokeTooLateCode) {
            if (const auto settings = self->_settingDataMgr()) {
                settings->GetEntComCfgItem(kRevokeTimeItem, limit);
            }
        }
        const QString tip = session_rules::RevokeFailTip(error.code, limit.value, error.message);
        model_tasks::RunOnObjectThread(self.get(), [self, sessId, tip] { emit self->onRevokeMsgFail(sessId, tip); });
    });
}

QStringList CSessionModel::_ownFileFolders() const
{
    // Without a context the list is empty, which leaves the recall handler no folder to match a
    // file against.
    const auto context = GetModelContext();
    if (!context) {
        return {};
    }
    return {context->GetRecvFilePath(), context->GetDefaultRecvFileDir(), context->GetImageDir()};
}

// Reads the message, its sender and the session before changing anything. A read that fails
// returns ahead of RevokeLocalMsg, so listeners hear only of recalls that the store has applied.
void CSessionModel::_handleRevokeEvent(EventInfo& event)
{
    const auto sessions = _sessionDataMgr();
    const auto org = _orgDataMgr();
    if (!sessions || !org) {
        return;
    }
    CMsgInfo msg;
    if (!sessions->GetSessHistoryOneMsgInfoFromLocal(event.sessionId, event.msgId, msg)) {
        ZLOG_INFO << "get msg from local failed, msgId:" << event.msgId << ",sessId:" << event.sessionId;
        return;
    }
    // Stops a repeated event before the file removal and the signal.
    if (msg.msgType == kMsgTypeRecall) {
        return; // recalled already
    }
    ErrInfo error;
    if (!org->GetUserInfo(msg.sender, msg.senderInfo, error)) {
        ZLOG_ERROR << "get userInfo failed,gid:" << msg.sender;
        return;
    }
    CSessionInfo session;
    if (!sessions->GetSessionInfo(event.sessionId, session)) {
        return;
    }
    const qint64 self = m_loginUserId;
    RevokeMsgShowInfo info;
    info.content = msg.content;
    session_rules::SetRevokeFlags(event.adminRevoke, _isSessManager(self, session), msg.sender == self, info);
    info.senderName = _showName(msg.senderInfo.account, msg.senderInfo.chsName);

    QString filePath;
    // The store hands back the path of the message's file through filePath; if it is still empty
    // afterwards there is no file to consider.
    if (!sessions->RevokeLocalMsg(event.sessionId, static_cast<qint64>(event.msgId), filePath, info)) {
        return;
    }
    // Someone else's file goes with the message, but only from the client's own folders: the
    // stored path may be wherever the user saved it.
    const auto context = GetModelContext();
    // The login id read earlier stands in when there is no context. A file belonging to the user's
    // own message is left on disk.
    const qint64 signedIn = context ? context->GetGid() : self;
    if (!filePath.isEmpty() && msg.sender != signedIn) {
        if (session_rules::IsOwnedRecalledFile(filePath, _ownFileFolders())) {
            QFile::remove(filePath);
        } else {
            ZLOG_INFO << "recalled file kept outside the client's folders, msgId:" << event.msgId;
        }
    }
    const auto settings = _settingDataMgr();
    event.senderName = ClientUtils::FormatUserName(settings ? settings->GetEntComCfgLimit(false) : 2,
                                                   msg.senderInfo.account, msg.senderInfo.chsName);
    emit onGetRevokeEvent(event, info);
}

void CSessionModel::DeleteLocalMsgList(const QString& sessId, const std::vector<double>& msgIds, bool flag)
{
    ZLOG_INFO << "SessionModel::DeleteMsgList start delete msgIdList, sessId=" << sessId;
    auto self = shared_from_this();
    model_tasks::PostToQueue(CSessionDataMgr::kMsgQueue, [self, sessId, msgIds, flag] {
        Q_UNUSED(flag)
        const auto sessions = self->_sessionDataMgr();
        // The lookup serves as an existence check: an unknown session ends the task before a
        // deletion is tried.
        CSessionInfo session;
        if (!sessions || !sessions->GetSessionInfo(sessId, session)) {
            ZLOG_ERROR << "DeleteMsgList get session info failed, sessId=" << sessId;
            return;
        }
        // Receives the session as it stands after the deletion. The row refresh and the success
        // signal both use it instead of the record read above.
        CSessionInfo after;
        if (!sessions->DeleteMsgList(sessId, msgIds, after)) {
            ZLOG_ERROR << "DeleteMsgList delete msgIdList failed, sessId=" << sessId;
            const QString tip = tr("Failed to delete message");
            model_tasks::RunOnObjectThread(self.get(),
                                           [self, sessId, tip] { emit self->onDeleteMsgFail(sessId, tip); });
            return;
        }
        // Called directly on the queue's thread, so its row signal, if there is one, is emitted
        // before the success signal is posted.
        self->_updateRecentSessAfterDelete(after);
        model_tasks::RunOnObjectThread(self.get(), [self, sessId, after, msgIds] {
            ZLOG_INFO << "SessionModel::DeleteMsgList delete msg succ, sessId=" << sessId;
            emit self->onDeleteMsgSucc(sessId, after, msgIds);
        });
    });
}
