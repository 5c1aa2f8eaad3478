// The contacts controllers on the real models, signed in as alice (gid 55) against the fake
// enterprise through the application model, over the real session list, organisation trees, group
// list and search popup (Xvfb): the recent sessions from the store and then the server, a message
// from bob on top with its badge and the unread list, a pin that survives a reload, the own
// enterprise and a department from the store and then the server, a connected company, a frequent
// contact added and found again, and a name prefix searched and opened with Return.

#include "app_model.h"
#include "app_model_e2e_main.h"
#include "app_model_test_env.h"
#include "avatar_model.h"
#include "org_model.h"
#include "search_model.h"
#include "session_model.h"
#include "state_model.h"
#include "workspace_model.h"

#include "ui/chat/controller/im_controller.h"
#include "ui/contacts/org_controller.h"
#include "ui/contacts/recent_sess_controller.h"
#include "ui/contacts/search_controller.h"
#include "ui/contacts/workspace_controller.h"
#include "ui/shared/avatar_loader.h"
#include "ui/contacts/favorite_sessions_list_view.h"
#include "ui/contacts/org_item_data.h"
#include "ui/contacts/org_tree_view.h"
#include "ui/contacts/recent_sess_list_view.h"
#include "ui/contacts/search/main_search_list_view.h"
#include "ui/contacts/search/search_list_item_info.h"

#include "signed_in_enterprise.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using velmo::model_test::AppModelTestPlatform;
using velmo::model_test::DrainLoginQueues;
using velmo::net_test::SignedInEnterprise;

// main hands out pointers to these four and they are filled before the tests run. While g_server
// is null the tests are skipped, with g_startFailure as the reason, instead of failing.
SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;
std::shared_ptr<AppModelTestPlatform> g_platform;
std::shared_ptr<AppModel> g_model;

constexpr qint64 kAlice = 55;
constexpr qint64 kBob = 56;
// Too large for 32 bits, so rows and avatars must carry the gid in full for him to be found.
constexpr qint64 kFrank = 20002000101LL; // of the connected enterprise
// An upper limit for one wait, in milliseconds; a wait ends as soon as its condition holds.
constexpr int kWaitMs = 20000;

// Alice signs in once for the suite, and the model and the fake server are shared. What a test
// changes there stays for the next one, so pins and favourites are taken back; the views and
// controllers are made anew for each test.
class ContactsE2e : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The flag also prevents a second sign-in if the suite is set up again in the same
        // process.
        if (g_server == nullptr || s_signedIn) {
            return;
        }
        // The organisation tab reads the store that the sign-in's synchronisation fills; on a slow
        // machine that download can still be running when the queues are drained.
        QSignalSpy synced(g_model->GetOrgModel().get(), &COrgModel::onSyncOrgFinished);
        g_model->Api()->LoginWithUserName("alice", 10001, "secret-1", false, false);
        // The steps run in this order: the gid appears, the queues drain, and the synchronisation
        // is waited for only if the spy has not heard it already. A timeout in any of them leaves
        // the flag false, and SetUp then fails each test.
        s_signedIn = QTest::qWaitFor([] { return g_model->GetGid() == kAlice; }, 60000) && DrainLoginQueues() &&
                     (!synced.isEmpty() || synced.wait(60000));
    }

    void SetUp() override
    {
        if (g_server == nullptr) {
            GTEST_SKIP() << "fake server: " << g_startFailure;
        }
        ASSERT_TRUE(s_signedIn) << "alice did not sign in";
        im = std::make_shared<CIMController>();
    }

    // The ids keep the list's order, so front() is the row on top.
    static QStringList Rows(const CRecentSessController& recent)
    {
        QStringList ids;
        for (const SessionItemInfo& item : recent.GetRecentSessItemList()) {
            ids << item.sessionId;
        }
        return ids;
    }
    // -1 means that the session is not listed, as opposed to 0 for a listed one with nothing
    // unread.
    static int Unread(const CRecentSessController& recent, const QString& id)
    {
        for (const SessionItemInfo& item : recent.GetRecentSessItemList()) {
            if (item.sessionId == id) {
                return item.unreadCount;
            }
        }
        return -1;
    }
    std::shared_ptr<CRecentSessController> MakeRecent(CRecentSessListView* view)
    {
        auto recent = std::make_shared<CRecentSessController>();
        CRecentSessController::Hooks hooks;
        // The hook holds a bare pointer, so the view must outlive the controller. The tests
        // declare the view first, which destroys it last.
        hooks.listView = [view] { return view; };
        hooks.imController = [this] { return im; };
        recent->SetHooks(hooks);
        // Called after SetHooks, so the view and the chat controller can already be reached during
        // Init.
        recent->Init(CRecentSessController::Models{g_model->GetSessionModel(), g_model->GetWorkspaceModel(),
                                                   g_model->GetStateModel(), g_model->GetAvatarModel()});
        return recent;
    }

    static inline bool s_signedIn = false;
    std::shared_ptr<CIMController> im;
};

