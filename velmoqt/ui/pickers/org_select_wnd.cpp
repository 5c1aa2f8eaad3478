/*
 * Builds the member picker's dialog and keeps its three views in step: the lazily filled trees,
 * the search hits and the selected list. Nodes are looked up through maps keyed by enterprise and
 * department or by department and user, which both trees share, so a parent department has to be
 * added before its children. Check marks spread down through loaded rows and up to the departments
 * above. Clicks on search hits and on a row's remove button change the rows here and are signalled
 * to the outside, which supplies the data and decides what else follows.
 */
#include "org_select_wnd.h"
#include "ui/shared/scroll_bars.h"

#include "ui/contacts/org_tree_view.h"
#include "ui/contacts/search/main_search_line_edit.h"
#include "ui/contacts/search/main_search_list_view.h"
#include "ui/shared/styled_buttons.h"
#include "ui/main_window/tab_buttons.h"

#include "client_utils/gui/widget_helpers.h"
#include "client_utils/protected_fields.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Creates the layout as the owner's top-level layout, so the owner must not have one yet. A margin
// of -1 leaves that side to the style's default.
template <typename Layout>
Layout* MakeLayout(QWidget* owner, const char* name, int left, int top, int right, int bottom, int spacing = 0)
{
    auto* layout = new Layout(owner);
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(spacing);
    layout->setContentsMargins(left, top, right, bottom);
    return layout;
}

// Style sheets address widgets by object name, as in #lineEdit, so renaming one here can silently
// drop its styling. The widget is returned so that it can be created and named in one expression.
QWidget* Named(QWidget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Takes up spare width and so pushes its neighbours apart. The layout it is added to owns it.
QSpacerItem* Spacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// The item must not be null. A row that carries no participant data yields a default-constructed
// value.
ParticipantItemInfo InfoOf(const QStandardItem* item)
{
    return item->data(kParticipantInfoRole).value<ParticipantItemInfo>();
}

} // namespace

// Stands outside the unnamed namespace because Q_INIT_RESOURCE cannot be used inside one.
static void InitPickerResources()
{
    Q_INIT_RESOURCE(picker);
}

// The order matters: the resources are registered before the style sheets refer to them, and the
// form is built before the tabs, models and connections, which all use its widgets.
COrgSelectWnd::COrgSelectWnd(QWidget* parent) : CCustomDialog(parent)
{
    InitPickerResources();
    _buildForm();
    _setupTabs();
    setIconVisible(false);
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/orgselectwnd.qss"), clientWidget());
    setWindowTitle(tr("Please select a member"));

    m_searchList->setItemDelegate(new OrgUserSearchDelegate(m_searchList));
    m_searchModel = new CParticipantItemModel(m_searchList);
    m_searchList->SetModel(m_searchModel);
    m_searchList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_selectedDelegate = new OrgUserSelectedDelegate(m_selectedList);
    m_selectedList->SetDelegate(m_selectedDelegate);
    m_selectedModel = new CParticipantItemModel(m_selectedList);
    m_selectedList->SetModel(m_selectedModel);
    // Connected while the model is still empty, so no row can enter the list uncounted.
    _trackSelectedRows();
    m_forwardTree->verticalScrollBar()->setStyleSheet(ThinScrollBarStyle(6));

    connect(m_lineEdit, &QLineEdit::textChanged, this, &COrgSelectWnd::_onSearchSelUserTextChanged);
    connect(m_searchList, &QAbstractItemView::clicked, this, &COrgSelectWnd::_onUserSelChanged);
    connect(m_okBtn, &QPushButton::clicked, this, &COrgSelectWnd::onUiOkBtnClicked);
    connect(m_cancelBtn, &QPushButton::clicked, this, &COrgSelectWnd::onUiCancelBtnClicked);
    connect(m_createSessionBtn, &QToolButton::clicked, this, &COrgSelectWnd::onUiCreateSessBtnClick);
    connect(m_selectedDelegate, &OrgUserSelectedDelegate::removeSelectedItem, this,
            &COrgSelectWnd::_onRemoveSelectOrgUserItem);
    connect(m_interConnectionBtn, &QPushButton::clicked, this, &COrgSelectWnd::_onInterConnectionBtnClick);
    connect(m_contactsBtn, &QPushButton::clicked, this, &COrgSelectWnd::_onContactsBtnClick);
}

COrgSelectWnd::~COrgSelectWnd() = default;

