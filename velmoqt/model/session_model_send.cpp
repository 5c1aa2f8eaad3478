// The send road: the unsent row, the send with retries, the server's id and time written into the
// history and the session's positions, and the answers to the chat window. Drafts too.

#include "session_model.h"

#include "model_tasks.h"
#include "session_model_rules.h"

#include "client_utils/time_text.h"
#include "core/log_message.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QUuid>

#include <exception>
#include <optional>

namespace {

// Where sends wait on the network and between their tries, one of a session at a time: up to this
// many sessions sending at once, none waits for another's answer, and "process_msg_thread", where
// pushes and pages are handled, waits for none.
constexpr size_t kSendWorkers = 8;

ThreadPool* SendWorkers()
{
    static ThreadPool* const workers = GetNamedThreadPool(QStringLiteral("send_workers"), kSendWorkers);
    return workers;
}

} // namespace

void CSessionModel::SaveUnsendMsg(const CMsgInfo& msg, qint64 parentMsgId)
{
    // Written before this returns, not behind the sends waiting on the message queue: every
    // message the user pressed send on is on disk when a crash comes.
    const auto sessions = _sessionDataMgr();
    if (sessions && !sessions->SaveUnsendMsg(msg, parentMsgId)) {
        ZLOG_ERROR << "save unsend msg failed, reqId=" << msg.reqId;
    }
}

void CSessionModel::RequeueUnsendMsg(const CMsgInfo& msg, qint64 parentMsgId)
{
    const auto sessions = _sessionDataMgr();
    if (sessions && !sessions->RequeueUnsendMsg(msg, parentMsgId)) {
        ZLOG_ERROR << "requeue unsend msg failed, reqId=" << msg.reqId;
    }
}

QtPromise::QPromise<bool> CSessionModel::SendMsg(const CMsgInfo& msg)
{
    auto self = shared_from_this();
    return QtPromise::QPromise<bool>(
        [self, msg](const SendResolve& resolve, const QtPromise::QPromiseReject<bool>& reject) {
            try {
                self->_queueSend(msg, resolve);
            } catch (...) {
                reject(std::current_exception());
            }
        });
}

void CSessionModel::_queueSend(const CMsgInfo& msg, const SendResolve& resolve)
{
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto& line = m_sendLines[msg.sessionId];
        line.emplace_back(msg, resolve);
        first = line.size() == 1;
    }
    if (first) {
        _startSend(msg, resolve);
    }
}

void CSessionModel::_startSend(const CMsgInfo& msg, const SendResolve& resolve)
{
    auto self = shared_from_this();
    (void)SendWorkers()->enqueue([self, msg, resolve] { self->_sendTask(msg, resolve); });
}

void CSessionModel::_sendNext(const QString& sessId)
{
    std::optional<std::pair<CMsgInfo, SendResolve>> next;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto line = m_sendLines.find(sessId);
        if (line == m_sendLines.end()) {
            return;
        }
        line->second.pop_front();
        if (line->second.empty()) {
            m_sendLines.erase(line);
            return;
        }
        next = line->second.front();
    }
    _startSend(next->first, next->second);
}

void CSessionModel::_sendTask(CMsgInfo msg, const SendResolve& resolve)
{
    auto self = shared_from_this();
    const auto sessions = _sessionDataMgr();
    qint64 previousMax = 0;
    qint64 timex = 0;
    qint64 serverId = 0;
    ErrInfo error{-1, QStringLiteral("not signed in")};
    bool sent = false;
    if (sessions) {
        CSessionInfo session;
        previousMax = sessions->GetSessionInfo(msg.sessionId, session) ? session.maxMsgId : 0;
        _initMsgReceiptMap(msg, session);
        error = ErrInfo();
        sent = sessions->SendMessageW(msg, timex, serverId, error);
    }
    model_tasks::PostToQueue(CSessionDataMgr::kMsgQueue, [=] {
        self->_finishSend(msg, previousMax, sent, timex, serverId, error, resolve);
        self->_sendNext(msg.sessionId);
    });
}

