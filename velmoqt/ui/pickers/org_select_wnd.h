#pragma once

// The pickers folder (ui/pickers/): the member, forward and announcement-editor pickers:
// their tree, window, controllers and backend.

// The picker window shared by the member, forward and announcement-editor pickers: the
// organisation trees (own and interconnected), the search results and the recent sessions on the
// left, what is selected on the right. It holds no rules of what may be picked: it keeps the check
// marks of its trees consistent with each other and with the selected list and reports what the
// user does. Main thread.

#include "custom_dialog.h"
#include "org_select_tree.h"
#include "ui/chat/widgets/participant_list.h"

#include <QModelIndex>

#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class CButtonType1;
class CButtonType2;
class CMainSearchLineEdit;
class CMainSearchListView;
class COrgTreeView;
class CUnderLineButton;
class QButtonGroup;
class QLabel;
class QStackedWidget;
class QToolButton;
class QHBoxLayout;

class COrgSelectWnd final : public CCustomDialog {
    Q_OBJECT

public:
    enum WndType : int { Members = 0, Forward = 2, AllowMembers = 4 };
    enum Page : int {
        DefaultSearchPage = 0,
        OrgPage = 1,
        SearchPage = 2,
        ForwardPage = 3,
        ForwardSearchPage = 4,
        RcaOrgPage = 5,
    };

    explicit COrgSelectWnd(QWidget* parent = nullptr);
    ~COrgSelectWnd() override;

    void SetWndType(int type);
    // Runs the window modally as a dialog of that one, centred over it once shown (none: where it is).
    int ExecOver(QWidget* over);
    [[nodiscard]] int WndType() const { return m_wndType; }
    [[nodiscard]] COrgUserSelectTreeView* GetOrgTreeView() const { return m_orgTree; }
    [[nodiscard]] COrgUserSelectTreeView* GetRcaOrgTreeView() const { return m_rcaTree; }
    [[nodiscard]] CParticipantListView* GetSearchListView() const { return m_searchList; }
    [[nodiscard]] CParticipantListView* GetSelectedListView() const { return m_selectedList; }
    [[nodiscard]] CParticipantItemModel* GetSelectedModel() const { return m_selectedModel; }
    [[nodiscard]] CParticipantItemModel* GetSearchModel() const { return m_searchModel; }
    [[nodiscard]] CMainSearchLineEdit* GetSearchLineEdit() const { return m_lineEdit; }
    [[nodiscard]] COrgTreeView* GetForwardSessTreeView() const { return m_forwardTree; }
    [[nodiscard]] CMainSearchListView* GetForwardSessSearchListView() const { return m_forwardSearchList; }
    [[nodiscard]] int CurrentPage() const;
    [[nodiscard]] QString SelectTipText() const;
    void SetInterConnectionEnabled(bool enabled);
    void SetOkBtnEnabled(bool enabled);
    [[nodiscard]] bool IsOkBtnEnabled() const;

    void AddDeptNode(int tab, int32_t entId, int32_t parentDeptId, const CDeptInfo& info);
    void AddUserNode(int tab, int32_t entId, int32_t deptId, const CUserInfo& user);
    [[nodiscard]] bool HasDeptNode(int32_t entId, int32_t deptId) const;
    [[nodiscard]] int GetDeptCheckState(int32_t entId, int32_t deptId) const;
    // -1 when the user has no row under that department.
    [[nodiscard]] int GetUserCheckState(int32_t deptId, qint64 gid) const;
    void SetDeptCheckState(int32_t entId, int32_t deptId, int state);
    void SetUserCheckState(int32_t deptId, qint64 gid, int state);
    // The same for many users of one department, with one refresh of the tree.
    void SetUsersCheckState(int32_t deptId, const std::vector<qint64>& gids, int state);
    void SetDeptSubtreeCheckState(int32_t entId, int32_t deptId, int state);
    void UpdateDeptCheckState(int32_t entId, int32_t deptId, int state);
    void ApplyDeptCheckState(int32_t entId, int32_t deptId, int state);
    // The departments under which the user has been added, in order of addition.
    [[nodiscard]] std::vector<int32_t> UserDepts(qint64 gid) const;

