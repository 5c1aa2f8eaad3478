// The organisation controller over the real organisation and frequent-contacts trees (offscreen)
// and a real organisation model whose answers the test emits; the requests it makes, the company
// lookups and the menus' questions are answered here.

#include "ui/contacts/org_controller.h"
#include "ui/contacts/org_item_data.h"
#include "ui/contacts/org_tree_view.h"

#include "model/org_model.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardItem>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One recorded child request. fromNet is 0 for the stored answer and 1 for the server's, and reqId
// is what ties a later Answer to this request.
struct Query {
    QString reqId;
    int32_t deptId;
    int32_t fromNet;
    bool frequent;
};

// Leaves phone and shortCode unset, which the field-settings test needs for its case of a
// configured but empty field.
CUserInfo User(qint64 gid, const QString& name)
{
    CUserInfo user;
    user.gid = gid;
    user.account = name;
    user.chsName = name;
    user.mobile = QStringLiteral("13800000000");
    user.email = name + QStringLiteral("@acme.example");
    user.position = QStringLiteral("Engineer");
    return user;
}

ClientUtils::RcaInfo Company(int entId, const QString& name, bool show)
{
    ClientUtils::RcaInfo info;
    info.entId = entId;
    info.sortId = entId;
    info.name = name;
    info.show = show;
    return info;
}

// An invalid index yields a default COrgItemData rather than a failure, so a wrong row shows up as
// a mismatch in the compared field.
COrgItemData Data(const QModelIndex& index)
{
    return index.data(OrgItemRole::OrgDataRole).value<COrgItemData>();
}

