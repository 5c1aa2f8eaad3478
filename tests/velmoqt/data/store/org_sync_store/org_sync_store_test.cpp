/*
 * The store under test keeps unknown users in an encrypted database file, and these tests run it
 * on real files. The central case follows an update of the organisation file: users are read from
 * the old copy, a plain downloaded file is opened and encrypted, and the users are saved into it.
 * The tests pass true as the last constructor argument where the tables may still have to be
 * created, and false where the file has already been set up. Stores are scoped in blocks so that
 * one is closed before the next opens the same file.
 */
#include "workspace_store_test_env.h"

#include "data/store/org_sync_store.h"

#include <QSqlDatabase>

#include <algorithm>

using namespace velmo::store_test;

namespace {

// Larger than 32 bits can hold: a gid cut to 32 bits on the way would come back as 705032705.
constexpr qint64 kBigGid = 5000000001LL;

class OrgSyncStoreTest : public StoreTest {
protected:
    QString OldCopy() const { return DbDir() + "/org_copy.db"; }
    QString Downloaded() const { return DbDir() + "/tmp_org.db"; }

    // The name-based texts differ from field to field, "rca" giving "rca@acct", "RCA" and
    // "rca@mail", so columns mixed up while saving or reading would show.
    static CUserInfo User(qint64 gid, const QString& name)
    {
        CUserInfo user;
        user.gid = gid;
        user.account = name + "@acct";
        user.chsName = name;
        user.engName = name.toUpper();
        user.gender = 2;
        user.mobile = "138";
        user.phone = "010";
        user.email = name + "@mail";
        return user;
    }

    // Sorted by gid, because the tests do not rely on the order the store returns; this lets them
    // pick a user by position.
    static CUserInfoList Read(COrgSyncStore& store)
    {
        CUserInfoList users;
        EXPECT_TRUE(store.GetUnknownUserList(users));
        std::sort(users.begin(), users.end(), [](const CUserInfo& a, const CUserInfo& b) { return a.gid < b.gid; });
        return users;
    }
};

TEST_F(OrgSyncStoreTest, AFileWithoutTheTablesGetsThemAndReadsEmpty)
{
    COrgSyncStore store(OldCopy(), kPassword, true);
    ASSERT_TRUE(store.IsOpen());
    EXPECT_TRUE(Read(store).empty());
    QStringList tables = Inspect(OldCopy()).tables();
    tables.sort();
    EXPECT_EQ(tables, QStringList({"t_unknown_user", "t_unknown_user_search"}));
}

TEST_F(OrgSyncStoreTest, UnknownUsersMoveFromTheOldCopyIntoADownloadedPlainFile)
{
    {
        COrgSyncStore old(OldCopy(), kPassword, true);
        ASSERT_TRUE(old.SaveUnkownUsers({User(3, "zhang"), User(kBigGid, "rca")}));
    }
    // The server's file arrives plain, with an organisation table of its own.
    {
        // The plain SQLite driver writes the file without a key, and the connection is closed
        // before the store opens the file.
        QSqlDatabase plain = AddConnection("QSQLITE", Downloaded(), QString());
        ASSERT_TRUE(plain.open());
        Exec(plain, "CREATE TABLE t_user(gid INTEGER PRIMARY KEY)");
        plain.close();
    }
    CUserInfoList rescued;
    {
        COrgSyncStore old(OldCopy(), kPassword, false);
        ASSERT_TRUE(old.GetUnknownUserList(rescued));
    }
    {
        COrgSyncStore fresh(Downloaded(), kPassword, true);
        ASSERT_TRUE(fresh.IsOpen());
        ASSERT_TRUE(fresh.SaveUnkownUsers(rescued));
    }
    // An unencrypted SQLite file starts with a fixed 16-byte header; its absence shows the store
    // encrypted the file in place.
    EXPECT_NE(ReadAll(Downloaded()).left(16), kPlainHeader);
    COrgSyncStore check(Downloaded(), kPassword, false);
    const CUserInfoList users = Read(check);
    ASSERT_EQ(users.size(), 2u);
    const CUserInfo& rca = users[1];
    EXPECT_EQ(rca.gid, kBigGid);
    EXPECT_EQ(rca.account, "rca@acct");
    EXPECT_EQ(rca.chsName, "rca");
    EXPECT_EQ(rca.engName, "RCA");
    EXPECT_EQ(rca.gender, 2);
    EXPECT_EQ(rca.mobile, "138");
    EXPECT_EQ(rca.phone, "010");
    EXPECT_EQ(rca.email, "rca@mail");
    EXPECT_EQ(Scalar(Inspect(Downloaded()), "select count(*) from t_user").toInt(), 0);
}

TEST_F(OrgSyncStoreTest, SavingReplacesByGid)
{
    COrgSyncStore store(OldCopy(), kPassword, true);
    EXPECT_TRUE(store.SaveUnkownUsers({}));
    ASSERT_TRUE(store.SaveUnkownUsers({User(1, "a"), User(2, "b")}));
    // Gid 2 replaces a stored row, and gid 3 comes twice in one batch, where the later entry,
    // "c2", wins.
    ASSERT_TRUE(store.SaveUnkownUsers({User(2, "b2"), User(3, "c"), User(3, "c2")}));
    CUserInfo unnamed;
    unnamed.gid = 4; // texts never filled: stored empty rather than refused
    unnamed.account = QString();
    ASSERT_TRUE(store.SaveUnkownUsers({unnamed}));

    CUserInfoList users{User(99, "kept")}; // appended to
    ASSERT_TRUE(store.GetUnknownUserList(users));
    std::vector<QString> names;
    for (const CUserInfo& user : users) {
        names.push_back(QString::number(user.gid) + ":" + user.chsName);
    }
    // The sort skips the first element, so "99:kept" stays in front only if the store appended
    // behind it.
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (std::vector<QString>{"99:kept", "1:a", "2:b2", "3:c2", "4:"}));
}

