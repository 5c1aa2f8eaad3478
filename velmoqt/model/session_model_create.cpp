// Starting conversations: with a colleague, with a user of another enterprise (rca), with chosen
// colleagues, with a department, with an application account. A session the model already knows
// is opened instead of created. Tasks on the global pool.

#include "session_model.h"
#include "session_model_admin_rules.h"

#include "model_tasks.h"

#include "client_utils/session_id.h"
#include "core/log_message.h"
#include "org_data_mgr.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"
#include "setting_data_mgr.h"

#include <algorithm>

namespace {

// The conversation with oneself is this application session; _prepareCreateSingleSess sends a user
// who picks their own gid here.
const QString kFileAssistantAppId = QStringLiteral("sysFileAssistant");
const QString kExmailAssistantAppId = QStringLiteral("sysExmailAssistant");

} // namespace

// Known means present in the cache of header infos, not merely existing on the server. A session
// that was never cached takes the create path in _prepareCreateSingleSess.
bool CSessionModel::_isKnownSession(const QString& sessId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_showInfoCache.count(sessId) != 0;
}

// Overwrites an earlier entry and makes _isKnownSession true for the id from then on. It takes
// m_mutex itself, and a std::mutex can't be locked twice by one thread, so don't call it with the
// lock held.
void CSessionModel::_cacheShowInfo(const QString& sessId, const IMShowInfo& info)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_showInfoCache[sessId] = info;
}

// Without a settings manager this gives -1, which MemberLimitRefusal reads as "no permission
// setting", not as "no limit" (0).
int CSessionModel::_groupMemberLimit() const
{
    const auto settings = _settingDataMgr();
    return settings ? settings->GetGroupMemberLimit() : -1;
}

// Fills in a last-message text when there is none although the ids show a range of messages. With
// first id 3 and largest id 8 the text is fetched; with both at 8 nothing is done.
void CSessionModel::_checkLastMsg(CSessionInfo& session)
{
    if (session.lastMsgText.isEmpty() && session.uiFirstMsgId < session.uiMaxMsgId) {
        _handleSessionInfoLastMsg(session);
    }
}

// Resolves the account to a gid, then goes the same way as PrepareCreateSingleSess with an empty
// request id. An account that can't be resolved ends silently, without a failure signal.
void CSessionModel::OpenSessByAccount(const QString& account)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, account] {
        const auto org = self->_orgDataMgr();
        CUserInfo user;
        if (!org || !org->GetUserInfoByAccount(account, user)) {
            return;
        }
        const qint64 me = self->m_loginUserId;
        model_tasks::PostToPool([self, me, peer = user.gid] { self->_prepareCreateSingleSess(QString(), me, peer); });
    });
}

void CSessionModel::PrepareCreateSingleSess(const QString& reqId, qint64 meGid, qint64 peerGid)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, meGid, peerGid] { self->_prepareCreateSingleSess(reqId, meGid, peerGid); });
}

// Decides between opening and creating. A peer of another enterprise takes the rca path; the own
// gid stands for the file assistant; anyone else is an ordinary single session. In each case the
// session id is computed first, since it can be derived from the gids without asking the server,
// and a known id is opened.
void CSessionModel::_prepareCreateSingleSess(const QString& reqId, qint64 meGid, qint64 peerGid)
{
    auto self = shared_from_this();
    // Comes before the comparison with the own gid, because the ordinary creation further down is
    // meant for peers of the current enterprise.
    if (ClientUtils::GetBuinFromGid(peerGid) != ClientUtils::GetCurrentBuin()) {
        const QString id = ClientUtils::MakeSingleSessId(meGid, peerGid);
        if (_isKnownSession(id)) {
            OpenSess(reqId, id);
        } else {
            _createRcaSingleSession(reqId, meGid, peerGid, QString(), false);
        }
        return;
    }
    ZLOG_INFO << "SessUIModel::CreateSingleSess...";
    QString id;
    if (meGid == peerGid) {
        ZLOG_INFO << "SessUIModel::CreateSingleSess meGid == peerGid...";
        id = ClientUtils::MakeFileAssistantSessId(meGid);
    } else {
        id = ClientUtils::MakeSingleSessId(meGid, peerGid);
    }
    if (_isKnownSession(id)) {
        ZLOG_INFO << "OpenSess, sessId:" << id;
        OpenSess(reqId, id);
        return;
    }
    // The file assistant is an application session, so it is created by app id rather than by
    // peer. The request id is not handed on, as _createAppSession takes none.
    if (id == ClientUtils::MakeFileAssistantSessId(meGid)) {
        model_tasks::PostToPool([self] { self->_createAppSession(kFileAssistantAppId, false); });
        return;
    }
    ZLOG_INFO << "CreateSingleSess peerGid:" << peerGid;
    model_tasks::PostToPool([self, reqId, peerGid] { self->_createSingleSess(reqId, peerGid, false); });
}

