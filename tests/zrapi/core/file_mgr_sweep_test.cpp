// Its own program: the download-folder sweep runs once per process, at the first FileMgr.
#include "core/file_mgr.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void MakeFile(const QString& path, int ageDays)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("download");
    // The bytes must reach the file before its time is set back; a later write would give it the
    // current time again and undo the age.
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-ageDays), QFileDevice::FileModificationTime));
}

TEST(FileMgrSweep, FirstFileMgrRemovesDownloadsOlderThanSevenDays)
{
    QTemporaryDir root;
    const QString downloads = root.filePath(QStringLiteral("velmoqt/multipart/download"));
    ASSERT_TRUE(QDir().mkpath(downloads));
    // The two ages lie a day on either side of the limit, clear of the exact boundary.
    MakeFile(downloads + "/old.bin", 8);
    MakeFile(downloads + "/recent.bin", 6);

    const zr::FileMgr first(root.path().toStdString());
    EXPECT_FALSE(QFile::exists(downloads + "/old.bin"));
    EXPECT_TRUE(QFile::exists(downloads + "/recent.bin"));

    // As old as the file just removed and in the same folder, so its survival can only come from
    // the sweep having run already. Another test in this program that made a FileMgr earlier would
    // use the sweep up.
    MakeFile(downloads + "/old-later.bin", 8);
    const zr::FileMgr second(root.path().toStdString());
    EXPECT_TRUE(QFile::exists(downloads + "/old-later.bin")) << "the sweep ran once already";
}

} // namespace
