/*
 * Fills two views with the user's favourites and carries changes to them through the workspace
 * model. A switch to the tab rebuilds the tree with bare category rows and asks for the group list
 * again; a category gets its children when it is expanded, first from the list kept in memory,
 * then from the model's answer. Removals touch the kept list and the row after the model has
 * agreed, while additions wait for the next load. Clicks emit signals for the detail pane, and
 * double clicks open chats. Hooks and answers must be set before Init, and a shared_ptr must own
 * the object, or its asynchronous answers are dropped.
 */
#include "workspace_controller.h"

#include "ui/chat/controller/im_controller.h"
#include "favorite_sessions_list_view.h"
#include "org_item_data.h"
#include "org_tree_view.h"

#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "model/app_model.h"
#include "model/session_model.h"
#include "model/workspace_model.h"
#include "platform/log_stream_qt.h"

#include <QStandardItem>

#include <algorithm>

namespace {

QStandardItem* MakeRow(const COrgItemData& org)
{
    auto* item = new QStandardItem();
    // Qt items are editable by default, and the default edit triggers include the double click
    // that opens a chat here.
    item->setEditable(false);
    item->setData(QVariant::fromValue(org), OrgItemRole::OrgDataRole);
    return item;
}

// Favourite users and sessions carry two records: the org one tells the click handlers which kind
// of row it is, the session one holds the id to act on.
QStandardItem* MakeRow(const COrgItemData& org, const CSessItemData& sess)
{
    QStandardItem* item = MakeRow(org);
    item->setData(QVariant::fromValue(sess), OrgItemRole::SessDataRole);
    return item;
}

// A row without this role, or with another type stored under it, gives a default-constructed
// record, not an error. Rows of the group list are such a case: they keep a CSessItemData under
// OrgDataRole.
COrgItemData OrgDataOf(const QModelIndex& index)
{
    return index.data(OrgItemRole::OrgDataRole).value<COrgItemData>();
}

// Header and department rows have no session record and give a default one, so look at the org
// type before using the result.
CSessItemData SessDataOf(const QModelIndex& index)
{
    return index.data(OrgItemRole::SessDataRole).value<CSessItemData>();
}

} // namespace

CWorkspaceController::CWorkspaceController() = default;

CWorkspaceController::~CWorkspaceController() = default;

void CWorkspaceController::Init(CFavoriteSessionsListView* groupListView)
{
    AppModel* app = AppModel::GetInstance();
    Init(groupListView, Models{app->GetWorkspaceModel(), app->GetSessionModel()});
}

void CWorkspaceController::Init(CFavoriteSessionsListView* groupListView, const Models& models)
{
    RegisterOrgItemMetaTypes();
    m_groupListView = groupListView;
    m_models = models;
    // The tree may not exist yet; a null here is made good by _tree(), which asks the hook again.
    m_frequentTreeView = m_hooks.frequentTreeView ? m_hooks.frequentTreeView() : nullptr;
    _connectSignals();
    _defaultAnswers();
    // The order here is the order of the rows in the tree. The names are translated once, at this
    // point, and the negative ids are the keys for the rows and for the loading code.
    m_categories = {{kCommonGroup, tr("Common Group")},
                    {kCommonDept, tr("Common Dept")},
                    {kFrequentContacts, tr("Frequent Contacts")},
                    {kOnlineRemind, tr("Remind contacts when online")}};
}