TEST_F(ContactsE2e, TheListComesFromTheStoreThenTheServerAndBobsMessageGoesOnTopWithItsBadge)
{
    CRecentSessListView view;
    view.resize(280, 700);
    view.show();
    QSignalSpy loads(g_model->GetSessionModel().get(), &CSessionModel::onGetRecentSessListSucc);
    const auto recent = MakeRecent(&view);
    QSignalSpy unread(recent.get(), &CRecentSessController::onRefreshUnreadList);
    recent->_onMainWndInitDone();
    // Two answers are awaited because the list is loaded twice, and argument 0 of the signal tells
    // which source each came from.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.size() >= 2; }, kWaitMs));
    EXPECT_EQ(loads.at(0).at(0).toInt(), 0) << "the store's list first";
    EXPECT_EQ(loads.at(1).at(0).toInt(), 1) << "then the server's";
    // A separate wait: the model's signal can be heard before the controller has taken the list
    // over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows(*recent).contains("g-engineering"); }, kWaitMs)) << Rows(*recent).join(',').toStdString();

    const QJsonObject bridge{{"packet_control", g_server->PacketControlPort()}};
    g_server->Control("/control/config", QJsonDocument(bridge).toJson(QJsonDocument::Compact).toStdString());
    // Read before the messages are sent. It is -1 if the session is not listed yet, which is why
    // the wait below compares with max(before, 0): from -1 the count must exceed 0, from 2 it must
    // exceed 2.
    const int before = Unread(*recent, "55-56");
    // Used only for the failure text below, to show which changes arrived.
    QSignalSpy changes(g_model->GetSessionModel().get(), &CSessionModel::onSessionChanged);
    // Two messages: the row counts both, and the total with them.
    const QJsonObject body{{"sessionId", "55-56"}, {"sender", kBob}, {"texts", QJsonArray{"hi alice", "are you there"}},
                           {"push", true}};
    g_server->Control("/control/enterprise/messages", QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
    // Position and badge are checked in one condition, so the wait does not end on a moment when
    // only one of them is right.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Rows(*recent).isEmpty() && Rows(*recent).front() == "55-56" &&
                                             Unread(*recent, "55-56") > std::max(before, 0); },
                                kWaitMs))
        << Rows(*recent).join(',').toStdString() << " unread before " << before << " now "
        << Unread(*recent, "55-56") << [&] {
               // Runs only on failure, because gtest evaluates what is streamed into an assertion
               // just then. It lists the message ids of each changed session.
               std::string text;
               for (const auto& call : changes) {
                   const auto session = call.at(0).value<CSessionInfo>();
                   text += QStringLiteral(" [%1 max %2 read %3 local %4 vis %5]")
                               .arg(session.sessionId).arg(session.maxMsgId).arg(session.lastReadMsgId)
                               .arg(session.firstMsgIdLocal).arg(session.visibility).toStdString();
               }
               return text;
           }();
    EXPECT_GT(recent->TotalUnread(), 0);
    ASSERT_FALSE(unread.isEmpty());
    bool listed = false;
    // The last signal is read, since earlier ones may have been sent before the messages came.
    for (const RecentSessShowInfo& info : unread.last().at(0).value<RecentSessShowInfoList>()) {
        listed = listed || info.sessionId == "55-56";
    }
    EXPECT_TRUE(listed) << "the tray and the popup hear of bob's session";
}