// Wires a real controller, trees and model to hooks that read the fields below when called, so a
// test can change a field between two steps and the next call sees it. Department requests are
// only recorded and wait for Answer; company requests are answered inside the call.
class OrgControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree = std::make_unique<COrgTreeView>();
        frequent = std::make_unique<COrgTreeView>();
        // Checks the model's consistency on every change for as long as the tree lives, being its
        // child. Warning mode logs a violation instead of failing the test.
        new QAbstractItemModelTester(tree->GetModel(), QAbstractItemModelTester::FailureReportingMode::Warning,
                                     tree.get());
        orgModel = std::make_shared<COrgModel>();
        controller = std::make_shared<COrgController>();
        COrgController::Hooks hooks;
        hooks.frequentTreeView = [this] { return frequent.get(); };
        hooks.orgId = [] { return 3; };
        hooks.myGid = [] { return qint64(5000000001); };
        hooks.nameDisplayMode = [] { return 2; };
        hooks.entCfg = [this](int number) { return cfg.value(number); };
        hooks.userAvatar = [](qint64) { return QString(); };
        hooks.smsEnabled = [this] { return sms; };
        // Only records the request, which leaves the test free to answer late, twice, out of order
        // or not at all.
        hooks.childQuery = [this](const QString& reqId, int32_t deptId, int32_t, int32_t fromNet, bool freq) {
            queries.push_back({reqId, deptId, fromNet, freq});
        };
        // Answers before returning, so companies must be filled before the tab click that is to
        // show them.
        hooks.rcaList = [this](auto answer) {
            ++rcaAsks;
            answer(companies);
        };
        // Notes the request as "entId/deptId", for example "20/0", and answers at once with
        // whatever rcaDepts and rcaUsers hold, regardless of the ids.
        hooks.rcaExpand = [this](int32_t entId, int32_t deptId, auto answer) {
            rcaExpands << QStringLiteral("%1/%2").arg(entId).arg(deptId);
            answer(rcaDepts, rcaUsers);
        };
        hooks.isFavoriteDept = [this](int32_t) { return favourite; };
        hooks.isFavoriteUser = [this](qint64) { return favourite; };
        hooks.isOnlineNotifyUser = [this](qint64) { return reminded; };
        // Copies the entries while the menu still exists. The close is queued for the event loop,
        // not called here, and is cancelled if the menu is destroyed first because the menu is the
        // timer's context.
        hooks.menuShown = [this](QMenu* menu) {
            menuTexts.clear();
            for (QAction* action : menu->actions()) {
                menuTexts << action->text();
            }
            QTimer::singleShot(0, menu, &QMenu::close);
        };
        // The hooks go in before Init, so they are already in place for anything Init sets up.
        controller->SetHooks(hooks);
        controller->Init(tree.get(), COrgController::Models{orgModel, nullptr, nullptr});
    }

    // Plays the model's reply to a recorded request, echoing its id, department, source and
    // frequent flag. It passes an invalid index, so the controller has to find the row from the
    // rest of the reply. The default count of -2 is the value a department reports while its count
    // is unknown.
    void Answer(const Query& q, const CDeptInfoList& depts, const CUserInfoList& users, int32_t count = -2)
    {
        emit orgModel->onGetChildUserAndDeptsSucc(q.reqId, q.deptId, count, depts, users, q.fromNet, QModelIndex(),
                                                  q.frequent);
    }
    // Lists the direct children in row order, users by displayName and other rows by name. An
    // invalid parent means the top level, so it then lists the headers instead of returning
    // nothing.
    QStringList Children(const QModelIndex& parent) const
    {
        QStringList names;
        for (int i = 0; i < tree->GetModel()->rowCount(parent); ++i) {
            const COrgItemData data = Data(tree->GetModel()->index(i, 0, parent));
            names << (data.type == OrgItemKind::User ? data.displayName : data.name);
        }
        return names;
    }
    QModelIndex Root() const { return tree->GetModel()->index(0, 0); }
    // Returns the first direct child whose name matches, or an invalid index. It compares name,
    // not displayName, so it also works for users whose shown text carries extra fields.
    QModelIndex ChildNamed(const QModelIndex& parent, const QString& name) const
    {
        for (int i = 0; i < tree->GetModel()->rowCount(parent); ++i) {
            const QModelIndex child = tree->GetModel()->index(i, 0, parent);
            if (Data(child).name == name) {
                return child;
            }
        }
        return QModelIndex();
    }
    // Opens the root and answers it from the store with two departments.
    void OpenRootWithTwoDepts()
    {
        // Must be the first request of a test, since exactly one query is expected here. Answering
        // that stored query makes the controller send the server query, so callers continue with
        // two entries: queries.at(0) answered and queries.at(1) open.
        controller->_onUIOrgTabClick();
        ASSERT_EQ(queries.size(), 1u);
        Answer(queries.at(0), {CDeptInfo(1, "Sales", 1, 0), CDeptInfo(2, "Ops", 2, 0)}, {});
    }

    std::unique_ptr<COrgTreeView> tree;
    std::unique_ptr<COrgTreeView> frequent;
    std::shared_ptr<COrgModel> orgModel;
    std::shared_ptr<COrgController> controller;
    QMap<int, QString> cfg;
    bool sms = false;
    bool favourite = false;
    bool reminded = false;
    // In the order sent, so back() is the latest request.
    std::vector<Query> queries;
    int rcaAsks = 0;
    std::list<ClientUtils::RcaInfo> companies;
    // Filled by the rcaExpand hook, one entry per company request; tests clear it to look at a
    // single step.
    QStringList rcaExpands;
    CDeptInfoList rcaDepts;
    CUserInfoList rcaUsers;
    QStringList menuTexts;
};

