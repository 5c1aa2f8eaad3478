// The member picker's reactions to checking and unchecking: department boxes, user rows and search
// hits keep the selected list, every loaded row of the same user and the departments above
// consistent. With users callbacks a department stands for its users; with users-and-departments
// callbacks it is itself a selected item.

#include "org_select_user_controller.h"

#include "org_select_wnd.h"

#include "client_utils/session_id.h"

#include "core/log_message.h"

#include "custom_message_box.h"

#include <algorithm>

// Toggles a department box. The marks change at once, before the backend answers, and the selected
// list follows. uiVisibleType is the mark before the click: Checked turns into Unchecked, anything
// else into Checked. The old mark travels with the request so that _revertDept can put it back if
// the fetch fails. The controller must already be owned by a shared_ptr, since shared_from_this is
// used.
void COrgSelectUserController::_onUIDeptSelIconClick(int32_t entId, int32_t deptId, int32_t uiVisibleType)
{
    if (!m_window) {
        return;
    }
    // Raised once per click and lowered once by whichever method ends it: _selectDept, _revertDept
    // or _requestUsersInAllDepts. A new way out of this method has to lower it too, or the count
    // stays above zero.
    ++m_deptFetches;
    _updateOkEnabled();
    const int32_t before = uiVisibleType;
    const int32_t state = before == PickState::Checked ? PickState::Unchecked : PickState::Checked;
    m_window->SetDeptSubtreeCheckState(entId, deptId, state);
    m_window->ApplyDeptCheckState(entId, deptId, state);
    if (m_callbackKind == 1) {
        _selectDept(deptId, state);
        return;
    }
    auto self = shared_from_this();
    m_backend->GetDeptAllUserInfoList(deptId, [self, entId, deptId, before, state](bool ok, const CUserInfoList& users) {
        if (!ok) {
            self->_revertDept(entId, deptId, before);
            return;
        }
        self->_requestUsersInAllDepts(deptId, state, users);
        self->_updateSelectedUsers(deptId, users, state == PickState::Checked);
    });
}

void COrgSelectUserController::_revertDept(int32_t entId, int32_t deptId, int32_t state)
{
    // Settled before the window check, so the count is right even when the window is already gone.
    m_deptFetches = std::max(0, m_deptFetches - 1);
    _updateOkEnabled();
    if (!m_window) {
        return;
    }
    // The box itself is set separately because ApplyDeptCheckState changes nothing for a
    // department with no department above it. The marks are all restored before the warning
    // appears.
    m_window->SetDeptCheckState(entId, deptId, state);
    m_window->SetDeptSubtreeCheckState(entId, deptId, state);
    m_window->ApplyDeptCheckState(entId, deptId, state);
    const QPointer<COrgSelectWnd> window = m_window;
    CCustomMessageBox::showWarning(window, tr("Tip"),
                                   tr("The members of this department could not be loaded. Please try again."),
                                   QMessageBox::Ok, QMessageBox::NoButton);
}

// Brings the selected list in line with a department's users after its box changed. Fixed members
// are passed over in both directions: they are neither added nor removed.
void COrgSelectUserController::_updateSelectedUsers(int32_t deptId, const CUserInfoList& users, bool checked)
{
    Q_UNUSED(deptId)
    if (!m_window) {
        return;
    }
    if (checked) {
        std::vector<qint64> present = m_window->GetSelectedUserGids();
        std::set<qint64> selected(present.begin(), present.end());
        for (const CUserInfo& user : users) {
            // The insert also guards against duplicates within users. With 7 already listed, 9
            // fixed and users 7, 8, 8, 9, only one row for 8 is added.
            if (m_fixedUserGids.count(user.gid) == 0 && selected.insert(user.gid).second) {
                m_window->AddSelectedRow(_userRow(user));
            }
        }
        return;
    }
    std::set<qint64> leaving;
    for (const CUserInfo& user : users) {
        if (m_fixedUserGids.count(user.gid) == 0) {
            leaving.insert(user.gid);
        }
    }
    m_window->RemoveSelectedUsers(leaving);
}

