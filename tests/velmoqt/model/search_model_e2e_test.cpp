// The local search model on the real data managers (stores in a temporary folder) against the
// fake enterprise, signed in as alice (gid 55): the quick search's three answers in order, the
// broadcast entry, group sessions found through a matched member under the name rules, number
// keywords, and the two member searches.

#include "model_e2e_env.h"
#include "search_model.h"

#include "client_utils/session_id.h"
#include "org_data_mgr.h"
#include "org_data_mgr_queue.h"
#include "data/store/session_store_proxy.h"
#include "setting_data_mgr.h"
#include "sqlcipher_loader.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

using velmo::net_test::SignedInEnterprise;

// Both are filled through the pointers that main() passes to RunTestsSignedIn(), and the fixture
// hands them to PrepareManagers() before each test.
SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;

constexpr qint64 kCarol = 57;
// Needs 64 bits: 20002000101 is above 4294967295, so a gid cut to 32 bits anywhere on the way
// would no longer match.
constexpr qint64 kFrank = 20002000101LL; // another enterprise's
// Upper bound of a wait in milliseconds. The waits end as soon as their condition holds, so a
// large value only slows a failing test.
constexpr int kWaitMs = 10000;

// What one quick search brought. The order list gets one entry per signal, so it shows both the
// sequence and, by its size, whether all three came.
struct QuickAnswer {
    SearchHotUserInfoList users;
    SearchShowSessionInfoList sessions;
    SearchEntAppInfoList apps;
    QStringList order; // which signals came, in order
};

// Prepares the managers, the stored sessions and a search model for each test. The setting manager
// is left out: tests that need a scripted name rule add it themselves after Script(), and the
// others run under the default rule.
class SearchModelE2e : public velmo::model_test::SignedInModelTest {
protected:
    void SetUp() override
    {
        PrepareManagers(g_server, g_startFailure);
        // A skip or a fatal failure inside PrepareManagers() only leaves that function, so it has
        // to be checked here before the managers are used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The recent list stores the enterprise's sessions locally.
        QVector<CSessionInfo> sessions;
        QVector<CSessionInfo> dropped;
        int code = 0;
        bool listed = false;
        // The fetch runs in a thread of its own and is joined at once, so the locals captured by
        // reference outlive it and its results can be read without a lock.
        std::thread([&] { listed = m_context->session->GetRecentSessListFromNet(sessions, dropped, 100, code); })
            .join();
        ASSERT_TRUE(listed) << code;
        AddSearchManager();
        m_search = model_tasks::MakeSharedQObject<CSearchModel>();
        m_search->Init();
        SignIn();
    }
    void TearDown() override
    {
        // The model goes first, then the search manager, then the rest of the context, the reverse
        // of the set-up, so the model is gone before what it searches through.
        velmo::model_test::ReleaseAndWait(m_search);
        m_context->search.reset();
        SignedInModelTest::TearDown();
    }

    // Makes the fake server answer the path with the given reply. Tests call it before
    // AddSettingManager(), so that the scripted rule is in place when the settings are added.
    static void Script(const QString& path, const QJsonObject& reply)
    {
        const QJsonObject config{{"path_replies", QJsonObject{{path, reply}}}};
        g_server->Control("/control/config", QJsonDocument(config).toJson(QJsonDocument::Compact).toStdString());
    }

    // Runs one quick search and collects its three signals. A timeout is a non-fatal failure, and
    // what had arrived by then is still returned, so callers check sizes before they use an
    // element.
    QuickAnswer Quick(const QString& keyword)
    {
        QuickAnswer answer;
        const QString reqId = QStringLiteral("req-") + keyword;
        // Context object of the three connections. It dies when this function returns and takes
        // the connections with it, so a late signal cannot reach lambdas that refer to dead locals
        // or mix into the next search.
        QObject receiver;
        QObject::connect(m_search.get(), &CSearchModel::onSearchUserSucc, &receiver,
                         [&](const QString& id, const QString& key, const SearchHotUserInfoList& hits) {
                             EXPECT_EQ(id, reqId);
                             EXPECT_EQ(key, keyword);
                             answer.users = hits;
                             answer.order << "users";
                         });
        QObject::connect(m_search.get(), &CSearchModel::onSearchSessSucc, &receiver,
                         [&](const QString&, const QString&, const SearchShowSessionInfoList& hits) {
                             answer.sessions = hits;
                             answer.order << "sessions";
                         });
        QObject::connect(m_search.get(), &CSearchModel::onSearchEntAppSucc, &receiver,
                         [&](const QString&, const QString&, const SearchEntAppInfoList& hits) {
                             answer.apps = hits;
                             answer.order << "apps";
                         });
        m_search->SearchUserAndSessAndEntApp2(reqId, keyword);
        // Signals queued for this thread are delivered while it waits. On a timeout the message
        // lists the answers that did come.
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.order.size() == 3; }, kWaitMs)) << answer.order.join(",").toStdString();
        return answer;
    }

    std::shared_ptr<CSearchModel> m_search;
};