void CSessionModel::_finishSend(CMsgInfo msg, qint64 previousMax, bool sent, qint64 timex, qint64 serverId,
                                const ErrInfo& error, const SendResolve& resolve)
{
    auto self = shared_from_this();
    const auto sessions = _sessionDataMgr();
    int32_t code = error.code;
    if (sent && serverId <= 0) {
        // Without the server's id the message cannot be found again: failed, and resendable.
        sent = false;
        code = -5;
    }
    if (!sent && sessions && code == CSessionDataMgr::kSendSignInEnded) {
        // Neither sent nor failed: its row stays as being sent until the next sign-in asks the
        // server (a new run's sign-in check does the same with the row it finds).
        bool signedIn = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sendsAwaitingSignIn.push_back(msg);
            signedIn = !m_signInEnded;
        }
        ZLOG_INFO << "send waits for the next sign-in, reqId=" << msg.reqId;
        if (signedIn) {
            _settleSendsAwaitingSignIn();
        }
        resolve(false);
        return;
    }
    if (!sent || !sessions) {
        if (sessions) {
            // Failed in the store as well, so the row shows failed even without the chat window.
            CMsgInfo failed = msg;
            failed.sendState = 2;
            failed.failReason = code != 0 ? error.message.trimmed() : QString();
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

bool CSessionModel::IsMsgStored(const QString& sessId, qint64 msgId) const
{
    const auto sessions = _sessionDataMgr();
    std::vector<CMsgInfo> stored;
    return sessions && msgId > 0 && sessions->GetDownloadFileMsgInfo(sessId, msgId, stored) && !stored.empty();
}

void CSessionModel::_onKickedOut()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signInEnded = true;
    }
    if (const auto sessions = _sessionDataMgr()) {
        sessions->SetSignInEnded(true);
    }
}

void CSessionModel::_settleSendsAwaitingSignIn()
{
    std::vector<CMsgInfo> waiting;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        waiting.swap(m_sendsAwaitingSignIn);
    }
    if (waiting.empty()) {
        return;
    }
    auto self = shared_from_this();
    model_tasks::PostToPool([self, waiting] {
        const auto sessions = self->_sessionDataMgr();
        if (!sessions) {
            return;
        }
        QStringList reqIds;
        for (const CMsgInfo& msg : waiting) {
            reqIds << msg.reqId;
        }
        std::map<QString, CMsgInfo> verdicts;
        sessions->SettleOrFailUnsent(reqIds, &verdicts);
        for (const CMsgInfo& msg : waiting) {
            const auto verdict = verdicts.find(msg.reqId);
            if (verdict == verdicts.end()) {
                continue; // no longer being sent (deleted meanwhile)
            }
            if (verdict->second.msgId > 0) {
                CMsgInfo confirmed = msg;
                confirmed.msgId = verdict->second.msgId;
                confirmed.sendTime = verdict->second.sendTime;
                confirmed.fileInfo.msgId = verdict->second.msgId;
                confirmed.sendState = 0;
                model_tasks::RunOnObjectThread(self.get(), [self, confirmed] {
                    emit self->onSendMsgSucc(confirmed.reqId, confirmed);
                });
            } else {
                CMsgInfo failed = msg;
                failed.sendState = 2;
                model_tasks::RunOnObjectThread(self.get(), [self, failed] {
                    emit self->onSendMsgFail(failed.reqId, failed, 0, QString());
                });
            }
        }
    });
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

QtPromise::QPromise<QStringList> CSessionModel::UpdateAllUnsendMsgInfoToFail()
{
    // The rows an earlier run left: written before this call. A message sent since, while this
    // task waits on the pool or asks the server, is a live send.
    const qint64 signedInAt = QDateTime::currentMSecsSinceEpoch();
    auto self = shared_from_this();
    return QtPromise::QPromise<QStringList>([self, signedInAt](const QtPromise::QPromiseResolve<QStringList>& resolve,
                                                               const QtPromise::QPromiseReject<QStringList>& reject) {
        try {
            model_tasks::PostToPool([self, signedInAt, resolve] {
                QStringList touched;
                if (const auto sessions = self->_sessionDataMgr()) {
                    // A row whose message the server holds was sent: its answer was lost with that run.
                    sessions->SettleOrFailEarlierUnsent(signedInAt, &touched);
                }
                resolve(touched);
            });
        } catch (...) {
            reject(std::current_exception());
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
