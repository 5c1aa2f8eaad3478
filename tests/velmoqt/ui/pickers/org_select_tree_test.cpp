// The picker's check-box tree: insert rules, clicks by area, the count signal, setData, and the
// user order of the enterprise's rule.

#include "fake_picker_backend.h"
#include "ui/pickers/org_select_tree.h"

#include "model/user_sort.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <random>

using velmo::picker_test::User;

namespace {

// The parent stored in the record is 0 throughout; where a row goes is decided by the first
// argument of InsertDeptNode. The enterprise id is set separately and matters for the
// interconnected rows.
CDeptInfo Dept(int32_t id, const QString& name, int32_t entId = 0)
{
    CDeptInfo dept(id, name, id, 0);
    dept.entId = entId;
    return dept;
}

struct Tree {
    // The fixed size leaves room for the few rows of a test, so their rectangles lie inside the
    // viewport and can be clicked. Check mode 1 is what the rows later report under the CheckMode
    // role.
    Tree()
    {
        view.resize(300, 400);
        view.SetCheckMode(1);
    }
    OrgSelectTreeModel& model() { return *view.GetModel(); }
    QModelIndex IndexOf(TreeNode* node) { return model().IndexOf(node); }
    // Clicks go to the viewport because visualRect is given in its coordinates. The box centre
    // comes from the delegate, so the test follows a changed layout; the other point is near the
    // right edge, away from the box. The row must be visible: a child of a collapsed department
    // has an empty rectangle, so callers expand first.
    void Click(TreeNode* node, bool inBox)
    {
        const QRect rect = view.visualRect(IndexOf(node));
        const QPoint at = inBox ? UserTreeItemDelegate::CheckBoxRect(rect).center() : QPoint(rect.right() - 20, rect.center().y());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    }