void COrgSelectWnd::_buildForm()
{
    QWidget* content = clientWidget();
    // A name set earlier is kept, since style rules may already depend on it.
    if (content->objectName().isEmpty()) {
        content->setObjectName(QStringLiteral("COrgSelectWnd"));
    }
    content->resize(550, 480);
    content->setMinimumHeight(480);
    auto* outer = MakeLayout<QVBoxLayout>(content, "verticalLayout_6", 0, 1, 0, 0);

    auto* lineWidget = Named(new QWidget(content), "orgSelectLineWidget");
    // Limited to this object by its name; a bare border rule would also be inherited by the child
    // widgets.
    lineWidget->setStyleSheet(QStringLiteral("#orgSelectLineWidget {\n\tborder-top:1px solid #e8e8e8;\n}"));
    outer->addWidget(lineWidget);
    auto* columns = MakeLayout<QHBoxLayout>(lineWidget, "horizontalLayout_5", 0, 1, 0, 0);

    // Left: tabs, search box, pages.
    auto* left = Named(new QWidget(lineWidget), "searchAndSelWidget");
    // Two fixed columns of 275 fill the content width of 550; changing one means changing the
    // other or the width.
    left->setFixedWidth(275);
    columns->addWidget(left);
    auto* leftLayout = MakeLayout<QVBoxLayout>(left, "verticalLayout", 0, 0, 0, 0);
    m_topWidget = Named(new QWidget(left), "topWidget");
    auto* tabs = MakeLayout<QHBoxLayout>(m_topWidget, "horizontalLayout", 0, -1, 0, -1);
    m_contactsBtn = new CUnderLineButton(m_topWidget);
    m_interConnectionBtn = new CUnderLineButton(m_topWidget);
    m_smsContactsBtn = new CUnderLineButton(m_topWidget);
    Named(m_contactsBtn, "contactsBtn");
    Named(m_interConnectionBtn, "interConnectionBtn");
    Named(m_smsContactsBtn, "smsContactsBtn");
    tabs->addItem(Spacer());
    tabs->addWidget(m_contactsBtn);
    tabs->addItem(Spacer());
    tabs->addWidget(m_interConnectionBtn);
    tabs->addItem(Spacer());
    tabs->addWidget(m_smsContactsBtn);
    tabs->addItem(Spacer());
    leftLayout->addWidget(m_topWidget);

    // Created without a parent and adopted by addLayout below. It is kept in a member because
    // SetWndType changes its margins later.
    m_searchLineLayout = new QHBoxLayout();
    m_searchLineLayout->setObjectName(QStringLiteral("searchLineEditHLayout"));
    m_searchLineLayout->setSpacing(0);
    m_searchLineLayout->setContentsMargins(15, 5, 15, 5);
    m_lineEdit = new CMainSearchLineEdit(left);
    Named(m_lineEdit, "lineEdit");
    m_lineEdit->setFixedHeight(30);
    m_lineEdit->setStyleSheet(QStringLiteral("#lineEdit {\n\tborder:1px solid rgb(202, 214, 232);\n\tfont-size: 13px;\n}"));
    m_lineEdit->setClearButtonEnabled(false);
    m_lineEdit->setPlaceholderText(tr("Search"));
    m_searchLineLayout->addWidget(m_lineEdit);
    leftLayout->addLayout(m_searchLineLayout);

    // Pages are shown by index, and the index is the order of the addWidget calls below. A page
    // inserted in the middle would shift those after it away from their page constants.
    m_stack = new QStackedWidget(left);
    Named(m_stack, "stackedWidget");
    leftLayout->addWidget(m_stack);

    auto* defaultPage = Named(new QWidget(m_stack), "defaultSearchPage");
    defaultPage->setStyleSheet(QStringLiteral(
        "#defaultSearchPage {\n\timage: url(:/orgselectwnd/22000_041.png);\n\tbackground-color: rgb(245, 249, 253);\n}"));
    m_stack->addWidget(defaultPage);

    auto* orgPage = Named(new QWidget(m_stack), "orgUsrList");
    MakeLayout<QHBoxLayout>(orgPage, "horizontalLayout_6", 0, 0, 1, 0)->addWidget(m_orgTree = new COrgUserSelectTreeView(orgPage));
    Named(m_orgTree, "orgTreeView");
    m_orgTree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_stack->addWidget(orgPage);

    auto* searchPage = Named(new QWidget(m_stack), "searchUserList");
    m_searchList = new CParticipantListView(searchPage);
    Named(m_searchList, "orgSearchListview");
    m_searchList->setMouseTracking(true);
    m_searchList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MakeLayout<QVBoxLayout>(searchPage, "verticalLayout_2", 0, 0, 1, 0)->addWidget(m_searchList);
    m_stack->addWidget(searchPage);

    auto* forwardPage = Named(new QWidget(m_stack), "forwardMsgSessSelectPage");
    auto* forwardLayout = MakeLayout<QVBoxLayout>(forwardPage, "verticalLayout_8", 0, 0, 1, 0, 5);
    // Grouped in a widget of its own so that SetWndType can hide the button and its row together.
    m_createSessionWidget = Named(new QWidget(forwardPage), "createSessionWidget");
    auto* createLayout = MakeLayout<QHBoxLayout>(m_createSessionWidget, "horizontalLayout_7", 17, -1, 1, 1, 10);
    m_createSessionBtn = new QToolButton(m_createSessionWidget);
    Named(m_createSessionBtn, "createSessionBtn");
    m_createSessionBtn->setCursor(Qt::OpenHandCursor);
    m_createSessionBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_createSessionBtn->setText(tr("Create new chat session"));
    createLayout->addWidget(m_createSessionBtn);
    createLayout->addItem(Spacer());
    forwardLayout->addWidget(m_createSessionWidget);
    auto* treeLayout = new QVBoxLayout();
    treeLayout->setObjectName(QStringLiteral("verticalLayout_5"));
    treeLayout->setSpacing(0);
    treeLayout->setContentsMargins(0, -1, -1, -1);
    m_forwardTree = new COrgTreeView(forwardPage);
    Named(m_forwardTree, "forwardSessTreeView");
    m_forwardTree->setStyleSheet(QStringLiteral("#forwardListview {\n\tborder:none;\n\tbackground:transparent;\n}"));
    treeLayout->addWidget(m_forwardTree);
    forwardLayout->addLayout(treeLayout);
    m_stack->addWidget(forwardPage);

    auto* forwardSearchPage = Named(new QWidget(m_stack), "forwardSessSearchPage");
    m_forwardSearchList = new CMainSearchListView(forwardSearchPage);
    Named(m_forwardSearchList, "forwardSessSearchListView");
    MakeLayout<QVBoxLayout>(forwardSearchPage, "verticalLayout_7", 0, 0, 1, 0)->addWidget(m_forwardSearchList);
    m_stack->addWidget(forwardSearchPage);

    auto* rcaPage = Named(new QWidget(m_stack), "rcaOrgUsrList");
    m_rcaTree = new COrgUserSelectTreeView(rcaPage);
    Named(m_rcaTree, "rcaOrgTreeView");
    m_rcaTree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    MakeLayout<QHBoxLayout>(rcaPage, "horizontalLayout_rcaOrgUsrList", 0, 0, 1, 0)->addWidget(m_rcaTree);
    m_stack->addWidget(rcaPage);
    // The organisation tree is the starting page; SetWndType switches to the session page for the
    // types that need it.
    m_stack->setCurrentIndex(OrgPage);

    // Right: caption, selected list, buttons.
    auto* right = Named(new QWidget(lineWidget), "rightWidget");
    right->setFixedWidth(275);
    columns->addWidget(right);
    auto* rightLayout = MakeLayout<QVBoxLayout>(right, "verticalLayout_3", 0, 0, 0, 0);
    auto* captionLayout = new QHBoxLayout();
    captionLayout->setObjectName(QStringLiteral("horizontalLayout_4"));
    captionLayout->setContentsMargins(15, -1, -1, -1);
    m_selectTipLabel = new QLabel(tr("Selected members"), right);
    Named(m_selectTipLabel, "selectTipLabel");
    m_selectTipLabel->setFixedHeight(40);
    captionLayout->addWidget(m_selectTipLabel);
    rightLayout->addLayout(captionLayout);
    auto* selectedStack = new QStackedWidget(right);
    Named(selectedStack, "stackedWidget_2");
    auto* selectedPage = Named(new QWidget(selectedStack), "userSelectedWiget");
    m_selectedList = new CParticipantListView(selectedPage);
    Named(m_selectedList, "selectedList");
    m_selectedList->setMouseTracking(true);
    m_selectedList->setStyleSheet(QStringLiteral("#selectedList {\n\tbackground:#ffffff;\n}"));
    MakeLayout<QVBoxLayout>(selectedPage, "verticalLayout_4", 0, 0, 0, 0)->addWidget(m_selectedList);
    selectedStack->addWidget(selectedPage);
    rightLayout->addWidget(selectedStack);
    auto* toolBtnWidget = Named(new QWidget(right), "toolBtnWidget");
    toolBtnWidget->setFixedHeight(42);
    auto* buttons = MakeLayout<QHBoxLayout>(toolBtnWidget, "horizontalLayout_3", 0, 0, 10, 0, 10);
    buttons->addItem(Spacer());
    m_okBtn = new CButtonType1(toolBtnWidget);
    Named(m_okBtn, "okBtn");
    m_okBtn->setFixedSize(60, 28);
    m_okBtn->setText(tr("OK"));
    m_cancelBtn = new CButtonType2(toolBtnWidget);
    Named(m_cancelBtn, "cancelBtn");
    // Cancel may grow from 60 to 100 pixels to fit a longer translation, whereas OK stays at 60.
    m_cancelBtn->setMinimumSize(60, 28);
    m_cancelBtn->setMaximumSize(100, 28);
    m_cancelBtn->setText(tr("Cancel"));
    buttons->addWidget(m_okBtn);
    buttons->addWidget(m_cancelBtn);
    rightLayout->addWidget(toolBtnWidget);
}

