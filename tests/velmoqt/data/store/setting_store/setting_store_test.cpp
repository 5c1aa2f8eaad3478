/*
 * Exercises the encrypted setting.db behind CSettingStore, which holds settings with a synced flag
 * and versions by name. Results are read through the store or through Inspect, which opens the
 * same file beside it. That second connection also sets up the failures: a trigger that refuses a
 * row, a dropped table, an exclusive lock. A batch of settings and its "globalVer" are expected to
 * change together or not at all. When the database cannot be opened, the reason decides whether
 * the file is moved aside or left in place.
 */
#include "workspace_store_test_env.h"

#include "data/store/setting_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>

#include <algorithm>

using namespace velmo::store_test;

namespace {

class SettingStoreTest : public StoreTest {
protected:
    QString DbPath() const { return DbDir() + QStringLiteral("/setting.db"); }

    // Sorts by the second member, which is the key: a pair is {value, key}. The tests use it where
    // the order of the rows is not part of what they check.
    static SettingPairList Sorted(SettingPairList pairs)
    {
        std::sort(pairs.begin(), pairs.end(),
                  [](const SettingPair& a, const SettingPair& b) { return a.second < b.second; });
        return pairs;
    }
};

TEST_F(SettingStoreTest, CreatesItsTablesEncrypted)
{
    {
        // The inner scope closes the store before its file is inspected.
        CSettingStore store;
        ASSERT_TRUE(store.IsOpen());
    }
    QStringList tables = Inspect(DbPath()).tables();
    tables.sort();
    EXPECT_EQ(tables, QStringList({"t_setting", "t_ver"}));
    // A plain SQLite file starts with a fixed 16-byte header, so a different start shows that the
    // pages are encrypted.
    EXPECT_NE(ReadAll(DbPath()).left(16), kPlainHeader);
}

TEST_F(SettingStoreTest, SettingsAreWrittenWithTheirSyncedFlagAndGlobalVersion)
{
    CSettingStore store;
    ASSERT_TRUE(store.SetSettings({{"v1", "k1"}, {"v2", "k2"}}, false, 3));
    ASSERT_TRUE(store.SetSettings({{"v3", "k3"}}, true, 4));
    // A stored key is replaced with its new value and flag.
    ASSERT_TRUE(store.SetSettings({{"v1 new", "k1"}}, true, 5));

    SettingPairList unsynced;
    // True asks for the unsynced settings alone. k1 was written unsynced first, but its
    // replacement carries the synced flag, so k2 is the one left.
    ASSERT_TRUE(store.GetAllSettings(unsynced, true));
    EXPECT_EQ(unsynced, (SettingPairList{{"v2", "k2"}}));

    SettingPairList all{{"kept", "first"}}; // appended to
    ASSERT_TRUE(store.GetAllSettings(all, false));
    EXPECT_EQ(Sorted(all), (SettingPairList{{"kept", "first"}, {"v1 new", "k1"}, {"v2", "k2"}, {"v3", "k3"}}));

    qint64 version = 0;
    ASSERT_TRUE(store.GetVersion("globalVer", version));
    EXPECT_EQ(version, 5);

    // An empty batch is valid: it adds no row, and the count below stays at three, yet the version
    // moves to 6.
    ASSERT_TRUE(store.SetSettings({}, true, 6));
    ASSERT_TRUE(store.GetVersion("globalVer", version));
    EXPECT_EQ(version, 6);
    EXPECT_EQ(Scalar(Inspect(DbPath()), "select count(*) from t_setting").toInt(), 3);
}

TEST_F(SettingStoreTest, AFailedBatchWritesNothing)
{
    CSettingStore store;
    ASSERT_TRUE(store.SetSettings({{"v1", "k1"}}, true, 3));
    // The table must exist before the trigger can be made, so this comes after the store has been
    // opened and used.
    Exec(Inspect(DbPath()), "CREATE TRIGGER refuse BEFORE INSERT ON t_setting WHEN NEW.key = 'bad' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END");

    // The refused row comes last, after a change to k1 and a new k5 that would both be accepted.
    // The old value of k1, the missing k5 and version 3 below show that the whole batch was
    // undone.
    EXPECT_FALSE(store.SetSettings({{"changed", "k1"}, {"v5", "k5"}, {"x", "bad"}}, false, 9));
    SettingPairList all;
    ASSERT_TRUE(store.GetAllSettings(all, false));
    EXPECT_EQ(all, (SettingPairList{{"v1", "k1"}}));
    qint64 version = 0;
    ASSERT_TRUE(store.GetVersion("globalVer", version));
    EXPECT_EQ(version, 3);
    EXPECT_TRUE(Logged("INSERT OR REPLACE INTO t_setting"));
}

TEST_F(SettingStoreTest, NamedVersions)
{
    CSettingStore store;
    qint64 version = 42;
    EXPECT_TRUE(store.GetVersion("ReceiptVer", version));
    EXPECT_EQ(version, 42); // no row: untouched
    ASSERT_TRUE(store.SetVersion("ReceiptVer", 8589934592LL));
    // Replaces the first value. 8589934593 is 2^33 + 1, so a 32-bit cut would show up as 1.
    ASSERT_TRUE(store.SetVersion("ReceiptVer", 8589934593LL));
    EXPECT_TRUE(store.GetVersion("ReceiptVer", version));
    EXPECT_EQ(version, 8589934593LL);
}

TEST_F(SettingStoreTest, UnreadableSettingsAreAFailureNotAnEmptyList)
{
    CSettingStore store;
    ASSERT_TRUE(store.SetSettings({{"v1", "k1"}}, false, 1));
    // Pulls the table from under the open store. The read has to return false and leave the list
    // as it was, so that a caller does not take a broken table for a user without settings.
    Exec(Inspect(DbPath()), "DROP TABLE t_setting");
    SettingPairList settings{{"kept", "first"}};
    EXPECT_FALSE(store.GetAllSettings(settings, true));
    EXPECT_EQ(settings, (SettingPairList{{"kept", "first"}}));
}

TEST_F(SettingStoreTest, ADatabaseOfAnotherKeyIsMovedAsideAndSettingsStartEmpty)
{
    // The planted table has a usable shape and one row, so the empty list below means that the
    // store works on a new database, not on this one.
    MakeDatabaseOfAnotherKey(DbPath(), {"CREATE TABLE t_setting(key TEXT PRIMARY KEY, value TEXT NOT NULL, synced "
                                        "INTEGER NOT NULL DEFAULT 0)",
                                        "INSERT INTO t_setting VALUES('k', 'v', 1)"});
    CSettingStore store;
    ASSERT_TRUE(store.IsOpen());
    SettingPairList all;
    ASSERT_TRUE(store.GetAllSettings(all, false));
    EXPECT_TRUE(all.empty());
    EXPECT_TRUE(Logged("begin to reopen setting db"));
    EXPECT_EQ(DbDirEntries("setting.db_*_bak").size(), 1);
}

TEST_F(SettingStoreTest, ALockedDatabaseIsNotReplaced)
{
    {
        CSettingStore first;
        ASSERT_TRUE(first.SetSettings({{"v", "k"}}, true, 2));
    }
    // The first store is closed by now, so the lock taken here is the one obstacle for the next
    // store.
    QSqlDatabase holder = Inspect(DbPath());
    Exec(holder, "BEGIN EXCLUSIVE");
    {
        CSettingStore blocked; // waits out the driver's busy timeout
        EXPECT_FALSE(blocked.IsOpen());
    }
    // Has to come before the last store opens, or that one would meet the same lock.
    Exec(holder, "ROLLBACK");
    EXPECT_TRUE(DbDirEntries("setting.db_*_bak").isEmpty());
    CSettingStore later;
    SettingPairList all;
    ASSERT_TRUE(later.GetAllSettings(all, false));
    // The row written before the lock is still there, so the file was neither replaced nor
    // emptied.
    EXPECT_EQ(all, (SettingPairList{{"v", "k"}}));
}

} // namespace
