// The member picker's loading, search, OK and Cancel; the reactions to checking are in
// org_select_user_rules.cpp.

#include "org_select_user_controller.h"

#include "org_select_wnd.h"
#include "ui/contacts/search/main_search_line_edit.h"

#include "client_utils/gui/widget_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"

#include "core/log_message.h"

#include <algorithm>
#include <climits>

// Creates the window and ties its signals, the backend and both trees to this controller. Nothing
// is requested yet; loading starts with ShowSelectWnd() or the window's own init signals.
COrgSelectUserController::COrgSelectUserController(const QString& text, int32_t value, QObject* parent)
    : QObject(parent), m_window(new COrgSelectWnd(nullptr)), m_backend(IPickerBackend::Get())
{
    Q_UNUSED(text)
    Q_UNUSED(value)
    COrgSelectWnd* wnd = m_window.data();
    for (COrgUserSelectTreeView* tree : {wnd->GetOrgTreeView(), wnd->GetRcaOrgTreeView()}) {
        // The name mode has to be in place before the first user row, since the model formats
        // names as it inserts them.
        tree->GetModel()->SetNameDisplayMode(m_backend->NameDisplayMode());
        // The lookup holds its own copy of the backend pointer and not the controller, because the
        // window is deleted later than the controller and may still paint.
        tree->GetModel()->SetAvatarLookup([backend = m_backend](qint64 gid) { return backend->AvatarPath(gid); });
    }
    connect(wnd, &COrgSelectWnd::onSearchUserTextChanged, this, &COrgSelectUserController::_onSearchUserTextChanged);
    connect(wnd, &COrgSelectWnd::onUiOkBtnClicked, this, &COrgSelectUserController::_onUiOkBtnClicked);
    connect(wnd, &COrgSelectWnd::onUiCancelBtnClicked, this, &COrgSelectUserController::_onUiCloseBtnClicked);
    connect(wnd, &COrgSelectWnd::onUIInitWnd, this, &COrgSelectUserController::_onUIInitWnd);
    connect(wnd, &COrgSelectWnd::onUiInitRcaOrg, this, &COrgSelectUserController::_onUiInitRcaOrg);
    connect(wnd, &COrgSelectWnd::onUIUserNodeClick, this, &COrgSelectUserController::_onSearchListUserNodeClick);
    connect(m_backend.get(), &IPickerBackend::onGetUserInAllDeptListSucc, this,
            &COrgSelectUserController::_onGetUserInAllDeptListDone);
    connect(wnd->GetOrgTreeView(), &COrgUserSelectTreeView::itemDeptExpand, this,
            &COrgSelectUserController::_defaultOrgItemDeptExpand);
    connect(wnd->GetRcaOrgTreeView(), &COrgUserSelectTreeView::itemDeptExpand, this,
            &COrgSelectUserController::_rcaOrgItemDeptExpand);
    for (COrgUserSelectTreeView* tree : {wnd->GetOrgTreeView(), wnd->GetRcaOrgTreeView()}) {
        connect(tree, &COrgUserSelectTreeView::onUserNodeClick, this, &COrgSelectUserController::_onUserNodeClick);
    }
    connect(wnd->GetOrgTreeView(), &COrgUserSelectTreeView::onUIDeptSelIconClick, this,
            &COrgSelectUserController::_onUIDeptSelIconClick);
    CParticipantItemModel* selected = wnd->GetSelectedModel();
    // Whichever route changes the selected list, its row signals bring the OK button up to date.
    connect(selected, &QAbstractItemModel::rowsInserted, this, &COrgSelectUserController::_updateOkEnabled);
    connect(selected, &QAbstractItemModel::rowsRemoved, this, &COrgSelectUserController::_updateOkEnabled);
    // No row signal has come yet, so the first state is worked out by hand.
    _updateOkEnabled();
}