// Groups the tab buttons so that only one is checked at a time and sets both trees up for picking.
// The third button belongs to the group but stays hidden.
void COrgSelectWnd::_setupTabs()
{
    m_tabGroup = new QButtonGroup(this);
    m_tabGroup->setExclusive(true);
    m_tabGroup->addButton(m_contactsBtn);
    m_tabGroup->addButton(m_interConnectionBtn);
    m_tabGroup->addButton(m_smsContactsBtn);
    m_contactsBtn->SetText(tr("Contacts"));
    m_interConnectionBtn->SetText(tr("Interconnected Company"));
    m_smsContactsBtn->SetText(tr("SMS Contacts"));
    m_smsContactsBtn->hide();
    m_contactsBtn->setChecked(true);
    m_orgTree->SetCheckMode(1);
    m_rcaTree->SetCheckMode(1);
    m_rcaTree->SetInterconnected(true);
    // With the tab row hidden the organisation page stays in front and no button is left to switch
    // to the interconnected tree.
    if (!ClientUtils::HasEntList()) {
        m_topWidget->hide();
    }
}

// Adapts the form for picking among sessions. Types other than Forward and AllowMembers are only
// recorded. A later call does not undo an earlier one: after AllowMembers, the create-session row
// stays hidden even if Forward is set. The recorded type also steers which pages
// _onSearchSelUserTextChanged shows.
void COrgSelectWnd::SetWndType(int type)
{
    m_wndType = type;
    if (type != Forward && type != AllowMembers) {
        return;
    }
    m_topWidget->hide();
    m_selectTipLabel->setText(type == Forward ? tr("Chat selected") : tr("Members Selected"));
    m_stack->setCurrentIndex(ForwardPage);
    if (type == AllowMembers) {
        m_createSessionWidget->hide();
    }
    m_searchLineLayout->setContentsMargins(17, 17, 17, 17);
    setWindowTitle(type == Forward ? tr("Forward to") : tr("Please select a member"));
}

