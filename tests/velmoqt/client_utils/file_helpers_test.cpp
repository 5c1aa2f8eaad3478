/*
 * Runs the file helpers on real files in temporary folders and compares path parts, content keys,
 * icons, Office types and disk checks with fixed expectations. The small ini values are tested
 * through an application context that supplies the user's folders. That context is shared by the
 * whole process, so the fixture for those tests clears it after each one. Tables drive the icon
 * and Office checks, and the case's name or path is printed on failure.
 */
#include "app_context.h"
#include "data_folder_ini.h"
#include "file_helpers.h"
#include "office_file_types.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "test_helpers.h"

#include <gtest/gtest.h>

using namespace ClientUtils;

namespace {

TEST(FileHelpers, PathParts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.tar.gz"));
    WriteBytes(path, "12345");
    EXPECT_TRUE(IsFileExist(path));
    // A folder counts as existing too, so a true result does not promise a file that can be
    // opened.
    EXPECT_TRUE(IsFileExist(dir.path()));
    EXPECT_FALSE(IsFileExist(dir.filePath(QStringLiteral("missing"))));
    // The suffix is what follows the last dot, with its case kept, so "archive.tar.gz" gives "gz"
    // and "Photo.JPG" gives "JPG".
    EXPECT_EQ(GetFileSuffix(path), QStringLiteral("gz"));
    EXPECT_EQ(GetFileSuffix(QStringLiteral("/x/Photo.JPG")), QStringLiteral("JPG"));
    EXPECT_EQ(GetFileSuffix(QStringLiteral("/x/readme")), QString());
    EXPECT_EQ(GetFileName(path), QStringLiteral("archive.tar.gz"));
    EXPECT_EQ(GetFileDirPath(path), QDir(dir.path()).absolutePath());
    EXPECT_EQ(GetFileSize(path), 5);
    // A missing file reports 0, the same as an empty one; the size alone cannot tell them apart.
    EXPECT_EQ(GetFileSize(dir.filePath(QStringLiteral("missing"))), 0);
}

TEST(FileHelpers, MakeDirCreatesOnlyTheLastLevel)
{
    QTemporaryDir dir;
    const QString one = dir.filePath(QStringLiteral("one"));
    MakeDirIfMissing(one);
    EXPECT_TRUE(QFileInfo(one).isDir());
    MakeDirIfMissing(one); // already there
    const QString deep = dir.filePath(QStringLiteral("missing/two"));
    // The parent "missing" does not exist, so no folder is made. Callers that need a deeper path
    // have to create it level by level.
    MakeDirIfMissing(deep);
    EXPECT_FALSE(QFileInfo::exists(deep));
}

TEST(FileHelpers, ContentKey)
{
    QTemporaryDir dir;
    // The key is the MD5 in hex, a hyphen and the size. A missing file has no digest and gives
    // "-0", while an empty file has the digest of zero bytes, so the two keys differ.
    EXPECT_EQ(GetFileMd5SizeKey(dir.filePath(QStringLiteral("missing"))), QStringLiteral("-0"));
    const QString empty = dir.filePath(QStringLiteral("empty"));
    WriteBytes(empty, QByteArray());
    EXPECT_EQ(GetFileMd5SizeKey(empty), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e-0"));
    const QString abc = dir.filePath(QStringLiteral("abc"));
    WriteBytes(abc, "abc");
    EXPECT_EQ(GetFileMd5SizeKey(abc), QStringLiteral("900150983cd24fb0d6963f7d28e17f72-3"));
    // Larger than one read block.
    QByteArray big(200000, '\0');
    // Since 7 is odd, the pattern passes through all 256 byte values, zero included, before it
    // repeats. Stopping at a zero byte or after the first block would change the digest.
    for (int i = 0; i < big.size(); ++i) {
        big[i] = char(i * 7);
    }
    const QString large = dir.filePath(QStringLiteral("large"));
    WriteBytes(large, big);
    EXPECT_EQ(GetFileMd5SizeKey(large),
              QString::fromLatin1(QCryptographicHash::hash(big, QCryptographicHash::Md5).toHex()) + "-200000");
}

TEST(FileHelpers, FileTypeIcons)
{
    QTemporaryDir dir;
    const QString folderNamedZip = dir.filePath(QStringLiteral("bundle.zip"));
    // A real folder with a file-like name: it must get 400_043_40.png, an icon no other row
    // expects, so being a folder has to win over the suffix.
    ASSERT_TRUE(QDir().mkdir(folderNamedZip));
    const std::vector<std::pair<QString, const char*>> cases = {
        {QStringLiteral("/x/a.tar.gz"), "400_027_40.png"}, {QStringLiteral("/x/PHOTO.JPG"), "400_035_40.png"},
        {QStringLiteral("/x/a.jpe"), "400_037_40.png"},    {QStringLiteral("/x/readme"), "400_037_40.png"},
        {QStringLiteral("/x/a.DocX"), "400_022_40.png"},   {QStringLiteral("/x/a.xlsx"), "400_024_40.png"},
        {QStringLiteral("/x/a.pdf"), "400_025_40.png"},    {QStringLiteral("/x/a.txt"), "400_026_40.png"},
        {QStringLiteral("/x/a.msi"), "400_032_40.png"},    {QStringLiteral("/x/a.dmg"), "400_033_40.png"},
        {QStringLiteral("/x/a.apk"), "400_031_40.png"},    {QStringLiteral("/x/a.pptx"), "400_023_40.png"},
        {QStringLiteral("/x/a.mkv"), "400_029_40.png"},    {QStringLiteral("/x/a.ogg"), "400_030_40.png"},
        {folderNamedZip, "400_043_40.png"},
    };
    for (const auto& [path, icon] : cases) {
        EXPECT_EQ(GetFileTypeIcon(path), QStringLiteral(":/im_wnd/") + QLatin1String(icon)) << path.toStdString();
    }
}

TEST(OfficeFileTypes, BySuffix)
{
    struct Case {
        const char* name;
        bool word;
        bool excel;
        bool powerPoint;
    };
    // Only the last suffix decides: "deck.ppt.bak" is no presentation, and "doc" and "file." have
    // no suffix at all. Each name is put to all three checks, so a type must also be refused by
    // the other two.
    const std::vector<Case> cases = {
        {"REPORT.DOCX", true, false, false}, {"archive.tar.xls", false, true, false},
        {"deck.ppt.bak", false, false, false}, {"page.html", true, false, false},
        {"data.xml", true, false, false},    {"notes.txt", false, false, false},
        {"table.csv", false, true, false},   {"slides.odp", false, false, true},
        {"doc", false, false, false},        {"file.", false, false, false},
    };
    for (const auto& c : cases) {
        const QFileInfo info(QString::fromLatin1(c.name));
        EXPECT_EQ(IsWordFile(info), c.word) << c.name;
        EXPECT_EQ(IsExcelFile(info), c.excel) << c.name;
        EXPECT_EQ(IsPowerPointFile(info), c.powerPoint) << c.name;
    }
}

// Plays the signed-in user by building folder paths under a given root. It creates nothing on
// disk.
class FolderContext final : public IAppContext {
public:
    explicit FolderContext(QString root) : m_root(std::move(root)) {}
    QString GetDbDir() const override { return m_root + QStringLiteral("/db"); }
    QString GetImageDir() const override { return m_root + QStringLiteral("/image"); }

private:
    QString m_root;
};

class DataFolderIni : public ::testing::Test {
protected:
    // Without this, a later test would still see a context whose temporary folder is gone, and the
    // test without a user would have one.
    void TearDown() override { SetAppContext(nullptr); }
    QTemporaryDir m_dir;
};

TEST_F(DataFolderIni, RoundTripsInTheUsersTmpFolder)
{
    SetAppContext(std::make_shared<FolderContext>(m_dir.path()));
    EXPECT_EQ(ReadFileIdIni(), QString());
    EXPECT_EQ(ReadFileVersionIni(), QString());
    // The test itself makes neither "db" nor "db/tmp", so both levels have to be created on the
    // way to the first write.
    WriteFileIdIni(QStringLiteral("f-123"));
    WriteFileVersionIni(QStringLiteral("42"));
    EXPECT_EQ(ReadFileIdIni(), QStringLiteral("f-123"));
    EXPECT_EQ(ReadFileVersionIni(), QStringLiteral("42"));
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("db/tmp/fileid.ini"))));
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("db/tmp/fileversion.ini"))));
    WriteFileVersionIni(QStringLiteral("43"));
    EXPECT_EQ(ReadFileVersionIni(), QStringLiteral("43"));
    // Private whatever the umask, like the rest of the user's folder.
    const auto ownerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    // A folder also needs the execute bit, or its owner could not enter it. Qt reports the current
    // user's rights next to the owner's, so both sets are listed.
    const auto ownerDir = ownerFile | QFileDevice::ExeOwner | QFileDevice::ExeUser;
    // Compared for equality, so a single group or other bit fails the test. In Unix terms the
    // folder is 0700 and the files are 0600.
    EXPECT_EQ(QFileInfo(m_dir.filePath(QStringLiteral("db/tmp"))).permissions(), ownerDir);
    for (const char* name : {"db/tmp/fileid.ini", "db/tmp/fileversion.ini"}) {
        EXPECT_EQ(QFileInfo(m_dir.filePath(QLatin1String(name))).permissions(), ownerFile) << name;
    }
}

TEST_F(DataFolderIni, NothingWithoutASignedInUser)
{
    WriteFileIdIni(QStringLiteral("f-1"));
    // A path built from the empty folder would be "/tmp/fileid.ini", and the read would find it.
    EXPECT_EQ(ReadFileIdIni(), QString());
}

TEST(DiskChecks, SpaceAndReadability)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.bin"));
    WriteBytes(file, "x");
    // True means that the disk has room for the given number of bytes, whatever the name suggests;
    // callers must not read it as "read-only".
    EXPECT_TRUE(IsRootStorageReadOnly(file, 1));
    // None of these folders exist yet, so the answer has to come from the disk that would hold
    // them.
    EXPECT_TRUE(IsRootStorageReadOnly(dir.filePath(QStringLiteral("not/yet/there.bin")), 1024));
    // The cast comes before the shift because shifting a 32-bit int by 62 is undefined.
    EXPECT_FALSE(IsRootStorageReadOnly(file, qint64(1) << 62)); // more than any disk holds
    EXPECT_TRUE(IsFileReadable(file));
    EXPECT_FALSE(IsFileReadable(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(IsFileReadable(dir.path()));
}

} // namespace
