/*
 * Checks how the store turns a user's memberships into department paths by following parent ids up
 * to department 0. One helper runs the three single-user calls together, so that their different
 * treatment of cycles and broken chains shows within one test. Further tests change departments
 * between calls to see that kept data is not served stale. The batch call is then compared, user
 * by user, with the single call it must agree with.
 */
#include "org_store_fixture.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace org_store_test {
namespace {

class OrgStorePathTest : public OrgStoreTest {
protected:
    void SetUp() override
    {
        OrgStoreTest::SetUp();
        // The organisation rows are written through the store's connection, so the store has to be
        // open before they are loaded.
        OpenStore();
        LoadOrganisation();
    }

    // Keeps each call's result beside its output, because neither tells the other: a failed call
    // can leave paths behind, as for Wang, and a successful one can leave a membership out, as for
    // O'Brien.
    struct Paths {
        bool ok = false;
        std::vector<COrgStore::DeptPath> paths;
        bool idsOk = false;
        std::vector<QList<int32_t>> ids;
        bool positionsOk = false;
        QVector<CUserDeptPosition> positions;
    };

    Paths All(qint64 gid)
    {
        Paths result;
        result.ok = Store().GetUserDeptFullPath(gid, result.paths);
        result.idsOk = Store().GetUserFullDeptIdList(gid, result.ids);
        result.positionsOk = Store().GetUserFullDeptPosition(gid, result.positions);
        return result;
    }
};

using Path = COrgStore::DeptPath;

TEST_F(OrgStorePathTest, PathsRunFromTheTopOfTheTreeHighestWeightFirst)
{
    // Sales is 42, its parent North is 3, North's parent Head Office is 1, and that one sits under
    // 0. The id path includes the 0, while the name path starts at Head Office. Weight 20 puts
    // Sales before R&D with 10.
    const Paths zhang = All(kZhang);
    ASSERT_TRUE(zhang.ok);
    EXPECT_EQ(zhang.paths, (std::vector<Path>{{"Head Office/North/Sales", "/0/1/3/42"}, {"R&D", "/0/5"}}));
    ASSERT_TRUE(zhang.idsOk);
    EXPECT_EQ(zhang.ids, (std::vector<QList<int32_t>>{{0, 1, 3, 42}, {0, 5}}));
    ASSERT_TRUE(zhang.positionsOk);
    ASSERT_EQ(zhang.positions.size(), 2);
    EXPECT_EQ(zhang.positions[0].gid, kZhang);
    EXPECT_EQ(zhang.positions[0].deptId, QStringLiteral("/0/1/3/42"));
    EXPECT_EQ(zhang.positions[0].deptName, QStringLiteral("Head Office/North/Sales"));
    EXPECT_EQ(zhang.positions[0].position, QStringLiteral("Manager"));
    EXPECT_EQ(zhang.positions[0].posWeight, 20);
    EXPECT_EQ(zhang.positions[1].position, QStringLiteral("Advisor"));

    // Equal weights: ascending department id.
    const Paths li = All(kLi);
    EXPECT_EQ(li.paths, (std::vector<Path>{{"Head Office/South", "/0/1/2"}, {"Head Office/North/Sales", "/0/1/3/42"}}));
}

TEST_F(OrgStorePathTest, OutputsAreAppendedTo)
{
    std::vector<Path> paths{{"kept", "/kept"}};
    EXPECT_TRUE(Store().GetUserDeptFullPath(kLi, paths));
    // The entry already there plus Li's two memberships make 3.
    EXPECT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths.front().first, QStringLiteral("kept"));
}

TEST_F(OrgStorePathTest, DepartmentZeroIsTheUnknownDepartment)
{
    // This row names itself as its parent, yet it must come out as the single id -1 and not be
    // taken for a cycle.
    AddDept(0, QStringLiteral("root"), 0);
    const Paths zhao = All(kZhao);
    EXPECT_TRUE(zhao.ok);
    EXPECT_EQ(zhao.paths, (std::vector<Path>{{"Unkown", "/-1"}}));
    EXPECT_EQ(zhao.ids, (std::vector<QList<int32_t>>{{-1}}));
    ASSERT_EQ(zhao.positions.size(), 1);
    EXPECT_EQ(zhao.positions[0].deptId, QStringLiteral("/-1"));

    // Without a row for department 0 the membership has no department to show.
    Exec("DELETE FROM t_dept WHERE deptId = 0");
    const Paths missing = All(kZhao);
    EXPECT_TRUE(missing.positionsOk);
    EXPECT_TRUE(missing.positions.isEmpty());
}

