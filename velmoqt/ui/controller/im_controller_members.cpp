// The chat controller's member side: presence of the shown session, the member list in its order,
// the avatar and member menus, mentions and inviting.

#include "controller/im_controller.h"

#include "controller/org_select_user_controller.h"
#include "view/im_wnd.h"
#include "view/input_textedit.h"
#include "view/participant_list.h"
#include "view/popup_menu.h"

#include "client_utils/protected_fields.h"
#include "client_utils/session_id.h"
#include "client_utils/user_lookup.h"
#include "client_utils/user_texts.h"
#include "model/model_tasks.h"
#include "model/session_model.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include "custom_message_box.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QTimer>

#include <map>

namespace {

constexpr int kRightInvite = 2;

} // namespace

// --- presence

void CIMController::_onGetUserStateTimer()
{
    if (m_curSessId.isEmpty() || !m_imWnd || !m_imWnd->isVisible() || !m_sessionModel) {
        return;
    }
    const CSessionInfo sess = m_sessInfoCache[m_imWnd->GetSessionId()];
    if (sess.type == 5 || sess.type == 6) {
        return;
    }
    const auto known = m_userStateCache.find(sess.sessionId);
    m_sessionModel->GetSessUserState(sess, known == m_userStateCache.end() ? zr_gen::UserStateList() : known->second);
}

void CIMController::_onGetSessMemberStateSortDone(CSessionInfo session, IMShowInfo showInfo, CUserInfoList users)
{
    if (!_imWnd()) {
        return;
    }
    const QString sessId = session.sessionId;
    zr_gen::UserStateList states;
    states.reserve(users.size());
    for (const CUserInfo& user : users) {
        states.push_back(zr_gen::UserState{user.gid, user.state});
        m_userInfoCache[user.gid] = user;
    }
    m_userStateCache[sessId] = std::move(states);
    m_imShowInfoCache[sessId] = showInfo;
    _updateMultiPaticipantList(sessId);
}

void CIMController::_onGetSingleSessStateDone(QString /*sessId*/, zr_gen::UserStateList states)
{
    CIMWnd* wnd = _imWnd();
    if (!wnd) {
        return;
    }
    for (const zr_gen::UserState& state : states) {
        if (state.gid != m_myGid) {
            wnd->SetPeerState(state.state);
            return;
        }
    }
}

// --- the member list

std::vector<int> CIMController::ParticipantInsertIndexes(const std::vector<int>& roles, int start)
{
    std::vector<int> indexes;
    indexes.reserve(roles.size());
    int ownerPos = start;
    int adminPos = start;
    for (const int role : roles) {
        if (role == 2) {
            indexes.push_back(ownerPos);
            ++ownerPos;
            ++adminPos;
        } else if (role == 1) {
            indexes.push_back(adminPos);
            ++adminPos;
        } else {
            indexes.push_back(-1);
        }
    }
    return indexes;
}

void CIMController::_insertParticipantItems(const QString& sessId, int startIndex,
                                            const std::vector<IMShowMemberRow>& rows)
{
    std::vector<int> roles;
    roles.reserve(rows.size());
    for (const IMShowMemberRow& row : rows) {
        roles.push_back(std::max(0, GetMemberRole(sessId, row.gid)));
    }
    const std::vector<int> indexes = ParticipantInsertIndexes(roles, startIndex);
    for (size_t i = 0; i < rows.size(); ++i) {
        m_imWnd->AddParticipantItem(rows[i].stateIconPath, rows[i].displayName, rows[i].gid, indexes[i], roles[i]);
    }
}

void CIMController::_updateMultiPaticipantList(const QString& sessId)
{
    if (m_imShowInfoCache.count(sessId) == 0) {
        ZLOG_ERROR << "ImShowInfo not found, sessId:" << sessId;
        return;
    }
    if (m_sessInfoCache.count(sessId) == 0) {
        ZLOG_ERROR << "SessInfo not found, sessId:" << sessId;
        return;
    }
    _resetMultiPaticipantList(sessId);
}

