/*
 * Reads the loaded organisation back through the store: departments, members of one department or
 * of a whole subtree, single users, lists of users and users as JSON. Several tests add or delete
 * rows between two calls. An answer that outlives its row must come from the store's cache, and
 * one that appears with a new row must come from the file. The checks also fix what counts as
 * failure, since an id that is not found fails the single lookups but is merely left out of the
 * lists.
 */
#include "org_store_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace org_store_test {
namespace {

class OrgStoreReadTest : public OrgStoreTest {
protected:
    void SetUp() override
    {
        OrgStoreTest::SetUp();
        // Loading writes through the store's connection, so this order can't be swapped.
        OpenStore();
        LoadOrganisation();
    }
};

// Reduces the departments to their ids in the order received, so one comparison covers both
// content and order.
std::vector<int> DeptIds(const QVector<CDeptInfo>& depts)
{
    std::vector<int> ids;
    for (const CDeptInfo& dept : depts) {
        ids.push_back(dept.deptId);
    }
    return ids;
}

TEST_F(OrgStoreReadTest, ChildDepartmentsComeBySortOrderWithoutNamelessOnes)
{
    QVector<CDeptInfo> depts;
    EXPECT_TRUE(Store().GetDeptChildDepts(1, depts));
    EXPECT_EQ(DeptIds(depts), (std::vector<int>{2, 3}));
    EXPECT_EQ(depts[1].deptName, QStringLiteral("North"));
    EXPECT_EQ(depts[1].parentId, 1);
    EXPECT_EQ(depts[1].sortId, 2);
    EXPECT_EQ(depts[1].entId, 0);

    // Sales has no child departments: the call succeeds and leaves the two entries of the previous
    // call in place, so a caller reusing a list has to empty it first.
    EXPECT_TRUE(Store().GetDeptChildDepts(42, depts));
    EXPECT_EQ(depts.size(), 2);
}

TEST_F(OrgStoreReadTest, DeptInfoListKeepsTheOrderOfTheIdsAndSkipsUnknownOnes)
{
    QVector<CDeptInfo> depts;
    EXPECT_TRUE(Store().GetDeptInfoList({7, 1234, 3}, depts));
    // The order is that of the request, 7 before 3, and not ascending. The unknown 1234 is dropped
    // without failing the call.
    EXPECT_EQ(DeptIds(depts), (std::vector<int>{7, 3}));
    EXPECT_EQ(depts[0].parentId, 8);
}

TEST_F(OrgStoreReadTest, DirectMembersComeBySortIdDescendingWithTheirPositions)
{
    QVector<CUserInfo> users;
    EXPECT_TRUE(Store().GetDeptChildUsers(42, users));
    // kNobody has a membership but no user row.
    EXPECT_EQ(Gids(users), (std::vector<qint64>{kLi, kZhang}));
    EXPECT_EQ(users[0].position, QStringLiteral("Assistant"));
    EXPECT_EQ(users[0].sortId, 3);
    EXPECT_EQ(users[1].chsName, QStringLiteral("张三"));
    EXPECT_EQ(users[1].mobile, QStringLiteral("13800001111"));
    EXPECT_EQ(users[1].email, QStringLiteral("zhangsan@example.com"));
}

TEST_F(OrgStoreReadTest, SubtreeMembersCoverEveryDescendant)
{
    std::set<qint64> gids;
    EXPECT_TRUE(Store().GetDeptAllUserGids(1, gids));
    // Li belongs to both South and Sales but appears once in the set. Nobody's membership in Sales
    // adds nothing, because a user row is needed as well.
    EXPECT_EQ(gids, (std::set<qint64>{kZhang, kLi}));

    gids.clear();
    // Here -1 asks for the members of department 0, the same id under which the paths show that
    // department.
    EXPECT_TRUE(Store().GetDeptAllUserGids(-1, gids));
    EXPECT_EQ(gids, (std::set<qint64>{kZhao}));

    // Li is a member of South and of Sales: listed once per membership.
    QVector<CUserInfo> users;
    EXPECT_TRUE(Store().GetDeptAllUserInfoList(1, users));
    // Three entries for two users: Zhang as Manager, Li as Assistant in Sales and as Clerk in
    // South.
    ASSERT_EQ(users.size(), 3);
    QStringList positions;
    for (const CUserInfo& user : users) {
        positions.append(user.position);
    }
    // Sorted because the test makes no demand on the order in which a subtree's members arrive.
    positions.sort();
    EXPECT_EQ(positions, (QStringList{"Assistant", "Clerk", "Manager"}));
}

TEST_F(OrgStoreReadTest, ASubtreeOnACycleEnds)
{
    std::set<qint64> gids;
    // Departments 7 and 8 are each other's parent. Starting from either one, the descent must stop
    // when it meets a department again, and Wang must be listed just once.
    EXPECT_TRUE(Store().GetDeptAllUserGids(7, gids));
    EXPECT_EQ(gids, (std::set<qint64>{kWang}));
    QVector<CUserInfo> users;
    EXPECT_TRUE(Store().GetDeptAllUserInfoList(8, users));
    EXPECT_EQ(Gids(users), (std::vector<qint64>{kWang}));
    EXPECT_GE(LogLinesWith("department cycle"), 1) << LogText();
}

TEST_F(OrgStoreReadTest, GetUserInfoLooksInTheCacheThenTheUsersThenTheDepartedUsers)
{
    CUserInfo user;
    ASSERT_TRUE(Store().GetUserInfo(kZhang, user));
    EXPECT_EQ(user.gid, kZhang);
    EXPECT_EQ(user.account, QStringLiteral("zhangsan"));
    EXPECT_EQ(user.engName, QStringLiteral("San Zhang"));
    EXPECT_EQ(user.phone, QStringLiteral("010-5550001"));
    EXPECT_EQ(user.gender, 1);
    EXPECT_FALSE(user.isDeleted);

    CUserInfo departed;
    ASSERT_TRUE(Store().GetUserInfo(kQian, departed));
    EXPECT_EQ(departed.chsName, QStringLiteral("钱七"));
    // Qian has a row only among the departed users, and the two flags tell the caller so.
    EXPECT_TRUE(departed.isDeleted);
    EXPECT_TRUE(departed.isLeft);

    // Both now answer from the cache.
    Exec("DELETE FROM t_user");
    Exec("DELETE FROM t_unknown_user");
    CUserInfo again;
    EXPECT_TRUE(Store().GetUserInfo(kZhang, again));
    EXPECT_EQ(again.chsName, QStringLiteral("张三"));
    // The departed state has to be cached along with the user. The object still holds Zhang from
    // the call before, so the flag checked next can't be left over from an earlier departed user.
    EXPECT_TRUE(Store().GetUserInfo(kQian, again));
    EXPECT_TRUE(again.isLeft);
}

TEST_F(OrgStoreReadTest, AGidFoundNowhereIsNotFoundAndNotCached)
{
    CUserInfo user;
    user.gid = 77;
    user.chsName = QStringLiteral("caller's");
    // The object passed in already holds gid 77 and a name. A miss must leave it alone, and must
    // not cache it either: it could end up under the gid asked for or under its own 77, which is
    // why both are read again below.
    EXPECT_FALSE(Store().GetUserInfo(kNobody, user));
    EXPECT_EQ(user.gid, 77);
    EXPECT_EQ(user.chsName, QStringLiteral("caller's"));

    // Nothing was cached under either gid: both are read from the file once they exist there.
    AddUser(kNobody, QStringLiteral("新人"), QStringLiteral("newcomer"));
    AddUser(77, QStringLiteral("七七"), QStringLiteral("qiqi"));
    CUserInfo found;
    ASSERT_TRUE(Store().GetUserInfo(kNobody, found));
    EXPECT_EQ(found.account, QStringLiteral("newcomer"));
    ASSERT_TRUE(Store().GetUserInfo(77, found));
    EXPECT_EQ(found.account, QStringLiteral("qiqi"));
}

TEST_F(OrgStoreReadTest, UserListsHoldTheOrganisationUsersInGidOrder)
{
    QVector<CUserInfo> users;
    EXPECT_TRUE(Store().GetUserInfoList({kOBrien, kQian, kZhang, kNobody, kLi}, users));
    // Ascending gid order, not the order of the request, which began with O'Brien. Qian, departed,
    // and Nobody, without a user row, are left out and the call still succeeds.
    EXPECT_EQ(Gids(users), (std::vector<qint64>{kZhang, kLi, kOBrien}));

    QMap<qint64, CUserInfo> map;
    // A blank entry under a requested gid must be overwritten by the user read, while Qian gets no
    // entry at all.
    map.insert(kZhang, CUserInfo());
    EXPECT_TRUE(Store().GetUserInfoMap({kZhang, kQian}, map));
    ASSERT_EQ(map.size(), 1);
    EXPECT_EQ(map.value(kZhang).chsName, QStringLiteral("张三"));
}

TEST_F(OrgStoreReadTest, UserByAccountIsReadOnceThenAnsweredFromTheCache)
{
    CUserInfo user;
    ASSERT_TRUE(Store().GetUserInfoByAccount(QStringLiteral("lisi"), user));
    EXPECT_EQ(user.gid, kLi);
    Exec("DELETE FROM t_user");
    CUserInfo again;
    ASSERT_TRUE(Store().GetUserInfoByAccount(QStringLiteral("lisi"), again));
    EXPECT_EQ(again.gid, kLi);
    // The table is empty by now, so only the cache could answer: its lookup by account
    // distinguishes upper and lower case.
    EXPECT_FALSE(Store().GetUserInfoByAccount(QStringLiteral("LISI"), again));
}

TEST_F(OrgStoreReadTest, AnAccountIsMatchedAsAValueNeverAsStatementText)
{
    AddUser(11, QStringLiteral("Quote"), QStringLiteral("o'neil"));
    CUserInfo user;
    // Pasted into the statement, the apostrophe would end the literal early, and the text tried
    // next would turn the condition into one that is true for every row. As bound values, the
    // first finds its user and the second finds none.
    ASSERT_TRUE(Store().GetUserInfoByAccount(QStringLiteral("o'neil"), user));
    EXPECT_EQ(user.gid, 11);
    EXPECT_FALSE(Store().GetUserInfoByAccount(QStringLiteral("x' OR '1'='1"), user));
}

TEST_F(OrgStoreReadTest, UsersAsJsonCarryNameAccountAndGenderOfTheGidsFound)
{
    // The name holds quotes and ends in a backslash. Unescaped, that backslash would swallow the
    // closing quote of the JSON string and spoil the whole document.
    AddUser(21, QStringLiteral("Say \"hi\"\\"), QStringLiteral("quote"));
    const QString text = Store().GetUserInfoByGids(
        {QString::number(kZhang), QString::number(kQian), QStringLiteral("21"), QStringLiteral("12345")}, false);
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    // Four gids are asked for and two found: with false as the second argument Qian is left out,
    // and with true, further down, Qian is the only one returned.
    ASSERT_EQ(object.size(), 2) << text.toStdString();
    const QJsonObject zhang = object.value(QString::number(kZhang)).toObject();
    EXPECT_EQ(zhang.value("name").toString(), QStringLiteral("张三"));
    EXPECT_EQ(zhang.value("account").toString(), QStringLiteral("zhangsan"));
    EXPECT_EQ(zhang.value("gender").toInt(-1), 1);
    EXPECT_EQ(object.value("21").toObject().value("name").toString(), QStringLiteral("Say \"hi\"\\"));
    // Checked on the raw text because a parsed QJsonObject sorts its keys and no longer shows the
    // written order: gid 21 first, and name as the first field.
    EXPECT_TRUE(text.startsWith(QStringLiteral("{\"21\":{\"name\":")));

    const QString departed = Store().GetUserInfoByGids({QString::number(kQian), QString::number(kZhang)}, true);
    EXPECT_EQ(QJsonDocument::fromJson(departed.toUtf8()).object().keys(), QStringList{QString::number(kQian)});

    // Nothing found and nothing asked both give an empty object, which keeps them apart from the
    // empty text returned on failure.
    EXPECT_EQ(Store().GetUserInfoByGids({QStringLiteral("12345")}, false), QStringLiteral("{}"));
    EXPECT_EQ(Store().GetUserInfoByGids({}, false), QStringLiteral("{}"));
}

TEST_F(OrgStoreReadTest, UsersAsJsonRefuseAGidThatIsNotANumber)
{
    for (const QString& bad : {QStringLiteral("1,2"), QStringLiteral("1') OR 1=1 --"), QStringLiteral("abc"),
                               QStringLiteral("")}) {
        // One bad gid refuses the whole request, although Zhang's is valid. The gids travel in a
        // set without a fixed order, so the refusal can't depend on which of them is looked at
        // first.
        EXPECT_EQ(Store().GetUserInfoByGids({QString::number(kZhang), bad}, false), QString()) << bad.toStdString();
    }
    EXPECT_GE(LogLinesWith("GetUserInfoByGids failed:"), 4);
}

TEST_F(OrgStoreReadTest, ManyGidsAsJson)
{
    QSet<QString> gids;
    // The 1200 gids from 1000000 to 1001199 have no user. Li must be found wherever the set
    // happens to place that gid among them.
    for (int i = 0; i < 1200; ++i) {
        gids.insert(QString::number(1000000 + i));
    }
    gids.insert(QString::number(kLi));
    const QString text = Store().GetUserInfoByGids(gids, false);
    EXPECT_EQ(QJsonDocument::fromJson(text.toUtf8()).object().keys(), QStringList{QString::number(kLi)});
}

TEST_F(OrgStoreReadTest, DeptIdsOfAUser)
{
    std::vector<int32_t> deptIds;
    EXPECT_TRUE(Store().GetUserDeptIdList(kZhang, deptIds));
    // Sorted here because only the ids matter, not the order in which the memberships are read.
    std::sort(deptIds.begin(), deptIds.end());
    EXPECT_EQ(deptIds, (std::vector<int32_t>{5, 42}));
    deptIds.clear();
    EXPECT_TRUE(Store().GetUserDeptIdList(kQian, deptIds));
    EXPECT_TRUE(deptIds.empty());
}

} // namespace
} // namespace org_store_test

