// The organisation tree: headers, department loads, connected companies and the re-sort walk.

#include "org_controller.h"

#include "ui/chat/controller/im_controller.h"
#include "org_item_data.h"
#include "org_tree_state_source.h"
#include "org_tree_view.h"

#include "client_utils/session_id.h"
#include "client_utils/user_search.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "model/app_model.h"
#include "model/avatar_model.h"
#include "model/login_info.h"
#include "model/org_model.h"
#include "platform/log_stream_qt.h"
#include "setting_data_mgr.h"

#include <QStandardItem>

#include <climits>

namespace {

// The process-wide mark that a department's user count has been shown once.
bool g_countShown = false;

// The middle dot goes between a name and its extra field and between the two fields of the line
// below: "Ann" with the field text "Sales" becomes "Ann·Sales".
const QChar kFieldSeparator(0x00B7);

// Returns a copy of the row's data, so a change to it shows only after SetDataOf() writes it back.
// A row without data under the role gives a default-constructed COrgItemData. The item must not be
// null.
COrgItemData DataOf(const QStandardItem* item)
{
    return item->data(OrgItemRole::OrgDataRole).value<COrgItemData>();
}

// Replaces the whole record, so callers read it with DataOf(), change one field and write it back.
// For an item already in a model this also makes the model signal the change, and the view
// repaints.
void SetDataOf(QStandardItem* item, const COrgItemData& data)
{
    item->setData(QVariant::fromValue(data), OrgItemRole::OrgDataRole);
}

// The new item belongs to the caller until appendRow() hands it to the model. Editing is switched
// off so that a double click cannot start an in-place edit of the row.
QStandardItem* NewRow(const COrgItemData& data)
{
    auto* item = new QStandardItem();
    item->setEditable(false);
    SetDataOf(item, data);
    return item;
}

// Visibility and sort number count as well as the name, so a company that is merely hidden or
// shown again makes _onRcaList() rebuild the headers.
bool SameRca(const ClientUtils::RcaInfo& a, const ClientUtils::RcaInfo& b)
{
    return a.entId == b.entId && a.sortId == b.sortId && a.name == b.name && a.show == b.show;
}

} // namespace

COrgController::COrgController() = default;

COrgController::~COrgController() = default;

// Entry point for the running program: it takes the models from AppModel and passes them to the
// other overload. SetHooks() has to come first, because the hooks are read here; without an
// isLoggedIn hook the user counts as signed in.
void COrgController::Init(COrgTreeView* orgTree)
{
    AppModel* app = AppModel::GetInstance();
    // The tree's presence comes from the process's presence and setting models.
    StartOrgTreePresence(orgTree, app->GetStateModel(), app->GetSettingModel(),
                         m_hooks.isLoggedIn ? m_hooks.isLoggedIn : std::function<bool()>([] { return true; }));
    Init(orgTree, Models{app->GetOrgModel(), app->GetSessionModel(), app->GetWorkspaceModel()});
    // The name may arrive before or after the own header is built; _onEntNameChanged() handles
    // both.
    connect(app, &AppModel::onEntNameChanged, this, &COrgController::_onEntNameChanged);
}

// Works on the models it is given, so it can run without those of AppModel. The frequent tree has
// to exist by now to get its signals connected. Call it once: a second call with the same tree
// would connect everything twice, and one click would then open a department and close it again.
void COrgController::Init(COrgTreeView* orgTree, const Models& models)
{
    RegisterOrgItemMetaTypes();
    m_orgTree = orgTree;
    m_models = models;
    if (orgTree != nullptr) {
        orgTree->StartStateRefresh();
    }
    m_frequentTree = m_hooks.frequentTreeView ? m_hooks.frequentTreeView() : nullptr;
    _connectSignals();
}