int COrgSelectWnd::ExecOver(QWidget* over)
{
    // A dialog of that window for the window manager: it takes the keyboard whatever opened it (a
    // web page's button too) and is centred, once shown, where that window really is. A position
    // set before the first show is one the window manager may replace without Qt learning of it.
    if (over != nullptr && parentWidget() != over->window()) {
        // The flags are passed on because setParent without them would turn the dialog into a
        // plain child embedded in that window.
        setParent(over->window(), windowFlags());
    }
    return exec();
}

int COrgSelectWnd::CurrentPage() const
{
    return m_stack->currentIndex();
}

QString COrgSelectWnd::SelectTipText() const
{
    return m_selectTipLabel->text();
}

void COrgSelectWnd::SetInterConnectionEnabled(bool enabled)
{
    m_interConnectionBtn->setEnabled(enabled);
}

void COrgSelectWnd::SetOkBtnEnabled(bool enabled)
{
    m_okBtn->setEnabled(enabled);
}

bool COrgSelectWnd::IsOkBtnEnabled() const
{
    return m_okBtn->isEnabled();
}

// Null means the department has not been loaded, which is normal while the tree is filled on
// demand.
TreeNode* COrgSelectWnd::_deptNode(int32_t entId, int32_t deptId) const
{
    const auto found = m_deptNodes.find({entId, deptId});
    return found == m_deptNodes.end() ? nullptr : found->second;
}

TreeNode* COrgSelectWnd::_userNode(int32_t deptId, qint64 gid) const
{
    const auto found = m_userNodes.find({deptId, gid});
    return found == m_userNodes.end() ? nullptr : found->second;
}

// Both trees share the node maps, so a node's tree is found by climbing to its root. Whatever does
// not end at the interconnected root, a null node included, is assigned to the organisation tree.
COrgUserSelectTreeView* COrgSelectWnd::_treeOf(const TreeNode* node) const
{
    const TreeNode* top = node;
    while (top && top->Parent()) {
        top = top->Parent();
    }
    return top == m_rcaTree->GetModel()->Root() ? m_rcaTree : m_orgTree;
}

// Writes a mark to one node without touching its parents or children. The node must come from one
// of the two trees.
void COrgSelectWnd::_setNodeState(TreeNode* node, int state)
{
    COrgUserSelectTreeView* tree = _treeOf(node);
    OrgSelectTreeModel* model = tree->GetModel();
    const QModelIndex index = model->IndexOf(node);
    if (node->IsUser()) {
        // A fixed user row is set too; the model's setData refuses that.
        UserNodeInfo info = node->GetUserNodeInfo();
        info.checkState = state;
        node->SetUserNodeInfo(info);
        // The user's info was written past the model, so the views have to be told by hand.
        emit model->dataChanged(index, index, {Qt::CheckStateRole});
    } else {
        model->setData(index, state, Qt::CheckStateRole);
    }
}