// Fills only the answers still empty, so those given through SetAnswers before Init stay. Each
// lambda holds its own shared_ptr, which keeps the workspace model alive as long as m_answers
// does. Without a workspace model the empty ones stay empty, and callers test for that.
void CWorkspaceController::_defaultAnswers()
{
    const auto workspace = m_models.workspace;
    if (!workspace) {
        return;
    }
    Answers& a = m_answers;
    if (!a.commonGroups) {
        a.commonGroups = [workspace] { return workspace->GetFavoriteSessInfoList(); };
    }
    if (!a.commonDepts) {
        a.commonDepts = [workspace] { return workspace->GetFavoriteDeptList(); };
    }
    if (!a.users) {
        a.users = [workspace](int32_t category) {
            // Any id other than -4 ends up with the online reminder list, so callers pass only -4
            // or -5.
            return category == kFrequentContacts ? workspace->GetFavoriteUserInfoList()
                                                 : workspace->GetOnlineNotifyUserList();
        };
    }
    if (!a.entGroups) {
        a.entGroups = [workspace] { return workspace->GetEntFixSessInfoList(); };
    }
    if (!a.remDept) {
        a.remDept = [workspace](int32_t id) { return workspace->RemFavoriteDept(id); };
    }
    if (!a.remSess) {
        a.remSess = [workspace](const QString& id) { return workspace->RemFavoriteSess(id); };
    }
    if (!a.remUser) {
        a.remUser = [workspace](qint64 gid) { return workspace->RemFavoriteUser(gid); };
    }
}

// Runs from Init and again whenever _tree() fetches the tree, so the list may already be
// connected. UniqueConnection keeps a second run from doubling the handlers, which would expand
// and at once collapse a category on one click. It needs member functions as slots; lambdas can't
// be told apart.
void CWorkspaceController::_connectSignals()
{
    if (COrgTreeView* tree = m_frequentTreeView.data()) {
        connect(tree, &QAbstractItemView::clicked, this, &CWorkspaceController::_onCommonContactItemClicked,
                Qt::UniqueConnection);
        connect(tree, &QAbstractItemView::doubleClicked, this, &CWorkspaceController::_onFreqItemDbClicked,
                Qt::UniqueConnection);
        // Both the signal and the slot are overloaded by gid and by session id, so each pair has
        // to be picked by its argument type.
        connect(tree, qOverload<qint64>(&COrgTreeView::onSendMsgAction), this,
                qOverload<qint64>(&CWorkspaceController::_onSendMsgAction), Qt::UniqueConnection);
        connect(tree, qOverload<QString>(&COrgTreeView::onSendMsgAction), this,
                qOverload<const QString&>(&CWorkspaceController::_onSendMsgAction), Qt::UniqueConnection);
    }
    if (CFavoriteSessionsListView* list = m_groupListView.data()) {
        connect(list, &QAbstractItemView::doubleClicked, this, &CWorkspaceController::_onFavoriteGroupDbClicked,
                Qt::UniqueConnection);
        connect(list, &QAbstractItemView::clicked, this, &CWorkspaceController::_onGroupSessClicked,
                Qt::UniqueConnection);
    }
}

COrgTreeView* CWorkspaceController::_tree()
{
    // The QPointer turns null when the widget is destroyed, so this covers both a tree not made at
    // Init and one made anew since. The new tree needs its signals connected before use.
    if (m_frequentTreeView.isNull() && m_hooks.frequentTreeView) {
        m_frequentTreeView = m_hooks.frequentTreeView();
        _connectSignals();
    }
    return m_frequentTreeView.data();
}

QModelIndex CWorkspaceController::CategoryIndex(int32_t categoryId) const
{
    // An unknown id yields a default persistent index, which converts to an invalid QModelIndex.
    return m_categoryRows.value(categoryId);
}

void CWorkspaceController::_onUIFreqTabClick()
{
    _resetFrequentTree();
    GetEntGroupSessList();
    if (m_hooks.refreshWaterMark) {
        m_hooks.refreshWaterMark();
    }
}

void CWorkspaceController::_resetFrequentTree()
{
    COrgTreeView* tree = _tree();
    if (tree == nullptr) {
        return;
    }
    COrgItemModel* model = tree->GetModel();
    model->clear();
    m_categoryRows.clear();
    for (const auto& [id, name] : m_categories) {
        COrgItemData data;
        data.type = OrgItemKind::GroupHeader;
        data.name = name;
        // The category id travels in deptId; the click handler reads it back from there to know
        // what to load.
        data.deptId = id;
        QStandardItem* row = MakeRow(data);
        model->appendRow(row);
        // An item has a valid index only once it is in a model, so this must follow appendRow.
        m_categoryRows.insert(id, QPersistentModelIndex(row->index()));
    }
}