void COrgController::_connectSignals()
{
    if (COrgTreeView* tree = m_orgTree.data()) {
        connect(tree, &QAbstractItemView::clicked, this, &COrgController::_onOrgItemClicked);
        connect(tree, &QAbstractItemView::doubleClicked, this, &COrgController::_onUITreeNodeDbClick);
        connect(tree, qOverload<qint64>(&COrgTreeView::onSendMsgAction), this, &COrgController::_onSendMsgAction);
        connect(tree, &COrgTreeView::onUiShowDeptMenu, this, &COrgController::_onUiShowDeptMenu);
        connect(tree, &COrgTreeView::onUiShowUserMenu, this, &COrgController::_onUiShowUserMenu);
        // An invalid index stands for the top of the tree, so the walk covers the own header and
        // the connected companies.
        connect(tree, &COrgTreeView::onUiShowUpdateSortExpanded, this,
                [this] { _onUiReSortUserList(QModelIndex()); });
    }
    if (COrgTreeView* frequent = m_frequentTree.data()) {
        // A single click here goes to a handler of its own, which opens department rows and
        // ignores the others; double clicks and menus share their handlers with the main tree.
        connect(frequent, &QAbstractItemView::clicked, this, &COrgController::_onFavoriteDeptClicked);
        connect(frequent, &QAbstractItemView::doubleClicked, this, &COrgController::_onUITreeNodeDbClick);
        connect(frequent, &COrgTreeView::onUiShowUserMenu, this, &COrgController::_onUiShowUserMenu);
        connect(frequent, &COrgTreeView::onUiShowFavUserMenu, this, &COrgController::_onUiShowUserMenu);
        connect(frequent, &COrgTreeView::onUiShowDeptMenu, this, &COrgController::_onUiShowDeptMenu);
        connect(frequent, &COrgTreeView::onUiShowFavSessMenu, this, &COrgController::_onUiShowFavSessMenu);
    }
    if (const auto& org = m_models.org) {
        connect(org.get(),
                qOverload<QString, int32_t, int32_t, CDeptInfoList, CUserInfoList, int32_t, QModelIndex, bool>(
                    &COrgModel::onGetChildUserAndDeptsSucc),
                this, &COrgController::_onGetChildUserAndDeptsDone);
        // A result of 0 means success.
        connect(org.get(), &COrgModel::onSyncOrgFinished, this,
                [this](int result) { emit onSyncOrgFinished(result == 0); });
    }
    // With a userAvatar hook the pictures come from the hook alone, so the avatar model is not
    // listened to.
    if (!m_hooks.userAvatar) {
        if (const auto avatars = CAvatarSubModel::GetInstance()) {
            connect(avatars.get(), &CAvatarSubModel::onAvatarChanged, this, &COrgController::_onAvatarChanged);
        }
    }
}

// Updates the rows of one user in both trees after the picture has changed. A signal that names a
// session, or has gid 0, is not about a single user and is ignored.
void COrgController::_onAvatarChanged(const QString& sessionId, qint64 gid)
{
    const auto avatars = CAvatarSubModel::GetInstance();
    if (!sessionId.isEmpty() || gid == 0 || !avatars) {
        return;
    }
    const QString path = avatars->GetSingleAvatar(gid, false);
    for (COrgTreeView* tree : {m_orgTree.data(), m_frequentTree.data()}) {
        if (tree == nullptr || tree->GetModel() == nullptr) {
            continue;
        }
        // Walks the loaded rows with an explicit stack instead of recursion. It doesn't stop at
        // the first match, because the same user can stand under several departments.
        std::vector<QStandardItem*> open{tree->GetModel()->invisibleRootItem()};
        while (!open.empty()) {
            QStandardItem* item = open.back();
            open.pop_back();
            for (int i = 0; i < item->rowCount(); ++i) {
                QStandardItem* child = item->child(i);
                COrgItemData data = DataOf(child);
                // Rows that already have this path are left alone, which spares a needless change
                // signal and repaint.
                if (data.gid == gid && data.avatarPath != path) {
                    data.avatarPath = path;
                    SetDataOf(child, data);
                }
                if (child->hasChildren()) {
                    open.push_back(child);
                }
            }
        }
    }
}

// Asks the hook again while no tree is known. The QPointer turns null when the view is destroyed,
// so a view created later is picked up here. The result may still be null, and callers check it.
COrgTreeView* COrgController::_frequentTree()
{
    if (m_frequentTree.isNull() && m_hooks.frequentTreeView) {
        m_frequentTree = m_hooks.frequentTreeView();
    }
    return m_frequentTree.data();
}