namespace org_store_test {
namespace {

// An org.db an older client wrote as the server sent it: names still carry direction controls,
// which reading leaves out.
TEST_F(OrgStoreReadTest, NamesOnDiskAreReadWithoutDirectionControls)
{
    AddDept(77, QString::fromUtf8("Sa\u202eles"), 1, 9);
    AddUser(4294967301LL, QString::fromUtf8("E\u202eve"), QString::fromUtf8("eve\u2067"),
            QString::fromUtf8("\u200fEve"), QStringLiteral("13800009999"));
    AddMember(77, 4294967301LL, QStringLiteral("Clerk"), 0, 0);
    CUserInfo user;
    // Three different controls are covered: an override inside the Chinese name, an isolate at the
    // end of the account and a mark at the start of the English name.
    ASSERT_TRUE(Store().GetUserInfo(4294967301LL, user));
    EXPECT_EQ(user.chsName, QStringLiteral("Eve"));
    EXPECT_EQ(user.account, QString::fromUtf8("eve\u2067")); // an account identifies: kept as stored
    EXPECT_EQ(user.engName, QStringLiteral("Eve"));
    QVector<CDeptInfo> depts;
    ASSERT_TRUE(Store().GetDeptInfoList({77}, depts));
    ASSERT_EQ(depts.size(), 1);
    EXPECT_EQ(depts[0].deptName, QStringLiteral("Sales"));
}

} // namespace
} // namespace org_store_test