COrgSelectUserController::~COrgSelectUserController()
{
    // The window may still be inside the signal that ended this controller's last use.
    if (m_window) {
        m_window->hide();
        m_window->deleteLater();
    }
}

// Leaves session creation for a callback with users only. The OK button is reconsidered because an
// empty list is acceptable in this mode.
void COrgSelectUserController::SetSelectDoneCallback(UsersDone done)
{
    m_usersDone = std::move(done);
    m_callbackKind = 0;
    m_mode = CallbackMode;
    _updateOkEnabled();
}

// Kind 1 also brings departments into play: preselected ones are loaded, tree rows take their
// check states and OK reports their ids. Set it before ShowSelectWnd(), which reads the kind when
// it starts loading.
void COrgSelectUserController::SetUserAndDeptSelectDoneCallback(UsersAndDeptsDone done)
{
    m_usersAndDeptsDone = std::move(done);
    m_callbackKind = 1;
    m_mode = CallbackMode;
    _updateOkEnabled();
}

// Shares m_usersDone with SetSelectDoneCallback(), so the later of the two calls decides who is
// told.
void COrgSelectUserController::SetForwardSelectDoneCallback(UsersDone done)
{
    m_usersDone = std::move(done);
    m_mode = ForwardMode;
    _updateOkEnabled();
}

void COrgSelectUserController::SetRcaForbidden(bool forbidden)
{
    m_rcaForbidden = forbidden;
    if (m_window) {
        m_window->SetInterConnectionEnabled(!forbidden);
    }
}

// Starts the requests first and then blocks in the modal loop, during which answers can arrive.
// The controller must be owned by a shared pointer, as the requests and this method call
// shared_from_this(). Returns 0 without a window.
int COrgSelectUserController::ShowSelectWnd()
{
    _onUIInitWnd();
    if (!m_window) {
        return 0;
    }
    // The modal loop may outlive every other owner of this controller.
    const auto self = shared_from_this();
    return m_window->ExecOver(m_backend->MainWindow());
}

void COrgSelectUserController::_onUIInitWnd()
{
    // Department 0 with an invalid index asks for the top level of the first tree.
    _requestChildUserAndDepts(0, QModelIndex());
    if (m_callbackKind == 1 && !m_selectedDeptIds.empty()) {
        auto self = shared_from_this();
        // Users are requested only after the department answer, so departments come first in the
        // selected list. A failed answer still goes on to the users.
        m_backend->GetDeptInfoList(m_selectedDeptIds, [self](bool ok, const CDeptInfoList& depts) {
            if (ok) {
                self->_addDeptsToSelected(depts);
            }
            self->_loadSelectedUsers();
        });
    } else {
        _loadSelectedUsers();
    }
}

void COrgSelectUserController::_loadSelectedUsers()
{
    // With nobody preselected there is nothing to ask for.
    if (m_selectedUserGids.empty()) {
        return;
    }
    auto self = shared_from_this();
    m_backend->GetUserInfoList(m_selectedUserGids, [self](bool ok, const CUserInfoList& users) {
        if (ok) {
            self->_addUsersToSelected(users);
        }
    });
}

ParticipantItemInfo COrgSelectUserController::_userRow(const CUserInfo& user) const
{
    ParticipantItemInfo row;
    row.avatarPath = m_backend->AvatarPath(user.gid);
    row.name = ClientUtils::FormatUserName(m_backend->NameDisplayMode(), user.account, user.chsName);
    row.userId = user.gid;
    row.interconnected = ClientUtils::IsConnectedEnterpriseGid(user.gid);
    return row;
}

void COrgSelectUserController::_addUsersToSelected(const CUserInfoList& users)
{
    if (!m_window) {
        return;
    }
    for (const CUserInfo& user : users) {
        // Fixed users are left out of the selected list. The check for listed ones matters because
        // _loadSelectedUsers() runs both at window start and when the second tree is set up, and
        // would otherwise add the same person twice.
        if (m_fixedUserGids.count(user.gid) == 0 && !m_window->HasSelectedUser(user.gid)) {
            m_window->AddSelectedRow(_userRow(user));
        }
    }
}

