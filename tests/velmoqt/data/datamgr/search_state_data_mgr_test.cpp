// The local search over a real session store, the application hits' order, and the presence
// requests of the state data manager.

#include "search_data_mgr.h"
#include "state_data_mgr.h"

#include "canned_api.h"

#include "data/store/session_store_proxy.h"
#include "workspace_store_test_env.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// Only type 1 is marked as a group. The tests also use type 0 for a chat between two users and
// type 6 for an application's session.
CSessionInfo Session(const QString& id, const QString& title, int type, qint64 activeTime, std::set<qint64> members)
{
    CSessionInfo session;
    session.sessionId = id;
    session.title = title;
    session.type = type;
    session.isGroup = type == 1;
    session.activeTime = activeTime;
    session.members = std::move(members);
    return session;
}

// Builds a user hit as the user search would hand it on. The highlighted flag goes into
// match->visible, which decides whether the user's groups are searched.
SearchHotUserInfo UserHit(qint64 gid, bool highlighted)
{
    SearchHotUserInfo hit;
    hit.gid = gid;
    hit.match = std::make_shared<ClientUtils::SearchMatchInfo>();
    hit.match->matchType = ClientUtils::kMatchText;
    hit.match->visible = highlighted;
    return hit;
}

class SearchDataMgrTest : public velmo::store_test::StoreTest {};

TEST_F(SearchDataMgrTest, TitleHitsComeFirstThenGroupsOfMatchedUsersEachOnce)
{
    auto proxy = std::make_shared<CSessionStoreProxy>(DbDir(), velmo::store_test::kPassword);
    // The data holds a trap for each rule: an application session whose title matches, a
    // two-person chat with both matched users, and the most active group of all, whose only member
    // is a hit that is not highlighted.
    ASSERT_TRUE(proxy->SaveSessionList({Session("g-old", "team", 1, 100, {1, 2}),
                                        Session("g-new", "crew", 1, 300, {1, 3}),
                                        Session("g-titled", "sales crew", 1, 200, {1}),
                                        Session("app-1", "sales app", 6, 400, {}),
                                        Session("g-hidden", "other", 1, 500, {4}),
                                        Session("g-second", "pair", 1, 350, {2, 5}),
                                        Session("1-2", "peer", 0, 600, {1, 2})},
                                       true));
    CSearchDataMgr mgr({{}, [proxy] { return proxy; }, {}, {}});
    SearchShowSessionInfoList hits;
    // g-titled matches by its title. User 4 is not highlighted, so g-hidden stays out. User 1
    // brings g-new (300) and g-old (100), and g-titled is not repeated. User 2 then adds only
    // g-second, since g-old is already listed.
    ASSERT_TRUE(mgr.SearchSessFromLocal("sales", {UserHit(4, false), UserHit(1, true), UserHit(2, true)}, hits));
    QStringList ids;
    for (const auto& hit : hits) {
        ids << hit.sessionId;
    }
    // The groups follow the order of the user hits, each user's by activity: the more active
    // group of the second user comes after the first user's.
    EXPECT_EQ(ids, (QStringList{"g-titled", "g-new", "g-old", "g-second"}));
    // A group found through a member says so in its match type, and its own match is not visible
    // although the user's hit was.
    EXPECT_EQ(hits.at(1).match->matchType, CSearchDataMgr::kMatchMember);
    EXPECT_FALSE(hits.at(1).match->visible);
    EXPECT_EQ(hits.at(1).title, QStringLiteral("crew"));
    EXPECT_EQ(hits.at(1).sessionInfo.members, (std::set<qint64>{1, 3}));
    EXPECT_EQ(hits.at(0).sessionInfo.activeTime, 200);

    // A getter may return no store; the search then reports false instead of an empty success.
    CSearchDataMgr noStore({{}, [] { return std::shared_ptr<CSessionStoreProxy>(); }, {}, {}});
    EXPECT_FALSE(noStore.SearchSessFromLocal("sales", {}, hits));
}

TEST_F(SearchDataMgrTest, AGroupsNewMembersAndActivityAreFoundByTheNextSearch)
{
    // The records are kept between searches: a group that gains a member (a new version) or new
    // activity is searched as it now stands.
    constexpr qint64 kAnn = 4294967301LL;
    // Both ids lie above the 32-bit range: this one is 4294967296 + 6, so a lookup that kept only
    // 32 bits would look for user 6.
    constexpr qint64 kBo = 4294967302LL;
    auto proxy = std::make_shared<CSessionStoreProxy>(DbDir(), velmo::store_test::kPassword);
    CSessionInfo quiet = Session("g-quiet", "quiet", 1, 100, {kAnn});
    CSessionInfo busy = Session("g-busy", "busy", 1, 200, {kAnn});
    ASSERT_TRUE(proxy->SaveSessionList({quiet, busy}, true));
    CSearchDataMgr mgr({{}, [proxy] { return proxy; }, {}, {}});
    // No title contains the key, so each group found here comes from the membership of the given
    // user.
    const auto found = [&](qint64 gid) {
        SearchShowSessionInfoList hits;
        EXPECT_TRUE(mgr.SearchSessFromLocal("nothing", {UserHit(gid, true)}, hits));
        QStringList ids;
        for (const auto& hit : hits) {
            ids << hit.sessionId;
        }
        return ids;
    };
    EXPECT_EQ(found(kAnn), (QStringList{"g-busy", "g-quiet"}));
    EXPECT_EQ(found(kBo), QStringList());

    quiet.members.insert(kBo);
    quiet.version = 2;
    quiet.activeTime = 300;
    // The change goes through the store while the same search manager lives on, so records it kept
    // from the searches above have to be noticed as outdated.
    ASSERT_TRUE(proxy->UpdateSessionInfoList({quiet}));
    EXPECT_EQ(found(kBo), QStringList{"g-quiet"});
    // With activity 300 the quiet group now comes before the busy one at 200, the reverse of the
    // first search.
    EXPECT_EQ(found(kAnn), (QStringList{"g-quiet", "g-busy"}));
}

