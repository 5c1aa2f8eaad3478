// The favourites controller over the real frequent-contacts tree and group list, offscreen, with
// the workspace model's answers settled by the test (late, early, or refused).

#include "ui/contacts/workspace_controller.h"
#include "ui/contacts/favorite_sessions_list_view.h"
#include "ui/contacts/org_item_data.h"
#include "ui/contacts/org_tree_view.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QStandardItem>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using QtPromise::QPromise;

// A promise settled later by the test.
template <class T>
struct Pending {
    // Each call replaces the stored resolve and reject, so the test settles the newest request. It
    // has to be called by the controller first: both pointers are null until a request has been
    // made.
    QPromise<T> Make()
    {
        // QtPromise runs this function inside the promise's constructor, so resolve and reject are
        // already filled when Make returns, and the test can settle the promise straight after the
        // click that asked for it.
        return QPromise<T>([this](const QtPromise::QPromiseResolve<T>& res, const QtPromise::QPromiseReject<T>& rej) {
            resolve = std::make_shared<QtPromise::QPromiseResolve<T>>(res);
            reject = std::make_shared<QtPromise::QPromiseReject<T>>(rej);
        });
    }
    std::shared_ptr<QtPromise::QPromiseResolve<T>> resolve;
    std::shared_ptr<QtPromise::QPromiseReject<T>> reject;
};

// The same text goes into the account and the Chinese name, so a row can be compared with one
// string whichever of the two is displayed. The ids used below, such as 5000000002, do not fit in
// 32 bits; cut to 32 bits that one would become 705032706 and miss.
CUserInfo User(qint64 gid, const QString& name)
{
    CUserInfo user;
    user.gid = gid;
    user.account = name;
    user.chsName = name;
    return user;
}

CDeptInfo Dept(int32_t id, const QString& name)
{
    return CDeptInfo(id, name, 0, 1);
}

// Id and title are the same text, which lets Children report a group by its id. The group type 3
// is the value the first test expects to find again as deptGroupKind in the list row.
CSessionInfo Group(const QString& id)
{
    CSessionInfo session;
    session.sessionId = id;
    session.title = id;
    session.isGroup = true;
    session.groupType = 3;
    return session;
}

// QtPromise delivers its continuations through the event loop, not inside resolve or reject. One
// continuation may queue the next, so several rounds are run before a test looks at the rows.
void Settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

// The controller reaches the tree, the counters and the pending promises through lambdas that hold
// this fixture's pointer, so it must not run them after the fixture is gone. TearDown drops it
// before the views for that reason.
class WorkspaceControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree = std::make_unique<COrgTreeView>();
        // The tester is a child of the tree and goes with it. In Warning mode a broken model rule
        // is printed and does not by itself fail the test.
        new QAbstractItemModelTester(tree->GetModel(), QAbstractItemModelTester::FailureReportingMode::Warning,
                                     tree.get());
        groups = std::make_unique<CFavoriteSessionsListView>();
        controller = std::make_shared<CWorkspaceController>();
        CWorkspaceController::Hooks hooks;
        hooks.frequentTreeView = [this] { return tree.get(); };
        hooks.nameDisplayMode = [] { return 2; };
        hooks.openSess = [this](const QString& id) { opened << id; };
        hooks.createSingleSess = [this](qint64 gid) { created << gid; };
        controller->SetHooks(hooks);
        CWorkspaceController::Answers answers;
        // One counter serves both user categories, so a test that reads userAsks should expand
        // just one of them. A category other than the frequent contacts is given the reminder
        // list.
        answers.users = [this](int32_t category) {
            ++userAsks;
            return category == CWorkspaceController::kFrequentContacts ? freshUsers.Make() : freshReminders.Make();
        };
        answers.commonDepts = [this] { return freshDepts.Make(); };
        answers.commonGroups = [this] { return freshGroups.Make(); };
        answers.entGroups = [this] { return entGroups.Make(); };
        // Removals of departments and sessions are granted at once with the id that was asked for.
        // The row still disappears only after Settle, because the continuation is queued.
        answers.remDept = [](int32_t id) { return QPromise<int32_t>::resolve(id); };
        answers.remSess = [](const QString& id) { return QPromise<QString>::resolve(id); };
        // The flag is read when the removal is asked for, so a test can have one removal refused
        // and the next one granted on the same controller.
        answers.remUser = [this](qint64 gid) {
            return refuse ? QPromise<qint64>::reject(QStringLiteral("refused")) : QPromise<qint64>::resolve(gid);
        };
        controller->SetAnswers(answers);
        // The models are left empty: the lists come from the answers above. Hooks and answers are
        // set before Init so that they are in place for whatever the controller asks first.
        controller->Init(groups.get(), CWorkspaceController::Models{});
    }
    void TearDown() override
    {
        // The test's reference is released first, then queued continuations run while the tree and
        // the group list still exist.
        controller.reset();
        Settle();
    }

    // Reads a category's rows back as text: the name for a department, the session id for a group,
    // and the title for a user, whose row has no session id. Dept(7, "Sales") gives "Sales" and
    // Group("g1") gives "g1". The category has to be in the tree, because Qt models take an
    // invalid index as the root and would count the top-level rows instead.
    QStringList Children(int32_t category) const
    {
        QStringList names;
        const QModelIndex row = controller->CategoryIndex(category);
        for (int i = 0; i < tree->GetModel()->rowCount(row); ++i) {
            const QModelIndex child = tree->GetModel()->index(i, 0, row);
            const auto org = child.data(OrgItemRole::OrgDataRole).value<COrgItemData>();
            const auto sess = child.data(OrgItemRole::SessDataRole).value<CSessItemData>();
            names << (org.type == OrgItemKind::Dept ? org.name : sess.sessId.isEmpty() ? sess.title : sess.sessId);
        }
        return names;
    }
    // Clicking a category row toggles it: the first click expands it and asks for a fresh list,
    // the next collapses it. The index is looked up at each click because a rebuilt tree makes
    // older ones invalid.
    void Click(int32_t category) { controller->_onCommonContactItemClicked(controller->CategoryIndex(category)); }

    std::unique_ptr<COrgTreeView> tree;
    std::unique_ptr<CFavoriteSessionsListView> groups;
    std::shared_ptr<CWorkspaceController> controller;
    Pending<QVector<CUserInfo>> freshUsers;
    Pending<QVector<CUserInfo>> freshReminders;
    Pending<QVector<CDeptInfo>> freshDepts;
    Pending<QVector<CSessionInfo>> freshGroups;
    Pending<QVector<CSessionInfo>> entGroups;
    QStringList opened;
    QList<qint64> created;
    int userAsks = 0;
    bool refuse = false;
};