TEST_F(OrgSyncStoreTest, TwoStoresCanBeOpenAtOnce)
{
    COrgSyncStore old(OldCopy(), kPassword, true);
    ASSERT_TRUE(old.SaveUnkownUsers({User(1, "a")}));
    COrgSyncStore fresh(Downloaded(), kPassword, true);
    ASSERT_TRUE(fresh.SaveUnkownUsers({User(2, "b")}));
    // The first store is read after the second was opened, so opening one must not take over the
    // other's connection.
    EXPECT_EQ(Read(old).size(), 1u);
    EXPECT_EQ(Read(fresh).size(), 1u);
}

TEST_F(OrgSyncStoreTest, AWrongKeyFailsWithoutShowingAKey)
{
    {
        COrgSyncStore store(OldCopy(), kPassword, true);
        ASSERT_TRUE(store.SaveUnkownUsers({User(1, "a")}));
    }
    const QString wrong = QStringLiteral("wrong_secret_value");
    COrgSyncStore store(OldCopy(), wrong, false);
    EXPECT_FALSE(store.IsOpen());
    // The entry put in beforehand shows that a failed read leaves the caller's list untouched.
    CUserInfoList users{User(9, "kept")};
    EXPECT_FALSE(store.GetUnknownUserList(users));
    EXPECT_EQ(users.size(), 1u);
    EXPECT_FALSE(store.SaveUnkownUsers({User(2, "b")}));
    EXPECT_TRUE(Logged("Can not open connection with passwd:"));
    EXPECT_TRUE(Logged("select t_unkown_user:"));
    // Neither the key that was tried nor the real one may appear in the log, although the failures
    // themselves are logged.
    EXPECT_EQ(AllLog().find(wrong.toStdString()), std::string::npos);
    EXPECT_EQ(AllLog().find(kPassword.toStdString()), std::string::npos);
    // The file was left as it was.
    COrgSyncStore again(OldCopy(), kPassword, false);
    // The one user saved at the start is still readable with the right key, and the refused save
    // added nothing.
    EXPECT_EQ(Read(again).size(), 1u);
}

} // namespace
