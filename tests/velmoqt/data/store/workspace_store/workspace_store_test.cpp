/*
 * Tests the encrypted workspace.db behind CWorkspaceStore: favourite lists, online notify users
 * and signatures, with the list versions kept as columns of a single t_favoriteVersion row. Small
 * helpers turn each reader's output into a value that can be compared in one line, and a table of
 * function objects runs the same add and remove steps over several lists. Failures are caused from
 * outside, by triggers, a database of another key or a folder in place of the file. The last tests
 * deal with the life of the connection: two stores at once, and a store that lives on a worker
 * thread.
 */
#include "workspace_store_test_env.h"

#include "data/store/workspace_store.h"
#include "platform/thread_pool.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <functional>

using namespace velmo::store_test;

namespace {

// Cut to 32 bits it would become 705032705, so a narrowed id shows up as a wrong value.
constexpr qint64 kBigGid = 5000000001LL; // above 2^32

class WorkspaceStoreTest : public StoreTest {
protected:
    QString DbPath() const { return DbDir() + QStringLiteral("/workspace.db"); }

    // Takes the column name in t_favoriteVersion. It starts at -1, a version no test writes, and
    // uses EXPECT because ASSERT cannot be used in a function that returns a value.
    qint64 Version(CWorkspaceStore& store, const char* column)
    {
        qint64 version = -1;
        EXPECT_TRUE(store.GetFavoriteVersion(QString::fromLatin1(column), version));
        return version;
    }