    [[nodiscard]] std::vector<qint64> GetSelectedUserGids() const;
    [[nodiscard]] std::vector<int32_t> GetSelectedDeptIds() const;
    [[nodiscard]] bool HasSelectedUser(qint64 gid) const;
    void AddSelectedRow(const ParticipantItemInfo& info);
    void RemoveSelectedUser(qint64 gid);
    // Every selected row of these users, in one pass.
    void RemoveSelectedUsers(const std::set<qint64>& gids);
    void RemoveSelectedDept(int32_t deptId);
    // A search row: checked 2 or 0, changeable or not.
    void AddSearchRow(const ParticipantItemInfo& info, int checkState, bool changeable);
    void ClearSearchRows();
    // What a click on the selected row's remove mark does.
    void RemoveSelectedRow(const QModelIndex& index);

signals:
    void onSearchUserTextChanged(QString text);
    void onUiOkBtnClicked();
    void onUiCancelBtnClicked();
    void onUiCreateSessBtnClick();
    void onRemoveSelectedItem(QModelIndex index);
    void onUIInitWnd();
    void onUIUserNodeClick(int32_t tabType, int32_t parentDeptId, qint64 gid, int32_t uiVisibleType);
    // own: a department taken off the picked list leaves the trees' marks as they are
    void onUIDeptNodeClick(int32_t tabType, int32_t deptId, int32_t uiVisibleType);
    void onUiRemoveForwardSessItem(QString sessId);
    void onUiRemoveForwardSessItem(qint64 gid);
    void onUiInitRcaOrg();

public slots:
    void _onSearchSelUserTextChanged(const QString& text);
    void _onUserSelChanged(const QModelIndex& index);
    void _onRemoveSelectOrgUserItem(const QModelIndex& index);
    void _onInterConnectionBtnClick();
    void _onContactsBtnClick();

private:
    void _buildForm();
    void _setupTabs();
    [[nodiscard]] TreeNode* _deptNode(int32_t entId, int32_t deptId) const;
    [[nodiscard]] TreeNode* _userNode(int32_t deptId, qint64 gid) const;
    [[nodiscard]] COrgUserSelectTreeView* _treeOf(const TreeNode* node) const;
    void _setNodeState(TreeNode* node, int state);
    // The selected rows' users, kept in step with the selected model whoever changes it.
    void _trackSelectedRows();
    void _countSelectedRows(int first, int last, int delta);

    int m_wndType = Members;
    std::map<std::pair<int32_t, int32_t>, TreeNode*> m_deptNodes;
    std::map<std::pair<int32_t, qint64>, TreeNode*> m_userNodes;
    std::map<qint64, std::vector<int32_t>> m_userDepts;
    CParticipantItemModel* m_searchModel = nullptr;
    CParticipantItemModel* m_selectedModel = nullptr;
    mutable std::unordered_map<qint64, int> m_selectedUserRows; // gid -> number of selected rows
    mutable bool m_selectedUsersStale = false;
    OrgUserSelectedDelegate* m_selectedDelegate = nullptr;
    QButtonGroup* m_tabGroup = nullptr;
    COrgUserSelectTreeView* m_orgTree = nullptr;
    COrgUserSelectTreeView* m_rcaTree = nullptr;
    bool m_rcaRequested = false;
    COrgTreeView* m_forwardTree = nullptr;

    QWidget* m_topWidget = nullptr;
    CUnderLineButton* m_contactsBtn = nullptr;
    CUnderLineButton* m_interConnectionBtn = nullptr;
    CUnderLineButton* m_smsContactsBtn = nullptr;
    QHBoxLayout* m_searchLineLayout = nullptr;
    CMainSearchLineEdit* m_lineEdit = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_selectTipLabel = nullptr;
    CParticipantListView* m_selectedList = nullptr;
    CParticipantListView* m_searchList = nullptr;
    QWidget* m_createSessionWidget = nullptr;
    QToolButton* m_createSessionBtn = nullptr;
    CMainSearchListView* m_forwardSearchList = nullptr;
    CButtonType1* m_okBtn = nullptr;
    CButtonType2* m_cancelBtn = nullptr;
};