void CSessionModel::CreateSingleSess(const QString& reqId, qint64 peerGid, bool isFromForward)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, peerGid, isFromForward] {
        self->_createSingleSess(reqId, peerGid, isFromForward);
    });
}

// Creates the session, completes its last-message text, then reads the peer, whose data supplies
// the header info. One flag carries the result through these steps, so a failure at any of them
// leads to the same refusal text.
void CSessionModel::_createSingleSess(const QString& reqId, qint64 peerGid, bool isFromForward)
{
    const auto sessions = _sessionDataMgr();
    const auto org = _orgDataMgr();
    CSessionInfo session;
    CUserInfo user;
    ErrInfo error;
    bool ok = sessions && org && sessions->CreateSingleSession(peerGid, session);
    if (ok) {
        _checkLastMsg(session);
        // By now the session has been created; a failed lookup still counts as failure because the
        // header can't be built without the peer's data.
        ok = org->GetUserInfo(peerGid, user, error);
        if (!ok) {
            ZLOG_INFO << "get user info failed, peerGid:" << peerGid;
        }
    }
    if (!ok) {
        ZLOG_ERROR << "CreateSingleSess fail, peerGid:" << peerGid;
        _answerSessFail(reqId, tr("Failed to create a new chat session"));
        return;
    }
    IMShowInfo info;
    _getSingleSessionImShowInfo(user, info, false);
    emit onCreateSingleSessSucc(reqId, session, info, user, isFromForward);
    _cacheShowInfo(session.sessionId, info);
    _updatePeerUserInfo(peerGid, session.sessionId);
}

void CSessionModel::CreateRcaSingleSession(const QString& reqId, qint64 meGid, qint64 peerGid, const QString& title,
                                           bool isFromForward)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, meGid, peerGid, title, isFromForward] {
        self->_createRcaSingleSession(reqId, meGid, peerGid, title, isFromForward);
    });
}

// Creates a single session with a peer of another enterprise. Everything about the peer is taken
// from the session that comes back, and both the success signal and the cache entry are left to
// the object's thread.
void CSessionModel::_createRcaSingleSession(const QString& reqId, qint64 meGid, qint64 peerGid, const QString& title,
                                            bool isFromForward)
{
    // The own side is m_loginUserId in the member pair below, whatever the caller passed.
    Q_UNUSED(meGid)
    if (peerGid == 0) {
        // Ends with a log line alone: no request is sent and no failure signal is raised.
        ZLOG_ERROR << "open rca session, but peerGid is 0.";
        return;
    }
    const auto sessions = _sessionDataMgr();
    const auto org = _orgDataMgr();
    auto fail = [&] {
        ZLOG_ERROR << "CreateRcaSingleSession fail.";
        _answerSessFail(reqId, tr("Failed to create a new chat session"));
    };
    CSessionInfo session;
    int errorCode = 0;
    if (!sessions || !org || !sessions->CreateRcaSession(title, {m_loginUserId.load(), peerGid}, session, errorCode)) {
        ZLOG_INFO << "CreateRcaSession failed, errCode :" << errorCode;
        fail();
        return;
    }
    _checkLastMsg(session);
    // Read from the members the server returned instead of reusing peerGid, so that header and
    // peer update fit the session as it really is.
    const qint64 peer = _getPeerGidFromMembers(session.members);
    QVector<CUserInfo> users;
    if (!org->GetUserInfoList({peer}, users)) {
        ZLOG_INFO << "get user info failed, peerGid:" << peer;
        fail();
        return;
    }
    // A successful read does not prove that the peer is in the list, so it is searched for by gid,
    // and a missing entry counts as a failure.
    const auto found = std::find_if(users.begin(), users.end(), [peer](const CUserInfo& u) { return u.gid == peer; });
    if (found == users.end()) {
        fail();
        return;
    }
    const CUserInfo user = *found;
    IMShowInfo info;
    _getSingleSessionImShowInfo(user, info, false);
    auto self = shared_from_this();
    // Signal and cache entry are posted as one task with copies of the values, so they run in this
    // order on the object's thread and nothing refers to this function's locals.
    model_tasks::RunOnObjectThread(this, [self, reqId, session, info, user, isFromForward] {
        emit self->onCreateSingleSessSucc(reqId, session, info, user, isFromForward);
        self->_cacheShowInfo(session.sessionId, info);
    });
    _updatePeerUserInfo(peer, session.sessionId);
}