TEST_F(ContactsE2e, APinFromTheMenuSurvivesAReload)
{
    CRecentSessListView view;
    view.resize(280, 700);
    const auto recent = MakeRecent(&view);
    QSignalSpy loads(g_model->GetSessionModel().get(), &CSessionModel::onGetRecentSessListSucc);
    recent->_onMainWndInitDone();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.size() >= 2 && Rows(*recent).contains("g-sales"); }, kWaitMs));
    recent->SetSticky("g-sales", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows(*recent).front() == "g-sales"; }, kWaitMs));

    // The second controller starts with no rows of its own, so a pin it shows has come through the
    // model's loads and not from the first controller's memory.
    CRecentSessListView reloaded;
    const auto again = MakeRecent(&reloaded);
    // Emptied so that the two loads awaited below are those of the second controller.
    loads.clear();
    again->_onMainWndInitDone();
    // The spy hears the model's answers on its worker; the controller takes them from its queue.
    EXPECT_TRUE(QTest::qWaitFor([&] { return loads.size() >= 2 && !Rows(*again).isEmpty() &&
                                             Rows(*again).front() == "g-sales"; },
                                kWaitMs)) << Rows(*again).join(',').toStdString() << [&] {
        std::string text;
        for (const auto& call : loads) {
            text += " load " + std::to_string(call.at(0).toInt()) + ":";
            // Argument 2 carries the loaded list. Pinned sessions get a star in the text, which
            // shows whether the store or the server lost the pin.
            for (const RecentSessShowInfo& info : call.at(2).value<RecentSessShowInfoList>()) {
                text += " " + info.sessionId.toStdString() + (info.isSticky ? "*" : "");
            }
        }
        return text;
    }();
    // Checks unpinning and also cleans up: a pin left on the shared account would keep bob's
    // session from the top in the test above if that ran later.
    recent->SetSticky("g-sales", false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Rows(*recent).front() != "g-sales"; }, kWaitMs));
}

