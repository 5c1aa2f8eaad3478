/*
 * Keeps a tree of departments and users, shows it with check boxes and turns mouse clicks into
 * checks and expansion. Nodes belong to the model through a root that has no index of its own, and
 * each model index carries its node pointer. Rows come in by the two insert methods, so a
 * department has to exist before anything is put under it. The delegate paints from the roles that
 * data() answers, while the view changes rows through setData() and Toggle() and then signals what
 * happened. A department that still has no children signals its listener to supply rows.
 */
#include "org_select_tree.h"

#include "client_utils/user_texts.h"

#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>

namespace {

// A w x h square centred both ways in the column (x, width) spanning the row's height.
QRect Centred(const QRect& row, int x, int width, int w, int h)
{
    // The halves are whole pixels: a 16 wide box in a 30 wide column at x 10 starts at 10 + 7 =
    // 17, and in a 30 high row it starts 7 below the top.
    return QRect(x + (width - w) / 2, row.top() + (row.height() - h) / 2, w, h);
}

// Loads a picture on first use and keeps it in Qt's application-wide pixmap cache under its path.
// The cache may evict entries, so a miss simply loads the picture again.
QPixmap Picture(const QString& path)
{
    QPixmap pixmap;
    if (!QPixmapCache::find(path, &pixmap)) {
        pixmap.load(path);
        QPixmapCache::insert(path, pixmap);
    }
    return pixmap;
}

} // namespace

TreeNode::TreeNode(TreeNode* parent) : QObject(parent), m_parent(parent) {}

TreeNode::~TreeNode() = default; // the children go with their Qt parent

// A position outside the children gives null, which OrgSelectTreeModel::index() turns into an
// invalid index.
TreeNode* TreeNode::ChildAt(int i) const
{
    return i >= 0 && i < m_children.size() ? m_children.at(i) : nullptr;
}

OrgSelectTreeModel::OrgSelectTreeModel(QObject* parent) : QAbstractItemModel(parent), m_root(new TreeNode(nullptr)) {}

OrgSelectTreeModel::~OrgSelectTreeModel()
{
    // The root was made without a Qt parent, so it has to be freed here; the nodes below it go
    // with it.
    delete m_root;
}

TreeNode* OrgSelectTreeModel::_nodeOf(const QModelIndex& index) const
{
    // An invalid index stands for the root, which lets index() and rowCount() serve the top-level
    // rows without a special case.
    return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : m_root;
}

QModelIndex OrgSelectTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex() checks the position against rowCount() and columnCount(), so negative and too
    // large rows stop here.
    if (!hasIndex(row, column, parent)) {
        return {};
    }
    TreeNode* child = _nodeOf(parent)->ChildAt(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex OrgSelectTreeModel::parent(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return {};
    }
    TreeNode* parent = _nodeOf(index)->Parent();
    // The root must never appear as an index: a top-level node reports an invalid parent, which is
    // how Qt recognises the top level.
    if (parent == nullptr || parent == m_root) {
        return {};
    }
    // The index describes the parent itself, so its row is its place among the grandparent's
    // children.
    const int row = parent->Parent() ? parent->Parent()->IndexOf(parent) : 0;
    return createIndex(row, 0, parent);
}

int OrgSelectTreeModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0) {
        return 0;
    }
    return _nodeOf(parent)->ChildCount();
}

int OrgSelectTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

// Null and the root both give an invalid index. _append() relies on this when it announces a new
// top-level row.
QModelIndex OrgSelectTreeModel::IndexOf(TreeNode* node) const
{
    if (node == nullptr || node == m_root || node->Parent() == nullptr) {
        return {};
    }
    return createIndex(node->Parent()->IndexOf(node), 0, node);
}

QVariant OrgSelectTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return {};
    }
    const TreeNode* node = _nodeOf(index);
    const bool dept = node->IsDept();
    switch (role) {
    case Qt::TextAlignmentRole:
        return int(Qt::AlignVCenter);
    case Qt::CheckStateRole:
        return node->CheckState();
    case Qt::SizeHintRole:
        // The width is what SetWidth() last stored, 0 until the view is first shown; the height is
        // the same for every row.
        return QSize(m_width, kRowHeight);
    case OrgSelectRole::Avatar: {
        const qint64 gid = dept ? 0 : node->GetUserNodeInfo().Gid();
        return QIcon(m_avatar ? m_avatar(gid) : QString());
    }
    case OrgSelectRole::Name:
        return dept ? node->GetDeptNodeInfo().name : node->GetUserNodeInfo().displayName;
    case OrgSelectRole::CheckMode:
        return m_checkMode;
    case OrgSelectRole::Expanded:
        return dept ? node->GetDeptNodeInfo().expanded : false;
    case OrgSelectRole::Kind:
        return node->KindOf();
    case OrgSelectRole::ChildCount:
        return node->ChildCount();
    case OrgSelectRole::Interconnected:
        // This answers the tree-wide flag and not the one stored in a user node, so all rows
        // agree.
        return m_interconnected;
    default:
        return {};
    }
}