void CIMController::_resetMultiPaticipantList(const QString& sessId)
{
    if (!_imWnd()) {
        return;
    }
    const auto sess = m_sessInfoCache.find(sessId);
    if (sess == m_sessInfoCache.end()) {
        ZLOG_ERROR << "SessInfo not found, sessId:" << sessId;
        return;
    }
    const auto show = m_imShowInfoCache.find(sessId);
    if (show == m_imShowInfoCache.end()) {
        ZLOG_ERROR << "ImShowInfo not found, sessId:" << sessId;
        return;
    }
    // The window's member list gets its model from the first list it shows.
    for (CParticipantListView* list : {m_imWnd->GetParticipantListView(), m_imWnd->GetParticipantSearchListView()}) {
        if (list && !list->model()) {
            list->SetModel(new CParticipantItemModel(list));
        }
    }
    // One repaint for the whole rebuild, not one per row.
    CParticipantListView* list = m_imWnd->GetParticipantListView();
    const bool updates = list && list->updatesEnabled();
    if (list) {
        list->setUpdatesEnabled(false);
    }
    _fillParticipantList(sessId, sess->second, show->second);
    if (list) {
        list->setUpdatesEnabled(updates);
    }
}

void CIMController::_fillParticipantList(const QString& sessId, const CSessionInfo& sessInfo, const IMShowInfo& showInfo)
{
    m_imWnd->ClearParticipantList();
    const std::vector<IMShowMemberRow>& rows = showInfo.members;
    const int total = static_cast<int>(rows.size());
    const int second = showInfo.onlineCount;
    if (sessInfo.type != 11) {
        _insertParticipantItems(sessId, 0, rows);
        m_imWnd->SetMemberCount(total, second);
        return;
    }
    std::map<int32_t, std::vector<IMShowMemberRow>> byEnt;
    for (const IMShowMemberRow& row : rows) {
        byEnt[ClientUtils::GetBuinFromGid(row.gid)].push_back(row);
    }
    const int32_t ownBuin = ClientUtils::GetCurrentBuin();
    int index = 0;
    int ownCount = 0;
    const auto own = byEnt.find(ownBuin);
    if (own != byEnt.end()) {
        ownCount = static_cast<int>(own->second.size());
        m_imWnd->AddParticipantGroupItem(m_entName, ownCount, false, index++);
        _insertParticipantItems(sessId, index, own->second);
        index += ownCount;
    }
    for (const auto& [buin, entRows] : byEnt) {
        if (buin == ownBuin) {
            continue;
        }
        m_imWnd->AddParticipantGroupItem(ClientUtils::GetEntNameByBuin(buin), static_cast<int>(entRows.size()), true,
                                         index++);
        // The rows of this block are appended after its heading; its owner and admins go first.
        _insertParticipantItems(sessId, index, entRows);
        index += static_cast<int>(entRows.size());
    }
    const int enterprises = static_cast<int>(byEnt.size()) + (own == byEnt.end() ? 1 : 0);
    m_imWnd->SetMemberCountInfo(enterprises, total, total - ownCount, second);
}

// --- menus

std::vector<CIMController::MemberMenuEntry> CIMController::MemberMenuEntries(const MemberMenuAsk& ask)
{
    std::vector<MemberMenuEntry> entries{MemberMenuEntry::Chat};
    if (ask.rowMenu) {
        entries.push_back(MemberMenuEntry::CopyAccount);
    }
    const bool other = ask.gid != ask.myGid;
    if (!ask.rca && (other || !ask.rowMenu)) {
        entries.push_back(MemberMenuEntry::At);
    }
    const bool mayManage = ask.rowMenu ? ask.isOwner && ask.ownerInSession : ask.myRole == 2;
    if (!ask.rca && other && mayManage) {
        entries.push_back(ask.memberRole == 1 ? MemberMenuEntry::CancelAdmin : MemberMenuEntry::SetAdmin);
    }
    if (ask.rowMenu && ask.myRole > ask.memberRole) {
        entries.push_back(MemberMenuEntry::Remove);
    }
    return entries;
}

