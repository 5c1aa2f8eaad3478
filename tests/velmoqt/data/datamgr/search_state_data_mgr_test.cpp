// The local search over a real session store, and the application hits' order.

#include "search_data_mgr.h"

#include "data/store/session_store_proxy.h"
#include "workspace_store_test_env.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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
    ASSERT_TRUE(proxy->SaveSessionList({Session("g-old", "team", 1, 100, {1, 2}),
                                        Session("g-new", "crew", 1, 300, {1, 3}),
                                        Session("g-titled", "sales crew", 1, 200, {1}),
                                        Session("app-1", "sales app", 6, 400, {}),
                                        Session("g-hidden", "other", 1, 500, {4}),
                                        Session("1-2", "peer", 0, 600, {1, 2})},
                                       true));
    CSearchDataMgr mgr({{}, [proxy] { return proxy; }, {}, {}});
    SearchShowSessionInfoList hits;
    ASSERT_TRUE(mgr.SearchSessFromLocal("sales", {UserHit(4, false), UserHit(1, true), UserHit(2, true)}, hits));
    QStringList ids;
    for (const auto& hit : hits) {
        ids << hit.sessionId;
    }
    EXPECT_EQ(ids, (QStringList{"g-titled", "g-new", "g-old"}));
    EXPECT_EQ(hits.at(1).match->matchType, CSearchDataMgr::kMatchMember);
    EXPECT_FALSE(hits.at(1).match->visible);

    CSearchDataMgr noStore({{}, [] { return std::shared_ptr<CSessionStoreProxy>(); }, {}, {}});
    EXPECT_FALSE(noStore.SearchSessFromLocal("sales", {}, hits));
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
    ASSERT_TRUE(mgr.SearchEntAppFromLocal("mail", hits));
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits.at(0).appId, "early");
    EXPECT_EQ(hits.at(1).appId, "late");
    EXPECT_EQ(hits.at(0).iconPath, ":/common_res/400_018_60.png");
}

} // namespace