void COrgSelectUserController::_addDeptsToSelected(const CDeptInfoList& depts)
{
    if (!m_window) {
        return;
    }
    for (const CDeptInfo& dept : depts) {
        // Fixed departments are left out, as fixed users are.
        if (m_fixedDeptIds.count(dept.deptId) > 0) {
            continue;
        }
        ParticipantItemInfo row;
        row.deptId = dept.deptId;
        // A department has no gid, so the picture for gid 0 is used.
        row.avatarPath = m_backend->AvatarPath(0);
        row.name = dept.deptName;
        m_window->AddSelectedRow(row);
    }
}

void COrgSelectUserController::_requestChildUserAndDepts(int32_t deptId, const QModelIndex& index)
{
    const QString reqId = ClientUtils::CreateUuid();
    // The row is kept as a persistent index, which follows its row while other answers insert
    // theirs. It is stored before the call, so even an immediate answer finds it.
    m_pendingChildRequests[reqId] = QPersistentModelIndex(index);
    auto self = shared_from_this();
    m_backend->GetChildUserAndDepts(reqId, deptId,
                                    [self, reqId, deptId](const CDeptInfoList& depts, const CUserInfoList& users) {
                                        const auto found = self->m_pendingChildRequests.find(reqId);
                                        // This is a copy and not a reference into the map, because
                                        // the method called next erases the entry.
                                        const QPersistentModelIndex index =
                                            found == self->m_pendingChildRequests.end() ? QPersistentModelIndex()
                                                                                        : found->second;
                                        self->_onGetChildUserAndDeptsDone(reqId, deptId, depts, users, index);
                                    });
}

// The direction of the click does not matter: the signal comes only from a department without
// children, so each such click asks for them.
void COrgSelectUserController::_defaultOrgItemDeptExpand(const QModelIndex& index, bool bExpanded)
{
    Q_UNUSED(bExpanded)
    if (!m_window || !index.isValid()) {
        return;
    }
    const TreeNode* node = m_window->GetOrgTreeView()->NodeFromIndex(index);
    _requestChildUserAndDepts(node->GetDeptNodeInfo().deptId, index);
}

// Flips the row's Expanded flag and makes the view follow. A fresh department has the flag false:
// it is closed, the flag becomes true and the row opens over its new children. Each call flips
// again, so call it once per answer. An invalid index, as for the top level, skips this and only
// reports and repaints.
void COrgSelectUserController::_applyExpanded(int tab, const QModelIndex& index)
{
    COrgUserSelectTreeView* tree = tab == 0 ? m_window->GetOrgTreeView() : m_window->GetRcaOrgTreeView();
    if (index.isValid()) {
        const bool expanded = index.data(OrgSelectRole::Expanded).toBool();
        tree->setExpanded(index, expanded);
        tree->SetNodeExpandedFlag(index, !expanded);
        tree->setExpanded(index, !expanded);
    }
    tree->NotifyItemCount();
    tree->RefreshLayout();
}

void COrgSelectUserController::_onGetChildUserAndDeptsDone(const QString& reqId, int32_t deptId,
                                                           const CDeptInfoList& deptInfoList,
                                                           const CUserInfoList& userInfoList,
                                                           const QPersistentModelIndex& index)
{
    const auto found = m_pendingChildRequests.find(reqId);
    if (!m_window || found == m_pendingChildRequests.end()) {
        return;
    }
    const bool wasRow = deptId != 0;
    // Erased before the remaining checks, so the request is finished even if its answer turns out
    // to be of no use.
    m_pendingChildRequests.erase(found);
    // A department's answer whose row is gone has nowhere to go.
    if (wasRow && !index.isValid()) {
        return;
    }
    // An empty answer leaves the row and its arrow as they are; having no children still, the
    // department asks again on the next click.
    if (deptInfoList.empty() && userInfoList.empty()) {
        return;
    }
    _addChildUsersAndDepts(0, 0, deptId, deptInfoList, userInfoList);
    _applyExpanded(0, index);
}

