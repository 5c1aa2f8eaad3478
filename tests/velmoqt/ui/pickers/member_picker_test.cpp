// The member picker controller over an in-memory organisation: loading, OK by mode, callback kind
// and selection, the selection rules of both modes, the failed department fetch, the search and
// the interconnected companies.

#include "fake_picker_backend.h"
#include "message_box_answer.h"

#include "ui/pickers/org_select_user_controller.h"
#include "ui/pickers/org_select_wnd.h"
#include "ui/contacts/search/main_search_line_edit.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velmo::picker_test;

namespace {

// Company (1) > Sales (2) with Ann, Bob; Company > Support (3) with Bob, Cy; Company > Sales >
// East (4) with Dee. The signed-in user sits in Support too.
class MemberPicker : public ::testing::Test {
protected:
    // The fake backend goes in before any controller is made, since the tests reach the
    // organisation through IPickerBackend. Bob is placed in both Sales and Support on purpose: the
    // tests use him to see a mark follow one user into two departments.
    void SetUp() override
    {
        backend = std::make_shared<FakePickerBackend>();
        backend->AddDept(1, 0, QStringLiteral("Company"));
        backend->AddDept(2, 1, QStringLiteral("Sales"));
        backend->AddDept(3, 1, QStringLiteral("Support"));
        backend->AddDept(4, 2, QStringLiteral("East"));
        backend->AddUser(2, User(11, QStringLiteral("Ann")));
        backend->AddUser(2, User(12, QStringLiteral("Bob")));
        backend->AddUser(3, User(12, QStringLiteral("Bob")));
        backend->AddUser(3, User(13, QStringLiteral("Cy")));
        backend->AddUser(3, User(kMe, QStringLiteral("Me")));
        backend->AddUser(4, User(14, QStringLiteral("Dee")));
        IPickerBackend::Set(backend);
    }
    // The picker is released while the fake backend is still installed, and the backend is taken
    // out afterwards, so nothing run by the controller's destruction meets an unset backend.
    void TearDown() override
    {
        picker.reset();
        IPickerBackend::Set(nullptr);
    }
    // Makes the picker and loads the whole tree, as clicks on each department would.
    void Open(std::function<void(COrgSelectUserController&)> configure = {})
    {
        // The configure step runs before the window is initialised, so mode, fixed and preselected
        // entries are in place when the first rows arrive.
        picker = std::make_shared<COrgSelectUserController>();
        if (configure) {
            configure(*picker);
        }
        picker->_onUIInitWnd();
        // The order matters: a department's node appears after its parent was expanded, so East
        // (4) must come after Sales (2). A failed ASSERT here returns from Open, not from the
        // calling test.
        for (const int32_t dept : {1, 2, 3, 4}) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return wnd()->HasDeptNode(0, dept); }));
            Expand(dept);
        }
        QTest::qWait(1);
    }
    void Expand(int32_t dept)
    {
        // One expand must cost exactly one child request, and then the rows arrive through the
        // event loop. The wait ends at the first child, so this helper suits departments that hold
        // at least one row; an empty one would time out.
        COrgUserSelectTreeView* tree = wnd()->GetOrgTreeView();
        const size_t before = backend->childRequests.size();
        picker->_defaultOrgItemDeptExpand(IndexOfDept(dept), true);
        ASSERT_EQ(backend->childRequests.size(), before + 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tree->NodeFromIndex(IndexOfDept(dept))->ChildCount() > 0; }));
    }
    QModelIndex IndexOfDept(int32_t dept)
    {
        // The index is looked up afresh on each call, because an index kept across row inserts may
        // go stale. The 0 is the enterprise id used for the own organisation; the interconnected
        // tests pass ids such as 7.
        OrgSelectTreeModel* model = wnd()->GetOrgTreeView()->GetModel();
        return model->IndexOf(model->DeptNode(0, dept));
    }
    QModelIndex IndexOfUser(int32_t dept, qint64 gid)
    {
        // A user has one row per department, so the department is needed to tell Bob's two rows
        // apart. Direct children are searched, not sub-departments, and a user who is not among
        // them gives an invalid index. The department itself must already be loaded.
        OrgSelectTreeModel* model = wnd()->GetOrgTreeView()->GetModel();
        TreeNode* node = model->DeptNode(0, dept);
        for (int i = 0; i < node->ChildCount(); ++i) {
            if (node->ChildAt(i)->IsUser() && node->ChildAt(i)->GetUserNodeInfo().Gid() == gid) {
                return model->IndexOf(node->ChildAt(i));
            }
        }
        return {};
    }
    // A click on a user row as the tree reports it.
    void ClickUser(int32_t dept, qint64 gid)
    {
        // The state is read before Toggle, as the controller is told the new state: a row at 0
        // reports true, a row at 2 reports false. Reading it afterwards would invert every click.
        const QModelIndex index = IndexOfUser(dept, gid);
        const int before = index.data(Qt::CheckStateRole).toInt();
        wnd()->GetOrgTreeView()->GetModel()->Toggle(index);
        picker->_onUserNodeClick(index, before != 2);
    }
    void ClickDeptBox(int32_t dept)
    {
        // Unlike a user click, a department click reports the state before the toggle. A box at 0
        // passes 0 and means "check it"; a box at 2 passes 2 and means "uncheck it".
        const QModelIndex index = IndexOfDept(dept);
        const int before = index.data(Qt::CheckStateRole).toInt();
        wnd()->GetOrgTreeView()->GetModel()->Toggle(index);
        picker->_onUIDeptSelIconClick(0, dept, before == 2 ? 2 : 0);
    }
    // Runs the event loop for a moment so that answers posted by the fake backend and deferred
    // updates take effect before the checks.
    void Settle() { QTest::qWait(20); }
    COrgSelectWnd* wnd() { return picker->Window(); }
    std::vector<qint64> Selected() { return wnd()->GetSelectedUserGids(); }

    std::shared_ptr<FakePickerBackend> backend;
    std::shared_ptr<COrgSelectUserController> picker;
};