void CSessionModel::CreateMultipleSess(const QString& reqId, const QString& title, bool isGroup,
                                       const std::vector<qint64>& members, bool notifyResult, bool isFromForward)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, title, isGroup, members, notifyResult, isFromForward] {
        self->_createMultipleSess(reqId, title, isGroup, members, notifyResult, isFromForward, false);
    });
}

void CSessionModel::CreateRcaMultipleSess(const QString& reqId, const QString& title, bool isGroup,
                                          const std::vector<qint64>& members, bool notifyResult, bool isFromForward)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, title, isGroup, members, notifyResult, isFromForward] {
        self->_createMultipleSess(reqId, title, isGroup, members, notifyResult, isFromForward, true);
    });
}

// Checks the request locally, creates the group, then reads its members to build the header. The
// flag rca selects the store call and how the own user is counted.
void CSessionModel::_createMultipleSess(const QString& reqId, const QString& title, bool isGroup,
                                        const std::vector<qint64>& members, bool notifyResult, bool isFromForward,
                                        bool rca)
{
    // The creator is not in the list of an ordinary group, so it counts once more.
    const qint64 count = static_cast<qint64>(members.size()) + (rca ? 0 : 1);
    // With a limit of 50 and 50 chosen members an ordinary group counts 51 and is refused, while
    // an rca group counts 50 and is allowed.
    QString refusal =
        session_rules::MemberLimitRefusal(_groupMemberLimit(), count, session_rules::LimitUse::Create);
    // Checked after the limit, so a limit refusal keeps its own text. members is tested rather
    // than count, which is 1 for an ordinary group with nobody chosen.
    if (refusal.isEmpty() && members.empty()) {
        refusal = tr("Failed to create, group participant cannot be empty");
    }
    if (!refusal.isEmpty()) {
        _answerSessFail(reqId, refusal);
        return;
    }
    const auto sessions = _sessionDataMgr();
    const auto org = _orgDataMgr();
    CSessionInfo session;
    int errorCode = 0;
    const bool created = sessions && org
        && (rca ? sessions->CreateRcaSession(title, members, session, errorCode)
                : sessions->CreateMultipleSess(title, isGroup, members, session, errorCode));
    if (!created) {
        _answerSessFail(reqId, QString());
        return;
    }
    // Uses the member list of the created session, not the requested one, so the header shows who
    // is really in it.
    QVector<CUserInfo> read;
    if (!org->GetUserInfoList(session.members, read)) {
        ZLOG_ERROR << (rca ? "CreateRcaMultipleSess" : "CreateMultipleSess") << " get user info list failed"
                   << " errorCode:" << -1 << " errorMessage:";
        // The group exists on the server; the caller still learns that it cannot be shown.
        _answerSessFail(reqId, tr("Failed to create a new chat session"));
        return;
    }
    CUserInfoList users(read.begin(), read.end());
    IMShowInfo info;
    _getGroupSessionImShowInfo(session, users, info);
    // Without notification a success leaves no signal and no cache entry, so _isKnownSession does
    // not learn of the group here. Failures above are answered regardless.
    if (!notifyResult) {
        return;
    }
    if (rca) {
        emit onCreateMultipleSessSucc(reqId, session, info, users, isFromForward);
        _cacheShowInfo(session.sessionId, info);
        return;
    }
    auto self = shared_from_this();
    model_tasks::RunOnObjectThread(this, [self, reqId, session, info, users, isFromForward] {
        emit self->onCreateMultipleSessSucc(reqId, session, info, users, isFromForward);
        self->_cacheShowInfo(session.sessionId, info);
    });
}