TEST_F(SearchDataMgrTest, ApplicationsMatchOnlyWhenEnabledLongerAndEarlierMatchesFirst)
{
    const auto app = [](const QString& id, const QString& name, bool enable) {
        EntAppInfo info;
        info.appId = id;
        info.appName = name;
        info.enable = enable;
        info.logoId = "../escape.png";
        return info;
    };
    CSearchDataMgr mgr({{}, {}, [&] {
        return QVector<EntAppInfo>{app("late", "my mail", true), app("off", "mail off", false),
                                   app("early", "mail box", true)};
    }, DbDir()});
    SearchEntAppInfoList hits;
    // Both expected hits match the same four letters, so the position decides: "mail box" matches
    // at 0 and "my mail" at 3. "mail off" also matches at 0 but is disabled.
    ASSERT_TRUE(mgr.SearchEntAppFromLocal("mail", hits));
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits.at(0).appId, "early");
    EXPECT_EQ(hits.at(1).appId, "late");
    // The logo id points out of the icon folder; the hit must carry the built-in icon and not a
    // path made from that id.
    EXPECT_EQ(hits.at(0).iconPath, ":/common_res/400_018_60.png");
}

using GidLists = std::vector<std::vector<int64_t>>;

// Also checks that each state is 0, so the callers only have to compare gids.
std::vector<qint64> Gids(const std::list<zr_gen::UserState>& states)
{
    std::vector<qint64> gids;
    for (const zr_gen::UserState& state : states) {
        EXPECT_EQ(state.state, 0);
        gids.push_back(state.gid);
    }
    return gids;
}

constexpr qint64 kGlobal = 1000000000; // the first id of another enterprise's user

TEST(StateDataMgrTest, EachGidIsAskedOncePerSignInOwnAndOtherEnterpriseApart)
{
    velmo::net_test::CannedServer server;
    auto mgr = std::make_shared<CStateDataMgr>();

    std::list<zr_gen::UserState> states;
    // The gids straddle the boundary: kGlobal - 1 is still an own user, kGlobal already another
    // enterprise's. The records come back in ascending order, whatever the order written here.
    mgr->GetUserStates({kGlobal, 7, kGlobal - 1, kGlobal + 5}, states);
    EXPECT_EQ(Gids(states), (std::vector<qint64>{7, kGlobal - 1, kGlobal, kGlobal + 5}));
    EXPECT_EQ(server.api->UserStateRequests(), (GidLists{{7, kGlobal - 1}}));
    EXPECT_EQ(server.api->RcaStateRequests(), (GidLists{{kGlobal, kGlobal + 5}}));

    // Asked again, with one new own gid: records for all, a request for the new one only.
    states.clear();
    // Gids 7 and kGlobal were asked before and are answered without a request; only 8 goes out.
    // With no new gid of another enterprise, no empty request is sent there either.
    mgr->GetUserStates({7, 8, kGlobal}, states);
    EXPECT_EQ(Gids(states), (std::vector<qint64>{7, 8, kGlobal}));
    EXPECT_EQ(server.api->UserStateRequests(), (GidLists{{7, kGlobal - 1}, {8}}));
    EXPECT_EQ(server.api->RcaStateRequests().size(), 1u);

    states.clear();
    mgr->GetUserStates({}, states);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(server.api->UserStateRequests().size(), 2u);

    // The next sign-in's manager asks again.
    CStateDataMgr next;
    next.GetUserStates({7}, states);
    EXPECT_EQ(server.api->UserStateRequests().back(), (std::vector<int64_t>{7}));
}

TEST(StateDataMgrTest, CallersAtTheSameTimeAskEachGidOnce)
{
    velmo::net_test::CannedServer server;
    auto mgr = std::make_shared<CStateDataMgr>();
    std::set<qint64> gids;
    // 200 own gids and 200 of other enterprises make 400, so both kinds of request are under
    // contention.
    for (qint64 gid = 1; gid <= 200; ++gid) {
        gids.insert(gid);
        gids.insert(kGlobal + gid);
    }
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i) {
        callers.emplace_back([&] {
            std::list<zr_gen::UserState> states;
            mgr->GetUserStates(gids, states);
            // Each caller must get all 400 records, including those for gids that another thread
            // has asked for.
            EXPECT_EQ(states.size(), gids.size());
        });
    }
    // The joins come before the recorded requests are read, so the lists are complete and no
    // longer changing.
    for (std::thread& caller : callers) {
        caller.join();
    }
    std::vector<qint64> asked;
    for (const auto& lists : {server.api->UserStateRequests(), server.api->RcaStateRequests()}) {
        for (const auto& list : lists) {
            asked.insert(asked.end(), list.begin(), list.end());
        }
    }
    // The threads may split the gids between them in any way, so only the sorted whole is
    // compared. A gid asked twice or left out makes it differ from the set.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, std::vector<qint64>(gids.begin(), gids.end()));
}

} // namespace
