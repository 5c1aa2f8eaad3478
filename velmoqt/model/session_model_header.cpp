/*
 * Builds what a chat window shows about its session: title, avatar, member list with presence, or
 * the details of the single peer. For a group, the title is made first, then presence is merged
 * into the users, who are sorted and turned into display entries. For a single chat, the user
 * record, presence and department texts are copied into the same IMShowInfo. Names follow a
 * configured rule, with 2 as the fallback when settings or context are absent. The mutex guards
 * the injected state model and the times that throttle peer refreshes.
 */
#include "session_model.h"

#include "model_hub.h"
#include "model_tasks.h"
#include "state_model.h"
#include "user_sort.h"

#include "client_utils/protected_fields.h"
#include "client_utils/session_id.h"
#include "client_utils/user_lookup.h"
#include "client_utils/user_texts.h"
#include "org_data_mgr.h"
#include "session_data_mgr.h"
#include "setting_data_mgr.h"

#include <QStringList>

#include <algorithm>

void CSessionModel::SetStateModel(std::shared_ptr<CStateModel> stateModel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stateModel = std::move(stateModel);
}

// An injected state model takes precedence. The shared instance is fetched only after the lock is
// released, so GetInstance never runs while m_mutex is held.
std::shared_ptr<CStateModel> CSessionModel::_stateModel() const
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stateModel) {
            return m_stateModel;
        }
    }
    return CStateModel::GetInstance();
}

int CSessionModel::_nameRule(bool noFetch) const
{
    const auto settings = _settingDataMgr();
    return settings ? settings->GetEntComCfgLimit(noFetch) : 2;
}

QString CSessionModel::_showName(const QString& account, const QString& chsName) const
{
    const auto context = GetModelContext();
    return context ? context->GetShowName(account, chsName) : ClientUtils::FormatUserName(2, account, chsName);
}

// Sorts the caller's users in place and appends to info without clearing it, so info should arrive
// fresh; otherwise members and onlineCount add up across calls.
void CSessionModel::_getGroupSessionImShowInfo(const CSessionInfo& session, CUserInfoList& users, IMShowInfo& info)
{
    if (!session.title.isEmpty()) {
        info.title = session.title;
    } else {
        // The login id is filled in on first need, because the default title has to recognise the
        // user's own entry.
        if (m_loginUserId == 0) {
            const auto context = GetModelContext();
            m_loginUserId = context ? context->GetGid() : 0;
        }
        // Must stay ahead of the presence sort below: the title then follows the incoming order
        // and does not change whenever somebody goes online or offline.
        info.title = _makeDefaultGroupTitle(users, session.initiator, m_loginUserId);
    }
    info.avatarPath = ClientUtils::GetSessionDefaultAvatar(session, QString());

    std::vector<zr_gen::UserState> states;
    _stateModel()->GetUserState(session.members, states);
    _sortMembersByState(states, users);

    const int rule = _nameRule(false);
    for (const CUserInfo& user : users) {
        // Deleted users are skipped before the count, so they are neither listed nor counted as
        // online. For the others any state but 0 counts.
        if (user.isDeleted) {
            continue;
        }
        info.members.push_back({user.gid, ClientUtils::GetStateIconPath(user.gender != 0, user.state),
                                ClientUtils::FormatUserName(rule, user.account, user.chsName)});
        if (user.state != 0) {
            ++info.onlineCount;
        }
    }
}

// Joins up to three names, the initiator first. Two users give "A,B", three give "A,B,C" and four
// give "A,B,C...". The list is taken by value because it is reordered here, and an empty list
// gives an empty title.
QString CSessionModel::_makeDefaultGroupTitle(CUserInfoList users, qint64 initiator, qint64 ownGid) const
{
    // The stable form keeps everybody after the initiator in the given order, so the same list
    // always yields the same title.
    std::stable_partition(users.begin(), users.end(), [initiator](const CUserInfo& u) { return u.gid == initiator; });
    const auto count = users.size();
    QString title;
    for (size_t i = 0; i < count; ++i) {
        const CUserInfo& user = users[i];
        // A group holding nobody but the user gets a general word instead of the user's own name.
        if (user.gid == ownGid && count == 1) {
            return tr("Groups");
        }
        if (user.isDeleted) {
            continue;
        }
        title += _showName(user.account, user.chsName);
        if (i <= 1 && i + 1 < count) {
            title += QLatin1Char(',');
            continue;
        }
        if (count > 3) {
            title += QStringLiteral("...");
        }
        break;
    }
    return title;
}