// Adds a department under a parent that is already loaded; parent 0 stands for the top level. An
// unknown tab or parent is ignored, so callers must add departments from the top down.
void COrgSelectWnd::AddDeptNode(int tab, int32_t entId, int32_t parentDeptId, const CDeptInfo& info)
{
    COrgUserSelectTreeView* tree = tab == 0 ? m_orgTree : (tab == 1 ? m_rcaTree : nullptr);
    if (tree == nullptr || (parentDeptId != 0 && m_deptNodes.count({entId, parentDeptId}) == 0)) {
        return;
    }
    // Recorded under enterprise and department, since the same department number may occur in two
    // enterprises.
    m_deptNodes[{entId, info.deptId}] = tree->InsertDeptNode(parentDeptId, info);
}

// Adds a user's row under a loaded department and records it twice: by department and user for
// finding the row, and by user for finding all the departments where the user appears.
void COrgSelectWnd::AddUserNode(int tab, int32_t entId, int32_t deptId, const CUserInfo& user)
{
    COrgUserSelectTreeView* tree = tab == 0 ? m_orgTree : (tab == 1 ? m_rcaTree : nullptr);
    if (tree == nullptr || (deptId != 0 && m_deptNodes.count({entId, deptId}) == 0)) {
        return;
    }
    TreeNode* node = tree->InsertUserNode(entId, deptId, user);
    m_userNodes[{deptId, user.gid}] = node;
    m_userDepts[user.gid].push_back(deptId);
    // A user picked through the search or another department shows as checked once this department
    // is opened. Only an Unchecked row is changed, so a fixed one keeps its mark.
    if (node && HasSelectedUser(user.gid) && node->CheckState() == PickState::Unchecked) {
        _setNodeState(node, PickState::Checked);
    }
}

bool COrgSelectWnd::HasDeptNode(int32_t entId, int32_t deptId) const
{
    return m_deptNodes.count({entId, deptId}) > 0;
}

// Returns Absent for a department that is not loaded, which callers can tell apart from Unchecked.
int COrgSelectWnd::GetDeptCheckState(int32_t entId, int32_t deptId) const
{
    const TreeNode* node = _deptNode(entId, deptId);
    return node ? node->GetDeptNodeInfo().checkState : PickState::Absent;
}

int COrgSelectWnd::GetUserCheckState(int32_t deptId, qint64 gid) const
{
    const TreeNode* node = _userNode(deptId, gid);
    return node ? node->GetUserNodeInfo().checkState : PickState::Absent;
}

void COrgSelectWnd::SetDeptCheckState(int32_t entId, int32_t deptId, int state)
{
    TreeNode* node = _deptNode(entId, deptId);
    if (node && node->IsDept()) {
        _setNodeState(node, state);
        m_orgTree->RefreshLayout();
    }
}

void COrgSelectWnd::SetUserCheckState(int32_t deptId, qint64 gid, int state)
{
    TreeNode* node = _userNode(deptId, gid);
    if (node && node->IsUser()) {
        _setNodeState(node, state);
        m_orgTree->RefreshLayout();
    }
}

// The layout is refreshed once for the whole batch, and not at all if none of the users has a row
// in this department.
void COrgSelectWnd::SetUsersCheckState(int32_t deptId, const std::vector<qint64>& gids, int state)
{
    bool changed = false;
    for (const qint64 gid : gids) {
        TreeNode* node = _userNode(deptId, gid);
        if (node && node->IsUser()) {
            _setNodeState(node, state);
            changed = true;
        }
    }
    if (changed) {
        m_orgTree->RefreshLayout();
    }
}

// Sets everything loaded below the department but not the department itself; callers set that
// separately. Rows loaded later are not covered.
void COrgSelectWnd::SetDeptSubtreeCheckState(int32_t entId, int32_t deptId, int state)
{
    TreeNode* node = _deptNode(entId, deptId);
    if (node == nullptr || !node->IsDept()) {
        return;
    }
    for (int i = 0; i < node->ChildCount(); ++i) {
        TreeNode* child = node->ChildAt(i);
        // A fixed child is skipped together with all that lies below it. With fixed department 9
        // and ordinary department 10 as children, only 10 and its rows change.
        if (child->CheckState() == PickState::Fixed) {
            continue;
        }
        if (child->IsDept()) {
            SetDeptCheckState(entId, child->GetDeptNodeInfo().deptId, state);
            SetDeptSubtreeCheckState(entId, child->GetDeptNodeInfo().deptId, state);
        } else if (child->IsUser()) {
            SetUserCheckState(deptId, child->GetUserNodeInfo().Gid(), state);
        }
    }
    m_orgTree->RefreshLayout();
}

