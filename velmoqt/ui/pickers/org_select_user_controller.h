#pragma once

// One member-picking dialog: fills the picker window's trees on demand, runs the user search, keeps
// the check marks and the selected list consistent (fixed members, pre-selected members and
// departments, departments standing for their users), and on OK creates a session or hands the
// choice to the caller's callback. Made per use as a shared object; every request it sends holds
// it alive until its answer. Main thread.

#include "picker_backend.h"

#include "ui/chat/widgets/participant_list.h"

#include <QModelIndex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class COrgSelectWnd;

class COrgSelectUserController final : public QObject,
                                       public std::enable_shared_from_this<COrgSelectUserController> {
    Q_OBJECT

public:
    enum Mode : int32_t { CallbackMode = 0, CreateSessMode = 1, ForwardMode = 3 };
    using UsersDone = std::function<void(const std::vector<qint64>& gids, bool hasInterconnected)>;
    using UsersAndDeptsDone =
        std::function<void(const std::vector<qint64>& gids, const std::vector<int32_t>& deptIds, bool hasInterconnected)>;

    // The text and the value are kept for the callers' sake and not used.
    explicit COrgSelectUserController(const QString& text = QString(), int32_t value = 0, QObject* parent = nullptr);
    ~COrgSelectUserController() override;

    void SetSelectDoneCallback(UsersDone done);
    // own: each caller that opens the picker sets the answer it waits for
    void SetUserAndDeptSelectDoneCallback(UsersAndDeptsDone done);
    // own: each caller that opens the picker sets the answer it waits for
    void SetForwardSelectDoneCallback(UsersDone done);
    void SetRcaForbidden(bool forbidden);
    void SetFixedUserGids(const std::set<qint64>& gids) { m_fixedUserGids = gids; }
    void SetSelectedUserGids(const std::set<qint64>& gids) { m_selectedUserGids = gids; }
    void SetFixedDeptIds(const std::set<int32_t>& ids) { m_fixedDeptIds = ids; }
    void SetSelectedDeptIds(const std::set<int32_t>& ids) { m_selectedDeptIds = ids; }
    // Loads the top level and the pre-selected rows, then runs the window modally.
    int ShowSelectWnd();

    [[nodiscard]] COrgSelectWnd* Window() const;
    [[nodiscard]] int32_t GetMode() const { return m_mode; }

signals:
    // Cancel closed the window.
    void onShowForwardSelectWndIfNeed();

public slots:
    void _onSearchUserTextChanged(const QString& text);
    void _onSearchForwardSessTextChanged(const QString& text);
    void _onUiOkBtnClicked();
    void _onUiCloseBtnClicked();
    void _onUIInitWnd();
    void _onUiInitRcaOrg();
    void _onGetChildUserAndDeptsDone(const QString& reqId, int32_t deptId, const CDeptInfoList& deptInfoList,
                                     const CUserInfoList& userInfoList, const QPersistentModelIndex& index);
    void _onUIDeptSelIconClick(int32_t entId, int32_t deptId, int32_t uiVisibleType);
    void _defaultOrgItemDeptExpand(const QModelIndex& index, bool bExpanded);
    void _rcaOrgItemDeptExpand(const QModelIndex& index, bool bExpanded);
    void _onUserNodeClick(const QModelIndex& index, bool bChecked);
    void _onSearchListUserNodeClick(int32_t tabType, int32_t parentDeptId, qint64 gid, int32_t uiVisibleType);
    void _onGetUserInAllDeptListDone(const QString& reqId, const std::vector<int32_t>& deptIdList);

private:
    struct UserDeptRequest {
        int32_t state = 0;
        qint64 gid = 0;
        int32_t deptId = 0;
    };

    void _requestChildUserAndDepts(int32_t deptId, const QModelIndex& index);
    void _loadSelectedUsers();
    void _addUsersToSelected(const CUserInfoList& users);
    void _addDeptsToSelected(const CDeptInfoList& depts);
    void _addChildUsersAndDepts(int tab, int32_t entId, int32_t parentDeptId, const CDeptInfoList& depts,
                                const CUserInfoList& users);
    void _getRcaOrgEntNode();
    void _handleSearchUserInUserSelector(const SearchHotUserInfoList& hits);
    void _applyExpanded(int tab, const QModelIndex& index);
    void _updateOkEnabled();
    void _closeWindow();

    // The selection rules (org_select_user_rules.cpp).
    void _updateSelectedUsers(int32_t deptId, const CUserInfoList& users, bool checked);
    void _requestUsersInAllDepts(int32_t deptId, int32_t state, const CUserInfoList& users);
    void _setUserStateInDept(int32_t deptId, qint64 gid, int32_t state);
    void _setUsersStateInDept(int32_t deptId, const std::vector<qint64>& gids, int32_t state);
    void _handleUserInAllDept(qint64 gid, int32_t state);
    void _selectDept(int32_t deptId, int32_t state);
    void _revertDept(int32_t entId, int32_t deptId, int32_t state);
    [[nodiscard]] ParticipantItemInfo _userRow(const CUserInfo& user) const;

    int32_t m_callbackKind = 0;
    int32_t m_mode = CreateSessMode;
    UsersDone m_usersDone;
    UsersAndDeptsDone m_usersAndDeptsDone;
    std::map<QString, QPersistentModelIndex> m_pendingChildRequests;
    std::set<qint64> m_fixedUserGids;
    std::set<qint64> m_selectedUserGids;
    std::set<int32_t> m_selectedDeptIds;
    std::set<int32_t> m_fixedDeptIds;
    std::map<QString, UserDeptRequest> m_userDeptRequests;
    std::set<QString> m_forwardSearchRequests;
    // Department checks asked and not answered yet, by department and state.
    std::set<std::pair<int32_t, int32_t>> m_deptChecks;
    // Departments whose users are being fetched: OK waits for them.
    int m_deptFetches = 0;
    QPointer<COrgSelectWnd> m_window;
    std::shared_ptr<IPickerBackend> m_backend;
    bool m_rcaForbidden = false;
};
