// The send road: the unsent row, the send with retries, the server's id and time written into the
// history and the session's positions, and the answers to the chat window. Drafts too.

#include "session_model.h"

#include "model_tasks.h"
#include "session_model_rules.h"

#include "client_utils/time_text.h"
#include "core/log_message.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"
#include "session_data_rules.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QUuid>

#include <exception>

void CSessionModel::SaveUnsendMsg(const CMsgInfo& msg, qint64 parentMsgId)
{
    // Written before this returns, not behind the sends waiting on the message queue: every
    // message the user pressed send on is on disk when a crash comes.
    const auto sessions = _sessionDataMgr();
    if (sessions && !sessions->SaveUnsendMsg(msg, parentMsgId)) {
        ZLOG_ERROR << "save unsend msg failed, reqId=" << msg.reqId;
    }
}

QtPromise::QPromise<bool> CSessionModel::SendMsg(const CMsgInfo& msg)
{
    auto self = shared_from_this();
    return QtPromise::QPromise<bool>(
        [self, msg](const QtPromise::QPromiseResolve<bool>& resolve, const QtPromise::QPromiseReject<bool>& reject) {
            try {
                model_tasks::PostToQueue(CSessionDataMgr::kMsgQueue,
                                         [self, msg, resolve] { self->_sendTask(msg, resolve); });
            } catch (...) {
                reject(std::current_exception());
            }
        });
}

void CSessionModel::_sendTask(CMsgInfo msg, const QtPromise::QPromiseResolve<bool>& resolve)
{
    const auto sessions = _sessionDataMgr();
    if (!sessions) {
        _finishSend(msg, 0, false, 0, 0, ErrInfo{-1, QStringLiteral("not signed in")}, resolve);
        return;
    }
    CSessionInfo session;
    const qint64 previousMax = sessions->GetSessionInfo(msg.sessionId, session) ? session.maxMsgId : 0;
    _initMsgReceiptMap(msg, session);

    // A session's messages leave in the order sent: while one of them waits for its retries on
    // the send queue, the later ones queue behind it there instead of overtaking it.
    bool behindRetry = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        behindRetry = m_sendsOnSendQueue.count(msg.sessionId) != 0;
    }
    if (!behindRetry) {
        qint64 timex = 0;
        qint64 serverId = 0;
        ErrInfo error;
        const bool sent = sessions->SendMessageOnce(msg, timex, serverId, error);
        if (sent || session_data::IsSendRefusal(error.code)) {
            _finishSend(msg, previousMax, sent, timex, serverId, error, resolve);
            return;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_sendsOnSendQueue[msg.sessionId];
    }
    // The retries pause between tries: on the send queue, so that pushes keep being handled here.
    auto self = shared_from_this();
    model_tasks::PostToQueue(CSessionDataMgr::kSendQueue, [self, sessions, msg, previousMax, resolve] {
        qint64 retryTimex = 0;
        qint64 retryId = 0;
        ErrInfo retryError;
        const bool sent = sessions->SendMessageW(msg, retryTimex, retryId, retryError);
        model_tasks::PostToQueue(CSessionDataMgr::kMsgQueue, [=] {
            self->_finishSend(msg, previousMax, sent, retryTimex, retryId, retryError, resolve);
            std::lock_guard<std::mutex> lock(self->m_mutex);
            const auto it = self->m_sendsOnSendQueue.find(msg.sessionId);
            if (it != self->m_sendsOnSendQueue.end() && --it->second <= 0) {
                self->m_sendsOnSendQueue.erase(it);
            }
        });
    });
}