TEST_F(MemberPicker, OkByModeCallbackKindAndSelection)
{
    struct Case {
        const char* name;
        // The config picks which callback setter is called, and that setter decides the mode of
        // the picker.
        int config; // 0 none (create a session), 1 users, 2 users and departments, 3 forward
        // Kept in the order chosen, since the reported gids are compared with it as a sequence.
        std::vector<qint64> chosen;
        std::string call; // session call made, "" none
        bool okEnabled;
        // Compared for configs 1 to 3; with config 0 there is no callback to report it.
        bool callbackGlobal;
        bool closes;
    };
    // Creating a session is the mode that needs somebody chosen; the callback modes accept an
    // empty choice and close. A global gid switches the create call to CreateRcaMultipleSess, is
    // flagged to the users callback, and is not flagged to the forward callback although the same
    // two gids are passed.
    const Case cases[] = {
        {"create: nobody", 0, {}, "", false, false, false},
        {"create: one", 0, {11}, "PrepareCreateSingleSess", true, false, true},
        {"create: two", 0, {11, 13}, "CreateMultipleSess", true, false, true},
        {"create: two with a global gid", 0, {11, kGlobal}, "CreateRcaMultipleSess", true, false, true},
        {"users: nobody", 1, {}, "", true, false, true},
        {"users: a global gid", 1, {11, kGlobal}, "", true, true, true},
        {"users and departments: one", 2, {13}, "", true, false, true},
        {"forward: two with a global gid", 3, {11, kGlobal}, "", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The backend is shared by all cases, so the calls recorded by the case before must go;
        // the picker is made new for the same reason.
        backend->created.clear();
        picker = std::make_shared<COrgSelectUserController>();
        std::vector<qint64> got;
        bool gotGlobal = false;
        int calls = 0;
        // One recorder serves the three callback kinds. Counting the calls shows that OK reports
        // once, not merely that the last report was right.
        const auto users = [&](const std::vector<qint64>& gids, bool global) {
            ++calls;
            got = gids;
            gotGlobal = global;
        };
        if (c.config == 1) {
            picker->SetSelectDoneCallback(users);
        } else if (c.config == 2) {
            // This callback also carries department ids. They are dropped here, as the cases
            // choose users and nothing else.
            picker->SetUserAndDeptSelectDoneCallback(
                [&](const std::vector<qint64>& gids, const std::vector<int32_t>&, bool global) { users(gids, global); });
        } else if (c.config == 3) {
            picker->SetForwardSelectDoneCallback(users);
        }
        // Rows go straight into the selected list, so no tree has to be loaded. A row with just a
        // user id is enough for the OK rules.
        for (const qint64 gid : c.chosen) {
            ParticipantItemInfo row;
            row.userId = gid;
            wnd()->AddSelectedRow(row);
        }
        EXPECT_EQ(wnd()->IsOkBtnEnabled(), c.okEnabled);
        bool closed = false;
        wnd()->show();
        // The finished signal, rather than visibility, tells that OK ended the dialog.
        QObject::connect(wnd(), &QDialog::finished, [&closed] { closed = true; });
        picker->_onUiOkBtnClicked();
        EXPECT_EQ(closed, c.closes);
        if (c.call.empty()) {
            EXPECT_TRUE(backend->created.empty());
        } else {
            ASSERT_EQ(backend->created.size(), 1u);
            EXPECT_EQ(backend->created[0].call, c.call);
            // A single session is made between the signed-in user and the chosen one, so {11} is
            // expected as {kMe, 11}. Several chosen users are passed as they are: {11, 13} stays
            // {11, 13}, without kMe.
            const std::vector<qint64> expected =
                c.chosen.size() == 1 ? std::vector<qint64>{kMe, c.chosen[0]} : c.chosen;
            EXPECT_EQ(backend->created[0].gids, expected);
        }
        if (c.config != 0) {
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(got, c.chosen);
            EXPECT_EQ(gotGlobal, c.callbackGlobal);
        }
    }
}

TEST_F(MemberPicker, UsersCallbackUnsetKeepsTheWindowOpen)
{
    picker = std::make_shared<COrgSelectUserController>();
    // An empty function leaves OK with nothing to report to, and the window stays. With a real
    // callback and nobody chosen it closes, as the "users: nobody" case shows.
    picker->SetSelectDoneCallback({});
    wnd()->show();
    picker->_onUiOkBtnClicked();
    EXPECT_TRUE(wnd()->isVisible());
}

TEST_F(MemberPicker, FixedUsersAreShownFixedAndNeverSelected)
{
    Open([](COrgSelectUserController& p) {
        p.SetSelectDoneCallback([](const std::vector<qint64>&, bool) {});
        p.SetFixedUserGids({kMe});
        p.SetSelectedUserGids({13});
    });
    // State 3 is the fixed mark, next to 0 for unchecked and 2 for checked.
    EXPECT_EQ(wnd()->GetUserCheckState(3, kMe), 3);
    // The preselected user enters the list some time after loading. The wait's result is not used;
    // the ASSERT after it prints the actual list if the time runs out.
    QTest::qWaitFor([&] { return Selected() == std::vector<qint64>{13}; });
    ASSERT_EQ(Selected(), std::vector<qint64>{13});
    EXPECT_EQ(wnd()->GetUserCheckState(3, 13), 2);
    // Support holds Bob, Cy and Me. Cy is already listed and keeps his place, Bob is appended, and
    // the fixed user is left out, which gives {13, 12}.
    ClickDeptBox(3);
    Settle();
    EXPECT_EQ(Selected(), (std::vector<qint64>{13, 12}));
    EXPECT_EQ(wnd()->GetUserCheckState(3, kMe), 3);
    // Unchecking removes everybody the department holds, including Cy, who was there before the
    // department was checked. The fixed mark survives both clicks.
    ClickDeptBox(3);
    Settle();
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(wnd()->GetUserCheckState(3, kMe), 3);
}

TEST_F(MemberPicker, CheckingADepartmentInUsersModeSelectsAndMarksItsUsers)
{
    Open([](COrgSelectUserController& p) { p.SetSelectDoneCallback([](const std::vector<qint64>&, bool) {}); });
    // The click starts a fetch of the department's users. The next check has to come before the
    // event loop runs again, or the answer could already be in.
    ClickDeptBox(2);
    // OK waits for the department's users.
    EXPECT_FALSE(wnd()->IsOkBtnEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return wnd()->IsOkBtnEnabled(); }));
    Settle();
    // Dee (14) sits in East, below Sales, so checking a department takes in its whole subtree and
    // not just its direct users.
    EXPECT_EQ(Selected(), (std::vector<qint64>{11, 12, 14}));
    EXPECT_EQ(backend->usersInAllDeptLookups, 1) << "one look-up for all the department's users";
    // Bob is marked under Support too, which is not complete (Cy, Me).
    EXPECT_EQ(wnd()->GetUserCheckState(3, 12), 2);
    EXPECT_EQ(wnd()->GetDeptCheckState(0, 3), 0);
    EXPECT_EQ(wnd()->GetDeptCheckState(0, 4), 2);

    // Checking the last missing users of Support checks it, and Company above it.
    ClickUser(3, 13);
    Settle();
    // Cy is checked but Me is still missing, so Support has to stay unchecked. The next click
    // completes it.
    EXPECT_EQ(wnd()->GetDeptCheckState(0, 3), 0);
    ClickUser(3, kMe);
    Settle();
    EXPECT_EQ(wnd()->GetDeptCheckState(0, 3), 2);
    // Company follows because both of its departments, Sales and Support, are now checked.
    EXPECT_EQ(wnd()->GetDeptCheckState(0, 1), 2);

    // Unchecking a user unchecks every loaded department that holds it.
    ClickUser(2, 12);
    Settle();
    EXPECT_EQ(wnd()->GetUserCheckState(3, 12), 0);
    EXPECT_EQ(wnd()->GetDeptCheckState(0, 2), 0);
    EXPECT_EQ(wnd()->GetDeptCheckState(0, 3), 0);
    EXPECT_EQ(wnd()->GetDeptCheckState(0, 1), 0);

    // Unchecking a department removes its users and unchecks the departments holding them.
    ClickDeptBox(3);
    Settle();
    ClickDeptBox(3);
    Settle();
    EXPECT_EQ(Selected(), (std::vector<qint64>{11, 14}));
    EXPECT_EQ(wnd()->GetUserCheckState(2, 12), 0);
}

