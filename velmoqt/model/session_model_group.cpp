// Administering a group: dismiss, leave, change members, hand over, administrators and the right
// value. Tasks on the global pool; every answer is emitted on the main thread.

#include "session_model.h"
#include "session_model_admin_rules.h"

#include "model_tasks.h"

#include "client_utils/session_id.h"
#include "core/log_message.h"
#include "org_data_mgr.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"

namespace {

// The server's refusal text is shown as it is (an rca agent speaks for the other enterprise).
constexpr int kShowServerMessageCode = 1014;
// A member change the server drops silently.
constexpr int kSilentMemberRefusalCode = 1007;

} // namespace

// Types 10 and 11 count as rca. The lookup's result is deliberately dropped: without a session
// manager the answer rests on the type a freshly built CSessionInfo carries.
bool CSessionModel::_isRcaSession(const QString& sessId)
{
    const auto sessions = _sessionDataMgr();
    CSessionInfo info;
    if (sessions) {
        (void)sessions->GetSessionInfoFromLocal(sessId, info);
    }
    return info.type == 10 || info.type == 11;
}

// Success and failure use different signals. Success emits onDestoryMultipleSessSuss with the
// reqId, while failure emits onExitMultiSessRsp, the signal ExitMultiSess uses too, which carries
// no reqId. A listener can therefore match a failure only by sessId.
void CSessionModel::DestoryMultipleSess(const QString& reqId, const QString& sessId)
{
    // The captured shared_ptr keeps the model alive until both the pool task and the emission
    // posted from it have run. The model must already be owned by a shared_ptr, or
    // shared_from_this has nothing to share.
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, sessId] {
        // This general text stands when there is no session manager or when the error code is
        // anything other than 1014.
        QString tip = tr("Failed to leave");
        ErrInfo error;
        const auto sessions = self->_sessionDataMgr();
        if (sessions && sessions->DestoryMultipleSess(sessId, self->_isRcaSession(sessId), error)) {
            model_tasks::RunOnObjectThread(self.get(), [self, reqId, sessId] {
                emit self->onDestoryMultipleSessSuss(reqId, sessId);
            });
            return;
        }
        if (error.code == kShowServerMessageCode) {
            tip = error.message;
        }
        ZLOG_ERROR << "Failed, sessId:" << sessId;
        model_tasks::RunOnObjectThread(self.get(),
                                       [self, sessId, tip] { emit self->onExitMultiSessRsp(sessId, false, tip); });
    });
}

// onExitMultiSessRsp is emitted from here with false only, so a caller must not wait for it as a
// sign that leaving worked.
void CSessionModel::ExitMultiSess(const QString& sessId)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId] {
        QString tip = tr("Failed to leave");
        ErrInfo error;
        const auto sessions = self->_sessionDataMgr();
        if (sessions && sessions->ExitMultiSess(sessId, self->_isRcaSession(sessId), error)) {
            return; // the server's session-change push tells the windows
        }
        if (error.code == kShowServerMessageCode) {
            tip = error.message;
        }
        model_tasks::RunOnObjectThread(self.get(),
                                       [self, sessId, tip] { emit self->onExitMultiSessRsp(sessId, false, tip); });
    });
}

// Changes the members in one pool task: read the session, refuse single chats, check the size
// limit, send the change, then read the users and build the show info for the success signal. Each
// refusal but the silent one ends in onUpdateSessMemberFail. The reqId is not passed on, so
// listeners match by sessId.
void CSessionModel::UpdateSessMember(const QString& reqId, const QString& sessId, const std::vector<qint64>& addList,
                                     const std::vector<qint64>& removeList, bool skipLimitCheck)
{
    Q_UNUSED(reqId)
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId, addList, removeList, skipLimitCheck] {
        const auto sessions = self->_sessionDataMgr();
        const auto org = self->_orgDataMgr();
        QString tip;
        int errorCode = 0;
        // Captures by reference because it is called only inside this task and must see tip and
        // errorCode as they are at that moment. The emission runs later on another thread, so the
        // inner lambda copies tip. With an empty tip and errorCode 5 the text ends in "errcode:
        // 5".
        auto fail = [&] {
            if (tip.isEmpty()) {
                tip = tr("Failed to update member of chat session, errcode: %1").arg(errorCode);
            }
            model_tasks::RunOnObjectThread(self.get(),
                                           [self, sessId, tip] { emit self->onUpdateSessMemberFail(sessId, tip); });
        };
        CSessionInfo session;
        if (!sessions || !org || !sessions->GetSessionInfo(sessId, session)) {
            tip = QStringLiteral("get session info error");
            fail();
            return;
        }
        // Neither tip nor errorCode has been set here, so the user sees the general text with code
        // 0.
        if (ClientUtils::IsSingleSessType(session.type)) {
            fail();
            return;
        }
        const bool isRca = self->_isRcaSession(sessId);
        // A limit of 0 means no check. Sessions with isGroup set get 0 here, and rca sessions or
        // skipLimitCheck pass the check whatever the limit is.
        const int limit = session.isGroup ? 0 : self->_groupMemberLimit();
        if (!isRca && !skipLimitCheck && limit != 0) {
            // The size the group would have afterwards: 198 members, 3 removed and 10 added give
            // 205. The casts come first so that a removal list longer than the member list gives a
            // negative number instead of wrapping round as unsigned.
            const qint64 count = static_cast<qint64>(session.members.size()) - static_cast<qint64>(removeList.size())
                + static_cast<qint64>(addList.size());
            // The returned text is itself the verdict: empty lets the change go on and leaves tip
            // free for the later failures, anything else is shown as the reason.
            tip = session_rules::MemberLimitRefusal(limit, count, session_rules::LimitUse::UpdateMembers);
            if (!tip.isEmpty()) {
                fail();
                return;
            }
        }
        if (!sessions->UpdateSessMember(sessId, addList, removeList, session, isRca, errorCode)) {
            // Neither the success nor the failure signal follows in this case, so no window may
            // block while waiting for one of them.
            if (errorCode == kSilentMemberRefusalCode) {
                return;
            }
            fail();
            return;
        }
        QVector<CUserInfo> read;
        if (!org->GetUserInfoList(session.members, read)) {
            // The member change itself has succeeded, so the code is put back to 0 to keep the
            // message from quoting a value that belongs to that call.
            errorCode = 0;
            fail();
            return;
        }
        // A separate list is needed because building the show info sorts it in place. The signal
        // then carries the users in that sorted order, matching info.members apart from deleted
        // users, who are left out there.
        CUserInfoList users(read.begin(), read.end());
        IMShowInfo info;
        self->_getGroupSessionImShowInfo(session, users, info);
        model_tasks::RunOnObjectThread(self.get(), [self, session, info, users] {
            ZLOG_INFO << "Ready to update session, sessId: " << session.sessionId << ", membersize: " << users.size();
            emit self->onRecvSessChangedSucc(session, info, users);
        });
        CSessionInfo refreshed;
        self->_getSessInfo(sessId, refreshed);
    });
}