// Sets one department's mark and climbs as long as the departments above have to change too. A
// Fixed mark does not climb.
void COrgSelectWnd::UpdateDeptCheckState(int32_t entId, int32_t deptId, int state)
{
    SetDeptCheckState(entId, deptId, state);
    if (state == PickState::Fixed) {
        return;
    }
    const TreeNode* node = _deptNode(entId, deptId);
    const TreeNode* parent = node ? node->Parent() : nullptr;
    if (parent == nullptr || !parent->IsDept()) {
        return;
    }
    const int32_t parentId = parent->GetDeptNodeInfo().deptId;
    // A parent that already shows the state ends the climb, as does one that is not the node
    // recorded for this enterprise.
    if (_deptNode(entId, parentId) != parent || parent->CheckState() == state) {
        return;
    }
    if (state == PickState::Checked) {
        // Checked climbs only when no child, user or department, is still Unchecked; a fixed child
        // does not hold it back. With children 4 Checked, 5 Fixed and 6 Unchecked the parent stays
        // as it is; once 6 is Checked it follows.
        for (int i = 0; i < parent->ChildCount(); ++i) {
            if (parent->ChildAt(i)->CheckState() == PickState::Unchecked) {
                m_orgTree->RefreshLayout();
                return;
            }
        }
        UpdateDeptCheckState(entId, parentId, PickState::Checked);
    } else if (state == PickState::Unchecked) {
        // No look at the siblings is needed here: one unchecked child is enough to clear the
        // parent.
        UpdateDeptCheckState(entId, parentId, PickState::Unchecked);
    }
    m_orgTree->RefreshLayout();
}

// Carries a department's mark upwards, but only below an ordinary department. If the nearest
// department above is missing, Fixed, Absent or numbered 0, nothing is changed, not even the
// department's own mark. Callers that rely on that mark set it with SetDeptCheckState first.
void COrgSelectWnd::ApplyDeptCheckState(int32_t entId, int32_t deptId, int state)
{
    const TreeNode* node = _deptNode(entId, deptId);
    const TreeNode* up = node ? node->Parent() : nullptr;
    while (up && !up->IsDept()) {
        up = up->Parent();
    }
    if (up == nullptr) {
        return;
    }
    const int upState = up->CheckState();
    if (upState != PickState::Fixed && upState != PickState::Absent && up->GetDeptNodeInfo().deptId != 0) {
        UpdateDeptCheckState(entId, deptId, state);
    }
}

// Lists the departments in the order in which the user's rows were loaded; empty if none is loaded
// yet. The result is a copy, so callers may change the tree while going through it.
std::vector<int32_t> COrgSelectWnd::UserDepts(qint64 gid) const
{
    const auto found = m_userDepts.find(gid);
    return found == m_userDepts.end() ? std::vector<int32_t>() : found->second;
}

// Rows without a positive user id, such as departments, are left out. The order is that of the
// rows, not sorted, so callers copy the result into a set where they need sorted ids.
std::vector<qint64> COrgSelectWnd::GetSelectedUserGids() const
{
    std::vector<qint64> gids;
    for (int row = 0; row < m_selectedModel->rowCount(); ++row) {
        const qint64 gid = InfoOf(m_selectedModel->item(row)).userId;
        if (gid > 0) {
            gids.push_back(gid);
        }
    }
    return gids;
}

std::vector<int32_t> COrgSelectWnd::GetSelectedDeptIds() const
{
    std::vector<int32_t> ids;
    for (int row = 0; row < m_selectedModel->rowCount(); ++row) {
        const int32_t id = InfoOf(m_selectedModel->item(row)).deptId;
        if (id > 0) {
            ids.push_back(id);
        }
    }
    return ids;
}

// Keeps a count of selected rows per user, so that HasSelectedUser need not scan the list each
// time. Inserted rows are counted afterwards and removed ones beforehand, because those are the
// moments when the rows can be read.
void COrgSelectWnd::_trackSelectedRows()
{
    connect(m_selectedModel, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid()) {
                    _countSelectedRows(first, last, 1);
                }
            });
    connect(m_selectedModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid()) {
                    _countSelectedRows(first, last, -1);
                }
            });
    // A row's user changed in place, rows moved or the model was reset: count again when asked.
    const auto stale = [this] { m_selectedUsersStale = true; };
    connect(m_selectedModel, &QAbstractItemModel::dataChanged, this, stale);
    connect(m_selectedModel, &QAbstractItemModel::modelReset, this, stale);
    connect(m_selectedModel, &QAbstractItemModel::rowsMoved, this, stale);
    connect(m_selectedModel, &QAbstractItemModel::layoutChanged, this, stale);
}