TEST_F(WorkspaceControllerTest, TheContactsTabBuildsFourCollapsedCategoriesAndReloadsTheGroupList)
{
    controller->_onUIFreqTabClick();
    // Later lines index these four rows, so a wrong count stops the test here.
    ASSERT_EQ(tree->GetModel()->rowCount(), 4);
    QStringList names;
    for (int i = 0; i < 4; ++i) {
        names << tree->GetModel()->index(i, 0).data(OrgItemRole::OrgDataRole).value<COrgItemData>().name;
    }
    EXPECT_EQ(names, (QStringList{"Common Group", "Common Dept", "Frequent Contacts", "Remind contacts when online"}));
    (*entGroups.resolve)(QVector<CSessionInfo>{Group("g1"), Group("g2")});
    Settle();
    ASSERT_EQ(groups->GetModel()->rowCount(), 2);
    const auto row = groups->GetModel()->index(1, 0).data(OrgItemRole::OrgDataRole).value<CSessItemData>();
    EXPECT_EQ(row.sessId, QStringLiteral("g2"));
    EXPECT_EQ(row.deptGroupKind, 3);
    // An empty enterprise list empties the group list.
    controller->GetEntGroupSessList();
    (*entGroups.resolve)(QVector<CSessionInfo>{});
    // Asking again made a new promise, so the empty list answers that second request and not the
    // one settled above.
    Settle();
    EXPECT_EQ(groups->GetModel()->rowCount(), 0);
}

TEST_F(WorkspaceControllerTest, ACategoryShowsItsRememberedListAtOnceThenTheFreshOne)
{
    controller->_onUIFreqTabClick();
    Click(CWorkspaceController::kFrequentContacts);
    // Nothing is remembered on the first expansion, so the row stays empty until the answer comes.
    EXPECT_TRUE(Children(CWorkspaceController::kFrequentContacts).isEmpty());
    (*freshUsers.resolve)(QVector<CUserInfo>{User(5000000002, "bob"), User(5000000003, "carol")});
    Settle();
    EXPECT_EQ(Children(CWorkspaceController::kFrequentContacts), (QStringList{"bob", "carol"}));
    // Collapsing does not reload; expanding again shows the remembered list before the answer.
    Click(CWorkspaceController::kFrequentContacts);
    // Counted over three clicks: expanding asks once, collapsing leaves the count at 1, expanding
    // again brings it to 2.
    EXPECT_EQ(userAsks, 1);
    Click(CWorkspaceController::kFrequentContacts);
    EXPECT_EQ(userAsks, 2);
    // The second request is still open here, so these two rows can only be the remembered ones.
    EXPECT_EQ(Children(CWorkspaceController::kFrequentContacts).size(), 2);
    (*freshUsers.resolve)(QVector<CUserInfo>{});
    Settle();
    EXPECT_TRUE(Children(CWorkspaceController::kFrequentContacts).isEmpty()) << "an empty fresh list empties it";
    // A refused fresh list keeps the rows.
    Click(CWorkspaceController::kCommonDept);
    (*freshDepts.resolve)(QVector<CDeptInfo>{Dept(7, "Sales")});
    Settle();
    // The pair of clicks collapses and expands the category, which creates a new pending request.
    // Without it the reject below would belong to a promise that is already resolved and would
    // have no effect.
    Click(CWorkspaceController::kCommonDept);
    Click(CWorkspaceController::kCommonDept);
    (*freshDepts.reject)(QStringLiteral("offline"));
    Settle();
    EXPECT_EQ(Children(CWorkspaceController::kCommonDept), QStringList{"Sales"});
}

