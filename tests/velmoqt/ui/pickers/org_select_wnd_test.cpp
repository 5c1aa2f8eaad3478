// The picker window: check marks propagated down and up its trees, the selected list kept unique,
// removal clearing every mark of a row, and the pages by window type and search text.

#include "fake_picker_backend.h"
#include "ui/pickers/org_select_wnd.h"
#include "ui/contacts/search/main_search_line_edit.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

using velmo::picker_test::User;

namespace {

// Here the parent is stored in the record as well, and the callers pass the same parent to
// AddDeptNode.
CDeptInfo Dept(int32_t id, int32_t parent, const QString& name)
{
    return CDeptInfo(id, name, id, parent);
}

// With no department id set the row stands for a user; a department row sets deptId instead, as
// the subtree removal test does.
ParticipantItemInfo Row(qint64 gid, const QString& name)
{
    ParticipantItemInfo info;
    info.userId = gid;
    info.name = name;
    return info;
}

// Company (1) > Sales (2) with Ann and Bob, Company > Support (3) with Bob and Cy.
struct Wnd {
    // Parents go in before their children, because a row whose parent is missing is dropped. Bob
    // has a row in both departments.
    Wnd()
    {
        wnd.AddDeptNode(0, 0, 0, Dept(1, 0, QStringLiteral("Company")));
        wnd.AddDeptNode(0, 0, 1, Dept(2, 1, QStringLiteral("Sales")));
        wnd.AddDeptNode(0, 0, 1, Dept(3, 1, QStringLiteral("Support")));
        wnd.AddUserNode(0, 0, 2, User(11, QStringLiteral("Ann")));
        wnd.AddUserNode(0, 0, 2, User(12, QStringLiteral("Bob")));
        wnd.AddUserNode(0, 0, 3, User(12, QStringLiteral("Bob")));
        wnd.AddUserNode(0, 0, 3, User(13, QStringLiteral("Cy")));
    }
    // Must stay ahead of the tester, which takes the model from it while being built.
    COrgSelectWnd wnd;
    // Warnings only: role 10 carries 3 for a fixed row, outside Qt::CheckState.
    QAbstractItemModelTester tester{wnd.GetOrgTreeView()->GetModel(), QAbstractItemModelTester::FailureReportingMode::Warning};
};

TEST(OrgSelectWnd, RowsWithoutTheirParentAreNotAdded)
{
    Wnd w;
    w.wnd.AddDeptNode(0, 0, 42, Dept(5, 42, QStringLiteral("Orphan")));
    w.wnd.AddUserNode(0, 0, 42, User(14, QStringLiteral("Dee")));
    EXPECT_FALSE(w.wnd.HasDeptNode(0, 5));
    // -1 means that there is no such row, which keeps it apart from 0, a row that is unchecked.
    EXPECT_EQ(w.wnd.GetUserCheckState(42, 14), -1);
    EXPECT_EQ(w.wnd.GetDeptCheckState(0, 5), -1);
}

TEST(OrgSelectWnd, ChecksPropagateDownAndUp)
{
    Wnd w;
    // Everything below Company is marked, down to the users: Cy is two levels down.
    w.wnd.SetDeptSubtreeCheckState(0, 1, 2);
    EXPECT_EQ(w.wnd.GetDeptCheckState(0, 2), 2);
    EXPECT_EQ(w.wnd.GetUserCheckState(3, 13), 2);

    // Unchecking a child unchecks every department above it.
    w.wnd.SetDeptCheckState(0, 1, 2);
    w.wnd.UpdateDeptCheckState(0, 2, 0);
    EXPECT_EQ(w.wnd.GetDeptCheckState(0, 2), 0);
    EXPECT_EQ(w.wnd.GetDeptCheckState(0, 1), 0);
    // The change goes up from Sales, not sideways: Support keeps its mark.
    EXPECT_EQ(w.wnd.GetDeptCheckState(0, 3), 2);

    // Checking the last unchecked child checks the parent.
    w.wnd.UpdateDeptCheckState(0, 2, 2);
    EXPECT_EQ(w.wnd.GetDeptCheckState(0, 1), 2);
}

TEST(OrgSelectWnd, AFixedStateStopsPropagation)
{
    Wnd w;
    // Ann is fixed before Sales is marked. The pass over the subtree has to step over her and
    // still reach Bob.
    w.wnd.SetUserCheckState(2, 11, 3);
    w.wnd.SetDeptSubtreeCheckState(0, 2, 2);
    EXPECT_EQ(w.wnd.GetUserCheckState(2, 11), 3);
    EXPECT_EQ(w.wnd.GetUserCheckState(2, 12), 2);
    w.wnd.SetDeptCheckState(0, 1, 3);
    // Starts from a fixed department; the checks below show that it keeps its 3.
    w.wnd.SetDeptSubtreeCheckState(0, 1, 0);
    // Under a fixed parent the state stays on the row itself.
    w.wnd.SetDeptCheckState(0, 3, 2);
    w.wnd.ApplyDeptCheckState(0, 3, 0);
    EXPECT_EQ(w.wnd.GetDeptCheckState(0, 1), 3);
    EXPECT_EQ(w.wnd.GetDeptCheckState(0, 3), 2);
    // The fixed state itself can be given to a row under a fixed parent, and the parent does not
    // change through it.
    w.wnd.UpdateDeptCheckState(0, 2, 3);
    EXPECT_EQ(w.wnd.GetDeptCheckState(0, 2), 3);
    EXPECT_EQ(w.wnd.GetDeptCheckState(0, 1), 3);
}

TEST(OrgSelectWnd, SearchRowsAddAUserOnceAndLaterRowsStartChecked)
{
    Wnd w;
    QSignalSpy clicks(&w.wnd, &COrgSelectWnd::onUIUserNodeClick);
    // The row starts unchecked (0) and changeable (true).
    w.wnd.AddSearchRow(Row(14, QStringLiteral("Dee")), 0, true);
    const QModelIndex row = w.wnd.GetSearchModel()->index(0, 0);
    // The same tick is reported twice. The second one finds the user already selected, so neither
    // a second list row nor a second signal may come.
    for (int i = 0; i < 2; ++i) {
        w.wnd.GetSearchModel()->setData(row, true, Qt::CheckStateRole);
        w.wnd._onUserSelChanged(row);
    }
    EXPECT_EQ(w.wnd.GetSelectedUserGids(), std::vector<qint64>{14});
    EXPECT_EQ(clicks.size(), 1);
    // Dee gets her tree row after she was selected, as happens when a department is loaded late.
    // Her mark comes from the selected set, since no click on this row ever took place.
    w.wnd.AddUserNode(0, 0, 3, User(14, QStringLiteral("Dee")));
    EXPECT_EQ(w.wnd.GetUserCheckState(3, 14), 2);

    // An unchangeable row does nothing.
    w.wnd.AddSearchRow(Row(15, QStringLiteral("Eve")), 2, false);
    // The row is checked but fixed, so reporting it must not put Eve into the list: the size stays
    // at 1.
    w.wnd._onUserSelChanged(w.wnd.GetSearchModel()->index(1, 0));
    EXPECT_EQ(w.wnd.GetSelectedUserGids().size(), 1u);
}

TEST(OrgSelectWnd, TheSelectedSetFollowsTheSelectedListWhoeverChangesIt)
{
    Wnd w;
    // User 12 is added twice on purpose, giving the rows 11, 12, 13, 12, 14. A plain set that
    // forgot an id at the first removal would then be wrong.
    for (qint64 gid : {11, 12, 13, 12, 14}) {
        w.wnd.AddSelectedRow(Row(gid, QStringLiteral("u%1").arg(gid)));
    }
    EXPECT_TRUE(w.wnd.HasSelectedUser(12));
    // Removed by the list itself (its remove mark), not through the window's operations.
    w.wnd.GetSelectedModel()->removeRow(1);
    EXPECT_TRUE(w.wnd.HasSelectedUser(12)) << "a second row of the same user stays";
    // The remaining row of 12 and the row of 14 go; 99 is not in the list and is simply passed
    // over.
    w.wnd.RemoveSelectedUsers({12, 14, 99});
    EXPECT_EQ(w.wnd.GetSelectedUserGids(), (std::vector<qint64>{11, 13}));
    EXPECT_FALSE(w.wnd.HasSelectedUser(12));
    EXPECT_FALSE(w.wnd.HasSelectedUser(14));
    // A row whose user is written over in place.
    w.wnd.GetSelectedModel()->item(0)->setData(QVariant::fromValue(Row(21, QStringLiteral("Di"))), Qt::UserRole + 1);
    EXPECT_TRUE(w.wnd.HasSelectedUser(21));
    EXPECT_FALSE(w.wnd.HasSelectedUser(11));
    // Clearing resets the whole model instead of removing rows one by one, another path on which
    // the set could be left behind.
    w.wnd.GetSelectedModel()->clear();
    EXPECT_FALSE(w.wnd.HasSelectedUser(21));
    EXPECT_FALSE(w.wnd.HasSelectedUser(13));
}

TEST(OrgSelectWnd, RemovingASelectedUserClearsItsMarksEverywhere)
{
    Wnd w;
    w.wnd.AddSelectedRow(Row(12, QStringLiteral("Bob")));
    // Bob is marked in three places, two tree rows and a search hit, and removing his one list row
    // has to clear them all.
    w.wnd.SetUserCheckState(2, 12, 2);
    w.wnd.SetUserCheckState(3, 12, 2);
    w.wnd.AddSearchRow(Row(12, QStringLiteral("Bob")), 2, true);
    // The signal is overloaded, so the version taking a gid has to be named.
    QSignalSpy removed(&w.wnd, qOverload<qint64>(&COrgSelectWnd::onUiRemoveForwardSessItem));
    QSignalSpy clicks(&w.wnd, &COrgSelectWnd::onUIUserNodeClick);
    w.wnd._onRemoveSelectOrgUserItem(w.wnd.GetSelectedModel()->index(0, 0));
    // The row may go after the handler has returned, so the test waits for it before looking at
    // the marks.
    QTest::qWaitFor([&] { return w.wnd.GetSelectedModel()->rowCount() == 0; });
    ASSERT_EQ(w.wnd.GetSelectedModel()->rowCount(), 0);
    EXPECT_EQ(w.wnd.GetUserCheckState(2, 12), 0);
    EXPECT_EQ(w.wnd.GetUserCheckState(3, 12), 0);
    EXPECT_FALSE(w.wnd.GetSearchModel()->index(0, 0).data(Qt::CheckStateRole).toBool());
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.at(0).at(0).toLongLong(), 12);
    // One signal for the user, not one for each of his tree rows.
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.at(0).at(1).toInt(), 3);
    EXPECT_EQ(clicks.at(0).at(3).toInt(), 0);
}

