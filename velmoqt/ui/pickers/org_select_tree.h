#pragma once

// The member picker's check-box tree: departments that open lazily and the users inside them, a
// node tree under an item model, the view with its mouse rules and the row painter. Nodes are only
// ever added while a model lives. Main thread.

#include "data/store/org_store_records.h"
#include "data/user_info.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>
#include <map>
#include <utility>

// Check states of the picker rows.
namespace PickState {
enum : int32_t { Absent = -1, Unchecked = 0, Checked = 2, Fixed = 3 };
} // namespace PickState

// Roles of the picker tree's rows beyond Qt's own.
namespace OrgSelectRole {
enum : int {
    Avatar = Qt::UserRole,          // 256: QIcon of a user's avatar
    Name = Qt::UserRole + 1,        // 257
    CheckMode = Qt::UserRole + 3,   // 259
    Expanded = Qt::UserRole + 9,    // 265
    Kind = Qt::UserRole + 10,       // 266
    ChildCount = Qt::UserRole + 11, // 267
    Interconnected = Qt::UserRole + 13, // 269
};
} // namespace OrgSelectRole

struct DeptNodeInfo {
    int32_t entId = 0;
    int32_t deptId = 0;
    QString name;
    int32_t checkState = 0;
    bool expanded = false;
};

struct UserNodeInfo {
    QString displayName;
    QString gidText; // decimal
    QString account;
    QString reserved;
    int32_t checkState = 0;
    bool interconnected = false;

    [[nodiscard]] qint64 Gid() const { return gidText.toLongLong(nullptr, 10); }
};

class TreeNode final : public QObject {
    Q_OBJECT

public:
    enum Kind : int32_t { Root = 0, Dept = 1, User = 2 };

    explicit TreeNode(TreeNode* parent = nullptr);
    ~TreeNode() override;

    [[nodiscard]] TreeNode* ChildAt(int i) const;
    [[nodiscard]] int ChildCount() const { return static_cast<int>(m_children.size()); }
    [[nodiscard]] int IndexOf(const TreeNode* child) const
    {
        return child && child->m_parent == this ? child->m_row : -1;
    }
    [[nodiscard]] bool IsDept() const { return m_kind == Dept; }
    [[nodiscard]] bool IsUser() const { return m_kind == User; }
    [[nodiscard]] int32_t KindOf() const { return m_kind; }
    [[nodiscard]] TreeNode* Parent() const { return m_parent; }
    [[nodiscard]] const DeptNodeInfo& GetDeptNodeInfo() const { return m_dept; }
    [[nodiscard]] const UserNodeInfo& GetUserNodeInfo() const { return m_user; }
    void SetDeptNodeInfo(const DeptNodeInfo& info) { m_dept = info; }
    void SetUserNodeInfo(const UserNodeInfo& info) { m_user = info; }
    // The check state of either kind.
    [[nodiscard]] int32_t CheckState() const { return m_kind == User ? m_user.checkState : m_dept.checkState; }

private:
    friend class OrgSelectTreeModel;

    int32_t m_kind = Root;
    TreeNode* m_parent = nullptr;
    // The position among the parent's children; fixed, since nodes are only ever appended.
    int m_row = 0;
    QVector<TreeNode*> m_children;
    DeptNodeInfo m_dept;
    UserNodeInfo m_user;
};

class OrgSelectTreeModel final : public QAbstractItemModel {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 30;

    explicit OrgSelectTreeModel(QObject* parent = nullptr);
    ~OrgSelectTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // parentId 0: a top-level department. Null when the parent is not here.
    TreeNode* InsertDeptNode(qint64 parentId, const CDeptInfo& info);
    // Null for department 0 or a department that is not here.
    TreeNode* InsertUserNode(int32_t entId, int32_t deptId, const CUserInfo& user);
    [[nodiscard]] int UserCount() const;
    [[nodiscard]] QModelIndex IndexOf(TreeNode* node) const;
    [[nodiscard]] TreeNode* Root() const { return m_root; }
    [[nodiscard]] TreeNode* DeptNode(int32_t entId, int32_t deptId) const;
    // Toggles a row between checked and unchecked under check mode 1.
    void Toggle(const QModelIndex& index);

    void SetCheckMode(int32_t mode) { m_checkMode = mode; }
    [[nodiscard]] int32_t CheckMode() const { return m_checkMode; }
    void SetInterconnected(bool on) { m_interconnected = on; }
    [[nodiscard]] bool Interconnected() const { return m_interconnected; }
    void SetWidth(int width) { m_width = width; }
    // Where display names and avatars come from; set by the picker's owner.
    void SetNameDisplayMode(int mode) { m_nameMode = mode; }
    // own: the member picker sets it as it makes the tree
    void SetAvatarLookup(std::function<QString(qint64)> lookup) { m_avatar = std::move(lookup); }
    void NotifyItemCount() { emit itemCountChange(UserCount() > 0); }

signals:
    void itemCountChange(bool bHasUser);

private:
    TreeNode* _nodeOf(const QModelIndex& index) const;
    void _append(TreeNode* parent, TreeNode* child);

    std::map<std::pair<int32_t, int32_t>, TreeNode*> m_deptIndex;
    int m_width = 0;
    TreeNode* m_root = nullptr;
    int32_t m_checkMode = 0;
    bool m_interconnected = false;
    int m_nameMode = 2;
    std::function<QString(qint64)> m_avatar;
};

class UserTreeItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit UserTreeItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The parts of a row of rectangle r.
    [[nodiscard]] static QRect CheckBoxRect(const QRect& r);
    [[nodiscard]] static QRect ArrowRect(const QRect& r);
    [[nodiscard]] static QRect DeptIconRect(const QRect& r);
    [[nodiscard]] static QRect DeptNameRect(const QRect& r);
    [[nodiscard]] static QRect AvatarRect(const QRect& r);
    [[nodiscard]] static QRect UserNameRect(const QRect& r);

private:
    QColor m_namePen = Qt::black;
};

class COrgUserSelectTreeView final : public QTreeView {
    Q_OBJECT

public:
    explicit COrgUserSelectTreeView(QWidget* parent = nullptr);

    [[nodiscard]] OrgSelectTreeModel* GetModel() const { return m_model; }
    TreeNode* InsertDeptNode(qint64 parentId, const CDeptInfo& info) { return m_model->InsertDeptNode(parentId, info); }
    TreeNode* InsertUserNode(int32_t entId, int32_t deptId, const CUserInfo& user)
    {
        return m_model->InsertUserNode(entId, deptId, user);
    }
    void SetNodeExpandedFlag(const QModelIndex& index, bool expanded);
    [[nodiscard]] TreeNode* NodeFromIndex(const QModelIndex& index) const;
    void NotifyItemCount() { m_model->NotifyItemCount(); }
    // Repaints the rows; each changed row has already reported itself.
    void RefreshLayout();
    void SetCheckMode(int32_t mode) { m_model->SetCheckMode(mode); }
    void SetInterconnected(bool on) { m_model->SetInterconnected(on); }

signals:
    void itemCountChange(bool bHasUser); // own: a relay of the model's; the picker reads the counts when it needs them
    void onUserNodeClick(QModelIndex index, bool checkState);
    void itemDeptExpand(QModelIndex index, bool bExpanded);
    void onUIDeptSelIconClick(int32_t entId, int32_t depId, int32_t uiVisibleType);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    OrgSelectTreeModel* m_model = nullptr;
    UserTreeItemDelegate* m_delegate = nullptr;
};
