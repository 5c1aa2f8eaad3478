// The chat controller's member side: presence of the shown session, the member list in its order,
// the avatar and member menus, mentions and inviting.

#include "im_controller.h"

#include "ui/main_window/main_wnd_controller.h"
#include "ui/pickers/org_select_user_controller.h"
#include "ui/chat/im_wnd.h"
#include "ui/chat/widgets/input_textedit.h"
#include "ui/chat/widgets/participant_list.h"
#include "ui/shared/popup_menu.h"

#include "client_utils/protected_fields.h"
#include "client_utils/session_id.h"
#include "client_utils/user_lookup.h"
#include "client_utils/user_texts.h"
#include "model/model_tasks.h"
#include "model/org_model.h"
#include "model/search_model.h"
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

// A bit mask, tested with & against the session's right: a right of 6 contains it, a right of 5
// does not.
constexpr int kRightInvite = 2;

} // namespace

// --- presence

void CIMController::_onGetUserStateTimer()
{
    // Nothing is asked while the window is hidden or no session is current, so an unseen chat
    // causes no presence requests.
    if (m_curSessId.isEmpty() || !m_imWnd || !m_imWnd->isVisible() || !m_sessionModel) {
        return;
    }
    const CSessionInfo sess = m_sessInfoCache[m_imWnd->GetSessionId()];
    if (sess.type == 5 || sess.type == 6) {
        return;
    }
    // The last known states go along with the request. A session without any yet sends an empty
    // list.
    const auto known = m_userStateCache.find(sess.sessionId);
    m_sessionModel->GetSessUserState(sess, known == m_userStateCache.end() ? zr_gen::UserStateList() : known->second);
}

// Fills three caches before asking whether the session is still shown. An answer that comes after
// the user has moved on therefore still serves the next time that session is opened, and just the
// redraw is skipped. The redraw reads m_imShowInfoCache, so that entry has to be stored first.
void CIMController::_onGetSessMemberStateSortDone(CSessionInfo session, IMShowInfo showInfo, CUserInfoList users)
{
    if (!_imWnd()) {
        return;
    }
    const QString sessId = session.sessionId;
    zr_gen::UserStateList states;
    states.reserve(users.size());
    for (const CUserInfo& user : users) {
        // The state list keeps the order of users and holds just id and state. It is what
        // _onGetUserStateTimer later sends back as the known states.
        states.push_back(zr_gen::UserState{user.gid, user.state});
        m_userInfoCache[user.gid] = user;
    }
    m_userStateCache[sessId] = std::move(states);
    m_imShowInfoCache[sessId] = showInfo;
    if (_isAnswerForShownSess(sessId)) {
        _updateMultiPaticipantList(sessId);
    }
}

// The list may contain the user's own state as well, so the first entry with another gid is taken
// as the peer's and the rest are ignored. If there is no such entry, the window keeps the state it
// shows.
void CIMController::_onGetSingleSessStateDone(QString sessId, zr_gen::UserStateList states)
{
    if (!_isAnswerForShownSess(sessId)) {
        return;
    }
    CIMWnd* wnd = _imWnd();
    for (const zr_gen::UserState& state : states) {
        if (state.gid != m_myGid) {
            wnd->SetPeerState(state.state);
            return;
        }
    }
}

// --- the member list

std::vector<size_t> CIMController::ParticipantOrder(const std::vector<int>& roles)
{
    // Collects positions in three passes, for roles 2, 1 and 0, so members of equal role keep
    // their incoming order. Roles {0, 2, 1, 0} give {1, 2, 0, 3}. A role outside these three would
    // drop its member from the result.
    std::vector<size_t> order;
    order.reserve(roles.size());
    for (const int role : {2, 1, 0}) {
        for (size_t i = 0; i < roles.size(); ++i) {
            if (roles[i] == role) {
                order.push_back(i);
            }
        }
    }
    return order;
}

// Yields 2 for the session's initiator, 1 for a gid in its admin list and 0 for everyone else. The
// initiator is tested first, so being in the admin list too does not lower the role. An empty
// session or one that is no group gives 0 for everybody.
int CIMController::_getMemberRole(qint64 gid, const CSessionInfo& sess)
{
    if (sess.sessionId.isEmpty() || !ClientUtils::IsGroupSessType(sess.type)) {
        return 0;
    }
    if (gid == sess.initiator) {
        return 2;
    }
    return sess.adminList.count(gid) != 0 ? 1 : 0;
}