// Adds one level of children and gives them their check states. Users go in before departments and
// so stand above them, because the model appends rows in call order.
void COrgSelectUserController::_addChildUsersAndDepts(int tab, int32_t entId, int32_t parentDeptId,
                                                      const CDeptInfoList& depts, const CUserInfoList& users)
{
    if (!m_window) {
        return;
    }
    // Read once up front, as the department's state decides over all the users added below.
    const int parentState = m_window->GetDeptCheckState(entId, parentDeptId);
    for (const CUserInfo& user : users) {
        m_window->AddUserNode(tab, entId, parentDeptId, user);
        if (m_selectedUserGids.count(user.gid) > 0) {
            m_window->SetUserCheckState(parentDeptId, user.gid, PickState::Checked);
        }
        // A gid in both sets is given Checked first and Fixed second, so being fixed has the last
        // word over being selected.
        if (m_fixedUserGids.count(user.gid) > 0) {
            m_window->SetUserCheckState(parentDeptId, user.gid, PickState::Fixed);
        }
        // With departments selectable, a Checked department covers its members, so they show as
        // checked even when they are not in the selected set.
        if (m_callbackKind == 1 && parentState == PickState::Checked) {
            m_window->SetUserCheckState(parentDeptId, user.gid, PickState::Checked);
        }
    }
    for (const CDeptInfo& dept : depts) {
        m_window->AddDeptNode(tab, entId, parentDeptId, dept);
        // Without kind 1 the selected and fixed department sets are ignored, and the rows keep the
        // state they got on insertion.
        if (m_callbackKind == 1) {
            if (m_selectedDeptIds.count(dept.deptId) > 0) {
                m_window->UpdateDeptCheckState(entId, dept.deptId, PickState::Checked);
            }
            if (m_fixedDeptIds.count(dept.deptId) > 0) {
                m_window->UpdateDeptCheckState(entId, dept.deptId, PickState::Fixed);
            }
        }
    }
}

void COrgSelectUserController::_onUiInitRcaOrg()
{
    // The user request does not wait for the companies; the two answers may arrive in either
    // order.
    _getRcaOrgEntNode();
    _loadSelectedUsers();
}

void COrgSelectUserController::_getRcaOrgEntNode()
{
    auto self = shared_from_this();
    m_backend->GetRcaInfoListFromNet([self](const std::list<ClientUtils::RcaInfo>& list) {
        std::vector<ClientUtils::RcaInfo> shown;
        // Only companies marked to be shown become rows; if none is, the second tree is left
        // untouched.
        std::copy_if(list.begin(), list.end(), std::back_inserter(shown),
                     [](const ClientUtils::RcaInfo& info) { return info.show; });
        if (shown.empty()) {
            ZLOG_INFO << "showRcaInfoList is empty.";
            return;
        }
        if (!self->m_window) {
            return;
        }
        for (const ClientUtils::RcaInfo& company : shown) {
            // Each company becomes a top-level department with a made-up id: entId 5 gives -16.
            // For entIds from 0 up the result is -11 or lower, clear of -1, which stands for the
            // Unsorted row when a department is expanded.
            CDeptInfo dept(-11 - company.entId, company.name, company.sortId, 0);
            // The model keys departments by entId as well, so later expansion can find this row
            // only if it is set here.
            dept.entId = company.entId;
            self->_addChildUsersAndDepts(1, company.entId, 0, {dept}, {});
        }
        self->m_window->GetRcaOrgTreeView()->NotifyItemCount();
        self->m_window->GetRcaOrgTreeView()->RefreshLayout();
    });
}

