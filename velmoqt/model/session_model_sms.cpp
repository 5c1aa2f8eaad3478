// SMS to colleagues: preparing the SMS window for a colleague, a session or a department,
// sending, and the list of sent SMS.

#include "session_model.h"
#include "session_model_history_rules.h"

#include "model_tasks.h"

#include "client_utils/session_id.h"
#include "core/log_message.h"
#include "data/net/session_service_records.h"
#include "data/store/session_store_proxy.h"
#include "org_data_mgr.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"
#include "setting_data_mgr.h"

namespace {

// Builds a temporary SMS session with its recipients for three kinds of target, sends messages and
// reloads the list of sent ones. The opening methods fill a CSessionInfo on the pool and end in
// onOpenSMSSucc on the model's thread, while a refusal goes out through _answerSmsArgsError.
// Sending reports the result per number, queues a history reload on kSearchQueue and, when the
// status is 0, updates the recent session. The history reload after sending and the one asked for
// by a window share _smsHistoryTask and that queue.
const char kSearchQueue[] = "process_gsearch_thread";
constexpr int32_t kSmsSessionType = 4;
constexpr int32_t kRecentKindSmsSent = 1;

} // namespace

// Emits on the thread that calls it, which is a pool worker for the callers here. A receiver on
// the main thread therefore needs a queued connection, which Qt's automatic connection type
// chooses by itself.
void CSessionModel::_answerSmsArgsError(const QString& tip)
{
    emit onSendSMSArgsError(tip);
}

// Opens the window for one colleague. The missing phone number is the one refusal that is answered
// with a tip; without an organisation manager the task ends silently.
void CSessionModel::OpenSendSMS(qint64 peerGid)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, peerGid] {
        const auto org = self->_orgDataMgr();
        if (!org) {
            return;
        }
        CUserInfo peer;
        ErrInfo error;
        if (!org->GetUserInfo(peerGid, peer, error)) {
            ZLOG_ERROR << "get User info failed, peerGid :" << peerGid << ", errCode:" << error.code;
            // Drops anything a failed lookup may have left in peer, so that the mobile check below
            // works on a default record.
            peer = CUserInfo();
        }
        const QString reqId = ClientUtils::CreateUuid();
        CSessionInfo sms;
        sms.sessionId = ClientUtils::MakeSmsSessId(self->m_loginUserId);
        sms.type = kSmsSessionType;
        sms.members = {peerGid};
        QVector<CUserInfo> found;
        // A failed lookup is only logged; the recipients are then whatever found holds, and the
        // window is still opened if the peer has a number.
        if (!org->GetUserInfoList(sms.members, found)) {
            ZLOG_ERROR << "get user info list failed, errCode:";
        }
        if (peer.mobile.isEmpty()) {
            self->_answerSmsArgsError(tr("%1 don't have  phone number, you can't send SMS to he").arg(peer.account));
            return;
        }
        const CUserInfoList recipients(found.begin(), found.end());
        model_tasks::RunOnObjectThread(self.get(), [self, reqId, sms, recipients] {
            emit self->onOpenSMSSucc(reqId, sms, recipients);
        });
    });
}

void CSessionModel::OpenSendSMS(const QString& sessId)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId] {
        const QString reqId = ClientUtils::CreateUuid();
        const auto sessions = self->_sessionDataMgr();
        const auto org = self->_orgDataMgr();
        CSessionInfo sms;
        if (!sessions || !org || !sessions->GetSessionInfo(sessId, sms)) {
            ZLOG_ERROR << "get session info failed, sessId:" << sessId << ", errCode:" << -1;
            return;
        }
        // The session's own id and type are replaced only after GetSessionInfo has filled sms; set
        // earlier, they could be overwritten by the loaded record. The members and the other
        // loaded fields stay.
        sms.sessionId = ClientUtils::MakeSmsSessId(self->m_loginUserId);
        sms.type = kSmsSessionType;
        // The user is a member of the source session but must not be among the recipients, so this
        // comes before the user lookup.
        sms.members.erase(self->m_loginUserId);
        QVector<CUserInfo> found;
        if (!org->GetUserInfoList(sms.members, found)) {
            ZLOG_ERROR << "get user info list failed, errCode:";
        }
        const CUserInfoList recipients(found.begin(), found.end());
        model_tasks::RunOnObjectThread(self.get(), [self, reqId, sms, recipients] {
            emit self->onOpenSMSSucc(reqId, sms, recipients);
        });
    });
}