QStringList Ids(const SearchShowSessionInfoList& hits)
{
    QStringList ids;
    for (const auto& hit : hits) {
        ids << hit.sessionId;
    }
    return ids;
}

TEST_F(SearchModelE2e, QuickSearchAnswersUsersThenSessionsThenAppsWithMemberHitsForGroups)
{
    // Name rule 0 ("Name (account)"): an account match shows, so its groups are found through it.
    Script("/v3/api/zrinfo/ent.common.cfg.get",
           QJsonObject{{"members", QJsonObject{{"cfg", QJsonObject{{"contactShow",
                QJsonObject{{"onoff", 1}, {"value", 0}, {"tip", ""}}}}}}}});
    AddSettingManager();
    // The keyword is the account, in lower case. Under rule 0 the display name is "Carol (carol)":
    // the name, the space and the bracket take positions 0 to 6, so the highlighted account starts
    // at 7.
    const QuickAnswer answer = Quick(QStringLiteral("carol"));
    EXPECT_EQ(answer.order, (QStringList{"users", "sessions", "apps"}));
    ASSERT_EQ(answer.users.size(), 1);
    const SearchHotUserInfo& carol = answer.users.front();
    EXPECT_EQ(carol.gid, kCarol);
    ASSERT_TRUE(carol.match);
    EXPECT_EQ(carol.match->matchType, ClientUtils::kMatchAccount);
    EXPECT_TRUE(carol.match->visible);
    EXPECT_EQ(carol.displayName, "Carol (carol)");
    EXPECT_EQ(carol.highlightOffset, 7); // past "Carol ("

    // Both groups hold carol: found through her, with a picture; the one-to-one session is not.
    const QStringList ids = Ids(answer.sessions);
    EXPECT_TRUE(ids.contains("g-sales") && ids.contains("g-engineering")) << ids.join(",").toStdString();
    EXPECT_FALSE(ids.contains("55-56"));
    // Neither group has "carol" in its own title to be found by, so every hit here has to carry
    // the member match type.
    for (const auto& hit : answer.sessions) {
        ASSERT_TRUE(hit.match);
        EXPECT_EQ(hit.match->matchType, CSearchDataMgr::kMatchMember);
        EXPECT_FALSE(hit.avatar.isEmpty());
        EXPECT_FALSE(hit.title.isEmpty());
    }
}

TEST_F(SearchModelE2e, AnUntitledGroupIsNamedFromItsFirstMembersKnownHere)
{
    // Under name rule 0 a title shows two names. The group's second member is not in the local
    // organisation, so its title reaches past the first three members it reads at first.
    Script("/v3/api/zrinfo/ent.common.cfg.get",
           QJsonObject{{"members", QJsonObject{{"cfg", QJsonObject{{"contactShow",
                QJsonObject{{"onoff", 1}, {"value", 0}, {"tip", ""}}}}}}}});
    AddSettingManager();
    // Deliberately not saved below. The gids lie just above 32 bits: 4294967301 is 2 to the power
    // of 32 plus 5.
    constexpr qint64 kUnknown = 4294967301LL;
    const qint64 known[] = {4294967302LL, 4294967303LL, 4294967304LL};
    QVector<CUserInfo> users;
    for (const qint64 gid : known) {
        CUserInfo user;
        user.gid = gid;
        // The last part of the gid gives the number: 4294967302 becomes account member2 with the
        // name "Member 2".
        user.account = QStringLiteral("member%1").arg(gid - 4294967300LL);
        user.chsName = QStringLiteral("Member %1").arg(gid - 4294967300LL);
        users << user;
    }
    // The store is reached through the organisation's main queue. A missing store gives false and
    // ends the test here, not later with a puzzling title.
    ASSERT_TRUE(org_queue::Run<bool>(COrgDataMgr::kMainQueue, [&] {
        const auto store = m_context->org->GetOrgStore();
        if (store) {
            store->SaveUsers(users);
        }
        return store != nullptr;
    }, false));
    CSessionInfo group;
    group.sessionId = QStringLiteral("g-untitled");
    group.type = 1;
    group.isGroup = true;
    group.title = QString();
    group.activeTime = 1;
    // The members are a set ordered by gid, so carol (57) comes first, the unknown user second and
    // member2 third, whatever the order written here.
    group.members = {kCarol, kUnknown, known[0], known[1], known[2]};
    ASSERT_TRUE(m_context->session->GetStoreProxy()->SaveSessionList({group}, false));

    const QuickAnswer answer = Quick(QStringLiteral("Carol"));
    const auto hit = std::find_if(answer.sessions.begin(), answer.sessions.end(),
                                  [](const SearchShowSessionInfo& h) { return h.sessionId == "g-untitled"; });
    ASSERT_NE(hit, answer.sessions.end()) << Ids(answer.sessions).join(",").toStdString();
    const QString comma(QChar(0x3001));
    // The unknown second member is passed over, so member2 takes the second of the two places; the
    // dots stand for the members not shown.
    EXPECT_EQ(hit->title, "Carol (carol)" + comma + "Member 2 (member2)...");
}