// Ends the department fetch, then carries the new state to the other departments its users belong
// to. The count is lowered first, because the early returns below must not leave it raised.
void COrgSelectUserController::_requestUsersInAllDepts(int32_t deptId, int32_t state, const CUserInfoList& users)
{
    Q_UNUSED(deptId)
    m_deptFetches = std::max(0, m_deptFetches - 1);
    _updateOkEnabled();
    if (state != PickState::Checked && state != PickState::Unchecked) {
        return;
    }
    std::vector<qint64> gids;
    for (const CUserInfo& user : users) {
        if (m_fixedUserGids.count(user.gid) == 0) {
            gids.push_back(user.gid);
        }
    }
    if (gids.empty()) {
        return;
    }
    // One look-up for all the users' departments, then one pass per department.
    auto self = shared_from_this();
    m_backend->GetUsersInAllDeptList(gids, [self, state](const std::map<qint64, std::vector<int32_t>>& deptIds) {
        // Turned round from user to departments into department to users, so that 7:{1,2} and
        // 8:{2} become 1:{7} and 2:{7,8}. Department 2 is then handled in one call instead of two.
        std::map<int32_t, std::vector<qint64>> byDept;
        for (const auto& [gid, depts] : deptIds) {
            for (const int32_t dept : depts) {
                byDept[dept].push_back(gid);
            }
        }
        for (const auto& [dept, deptGids] : byDept) {
            self->_setUsersStateInDept(dept, deptGids, state);
        }
    });
}

void COrgSelectUserController::_onGetUserInAllDeptListDone(const QString& reqId, const std::vector<int32_t>& deptIdList)
{
    const auto found = m_userDeptRequests.find(reqId);
    if (found == m_userDeptRequests.end()) {
        return;
    }
    // Copied, because erasing the entry would leave a reference dangling. An id that is not in the
    // map is ignored above, so an answer is applied at most once.
    const UserDeptRequest request = found->second;
    m_userDeptRequests.erase(found);
    for (const int32_t dept : deptIdList) {
        _setUserStateInDept(dept, request.gid, request.state);
    }
}

void COrgSelectUserController::_setUserStateInDept(int32_t deptId, qint64 gid, int32_t state)
{
    _setUsersStateInDept(deptId, {gid}, state);
}

// Marks the users' rows in one department, then works out whether the department's own mark has to
// follow. A department that has no node in the tree is skipped.
void COrgSelectUserController::_setUsersStateInDept(int32_t deptId, const std::vector<qint64>& gids, int32_t state)
{
    if (!m_window || !m_window->HasDeptNode(0, deptId)) {
        return;
    }
    m_window->SetUsersCheckState(deptId, gids, state);
    // The department's mark is already what this change could make it.
    if (m_window->GetDeptCheckState(0, deptId) == state) {
        return;
    }
    // One question per department and state at a time: its answer is weighed against the list as
    // it stands when the answer arrives, which includes every change made while it was asked.
    if (!m_deptChecks.insert({deptId, state}).second) {
        return;
    }
    auto self = shared_from_this();
    m_backend->GetDeptAllUserGids(deptId, [self, deptId, state](bool ok, const std::set<qint64>& deptGids) {
        // Erased before anything can return, so that a failed answer does not block later
        // questions about this department and state.
        self->m_deptChecks.erase({deptId, state});
        if (!ok || !self->m_window) {
            return;
        }
        const int current = self->m_window->GetDeptCheckState(0, deptId);
        if (state == PickState::Checked) {
            const std::vector<qint64> listed = self->m_window->GetSelectedUserGids();
            // A member counts as covered when listed, pre-selected or fixed. For a department of
            // 5, 6 and 7 with 5 listed, 6 pre-selected and 7 fixed, the box becomes Checked. The
            // sets also give std::includes the sorted ranges it needs.
            std::set<qint64> covered(listed.begin(), listed.end());
            covered.insert(self->m_selectedUserGids.begin(), self->m_selectedUserGids.end());
            covered.insert(self->m_fixedUserGids.begin(), self->m_fixedUserGids.end());
            const bool all = std::includes(covered.begin(), covered.end(), deptGids.begin(), deptGids.end());
            if (all && current != PickState::Checked) {
                self->m_window->UpdateDeptCheckState(0, deptId, PickState::Checked);
            }
        } else if (state == PickState::Unchecked && current != PickState::Unchecked) {
            // Unchecking does not look at the members returned: one user leaving is enough to
            // clear the box.
            self->m_window->UpdateDeptCheckState(0, deptId, PickState::Unchecked);
        }
    });
}

