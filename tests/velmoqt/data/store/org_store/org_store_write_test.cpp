/*
 * Each test writes through Store() and then checks the result in two ways: with SQL straight on
 * the tables (Count, Scalar and the two helpers below), and with the store's own getters, which
 * can answer from memory. Rows that must exist beforehand are seeded past the store with AddDept,
 * AddMember, AddUser and AddUnknownUser. RefuseWrites makes chosen rows fail, which shows whether
 * a method undoes its whole batch or skips the bad row and goes on. A test that needs to tell the
 * cache from the file empties the tables before it reads.
 */
#include "org_store_fixture.h"

namespace org_store_test {
namespace {

class OrgStoreWriteTest : public OrgStoreTest {
protected:
    // No organisation is loaded here, unlike in the search tests: several checks count whole
    // tables and would be thrown off by rows a test did not add itself.
    void SetUp() override
    {
        OrgStoreTest::SetUp();
        OpenStore();
    }

    // A missing row reads as an empty string, so comparing with QString() is how the tests check
    // that a row is absent. A row with an empty text would compare the same.
    QString DeptName(int deptId) { return Scalar("SELECT deptName FROM t_dept WHERE deptId = ?", {deptId}).toString(); }
    QString Position(int deptId, qint64 gid)
    {
        return Scalar("SELECT position FROM t_deptuser WHERE deptId = ? AND gid = ?", {deptId, gid}).toString();
    }
};

// The account is the name in lower case, so "Qian" is stored with account "qian". The two flags
// choose the path SaveUsers takes: neither set keeps the user, deleted alone removes him, deleted
// and left together make him a departed user.
CUserInfo User(qint64 gid, const QString& chsName, bool deleted = false, bool left = false)
{
    CUserInfo user;
    user.gid = gid;
    user.chsName = chsName;
    user.account = chsName.toLower();
    user.gender = 1;
    user.mobile = QStringLiteral("138");
    user.isDeleted = deleted;
    user.isLeft = left;
    return user;
}

CDeptUser Membership(qint64 gid, int deptId, const QString& position, int posWeight = 0, int sortId = 0)
{
    CDeptUser membership;
    membership.gid = gid;
    membership.deptId = deptId;
    membership.position = position;
    membership.posWeight = posWeight;
    membership.sortId = sortId;
    return membership;
}

// A department id that is already stored is refused rather than replaced, and that costs one log
// line but not the rest of the list.
TEST_F(OrgStoreWriteTest, SaveDeptsKeepsAnExistingDepartmentAndWritesTheRest)
{
    AddDept(1, QStringLiteral("Old"), 0);
    Store().SaveDepts({CDeptInfo(1, QStringLiteral("New"), 4, 0), CDeptInfo(2, QStringLiteral("Two"), 3, 1)});
    EXPECT_EQ(DeptName(1), QStringLiteral("Old"));
    EXPECT_EQ(DeptName(2), QStringLiteral("Two"));
    // Both numbers are checked in one query: parent 1 and sort id 3 give 1 * 100 + 3 = 103, while
    // swapped columns would give 301.
    EXPECT_EQ(Scalar("SELECT parentId * 100 + sortId FROM t_dept WHERE deptId = 2").toInt(), 103);
    EXPECT_EQ(LogLinesWith("save deptInfo to org.db failed"), 1) << LogText();
}

TEST_F(OrgStoreWriteTest, SaveChildDeptsReplacesTheChildrenOrKeepsThemAllWhenARowFails)
{
    AddDept(10, QStringLiteral("Old child"), 1);
    AddDept(11, QStringLiteral("Other parent"), 2);
    // Department 11 is stored under parent 2, so deleting the children of 1 does not clear it out
    // of the way; its row has to be replaced by id, which moves it. Department 10 is not in the
    // new list and goes.
    Store().SaveChildDepts(1, {CDeptInfo(12, QStringLiteral("New child"), 0, 1), CDeptInfo(11, QStringLiteral("Moved"), 0, 1)});
    EXPECT_EQ(Count("t_dept", "parentId = 1"), 2);
    EXPECT_EQ(DeptName(10), QString());
    EXPECT_EQ(DeptName(11), QStringLiteral("Moved"));

    // The good row 13 comes before the bad one, so its absence afterwards shows that the whole
    // replacement was undone, the removal of the old children included.
    RefuseWrites("t_dept", "NEW.deptName = 'bad'");
    Store().SaveChildDepts(1, {CDeptInfo(13, QStringLiteral("Fine"), 0, 1), CDeptInfo(14, QStringLiteral("bad"), 0, 1)});
    EXPECT_EQ(Count("t_dept", "parentId = 1"), 2);
    EXPECT_EQ(DeptName(13), QString());

    // An empty list is a valid answer meaning no children, not a call to ignore.
    Store().SaveChildDepts(1, {});
    EXPECT_EQ(Count("t_dept", "parentId = 1"), 0);
}

TEST_F(OrgStoreWriteTest, SaveChildUsersReplacesTheMembersOfOneDepartment)
{
    AddMember(42, 1, QStringLiteral("Old"));
    // The same user in another department: the replacement must go by deptId and leave this row
    // alone.
    AddMember(43, 1, QStringLiteral("Elsewhere"));
    EXPECT_TRUE(Store().SaveChildUsers(42, {Membership(kZhang, 42, QStringLiteral("Manager"), 20, 2),
                                            Membership(kLi, 42, QStringLiteral("Clerk"))}));
    EXPECT_EQ(Count("t_deptuser", "deptId = 42"), 2);
    EXPECT_EQ(Position(42, kZhang), QStringLiteral("Manager"));
    // Weight 20 and sort id 2 give 20 * 10 + 2 = 202.
    EXPECT_EQ(Scalar("SELECT posWeight * 10 + sortId FROM t_deptuser WHERE gid = ?", {kZhang}).toInt(), 202);
    EXPECT_EQ(Position(43, 1), QStringLiteral("Elsewhere"));

    RefuseWrites("t_deptuser", "NEW.position = 'bad'");
    // The second row fails, so the call reports false and the two members saved above are still
    // there, not a mixture of old and new.
    EXPECT_FALSE(Store().SaveChildUsers(42, {Membership(kWang, 42, QStringLiteral("Fine")),
                                             Membership(kZhao, 42, QStringLiteral("bad"))}));
    EXPECT_EQ(Count("t_deptuser", "deptId = 42"), 2);
    EXPECT_EQ(Position(42, kZhang), QStringLiteral("Manager"));

    EXPECT_TRUE(Store().SaveChildUsers(42, {}));
    EXPECT_EQ(Count("t_deptuser", "deptId = 42"), 0);
}

TEST_F(OrgStoreWriteTest, SaveUserDeptsStoresEveryMembershipUnderTheGivenGid)
{
    AddMember(5, kZhang, QStringLiteral("Old"));
    // The records carry other gids, kLi and 0, on purpose: the gid passed as the first argument
    // wins, and only the department and position come from each record.
    Store().SaveUserDepts(kZhang, {Membership(kLi, 42, QStringLiteral("Manager")), Membership(0, 2, QStringLiteral("Clerk"))});
    EXPECT_EQ(Count("t_deptuser", "gid = ?", {kZhang}), 2);
    EXPECT_EQ(Position(42, kZhang), QStringLiteral("Manager"));
    EXPECT_EQ(Position(5, kZhang), QString());
    EXPECT_EQ(Count("t_deptuser", "gid <> ?", {kZhang}), 0);
}

TEST_F(OrgStoreWriteTest, SaveUsersFollowsTheFlagsOfEachUser)
{
    AddUser(kWang, QStringLiteral("王五"), QStringLiteral("wangwu"));
    AddUnknownUser(kWang, QStringLiteral("王五"), QStringLiteral("wangwu"));
    AddUser(kLi, QStringLiteral("李四"), QStringLiteral("lisi"));
    AddMember(5, kWang);
    CUserInfo cached;
    // This read puts the user into the cache, so the failed lookup after SaveUsers proves that the
    // cache entry was dropped along with the rows.
    ASSERT_TRUE(Store().GetUserInfo(kWang, cached));

    Store().SaveUsers({User(kZhang, QStringLiteral("Zhang")), User(kWang, QStringLiteral("Wang"), true),
                       User(kLi, QStringLiteral("Li"), true, true)});

    // Kept: replaced in t_user and cached.
    EXPECT_EQ(Scalar("SELECT chsName FROM t_user WHERE gid = ?", {kZhang}).toString(), QStringLiteral("Zhang"));
    // Removed: gone from both user tables and the cache; the memberships stay.
    EXPECT_EQ(Count("t_user", "gid = ?", {kWang}), 0);
    EXPECT_EQ(Count("t_unknown_user", "gid = ?", {kWang}), 0);
    EXPECT_EQ(Count("t_deptuser", "gid = ?", {kWang}), 1);
    CUserInfo user;
    EXPECT_FALSE(Store().GetUserInfo(kWang, user));
    // Left: a departed user, cached with its flags; its t_user row stays.
    EXPECT_EQ(Scalar("SELECT chsName FROM t_unknown_user WHERE gid = ?", {kLi}).toString(), QStringLiteral("Li"));
    EXPECT_EQ(Scalar("SELECT chsName FROM t_user WHERE gid = ?", {kLi}).toString(), QStringLiteral("李四"));
    // With both user tables emptied, the two reads below can be answered from the cache alone.
    Exec("DELETE FROM t_user");
    Exec("DELETE FROM t_unknown_user");
    ASSERT_TRUE(Store().GetUserInfo(kLi, user));
    EXPECT_TRUE(user.isDeleted && user.isLeft);
    ASSERT_TRUE(Store().GetUserInfo(kZhang, user));
    EXPECT_EQ(user.chsName, QStringLiteral("Zhang"));
}

TEST_F(OrgStoreWriteTest, AUserWithMissingTextsIsStoredWithEmptyTexts)
{
    CUserInfo user;
    user.gid = kZhang;
    user.account = QStringLiteral("zhangsan");
    // A null QString is bound as SQL NULL, and NULL = '' is not true in SQL, so the counts below
    // reach 1 only if the store turned the nulls into empty texts.
    user.chsName = QString();
    user.engName = QString();
    user.mobile = QString();
    user.phone = QString();
    user.email = QString();
    Store().SaveUsers({user});
    Store().SaveUnknownUsers({user});
    EXPECT_EQ(Count("t_user", "gid = ? AND chsName = '' AND email = ''", {kZhang}), 1);
    EXPECT_EQ(Count("t_unknown_user", "gid = ? AND engName = ''", {kZhang}), 1);
}

// Unlike the department and membership replacements, users are written row by row: a refused row
// is logged and skipped, and the cache still takes the new data, so here it differs from the
// table.
TEST_F(OrgStoreWriteTest, AUserWhoseRowFailsIsStillCachedAndTheOthersAreWritten)
{
    RefuseWrites("t_user", "NEW.chsName = 'bad'");
    Store().SaveUsers({User(kZhang, QStringLiteral("bad")), User(kLi, QStringLiteral("Li"))});
    EXPECT_EQ(Count("t_user"), 1);
    EXPECT_EQ(LogLinesWith("save user info error"), 1) << LogText();
    CUserInfo user;
    ASSERT_TRUE(Store().GetUserInfo(kZhang, user));
    EXPECT_EQ(user.chsName, QStringLiteral("bad"));
}

TEST_F(OrgStoreWriteTest, SaveUnknownUsersInsertsOrReplaces)
{
    AddUnknownUser(kQian, QStringLiteral("Old"), QStringLiteral("old"));
    Store().SaveUnknownUsers({User(kQian, QStringLiteral("Qian")), User(kZhao, QStringLiteral("Zhao"))});
    EXPECT_EQ(Count("t_unknown_user"), 2);
    EXPECT_EQ(Scalar("SELECT account FROM t_unknown_user WHERE gid = ?", {kQian}).toString(), QStringLiteral("qian"));
}

TEST_F(OrgStoreWriteTest, UpdateDeptPositionListChangesExistingMembershipsOnlyAndAllOrNothing)
{
    AddMember(42, kZhang, QStringLiteral("Clerk"));
    AddMember(5, kZhang, QStringLiteral("Clerk"));
    auto position = [](qint64 gid, const QString& deptId, const QString& text) {
        CUserDeptPosition record;
        record.gid = gid;
        record.deptId = deptId;
        record.position = text;
        return record;
    };
    // Department 77 has no membership for this user. The update matches nothing there and must not
    // insert a row, hence the count of 2.
    Store().UpdateDeptPositionList({position(kZhang, "42", "Manager"), position(kZhang, "77", "Nowhere")});
    EXPECT_EQ(Position(42, kZhang), QStringLiteral("Manager"));
    EXPECT_EQ(Count("t_deptuser"), 2);

    // The refusal is set for UPDATE, since this method changes rows in place. Department 5 is
    // updated first and is back to "Clerk" afterwards, so one failing record undoes the list.
    RefuseWrites("t_deptuser", "NEW.position = 'bad'", "UPDATE");
    Store().UpdateDeptPositionList({position(kZhang, "5", "Director"), position(kZhang, "42", "bad")});
    EXPECT_EQ(Position(5, kZhang), QStringLiteral("Clerk"));
    EXPECT_EQ(LogLinesWith("update position info failed"), 1) << LogText();
}

TEST_F(OrgStoreWriteTest, OtherEnterprisesAreHeldInMemoryInArrivalOrder)
{
    Store().CacheRcaDepts(7, {CDeptInfo(1, QStringLiteral("First"), 0, 0), CDeptInfo(2, QStringLiteral("Two"), 0, 1)});
    // A second call for the same enterprise adds to the first instead of replacing it, and the
    // lookup returns the earliest match, "First". Department ids are kept apart by enterprise, so
    // id 1 of enterprise 8 is another department.
    Store().CacheRcaDepts(7, {CDeptInfo(1, QStringLiteral("Second"), 0, 0)});
    Store().CacheRcaDepts(8, {CDeptInfo(1, QStringLiteral("Other"), 0, 0)});
    EXPECT_EQ(Store().GetRcaDeptInfo(7, 1).deptName, QStringLiteral("First"));
    EXPECT_EQ(Store().GetRcaDeptInfo(8, 1).entId, 8);
    const CDeptInfo missing = Store().GetRcaDeptInfo(9, 1);
    EXPECT_EQ(missing.deptId, 0);
    EXPECT_TRUE(missing.deptName.isEmpty());
    EXPECT_EQ(Count("t_dept"), 0);

    CUserDeptPosition record;
    record.gid = kZhang;
    record.entId = 7;
    record.deptId = QStringLiteral("1");
    Store().CacheRcaUserDeptPositions({record});
    // Identical records are not merged: two calls leave two entries.
    Store().CacheRcaUserDeptPositions({record});
    EXPECT_EQ(Store().GetRcaUserDeptPositions().size(), 2);

    EXPECT_FALSE(Store().IsRcaListSet());
    Store().SetRcaList({QStringLiteral("a"), QStringLiteral("b")});
    // The list, in contrast to the two caches above, is replaced as a whole.
    Store().SetRcaList({QStringLiteral("c")});
    EXPECT_TRUE(Store().IsRcaListSet());
    EXPECT_EQ(Store().GetRcaList(), QStringList{QStringLiteral("c")});
}

} // namespace
} // namespace org_store_test