// Null until the first _onUIOrgTabClick() has built the own header.
QStandardItem* COrgController::RootItem() const
{
    return _itemOf(m_root);
}

// Null for an invalid index, including a persistent index whose row has been removed, and for an
// index of a model that is not a QStandardItemModel. An invalid index is not taken as the
// invisible root.
QStandardItem* COrgController::_itemOf(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return nullptr;
    }
    const auto* model = qobject_cast<const QStandardItemModel*>(index.model());
    return model != nullptr ? model->itemFromIndex(index) : nullptr;
}

// The first call builds the own header and opens it; later calls find m_root valid and only ask
// for the connected companies again. The own header must be in place before the companies, since
// _onRcaList() counts on it being row 0.
void COrgController::_onUIOrgTabClick()
{
    COrgTreeView* tree = m_orgTree.data();
    if (tree == nullptr) {
        return;
    }
    QObject* source = sender();
    // The sender stays silent while the tree is built, and its earlier blocking state is put back
    // at the end. On a direct call sender() is null and there is nothing to block.
    const bool blocked = source != nullptr && source->blockSignals(true);
    if (!m_root.isValid()) {
        COrgItemData data;
        data.type = OrgItemKind::EntHeader;
        data.deptId = kOwnHeaderDeptId;
        data.name = m_entName;
        QStandardItem* root = NewRow(data);
        // The row is appended before its index is taken, because an item outside a model has no
        // valid index.
        tree->GetModel()->appendRow(root);
        m_root = QPersistentModelIndex(root->index());
        // _onOrgItemClicked() toggles the row, so it has to be closed at this point for the next
        // call to open and load it.
        tree->collapse(root->index());
        _onOrgItemClicked(root->index());
    }
    _insertRcaHeaderToTree();
    if (source != nullptr) {
        source->blockSignals(blocked);
    }
}

// The reply may come after the controller is gone, so the callback holds a weak pointer and then
// does nothing. This needs the controller to be owned by a shared_ptr; otherwise the weak pointer
// is empty and replies are dropped.
void COrgController::_insertRcaHeaderToTree()
{
    const std::weak_ptr<COrgController> weak = weak_from_this();
    auto done = [weak](const std::list<ClientUtils::RcaInfo>& list) {
        if (const auto self = weak.lock()) {
            self->_onRcaList(list);
        }
    };
    if (m_hooks.rcaList) {
        m_hooks.rcaList(done);
    } else if (m_models.org) {
        m_models.org->GetRcaInfoListFromNet(done);
    }
}

// Rebuilds the company headers, but only when the list differs from the last one. Row 0 is the own
// header and is left alone: with 4 top rows, removeRows(1, 3) takes the companies and keeps it.
// Without a change the opened companies stay as they are.
void COrgController::_onRcaList(const std::list<ClientUtils::RcaInfo>& list)
{
    COrgTreeView* tree = m_orgTree.data();
    if (tree == nullptr) {
        return;
    }
    COrgItemModel* model = tree->GetModel();
    const int n = model->rowCount();
    if (list.empty()) {
        ZLOG_INFO << "rcaInfoList is empty.";
        if (n > 1) {
            model->removeRows(1, n - 1);
        }
        return;
    }
    // A different length, or one entry without an equal among the kept ones, counts as a change.
    // The order of the entries is not compared.
    bool changed = list.size() != m_rcaInfoList.size();
    std::list<ClientUtils::RcaInfo> shown;
    for (const ClientUtils::RcaInfo& entry : list) {
        changed = changed || std::none_of(m_rcaInfoList.begin(), m_rcaInfoList.end(),
                                          [&](const ClientUtils::RcaInfo& kept) { return SameRca(kept, entry); });
        if (entry.show) {
            shown.push_back(entry);
        }
    }
    if (!changed) {
        ZLOG_INFO << "rcaInfoList no Change!";
        return;
    }
    // The full list is kept, hidden entries included, so that the next comparison runs against
    // what the server sent and not against what is shown.
    m_rcaInfoList = list;
    if (n > 1) {
        // Removing the rows makes their persistent indexes invalid, so _rcaExpand() replies still
        // on their way to the old headers are dropped.
        model->removeRows(1, n - 1);
    }
    for (const ClientUtils::RcaInfo& entry : shown) {
        COrgItemData data;
        data.type = OrgItemKind::EntHeader;
        data.entId = entry.entId;
        // Makes a header id out of the company id: company 5 gets -16. For ids from 0 up the
        // result is -11 or lower, so it can't meet the own header's -10 or the -1 of "Unsorted".
        // The negative sign later tells _rcaExpand() that the row is a header.
        data.deptId = -entry.entId - 11;
        data.name = entry.name;
        data.isRca = true;
        model->appendRow(NewRow(data));
    }
    if (shown.empty()) {
        ZLOG_INFO << "showRcaInfoList is empty.";
    }
}