void CIMController::_showMemberMenu(const MemberMenuAsk& ask, const QString& sessId, const QString& name)
{
    CMenu menu;
    for (const MemberMenuEntry entry : MemberMenuEntries(ask)) {
        const qint64 gid = ask.gid;
        switch (entry) {
        case MemberMenuEntry::Chat:
            connect(menu.addAction(tr("Initiate a chat")), &QAction::triggered, this, [this, gid] {
                if (gid != 0 && m_sessionModel) {
                    m_sessionModel->PrepareCreateSingleSess(ClientUtils::CreateUuid(), m_myGid, gid);
                }
            });
            break;
        case MemberMenuEntry::CopyAccount:
            connect(menu.addAction(tr("Copy the account")), &QAction::triggered, this,
                    [account = m_userInfoCache[gid].account] { QApplication::clipboard()->setText(account); });
            break;
        case MemberMenuEntry::At:
            connect(menu.addAction(tr("@%1").arg(name, 0, QLatin1Char(' '))), &QAction::triggered, this,
                    [this, gid] { _onAtBtnClicked(gid); });
            break;
        case MemberMenuEntry::SetAdmin:
        case MemberMenuEntry::CancelAdmin: {
            const bool set = entry == MemberMenuEntry::SetAdmin;
            connect(menu.addAction(set ? tr("Set Group Admin") : tr("Cancel Group Admin status")), &QAction::triggered,
                    this, [this, gid, sessId, set] {
                        if (m_sessionModel) {
                            m_sessionModel->UpdateMultiSessAdmin(sessId, set ? std::vector<qint64>{gid}
                                                                             : std::vector<qint64>{},
                                                                 set ? std::vector<qint64>{}
                                                                     : std::vector<qint64>{gid});
                        }
                    });
            break;
        }
        case MemberMenuEntry::Remove:
            connect(menu.addAction(tr("Remove this member")), &QAction::triggered, this, [this, gid, sessId] {
                if (m_sessionModel) {
                    m_sessionModel->UpdateSessMember(QString(), sessId, {}, {gid}, true);
                }
            });
            break;
        }
    }
    if (m_memberMenuHook) {
        m_memberMenuHook(menu);
        return;
    }
    menu.exec(QCursor::pos());
}

void CIMController::_withUserName(qint64 gid, std::function<void(const QString&)> then)
{
    // The lookup may wait on the store: it runs on the pool, the menu on the main thread.
    const QPointer<CIMController> self(this);
    model_tasks::PostToPool([self, gid, then = std::move(then)] {
        const QString name = ClientUtils::GetUserNameByGid(gid);
        if (!self) {
            return;
        }
        model_tasks::RunOnObjectThread(self.data(), [self, then, name] {
            if (self) {
                then(name);
            }
        });
    });
}

void CIMController::_onAvatarMenuShow(QString sessId, int64_t gid)
{
    const CSessionInfo sess = m_sessInfoCache[sessId];
    if (sess.sessionId.isEmpty()) {
        return;
    }
    MemberMenuAsk ask;
    ask.gid = gid;
    ask.myGid = m_myGid;
    ask.rca = ClientUtils::IsRcaSessType(sess.type);
    ask.myRole = std::max(0, GetMemberRole(sessId, m_myGid));
    ask.memberRole = std::max(0, GetMemberRole(sessId, gid));
    _withUserName(gid, [this, ask, sessId](const QString& name) { _showMemberMenu(ask, sessId, name); });
}

void CIMController::_onParticipantMenuRequest(QModelIndex index)
{
    const auto row = index.data(kParticipantInfoRole).value<ParticipantItemInfo>();
    if (row.isGroup || !_imWnd()) {
        return;
    }
    const QString sessId = m_imWnd->GetSessionId();
    MemberMenuAsk ask;
    ask.rowMenu = true;
    ask.gid = row.userId;
    ask.myGid = m_myGid;
    ask.rca = ClientUtils::IsRcaSessType(m_imWnd->GetSessType());
    m_imWnd->GetSessRight(ask.isOwner, ask.ownerInSession, ask.right);
    ask.myRole = std::max(0, GetMemberRole(sessId, m_myGid));
    ask.memberRole = row.isAdmin ? 1 : std::max(0, GetMemberRole(sessId, row.userId));
    if (row.userId == m_myGid) {
        _showMemberMenu(ask, sessId, row.name);
        return;
    }
    _withUserName(row.userId, [this, ask, sessId](const QString& name) { _showMemberMenu(ask, sessId, name); });
}