QStandardItem* CWorkspaceController::_clearCategory(int32_t categoryId)
{
    const QPersistentModelIndex row = m_categoryRows.value(categoryId);
    COrgTreeView* tree = m_frequentTreeView.data();
    // Late answers come through here, so the row is checked against the model now in use:
    // itemFromIndex can't resolve an index of another model. The tree is not fetched anew, since a
    // fresh one would have no category rows yet.
    if (tree == nullptr || !row.isValid() || row.model() != tree->GetModel()) {
        return nullptr;
    }
    QStandardItem* item = tree->GetModel()->itemFromIndex(row);
    if (item != nullptr && item->rowCount() > 0) {
        item->removeRows(0, item->rowCount());
    }
    return item;
}

void CWorkspaceController::_fillCommonGroupNode(const QVector<CSessionInfo>& sessions)
{
    QStandardItem* category = _clearCategory(kCommonGroup);
    if (category == nullptr) {
        return;
    }
    for (const CSessionInfo& session : sessions) {
        COrgItemData org;
        // Only the type is set in the org record; clicks take the session id from the session
        // record.
        org.type = OrgItemKind::FavSess;
        CSessItemData sess;
        sess.sessId = session.sessionId;
        sess.title = session.title;
        sess.iconFlag = session.isGroup;
        category->appendRow(MakeRow(org, sess));
    }
}

void CWorkspaceController::_fillCommonDeptNode(const QVector<CDeptInfo>& depts)
{
    QStandardItem* category = _clearCategory(kCommonDept);
    if (category == nullptr) {
        return;
    }
    for (const CDeptInfo& dept : depts) {
        // Departments get no session record: id and name sit in the org record, where
        // RemFavoriteDept looks for the match.
        COrgItemData org;
        org.type = OrgItemKind::Dept;
        org.deptId = dept.deptId;
        org.name = dept.deptName;
        org.parentDeptId = dept.parentId;
        org.entId = dept.entId;
        org.level = 1;
        category->appendRow(MakeRow(org));
    }
}

// Serves both user categories; the id decides only which row is filled. The display mode is read
// once per fill, so rows already shown keep their old name format until the next one.
void CWorkspaceController::_fillUserNode(const QVector<CUserInfo>& users, int32_t categoryId)
{
    QStandardItem* category = _clearCategory(categoryId);
    if (category == nullptr) {
        return;
    }
    const int mode = m_hooks.nameDisplayMode ? m_hooks.nameDisplayMode() : CIMController::kDefaultNameDisplayMode;
    for (const CUserInfo& user : users) {
        COrgItemData org;
        org.type = OrgItemKind::FavUser;
        CSessItemData sess;
        sess.gid = user.gid;
        sess.account = user.account;
        sess.chsName = user.chsName;
        sess.title = ClientUtils::FormatUserName(mode, user.account, user.chsName);
        sess.state = user.state;
        sess.gender = user.gender;
        category->appendRow(MakeRow(org, sess));
    }
}

