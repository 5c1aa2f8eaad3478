/*
 * Checks what opening, closing and replacing the store does to its database file and to the
 * answers it gives afterwards. The tests vary the password, the application context or the file,
 * then look at the raw file header, the rows, the log or the results of store calls. Reopening
 * through the fixture with the right password shows what really reached the disk. The last test
 * builds a store on the organisation queue instead, and lets the main thread open the file only
 * when that store is gone.
 */
#include "org_store_fixture.h"

#include "client_utils/app_context.h"
#include "platform/thread_pool.h"

#include <QFile>
#include <QSqlDatabase>
#include <QStringList>

namespace org_store_test {
namespace {

// Gives at most the first 16 bytes, and nothing when the file can't be opened. An empty result
// also differs from the plain header, so a test expecting a difference must first make sure that
// the file exists.
QByteArray FileHeader(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(16) : QByteArray();
}

// The length is given because the header's sixteenth byte is the NUL after the 15 visible
// characters; without it the array would end before that byte and never equal a real header.
const QByteArray kPlainHeader("SQLite format 3\0", 16);

TEST_F(OrgStoreTest, CreatesEveryTableInAnEncryptedFileInTheUsersDatabaseFolder)
{
    EXPECT_TRUE(OpenStore().IsOpen());
    const QStringList expected = {"t_dept",    "t_deptuser", "t_search",  "t_time", "t_unknown_user",
                                  "t_unknown_user_search", "t_user", "t_version"};
    QStringList tables = Db().tables();
    // The expected names are in alphabetical order, so the order the driver reports doesn't
    // matter, while an additional table fails the comparison just as a missing one does.
    tables.sort();
    EXPECT_EQ(tables, expected);
    EXPECT_EQ(Count("sqlite_master", "type = 'index' AND name IN ('tdeptuser_gid_1', 'tsearch_value_1')"), 2);
    CloseStore();
    ASSERT_TRUE(QFile::exists(DbPath()));
    EXPECT_NE(FileHeader(DbPath()), kPlainHeader);
    EXPECT_EQ(LogLinesWith("failed"), 0) << LogText();
}

TEST_F(OrgStoreTest, AnEmptyPasswordOpensAPlainFile)
{
    EXPECT_TRUE(OpenStore(QString()).IsOpen());
    EXPECT_TRUE(Db().connectOptions().isEmpty());
    CloseStore();
    EXPECT_EQ(FileHeader(DbPath()), kPlainHeader);
}

TEST_F(OrgStoreTest, OpeningAnExistingFileKeepsItsData)
{
    OpenStore();
    LoadOrganisation();
    OpenStore();
    CUserInfo user;
    EXPECT_TRUE(Store().GetUserInfo(kZhang, user));
    EXPECT_EQ(user.chsName, QStringLiteral("张三"));
    EXPECT_EQ(Count("t_dept"), 9);
}

TEST_F(OrgStoreTest, AWrongKeyLeavesTheStoreClosedWithOneSchemaErrorAndEveryOperationFailsQuietly)
{
    OpenStore();
    LoadOrganisation();
    OpenStore(QStringLiteral("another key"));
    EXPECT_FALSE(Store().IsOpen());
    EXPECT_EQ(LogLinesWith("Can not open connection:"), 1) << LogText();
    // One line about creating tables, and that one about t_dept, means that the schema step gives
    // up at its first failure instead of logging one for each table.
    EXPECT_EQ(LogLinesWith("create table"), 1) << LogText();
    EXPECT_EQ(LogLinesWith("create table t_dept failed"), 1) << LogText();

    CUserInfo user;
    EXPECT_FALSE(Store().GetUserInfo(kZhang, user));
    EXPECT_EQ(user.gid, 0);
    QVector<CUserInfo> users;
    // The search reports success with no hits on a closed store, unlike the lookups around it.
    EXPECT_TRUE(Store().SearchUserByKey(QStringLiteral("张"), users, true));
    EXPECT_TRUE(users.isEmpty());
    EXPECT_FALSE(Store().SaveChildUsers(42, {}));
    // SaveDepts returns nothing to check here; the count of 9 after reopening shows that
    // department 100 was not written.
    Store().SaveDepts({CDeptInfo(100, QStringLiteral("New"), 0, 0)});
    EXPECT_EQ(Store().GetUserInfoByGids({QStringLiteral("1")}, false), QString());
    std::vector<COrgStore::DeptPath> paths;
    EXPECT_FALSE(Store().GetUserDeptFullPath(kZhang, paths));

    // The file itself is untouched.
    OpenStore();
    EXPECT_EQ(Count("t_dept"), 9);
}

TEST_F(OrgStoreTest, WithoutASignedInUserNothingIsOpened)
{
    // The user's data folder is found through the context, so it has to be cleared before the
    // store is built.
    ClientUtils::SetAppContext(nullptr);
    EXPECT_FALSE(OpenStore().IsOpen());
    EXPECT_EQ(LogLinesWith("Can not open connection:"), 1) << LogText();
}

TEST_F(OrgStoreTest, AReplacementStoreReadsTheNewFileNotTheOldCache)
{
    OpenStore();
    LoadOrganisation();
    CUserInfo user;
    ASSERT_TRUE(Store().GetUserInfo(kZhang, user));
    // Puts a second kind of entry in memory beside the user just read, so that both can be shown
    // to be gone after the replacement.
    Store().CacheRcaDepts(7, {CDeptInfo(1, QStringLiteral("Other"), 0, 0)});

    // What the organisation data manager does when the server publishes a new "org.db".
    CloseStore();
    ASSERT_TRUE(QFile::remove(DbPath()));
    OpenStore();
    AddUser(kZhang, QStringLiteral("张三丰"), QStringLiteral("zhangsanfeng"));

    CUserInfo fresh;
    ASSERT_TRUE(Store().GetUserInfo(kZhang, fresh));
    EXPECT_EQ(fresh.chsName, QStringLiteral("张三丰"));
    EXPECT_EQ(Store().GetRcaDeptInfo(7, 1).deptName, QString());
}

TEST_F(OrgStoreTest, LivesOnTheOrganisationQueue)
{
    // Built, used and released on its queue, as the organisation data manager does.
    ThreadPool* queue = GetNamedThreadPool(QStringLiteral("main_org_db_thread"));
    auto result = queue->enqueue([] {
        COrgStore store(QString(), kPassword);
        CUserInfo user;
        user.gid = kZhang;
        user.chsName = QStringLiteral("张三");
        store.SaveUsers({user});
        QVector<CUserInfo> hits;
        store.SearchUserByKey(QStringLiteral("张"), hits, false);
        // Qt allows a connection to be used only in the thread that created it, so it is removed
        // here, inside the task.
        store.RemoveConnection();
        return hits.size() == 1 && hits[0].gid == kZhang;
    });
    // Waiting for the result keeps the main thread from opening the file while the task still
    // works on it.
    EXPECT_TRUE(result.get());
    OpenStore();
    EXPECT_EQ(Count("t_user"), 1);
}

} // namespace
} // namespace org_store_test