// A user row only announces its user. Other rows toggle, and each opening loads the children
// again, by the company's request or by the own organisation's query, depending on isRca.
void COrgController::_onOrgItemClicked(const QModelIndex& index)
{
    COrgTreeView* tree = m_orgTree.data();
    if (!index.isValid() || tree == nullptr) {
        ZLOG_INFO << "OrgNode Clicked is nullptr!";
        return;
    }
    const COrgItemData data = index.data(OrgItemRole::OrgDataRole).value<COrgItemData>();
    if (data.type == OrgItemKind::User) {
        emit onShowUserInfoTab(data.gid);
        return;
    }
    ZLOG_INFO << "entId:" << data.entId << ", deptId:" << data.deptId;
    if (tree->isExpanded(index)) {
        tree->collapse(index);
    } else {
        tree->resizeColumnToContents(index.column());
        // The row is opened before its children are there; they are added when the answer comes.
        tree->expand(index);
        if (data.isRca) {
            _rcaExpand(data.entId, data.deptId, index);
        } else {
            _deptExpand(data.deptId, index, false);
        }
    }
    emit onShowDeptInfoTab(data.name);
    // This is the count the row held when it was clicked. For an own department a newer one can
    // follow through _setNestUserCount().
    emit onShowDeptNestUserCount(data.nestUserCount);
}

// The frequent tree also holds rows other than departments, and those are ignored here. The last
// argument of _deptExpand() marks the request, so that the answer creates rows of the frequent
// kind.
void COrgController::_onFavoriteDeptClicked(const QModelIndex& index)
{
    if (!index.isValid()) {
        ZLOG_INFO << "OrgNode Clicked is nullptr!";
        return;
    }
    COrgTreeView* frequent = _frequentTree();
    const COrgItemData data = index.data(OrgItemRole::OrgDataRole).value<COrgItemData>();
    if (data.type != OrgItemKind::Dept || frequent == nullptr) {
        return;
    }
    if (frequent->isExpanded(index)) {
        frequent->collapse(index);
    } else {
        frequent->expand(index);
        _deptExpand(data.deptId, index, true);
    }
    emit onShowDeptInfoTab(data.name);
}

// Starts the two-step load with the local store (fromNet 0). The answer handler then sends the
// second query, to the server, itself.
void COrgController::_deptExpand(int32_t deptId, const QModelIndex& index, bool inFrequentTree)
{
    ZLOG_INFO << "deptId:" << deptId;
    _query(deptId, index, inFrequentTree, 0);
}

// Sends one request for a department's children and notes which row it is for. The answer comes
// back through _onGetChildUserAndDeptsDone(), matched by reqId alone.
void COrgController::_query(int32_t deptId, const QModelIndex& index, bool inFrequentTree, int32_t fromNet)
{
    int32_t orgId = 0;
    if (m_hooks.orgId) {
        orgId = m_hooks.orgId();
    } else if (AppModel* app = AppModel::GetInstance()) {
        orgId = app->GetLoginInfo().orgId;
    }
    const QString reqId = ClientUtils::CreateUuid();
    // Must be stored before the request goes out: a childQuery hook may answer at once, and an
    // answer with an unknown id is dropped. The persistent index follows the row when others are
    // inserted or removed.
    m_pending[reqId] = Pending{QPersistentModelIndex(index), inFrequentTree};
    if (m_hooks.childQuery) {
        m_hooks.childQuery(reqId, deptId, orgId, fromNet, inFrequentTree);
    } else if (m_models.org) {
        // The model runs the query on its worker and answers on the main thread.
        m_models.org->GetChildUserAndDepts(reqId, deptId, orgId, fromNet, index, inFrequentTree);
    }
}