// Sends the same request as ApplyGroupManager, an initiator with two empty lists, but answers with
// the own id and the initiator. The error details are not passed on.
void CSessionModel::UpdateSessAdmin(const QString& sessId, qint64 initiator)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId, initiator] {
        ErrInfo error;
        const auto sessions = self->_sessionDataMgr();
        const bool ok =
            sessions && sessions->UpdateSessAdmin(sessId, self->_isRcaSession(sessId), initiator, {}, {}, error);
        // Read on the pool after the request has returned, so the signal carries the login id of
        // that moment, not of the later emission.
        const qint64 own = self->m_loginUserId;
        model_tasks::RunOnObjectThread(self.get(), [self, sessId, own, initiator, ok] {
            emit self->onUpdateSessAdminRsp(sessId, own, initiator, ok);
        });
    });
}

// Answers through onUpdateMultiSessAdminRsp, so listeners of UpdateMultiSessAdmin receive these
// results as well, together with the error.
void CSessionModel::ApplyGroupManager(const QString& sessId, qint64 initiator)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId, initiator] {
        ErrInfo error;
        const auto sessions = self->_sessionDataMgr();
        const bool ok =
            sessions && sessions->UpdateSessAdmin(sessId, self->_isRcaSession(sessId), initiator, {}, {}, error);
        model_tasks::RunOnObjectThread(self.get(), [self, sessId, ok, error] {
            emit self->onUpdateMultiSessAdminRsp(sessId, ok, error);
        });
    });
}

// Changes administrators by lists and passes 0 as the initiator, which sets it apart from the two
// methods above.
void CSessionModel::UpdateMultiSessAdmin(const QString& sessId, const std::vector<qint64>& addAdminList,
                                         const std::vector<qint64>& delAdminList)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId, addAdminList, delAdminList] {
        ErrInfo error;
        bool ok = false;
        const qint32 version = self->_serverVersion(error);
        const auto sessions = self->_sessionDataMgr();
        // The version is tested before the session manager is used, so a server that is too old
        // never receives the request. Without a manager ok stays false and error keeps whatever
        // _serverVersion left in it.
        if (!session_rules::MultiAdminSupported(version)) {
            error.code = session_rules::kServerTooOldCode;
        } else if (sessions) {
            ok = sessions->UpdateSessAdmin(sessId, self->_isRcaSession(sessId), 0, addAdminList, delAdminList, error);
        }
        model_tasks::RunOnObjectThread(self.get(), [self, sessId, ok, error] {
            emit self->onUpdateMultiSessAdminRsp(sessId, ok, error);
        });
    });
}

// The value of right is handed on unchecked. Error code and message go to the log only; listeners
// learn just whether it worked.
void CSessionModel::UpdateSessRight(const QString& sessId, int right)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId, right] {
        ErrInfo error;
        const auto sessions = self->_sessionDataMgr();
        const bool ok = sessions && sessions->UpdateSessRight(sessId, right, self->_isRcaSession(sessId), error);
        if (!ok) {
            ZLOG_ERROR << " errorCode:" << error.code << " errorMessage:" << error.message
                       << "UpdateSessRight from net failed";
        }
        model_tasks::RunOnObjectThread(self.get(), [self, sessId, ok] { emit self->onUpdateSessRightRsp(sessId, ok); });
    });
}