// Shows the kept list at once, then replaces both list and rows when the answer comes. A failed
// request leaves the kept list on view. The weak pointer makes an answer that outlives the
// controller do nothing.
void CWorkspaceController::_loadFrequentCategory(int32_t categoryId)
{
    const std::weak_ptr<CWorkspaceController> weak = weak_from_this();
    switch (categoryId) {
    case kCommonGroup:
        _fillCommonGroupNode(m_commonGroups);
        if (m_answers.commonGroups) {
            m_answers.commonGroups().then(this, [weak](const QVector<CSessionInfo>& list) {
                if (const auto self = weak.lock()) {
                    self->m_commonGroups = list;
                    self->_fillCommonGroupNode(list);
                }
            });
        }
        break;
    case kCommonDept:
        _fillCommonDeptNode(m_commonDepts);
        if (m_answers.commonDepts) {
            m_answers.commonDepts().then(this, [weak](const QVector<CDeptInfo>& list) {
                if (const auto self = weak.lock()) {
                    self->m_commonDepts = list;
                    self->_fillCommonDeptNode(list);
                }
            });
        }
        break;
    case kFrequentContacts:
    case kOnlineRemind: {
        // For -4 this is m_frequentContacts, for -5 m_onlineReminders; the answer below makes the
        // same choice from its captured id, so the two must agree.
        QVector<CUserInfo>& kept = categoryId == kFrequentContacts ? m_frequentContacts : m_onlineReminders;
        _fillUserNode(kept, categoryId);
        if (m_answers.users) {
            m_answers.users(categoryId).then(this, [weak, categoryId](const QVector<CUserInfo>& list) {
                if (const auto self = weak.lock()) {
                    (categoryId == kFrequentContacts ? self->m_frequentContacts : self->m_onlineReminders) = list;
                    self->_fillUserNode(list, categoryId);
                }
            });
        }
        break;
    }
    default:
        break;
    }
}

void CWorkspaceController::_onCommonContactItemClicked(const QModelIndex& index)
{
    if (!index.isValid()) {
        return;
    }
    const COrgItemData org = OrgDataOf(index);
    switch (org.type) {
    case OrgItemKind::FavUser:
        // The gid of a favourite user is in the session record, while the FreqDeptUser case below
        // takes it from the org record.
        emit onShowUserInfoTab(SessDataOf(index).gid);
        break;
    case OrgItemKind::FreqDeptUser:
        emit onShowUserInfoTab(org.gid);
        break;
    case OrgItemKind::FavSess:
        emit onShowSessInfoTab(SessDataOf(index).sessId);
        break;
    case OrgItemKind::GroupHeader: {
        COrgTreeView* tree = _tree();
        if (tree == nullptr) {
            break;
        }
        // Collapsing asks for nothing; every expansion sends a new request, which is how
        // favourites added meanwhile come into view.
        if (tree->isExpanded(index)) {
            tree->collapse(index);
        } else {
            tree->expand(index);
            _loadFrequentCategory(org.deptId);
        }
        break;
    }
    default:
        break;
    }
}

void CWorkspaceController::_openSess(const QString& sessId)
{
    if (m_hooks.openSess) {
        m_hooks.openSess(sessId);
    } else if (m_models.session) {
        m_models.session->OpenSess(QString(), sessId);
    }
}

// The hook replaces the whole call, own gid included. Otherwise the session model gets a fresh id,
// the user's own gid and the other person's; with neither hook nor model nothing happens.
void CWorkspaceController::_createSingleSess(qint64 gid)
{
    if (m_hooks.createSingleSess) {
        m_hooks.createSingleSess(gid);
        return;
    }
    if (m_models.session) {
        const qint64 me = m_hooks.myGid ? m_hooks.myGid() : AppModel::GetInstance()->GetGid();
        m_models.session->PrepareCreateSingleSess(ClientUtils::CreateUuid(), me, gid);
    }
}

void CWorkspaceController::_onFreqItemDbClicked(const QModelIndex& index)
{
    if (!index.isValid()) {
        return;
    }
    switch (OrgDataOf(index).type) {
    case OrgItemKind::FavUser:
        _createSingleSess(SessDataOf(index).gid);
        break;
    case OrgItemKind::FavSess:
        _openSess(SessDataOf(index).sessId);
        break;
    // Headers and departments open no chat; a header is toggled by the click handler alone.
    default:
        break;
    }
}