void COrgSelectUserController::_rcaOrgItemDeptExpand(const QModelIndex& index, bool bExpanded)
{
    Q_UNUSED(bExpanded)
    if (!m_window || !index.isValid()) {
        return;
    }
    // The node's data is copied, so the answer works with the ids as they were when the row was
    // clicked.
    const DeptNodeInfo node = m_window->GetRcaOrgTreeView()->NodeFromIndex(index)->GetDeptNodeInfo();
    const int32_t entId = node.entId;
    const int32_t deptId = node.deptId;
    const QPersistentModelIndex row(index);
    auto self = shared_from_this();
    // Made-up negative ids mean nothing to the backend, so both a company (-16) and its Unsorted
    // row (-1) ask for department 0, while a real department 7 asks for 7.
    m_backend->ExpandRcaDept(entId, deptId >= 0 ? deptId : 0,
                             [self, row, entId, deptId](CDeptInfoList depts, CUserInfoList users) {
                                 // The answer may come after the window has closed or the row has
                                 // gone, and is then dropped.
                                 if (!self->m_window || !row.isValid()) {
                                     return;
                                 }
                                 // Unlike in the first tree, an empty answer still flips the
                                 // arrow, keeping it in step with the view, which has already
                                 // turned the row.
                                 if (depts.empty() && users.empty()) {
                                     self->_applyExpanded(1, row);
                                     return;
                                 }
                                 // The Unsorted row repeats the company's request and keeps only
                                 // the users; the departments already stand beside it.
                                 if (deptId == -1) {
                                     depts.clear();
                                 } else if (deptId < -1 && !users.empty()) {
                                     // Users directly under a company are not shown there. They
                                     // are dropped in favour of one Unsorted row, which fetches
                                     // them again when opened. With 2 departments and 5 loose
                                     // users the company gets 3 rows.
                                     CDeptInfo unsorted(-1, tr("Unsorted"), INT_MAX, deptId);
                                     depts.append(unsorted);
                                     users.clear();
                                 }
                                 for (CDeptInfo& dept : depts) {
                                     // Each child takes the entId of the expanded row, as the
                                     // model looks up its parent with it.
                                     dept.entId = entId;
                                 }
                                 self->_addChildUsersAndDepts(1, entId, deptId, depts, users);
                                 self->_applyExpanded(1, row);
                             });
}

void COrgSelectUserController::_onSearchUserTextChanged(const QString& text)
{
    if (!m_window) {
        return;
    }
    // An emptied box clears the hits without a request. An answer still on its way is dropped when
    // it arrives, since its keyword no longer matches.
    if (text.isEmpty()) {
        m_window->ClearSearchRows();
        return;
    }
    auto self = shared_from_this();
    // Only this picker's own answer, and only while its keyword is still in the box.
    m_backend->SearchUserInUserSelector(text, [self, text](const SearchHotUserInfoList& hits) {
        if (self->m_window && self->m_window->GetSearchLineEdit()->text() != text) {
            return;
        }
        self->_handleSearchUserInUserSelector(hits);
    });
}

void COrgSelectUserController::_handleSearchUserInUserSelector(const SearchHotUserInfoList& hits)
{
    if (!m_window) {
        ZLOG_ERROR << "orgSelWnd is nullptr.";
        return;
    }
    m_window->ClearSearchRows();
    const std::vector<qint64> selected = m_window->GetSelectedUserGids();
    // The set is replaced by what the selected list holds now, so hits reflect checks made since
    // the window opened. Later tree loads read the same set and follow it too.
    m_selectedUserGids = std::set<qint64>(selected.begin(), selected.end());
    const int mode = m_backend->NameDisplayMode();
    for (const SearchHotUserInfo& hit : hits) {
        ParticipantItemInfo row;
        row.avatarPath = m_backend->AvatarPath(hit.gid);
        row.name = ClientUtils::FormatUserName(mode, hit.account, hit.chsName);
        row.userId = hit.gid;
        row.genderFlag = hit.gender != 0;
        row.interconnected = ClientUtils::IsConnectedEnterpriseGid(hit.gid);
        const bool fixed = m_fixedUserGids.count(hit.gid) > 0;
        const bool checked = fixed || m_selectedUserGids.count(hit.gid) > 0;
        // A fixed user appears as Checked here, not as Fixed, and is told apart only by the false
        // in the last argument.
        m_window->AddSearchRow(row, checked ? PickState::Checked : PickState::Unchecked, !fixed);
    }
}