void CSessionModel::CreateDeptSessForSMS(qint64 deptId)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, deptId] {
        const QString reqId = ClientUtils::CreateUuid();
        const auto org = self->_orgDataMgr();
        CSessionInfo sms;
        sms.sessionId = ClientUtils::MakeSmsSessId(self->m_loginUserId);
        sms.type = kSmsSessionType;
        QVector<CUserInfo> users;
        if (!org || !org->GetDeptChildUsers(static_cast<int32_t>(deptId), users)) {
            ZLOG_ERROR << "get user info list failed, errCode:" << -1 << ", errMsg:" << "department users";
            self->_answerSmsArgsError(tr("Failed to initialize chat session, department can not be empty"));
            return;
        }
        for (const CUserInfo& user : users) {
            // The signed-in user is left out, and the set keeps a repeated gid once. A department
            // list of 5 people that includes the user gives 4 members, and 4 is the number checked
            // against the group limit.
            if (user.gid != self->m_loginUserId) {
                sms.members.insert(user.gid);
            }
        }
        // Every refusal is answered: the window waits for one answer or the other.
        const QString refusal = session_rules::DeptSmsRefusal(static_cast<qint64>(sms.members.size()),
                                                              self->_groupMemberLimit());
        // An empty text means the member count is accepted.
        if (!refusal.isEmpty()) {
            self->_answerSmsArgsError(refusal);
            return;
        }
        const CUserInfoList recipients(users.begin(), users.end());
        model_tasks::RunOnObjectThread(self.get(), [self, reqId, sms, recipients] {
            emit self->onOpenSMSSucc(reqId, sms, recipients);
        });
    });
}

// Reports the result per number in every case, then queues the history reload, and goes on to the
// recent session only after a status of 0.
void CSessionModel::ToSendSMS(const CMsgInfo& msg, const QSet<QString>& mobiles)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, msg, mobiles] {
        const auto sessions = self->_sessionDataMgr();
        CSmsMsgResult result;
        if (sessions) {
            (void)sessions->SendSMS(mobiles, msg, result); // the per-number result tells
        } else {
            // Marks the missing manager as a failure, so the task stops before the session update.
            // The signal still goes out, with the map of a fresh result.
            result.statusCode = -1;
        }
        const QMap<QString, bool> perNumber = result.mobileResults;
        model_tasks::RunOnObjectThread(self.get(), [self, perNumber] { emit self->onSendSMSResult(perNumber); });
        // Passes false, which reaches the receiver as isToShow and tells this reload from one that
        // asked for true.
        model_tasks::PostToQueue(kSearchQueue, [self] { self->_smsHistoryTask(false); });
        if (result.statusCode != 0 || !sessions) {
            return;
        }
        CSessionInfo session;
        if (!sessions->GetSessionInfo(msg.sessionId, session)) {
            ZLOG_ERROR << " get session info from net failed";
            return;
        }
        // Changes the local copy before it is handed on, so _updateOneRecentSess and the signal
        // get the same type, title and text.
        session.type = msg.sessType;
        session.title = tr("SMS message");
        session.lastMsgText = msg.text;
        self->_updateOneRecentSess(kRecentKindSmsSent, session);
        // Emitted straight from the pool worker, unlike onSendSMSResult above.
        emit self->onSessionChanged(session);
    });
}

// The returned true says only that the task was queued; the list comes with
// onGetSMSHistoryMsgInfoListSucc.
bool CSessionModel::GetSmsHistoryMsgInfoList(bool isToShow)
{
    auto self = shared_from_this();
    model_tasks::PostToQueue(kSearchQueue, [self, isToShow] { self->_smsHistoryTask(isToShow); });
    return true;
}

// Runs on the search queue and emits from there. Without a store the signal still comes, with an
// empty list, so a waiting window gets its answer.
void CSessionModel::_smsHistoryTask(bool isToShow)
{
    CMsgInfoList msgs;
    const auto store = _sessionStore();
    if (store) {
        store->GetSMSMsgInfoList(m_loginUserId, msgs);
    }
    // Works on msgs in place and comes first, so the sender details are filled in on the collapsed
    // list.
    session_rules::CollapseRepeatedMsgIds(msgs);
    _fillMsgSenderInfo(msgs);
    emit onGetSMSHistoryMsgInfoListSucc(msgs, isToShow);
}