TEST_F(MemberPicker, UsersAndDepartmentsModeSelectsTheDepartmentItself)
{
    Open([](COrgSelectUserController& p) {
        p.SetUserAndDeptSelectDoneCallback([](const std::vector<qint64>&, const std::vector<int32_t>&, bool) {});
    });
    // Dee is the one user of East. In users mode a department whose users are all checked becomes
    // checked, but here a checked department is a choice of its own, so a user click must not
    // cause it.
    ClickUser(4, 14);
    Settle();
    // A user click changes only the user's row and the list.
    EXPECT_EQ(wnd()->GetDeptCheckState(0, 4), 0);
    ClickDeptBox(4);
    Settle();
    EXPECT_EQ(wnd()->GetSelectedDeptIds(), std::vector<int32_t>{4});
    // East is already chosen when Sales is clicked. Listing both, or keeping Dee, would name the
    // same people twice, so the list shrinks to {2} and the user selection empties.
    ClickDeptBox(2);
    Settle();
    // Sales replaces its sub-department and the users below it.
    EXPECT_EQ(wnd()->GetSelectedDeptIds(), std::vector<int32_t>{2});
    EXPECT_TRUE(Selected().empty());
    ClickDeptBox(2);
    Settle();
    EXPECT_TRUE(wnd()->GetSelectedDeptIds().empty());
    // This mode may be confirmed with nothing chosen, unlike session creation.
    EXPECT_TRUE(wnd()->IsOkBtnEnabled());
}