TEST(OrgSelectWnd, RemovingASelectedDepartmentUnchecksItsSubtree)
{
    Wnd w;
    // The department's own box and the rows below it are marked by separate calls, and both have
    // to be undone by the removal.
    w.wnd.SetDeptCheckState(0, 2, 2);
    w.wnd.SetDeptSubtreeCheckState(0, 2, 2);
    ParticipantItemInfo dept;
    dept.deptId = 2;
    dept.name = QStringLiteral("Sales");
    w.wnd.AddSelectedRow(dept);
    QSignalSpy depts(&w.wnd, &COrgSelectWnd::onUIDeptNodeClick);
    // Called directly, so the results can be checked at once without a wait.
    w.wnd.RemoveSelectedRow(w.wnd.GetSelectedModel()->index(0, 0));
    EXPECT_EQ(w.wnd.GetSelectedModel()->rowCount(), 0);
    EXPECT_EQ(w.wnd.GetDeptCheckState(0, 2), 0);
    EXPECT_EQ(w.wnd.GetUserCheckState(2, 11), 0);
    EXPECT_EQ(depts.size(), 1);
}

TEST(OrgSelectWnd, PagesByWindowTypeAndText)
{
    struct Case {
        int type;
        const char* text;
        int page;
    };
    // Forward and AllowMembers share their pages and differ in their texts; Members has pages of
    // its own. The text alone decides between the list and the search page.
    const Case cases[] = {
        {COrgSelectWnd::Members, "", COrgSelectWnd::OrgPage},
        {COrgSelectWnd::Members, "an", COrgSelectWnd::SearchPage},
        {COrgSelectWnd::Forward, "", COrgSelectWnd::ForwardPage},
        {COrgSelectWnd::Forward, "an", COrgSelectWnd::ForwardSearchPage},
        {COrgSelectWnd::AllowMembers, "", COrgSelectWnd::ForwardPage},
        {COrgSelectWnd::AllowMembers, "an", COrgSelectWnd::ForwardSearchPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        COrgSelectWnd wnd;
        wnd.SetWndType(c.type);
        QSignalSpy texts(&wnd, &COrgSelectWnd::onSearchUserTextChanged);
        // A line edit announces a text when it changes. Without "x" first, setting the empty text
        // on a new window would announce nothing and the cases with "" would have no signal to
        // look at.
        wnd.GetSearchLineEdit()->setText(QStringLiteral("x"));
        wnd.GetSearchLineEdit()->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(wnd.CurrentPage(), c.page);
        EXPECT_EQ(texts.last().at(0).toString(), QString::fromLatin1(c.text));
    }
    COrgSelectWnd forward;
    forward.SetWndType(COrgSelectWnd::Forward);
    EXPECT_EQ(forward.windowTitle(), QStringLiteral("Forward to"));
    EXPECT_EQ(forward.SelectTipText(), QStringLiteral("Chat selected"));
    COrgSelectWnd members;
    members.SetWndType(COrgSelectWnd::AllowMembers);
    EXPECT_EQ(members.SelectTipText(), QStringLiteral("Members Selected"));
}

TEST(OrgSelectWnd, TheInterconnectedTabAsksForItsDataOnce)
{
    COrgSelectWnd wnd;
    // Watches the request for the interconnected data. Going to the tab, back to the contacts and
    // to the tab again must leave it at one.
    QSignalSpy asks(&wnd, &COrgSelectWnd::onUiInitRcaOrg);
    wnd._onInterConnectionBtnClick();
    EXPECT_EQ(wnd.CurrentPage(), COrgSelectWnd::RcaOrgPage);
    wnd._onContactsBtnClick();
    EXPECT_EQ(wnd.CurrentPage(), COrgSelectWnd::OrgPage);
    wnd._onInterConnectionBtnClick();
    EXPECT_EQ(asks.size(), 1);
}

} // namespace