TEST_F(OrgControllerTest, TheTabMakesOneHeaderAndItsLocalAnswerAsksTheServerAgain)
{
    OpenRootWithTwoDepts();
    // A second click keeps the one header and sends no further department request, but it does ask
    // for the company list again, which takes rcaAsks from 1 to 2.
    controller->_onUIOrgTabClick();
    EXPECT_EQ(tree->GetModel()->rowCount(), 1);
    EXPECT_EQ(rcaAsks, 2);
    EXPECT_EQ(Data(Root()).deptId, -10);
    EXPECT_EQ(Children(Root()), (QStringList{"Sales", "Ops"}));
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_EQ(queries.at(1).deptId, -10);
    EXPECT_EQ(queries.at(1).fromNet, 1);
    // A reply nobody asked for, and the local reply again: dropped.
    Answer({"{unknown}", -10, 1, false}, {CDeptInfo(9, "Rogue", 1, 0)}, {});
    // The id of queries.at(0) was used up by the answer in OpenRootWithTwoDepts, so repeating it
    // must change nothing even though the id was once valid.
    Answer(queries.at(0), {CDeptInfo(9, "Rogue", 1, 0)}, {});
    EXPECT_EQ(Children(Root()), (QStringList{"Sales", "Ops"}));
    // The server's answer replaces the rows; the root header lists no users of its own.
    Answer(queries.at(1), {CDeptInfo(1, "Sales", 1, 0), CDeptInfo(2, "Ops", 2, 0), CDeptInfo(3, "Legal", 3, 0)},
           {User(5000000009, "root-user")}, 40);
    EXPECT_EQ(Children(Root()), (QStringList{"Sales", "Ops", "Legal"}));
    // The chain ends with the server: the stored answer led to request two, and the server's
    // answer must not lead to a third.
    EXPECT_EQ(queries.size(), 2u);
}

TEST_F(OrgControllerTest, TheTabOpenedBeforeTheOrganisationIsStoredFillsFromTheServer)
{
    // Signed in for the first time, the organisation's download not landed yet: nothing stored.
    controller->_onUIOrgTabClick();
    ASSERT_EQ(queries.size(), 1u);
    // An empty stored answer must still trigger the server request; stopping here would leave the
    // tab empty after a first sign-in.
    Answer(queries.at(0), {}, {}, -1);
    ASSERT_EQ(queries.size(), 2u) << "the server is asked as after a stored answer";
    EXPECT_EQ(queries.at(1).deptId, -10);
    EXPECT_EQ(queries.at(1).fromNet, 1);
    Answer(queries.at(1), {CDeptInfo(1, "Sales", 1, 0), CDeptInfo(2, "Ops", 2, 0)}, {}, 12);
    EXPECT_EQ(Children(Root()), (QStringList{"Sales", "Ops"}));
    // An empty server answer ends there.
    controller->_onOrgItemClicked(ChildNamed(Root(), "Ops"));
    // Two requests for the root and one for Ops make 3. The empty stored answer raises it to 4,
    // and the empty server answer must leave it at 4, or an empty department would be asked for
    // endlessly.
    const size_t before = queries.size();
    Answer(queries.back(), {}, {}, 0);
    ASSERT_EQ(queries.size(), before + 1);
    Answer(queries.back(), {}, {}, 0);
    EXPECT_EQ(queries.size(), before + 1);
}