void CIMController::_onAtBtnClicked(int64_t gid)
{
    if (!_imWnd() || !m_imWnd->GetInputTextEdit()) {
        return;
    }
    const CUserInfo& user = m_userInfoCache[gid];
    const QString text = QLatin1Char('@') + ClientUtils::FormatUserName(m_nameDisplayMode, user.account, user.chsName) +
                         QLatin1Char(' ');
    m_imWnd->GetInputTextEdit()->InsertAtObject(text, gid);
}

// --- inviting

CIMController::InviteStep CIMController::InvitePlan(int sessType, bool withAgent)
{
    switch (sessType) {
    case 0:
        return withAgent ? InviteStep::CreateRcaGroup : InviteStep::CreateGroup;
    case 1:
        return withAgent ? InviteStep::CreateRcaGroup : InviteStep::AddMembers;
    case 10:
        return InviteStep::CreateRcaGroup;
    case 11:
        return InviteStep::AddMembers;
    default:
        return InviteStep::Nothing;
    }
}

void CIMController::_inviteMembers(const QString& sessId, int sessType, const std::vector<qint64>& allGids,
                                   const std::vector<qint64>& newGids, bool isManager, bool withAgent)
{
    if (!m_sessionModel) {
        return;
    }
    const QString reqId = ClientUtils::CreateUuid();
    switch (InvitePlan(sessType, withAgent)) {
    case InviteStep::CreateGroup:
        m_sessionModel->CreateMultipleSess(reqId, QString(), false, allGids, true, false);
        break;
    case InviteStep::CreateRcaGroup:
        m_sessionModel->CreateRcaMultipleSess(reqId, QString(), false, allGids, true, false);
        break;
    case InviteStep::AddMembers:
        m_sessionModel->UpdateSessMember(reqId, sessId, newGids, {}, isManager);
        break;
    case InviteStep::Nothing:
        break;
    }
}

void CIMController::_onUIInviteBtnClick(CSessionInfo sessInfo)
{
    const QString sessId = sessInfo.sessionId;
    if (ClientUtils::IsSingleSessType(sessInfo.type)) {
        const auto peer = m_userInfoCache.find(ClientUtils::GetPeerGidFromSessId(sessId, m_myGid));
        if (peer != m_userInfoCache.end() && peer->second.isDeleted) {
            CCustomMessageBox::showInformation(_mainWnd(), tr("Tip"), tr("The member has been deleted"),
                                               QMessageBox::Ok);
            return;
        }
    }
    const int role = std::max(0, GetMemberRole(sessId, m_myGid));
    if (role == 0) {
        if (!m_imWnd || m_imWnd->GetSessionId() != sessId) {
            return;
        }
        if (sessInfo.type == 1 && (sessInfo.right & kRightInvite) == 0) {
            CCustomMessageBox::showWarning(_mainWnd(), tr("Velmo Prompt"),
                                           tr("You do not have permission to add members."), QMessageBox::Ok);
            return;
        }
    }
    std::set<qint64> current(sessInfo.members.begin(), sessInfo.members.end());
    if (ClientUtils::IsSingleSessType(sessInfo.type)) {
        current.insert(m_myGid);
        current.insert(ClientUtils::GetPeerGidFromSessId(sessId, m_myGid));
    }
    auto picker = std::make_shared<COrgSelectUserController>();
    picker->SetFixedUserGids(current);
    const QPointer<CIMController> self(this);
    const int type = sessInfo.type;
    picker->SetSelectDoneCallback([self, sessId, type, current, role](const std::vector<qint64>& picked, bool agent) {
        if (!self || picked.empty()) {
            return;
        }
        std::vector<qint64> all(current.begin(), current.end());
        all.insert(all.end(), picked.begin(), picked.end());
        self->_inviteMembers(sessId, type, all, picked, role > 0, agent);
    });
    picker->ShowSelectWnd();
}