// Copies presence by gid and then sorts. A user with no entry in states keeps the state already
// stored, and the stable sort leaves users that compare equal in their earlier order.
void CSessionModel::_sortMembersByState(const std::vector<zr_gen::UserState>& states, CUserInfoList& users)
{
    for (const auto& state : states) {
        for (CUserInfo& user : users) {
            if (user.gid == state.gid) {
                user.state = state.state;
            }
        }
    }
    std::stable_sort(users.begin(), users.end(), MemberPresenceCompare(_nameRule(false)));
}

void CSessionModel::_getSingleSessionImShowInfo(const CUserInfo& user, IMShowInfo& info, bool localOnly)
{
    info.title = ClientUtils::FormatUserName(_nameRule(localOnly), user.account, user.chsName);
    info.peerChsName = user.chsName;
    info.peerAccount = user.account;
    info.peerMobile = user.mobile;
    info.peerPhone = user.phone;
    info.peerShortCode = user.shortCode;
    info.peerEmail = user.email;
    const int32_t state = _stateModel()->GetUserState(user.gid);
    // A negative answer is not a state, so peerState then keeps the value it came with.
    if (state >= 0) {
        info.peerState = state;
    }
    info.peerDeleted = user.isDeleted;
    info.peerLeft = user.isLeft;
    _getUserDeptPositionText(user.gid, info.peerDeptText, info.peerPositionText);
    if (ClientUtils::IsConnectedEnterpriseGid(user.gid)) {
        info.peerOtherEnt = true;
        info.peerEntName = ClientUtils::GetEntNameByBuin(ClientUtils::GetBuinFromGid(user.gid));
    }
}

// Both texts are cleared first, so a failed read leaves them empty rather than stale. Departments
// "/A/B" and "/C" with the position "Dev" held in both give "A/B;C" and "Dev".
void CSessionModel::_getUserDeptPositionText(qint64 gid, QString& deptText, QString& positionText)
{
    deptText.clear();
    positionText.clear();
    const auto org = _orgDataMgr();
    QVector<CUserDeptPosition> positions;
    if (!org || !org->GetUserFullDeptPosition(gid, positions)) {
        return;
    }
    QStringList depts;
    QStringList titles;
    for (const CUserDeptPosition& position : positions) {
        if (!position.deptName.isEmpty() && !depts.contains(position.deptName)) {
            depts.append(position.deptName);
        }
        if (!position.position.isEmpty() && !titles.contains(position.position)) {
            titles.append(position.position);
        }
    }
    for (QString dept : depts) {
        if (dept.startsWith(QLatin1Char('/'))) {
            dept.remove(0, 1);
        }
        deptText += dept + QLatin1Char(';');
    }
    for (const QString& title : titles) {
        positionText += title + QLatin1Char(';');
    }
    if (deptText.endsWith(QLatin1Char(';'))) {
        deptText.chop(1);
    }
    if (positionText.endsWith(QLatin1Char(';'))) {
        positionText.chop(1);
    }
}

// The set is ordered, so this is the smallest gid that is not the user's own: {100, 200} with
// login id 100 gives 200. The result is 0 when nobody else is in it.
qint64 CSessionModel::_getPeerGidFromMembers(const std::set<qint64>& members) const
{
    for (qint64 gid : members) {
        if (gid != m_loginUserId) {
            return gid;
        }
    }
    return 0;
}

// Refreshes a peer from the network at most once per interval, then reports a changed avatar under
// the session's id.
void CSessionModel::_updatePeerUserInfo(qint64 peerGid, const QString& sessId)
{
    const qint64 now = _nowMs();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_peerRefreshTimes.find(peerGid);
        if (it != m_peerRefreshTimes.end() && now - it->second < kPeerRefreshIntervalMs) {
            return;
        }
        // Stored under the same lock as the test and before the work starts, so two callers at
        // once cannot both post a task. A refresh that fails also uses up the interval.
        m_peerRefreshTimes[peerGid] = now;
    }
    auto self = shared_from_this();
    model_tasks::PostToPool([self, peerGid, sessId] {
        if (const auto org = self->_orgDataMgr()) {
            CUserInfo user;
            ErrInfo err;
            // Neither the user nor the error is read afterwards; the avatar check goes ahead
            // whether or not this call worked.
            org->GetUserInfoWithDeptFromNet(peerGid, user, err);
        }
        const auto sessions = self->_sessionDataMgr();
        CAvatarInfoList list;
        if (!sessions || !sessions->GetChangedAvatarInfoList({peerGid}, list, false) || list.empty()) {
            return;
        }
        for (CAvatarInfo& avatar : list) {
            // Listeners get the session id as the key instead of the one the list came with, so
            // they can find the chat to repaint.
            avatar.keyId = sessId;
        }
        // Emitted on the pool thread, so a receiver living on another thread needs a queued
        // connection, which Qt's automatic type chooses by itself.
        emit self->onGetChangedAvatarInfoListSucc(list);
    });
}