TEST_F(OrgControllerTest, ADepartmentShowsUsersFirstThenSubDepartmentsAndItsCount)
{
    OpenRootWithTwoDepts();
    QSignalSpy counts(controller.get(), &COrgController::onShowDeptNestUserCount);
    QSignalSpy pages(controller.get(), &COrgController::onShowDeptInfoTab);
    const QModelIndex sales = ChildNamed(Root(), "Sales");
    controller->_onOrgItemClicked(sales);
    ASSERT_EQ(pages.count(), 1);
    // The page opens before any reply has arrived, so the count signal first carries the
    // placeholder -2.
    EXPECT_EQ(counts.last().at(0).toInt(), -2) << "unknown before the first answer";
    const Query local = queries.back();
    EXPECT_EQ(local.deptId, 1);
    Answer(local, {CDeptInfo(11, "Sales East", 1, 1)}, {User(5000000002, "bob")}, 5);
    // The reply passes departments and users as separate lists, and the tree puts the users first.
    EXPECT_EQ(Children(sales), (QStringList{"bob", "Sales East"}));
    const Query server = queries.back();
    // The server's reply replaces the stored rows instead of adding to them: bob appears once,
    // carol is new, and the count goes from 5 to 6.
    Answer(server, {CDeptInfo(11, "Sales East", 1, 1)}, {User(5000000002, "bob"), User(5000000003, "carol")}, 6);
    EXPECT_EQ(Children(sales), (QStringList{"bob", "carol", "Sales East"}));
    EXPECT_EQ(Data(sales).nestUserCount, 6);
    EXPECT_EQ(Data(tree->GetModel()->index(0, 0, sales)).level, Data(sales).level + 1);
    // A user row opens the user's page and nothing else.
    QSignalSpy users(controller.get(), &COrgController::onShowUserInfoTab);
    // Taken after both replies, so any request caused by clicking the user row would show as a
    // difference.
    const size_t before = queries.size();
    controller->_onOrgItemClicked(tree->GetModel()->index(0, 0, sales));
    ASSERT_EQ(users.count(), 1);
    EXPECT_EQ(users.at(0).at(0).toLongLong(), 5000000002);
    EXPECT_EQ(queries.size(), before);
}

TEST_F(OrgControllerTest, UserRowsShowTheFieldsTheEnterpriseSettingsName)
{
    struct Case {
        const char* name;
        QMap<int, QString> cfg;
        QString displayName;
        QString subText;
    };
    // Setting 24 puts a field beside the name, while 25 and 26 fill the line below. Two filled
    // fields are joined by the middle dot, and an empty one leaves no dot behind.
    const Case cases[] = {
        {"none", {}, "bob", ""},
        {"mobile beside the name", {{24, "mobile"}}, QStringLiteral("bob\u00B713800000000"), ""},
        {"email below", {{25, "email"}}, "bob", "bob@acme.example"},
        {"email and position below", {{25, "email"}, {26, "position"}}, "bob",
         QStringLiteral("bob@acme.example\u00B7Engineer")},
        {"an empty field adds nothing", {{24, "shortCode"}, {26, "phone"}}, "bob", ""},
    };
    OpenRootWithTwoDepts();
    const QModelIndex sales = ChildNamed(Root(), "Sales");
    for (const Case& c : cases) {
        cfg = c.cfg;
        // A click toggles the department. From the second case on it is already open, so it is
        // collapsed first; the next click then opens it and sends a fresh request whose rows are
        // built under the new cfg.
        if (tree->isExpanded(sales)) {
            controller->_onOrgItemClicked(sales); // collapse
        }
        controller->_onOrgItemClicked(sales);
        Answer(queries.back(), {}, {User(5000000002, "bob")}, 1);
        const COrgItemData row = Data(tree->GetModel()->index(0, 0, sales));
        EXPECT_EQ(row.displayName, c.displayName) << c.name;
        EXPECT_EQ(row.subText, c.subText) << c.name;
        // The settings affect only the shown texts; the row keeps the mobile number in every case,
        // including those that do not display it.
        EXPECT_EQ(row.mobile, QStringLiteral("13800000000")) << c.name;
    }
}