void CIMController::_insertParticipantItems(const CSessionInfo& sess, const std::vector<IMShowMemberRow>& rows,
                                            std::vector<ParticipantItemInfo>& out) const
{
    // roles[i] belongs to rows[i]. ParticipantOrder returns positions, not rows, so both vectors
    // have to stay unchanged until the loop below has used them.
    std::vector<int> roles;
    roles.reserve(rows.size());
    for (const IMShowMemberRow& row : rows) {
        roles.push_back(_getMemberRole(row.gid, sess));
    }
    for (const size_t i : ParticipantOrder(roles)) {
        out.push_back(MemberParticipantRow(rows[i].stateIconPath, rows[i].displayName, rows[i].gid, roles[i]));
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

// Needs both the session and its show info in the caches and leaves the list untouched when either
// is missing, so a half-loaded session does not empty what is on screen.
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
        // A list that already has a model keeps it, so later refills reuse the same one.
        if (list && !list->model()) {
            list->SetModel(new CParticipantItemModel(list));
        }
    }
    _fillParticipantList(sess->second, show->second);
}

// Rebuilds the whole list from the two cached records. Sessions of type 11 are split by enterprise
// under headings, the user's own first. Other types form one run ordered by role. The callers'
// null check on the window is relied on here.
void CIMController::_fillParticipantList(const CSessionInfo& sessInfo, const IMShowInfo& showInfo)
{
    m_imWnd->ClearParticipantList();
    const std::vector<IMShowMemberRow>& members = showInfo.members;
    const int total = static_cast<int>(members.size());
    const int second = showInfo.onlineCount;
    // The rows are put in order here and handed over at once: row by row, the view would react to
    // each insertion.
    std::vector<ParticipantItemInfo> rows;
    // The extra place is for one heading. It is a size hint, and further headings simply let the
    // vector grow.
    rows.reserve(members.size() + 1);
    if (sessInfo.type != 11) {
        _insertParticipantItems(sessInfo, members, rows);
        if (CParticipantListView* list = m_imWnd->GetParticipantListView()) {
            list->AddItems(rows);
        }
        m_imWnd->SetMemberCount(total, second);
        return;
    }
    std::map<int32_t, std::vector<IMShowMemberRow>> byEnt;
    // The enterprise number is derived from each member's gid. The map sorts enterprises by that
    // number, while the members inside each keep their order from showInfo.
    for (const IMShowMemberRow& row : members) {
        byEnt[ClientUtils::GetBuinFromGid(row.gid)].push_back(row);
    }
    const int32_t ownBuin = ClientUtils::GetCurrentBuin();
    int ownCount = 0;
    // Looked up instead of indexed: byEnt[ownBuin] would create an empty entry and spoil the count
    // of enterprises below.
    const auto own = byEnt.find(ownBuin);
    if (own != byEnt.end()) {
        ownCount = static_cast<int>(own->second.size());
        rows.push_back(HeadingParticipantRow(m_entName, ownCount, false));
        _insertParticipantItems(sessInfo, own->second, rows);
    }
    for (const auto& [buin, entRows] : byEnt) {
        // The own group was placed ahead of the loop, and without this skip its members would
        // appear twice.
        if (buin == ownBuin) {
            continue;
        }
        rows.push_back(HeadingParticipantRow(ClientUtils::GetEntNameByBuin(buin), static_cast<int>(entRows.size()),
                                             true));
        _insertParticipantItems(sessInfo, entRows, rows);
    }
    if (CParticipantListView* list = m_imWnd->GetParticipantListView()) {
        list->AddItems(rows);
    }
    // The user's own enterprise is counted even when none of its members is in the list. With 3
    // own members and 2 from another, this gives 2 enterprises, 5 in total and 2 from outside.
    // Without the own ones it is still 2 enterprises, but 2 in total and 2 from outside.
    const int enterprises = static_cast<int>(byEnt.size()) + (own == byEnt.end() ? 1 : 0);
    m_imWnd->SetMemberCountInfo(enterprises, total, total - ownCount, second);
}