void CWorkspaceController::_onFavoriteGroupDbClicked(const QModelIndex& index)
{
    if (index.isValid()) {
        // Group list rows keep their session record under OrgDataRole, not SessDataRole, so
        // SessDataOf would return an empty one here.
        _openSess(index.data(OrgItemRole::OrgDataRole).value<CSessItemData>().sessId);
    }
}

void CWorkspaceController::_onGroupSessClicked(const QModelIndex& index)
{
    if (index.isValid()) {
        emit onShowSessInfoTab(index.data(OrgItemRole::OrgDataRole).value<CSessItemData>().sessId);
    }
}

void CWorkspaceController::_onSendMsgAction(qint64 gid)
{
    _createSingleSess(gid);
}

void CWorkspaceController::_onSendMsgAction(const QString& sessId)
{
    _openSess(sessId);
}

void CWorkspaceController::GetEntGroupSessList()
{
    if (!m_answers.entGroups) {
        return;
    }
    const std::weak_ptr<CWorkspaceController> weak = weak_from_this();
    m_answers.entGroups()
        .then(this,
              [weak](const QVector<CSessionInfo>& sessions) {
                  const auto self = weak.lock();
                  // The list is looked up when the answer arrives, since the widget may be gone by
                  // then.
                  CFavoriteSessionsListView* list = self ? self->m_groupListView.data() : nullptr;
                  if (list == nullptr) {
                      return;
                  }
                  // Cleared only now, so the old rows stay on view while the request runs and also
                  // when it fails.
                  list->GetModel()->clear();
                  for (const CSessionInfo& session : sessions) {
                      CSessItemData data;
                      data.sessId = session.sessionId;
                      data.chsName = session.title;
                      data.deptGroupKind = session.groupType;
                      data.iconFlag = session.isGroup;
                      auto* item = new QStandardItem();
                      item->setEditable(false);
                      // The role must match the one read by _onFavoriteGroupDbClicked and
                      // _onGroupSessClicked.
                      item->setData(QVariant::fromValue(data), OrgItemRole::OrgDataRole);
                      list->GetModel()->appendRow(item);
                  }
              })
        .fail([](const QString& message) { ZLOG_INFO << "CWorkspaceController::GetEntGroupSessList:" << message; });
}

// Stops after one removal, since the indexes behind the removed row shift. Does nothing without a
// tree, a category row or a match, as for a category not yet expanded.
void CWorkspaceController::_removeFirstChild(int32_t categoryId, const std::function<bool(const QModelIndex&)>& match)
{
    const QPersistentModelIndex row = m_categoryRows.value(categoryId);
    COrgTreeView* tree = m_frequentTreeView.data();
    if (tree == nullptr || !row.isValid() || row.model() != tree->GetModel()) {
        return;
    }
    QStandardItem* category = tree->GetModel()->itemFromIndex(row);
    for (int i = 0; category != nullptr && i < category->rowCount(); ++i) {
        if (match(category->child(i)->index())) {
            category->removeRow(i);
            return;
        }
    }
}

namespace {

// Logs a refused change with the data manager's text.
template <class T>
void LogFailure(const QtPromise::QPromise<T>& promise, const char* what)
{
    // The handler may run long after the call, so what must be a string literal or live as long.
    // It has to return a T because the promise carries one; the value itself is dropped.
    promise.fail([what](const QString& message) {
        ZLOG_INFO << what << message;
        return T();
    });
}

// Removes at most one element, in step with _removeFirstChild, and leaves the list alone when none
// matches.
template <class List, class Match>
void EraseFirst(List& list, Match match)
{
    const auto it = std::find_if(list.begin(), list.end(), match);
    if (it != list.end()) {
        list.erase(it);
    }
}

} // namespace

// Changes neither m_commonDepts nor the tree; the department can show up with the next load of its
// category.
void CWorkspaceController::AddFavoriteDept(int32_t deptId)
{
    if (m_models.workspace) {
        LogFailure(m_models.workspace->AddFavoriteDept(deptId), "CWorkspaceController::AddFavoriteDept");
    }
}