// Neither Script() nor AddSettingManager() is called, which leaves the default rule. Carol is
// still found by her account, but the name shown is only "Carol", so there is nothing to highlight
// (offset 0), and the match does not lead to her groups.
TEST_F(SearchModelE2e, UnderTheDefaultRuleAnAccountMatchIsHiddenAndFindsNoGroups)
{
    const QuickAnswer answer = Quick(QStringLiteral("carol"));
    ASSERT_EQ(answer.users.size(), 1);
    ASSERT_TRUE(answer.users.front().match);
    EXPECT_FALSE(answer.users.front().match->visible);
    EXPECT_EQ(answer.users.front().displayName, "Carol");
    EXPECT_EQ(answer.users.front().highlightOffset, 0);
    EXPECT_TRUE(answer.sessions.isEmpty()) << Ids(answer.sessions).join(",").toStdString();
}

TEST_F(SearchModelE2e, TheBroadcastEntryLeadsTheSessionHits)
{
    // The first part of the title is enough to find the entry. Its session id is built from
    // alice's own gid, and it has to stand before any other hit.
    const QuickAnswer answer = Quick(QStringLiteral("Broad"));
    ASSERT_FALSE(answer.sessions.isEmpty());
    const SearchShowSessionInfo& first = answer.sessions.front();
    EXPECT_EQ(first.sessionId, ClientUtils::MakeBroadcastSessId(kAlice));
    EXPECT_EQ(first.avatar, ":/common_res/400_020.png");
    EXPECT_EQ(first.title, "Broadcast");
}

TEST_F(SearchModelE2e, FiveDigitsSearchMobilesFourDigitsAreText)
{
    // Eleven digits make a number keyword. The match is marked as not visible, since the name
    // shown does not contain the mobile number.
    const QuickAnswer number = Quick(QStringLiteral("13800000002"));
    ASSERT_EQ(number.users.size(), 1);
    EXPECT_EQ(number.users.front().gid, kCarol);
    ASSERT_TRUE(number.users.front().match);
    EXPECT_EQ(number.users.front().match->matchType, ClientUtils::kMatchMobile);
    EXPECT_FALSE(number.users.front().match->visible);

    // Carol's number begins with these four digits, yet no user is found: below five digits the
    // keyword is compared as text.
    EXPECT_TRUE(Quick(QStringLiteral("1380")).users.isEmpty());
}

TEST_F(SearchModelE2e, MemberSearchFindsForeignUsersWithCaseAndSetsStateIcons)
{
    // Turns the callback form into a plain call: it waits until the answer has come and returns
    // the hits, or an empty list after a failed wait.
    const auto search = [this](const QString& keyword, const std::set<qint64>& gids) {
        SearchHotUserInfoList result;
        bool answered = false;
        m_search->SearchUserInParticipants(keyword, gids, [&](SearchHotUserInfoList hits) {
            result = hits;
            answered = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, kWaitMs));
        return result;
    };
    // All three gids are offered and only frank fits. He belongs to another enterprise, so this
    // shows that the search is not limited to colleagues.
    const SearchHotUserInfoList frank = search(QStringLiteral("Fr"), {kAlice, kCarol, kFrank});
    ASSERT_EQ(frank.size(), 1);
    EXPECT_EQ(frank.front().gid, kFrank);
    EXPECT_FALSE(frank.front().match);
    EXPECT_EQ(frank.front().stateIcon, ":/common_res/status/10000_006.png");
    EXPECT_TRUE(search(QStringLiteral("FRA"), {kFrank}).isEmpty()); // compared with case

    // As case counts, "car" cannot match the name "Carol"; it has to match something else of hers,
    // such as the account carol.
    const SearchHotUserInfoList carol = search(QStringLiteral("car"), {kAlice, kCarol, kFrank});
    ASSERT_EQ(carol.size(), 1);
    EXPECT_EQ(carol.front().gid, kCarol);
}

TEST_F(SearchModelE2e, PickerSearchNeverMatchesNumbersAndCarriesNoMatchRecord)
{
    const auto search = [this](const QString& keyword) {
        SearchHotUserInfoList result;
        bool answered = false;
        m_search->SearchUserInUserSelector(keyword, [&](SearchHotUserInfoList hits) {
            result = hits;
            answered = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, kWaitMs));
        return result;
    };
    // The account finds carol here too, but the hit has no match record, so a caller must not read
    // one. The name is shown by the default rule.
    const SearchHotUserInfoList carol = search(QStringLiteral("carol"));
    ASSERT_EQ(carol.size(), 1);
    EXPECT_FALSE(carol.front().match);
    EXPECT_EQ(carol.front().displayName, "Carol");
    EXPECT_EQ(carol.front().positions, "searchCount");
    // The same number finds carol in the quick search; here it finds nobody.
    EXPECT_TRUE(search(QStringLiteral("13800000002")).isEmpty());
}

} // namespace

int main(int argc, char** argv)
{
    // The application object has to exist before the tests wait on events, and the plugin path has
    // to be registered before a store opens its encrypted database.
    QCoreApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