// --- member search and the user card

void CIMController::_onSessParticipantTextChange(QString sessId)
{
    if (!_imWnd()) {
        ZLOG_ERROR << "imwnd is nullptr.";
        return;
    }
    // The text is read once and captured with the session id, so _onSearchParticipantChanged can
    // compare both with what the window holds when the answer arrives.
    const QString text = m_imWnd->GetSearchText();
    const auto sess = m_sessInfoCache.find(sessId);
    std::set<qint64> members;
    if (sess == m_sessInfoCache.end()) {
        // Searched among nobody: the search page then shows that nothing was found.
        ZLOG_ERROR << "SessInfo not found, sessId:" << sessId;
    } else {
        members = sess->second.members;
    }
    if (!m_searchModel) {
        return;
    }
    // The search may answer after the controller is gone, so the callback holds a guarded pointer
    // instead of this.
    const QPointer<CIMController> self(this);
    m_searchModel->SearchUserInParticipants(text, members,
                                            [self, sessId, text](const SearchHotUserInfoList& hits) {
                                                if (self) {
                                                    self->_onSearchParticipantChanged(sessId, text, hits);
                                                }
                                            });
}

void CIMController::_onSearchParticipantChanged(const QString& sessId, const QString& text,
                                                const SearchHotUserInfoList& hits)
{
    if (!_imWnd()) {
        ZLOG_ERROR << "imwnd is nullptr.";
        return;
    }
    // Searches run side by side while the user types: only the answer to what the box still
    // holds is shown (an emptied box has gone back to the member list).
    if (m_imWnd->GetSessionId() != sessId || m_imWnd->GetSearchText() != text) {
        return;
    }
    CParticipantListView* list = m_imWnd->GetParticipantSearchListView();
    if (!list) {
        return;
    }
    if (!list->model()) {
        list->SetModel(new CParticipantItemModel(list));
    }
    list->Clear();
    std::vector<ParticipantItemInfo> rows;
    rows.reserve(static_cast<size_t>(hits.size()));
    for (const SearchHotUserInfo& hit : hits) {
        // Role 0 is passed for every hit, so the results do not tell owners or admins apart.
        rows.push_back(MemberParticipantRow(
            hit.stateIcon, ClientUtils::FormatUserName(m_nameDisplayMode, hit.account, hit.chsName), hit.gid, 0));
    }
    list->AddItems(rows);
    // The first hit becomes the current row. An empty result has no row to select, yet the search
    // page is still shown so that the user sees nothing matched.
    if (!rows.empty()) {
        list->setCurrentIndex(list->model()->index(0, 0));
    }
    m_imWnd->ShowParticipantSearchPage(true);
}

void CIMController::_onParticipantClicked(int64_t gid, QPoint /*pos*/)
{
    // The card opens beside the member list, whatever row was clicked.
    CParticipantListView* list = _imWnd() ? m_imWnd->GetParticipantListView() : nullptr;
    if (!list) {
        return;
    }
    // The point is the list's top right corner in screen coordinates, and the card is placed 5
    // pixels to its right. For a list 200 wide with its left edge at 1000, the card starts at x
    // 1205.
    const QPoint corner = list->mapToGlobal(QPoint(list->width(), 0));
    if (m_showUserCard) {
        m_showUserCard(gid, QPoint(corner.x() + 5, corner.y()));
    } else {
        ZLOG_INFO << "user card: no card controller yet, gid:" << gid;
    }
}

// --- menus