// Keeps the count in the row, so that the next click can announce it without waiting. It also sets
// g_countShown, from which point the "Unsorted" row may announce its own count.
void COrgController::_setNestUserCount(QStandardItem* item, int32_t count)
{
    COrgItemData data = DataOf(item);
    data.nestUserCount = count;
    SetDataOf(item, data);
    emit onShowDeptNestUserCount(count);
    g_countShown = true;
}

void COrgController::_removeChildren(QStandardItem* parent)
{
    const int count = parent->rowCount();
    if (count == 0) {
        return;
    }
    // Removal goes through the model because its removeRows() reports success, which the item's
    // does not. Persistent indexes to the removed rows turn invalid, so requests pending for
    // sub-departments are dropped with them.
    if (parent->model() != nullptr && parent->model()->removeRows(0, count, parent->index())) {
        ZLOG_INFO << "remove dept child item success,count:" << count;
    } else {
        ZLOG_ERROR << "remove dept child item fail,count:" << count;
    }
}

// Appends in the order of the list and does not remove earlier rows; callers do that first. The
// list is not const because each user's state is written back into it.
void COrgController::_appendUsers(QStandardItem* parent, CUserInfoList& users, int32_t kind, bool ownOrg)
{
    const QString nameField = m_hooks.entCfg ? m_hooks.entCfg(24) : QString();
    const QString subField = m_hooks.entCfg ? m_hooks.entCfg(25) : QString();
    const QString subField2 = m_hooks.entCfg ? m_hooks.entCfg(26) : QString();
    const auto im = m_hooks.imController ? m_hooks.imController() : nullptr;
    // The hook wins, then the chat controller's mode, then the default.
    const int mode = m_hooks.nameDisplayMode ? m_hooks.nameDisplayMode()
                     : im                    ? im->GetNameDisplayMode()
                                             : CIMController::kDefaultNameDisplayMode;
    const int level = DataOf(parent).level + 1;
    const auto avatars = m_hooks.userAvatar ? nullptr : CAvatarSubModel::GetInstance();
    COrgTreeView* tree = m_orgTree.data();
    for (CUserInfo& user : users) {
        COrgItemData data;
        data.type = kind;
        data.gid = user.gid;
        data.account = user.account;
        data.chsName = user.chsName;
        data.gender = user.gender;
        data.avatarPath = m_hooks.userAvatar ? m_hooks.userAvatar(user.gid)
                          : avatars          ? avatars->GetSingleAvatar(user.gid, true)
                                             : QString();
        data.level = level;
        // The state comes from the organisation tree's cache even for rows of the frequent tree,
        // and is -1 without that tree.
        data.state = tree != nullptr ? tree->GetCachedState(user.gid) : -1;
        user.state = data.state;
        // Phone, short code, mail and position are filled in for the own organisation only; rows
        // of a connected company leave them unset.
        if (ownOrg) {
            data.mobile = user.mobile;
            data.shortCode = user.shortCode;
            data.email = user.email;
            data.position = user.position;
        }
        data.displayName = ClientUtils::FormatUserName(mode, user.account, user.chsName);
        // An unset setting or an empty field adds nothing, so no separator is left hanging after
        // the name.
        if (!nameField.isEmpty()) {
            const QString text = ClientUtils::GetSearchMatchedFieldText(nameField, user);
            if (!text.isEmpty()) {
                data.displayName += kFieldSeparator + text;
            }
        }
        data.subText = subField.isEmpty() ? QString() : ClientUtils::GetSearchMatchedFieldText(subField, user);
        if (!subField2.isEmpty()) {
            const QString text = ClientUtils::GetSearchMatchedFieldText(subField2, user);
            if (!text.isEmpty()) {
                data.subText += kFieldSeparator + text;
            }
        }
        parent->appendRow(NewRow(data));
    }
}