TEST_F(OrgControllerTest, CompanyHeadersFollowTheListAndUnsortedComesLast)
{
    companies = {Company(20, "Partner A", true), Company(21, "Hidden", false), Company(22, "Partner B", true)};
    OpenRootWithTwoDepts();
    // The own header plus two companies: the one with show set to false gets no row.
    ASSERT_EQ(tree->GetModel()->rowCount(), 3);
    const QModelIndex partner = tree->GetModel()->index(1, 0);
    EXPECT_EQ(Data(partner).name, QStringLiteral("Partner A"));
    EXPECT_EQ(Data(partner).deptId, -31);
    EXPECT_TRUE(Data(partner).isRca);
    // A persistent index turns invalid when its row is removed, so this notices a rebuild even if
    // the new rows look the same as the old ones.
    const QPersistentModelIndex kept(tree->GetModel()->index(2, 0));
    controller->_onUIOrgTabClick(); // unchanged: the rows stay
    EXPECT_TRUE(kept.isValid());

    rcaDepts = {CDeptInfo(5, "Their Sales", 1, 0)};
    rcaUsers = {User(20000000007, "loose")};
    controller->_onOrgItemClicked(partner);
    EXPECT_EQ(rcaExpands, QStringList{"20/0"});
    // A user delivered with the company itself is not listed under the header; an "Unsorted" row
    // after the departments stands for such users.
    EXPECT_EQ(Children(partner), (QStringList{"Their Sales", "Unsorted"}));
    const QModelIndex unsorted = ChildNamed(partner, "Unsorted");
    EXPECT_EQ(Data(unsorted).deptId, -1);
    EXPECT_TRUE(Data(unsorted).isRca);
    // Opening "Unsorted" asks the company again and takes only the users from the answer. The
    // department is here to prove that it is left out.
    rcaDepts = {CDeptInfo(6, "Ignored", 1, 0)};
    rcaUsers = {User(20000000007, "loose"), User(20000000008, "free")};
    controller->_onOrgItemClicked(unsorted);
    EXPECT_EQ(Children(unsorted), (QStringList{"loose", "free"}));

    companies = {Company(20, "Partner A", true)}; // changed
    controller->_onUIOrgTabClick();
    EXPECT_EQ(tree->GetModel()->rowCount(), 2);
    companies.clear();
    controller->_onUIOrgTabClick();
    EXPECT_EQ(tree->GetModel()->rowCount(), 1);
}

TEST_F(OrgControllerTest, AReplyWhoseRowIsGoneIsDropped)
{
    companies = {Company(20, "Partner A", true)};
    OpenRootWithTwoDepts();
    // The server request for the root stays open while Sales is opened, which leaves two requests
    // in flight at once.
    const Query rootServer = queries.back();
    controller->_onOrgItemClicked(ChildNamed(Root(), "Sales"));
    const Query salesLocal = queries.back();
    // The root reloaded from the server: Sales is a new row, the old one is gone.
    Answer(rootServer, {CDeptInfo(1, "Sales", 1, 0), CDeptInfo(2, "Ops", 2, 0)}, {});
    // The reply belongs to the Sales row that the root's reload removed. It must not fill the new
    // row of the same name and id.
    Answer(salesLocal, {}, {User(5000000002, "bob")}, 1);
    EXPECT_TRUE(Children(ChildNamed(Root(), "Sales")).isEmpty());
    // Dropping a reply also has to forget its request, otherwise the entry would stay pending for
    // good.
    EXPECT_EQ(controller->PendingRequests(), 0);
}

TEST_F(OrgControllerTest, TheReSortReloadsOpenDepartmentsDeepestFirstButNotTheRoot)
{
    OpenRootWithTwoDepts();
    const QModelIndex sales = ChildNamed(Root(), "Sales");
    controller->_onOrgItemClicked(sales);
    Answer(queries.back(), {CDeptInfo(11, "Sales East", 1, 1)}, {User(5000000002, "bob")}, 2);
    const QModelIndex east = ChildNamed(sales, "Sales East");
    controller->_onOrgItemClicked(east);
    // Only open rows are reloaded, so the order check below means nothing unless Sales East is
    // really expanded.
    ASSERT_TRUE(tree->isExpanded(east));
    const size_t before = queries.size();
    controller->_onUiReSortUserList(QModelIndex());
    // Sales East (11) comes before Sales (1), because reloading the parent can replace the child's
    // row and lose the target. A third request would mean that the root was reloaded too.
    ASSERT_EQ(queries.size(), before + 2);
    EXPECT_EQ(queries.at(before).deptId, 11);
    EXPECT_EQ(queries.at(before + 1).deptId, 1);
    EXPECT_EQ(queries.at(before).fromNet, 0);
}