TEST(OrgSelectWnd, RunOverAWindowItIsThatWindowsDialogCentredOnItAndTakesTheKeyboard)
{
    QWidget main;
    main.setGeometry(20, 20, 700, 560); // off the screen's centre, and room around the dialog on its screen
    main.show();
    // The dialog is placed and tied to the main window by its native window, so that one has to be
    // on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    Wnd w;
    // An ASSERT that fails inside the lambda leaves just the lambda. This flag, set at its end,
    // tells a complete run from one that broke off or was ended by the timer.
    bool checked = false;
    QTimer::singleShot(15000, &w.wnd, [&] { w.wnd.done(QDialog::Rejected); }); // a failed check below ends the run too
    // ExecOver blocks, so the checks are queued now and run once the dialog's own event loop has
    // started.
    QTimer::singleShot(0, &w.wnd, [&] {
        auto* box = w.wnd.findChild<CMainSearchLineEdit*>();
        ASSERT_NE(box, nullptr);
        // Activation is granted by the window system and may take a while; key input would go
        // elsewhere before it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.wnd.isActiveWindow(); }, 5000));
        QTest::mouseClick(box, Qt::LeftButton);
        ASSERT_NE(w.wnd.windowHandle(), nullptr);
        // The transient parent is what makes the window system treat this as the main window's
        // dialog and keep it above.
        EXPECT_EQ(w.wnd.windowHandle()->transientParent(), main.windowHandle());
        const QPoint off = w.wnd.geometry().center() - main.geometry().center();
        // A few pixels are allowed for rounding when the sizes are halved.
        EXPECT_LE(off.manhattanLength(), 4) << off.x() << "," << off.y();
        ASSERT_TRUE(box->hasFocus());
        // The keys go to whichever widget has the focus, not to the box directly, so the text
        // arrives just when the click really moved the focus there.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ann"));
        EXPECT_EQ(box->text(), QStringLiteral("ann"));
        checked = true;
        w.wnd.done(QDialog::Rejected);
    });
    w.wnd.ExecOver(&main);
    EXPECT_TRUE(checked);
}