// Applies a single user's change along each of the user's department paths, whether or not the
// user's own row has been loaded.
void COrgSelectUserController::_handleUserInAllDept(qint64 gid, int32_t state)
{
    auto self = shared_from_this();
    m_backend->GetUserFullDeptIdList(gid, [self, gid, state](const IPickerBackend::DeptPaths& paths) {
        if (!self->m_window) {
            ZLOG_ERROR << " m_orgSelWnd == nullptr";
            return;
        }
        for (const std::list<int32_t>& path : paths) {
            // Searched from the end for the last department on the path that has a node. With path
            // 1, 4, 9 and only 1 and 4 loaded, 4 gets the state, so its mark can follow a user
            // further down.
            for (auto it = path.rbegin(); it != path.rend(); ++it) {
                if (self->m_window->HasDeptNode(0, *it)) {
                    self->_setUserStateInDept(*it, gid, state);
                    break;
                }
            }
        }
    });
}

void COrgSelectUserController::_onUserNodeClick(const QModelIndex& index, bool bChecked)
{
    if (!m_window || !index.isValid()) {
        return;
    }
    // sender() is no tree when the slot is called directly; the index is then taken to belong to
    // the organisation tree.
    const auto* tree = qobject_cast<const COrgUserSelectTreeView*>(sender());
    if (tree == nullptr) {
        tree = m_window->GetOrgTreeView();
    }
    const UserNodeInfo node = tree->NodeFromIndex(index)->GetUserNodeInfo();
    const qint64 gid = node.Gid();
    if (m_callbackKind == 0) {
        _handleUserInAllDept(gid, bChecked ? PickState::Checked : PickState::Unchecked);
    }
    if (bChecked) {
        // A user can have rows in several departments, so checking a second one must not list the
        // user twice.
        if (!m_window->HasSelectedUser(gid)) {
            ParticipantItemInfo row;
            row.userId = gid;
            row.avatarPath = m_backend->AvatarPath(gid);
            row.name = node.displayName;
            row.interconnected = node.interconnected;
            m_window->AddSelectedRow(row);
        }
    } else {
        m_window->RemoveSelectedUser(gid);
    }
}

// Updates marks only and leaves the selected list alone. Here uiVisibleType is the new state,
// unlike in _onUIDeptSelIconClick, where it is the old one.
void COrgSelectUserController::_onSearchListUserNodeClick(int32_t tabType, int32_t parentDeptId, qint64 gid,
                                                          int32_t uiVisibleType)
{
    Q_UNUSED(tabType)
    Q_UNUSED(parentDeptId)
    if (m_window && m_callbackKind == 0) {
        _handleUserInAllDept(gid, uiVisibleType);
    }
}

// Makes the department itself a selected item, or removes it. The count is lowered straight away,
// so OK does not wait for the requests below. On checking, rows the department now stands for are
// taken out of the list.
void COrgSelectUserController::_selectDept(int32_t deptId, int32_t state)
{
    m_deptFetches = std::max(0, m_deptFetches - 1);
    _updateOkEnabled();
    if (!m_window) {
        return;
    }
    if (state != PickState::Checked) {
        m_window->RemoveSelectedDept(deptId);
        return;
    }
    auto self = shared_from_this();
    m_backend->GetDeptInfoList({deptId}, [self, deptId](bool ok, const CDeptInfoList& depts) {
        if (!ok || !self->m_window) {
            return;
        }
        // Read before the new row is added, so the size test below asks whether any department was
        // listed earlier. If none was, there is no child row to remove and the request is saved.
        const std::vector<int32_t> listed = self->m_window->GetSelectedDeptIds();
        if (std::find(listed.begin(), listed.end(), deptId) == listed.end()) {
            self->_addDeptsToSelected(depts);
        }
        if (listed.size() > 0) {
            self->m_backend->GetChildDeptInfoList(deptId, [self](const CDeptInfoList& children) {
                if (!self->m_window) {
                    return;
                }
                for (const CDeptInfo& child : children) {
                    self->m_window->RemoveSelectedDept(child.deptId);
                }
            });
        }
        const std::vector<qint64> users = self->m_window->GetSelectedUserGids();
        if (!users.empty()) {
            self->m_backend->GetUsersFullDeptIdList(
                users, [self, deptId](const std::map<qint64, IPickerBackend::DeptPaths>& paths) {
                    if (!self->m_window) {
                        return;
                    }
                    // One path through the department is enough. A user with paths 1, 4, 9 and 1,
                    // 2 loses the row when department 4 is checked.
                    std::set<qint64> below;
                    for (const auto& [gid, userPaths] : paths) {
                        for (const std::list<int32_t>& path : userPaths) {
                            if (std::find(path.begin(), path.end(), deptId) != path.end()) {
                                below.insert(gid);
                                break;
                            }
                        }
                    }
                    self->m_window->RemoveSelectedUsers(below);
                });
        }
    });
}