TEST_F(MemberPicker, PreselectedAndFixedDepartmentsInUsersAndDepartmentsMode)
{
    Open([](COrgSelectUserController& p) {
        p.SetUserAndDeptSelectDoneCallback([](const std::vector<qint64>&, const std::vector<int32_t>&, bool) {});
        // Support (3) is given both as selected and as fixed. Fixed wins: it shows state 3 and
        // stays out of the selected ids, which leaves {2}.
        p.SetSelectedDeptIds({2, 3});
        p.SetFixedDeptIds({3});
    });
    QTest::qWaitFor([&] { return wnd()->GetSelectedDeptIds() == std::vector<int32_t>{2}; });
    ASSERT_EQ(wnd()->GetSelectedDeptIds(), std::vector<int32_t>{2});
    EXPECT_EQ(wnd()->GetDeptCheckState(0, 2), 2);
    EXPECT_EQ(wnd()->GetDeptCheckState(0, 3), 3);
}

TEST_F(MemberPicker, AFailedDepartmentFetchRevertsAndTellsTheUser)
{
    Open([](COrgSelectUserController& p) { p.SetSelectDoneCallback([](const std::vector<qint64>&, bool) {}); });
    // The failure is armed after Open, so it hits the fetch started by checking Sales. The message
    // box answer is likewise prepared before the click, because the box appears while the test is
    // waiting.
    backend->failDeptUsers.insert(2);
    MessageBoxAnswer answer(QDialogButtonBox::Ok);
    ClickDeptBox(2);
    EXPECT_FALSE(wnd()->IsOkBtnEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.asked; }));
    // Once the fetch has failed, OK must work again and each mark set by the click must be gone:
    // on Sales, on Ann below it and on the sub-department East.
    EXPECT_TRUE(wnd()->IsOkBtnEnabled());
    EXPECT_EQ(wnd()->GetDeptCheckState(0, 2), 0);
    EXPECT_EQ(wnd()->GetUserCheckState(2, 11), 0);
    EXPECT_EQ(wnd()->GetDeptCheckState(0, 4), 0);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(MemberPicker, SearchTakesOnlyItsOwnAnswerForTheCurrentText)
{
    Open([](COrgSelectUserController& p) {
        p.SetSelectDoneCallback([](const std::vector<qint64>&, bool) {});
        p.SetFixedUserGids({kMe});
    });
    // The two texts have different numbers of hits, so a late answer to "b" would show up as two
    // rows where "bo" gives one.
    backend->hits[QStringLiteral("b")] = {Hit(12, QStringLiteral("Bob")), Hit(kMe, QStringLiteral("Me"))};
    backend->hits[QStringLiteral("bo")] = {Hit(12, QStringLiteral("Bob"))};
    // Both texts are set without the event loop running between them, so the second replaces the
    // first before an answer can be handled.
    wnd()->GetSearchLineEdit()->setText(QStringLiteral("b"));
    wnd()->GetSearchLineEdit()->setText(QStringLiteral("bo"));
    // Another search's announcement is no answer of this picker.
    emit backend->onSearchUserSucc(QStringLiteral("other"), QStringLiteral("bo"), {Hit(13, QStringLiteral("Cy"))});
    Settle();
    CParticipantItemModel* rows = wnd()->GetSearchModel();
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->item(0)->data(kParticipantInfoRole).value<ParticipantItemInfo>().userId, 12);

    // Ticking the hit selects Bob and marks him in both his departments.
    rows->setData(rows->index(0, 0), true, Qt::CheckStateRole);
    wnd()->_onUserSelChanged(rows->index(0, 0));
    Settle();
    EXPECT_EQ(Selected(), std::vector<qint64>{12});
    EXPECT_EQ(wnd()->GetUserCheckState(2, 12), 2);
    EXPECT_EQ(wnd()->GetUserCheckState(3, 12), 2);

    // The fixed user's hit shows checked and cannot be changed.
    wnd()->GetSearchLineEdit()->setText(QStringLiteral("b"));
    Settle();
    ASSERT_EQ(rows->rowCount(), 2);
    // Bob's new row starts checked because he is in the selected list; the fixed user's row starts
    // checked without being in it.
    EXPECT_TRUE(rows->item(0)->data(Qt::CheckStateRole).toBool());
    EXPECT_TRUE(rows->item(1)->data(Qt::CheckStateRole).toBool());
    EXPECT_FALSE(rows->item(1)->data(kParticipantChangeableRole).toBool());
}