void COrgSelectWnd::_countSelectedRows(int first, int last, int delta)
{
    if (m_selectedUsersStale) {
        return; // recounted whole at the next question
    }
    for (int row = first; row <= last; ++row) {
        const QStandardItem* item = m_selectedModel->item(row);
        const qint64 gid = item ? InfoOf(item).userId : 0;
        if (gid <= 0) {
            continue;
        }
        // Counted rather than flagged because a user could have more than one row: with two rows
        // for 7, removing one leaves a count of 1 and 7 still counts as selected. At zero the
        // entry must go, since HasSelectedUser tests only for its presence.
        int& count = m_selectedUserRows[gid];
        count += delta;
        if (count <= 0) {
            m_selectedUserRows.erase(gid);
        }
    }
}

// Rebuilds the counts if a change made them stale, then answers from the map. AddUserNode asks
// this for each user it loads, so a scan per question would be slow in large departments. The
// counts are a cache, which is why a const method may refill them.
bool COrgSelectWnd::HasSelectedUser(qint64 gid) const
{
    if (m_selectedUsersStale) {
        m_selectedUserRows.clear();
        for (int row = 0; row < m_selectedModel->rowCount(); ++row) {
            const qint64 id = InfoOf(m_selectedModel->item(row)).userId;
            if (id > 0) {
                ++m_selectedUserRows[id];
            }
        }
        m_selectedUsersStale = false;
    }
    return m_selectedUserRows.count(gid) > 0;
}

// Does not look for duplicates; callers check HasSelectedUser or a set of the listed ids first.
void COrgSelectWnd::AddSelectedRow(const ParticipantItemInfo& info)
{
    m_selectedList->AddItem(info);
}

void COrgSelectWnd::RemoveSelectedUser(qint64 gid)
{
    // Spares a walk over all the rows when the user is not listed.
    if (!HasSelectedUser(gid)) {
        return;
    }
    RemoveSelectedUsers({gid});
}

// Going backwards keeps the indexes of the rows still to be checked valid. With rows 5, 7, 8, 9
// and gids 7 and 8, the row for 9 is passed, the run at indexes 1 to 2 is removed in one call, and
// the walk goes on at index 0.
void COrgSelectWnd::RemoveSelectedUsers(const std::set<qint64>& gids)
{
    // From the end, each run of neighbouring matches in one removal.
    int row = m_selectedModel->rowCount() - 1;
    while (row >= 0) {
        if (gids.count(InfoOf(m_selectedModel->item(row)).userId) == 0) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && gids.count(InfoOf(m_selectedModel->item(first - 1)).userId) > 0) {
            --first;
        }
        m_selectedModel->removeRows(first, row - first + 1);
        row = first - 1;
    }
}

void COrgSelectWnd::RemoveSelectedDept(int32_t deptId)
{
    // Backwards, so that removing a row does not shift those not yet looked at.
    for (int row = m_selectedModel->rowCount() - 1; row >= 0; --row) {
        if (InfoOf(m_selectedModel->item(row)).deptId == deptId) {
            m_selectedModel->removeRow(row);
        }
    }
}

// The check role holds a plain bool here, not a Qt check state, and _onUserSelChanged reads it
// back as one. States other than Checked are stored as false. The model takes ownership of the
// item.
void COrgSelectWnd::AddSearchRow(const ParticipantItemInfo& info, int checkState, bool changeable)
{
    auto* item = new QStandardItem;
    item->setData(QVariant::fromValue(info), kParticipantInfoRole);
    item->setData(checkState == PickState::Checked, Qt::CheckStateRole);
    item->setData(changeable, kParticipantChangeableRole);
    m_searchModel->appendRow(item);
}

void COrgSelectWnd::ClearSearchRows()
{
    m_searchModel->removeRows(0, m_searchModel->rowCount());
}

// Switches between the browsing page and the results page for the current window type. Empty text
// is signalled as well, so the receiver learns that the search has ended.
void COrgSelectWnd::_onSearchSelUserTextChanged(const QString& text)
{
    const bool sessions = m_wndType == Forward || m_wndType == AllowMembers;
    if (text.isEmpty()) {
        m_stack->setCurrentIndex(sessions ? ForwardPage : OrgPage);
    } else {
        m_stack->setCurrentIndex(sessions ? ForwardSearchPage : SearchPage);
    }
    emit onSearchUserTextChanged(text);
}