TEST_F(OrgStorePathTest, ACycleOfParentsEndsWithoutAPathAndIsReported)
{
    // Department 10 is a cycle of one. Department 11 only leads into one: 11, 7, 8, then 7 again.
    // The walk never returns to 11, so comparing each parent with the starting department alone
    // would not end it.
    AddDept(10, QStringLiteral("Self"), 10);
    AddDept(11, QStringLiteral("Under a loop"), 7);
    AddMember(10, 500);
    AddMember(11, 501);
    for (const qint64 gid : {qint64(500), qint64(501)}) {
        const Paths looped = All(gid);
        EXPECT_FALSE(looped.ok) << gid;
        EXPECT_TRUE(looped.paths.empty()) << gid;
        EXPECT_FALSE(looped.idsOk) << gid;
        EXPECT_FALSE(looped.positionsOk) << gid;
    }
    // A lower bound, since three calls run for each of the two users and more than one of them may
    // report the same cycle.
    EXPECT_GE(LogLinesWith("department cycle"), 2) << LogText();

    // Wang: R&D is fine, the membership in department 7 sits on the cycle and comes last.
    const Paths wang = All(kWang);
    // The cycle fails the call, but the R&D path found before it stays in the output, so a list
    // with entries is no sign of success.
    EXPECT_FALSE(wang.ok);
    EXPECT_EQ(wang.paths, (std::vector<Path>{{"R&D", "/0/5"}}));
}

TEST_F(OrgStorePathTest, ARenamedOrMovedDepartmentShowsInTheNextPaths)
{
    // The departments read are kept between calls: every write, through the store or through
    // another connection to its file, must show in the next path.
    ASSERT_EQ(All(kZhang).paths.front(), (Path{"Head Office/North/Sales", "/0/1/3/42"}));
    // Runs on the store's own connection but past its save methods, so the store gets no call that
    // would tell it about the change.
    Exec(QStringLiteral("UPDATE t_dept SET deptName = 'Nord' WHERE deptId = 3"));
    EXPECT_EQ(All(kZhang).paths.front(), (Path{"Head Office/Nord/Sales", "/0/1/3/42"}));
    {
        // The block ends the lives of both the query and the database object before removeDatabase
        // is called, as Qt requires; otherwise the connection would still count as in use.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), QStringLiteral("dept_writer"));
        other.setDatabaseName(DbPath());
        other.setPassword(kPassword);
        ASSERT_TRUE(other.open()) << other.lastError().text().toStdString();
        QSqlQuery move(other);
        ASSERT_TRUE(move.exec("UPDATE t_dept SET parentId = 0 WHERE deptId = 3")) << move.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("dept_writer"));
    const Paths moved = All(kZhang);
    // With North directly under 0, Head Office drops out of both forms: /0/1/3/42 becomes /0/3/42.
    EXPECT_EQ(moved.paths.front(), (Path{"Nord/Sales", "/0/3/42"}));
    EXPECT_EQ(moved.positions.front().deptName, QStringLiteral("Nord/Sales"));
}

TEST_F(OrgStorePathTest, ABrokenChainIsSkippedByThePathsAndStopsThePositions)
{
    // O'Brien: the orphan department 9 (weight 20) first, then R&D.
    const Paths obrien = All(kOBrien);
    EXPECT_TRUE(obrien.ok);
    EXPECT_EQ(obrien.paths, (std::vector<Path>{{"R&D", "/0/5"}}));
    EXPECT_TRUE(obrien.idsOk);
    EXPECT_EQ(obrien.ids, (std::vector<QList<int32_t>>{{0, 5}}));
    // The orphan has the higher weight and so comes first, which is why R&D is missing here
    // although the two other calls return it.
    EXPECT_FALSE(obrien.positionsOk);
    EXPECT_TRUE(obrien.positions.isEmpty());
}

TEST_F(OrgStorePathTest, AUserWithoutMembershipsHasNoPaths)
{
    const Paths none = All(kQian);
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.idsOk);
    EXPECT_TRUE(none.positionsOk);
    EXPECT_TRUE(none.paths.empty());
    EXPECT_TRUE(none.ids.empty());
    EXPECT_TRUE(none.positions.isEmpty());
}