TEST_F(MemberPicker, InterconnectedCompaniesLoadOnceWithUnsortedLast)
{
    // The last value decides whether the company is shown: enterprise 7 gets a node, enterprise 8
    // does not.
    backend->rcaList = {{7, 1, QStringLiteral("Partner"), true}, {8, 2, QStringLiteral("Hidden"), false}};
    // A company's node id is -11 minus its enterprise id, so 7 gives -18 and 8 would give -19.
    // Being negative, it cannot collide with the positive department ids.
    const int32_t company = -11 - 7;
    CDeptInfo team(70, QStringLiteral("Team"), 1, 0);
    backend->rcaDepts[{7, 0}] = {team};
    backend->rcaUsers[{7, 0}] = {User(kGlobal, QStringLiteral("Zed"))};
    picker = std::make_shared<COrgSelectUserController>();
    picker->SetRcaForbidden(false);
    // The second click must not ask for the company list again; the request count further down
    // checks it.
    wnd()->_onInterConnectionBtnClick();
    wnd()->_onInterConnectionBtnClick();
    OrgSelectTreeModel* rca = wnd()->GetRcaOrgTreeView()->GetModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rca->DeptNode(7, company) != nullptr; }));
    EXPECT_EQ(backend->rcaListRequests, 1);
    EXPECT_EQ(rca->DeptNode(8, -11 - 8), nullptr);
    picker->_rcaOrgItemDeptExpand(rca->IndexOf(rca->DeptNode(7, company)), true);
    // Opening the company yields Team and then the extra node for users who sit directly in it.
    // That node must come last, which is why child 1 is examined.
    QTest::qWaitFor([&] { return rca->DeptNode(7, company)->ChildCount() == 2; });
    ASSERT_EQ(rca->DeptNode(7, company)->ChildCount(), 2);
    TreeNode* unsorted = rca->DeptNode(7, company)->ChildAt(1);
    EXPECT_EQ(unsorted->GetDeptNodeInfo().deptId, -1);
    EXPECT_EQ(unsorted->GetDeptNodeInfo().name, QStringLiteral("Unsorted"));
    // Zed is in the fake's data but has no row yet: opening the company makes the Unsorted node
    // without filling it.
    EXPECT_EQ(unsorted->ChildCount(), 0);
}

TEST_F(MemberPicker, ShowSelectWndRunsModallyUntilCancel)
{
    picker = std::make_shared<COrgSelectUserController>();
    QSignalSpy cancelled(picker.get(), &COrgSelectUserController::onShowForwardSelectWndIfNeed);
    // ShowSelectWnd blocks in its own event loop, so the cancel has to be scheduled beforehand and
    // fires from inside that loop.
    QTimer::singleShot(50, picker.get(), [this] { emit wnd()->onUiCancelBtnClicked(); });
    picker->ShowSelectWnd();
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_FALSE(wnd()->isVisible());
    // The test never initialises the window itself. A first request for department 0 shows that
    // ShowSelectWnd starts loading from the root.
    EXPECT_EQ(backend->childRequests.front(), 0);
}

} // namespace
