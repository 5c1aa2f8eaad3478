/*
 * Exercises the file manager's path functions, folder and file operations and atomic write, and
 * the scoped file deleter, on a fresh temporary folder for each fixture test. The fixture installs
 * a test platform for that folder, so messages logged on the way land in a recording log the tests
 * can search. File contents are set up and read back through Qt rather than through the code under
 * test.
 */
#include "core/file_auto_deleter.h"
#include "core/file_mgr.h"
#include "core_test_platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using zr::FileMgr;

class FileMgrTest : public ::testing::Test {
protected:
    FileMgrTest() : m_platform(std::make_shared<zr::test::CoreTestPlatform>(Root())) {}

    std::string Root() const { return m_dir.path().toStdString(); }
    std::string Path(const std::string& rel) const { return FileMgr::JoinPath(Root(), rel); }

    // Makes the parent folders as needed and replaces an existing file. A failed assertion here
    // returns from this helper alone; the calling test runs on.
    void Touch(const std::string& rel, const QByteArray& bytes = "x") const
    {
        QDir().mkpath(QFileInfo(QString::fromStdString(Path(rel))).path());
        QFile file(QString::fromStdString(Path(rel)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Gives an empty array for a file that cannot be opened, so comparing with expected non-empty
    // bytes also catches a missing file.
    static QByteArray Read(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Must stay declared before m_platform, whose initializer calls Root() and so reads this
    // folder. The reverse order at the end also takes the platform out before the folder is
    // deleted.
    QTemporaryDir m_dir;
    zr::test::ScopedPlatform m_platform;
};

TEST(FileMgrPaths, JoinSplitAndAppPath)
{
    // At most one slash is taken from each side of the join, so "a//" and "//b" become "a/" and
    // "/b" and give "a///b". If either part is empty the result is empty, not the other part.
    const std::vector<std::tuple<std::string, std::string, std::string>> joins = {
        {"a", "b", "a/b"}, {"a/", "/b", "a/b"}, {"a//", "//b", "a///b"}, {"", "b", ""}, {"a", "", ""},
    };
    for (const auto& [a, b, joined] : joins) {
        EXPECT_EQ(FileMgr::JoinPath(a, b), joined) << a << " + " << b;
    }
    EXPECT_EQ(FileMgr::AppPath("x.store"), "/velmoqt/x.store");
    EXPECT_EQ(FileMgr::AppPath("/x"), "/velmoqt/x");
    EXPECT_EQ(FileMgr::AppPath(""), "");

    EXPECT_EQ(FileMgr::DirName("a/b/c.txt"), "a/b");
    EXPECT_EQ(FileMgr::DirName("c.txt"), "");
    // DirName splits at forward slashes alone, while FileName below accepts backslashes too.
    EXPECT_EQ(FileMgr::DirName("a\\b"), "");
    EXPECT_EQ(FileMgr::FileName("a/b/c.txt"), "c.txt");
    EXPECT_EQ(FileMgr::FileName("a\\b\\c.txt"), "c.txt");
    EXPECT_EQ(FileMgr::FileName("a/"), "");
    EXPECT_EQ(FileMgr::FileName("c"), "c");
}

TEST_F(FileMgrTest, MakeDirAndAccess)
{
    const FileMgr files(Root());
    EXPECT_EQ(files.RootDir(), Root());
    EXPECT_EQ(files.MakeDir("velmoqt/a/b"), 0);
    EXPECT_EQ(files.MakeDir("velmoqt/a/b"), 0) << "an existing folder is fine";
    EXPECT_EQ(FileMgr::Access(Path("velmoqt/a/b")), 0);
    Touch("plain");
    // A regular file stands where the parent folder should be, so the folder cannot be made.
    EXPECT_EQ(files.MakeDir("plain/below"), -1);
    EXPECT_EQ(FileMgr::Access(Path("nothing")), -1);
    EXPECT_TRUE(m_platform->log->Contains("file path does not exist:" + Path("nothing")));
}

TEST_F(FileMgrTest, RemoveCopyAndOpen)
{
    // A file that is already gone counts as removed; the log line is the one sign that nothing was
    // there.
    EXPECT_TRUE(FileMgr::RemoveFile(Path("missing")));
    EXPECT_TRUE(m_platform->log->Contains("file path does not exist:" + Path("missing")));
    Touch("from", "new content");
    // Longer than the new content, so a copy that did not truncate the target would leave a
    // visible tail.
    Touch("to", "old content that is longer");
    EXPECT_TRUE(FileMgr::CopyFile(Path("from"), Path("to")));
    EXPECT_EQ(Read(Path("to")), "new content");
    EXPECT_FALSE(FileMgr::CopyFile("", Path("to")));
    EXPECT_FALSE(FileMgr::CopyFile(Path("missing"), Path("to2")));
    EXPECT_TRUE(FileMgr::RemoveFile(Path("to")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("to"))));

    const FileMgr files(Root());
    {
        // The block lets go of the stream before the file is read back, so that buffered bytes are
        // on disk by then.
        const auto out = files.OpenOutputFile("bin", static_cast<int32_t>(std::ios::binary | std::ios::trunc));
        ASSERT_TRUE(out->good());
        out->write("a\0b", 3);
    }
    EXPECT_EQ(Read(Path("bin")), QByteArray("a\0b", 3));
    // A failed open still returns a stream to ask, one that is not good, rather than a null
    // pointer.
    EXPECT_FALSE(files.OpenOutputFile("no/such/folder/f", static_cast<int32_t>(std::ios::binary))->good());
}

TEST_F(FileMgrTest, ListFilesSkipsFoldersAndHiddenFiles)
{
    for (const char* name : {"b.log", "a.log", "C.log", ".hidden.log", "note.txt"}) {
        Touch(std::string("list/") + name);
    }
    // The name matches the pattern, so being a folder is the one thing that keeps it out of the
    // list.
    QDir().mkpath(QString::fromStdString(Path("list/folder.log")));
    const std::string folder = Path("list");
    // The order is by byte value, which puts upper-case C before lower-case a.
    EXPECT_EQ(FileMgr::ListFiles(folder, "*.log"),
              (std::vector<std::string>{folder + "/C.log", folder + "/a.log", folder + "/b.log"}));
    // An empty pattern matches every name; the four are the three visible logs and note.txt.
    EXPECT_EQ(FileMgr::ListFiles(folder, "").size(), 4u);
    EXPECT_TRUE(FileMgr::ListFiles(Path("absent"), "").empty());
    EXPECT_TRUE(FileMgr::ListFiles("", "").empty());
}

TEST_F(FileMgrTest, AtomicWriteReplacesWholeFilesOnly)
{
    std::string error;
    ASSERT_TRUE(FileMgr::WriteFileAtomically(Path("f"), std::string("one\0two", 7), error)) << error;
    EXPECT_EQ(Read(Path("f")), QByteArray("one\0two", 7));
    ASSERT_TRUE(FileMgr::WriteFileAtomically(Path("f"), "2", error)) << error;
    EXPECT_EQ(Read(Path("f")), "2");
    // Hidden files are listed too, so a temporary file with a leading dot would not go unnoticed.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"f"}) << "no temporary left";

    EXPECT_FALSE(FileMgr::WriteFileAtomically(Path("no/folder/f"), "x", error));
    EXPECT_NE(error.find("create temporary file"), std::string::npos);
    // A folder in the way: the rename fails and the temporary file goes away.
    QDir().mkpath(QString::fromStdString(Path("dir")));
    Touch("dir/inner");
    EXPECT_FALSE(FileMgr::WriteFileAtomically(Path("dir"), "x", error));
    EXPECT_NE(error.find("rename"), std::string::npos);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"f"});
}

TEST_F(FileMgrTest, AutoDeleterRemovesUnlessDisarmed)
{
    Touch("temp1");
    Touch("temp2");
    {
        zr::FileAutoDeleter first(Path("temp1"));
        zr::FileAutoDeleter second(Path("temp2"));
        // Both deleters are destroyed at the end of this block; the disarmed one must leave its
        // file in place.
        second.Disarm();
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("temp1"))));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Path("temp2"))));
}

} // namespace