    // Declared before the tester, whose initialiser asks the view for its model. Members are built
    // in the order of declaration, so swapping them would use a view that does not exist yet.
    COrgUserSelectTreeView view;
    // Warnings only: role 10 carries 3 for a fixed row, outside Qt::CheckState.
    QAbstractItemModelTester tester{view.GetModel(), QAbstractItemModelTester::FailureReportingMode::Warning};
};

TEST(OrgSelectTree, InsertRulesAsATable)
{
    struct Case {
        const char* name;
        int parentState; // -1: no parent department
        bool user;
        int32_t deptId; // where the new row goes
        bool made;
        // Whether itemCountChange is emitted. It is not the same as made: a user aimed at an
        // absent department is not added, yet the signal comes.
        bool counted;
        int state;
    };
    // A new row takes over a parent's checked state 2, so a department opened after it was checked
    // shows its rows checked. The fixed state 3 is not handed down: such rows start at 0.
    const Case cases[] = {
        {"department under an absent parent", -1, false, 99, false, false, 0},
        {"user in department 0", -1, true, 0, false, false, 0},
        {"user in an absent department", -1, true, 99, false, true, 0},
        {"department under a checked one", 2, false, 1, true, true, 2},
        {"user under a checked one", 2, true, 1, true, true, 2},
        {"department under a fixed one", 3, false, 1, true, true, 0},
        {"user under a fixed one", 3, true, 1, true, true, 0},
        {"user under an unchecked one", 0, true, 1, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        TreeNode* top = tree.view.InsertDeptNode(0, Dept(1, QStringLiteral("Top")));
        ASSERT_NE(top, nullptr);
        // With -1 the Top department still exists, but the new row is aimed at 99 or 0 instead of
        // at it.
        if (c.parentState >= 0) {
            tree.model().setData(tree.IndexOf(top), c.parentState, Qt::CheckStateRole);
        }
        // Created after Top was inserted and marked, so the signal caused by that insert is not
        // counted for the case.
        QSignalSpy counts(&tree.model(), &OrgSelectTreeModel::itemCountChange);
        TreeNode* node = nullptr;
        if (c.user) {
            node = tree.view.InsertUserNode(0, c.deptId, User(100 + c.deptId, QStringLiteral("Ann")));
        } else {
            CDeptInfo child = Dept(2, QStringLiteral("Child"));
            node = tree.view.InsertDeptNode(c.deptId, child);
        }
        EXPECT_EQ(node != nullptr, c.made);
        EXPECT_EQ(!counts.isEmpty(), c.counted);
        if (node) {
            EXPECT_EQ(node->CheckState(), c.state);
            // The row must hang below Top, not beside it, although the child's own record names
            // parent 0.
            EXPECT_EQ(tree.model().rowCount(tree.IndexOf(top)), 1);
        }
    }
}

TEST(OrgSelectTree, CountSignalTellsWhetherAnyTopDepartmentHasAChild)
{
    Tree tree;
    QSignalSpy counts(&tree.model(), &OrgSelectTreeModel::itemCountChange);
    tree.view.InsertDeptNode(0, Dept(1, QStringLiteral("A")));
    tree.view.InsertDeptNode(0, Dept(2, QStringLiteral("B")));
    ASSERT_EQ(counts.size(), 2);
    // Two top departments without children still report false: the value is about children of top
    // rows, not about rows.
    EXPECT_FALSE(counts.at(1).at(0).toBool());
    // Ann goes under B, the second top department, so looking at the first one alone would not
    // give true.
    tree.view.InsertUserNode(0, 2, User(5, QStringLiteral("Ann")));
    EXPECT_TRUE(counts.last().at(0).toBool());
    EXPECT_EQ(tree.model().UserCount(), 1);
}

TEST(OrgSelectTree, SetDataRefusesFixedUsersAndTheInterconnectedRole)
{
    Tree tree;
    tree.view.InsertDeptNode(0, Dept(1, QStringLiteral("A")));
    TreeNode* user = tree.view.InsertUserNode(0, 1, User(5, QStringLiteral("Ann")));
    const QModelIndex index = tree.IndexOf(user);
    // Moving from 0 to 3 is accepted; it is leaving 3 that is refused below.
    EXPECT_TRUE(tree.model().setData(index, 3, Qt::CheckStateRole));
    // Attached after the accepted change, so the final emptiness check covers the refused calls: a
    // refusal must not make the view repaint.
    QSignalSpy changed(&tree.model(), &QAbstractItemModel::dataChanged);
    EXPECT_FALSE(tree.model().setData(index, 0, Qt::CheckStateRole));
    EXPECT_EQ(user->CheckState(), 3);
    EXPECT_FALSE(tree.model().setData(index, true, OrgSelectRole::Interconnected));
    EXPECT_TRUE(user->GetUserNodeInfo().interconnected);
    EXPECT_TRUE(changed.isEmpty());
    // An invalid index must be turned down without being dereferenced.
    EXPECT_FALSE(tree.model().setData(QModelIndex(), 2, Qt::CheckStateRole));
}

TEST(OrgSelectTree, ClicksByArea)
{
    // QSignalSpy records arguments by their type name, and the signals use the alias int32_t,
    // which Qt has to be told about for the values to be readable.
    qRegisterMetaType<int32_t>("int32_t");
    Tree tree;
    tree.view.show();
    TreeNode* dept = tree.view.InsertDeptNode(0, Dept(1, QStringLiteral("Sales")));
    // This one stays without children, so its clicks keep asking for data, while Sales has two
    // users and just opens and closes.
    TreeNode* empty = tree.view.InsertDeptNode(0, Dept(2, QStringLiteral("Empty")));
    TreeNode* user = tree.view.InsertUserNode(0, 1, User(5, QStringLiteral("Ann")));
    TreeNode* fixed = tree.view.InsertUserNode(0, 1, User(6, QStringLiteral("Bob")));
    tree.model().setData(tree.IndexOf(fixed), 3, Qt::CheckStateRole);
    // Needed before the user rows can be clicked, as rows of a collapsed department have no
    // rectangle.
    tree.view.expand(tree.IndexOf(dept));
    QSignalSpy users(&tree.view, &COrgUserSelectTreeView::onUserNodeClick);
    QSignalSpy boxes(&tree.view, &COrgUserSelectTreeView::onUIDeptSelIconClick);
    QSignalSpy expands(&tree.view, &COrgUserSelectTreeView::itemDeptExpand);

    // A user row toggles wherever it is clicked.
    tree.Click(user, true);
    EXPECT_EQ(user->CheckState(), 2);
    tree.Click(user, false);
    EXPECT_EQ(user->CheckState(), 0);
    ASSERT_EQ(users.size(), 2);
    EXPECT_TRUE(users.at(0).at(1).toBool());
    EXPECT_FALSE(users.at(1).at(1).toBool());

    // A fixed user ignores both.
    tree.Click(fixed, true);
    tree.Click(fixed, false);
    EXPECT_EQ(fixed->CheckState(), 3);
    EXPECT_EQ(users.size(), 2);

    // A department's box toggles it and reports the state before; the rest of the row opens it.
    tree.Click(dept, true);
    EXPECT_EQ(dept->CheckState(), 2);
    ASSERT_EQ(boxes.size(), 1);
    // Argument 1 is the department's id and argument 2 the state before the click: 0, although the
    // box now reads 2. The picker's controller relies on getting the old state.
    EXPECT_EQ(boxes.at(0).at(1).toInt(), 1);
    EXPECT_EQ(boxes.at(0).at(2).toInt(), 0);
    // With no children to show, each click asks for them again, so two clicks give two requests.
    tree.Click(empty, false);
    tree.Click(empty, false);
    EXPECT_EQ(expands.size(), 2);
    // With children it only opens or closes, and its flag follows.
    tree.view.collapse(tree.IndexOf(dept));
    tree.Click(dept, false);
    EXPECT_EQ(expands.size(), 2);
    EXPECT_TRUE(tree.view.isExpanded(tree.IndexOf(dept)));
    EXPECT_TRUE(dept->GetDeptNodeInfo().expanded);

    // A fixed department ignores its box and still opens and closes.
    tree.model().setData(tree.IndexOf(empty), 3, Qt::CheckStateRole);
    tree.Click(empty, true);
    EXPECT_EQ(boxes.size(), 1);
    tree.Click(empty, false);
    EXPECT_EQ(expands.size(), 3);
}

TEST(OrgSelectTree, AnInterconnectedDepartmentOpensWhereItsUnpaintedBoxWouldBe)
{
    qRegisterMetaType<int32_t>("int32_t");
    Tree tree;
    tree.view.SetInterconnected(true);
    tree.view.show();
    // The company id follows the same formula as in the picker, -11 - 20002 = -20013, and the
    // record carries the enterprise id 20002.
    TreeNode* company = tree.view.InsertDeptNode(0, Dept(-20013, QStringLiteral("Partner Works"), 20002));
    QSignalSpy boxes(&tree.view, &COrgUserSelectTreeView::onUIDeptSelIconClick);
    QSignalSpy expands(&tree.view, &COrgUserSelectTreeView::itemDeptExpand);
    // No box is painted for such a department, so a click at that spot must count as a click on
    // the row: it asks to expand and leaves the state at 0.
    tree.Click(company, true);
    EXPECT_EQ(company->CheckState(), 0) << "not ticked";
    EXPECT_TRUE(boxes.isEmpty());
    ASSERT_EQ(expands.size(), 1);
    EXPECT_TRUE(expands.at(0).at(1).toBool());
    // Its users still tick wherever they are clicked.
    TreeNode* user = tree.view.InsertUserNode(20002, -20013, User(20002000000001LL, QStringLiteral("Lin")));
    tree.view.expand(tree.IndexOf(company));
    tree.Click(user, true);
    EXPECT_EQ(user->CheckState(), 2);
}

TEST(OrgSelectTree, RowsCarryTheirRoles)
{
    Tree tree;
    tree.view.SetInterconnected(true);
    // Enterprise 7 gives the company id -11 - 7 = -18; the user inserted next names the same pair,
    // 7 and -18, to land under it.
    TreeNode* dept = tree.view.InsertDeptNode(0, Dept(-18, QStringLiteral("Partner"), 7));
    TreeNode* user = tree.view.InsertUserNode(7, -18, User(velmo::picker_test::kGlobal, QStringLiteral("Zed")));
    ASSERT_NE(user, nullptr);
    const QModelIndex d = tree.IndexOf(dept);
    const QModelIndex u = tree.IndexOf(user);
    // The delegate and the controllers tell rows apart by these numbers: 1 for a department, 2 for
    // a user.
    EXPECT_EQ(d.data(OrgSelectRole::Kind).toInt(), 1);
    EXPECT_EQ(u.data(OrgSelectRole::Kind).toInt(), 2);
    EXPECT_EQ(d.data(OrgSelectRole::ChildCount).toInt(), 1);
    EXPECT_EQ(u.data(OrgSelectRole::Name).toString(), QStringLiteral("Zed"));
    EXPECT_TRUE(user->GetUserNodeInfo().interconnected);
    EXPECT_EQ(user->GetUserNodeInfo().Gid(), velmo::picker_test::kGlobal);
    EXPECT_EQ(u.data(OrgSelectRole::CheckMode).toInt(), 1);
    EXPECT_EQ(u.data(Qt::SizeHintRole).toSize().height(), 30);
    EXPECT_EQ(u.parent(), d);
}

// --- the user order

CUserInfo Sorted(int32_t weight, const QString& account, const QString& chsName = QString())
{
    CUserInfo user;
    user.sortId = weight;
    user.account = account;
    user.chsName = chsName;
    return user;
}

TEST(UserSortCompare, OrdersByWeightSignThenNames)
{
    struct Case {
        const char* name;
        int rule;
        CUserInfo a;
        CUserInfo b;
        // Both directions are stated, because less(a, b) being false alone could also mean that
        // the two are equivalent.
        bool aFirst;
        bool bFirst;
    };
    // Of the weight just the sign counts: 5 and 3 are both positive, so the names decide and "aa"
    // comes before "zz", whereas 0 against -2 is settled by the weight. Case-sensitive order puts
    // capitals first, so "Bob" precedes "alice". Under rule 2 names go by their initials, L for 李
    // before Z for 张, and where one name begins with the other the longer one leads.
    const Case cases[] = {
        {"weight 5 before 0", 2, Sorted(5, QStringLiteral("zz")), Sorted(0, QStringLiteral("aa")), true, false},
        {"weights 5 and 3 fall through to the names", 2, Sorted(5, QStringLiteral("zz")),
         Sorted(3, QStringLiteral("aa")), false, true},
        {"weight 0 before -2", 2, Sorted(0, QStringLiteral("zz")), Sorted(-2, QStringLiteral("aa")), true, false},
        {"rule 1: Bob before alice", 1, Sorted(0, QStringLiteral("Bob")), Sorted(0, QStringLiteral("alice")), true,
         false},
        {"rule 3: case-sensitive accounts", 3, Sorted(0, QStringLiteral("Zoe")), Sorted(0, QStringLiteral("amy")),
         true, false},
        {"rule 2: initials decide", 2, Sorted(0, QStringLiteral("x"), QStringLiteral("张三")),
         Sorted(0, QStringLiteral("y"), QStringLiteral("李四")), false, true},
        {"rule 2: the longer name first", 2, Sorted(0, QStringLiteral("x"), QStringLiteral("王小明")),
         Sorted(0, QStringLiteral("y"), QStringLiteral("王小")), true, false},
        {"rule 2: the account stands in for an empty name", 2, Sorted(0, QStringLiteral("bo")),
         Sorted(0, QStringLiteral("al")), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UserSortCompare less(c.rule);
        EXPECT_EQ(less(c.a, c.b), c.aFirst);
        EXPECT_EQ(less(c.b, c.a), c.bFirst);
    }
}

TEST(UserSortCompare, IsAStrictWeakOrderOverRandomUsers)
{
    // A fixed seed makes a failure repeatable.
    std::mt19937 random(65);
    // The alphabet is small and mixes cases and scripts, so that equal names, shared beginnings
    // and Latin against Chinese all turn up among 60 users.
    const QString letters = QStringLiteral("aAbB张王李");
    std::vector<CUserInfo> users;
    for (int i = 0; i < 60; ++i) {
        QString name;
        // The loop runs down to 0 inclusive, so a name has one to three letters and is never
        // empty.
        for (int n = int(random() % 3); n >= 0; --n) {
            name += letters.at(int(random() % letters.size()));
        }
        // Weights run from -2 to 2, which covers both signs and zero. About half the users have no
        // name, so accounts and names are compared with each other too.
        users.push_back(Sorted(int(random() % 5) - 2, name, random() % 2 ? name : QString()));
    }
    for (const int rule : {1, 2}) {
        const UserSortCompare less(rule);
        // Neither comes first. Sorting needs this relation to be transitive as well; std::sort has
        // undefined behaviour with a comparison that breaks it.
        const auto equivalent = [&less](const CUserInfo& x, const CUserInfo& y) { return !less(x, y) && !less(y, x); };
        for (const CUserInfo& a : users) {
            EXPECT_FALSE(less(a, a));
            for (const CUserInfo& b : users) {
                if (less(a, b)) {
                    EXPECT_FALSE(less(b, a));
                }
                for (const CUserInfo& c : users) {
                    if (less(a, b) && less(b, c)) {
                        EXPECT_TRUE(less(a, c));
                    }
                    // Fallbacks are where this tends to break: a may tie with b and b with c by
                    // different criteria while a and c do not tie.
                    if (equivalent(a, b) && equivalent(b, c)) {
                        EXPECT_TRUE(equivalent(a, c));
                    }
                }
            }
        }
    }
}

} // namespace