void COrgSelectWnd::_onUserSelChanged(const QModelIndex& index)
{
    // Rows added as not changeable ignore the click.
    if (!index.isValid() || !index.data(kParticipantChangeableRole).toBool()) {
        return;
    }
    // The row's stored value is taken as the wanted state: true adds the user to the selected
    // list, false removes the user.
    const bool checked = index.data(Qt::CheckStateRole).toBool();
    const ParticipantItemInfo info = index.data(kParticipantInfoRole).value<ParticipantItemInfo>();
    const std::vector<int32_t> depts = UserDepts(info.userId);
    // The first department loaded for this user, or 0 if no row of the user is in a tree yet.
    const int32_t parentDeptId = depts.empty() ? 0 : depts.front();
    if (checked) {
        // Signalled only when the row is really added, whereas the removal below is signalled in
        // any case.
        if (!HasSelectedUser(info.userId)) {
            AddSelectedRow(info);
            emit onUIUserNodeClick(0, parentDeptId, info.userId, PickState::Checked);
        }
    } else {
        RemoveSelectedUser(info.userId);
        emit onUIUserNodeClick(0, parentDeptId, info.userId, PickState::Unchecked);
    }
}

void COrgSelectWnd::_onRemoveSelectOrgUserItem(const QModelIndex& index)
{
    // The delegate still reads the row after its signal returns.
    const QPersistentModelIndex row(index);
    QMetaObject::invokeMethod(
        this,
        [this, row] {
            if (row.isValid()) {
                RemoveSelectedRow(row);
            }
        },
        Qt::QueuedConnection);
}

// Takes one row out of the selected list and clears its marks in the trees and search hits. The
// signals go out while the row is still there, and the row itself is removed last.
void COrgSelectWnd::RemoveSelectedRow(const QModelIndex& index)
{
    // Receivers of the signals below may change the list, so the row is tracked persistently and
    // checked again before it is removed.
    const QPersistentModelIndex row(index);
    const ParticipantItemInfo info = index.data(kParticipantInfoRole).value<ParticipantItemInfo>();
    // A user row without a session is reported by user id, any other row by session id.
    if (info.sessId.isEmpty() && info.userId > 0) {
        emit onUiRemoveForwardSessItem(info.userId);
    } else {
        emit onUiRemoveForwardSessItem(info.sessId);
    }
    const int tabType = info.interconnected ? 1 : 0;
    COrgUserSelectTreeView* tree = info.interconnected ? m_rcaTree : m_orgTree;
    if (info.userId > 0) {
        int32_t last = 0;
        // The user may appear under several departments, so each loaded row is unchecked; the last
        // of these departments is the one named in the signal.
        for (const int32_t dept : UserDepts(info.userId)) {
            TreeNode* node = _userNode(dept, info.userId);
            if (node && node->IsUser()) {
                _setNodeState(node, PickState::Unchecked);
            }
            tree->RefreshLayout();
            last = dept;
        }
        emit onUIUserNodeClick(tabType, last, info.userId, PickState::Unchecked);
    } else if (info.deptId > 0) {
        // The department stands for its subtree: its marks go with it.
        const int32_t entId = 0;
        // The box comes first, then the rows below, then the departments above. Fixed,
        // interconnected and unloaded departments keep their marks, but the signal that follows is
        // sent for them too.
        if (!info.interconnected && HasDeptNode(entId, info.deptId) &&
            GetDeptCheckState(entId, info.deptId) != PickState::Fixed) {
            SetDeptCheckState(entId, info.deptId, PickState::Unchecked);
            SetDeptSubtreeCheckState(entId, info.deptId, PickState::Unchecked);
            ApplyDeptCheckState(entId, info.deptId, PickState::Unchecked);
        }
        // Carries Checked, the mark from before the removal, while the user signal above carries
        // the new state.
        emit onUIDeptNodeClick(tabType, info.deptId, PickState::Checked);
    }
    for (int r = 0; r < m_searchModel->rowCount(); ++r) {
        QStandardItem* item = m_searchModel->item(r);
        const ParticipantItemInfo other = InfoOf(item);
        // The tests for positive ids keep two rows that both lack a user or department id from
        // matching each other.
        if ((info.userId > 0 && other.userId == info.userId) || (info.deptId > 0 && other.deptId == info.deptId)) {
            item->setData(false, Qt::CheckStateRole);
        }
    }
    // Invalid here means that a receiver has already removed the row.
    if (row.isValid()) {
        m_selectedModel->removeRow(row.row());
    }
}

// Shows the interconnected tree, where the search box is not offered. Its top level is requested
// on the first visit only.
void COrgSelectWnd::_onInterConnectionBtnClick()
{
    m_lineEdit->hide();
    m_stack->setCurrentIndex(RcaOrgPage);
    if (!m_rcaRequested) {
        // Set before the signal, so a click handled while the request is being made cannot ask
        // twice.
        m_rcaRequested = true;
        emit onUiInitRcaOrg();
    }
}

// Brings back the search box that the interconnected tab hides. The organisation tree keeps its
// loaded rows, so nothing is requested again.
void COrgSelectWnd::_onContactsBtnClick()
{
    m_lineEdit->show();
    m_stack->setCurrentIndex(OrgPage);
}