// Sub-departments of a company take over entId and isRca from the call, so a click on them goes to
// _rcaExpand() again. Own departments keep the entId of their record.
void COrgController::_appendDepts(QStandardItem* parent, const CDeptInfoList& depts, int32_t entId, bool isRca)
{
    const int level = DataOf(parent).level + 1;
    for (const CDeptInfo& dept : depts) {
        COrgItemData data;
        data.type = OrgItemKind::Dept;
        data.entId = isRca ? entId : dept.entId;
        data.deptId = dept.deptId;
        data.parentDeptId = dept.parentId;
        data.name = dept.deptName;
        data.level = level;
        data.isRca = isRca;
        parent->appendRow(NewRow(data));
    }
}

// Handles both answers of the two-step load. The local rows are shown first and the server is
// asked; its answer replaces them and sets the count. As rows are rebuilt, a sub-department opened
// between the two answers is closed again.
void COrgController::_onGetChildUserAndDeptsDone(QString reqId, int32_t deptId, int32_t count, CDeptInfoList depts,
                                                 CUserInfoList users, int32_t fromNet, QModelIndex index,
                                                 bool inFrequentTree)
{
    Q_UNUSED(index)
    const auto pending = m_pending.find(reqId);
    // Answers to requests this controller did not make, or has already handled, end here.
    if (pending == m_pending.end()) {
        return;
    }
    // Copied before the entry is erased, because the row and the flag are needed below and
    // _query() adds new entries to the map.
    const Pending request = pending->second;
    m_pending.erase(pending);
    // The row the request was made for, if it still lives.
    QStandardItem* parent = _itemOf(request.row);
    if (parent == nullptr) {
        return;
    }
    inFrequentTree = request.frequent;
    // For "Unsorted" the number of users in the answer is the count, and the count argument is not
    // used. It is announced only after some department's count has been shown.
    if (deptId == kUnsortedDeptId && !users.empty() && g_countShown) {
        _setNestUserCount(parent, static_cast<int32_t>(users.size()));
    }
    if (depts.isEmpty() && users.empty()) {
        if (fromNet == 0 && count >= 0 && deptId != kUnsortedDeptId) {
            _setNestUserCount(parent, count);
        }
        // Nothing stored may mean the organisation is still on its way (the first sign-in's
        // download): the server answers for the department as it does after stored rows.
        if (fromNet == 0) {
            _query(deptId, parent->index(), inFrequentTree, 1);
        }
        return;
    }
    COrgTreeView* frequent = _frequentTree();
    // The users are handed to both trees before the rows are built and RefreshVisibleStates() is
    // called further down.
    for (const CUserInfo& user : users) {
        if (m_orgTree) {
            m_orgTree->AddQueryGid(user.gid);
        }
        if (frequent != nullptr) {
            frequent->AddQueryGid(user.gid);
        }
    }
    // Clears what an earlier answer or opening left, or the rows would stand twice.
    if (parent->rowCount() > 0 && DataOf(parent).deptId == deptId) {
        _removeChildren(parent);
    }
    // Users that come directly under the own header are not shown; only its departments are.
    if (deptId != kOwnHeaderDeptId) {
        // Appended before the departments, so users stand above them. The separate kind keeps rows
        // of the frequent tree apart from those of the main tree, while a double click accepts
        // both.
        _appendUsers(parent, users, inFrequentTree ? OrgItemKind::FreqDeptUser : OrgItemKind::User, true);
    }
    if (COrgTreeView* holder = inFrequentTree ? frequent : m_orgTree.data()) {
        holder->RefreshVisibleStates();
    }
    _appendDepts(parent, depts, 0, false);
    // A server answer ends the load. Only a local one asks again, otherwise the queries would
    // never stop.
    if (fromNet != 0) {
        if (deptId != kUnsortedDeptId) {
            _setNestUserCount(parent, count);
        }
    } else {
        _query(deptId, parent->index(), inFrequentTree, 1);
    }
}