bool OrgSelectTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid()) {
        return false;
    }
    TreeNode* node = _nodeOf(index);
    switch (role) {
    case Qt::CheckStateRole:
        if (node->IsUser()) {
            // A Fixed user keeps its state whatever the caller asks for. Departments have no such
            // lock here, so the view tests for Fixed before it toggles one.
            if (node->m_user.checkState == PickState::Fixed) {
                return false;
            }
            node->m_user.checkState = value.toInt();
        } else {
            node->m_dept.checkState = value.toInt();
        }
        emit dataChanged(index, index, {role});
        return true;
    case OrgSelectRole::Expanded:
        node->m_dept.expanded = value.toBool();
        emit dataChanged(index, index, {role});
        return true;
    case OrgSelectRole::Interconnected:
        if (node->IsUser()) {
            node->m_user.interconnected = value.toBool();
        }
        return false;
    default:
        return false;
    }
}

TreeNode* OrgSelectTreeModel::DeptNode(int32_t entId, int32_t deptId) const
{
    // The key is the pair, so equal department ids under two entIds are separate nodes.
    const auto found = m_deptIndex.find({entId, deptId});
    return found == m_deptIndex.end() ? nullptr : found->second;
}

// Adds the child as the last row. Its m_row is set before it joins the list and stays right only
// because rows are neither inserted in the middle nor removed. The list may change only between
// the begin and end calls, or attached views lose track of the rows.
void OrgSelectTreeModel::_append(TreeNode* parent, TreeNode* child)
{
    const int row = parent->ChildCount();
    beginInsertRows(IndexOf(parent), row, row);
    child->m_row = row;
    parent->m_children.append(child);
    endInsertRows();
}

// The parent is looked up under the entId of the new department, so info.entId must be filled in
// before the call.
TreeNode* OrgSelectTreeModel::InsertDeptNode(qint64 parentId, const CDeptInfo& info)
{
    TreeNode* parent = m_root;
    if (parentId != 0) {
        parent = DeptNode(info.entId, static_cast<int32_t>(parentId));
        if (parent == nullptr) {
            return nullptr;
        }
        // The lookup narrowed parentId to 32 bits, so the full value is compared again. For
        // example, 4294967301 narrows to 5 and finds department 5, but is turned down here because
        // the two numbers differ.
        if (!parent->IsDept() || parent->m_dept.deptId != parentId) {
            NotifyItemCount();
            return nullptr;
        }
    }
    auto* node = new TreeNode(parent);
    node->m_kind = TreeNode::Dept;
    node->m_dept.entId = info.entId;
    node->m_dept.deptId = info.deptId;
    node->m_dept.name = info.deptName;
    // A department added under a Checked one starts Checked. Under a Fixed or Unchecked parent, or
    // at the top level, it starts Unchecked.
    node->m_dept.checkState = parent != m_root && parent->m_dept.checkState == PickState::Checked
                                  ? PickState::Checked
                                  : PickState::Unchecked;
    // Registered before the row is announced, so a slot woken by the insertion can already find
    // the department.
    m_deptIndex[{info.entId, info.deptId}] = node;
    _append(parent, node);
    NotifyItemCount();
    return node;
}

TreeNode* OrgSelectTreeModel::InsertUserNode(int32_t entId, int32_t deptId, const CUserInfo& user)
{
    if (deptId == 0) {
        return nullptr;
    }
    TreeNode* dept = DeptNode(entId, deptId);
    if (dept == nullptr) {
        NotifyItemCount();
        return nullptr;
    }
    auto* node = new TreeNode(dept);
    node->m_kind = TreeNode::User;
    // The name is formatted once, at insertion, so the display mode has to be set before users are
    // added; a later change does not rename existing rows.
    node->m_user.displayName = ClientUtils::FormatUserName(m_nameMode, user.account, user.chsName);
    node->m_user.gidText = QString::number(user.gid, 10);
    node->m_user.account = user.account;
    node->m_user.interconnected = m_interconnected;
    node->m_user.checkState =
        dept->m_dept.checkState == PickState::Checked ? PickState::Checked : PickState::Unchecked;
    _append(dept, node);
    NotifyItemCount();
    return node;
}