TEST_F(ContactsE2e, TheOwnEnterpriseADepartmentAndAConnectedCompanyOpenAndAFrequentContactIsFoundAgain)
{
    COrgTreeView tree;
    COrgTreeView frequent;
    CFavoriteSessionsListView groups;
    tree.resize(280, 700);
    tree.show();
    auto workspace = std::make_shared<CWorkspaceController>();
    CWorkspaceController::Hooks wsHooks;
    // Both controllers are given the same frequent tree, and the organisation controller reaches
    // the workspace one through its own hook.
    wsHooks.frequentTreeView = [&frequent] { return &frequent; };
    workspace->SetHooks(wsHooks);
    workspace->Init(&groups, CWorkspaceController::Models{g_model->GetWorkspaceModel(), g_model->GetSessionModel()});
    auto org = std::make_shared<COrgController>();
    COrgController::Hooks hooks;
    hooks.frequentTreeView = [&frequent] { return &frequent; };
    // Captured as a shared pointer, so the workspace controller lives at least as long as the
    // hook.
    hooks.workspaceController = [workspace] { return workspace; };
    hooks.imController = [this] { return im; };
    org->SetHooks(hooks);
    org->Init(&tree, COrgController::Models{g_model->GetOrgModel(), g_model->GetSessionModel(),
                                            g_model->GetWorkspaceModel()});

    // The signal is overloaded, so the full argument list is needed to pick one. Argument 5 is the
    // source, 0 for the store and 1 for the server.
    QSignalSpy replies(g_model->GetOrgModel().get(),
                       qOverload<QString, int32_t, int32_t, CDeptInfoList, CUserInfoList, int32_t, QModelIndex, bool>(
                           &COrgModel::onGetChildUserAndDeptsSucc));
    org->_onUIOrgTabClick();
    COrgItemModel* model = tree.GetModel();
    // Taken before the replies come in, so the click must already have put the enterprise's row in
    // place. A plain index is not persistent; it holds only while no row is put above this one.
    const QModelIndex root = model->index(0, 0);
    // The spy may count a reply before the controller has worked through it, so the pending
    // requests must also be down to 0 before the rows are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.size() >= 2 && org->PendingRequests() == 0; }, kWaitMs))
        << replies.size() << " replies, " << org->PendingRequests() << " pending";
    ASSERT_GT(model->rowCount(root), 0) << "the own enterprise lists its departments";
    EXPECT_EQ(replies.at(0).at(5).toInt(), 0) << "the store first";
    EXPECT_EQ(replies.at(1).at(5).toInt(), 1) << "then the server";

    // The enterprise's top department, opened like any other.
    const QModelIndex sales = model->index(0, 0, root);
    // Checked before the click, because a user's row can be a child of the enterprise too.
    ASSERT_EQ(sales.data(OrgItemRole::OrgDataRole).value<COrgItemData>().type, OrgItemKind::Dept);
    // Emptied so that the replies for the enterprise do not count for the department.
    replies.clear();
    org->_onOrgItemClicked(sales);
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.size() >= 2 && org->PendingRequests() == 0; }, kWaitMs));
    EXPECT_GT(model->rowCount(sales), 0);
    EXPECT_GE(sales.data(OrgItemRole::OrgDataRole).value<COrgItemData>().nestUserCount, 0);

    // The connected company's header arrives on its own, as the second top-level row after the own
    // enterprise.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount() >= 2; }, kWaitMs)) << "a connected company's header";
    const QModelIndex company = model->index(1, 0);
    EXPECT_TRUE(company.data(OrgItemRole::OrgDataRole).value<COrgItemData>().isRca);
    org->_onOrgItemClicked(company);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(company) > 0; }, kWaitMs));

    // The partner's colleague: the row first shows the default picture, then the avatar the
    // server holds for him, once it has arrived.
    const auto frankRow = [&] {
        // A depth-first walk with its own stack. It has a side effect: a department without rows
        // is clicked so that it loads, and the next poll can then go one level deeper. An invalid
        // index means that he has not been found so far.
        std::vector<QModelIndex> open{company};
        while (!open.empty()) {
            const QModelIndex at = open.back();
            open.pop_back();
            for (int i = 0; i < model->rowCount(at); ++i) {
                const QModelIndex child = model->index(i, 0, at);
                const auto data = child.data(OrgItemRole::OrgDataRole).value<COrgItemData>();
                if (data.type == OrgItemKind::User && data.gid == kFrank) {
                    return child;
                }
                if (data.type == OrgItemKind::Dept && model->rowCount(child) == 0) {
                    org->_onOrgItemClicked(child);
                }
                open.push_back(child);
            }
        }
        return QModelIndex();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return frankRow().isValid(); }, kWaitMs)) << "the partner's colleague";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Looked up again on every poll, since an index must not be kept while the tree still
            // changes.
            const QModelIndex row = frankRow();
            return row.isValid() && row.data(OrgItemRole::OrgDataRole).value<COrgItemData>().avatarPath ==
                                        g_model->GetAvatarModel()->GetSingleAvatar(kFrank, false) &&
                   QFileInfo::exists(g_model->GetAvatarModel()->GetSingleAvatar(kFrank, false)) &&
                   !g_model->GetAvatarModel()->GetSingleAvatar(kFrank, false).startsWith(':');
        },
        kWaitMs))
        << "row: " << frankRow().data(OrgItemRole::OrgDataRole).value<COrgItemData>().avatarPath.toStdString()
        << ", held: " << g_model->GetAvatarModel()->GetSingleAvatar(kFrank, false).toStdString();
    // The file must decode as a picture too, not merely exist.
    EXPECT_FALSE(AvatarLoader::GetRoundPixmap(frankRow().data(OrgItemRole::OrgDataRole).value<COrgItemData>()
                                                  .avatarPath, 32).isNull());

    workspace->AddFavoriteUser(kBob);
    // Shown once before the polling starts; each poll below opens the tab again.
    workspace->_onUIFreqTabClick();
    const auto frequentNames = [&] {
        QStringList names;
        // The category is looked up on each call, so the names come from the tree as it stands at
        // that moment.
        const QModelIndex category = workspace->CategoryIndex(CWorkspaceController::kFrequentContacts);
        for (int i = 0; i < frequent.GetModel()->rowCount(category); ++i) {
            names << frequent.GetModel()->index(i, 0, category).data(OrgItemRole::SessDataRole).value<CSessItemData>()
                         .account;
        }
        return names;
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Adding runs in the background, so one look could come too early. Each try opens the
            // tab and the category again and lets events run for 300 ms before it reads the names.
            workspace->_onUIFreqTabClick();
            workspace->_onCommonContactItemClicked(workspace->CategoryIndex(CWorkspaceController::kFrequentContacts));
            QTest::qWait(300);
            return frequentNames().contains("bob");
        },
        kWaitMs))
        << frequentNames().join(',').toStdString();
    workspace->RemFavoriteUser(kBob);
    // Nothing is clicked in this wait: the open list has to drop bob by itself. The shared account
    // is then as it was before.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frequentNames().contains("bob"); }, kWaitMs));
}