// Builds a group from a department's users, with or without those of its sub-departments. A
// missing manager or a failed directory read is not answered; an empty department, a limit refusal
// and a failed creation are.
void CSessionModel::CreateDeptSess(const QString& reqId, int deptId, bool withSubDepts)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, deptId, withSubDepts] {
        const auto sessions = self->_sessionDataMgr();
        const auto org = self->_orgDataMgr();
        if (!sessions || !org) {
            return;
        }
        QVector<CUserInfo> read;
        const bool ok = withSubDepts ? org->GetDeptAllUserList(deptId, read) : org->GetDeptChildUsers(deptId, read);
        if (!ok) {
            ZLOG_ERROR << "get user info list failed, errCode:" << -1 << ", errMsg:";
            return;
        }
        CUserInfoList users(read.begin(), read.end());
        std::vector<qint64> members;
        for (const CUserInfo& user : users) {
            members.push_back(user.gid);
        }
        // Must come before the own user is added below; afterwards the list would hold one member
        // and an empty department would pass.
        if (members.empty()) {
            self->_answerSessFail(reqId, tr("Failed to initialize chat session, department can not be empty"));
            return;
        }
        const qint64 me = self->m_loginUserId;
        // Adds the own user once, to members and users alike, because the store call takes the
        // first list and the header the second. If the own data can't be read, neither list
        // changes.
        if (std::find(members.begin(), members.end(), me) == members.end()) {
            CUserInfo own;
            ErrInfo error;
            if (org->GetUserInfo(me, own, error)) {
                members.push_back(me);
                users.push_back(own);
            }
        }
        // The own user is already in the list here, so nothing is added to the count: 49
        // colleagues plus oneself make 50, which a limit of 50 allows.
        const QString refusal = session_rules::MemberLimitRefusal(
            self->_groupMemberLimit(), static_cast<qint64>(members.size()), session_rules::LimitUse::Create);
        if (!refusal.isEmpty()) {
            self->_answerSessFail(reqId, refusal);
            return;
        }
        CSessionInfo session;
        int errorCode = 0;
        if (!sessions->CreateMultipleSess(QString(), false, members, session, errorCode)) {
            self->_answerSessFail(reqId, QString());
            return;
        }
        IMShowInfo info;
        self->_getGroupSessionImShowInfo(session, users, info);
        model_tasks::RunOnObjectThread(self.get(), [self, reqId, session, info, users] {
            emit self->onCreateMultipleSessSucc(reqId, session, info, users, false);
        });
        // The result is not used. The call is made for what _getSessInfo sets off, such as the
        // avatar refresh for a session of type 1.
        CSessionInfo refreshed;
        self->_getSessInfo(session.sessionId, refreshed);
    });
}

void CSessionModel::CreateAppSession(const QString& appId, bool isFromForward)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, appId, isFromForward] { self->_createAppSession(appId, isFromForward); });
}

// Creates an application session and builds its header from the workspace data. The mail assistant
// is turned away first, without a signal.
void CSessionModel::_createAppSession(const QString& appId, bool isFromForward)
{
    if (appId == kExmailAssistantAppId) {
        ZLOG_INFO << "can not open exmail app session";
        return;
    }
    const auto sessions = _sessionDataMgr();
    CSessionInfo session;
    IMShowInfo info;
    // The order matters: the header step reads the session that the creation fills in. The user
    // list is empty because an application has no peer to look up.
    if (!sessions || !sessions->CreateAppSession(appId, session) || !_getImShowInfo(session, {}, info, false)) {
        ZLOG_ERROR << "Create App Session Failed, appId:" << appId;
        // There is no request id on this path, so the app id takes its place in the failure
        // answer.
        _answerSessFail(appId, tr("Failed to create a new chat session"));
        return;
    }
    // Gives the session the same name as its header. It has to precede the lambda below, which
    // copies the session.
    session.title = info.title;
    auto self = shared_from_this();
    model_tasks::RunOnObjectThread(this, [self, session, info, isFromForward] {
        emit self->onCreateAppSessionSucc(session, info, isFromForward);
        self->_cacheShowInfo(session.sessionId, info);
    });
}