    // A trigger that makes every insert of the value into the table fail.
    void FailInsertsOf(const QString& table, const QString& column, const QString& value)
    {
        // The value goes into the SQL as it is, so a text has to bring its own quotes: 13 for a
        // number, 'bad' with quotes for a string. The trigger is named after the table, which
        // allows one per table, and the store must have created that table before.
        Exec(Inspect(DbPath()), QStringLiteral("CREATE TRIGGER fail_%1 BEFORE INSERT ON %1 WHEN NEW.%2 = %3 "
                                               "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                    .arg(table, column, value));
    }
};

TEST_F(WorkspaceStoreTest, FirstStartCreatesTheTablesAndOneZeroVersionRow)
{
    {
        CWorkspaceStore store;
        ASSERT_TRUE(store.IsOpen());
    }
    {
        // The second start meets the finished database and must not add another version row; the
        // count below would then be 2.
        CWorkspaceStore again;
        ASSERT_TRUE(again.IsOpen());
    }
    const QSqlDatabase db = Inspect(DbPath());
    // Sorted because the order in which the tables are reported does not matter here.
    QStringList tables = db.tables();
    tables.sort();
    EXPECT_EQ(tables, QStringList({"t_externGroup", "t_externUser", "t_favoriteDept", "t_favoriteGroupSession",
                                   "t_favoriteSession", "t_favoriteUser", "t_favoriteVersion", "t_onlineNotify",
                                   "t_userSign"}));
    EXPECT_EQ(Scalar(db, "select count(*) from t_favoriteVersion").toInt(), 1);
    EXPECT_EQ(Scalar(db,
                     "select favoriteUserVer + favoriteDeptVer + favoriteSessionVer + externGroupVer + externUserVer"
                     " + favoriteGroupSessionVer + onlineNotifyVer from t_favoriteVersion")
                  .toInt(),
              0);
    // Encrypted: no plain SQLite header.
    EXPECT_NE(ReadAll(DbPath()).left(16), kPlainHeader);
}

// One favourite list with single adds and removes that carry the list's version.
struct SingleCase {
    const char* name;
    // The version column that belongs to the list.
    const char* column;
    // A QVariant, so that session ids as text and 64-bit user ids fit the same table of cases.
    QVariant id;
    std::function<bool(CWorkspaceStore&, const QVariant&, qint64)> add;
    std::function<bool(CWorkspaceStore&, const QVariant&, qint64)> remove;
    std::function<QVariantList(CWorkspaceStore&)> list;
};

// Keeps the order of the reader, so the tests compare it with lists of one entry.
QVariantList Sessions(CWorkspaceStore& store)
{
    std::vector<QString> ids;
    EXPECT_TRUE(store.GetFavoriteSessIdList(ids));
    return QVariantList(ids.begin(), ids.end());
}

// Sorted here, so the expected lists have to be written in ascending order.
std::vector<int32_t> Depts(CWorkspaceStore& store)
{
    std::vector<int32_t> depts;
    EXPECT_TRUE(store.GetFavoriteDeptIdList(depts));
    std::sort(depts.begin(), depts.end());
    return depts;
}

// The set already delivers the ids in ascending order.
QVariantList Users(CWorkspaceStore& store)
{
    std::set<qint64> gids;
    EXPECT_TRUE(store.GetFavoriteUserGidList(gids));
    return QVariantList(gids.begin(), gids.end());
}

QVariantList OnlineNotifyUsers(CWorkspaceStore& store)
{
    std::set<qint64> gids;
    EXPECT_TRUE(store.GetOnlineNotifyUserGidList(gids));
    return QVariantList(gids.begin(), gids.end());
}

TEST_F(WorkspaceStoreTest, SingleAddsAndRemovesWriteTheListVersion)
{
    const SingleCase cases[] = {
        {"sessions", "favoriteSessionVer", QVariant(QStringLiteral("user-1-2")),
         [](CWorkspaceStore& s, const QVariant& id, qint64 v) { return s.AddFavoriteSess(id.toString(), v); },
         [](CWorkspaceStore& s, const QVariant& id, qint64 v) { return s.RemFavoriteSess(id.toString(), v); },
         Sessions},
        {"users", "favoriteUserVer", QVariant(kBigGid),
         [](CWorkspaceStore& s, const QVariant& id, qint64 v) { return s.AddFavoriteUser(id.toLongLong(), v); },
         [](CWorkspaceStore& s, const QVariant& id, qint64 v) { return s.RemFavorteiUser(id.toLongLong(), v); },
         Users},
        {"online notify", "onlineNotifyVer", QVariant(kBigGid),
         [](CWorkspaceStore& s, const QVariant& id, qint64 v) { return s.AddOnlineNotifyUser(id.toLongLong(), v); },
         [](CWorkspaceStore& s, const QVariant& id, qint64 v) { return s.RemOnlineNotifyUser(id.toLongLong(), v); },
         OnlineNotifyUsers},
    };
    CWorkspaceStore store;
    for (const SingleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The versions tell the steps apart: 5 is the add, 6 the refused repeat, 7 the remove and
        // 8 the remove of an absent id. Reading 5 after the repeat shows that a refused add does
        // not move the version.
        EXPECT_TRUE(c.add(store, c.id, 5));
        EXPECT_EQ(c.list(store), QVariantList{c.id});
        EXPECT_EQ(Version(store, c.column), 5);

        // Already listed: the primary key refuses, the version stays.
        EXPECT_FALSE(c.add(store, c.id, 6));
        EXPECT_EQ(Version(store, c.column), 5);

        EXPECT_TRUE(c.remove(store, c.id, 7));
        EXPECT_TRUE(c.list(store).isEmpty());
        // Absent: nothing deleted, still the new version.
        EXPECT_TRUE(c.remove(store, c.id, 8));
        EXPECT_EQ(Version(store, c.column), 8);
    }
    EXPECT_TRUE(Logged("add favorite sess failed"));
}

TEST_F(WorkspaceStoreTest, DepartmentAddsAndRemovesLeaveTheListVersionToTheFullUpdate)
{
    CWorkspaceStore store;
    EXPECT_TRUE(store.AddFavoriteDept(7, 3));
    EXPECT_TRUE(store.AddFavoriteDept(9, 4));
    // The repeat is refused just as in the other lists, and the entry already stored stays.
    EXPECT_FALSE(store.AddFavoriteDept(7, 5));
    std::vector<int32_t> depts{42}; // readers append
    EXPECT_TRUE(store.GetFavoriteDeptIdList(depts));
    EXPECT_EQ(depts, (std::vector<int32_t>{42, 7, 9}));
    EXPECT_TRUE(store.RemoveFavoriteDept(7, 6));
    depts.clear();
    EXPECT_TRUE(store.GetFavoriteDeptIdList(depts));
    EXPECT_EQ(depts, (std::vector<int32_t>{9}));
    // Versions 3 to 6 were passed in above and none was written. The column moves with
    // UpdateFavoriteDepts, as the next test shows.
    EXPECT_EQ(Version(store, "favoriteDeptVer"), 0);
}

TEST_F(WorkspaceStoreTest, UpdatesReplaceWholeListsAndWriteTheirVersions)
{
    CWorkspaceStore store;
    ASSERT_TRUE(store.UpdateFavoriteDepts({1, 2}, 10));
    // Nothing is merged: 1 and 2 are gone afterwards. The repeated 5 would be refused as a second
    // single add, but a full update accepts it.
    ASSERT_TRUE(store.UpdateFavoriteDepts({5, 3, 5}, 11)); // a repeated id is kept once
    EXPECT_EQ(Depts(store), (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(Version(store, "favoriteDeptVer"), 11);

    ASSERT_TRUE(store.UpdateFavoriteSessions({"a", "b"}, 20));
    ASSERT_TRUE(store.UpdateFavoriteSessions({"c", "c"}, 21));
    EXPECT_EQ(Sessions(store), QVariantList{"c"});
    EXPECT_EQ(Version(store, "favoriteSessionVer"), 21);

    ASSERT_TRUE(store.UpdateFavoriteGroupSessions({"g1", "g2"}, 30));
    std::vector<QString> groups;
    EXPECT_TRUE(store.GetFavoriteGroupSessIdList(groups));
    // The vector comes in the reader's order, so it is sorted before the comparison.
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(groups, (std::vector<QString>{"g1", "g2"}));
    EXPECT_EQ(Version(store, "favoriteGroupSessionVer"), 30);

    ASSERT_TRUE(store.UpdateFavoriteUsers({3, kBigGid}, 40));
    EXPECT_EQ(Users(store), (QVariantList{3, kBigGid}));
    // An empty list is a valid update that clears the table and still writes its version.
    ASSERT_TRUE(store.UpdateFavoriteUsers({}, 41));
    EXPECT_TRUE(Users(store).isEmpty());
    EXPECT_EQ(Version(store, "favoriteUserVer"), 41);

    ASSERT_TRUE(store.UpdateOnlineNotifyUsers({kBigGid}, 50));
    EXPECT_EQ(OnlineNotifyUsers(store), QVariantList{kBigGid});
    EXPECT_EQ(Version(store, "onlineNotifyVer"), 50);
}

TEST_F(WorkspaceStoreTest, AFailedUpdateKeepsTheOldListAndVersion)
{
    CWorkspaceStore store;
    ASSERT_TRUE(store.UpdateFavoriteDepts({1, 2}, 3));
    ASSERT_TRUE(store.UpdateFavoriteSessions({"s1"}, 4));
    // Both triggers come after the first updates, since those have to succeed to give an old state
    // to fall back to.
    FailInsertsOf("t_favoriteDept", "deptId", "13");
    FailInsertsOf("t_favoriteSession", "sessionId", "'bad'");

    // By the time 13 is refused, the old rows may be gone and 4 may be in. Finding {1, 2} and
    // version 3 again shows that removal, inserts and version belong to one transaction.
    EXPECT_FALSE(store.UpdateFavoriteDepts({4, 13, 5}, 9));
    EXPECT_EQ(Depts(store), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Version(store, "favoriteDeptVer"), 3);

    EXPECT_FALSE(store.UpdateFavoriteSessions({"s2", "bad"}, 9));
    EXPECT_EQ(Sessions(store), QVariantList{"s1"});
    EXPECT_EQ(Version(store, "favoriteSessionVer"), 4);

    // The store goes on working after the rollback.
    EXPECT_TRUE(store.UpdateFavoriteDepts({6}, 10));
    EXPECT_EQ(Version(store, "favoriteDeptVer"), 10);
}

TEST_F(WorkspaceStoreTest, AnUnknownVersionNameReadsAsZero)
{
    CWorkspaceStore store;
    qint64 version = 99;
    // The read succeeds and overwrites 99, so the return value does not tell a misspelt column
    // from a list at version 0.
    EXPECT_TRUE(store.GetFavoriteVersion("noSuchColumn", version));
    EXPECT_EQ(version, 0);
}

TEST_F(WorkspaceStoreTest, SignatureLookupStopsAtTheFirstMissingUser)
{
    CWorkspaceStore store;
    ASSERT_TRUE(store.UpdateUserSignList({{5, 1, "five"}, {9, 3, "nine"}, {kBigGid, 4, "big"}}));
    // Unlike the favourite updates, this one replaces single rows: user 5 gets a new signature
    // while 9 and the big id keep theirs.
    ASSERT_TRUE(store.UpdateUserSignList({{5, 2, "five again"}}));

    std::list<UserSignInfo> signs;
    // User 7 has no signature, so the lookup ends there. User 5 is already in the list and stays,
    // while 9 is not reached although it is stored. A false result can thus come with a partial
    // list.
    EXPECT_FALSE(store.GetUserSignList({5, 7, 9}, signs));
    ASSERT_EQ(signs.size(), 1u);
    EXPECT_EQ(signs.front().gid, 5);
    EXPECT_EQ(signs.front().version, 2);
    EXPECT_EQ(signs.front().sign, "five again");

    signs.clear();
    // Asked for in descending order, the signatures come back in ascending order of gid. Match
    // them by gid, not by their place in the request.
    EXPECT_TRUE(store.GetUserSignList({kBigGid, 9, 5}, signs));
    ASSERT_EQ(signs.size(), 3u);
    EXPECT_EQ(signs.front().gid, 5);
    EXPECT_EQ(signs.back().gid, kBigGid);
    EXPECT_EQ(signs.back().sign, "big");
}

TEST_F(WorkspaceStoreTest, ADatabaseOfAnotherKeyIsMovedAsideAndANewOneTakesItsPlace)
{
    // The row with gid 77 serves as a marker: it must be missing from the new database and present
    // in the backup.
    MakeDatabaseOfAnotherKey(DbPath(), {"CREATE TABLE t_favoriteUser(gid INTEGER PRIMARY KEY NOT NULL)",
                                        "INSERT INTO t_favoriteUser VALUES(77)"});
    CWorkspaceStore store;
    ASSERT_TRUE(store.IsOpen());
    EXPECT_TRUE(Users(store).isEmpty());
    EXPECT_EQ(Version(store, "favoriteUserVer"), 0);
    EXPECT_TRUE(Logged("begin to reopen workspace db"));

    const QStringList backups = DbDirEntries("workspace.db_*_bak");
    ASSERT_EQ(backups.size(), 1);
    // The old data is still in the backup, under its own key.
    const QSqlDatabase old = Inspect(DbDir() + "/" + backups.front(), kOtherPassword);
    EXPECT_EQ(Scalar(old, "select gid from t_favoriteUser").toInt(), 77);
}

TEST_F(WorkspaceStoreTest, ADatabaseThatFailsForAnotherReasonIsKeptAndTheStoreStaysClosed)
{
    // A folder where the file should be: the open fails on I/O, not on the key.
    ASSERT_TRUE(QDir().mkpath(DbPath()));
    CWorkspaceStore store;
    EXPECT_FALSE(store.IsOpen());
    // A backup is made when the key does not fit. After this failure nothing is moved, and the
    // folder stays where it was.
    EXPECT_TRUE(DbDirEntries("workspace.db_*_bak").isEmpty());
    EXPECT_TRUE(QFileInfo(DbPath()).isDir());
    // On a closed store both writes and reads report failure, so an empty set is not mistaken for
    // a user without favourites.
    EXPECT_FALSE(store.AddFavoriteUser(1, 1));
    std::set<qint64> gids;
    EXPECT_FALSE(store.GetFavoriteUserGidList(gids));
    EXPECT_TRUE(Logged("Can not open connection:"));
}

TEST_F(WorkspaceStoreTest, AStoreOfALaterSignInKeepsItsConnectionWhenTheOldStoreGoes)
{
    // Both stores are open on the same file at once. Qt keeps connections by name, so if the two
    // shared one, destroying the old store would take the connection away from the current one.
    auto old = std::make_unique<CWorkspaceStore>();
    CWorkspaceStore current;
    old.reset();
    EXPECT_TRUE(current.AddFavoriteUser(3, 1));
    EXPECT_EQ(Users(current), QVariantList{3});
}

TEST_F(WorkspaceStoreTest, LivesOnItsOwnWorkerThread)
{
    // A Qt SQL connection may be used only in the thread that created it. Construction, use and
    // destruction therefore all go through this queue, which has to run them on the same thread.
    ThreadPool* queue = GetNamedThreadPool(QStringLiteral("workspace_db_thread"));
    std::unique_ptr<CWorkspaceStore> store;
    // Waiting with get() makes sure that the store exists before the next task uses it, and keeps
    // the captured local alive while the task runs.
    queue->enqueue([&store] { store = std::make_unique<CWorkspaceStore>(); }).get();
    EXPECT_TRUE(queue->enqueue([&store] { return store->AddFavoriteUser(kBigGid, 2); }).get());
    const std::set<qint64> gids = queue->enqueue([&store] {
        std::set<qint64> out;
        store->GetFavoriteUserGidList(out);
        return out;
    }).get();
    EXPECT_EQ(gids, std::set<qint64>{kBigGid});
    // Destroyed on the worker on purpose. Left to the end of the test, the pointer would close the
    // connection from the test's own thread.
    queue->enqueue([&store] { store.reset(); }).get();
    // The connection went with the store.
    EXPECT_TRUE(QSqlDatabase::connectionNames().filter(QRegularExpression(QStringLiteral("^workspace_"))).isEmpty());
}

} // namespace
