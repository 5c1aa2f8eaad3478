/*
 * Checks a key-value store that lives in memory and is written to disk as a protobuf map. The
 * usual path is to set values, call Save, wait for the serial queue that does the writing, and
 * open a second store on the same path to see what reached the disk. A temporary folder stands in
 * as the storage root for each test. Later tests damage the file, leave debris beside it or cut a
 * save short in another process, and check that old data is not lost.
 */
#include "core/kv_store.h"
#include "core_test_platform.h"
#include "map.pb.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using zr::KvStore;

class KvStoreTest : public ::testing::Test {
protected:
    // m_platform is built from the path of m_dir, so m_dir has to stay declared before it. The
    // reverse order of destruction also takes the platform down before the folder is deleted.
    KvStoreTest() : m_platform(std::make_shared<zr::test::CoreTestPlatform>(m_dir.path().toStdString())) {}

    // The constructor loads the file, so a reopened store sees only writes that have finished;
    // call WaitForWrites first.
    std::shared_ptr<KvStore> Open(const std::string& relPath = "velmoqt/test.store")
    {
        return std::make_shared<KvStore>(relPath);
    }

    void WaitForWrites() { m_platform->serialQueue->WaitIdle("default"); }

    QString FilePath(const QString& relPath = QStringLiteral("velmoqt/test.store")) const
    {
        return m_dir.filePath(relPath);
    }