TEST_F(WorkspaceControllerTest, ALateAnswerFillsTheRebuiltCategoryRow)
{
    controller->_onUIFreqTabClick();
    Click(CWorkspaceController::kCommonGroup);
    // The rebuild replaces the category rows while the first request is open. The answer must
    // therefore find its row by category when it arrives; an index kept from the click would point
    // into the old rows.
    controller->_onUIFreqTabClick(); // the tab selected again while the answer is on its way
    (*freshGroups.resolve)(QVector<CSessionInfo>{Group("g7")});
    Settle();
    EXPECT_EQ(Children(CWorkspaceController::kCommonGroup), QStringList{"g7"});
    EXPECT_EQ(tree->GetModel()->rowCount(), 4);
    // The tree cleared by someone else: the answer finds no row and changes nothing.
    Click(CWorkspaceController::kCommonGroup);
    // The click before this expanded the rebuilt, collapsed row and so opened a new request, which
    // is answered after the rows have gone.
    tree->GetModel()->clear();
    (*freshGroups.resolve)(QVector<CSessionInfo>{Group("g8")});
    Settle();
    EXPECT_EQ(tree->GetModel()->rowCount(), 0);
}

TEST_F(WorkspaceControllerTest, RemovalsTakeOutOnlyTheFirstMatchAndARefusalKeepsTheRow)
{
    controller->_onUIFreqTabClick();
    Click(CWorkspaceController::kCommonDept);
    (*freshDepts.resolve)(QVector<CDeptInfo>{Dept(7, "Sales"), Dept(8, "Ops"), Dept(7, "Sales")});
    Click(CWorkspaceController::kFrequentContacts);
    (*freshUsers.resolve)(QVector<CUserInfo>{User(5000000002, "bob"), User(5000000003, "carol")});
    Settle();
    controller->RemFavoriteDept(7);
    Settle();
    // Department 7 is listed twice on purpose: from 7, 8, 7 the removal takes the first and leaves
    // 8, 7, shown as "Ops", "Sales".
    EXPECT_EQ(Children(CWorkspaceController::kCommonDept), (QStringList{"Ops", "Sales"}));
    // The remembered list has to shrink with the rows, or the next expansion would bring the
    // removed department back until the fresh answer.
    EXPECT_EQ(controller->CommonDepts().size(), 2);
    refuse = true;
    controller->RemFavoriteUser(5000000002);
    Settle();
    EXPECT_EQ(Children(CWorkspaceController::kFrequentContacts).size(), 2);
    refuse = false;
    controller->RemFavoriteUser(5000000002);
    Settle();
    EXPECT_EQ(Children(CWorkspaceController::kFrequentContacts), QStringList{"carol"});
    EXPECT_EQ(controller->FrequentContacts().size(), 1);
}

TEST_F(WorkspaceControllerTest, ClicksShowInfoPagesAndDoubleClicksOpenOrCreateChats)
{
    controller->_onUIFreqTabClick();
    Click(CWorkspaceController::kFrequentContacts);
    (*freshUsers.resolve)(QVector<CUserInfo>{User(5000000002, "bob")});
    Click(CWorkspaceController::kCommonGroup);
    (*freshGroups.resolve)(QVector<CSessionInfo>{Group("g1")});
    Settle();
    // The spies are made after the categories were expanded, so they count only the clicks on the
    // two child rows.
    QSignalSpy users(controller.get(), &CWorkspaceController::onShowUserInfoTab);
    QSignalSpy sessions(controller.get(), &CWorkspaceController::onShowSessInfoTab);
    // Both indexes are taken after Settle, when the rows are final. Filling a category again would
    // make them invalid.
    const QModelIndex bob = tree->GetModel()->index(0, 0, controller->CategoryIndex(CWorkspaceController::kFrequentContacts));
    const QModelIndex g1 = tree->GetModel()->index(0, 0, controller->CategoryIndex(CWorkspaceController::kCommonGroup));
    controller->_onCommonContactItemClicked(bob);
    controller->_onCommonContactItemClicked(g1);
    ASSERT_EQ(users.count(), 1);
    EXPECT_EQ(users.at(0).at(0).toLongLong(), 5000000002);
    ASSERT_EQ(sessions.count(), 1);
    controller->_onFreqItemDbClicked(bob);
    controller->_onFreqItemDbClicked(g1);
    // A category row and an invalid index must open and create nothing, which the exact lists
    // below confirm.
    controller->_onFreqItemDbClicked(controller->CategoryIndex(CWorkspaceController::kCommonDept));
    controller->_onFreqItemDbClicked(QModelIndex());
    EXPECT_EQ(created, QList<qint64>{5000000002});
    EXPECT_EQ(opened, QStringList{"g1"});
}

} // namespace