// Shows a company's answer by the kind of row. A header with users shows its departments plus an
// "Unsorted" row in place of the users; the "Unsorted" row shows only the users; a real department
// shows both.
void COrgController::_insertChildDeptAndUserInfoToTree(int32_t entId, int32_t deptId, const CDeptInfoList& depts,
                                                       const CUserInfoList& users, const QModelIndex& index)
{
    if (depts.isEmpty() && users.empty()) {
        return;
    }
    QStandardItem* parent = _itemOf(index);
    if (parent == nullptr) {
        return;
    }
    CDeptInfoList shownDepts = depts;
    CUserInfoList shownUsers = users;
    if (deptId == kUnsortedDeptId) {
        shownDepts.clear();
    } else if (deptId < 0 && !users.empty()) {
        // With 3 departments and 12 loose users the header gets 4 rows, "Unsorted" last. The 12
        // users appear when that row is opened, since it sends the same request and keeps the
        // other half of the answer.
        CDeptInfo unsorted(kUnsortedDeptId, tr("Unsorted"), INT_MAX, deptId);
        unsorted.entId = entId;
        shownDepts.append(unsorted);
        shownUsers.clear();
    }
    for (const CUserInfo& user : shownUsers) {
        if (m_orgTree) {
            m_orgTree->AddQueryGid(user.gid);
        }
    }
    if (parent->rowCount() > 0 && DataOf(parent).deptId == deptId) {
        _removeChildren(parent);
    }
    // The last argument is false, so the contact fields of a connected company's users are left
    // out.
    _appendUsers(parent, shownUsers, OrgItemKind::User, false);
    if (!shownUsers.empty() && m_orgTree) {
        m_orgTree->RefreshVisibleStates();
    }
    _appendDepts(parent, shownDepts, entId, true);
}

// Unlike _deptExpand() this is a single request with no local step and no entry in m_pending. The
// callback itself carries the row, and a weak pointer in case the controller is gone.
void COrgController::_rcaExpand(int32_t entId, int32_t deptId, const QModelIndex& index)
{
    const QPersistentModelIndex row(index);
    const std::weak_ptr<COrgController> weak = weak_from_this();
    auto done = [weak, row, entId, deptId](const CDeptInfoList& depts, const CUserInfoList& users) {
        const auto self = weak.lock();
        // The company headers may have been rebuilt meanwhile.
        if (!self || !row.isValid()) {
            return;
        }
        self->_insertChildDeptAndUserInfoToTree(entId, deptId, depts, users, row);
    };
    // Headers and "Unsorted" are not departments the server knows: -16 and -1 both ask for
    // department 0, while 42 asks for 42. The callback keeps the original id, by which the answer
    // is sorted out.
    const int32_t asked = deptId < 0 ? 0 : deptId;
    if (m_hooks.rcaExpand) {
        m_hooks.rcaExpand(entId, asked, done);
    } else if (m_models.org) {
        m_models.org->ExpandRcaDept(entId, asked,
                                    [done](const CDeptInfoList& depts, const CUserInfoList& users,
                                           const QVector<CDeptUser>&) { done(depts, users); });
    }
}

// Reloads the open rows below parent so that they come back in the current order. Closed rows are
// skipped, because _onOrgItemClicked() loads a row again at each opening.
void COrgController::_onUiReSortUserList(const QModelIndex& parent)
{
    COrgTreeView* tree = m_orgTree.data();
    if (tree == nullptr) {
        return;
    }
    COrgItemModel* model = tree->GetModel();
    for (int i = 0; i < model->rowCount(parent); ++i) {
        const QModelIndex row = model->index(i, 0, parent);
        const COrgItemData data = row.data(OrgItemRole::OrgDataRole).value<COrgItemData>();
        if (data.type == OrgItemKind::User || !tree->isExpanded(row)) {
            continue;
        }
        if (model->hasChildren(row)) {
            _onUiReSortUserList(row);
        }
        // A connected company's rows reload through its own request, never the own organisation's.
        if (data.isRca) {
            _rcaExpand(data.entId, data.deptId, row);
        } else if (data.deptId != kOwnHeaderDeptId) {
            // The own header is not queried again itself; only the open departments below it are.
            _deptExpand(data.deptId, row, false);
        }
    }
}

// The name is kept even while there is no header, and _onUIOrgTabClick() uses it when it builds
// one.
void COrgController::_onEntNameChanged(const QString& name)
{
    m_entName = name;
    if (QStandardItem* root = RootItem()) {
        COrgItemData data = DataOf(root);
        data.name = name;
        SetDataOf(root, data);
    }
}