std::vector<CIMController::MemberMenuEntry> CIMController::MemberMenuEntries(const MemberMenuAsk& ask)
{
    // Builds the entries for two menus: that of a member list row (rowMenu) and that of an avatar
    // in the chat. For a row menu outside rca sessions, an owner in the session with role 2 asking
    // about another member with role 1 gets Chat, CopyAccount, At, CancelAdmin and Remove. The
    // order of the pushes is the order on screen.
    std::vector<MemberMenuEntry> entries{MemberMenuEntry::Chat};
    if (ask.rowMenu) {
        entries.push_back(MemberMenuEntry::CopyAccount);
    }
    const bool other = ask.gid != ask.myGid;
    // A row menu on oneself has no mention entry, while the avatar menu keeps it. Rca sessions
    // have it in neither.
    if (!ask.rca && (other || !ask.rowMenu)) {
        entries.push_back(MemberMenuEntry::At);
    }
    // The right to change admins comes from different places: the row menu relies on the two flags
    // the window reported, the avatar menu on the user's role being 2.
    const bool mayManage = ask.rowMenu ? ask.isOwner && ask.ownerInSession : ask.myRole == 2;
    if (!ask.rca && other && mayManage) {
        entries.push_back(ask.memberRole == 1 ? MemberMenuEntry::CancelAdmin : MemberMenuEntry::SetAdmin);
    }
    // The user's role must be strictly higher. An admin (1) may remove an ordinary member (0) but
    // not another admin or the owner (2), and two ordinary members cannot remove each other.
    if (ask.rowMenu && ask.myRole > ask.memberRole) {
        entries.push_back(MemberMenuEntry::Remove);
    }
    return entries;
}