    QByteArray FileBytes(const QString& relPath = QStringLiteral("velmoqt/test.store")) const
    {
        QFile file(FilePath(relPath));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Creates the folder too, since a test may write before any store has been opened. A failed
    // ASSERT_TRUE leaves only this helper, not the calling test.
    void WriteFile(const QByteArray& bytes, const QString& relPath = QStringLiteral("velmoqt/test.store")) const
    {
        QDir(m_dir.path()).mkpath(QFileInfo(FilePath(relPath)).path());
        QFile file(FilePath(relPath));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    pb::Map ParsedFile() const
    {
        pb::Map map;
        EXPECT_TRUE(map.ParseFromString(FileBytes().toStdString()));
        return map;
    }

    QTemporaryDir m_dir;
    zr::test::ScopedPlatform m_platform;
};

TEST_F(KvStoreTest, WritesTheRecordByteForByte)
{
    auto store = Open();
    store->SetBool("a", "b", true);
    store->Save();
    WaitForWrites();
    // Pins the format on disk. A round trip alone would still pass if writing and reading changed
    // together, yet files saved earlier would become unreadable.
    EXPECT_EQ(FileBytes().toHex(' '), QByteArray("0a 0a 0a 01 61 3a 05 0a 01 62 40 01"));

    auto again = Open();
    EXPECT_TRUE(again->GetBool("A", "B", false));
    EXPECT_EQ(again->GetInt32("a", "b", -7), -7) << "only the bool field is set";
}

TEST_F(KvStoreTest, RoundTripsEveryValueKind)
{
    auto store = Open();
    store->SetBool("acct", "flag", true);
    store->SetInt32("acct", "d", -5);
    store->SetInt64("acct", "c", int64_t{1} << 40);
    store->SetUInt32("acct", "port", 4000000000u);
    store->SetString("acct", "e", std::string("bin\0ary", 7));
    store->SetRootUInt32("srv-size", 3);
    store->SetRootUInt64("srv-fetch-time", uint64_t{1} << 60);
    store->SetRootInt32("plain", -1);
    store->Save();
    WaitForWrites();

    auto loaded = Open();
    EXPECT_TRUE(loaded->GetBool("acct", "flag", false));
    EXPECT_EQ(loaded->GetInt32("acct", "d", 0), -5);
    EXPECT_EQ(loaded->GetInt64("acct", "c", 0), int64_t{1} << 40);
    EXPECT_EQ(loaded->GetUInt32("acct", "port", 0), 4000000000u);
    EXPECT_EQ(loaded->GetString("acct", "e", ""), std::string("bin\0ary", 7));
    EXPECT_EQ(loaded->GetRootUInt32("srv-size", 0), 3u);
    EXPECT_EQ(loaded->GetRootUInt64("SRV-FETCH-TIME", 0), uint64_t{1} << 60);
    EXPECT_EQ(loaded->GetRootUInt32("absent", 9), 9u);
    // Root values are listed beside real sections, in the order they were first set. Reading
    // "absent" did not add it.
    EXPECT_EQ(loaded->GetSections(), (std::vector<std::string>{"acct", "srv-size", "srv-fetch-time", "plain"}));
}

TEST_F(KvStoreTest, ReadingAMissingSectionAddsItEmpty)
{
    auto store = Open();
    // A read with a section name changes the store: the section is created and later saved, though
    // empty. A root read leaves no trace.
    EXPECT_EQ(store->GetString("cloud.dns", "ip", "dflt"), "dflt");
    EXPECT_EQ(store->GetRootUInt32("no-such-root", 4), 4u);
    EXPECT_EQ(store->GetSections(), std::vector<std::string>{"cloud.dns"});
    store->Save();
    WaitForWrites();
    EXPECT_EQ(Open()->GetSections(), std::vector<std::string>{"cloud.dns"});
}

TEST_F(KvStoreTest, AKeyKeepsOnlyItsLastValueAndSpelling)
{
    auto store = Open();
    store->SetInt32("Sect", "Key", 5);
    // Names match whatever their case. The section keeps its first spelling, while the key takes
    // the newest one and its text replaces the number, so reading an int32 gives the default.
    store->SetString("sect", "KEY", "text");
    EXPECT_EQ(store->GetInt32("SECT", "key", -1), -1);
    EXPECT_EQ(store->GetString("sect", "key", ""), "text");
    store->Save();
    WaitForWrites();
    const pb::Map map = ParsedFile();
    ASSERT_EQ(map.entries_size(), 1);
    EXPECT_EQ(map.entries(0).key(), "Sect");
    ASSERT_EQ(map.entries(0).children_size(), 1);
    EXPECT_EQ(map.entries(0).children(0).key(), "KEY");
    EXPECT_FALSE(map.entries(0).children(0).has_int32_value());
}

TEST_F(KvStoreTest, RootValueOverASectionDropsItsKeys)
{
    auto store = Open();
    store->SetString("n", "host", "h");
    // The root value takes the place of the whole section, and the entry takes the new spelling
    // "N".
    store->SetRootUInt32("N", 2);
    EXPECT_EQ(store->GetString("n", "host", "gone"), "gone");
    EXPECT_EQ(store->GetRootUInt32("n", 0), 2u);
    EXPECT_EQ(store->GetSections(), std::vector<std::string>{"N"});
}

TEST_F(KvStoreTest, RemoveSectionSavesOnlyWhenSomethingWentAway)
{
    auto store = Open();
    store->SetInt32("keep", "k", 1);
    store->SetInt32("drop", "k", 2);
    // RemoveSection saves by itself, but only if it removed something. The two pending values
    // therefore stay unwritten here, while the later removal writes the whole store, "keep"
    // included.
    store->RemoveSection("absent");
    WaitForWrites();
    EXPECT_FALSE(QFile::exists(FilePath())) << "nothing removed, nothing written";

    store->RemoveSection("DROP");
    WaitForWrites();
    EXPECT_EQ(Open()->GetSections(), std::vector<std::string>{"keep"});
}

TEST_F(KvStoreTest, SavesLandInOrderAndClearDoesNotSave)
{
    auto store = Open();
    store->SetInt32("s", "v", 1);
    store->Save();
    store->SetInt32("s", "v", 2);
    store->Save();
    // The queued writes may run after this line, so each has to carry the content from the moment
    // of its Save. Reading live data could write an empty store, and writing out of order would
    // leave 1 instead of 2.
    store->Clear();
    WaitForWrites();
    EXPECT_EQ(Open()->GetInt32("s", "v", 0), 2);
    EXPECT_TRUE(store->GetSections().empty());
}

TEST_F(KvStoreTest, EmptyFileIsAnEmptyStore)
{
    // Zero bytes are a valid protobuf message with no fields, so this must not count as damage.
    WriteFile({});
    auto store = Open();
    EXPECT_TRUE(store->GetSections().empty());
    EXPECT_FALSE(m_platform->log->Contains("failed to parse"));
    EXPECT_FALSE(QFile::exists(FilePath() + ".corrupt"));
}

TEST_F(KvStoreTest, UnknownFieldsSurviveASave)
{
    // Entry "a" carrying field 9 (varint 7), which this version does not know.
    WriteFile(QByteArray::fromHex("0a05 0a0161 4807"));
    auto store = Open();
    store->SetInt32("b", "k", 1);
    store->Save();
    WaitForWrites();
    // The old entry comes back unchanged in front of the new one, so saving does not strip data
    // that a newer version stored.
    EXPECT_TRUE(FileBytes().startsWith(QByteArray::fromHex("0a05 0a0161 4807")));
}

TEST_F(KvStoreTest, UnreadableFileIsKeptAsideNotOverwritten)
{
    const std::vector<std::pair<const char*, QByteArray>> bad = {
        {"garbage", QByteArray("\xff\xff\xff\xff this is no record")},
        {"truncated", QByteArray::fromHex("0a0a0a01613a050a0162")},
        {"top-level entry without key", QByteArray::fromHex("0a02 4001")},
        {"child without key", QByteArray::fromHex("0a07 0a0161 3a024001")},
    };
    for (const auto& [what, bytes] : bad) {
        // The log and the copy set aside are cleared for each case; otherwise leftovers from the
        // previous one could satisfy the checks.
        m_platform->log->ClearLines();
        QFile::remove(FilePath() + ".corrupt");
        WriteFile(bytes);
        auto store = Open();
        EXPECT_TRUE(store->GetSections().empty()) << what;
        EXPECT_TRUE(m_platform->log->Contains("failed to parse old data in file:velmoqt/test.store")) << what;
        store->SetInt32("new", "k", 1);
        store->Save();
        WaitForWrites();
        EXPECT_EQ(Open()->GetInt32("new", "k", 0), 1) << what;
        QFile aside(FilePath() + ".corrupt");
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << what;
        EXPECT_EQ(aside.readAll(), bytes) << what;
    }
}

TEST_F(KvStoreTest, AnInterruptedWriteNeverReplacesTheGoodFile)
{
    auto store = Open();
    store->SetString("s", "k", "good");
    store->Save();
    WaitForWrites();
    // What a write killed half-way leaves behind: a short temporary file beside the store.
    const QByteArray good = FileBytes();
    // Loading must go by the exact file name and ignore the half-written neighbour.
    WriteFile(good.left(good.size() / 2), QStringLiteral("velmoqt/test.store.Xy12Ab"));
    EXPECT_EQ(Open()->GetString("s", "k", ""), "good");
    EXPECT_EQ(FileBytes(), good);

    const QFileInfo info(FilePath());
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0)
        << "store files may hold tokens: owner only";
}

TEST_F(KvStoreTest, ASaveCutShortLeavesTheOldContent)
{
    const QString storage = m_dir.filePath(QStringLiteral("killed"));
    // Runs the writer as its own process, because the size limit applies to a whole process and
    // passing it ends that process. Death by a signal is not a NormalExit, so the exit code alone
    // would not do.
    const auto run = [&](const QStringList& args) {
        QProcess writer;
        writer.start(velmo::test::BuildPath("KV_STORE_WRITER"), QStringList{storage} + args);
        EXPECT_TRUE(writer.waitForFinished(30000));
        return std::make_pair(writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0,
                              writer.readAllStandardError().toStdString());
    };
    const auto [saved, savedError] = run({QStringLiteral("save"), QStringLiteral("a")});
    ASSERT_TRUE(saved) << savedError;
    const QString path = storage + QStringLiteral("/velmoqt/kill.store");
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    before.close();

    // The next save is larger than the writer may write: it stops part-way.
    const auto [cutSaved, cutError] = run({QStringLiteral("cut")});
    EXPECT_FALSE(cutSaved) << "the save was not cut short";
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // The cut save holds strings of 200 characters instead of 150 and cannot fit. Unchanged bytes
    // show that the new content is not written over the old file in place.
    EXPECT_EQ(after.readAll(), old) << cutError;

    // Points the platform at the writer's folder. It must come before the store, which resolves
    // its relative path through it.
    zr::test::ScopedPlatform reader(std::make_shared<zr::test::CoreTestPlatform>(storage.toStdString()));
    KvStore store("velmoqt/kill.store");
    EXPECT_FALSE(reader->log->Contains("failed to parse"));
    // This is the last key the writer fills in, so finding it shows the file is whole to its end.
    EXPECT_EQ(store.GetString("s99", "k99", ""), std::string(150, 'a'));
}

TEST_F(KvStoreTest, MakesItsFolder)
{
    // Opening alone creates the folder, with no Save needed.
    auto store = Open("velmoqt/1-2-acct/account.store");
    EXPECT_TRUE(QFileInfo(m_dir.filePath(QStringLiteral("velmoqt/1-2-acct"))).isDir());
    EXPECT_EQ(store->FullPath(), m_dir.filePath(QStringLiteral("velmoqt/1-2-acct/account.store")).toStdString());
}

} // namespace