TEST_F(OrgControllerTest, TheReSortReloadsAnOpenCompanyThroughItsOwnRequest)
{
    companies = {Company(20, "Partner A", true)};
    OpenRootWithTwoDepts();
    const QModelIndex partner = tree->GetModel()->index(1, 0);
    rcaDepts = {CDeptInfo(1, "Their Sales", 1, 0)}; // the same id as an own department
    rcaUsers = {User(20000000007, "loose")};
    controller->_onOrgItemClicked(partner);
    const QModelIndex unsorted = ChildNamed(partner, "Unsorted");
    controller->_onOrgItemClicked(unsorted);
    ASSERT_TRUE(tree->isExpanded(partner));
    ASSERT_TRUE(tree->isExpanded(unsorted));

    // Drops the entries made by the two clicks, so that only requests from the re-sort are
    // counted.
    rcaExpands.clear();
    const size_t before = queries.size();
    controller->_onUiReSortUserList(QModelIndex());
    for (size_t i = before; i < queries.size(); ++i) {
        EXPECT_GE(queries.at(i).deptId, 0) << "no own-organisation request for a company row";
    }
    // "Unsorted" has no request of its own kind: it asks for 20/0 just like its header, hence the
    // same entry twice.
    EXPECT_EQ(rcaExpands, (QStringList{"20/0", "20/0"})); // "Unsorted", then the company header
    // The company's department shares id 1 with the own Sales, so a reload that went by id alone
    // would bring in the wrong rows here.
    EXPECT_EQ(Children(partner), (QStringList{"Their Sales", "Unsorted"})) << "not the own Sales";
}

TEST_F(OrgControllerTest, MenusFollowTheRowKindTheSmsSwitchAndTheWorkspaceAnswers)
{
    struct Case {
        const char* name;
        std::function<void()> open;
        bool sms;
        bool favourite;
        bool reminded;
        QStringList items;
    };
    // Each case sets the three switches, then opens one menu and compares texts and order. The
    // global gid has favourite and reminder both set and still gets only the message and SMS
    // entries, so the kind of gid outranks those answers.
    const Case cases[] = {
        {"connected company's department", [this] { controller->_onUiShowDeptMenu(5, true, QPoint()); }, true,
         false, false, {}},
        {"department, SMS on", [this] { controller->_onUiShowDeptMenu(1, false, QPoint()); }, true, false, false,
         {"Start a chat with direct members", "Start a chat with all members", "Send SMS", "Add to common department"}},
        {"common department, SMS off", [this] { controller->_onUiShowDeptMenu(1, false, QPoint()); }, false, true,
         false, {"Start a chat with direct members", "Start a chat with all members", "Remove from common department"}},
        {"global gid", [this] { controller->_onUiShowUserMenu(20000000007, QPoint()); }, true, true, true,
         {"Send messages", "Send SMS"}},
        // Gids of 1000000000 and above are connected companies' users: an own colleague's is below.
        {"frequent contact with a reminder", [this] { controller->_onUiShowUserMenu(10002, QPoint()); }, false,
         true, true, {"Send messages", "Remove from frequent contacts", "Remove online reminder"}},
        {"plain colleague", [this] { controller->_onUiShowUserMenu(10002, QPoint()); }, false, false, false,
         {"Send messages", "Add to frequent contacts", "Set as online reminder"}},
        {"favourite session", [this] { controller->_onUiShowFavSessMenu("g1", QPoint()); }, true, false, false,
         {"Send messages", "Send SMS", "Remove from Common Group"}},
    };
    for (const Case& c : cases) {
        sms = c.sms;
        favourite = c.favourite;
        reminded = c.reminded;
        // The hook resets the list only when a menu is shown. Without this, a case that opens no
        // menu would be compared with the entries of the case before it.
        menuTexts.clear();
        c.open();
        EXPECT_EQ(menuTexts, c.items) << c.name;
    }
}

} // namespace