// Adds up the direct children of the top-level rows, departments as well as users, and goes no
// deeper. Two top departments with 3 and 4 children give 7, whatever lies below those.
int OrgSelectTreeModel::UserCount() const
{
    int count = 0;
    for (const TreeNode* top : m_root->m_children) {
        count += top->ChildCount();
    }
    return count;
}

void OrgSelectTreeModel::Toggle(const QModelIndex& index)
{
    if (m_checkMode != 1) {
        return;
    }
    const int state = index.data(Qt::CheckStateRole).toInt();
    // Checked becomes Unchecked and the other states become Checked, except that setData() refuses
    // the change for a Fixed user.
    setData(index, state == PickState::Checked ? PickState::Unchecked : PickState::Checked, Qt::CheckStateRole);
}

UserTreeItemDelegate::UserTreeItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// The row's parts are chained, each placed from the one to its left, so moving the box moves them
// all. In a row starting at x 0 the box is at 17, a department's arrow at 35 and its icon at 57,
// while a user's avatar is at 43.
QRect UserTreeItemDelegate::CheckBoxRect(const QRect& r)
{
    return Centred(r, r.left() + 10, 30, 16, 16);
}

QRect UserTreeItemDelegate::ArrowRect(const QRect& r)
{
    return Centred(r, CheckBoxRect(r).x() + 16, 20, 16, 16);
}

QRect UserTreeItemDelegate::DeptIconRect(const QRect& r)
{
    return Centred(r, ArrowRect(r).x() + 16, 30, 18, 18);
}

QRect UserTreeItemDelegate::DeptNameRect(const QRect& r)
{
    // The width falls below zero in rows narrower than 80, which is why paint() clamps it before
    // eliding the name.
    return QRect(DeptIconRect(r).x() + 28, r.top(), r.width() - 80, r.height());
}

QRect UserTreeItemDelegate::AvatarRect(const QRect& r)
{
    return Centred(r, CheckBoxRect(r).x() + 26, 18, 18, 18);
}

QRect UserTreeItemDelegate::UserNameRect(const QRect& r)
{
    // The name gets at most 160 pixels: a 300 wide row gives 160, a 200 wide row 113.
    const int w = qMin(r.width() - 87, 160);
    return Centred(r, AvatarRect(r).x() + 28, w, w, r.height()).translated(0, -2);
}

// Paints the whole row itself without the base class. The painter is shared between rows, so the
// font and pen changes are undone by the closing restore().
void UserTreeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid()) {
        return;
    }
    QStyleOptionViewItem opt(option);
    opt.state &= ~QStyle::State_HasFocus;
    const QRect& r = opt.rect;
    painter->save();
    QColor fill = Qt::white;
    // Selection is tested first and therefore wins over hover.
    if (opt.state & QStyle::State_Selected) {
        fill = QColor(227, 227, 227);
    } else if (opt.state & QStyle::State_MouseOver) {
        fill = QColor(240, 240, 240);
    }
    painter->fillRect(r, fill);

    QFont font = painter->font();
    font.setPixelSize(13);
    const int kind = index.data(OrgSelectRole::Kind).toInt();
    const QString name = index.data(OrgSelectRole::Name).toString();
    if (kind == TreeNode::Dept) {
        const bool expanded = index.data(OrgSelectRole::Expanded).toBool();
        const QPixmap arrow =
            Picture(expanded ? QStringLiteral(":/orgselectwnd/20000_017.png") : QStringLiteral(":/orgselectwnd/20000_018.png"));
        const QRect arrowRect = ArrowRect(r);
        // The arrow keeps its own size up to the 16 x 16 cell and is centred there, so a small
        // picture is not stretched.
        const QSize arrowSize = arrow.size().boundedTo(arrowRect.size());
        painter->drawPixmap(QRect(arrowRect.center() - QPoint(arrowSize.width() / 2, arrowSize.height() / 2), arrowSize),
                            arrow);
        painter->drawPixmap(DeptIconRect(r), Picture(QStringLiteral(":/orgselectwnd/10000_004.png")), QRect(0, 0, 18, 18));
        // The font has to be set before fontMetrics() is read, or the name would be elided to the
        // wrong width.
        painter->setFont(font);
        const QRect nameRect = DeptNameRect(r);
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(name, Qt::ElideRight, qMax(0, nameRect.width())));
    } else if (kind == TreeNode::User) {
        QVariant avatar = index.data(OrgSelectRole::Avatar);
        const QIcon icon = avatar.canConvert<QIcon>() ? avatar.value<QIcon>() : QIcon(avatar.toString());
        icon.paint(painter, AvatarRect(r), Qt::AlignCenter);
        painter->setFont(font);
        painter->setPen(m_namePen);
        const QRect nameRect = UserNameRect(r);
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(name, Qt::ElideRight, qMax(0, nameRect.width())));
    }
    // This matches boxShown in mouseReleaseEvent(); if one rule changes without the other, clicks
    // land on a box that is not drawn.
    const bool interconnectedDept = index.data(OrgSelectRole::Interconnected).toBool() && kind == TreeNode::Dept;
    if (index.data(OrgSelectRole::CheckMode).toInt() == 1 && !interconnectedDept) {
        const int state = index.data(Qt::CheckStateRole).toInt();
        // The strip stacks 16 pixel cells: Unchecked uses the first at 0, Checked the fourth at 48
        // and Fixed the fifth at 64.
        const int cell = state == PickState::Fixed ? 64 : (state == PickState::Checked ? 48 : 0);
        const QPixmap strip = Picture(QStringLiteral(":/orgselectwnd/20000_016.png"));
        painter->drawPixmap(CheckBoxRect(r), strip, QRect(0, cell, 16, 16));
    }
    painter->restore();
}