void CSessionModel::_finishSend(CMsgInfo msg, qint64 previousMax, bool sent, qint64 timex, qint64 serverId,
                                const ErrInfo& error, const QtPromise::QPromiseResolve<bool>& resolve)
{
    auto self = shared_from_this();
    const auto sessions = _sessionDataMgr();
    int32_t code = error.code;
    if (sent && serverId <= 0) {
        // Without the server's id the message cannot be found again: failed, and resendable.
        sent = false;
        code = -5;
    }
    if (!sent || !sessions) {
        if (sessions) {
            // Failed in the store as well, so the row shows failed even without the chat window.
            CMsgInfo failed = msg;
            failed.sendState = 2;
            sessions->UpdateMsgInfoToFail(failed);
        }
        const QString text = error.message;
        model_tasks::RunOnObjectThread(this,
                                       [self, msg, code, text] { emit self->onSendMsgFail(msg.reqId, msg, code, text); });
        resolve(false);
        return;
    }
    const QString& s = msg.sessionId;
    CSessionInfo current;
    const qint64 storedMax = sessions->GetSessionInfo(s, current) ? current.maxMsgId : 0;
    CMsgInfo confirmed = msg;
    confirmed.sendTime = timex;
    confirmed.msgId = static_cast<double>(serverId);
    confirmed.fileInfo.msgId = static_cast<double>(serverId);
    confirmed.fileInfo.fileState = 0;
    if (serverId <= std::max(previousMax, storedMax)) {
        // Its push was here first (or the retries let it overtake): the receive road stores and
        // shows it once, and the answer still settles the waiting row, which merges with the
        // pushed one by the server's id.
        zr_gen::PushMsgInfo push;
        push.sessionId = s.toStdString();
        push.msgId = static_cast<double>(serverId);
        OnNewMessage(push);
        sessions->SettleUnsendMsg(msg.reqId, serverId);
        model_tasks::RunOnObjectThread(this, [self, confirmed] { emit self->onSendMsgSucc(confirmed.reqId, confirmed); });
        resolve(true);
        return;
    }
    if (const qint64 gapEnd = session_rules::GapBeforeSentId(previousMax, serverId)) {
        // Messages written by others between the last one stored and this one.
        _receiveNewMessage(s, 0, static_cast<double>(gapEnd), static_cast<double>(gapEnd));
    }

    ZLOG_INFO << "send msg time:" << ClientUtils::GetCurrentMSecsSinceEpoch();
    QElapsedTimer timer;
    timer.start();
    // Stored as the server hands it back to this user: a later push of it is known by id and sender.
    CMsgInfo stored = msg;
    stored.sendTime = timex;
    stored.msgId = static_cast<double>(serverId);
    stored.sendState = 0;
    if (m_loginUserId != 0) {
        stored.sender = m_loginUserId;
    }
    // The server's answer and the unsent row's removal in one transaction, before the success is
    // announced: a crash leaves either the unsent row or the sent message, never both or neither.
    if (!sessions->SaveSentMsg(stored, msg.reqId)) {
        ZLOG_ERROR << "save sent msg failed, reqId=" << msg.reqId;
    }
    ZLOG_INFO << "save msg after send msg" << timer.elapsed() / 1000.0 << "s";

    model_tasks::RunOnObjectThread(this, [self, confirmed] { emit self->onSendMsgSucc(confirmed.reqId, confirmed); });

    sessions->UpdateLastReadMsgId(s, serverId, timex);
    ZLOG_INFO << "UpdateLastReadMsgId after send msg" << timer.elapsed() / 1000.0 << "s";
    if (!msg.fileInfo.filePath.isEmpty()) {
        LocalFileInfo file = confirmed.fileInfo;
        file.reqId = QUuid::createUuid().toString();
        sessions->UpdateLocalFileInfo(file);
    }
    CSessionInfo info;
    sessions->GetSessionInfo(s, info);
    _prepareSessionByMsg(info, msg);
    model_tasks::RunOnObjectThread(this, [self, info] { emit self->onSessionChanged(info); });
    resolve(true);
}

bool CSessionModel::RemoveUnsendMsg(const QString& reqId)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId] {
        if (const auto sessions = self->_sessionDataMgr()) {
            sessions->RemoveUnsendMsg(reqId);
        }
    });
    return true;
}

void CSessionModel::UpdateMsgInfoToFail(const CMsgInfo& msg)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, msg] {
        if (const auto sessions = self->_sessionDataMgr()) {
            sessions->UpdateMsgInfoToFail(msg);
        }
    });
}

void CSessionModel::UpdateAllUnsendMsgInfoToFail()
{
    // The rows an earlier run left: written before this call. A message sent since, while this
    // task waits on the pool or asks the server, is a live send.
    const qint64 signedInAt = QDateTime::currentMSecsSinceEpoch();
    auto self = shared_from_this();
    model_tasks::PostToPool([self, signedInAt] {
        if (const auto sessions = self->_sessionDataMgr()) {
            // A row whose message the server holds was sent: its answer was lost with that run.
            sessions->SettleOrFailEarlierUnsent(signedInAt);
        }
    });
}

void CSessionModel::SaveSessDraft(const QJsonObject& draft)
{
    auto self = shared_from_this();
    model_tasks::PostToQueue(CSessionDataMgr::kMsgQueue, [self, draft] {
        if (const auto sessions = self->_sessionDataMgr()) {
            sessions->SaveSessDraft(draft);
        }
    });
}