void COrgSelectUserController::_onSearchForwardSessTextChanged(const QString& text)
{
    const QString reqId = ClientUtils::CreateUuid();
    // The id is recorded before the request goes out, so it is already known when an answer can
    // arrive.
    m_forwardSearchRequests.insert(reqId);
    m_backend->SearchUserAndSessAndEntApp2(reqId, text);
}

// OK stays off while m_deptFetches is not 0. An empty list blocks it only when creating a session;
// callback and forward modes may finish with nobody chosen.
void COrgSelectUserController::_updateOkEnabled()
{
    if (!m_window) {
        return;
    }
    bool enabled = m_deptFetches == 0;
    // A group of nobody is not a session worth asking the server for.
    if (m_mode == CreateSessMode && m_window->GetSelectedModel()->rowCount() == 0) {
        enabled = false;
    }
    m_window->SetOkBtnEnabled(enabled);
}

// Reads the selection once and hands it on according to the mode. A break leads on to closing the
// window, while a return leaves it open.
void COrgSelectUserController::_onUiOkBtnClicked()
{
    if (!m_window) {
        return;
    }
    const std::vector<qint64> gids = m_window->GetSelectedUserGids();
    const bool global = ClientUtils::HasConnectedEnterpriseGid(gids);
    switch (m_mode) {
    case CallbackMode:
        if (m_callbackKind == 0) {
            if (!m_usersDone) {
                return;
            }
            m_usersDone(gids, global);
        } else if (m_callbackKind == 1 && m_usersAndDeptsDone) {
            m_usersAndDeptsDone(gids, m_window->GetSelectedDeptIds(), global);
        }
        break;
    case CreateSessMode:
        // Guards against an empty selection again, independent of the button's state, and keeps
        // the window open.
        if (gids.empty()) {
            return;
        }
        // One person makes a single session with the current user. With two or more, a single
        // connected-enterprise gid among them is enough to send the whole group down the Rca
        // route.
        if (gids.size() == 1) {
            m_backend->PrepareCreateSingleSess(ClientUtils::CreateUuid(), m_backend->MyGid(), gids.front());
        } else {
            ZLOG_INFO << "begin CreateMultipleSess...";
            if (global) {
                m_backend->CreateRcaMultipleSess(ClientUtils::CreateUuid(), QString(), false, gids, true, false);
            } else {
                m_backend->CreateMultipleSess(QString(), QString(), false, gids, true, false);
            }
        }
        break;
    case ForwardMode:
        ZLOG_INFO << "begin CreateMultipleSess and forward";
        if (m_usersDone) {
            // Forwarding passes false for the second argument, whatever the selection contains.
            m_usersDone(gids, false);
        }
        break;
    default:
        break;
    }
    // The window is closed after the callback has run, and _closeWindow() tests it again because
    // the callback may have destroyed it.
    _closeWindow();
}

void COrgSelectUserController::_closeWindow()
{
    if (m_window) {
        m_window->accept();
    }
}

void COrgSelectUserController::_onUiCloseBtnClicked()
{
    if (m_window) {
        m_window->close();
    }
    // Emitted even when the window is already gone, so a listener hears of the cancel in either
    // case.
    emit onShowForwardSelectWndIfNeed();
}

// May be null once the window has been destroyed, so the result has to be tested before use.
COrgSelectWnd* COrgSelectUserController::Window() const
{
    return m_window.data();
}