TEST_F(OrgStorePathTest, TheBatchAnswersAsEachUserAskedAlone)
{
    // Shared departments (Sales under North, R&D), department 0, a broken chain, a cycle, a user
    // without memberships, an unknown gid and a repeat: departments read once for the batch must
    // give the same paths as each user's own call, and a failed user must not spoil the next.
    AddDept(0, QStringLiteral("root"), 0);
    const std::vector<qint64> gids{kZhang, kOBrien, kLi, kWang, kZhao, kQian, 77, kZhang};
    // Li starts with a blank entry. Appending, as GetUserDeptFullPath does, would give 3 positions
    // for Li instead of the 2 checked below.
    std::map<qint64, QVector<CUserDeptPosition>> batch{{kLi, {CUserDeptPosition()}}};
    // O'Brien and Wang make the whole call return false, yet the entries of the other users are
    // filled in and usable.
    EXPECT_FALSE(Store().GetUsersFullDeptPosition(gids, batch));

    for (const qint64 gid : gids) {
        QVector<CUserDeptPosition> alone;
        // A failed user has no key in the map, whereas a user without memberships has a key with
        // an empty list. Callers can tell the two apart only by this.
        if (!Store().GetUserFullDeptPosition(gid, alone)) {
            EXPECT_EQ(batch.count(gid), 0u) << gid;
            continue;
        }
        ASSERT_EQ(batch.count(gid), 1u) << gid;
        const QVector<CUserDeptPosition>& got = batch.at(gid);
        ASSERT_EQ(got.size(), alone.size()) << gid;
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].gid, gid);
            EXPECT_EQ(got[i].deptId, alone[i].deptId) << gid;
            EXPECT_EQ(got[i].deptName, alone[i].deptName) << gid;
            EXPECT_EQ(got[i].position, alone[i].position) << gid;
            EXPECT_EQ(got[i].posWeight, alone[i].posWeight) << gid;
        }
    }
    EXPECT_EQ(batch.count(kOBrien) + batch.count(kWang), 0u);
    ASSERT_EQ(batch.count(kLi), 1u);
    EXPECT_EQ(batch.at(kLi).size(), 2) << "an entry already there is replaced";
    EXPECT_EQ(batch.at(kZhang).front().deptName, QStringLiteral("Head Office/North/Sales"));
    EXPECT_EQ(batch.at(kZhao).front().deptId, QStringLiteral("/-1"));
    EXPECT_TRUE(batch.at(kQian).isEmpty());

    std::map<qint64, QVector<CUserDeptPosition>> sound;
    EXPECT_TRUE(Store().GetUsersFullDeptPosition({kLi, kZhang}, sound));
    EXPECT_EQ(sound.size(), 2u);

    // More users than one statement names: Zhang in the first, Nobody (a membership without a
    // user row) in the second.
    std::vector<qint64> many{kNobody, kZhang};
    // Adds 600 gids from 5000000000 to 5000000599. In ascending order Zhang lies below them and
    // Nobody above, which keeps the two in different statements although they stand side by side
    // in the request.
    for (qint64 gid = 5000000000LL; many.size() < 602; ++gid) {
        many.push_back(gid);
    }
    std::map<qint64, QVector<CUserDeptPosition>> large;
    EXPECT_TRUE(Store().GetUsersFullDeptPosition(many, large));
    // Every gid asked for gets an entry, even the 600 that have no memberships.
    EXPECT_EQ(large.size(), 602u);
    // Joins id path, name path and position into one text per entry, so two lists compare in a
    // single check that covers their order too. Gid and weight are not part of the text.
    const auto texts = [](const QVector<CUserDeptPosition>& positions) {
        QStringList out;
        for (const CUserDeptPosition& p : positions) {
            out << p.deptId + QLatin1Char(' ') + p.deptName + QLatin1Char(' ') + p.position;
        }
        return out;
    };
    EXPECT_EQ(texts(large.at(kZhang)), texts(sound.at(kZhang)));
    QVector<CUserDeptPosition> nobody;
    ASSERT_TRUE(Store().GetUserFullDeptPosition(kNobody, nobody));
    EXPECT_EQ(texts(large.at(kNobody)), texts(nobody));
    // The path needs only the membership and the departments; the absent user row doesn't matter.
    EXPECT_EQ(texts(nobody), QStringList{QStringLiteral("/0/1/3/42 Head Office/North/Sales Ghost")});
    EXPECT_TRUE(large.at(5000000000LL).isEmpty());
}

} // namespace
} // namespace org_store_test