void CIMController::_showMemberMenu(const MemberMenuAsk& ask, const QString& sessId, const QString& name)
{
    // The menu lives on the stack and ends with this call. The actions capture what they need by
    // value, apart from this, which is also the connection's context, so they are cut off if the
    // controller goes.
    CMenu menu;
    for (const MemberMenuEntry entry : MemberMenuEntries(ask)) {
        const qint64 gid = ask.gid;
        switch (entry) {
        case MemberMenuEntry::Chat:
            connect(menu.addAction(tr("Initiate a chat")), &QAction::triggered, this,
                    [this, gid] { _startChatWith(gid); });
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
                            // The gid goes into exactly one of the two lists: the first to make an
                            // admin, the second to take the status away.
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
    // The hook receives the finished menu instead of having it shown. The menu is destroyed when
    // this method returns, so the hook must not keep the reference.
    if (m_memberMenuHook) {
        m_memberMenuHook(menu);
        return;
    }
    menu.exec(QCursor::pos());
}

// Delivers the name through a callback, so the caller continues before the name is known. The
// callback is dropped when the controller no longer exists, which is what lets callers capture
// this in it.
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
    // An unknown session leaves an empty record here, and no menu is built for it.
    if (sess.sessionId.isEmpty()) {
        return;
    }
    MemberMenuAsk ask;
    ask.gid = gid;
    ask.myGid = m_myGid;
    ask.rca = ClientUtils::IsRcaSessType(sess.type);
    // A negative role counts as 0, an ordinary member, so that the comparisons in
    // MemberMenuEntries work on 0, 1 and 2.
    ask.myRole = std::max(0, GetMemberRole(sessId, m_myGid));
    ask.memberRole = std::max(0, GetMemberRole(sessId, gid));
    _withUserName(gid, [this, ask, sessId](const QString& name) { _showMemberMenu(ask, sessId, name); });
}

void CIMController::_onParticipantMenuRequest(QModelIndex index)
{
    const auto row = index.data(kParticipantInfoRole).value<ParticipantItemInfo>();
    // Enterprise headings are rows of the same list but stand for no user, so they have no menu.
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
    // The row's own admin mark settles the role as 1 without a lookup, so the menu agrees with
    // what the row shows.
    ask.memberRole = row.isAdmin ? 1 : std::max(0, GetMemberRole(sessId, row.userId));
    // For the user's own row the displayed name is good enough, and the menu opens at once without
    // waiting for the lookup.
    if (row.userId == m_myGid) {
        _showMemberMenu(ask, sessId, row.name);
        return;
    }
    _withUserName(row.userId, [this, ask, sessId](const QString& name) { _showMemberMenu(ask, sessId, name); });
}

// Maps a number to an action: 0 starts a chat and 1 inserts a mention. Other values do nothing.
void CIMController::_onParticipantMenuClicked(int64_t gid, QString /*sessId*/, qlonglong actType)
{
    if (actType == 0) {
        _startChatWith(gid);
    } else if (actType == 1) {
        _onAtBtnClicked(gid);
    }
}

void CIMController::_startChatWith(qint64 gid)
{
    if (gid != 0 && m_sessionModel) {
        m_sessionModel->PrepareCreateSingleSess(ClientUtils::CreateUuid(), m_myGid, gid);
    }
}

void CIMController::_onAtBtnClicked(int64_t gid)
{
    if (!_imWnd() || !m_imWnd->GetInputTextEdit()) {
        return;
    }
    const CUserInfo& user = m_userInfoCache[gid];
    // The trailing space separates the mention from what is typed next. The gid is handed over
    // beside the text, so the mention does not rest on the displayed name alone.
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

// The two lists serve different steps. A new group needs everyone, so it takes allGids, while an
// existing group takes newGids alone, since the others are already in it.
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
    // Checked before any right, so that a deleted member is reported as such and not as a missing
    // permission.
    if (_isDeletedMember(sessId, sessInfo.type)) {
        CCustomMessageBox::showInformation(_mainWnd(), tr("Tip"), tr("The member has been deleted"), QMessageBox::Ok);
        return;
    }
    const int role = std::max(0, GetMemberRole(sessId, m_myGid));
    // Owners and admins skip this block. For an ordinary member the session must be the one in the
    // window, and a type 1 group must grant the invite bit.
    if (role == 0) {
        if (!_imWnd() || m_imWnd->GetSessionId() != sessId) {
            return;
        }
        if (sessInfo.type == 1 && (sessInfo.right & kRightInvite) == 0) {
            CCustomMessageBox::showWarning(_mainWnd(), tr("Velmo Prompt"),
                                           tr("You do not have permission to add members."), QMessageBox::Ok);
            return;
        }
    }
    // Inviting into a session that is no group creates one.
    if (!sessInfo.isGroup && !CMainWndController::GroupCreationAllowed(_groupCreationRight())) {
        CCustomMessageBox::showWarning(_mainWnd(), tr("Warning"),
                                       tr("No permission to create groups, please contact the administrator."),
                                       QMessageBox::Ok);
        return;
    }
    // Asking without an agent is enough, because a type that yields Nothing does so with an agent
    // too. The test stands before the picker, so no selection is offered that would lead nowhere.
    if (InvitePlan(sessInfo.type, false) == InviteStep::Nothing) {
        return;
    }
    // A set, so a gid that the session's members already contain is not entered twice when the two
    // sides of a single chat are added below.
    std::set<qint64> current(sessInfo.members.begin(), sessInfo.members.end());
    if (ClientUtils::IsSingleSessType(sessInfo.type)) {
        // Both sides of a single chat are put in explicitly, so the new group includes them. In a
        // chat between 7 and 9, picking 12 creates a group from 7, 9 and 12.
        current.insert(m_myGid);
        current.insert(ClientUtils::GetPeerGidFromSessId(sessId, m_myGid));
    }
    auto picker = std::make_shared<COrgSelectUserController>();
    picker->SetFixedUserGids(current);
    const QPointer<CIMController> self(this);
    const int type = sessInfo.type;
    // Members, type and role are captured as they were when the picker opened, and changes made
    // while it is open are not seen. An empty selection ends without a request.
    picker->SetSelectDoneCallback([self, sessId, type, current, role](const std::vector<qint64>& picked, bool agent) {
        if (!self || picked.empty()) {
            return;
        }
        std::vector<qint64> all(current.begin(), current.end());
        all.insert(all.end(), picked.begin(), picked.end());
        // A role of 1 or 2 is reported as manager, and the flag matters just for the step that
        // adds members to an existing group.
        self->_inviteMembers(sessId, type, all, picked, role > 0, agent);
    });
    if (m_invitePickerHook) {
        m_invitePickerHook(picker);
        return;
    }
    picker->ShowSelectWnd();
}

// A supplied function takes precedence over the organisation model. The caller passes the number
// to GroupCreationAllowed and does not interpret it itself.
int32_t CIMController::_groupCreationRight() const
{
    if (m_groupCreationRight) {
        return m_groupCreationRight();
    }
    // Not known yet: the server decides when the group is created.
    return m_orgModel ? m_orgModel->GetGroupMemberLimit() : -1;
}