TEST_F(ContactsE2e, ANamePrefixFindsTheColleagueAndReturnOpensTheChat)
{
    QWidget window;
    window.resize(800, 600);
    auto search = std::make_shared<CSearchController>();
    // Takes the place of the search field: the hooks read and clear this string.
    QString box;
    CSearchController::Hooks hooks;
    hooks.searchText = [&box] { return box; };
    hooks.clearSearchText = [&box] { box.clear(); };
    search->SetHooks(hooks);
    search->Init(&window, CSearchModel::GetInstance(), g_model->GetSessionModel());
    QSignalSpy created(g_model->GetSessionModel().get(), &CSessionModel::onCreateSingleSessSucc);
    QSignalSpy opened(g_model->GetSessionModel().get(), &CSessionModel::onOpenSessSucc);
    // Set before the slot is called, so the text read through the hook agrees with the argument.
    box = QStringLiteral("bo");
    search->_onUISearchEditTextChange(box);
    CMainSearchListView* list = search->ResultList();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Waits for bob to be the current row and not merely listed, as the key press below
            // acts on the current one.
            const QModelIndex current = list->currentIndex();
            return current.isValid() && current.data(SearchListRole::GidRole).toLongLong() == kBob;
        },
        kWaitMs));
    search->_onLineEditKeyPress(2);
    // The box is cleared within the key press itself, while the chat is reported later and has to
    // be awaited.
    EXPECT_TRUE(box.isEmpty());
    // Either signal will do, so the test holds whether the chat with bob is newly created or was
    // there already.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !created.isEmpty() || !opened.isEmpty(); }, kWaitMs));
}

} // namespace

// Its own main, because the QApplication must exist before any widget and before the model is
// started. Qt takes its own options out of argc and argv first, and the helper gets what is left.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velmo::model_test::RunTestsWithAppModel(&argc, argv, &g_server, &g_startFailure, &g_model, &g_platform);
}