COrgUserSelectTreeView::COrgUserSelectTreeView(QWidget* parent)
    : QTreeView(parent), m_model(new OrgSelectTreeModel(this)), m_delegate(new UserTreeItemDelegate(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setAutoScroll(false);
    setAnimated(true);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    // mouseReleaseEvent() opens and closes rows itself, so Qt's own double-click expansion would
    // turn a row a second time.
    setExpandsOnDoubleClick(false);
    setIndentation(20);
    connect(m_model, &OrgSelectTreeModel::itemCountChange, this, &COrgUserSelectTreeView::itemCountChange);
}

// Stores only the flag that picks the arrow picture. The row itself opens or closes through
// setExpanded(), so a caller has to keep the two in step.
void COrgUserSelectTreeView::SetNodeExpandedFlag(const QModelIndex& index, bool expanded)
{
    resizeColumnToContents(0);
    m_model->setData(index, expanded, OrgSelectRole::Expanded);
}

// The pointer is cast unchecked, so the index must come from this view's own model.
TreeNode* COrgUserSelectTreeView::NodeFromIndex(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : m_model->Root();
}

void COrgUserSelectTreeView::RefreshLayout()
{
    viewport()->update();
}

void COrgUserSelectTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid()) {
        return;
    }
    TreeNode* node = NodeFromIndex(index);
    // Read before any toggle, because the signals below are worked out from the state the row had
    // when clicked.
    const int before = index.data(Qt::CheckStateRole).toInt();
    const auto toggleUser = [&] {
        m_model->Toggle(index);
        // The flag is the state the click asks for, true when the row was not Checked. It is sent
        // in every check mode, even where Toggle() does nothing.
        emit onUserNodeClick(index, before != PickState::Checked);
    };
    // An interconnected tree paints no department boxes: there a department row opens wherever clicked.
    const bool boxShown = !(node->IsDept() && m_model->Interconnected());
    if (boxShown && UserTreeItemDelegate::CheckBoxRect(visualRect(index)).contains(event->pos())) {
        // A click on a Fixed box is used up here, so it does not fall through and open the
        // department.
        if (before == PickState::Fixed) {
            return;
        }
        if (node->IsDept()) {
            m_model->Toggle(index);
            const DeptNodeInfo& dept = node->GetDeptNodeInfo();
            // The last argument tells the earlier state: 2 when the department was Checked,
            // otherwise 0.
            emit onUIDeptSelIconClick(dept.entId, dept.deptId, before == PickState::Checked ? 2 : 0);
        } else if (node->IsUser()) {
            toggleUser();
        }
        return;
    }
    if (node->IsUser()) {
        if (before != PickState::Fixed) {
            toggleUser();
        }
    } else if (node->IsDept()) {
        const bool expand = !isExpanded(index);
        setExpanded(index, expand);
        if (node->ChildCount() > 0) {
            m_model->setData(index, expand, OrgSelectRole::Expanded);
        } else {
            // The Expanded flag is left alone here because the controller flips it once the answer
            // is in. Setting it now would make that flip close the row again.
            emit itemDeptExpand(index, expand);
        }
    }
}

void COrgUserSelectTreeView::showEvent(QShowEvent* event)
{
    QTreeView::showEvent(event);
    // The width feeds the size hint, so it is refreshed each time the view is shown.
    m_model->SetWidth(width());
}