void CWorkspaceController::RemFavoriteDept(int32_t deptId)
{
    if (!m_answers.remDept) {
        return;
    }
    const std::weak_ptr<CWorkspaceController> weak = weak_from_this();
    auto removed = [weak](int32_t id) {
        if (const auto self = weak.lock()) {
            // List and row go together: were the list left alone, the next expansion would show
            // the removed department until the answer came. With ids 7, 42, 9 and 42 removed, the
            // list becomes 7, 9 and the second child row goes.
            EraseFirst(self->m_commonDepts, [id](const CDeptInfo& d) { return d.deptId == id; });
            self->_removeFirstChild(kCommonDept, [id](const QModelIndex& i) { return OrgDataOf(i).deptId == id; });
        }
        // Passing the id on keeps the promise's type for LogFailure. A refusal skips this handler,
        // so list and row stay as they were.
        return id;
    };
    LogFailure(m_answers.remDept(deptId).then(this, removed), "CWorkspaceController::RemFavoriteDept");
}

void CWorkspaceController::AddFavoriteSess(const QString& sessId)
{
    if (!m_models.workspace) {
        return;
    }
    // Captures nothing of the controller, so it needs no weak pointer.
    auto added = [](const QString& id) {
        ZLOG_INFO << "add favorite session:" << id << " succ";
        return id;
    };
    LogFailure(m_models.workspace->AddFavoriteSess(sessId).then(added), "CWorkspaceController::AddFavoriteSess");
}

void CWorkspaceController::RemoveFavSess(const QString& sessId)
{
    if (!m_answers.remSess) {
        return;
    }
    const std::weak_ptr<CWorkspaceController> weak = weak_from_this();
    auto removed = [weak](const QString& id) {
        if (const auto self = weak.lock()) {
            EraseFirst(self->m_commonGroups, [&id](const CSessionInfo& s) { return s.sessionId == id; });
            self->_removeFirstChild(kCommonGroup, [&id](const QModelIndex& i) { return SessDataOf(i).sessId == id; });
        }
        return id;
    };
    LogFailure(m_answers.remSess(sessId).then(this, removed), "CWorkspaceController::RemoveFavSess");
}

void CWorkspaceController::AddFavoriteUser(qint64 gid)
{
    if (!m_models.workspace) {
        return;
    }
    auto added = [](qint64 id) {
        ZLOG_INFO << "add favorite user, gid:" << id << " succ";
        return id;
    };
    LogFailure(m_models.workspace->AddFavoriteUser(gid).then(added), "CWorkspaceController::AddFavoriteUser");
}

// Touches frequent contacts only; the same person among the online reminders stays there.
void CWorkspaceController::RemFavoriteUser(qint64 gid)
{
    if (!m_answers.remUser) {
        return;
    }
    const std::weak_ptr<CWorkspaceController> weak = weak_from_this();
    auto removed = [weak](qint64 id) {
        if (const auto self = weak.lock()) {
            EraseFirst(self->m_frequentContacts, [id](const CUserInfo& u) { return u.gid == id; });
            self->_removeFirstChild(kFrequentContacts, [id](const QModelIndex& i) { return SessDataOf(i).gid == id; });
        }
        return id;
    };
    LogFailure(m_answers.remUser(gid).then(this, removed), "CWorkspaceController::RemFavoriteUser");
}

// m_onlineReminders is not changed here, only when that category is loaded.
void CWorkspaceController::AddOnlineNotifyUserList(qint64 gid)
{
    if (!m_models.workspace) {
        return;
    }
    auto added = [](qint64 id) {
        ZLOG_INFO << "AddOnlineNotifyUserList, gid:" << id << " succ";
        return id;
    };
    LogFailure(m_models.workspace->AddOnlineNotifyUserList(gid).then(added),
               "CWorkspaceController::AddOnlineNotifyUserList");
}
