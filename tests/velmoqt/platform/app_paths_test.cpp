/*
 * Checks where the client keeps its files, which folders it creates and with what permissions.
 * Each test works in a temporary documents folder, asks the path functions for their answers and
 * compares them with literal paths and with what is then on disk. The user key and the REST
 * address resolver are shared by the whole process: tests set them through global functions, later
 * calls read them, and the fixture clears them again.
 */
#include "platform/app_paths.h"
#include "qstring_printer.h"
#include "temp_documents.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

class AppPathsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Both settings outlive the fixture. Left in place, they would give the next test a user,
        // or a resolver where it expects none.
        SetCurrentUserKey({}, 0, {});
        SetRestUrlResolver(nullptr);
    }

    velmo::test::TempDocuments m_docs;
};

TEST_F(AppPathsTest, FoldersLieBelowTheDocumentsFolderAndAreCreatedWhereNeeded)
{
    const QString app = m_docs.AppData();
    EXPECT_EQ(GetDocumentsDir(), m_docs.Documents());
    // The documents folder itself did not exist yet.
    EXPECT_EQ(GetAppDataDir(), app);
    EXPECT_TRUE(QFileInfo(app).isDir());
    EXPECT_EQ(GetLogDir(), app + "log/");
    EXPECT_EQ(GetLogFilePath(), app + "log/Client.log");
    EXPECT_TRUE(QFileInfo(app + "log").isDir());
    // The trailing slash differs between folders: "log/" and "upgrade/" have one, "qrcodeTmp" and
    // "crashrpt" do not. Callers that append a file name depend on this.
    EXPECT_EQ(GetQrcodeTmpDir(), app + "qrcodeTmp");
    EXPECT_TRUE(QFileInfo(app + "qrcodeTmp").isDir());
    EXPECT_EQ(GetCrashDumpDir(), app + "crashrpt");
    EXPECT_EQ(GetServerSettingIniPath(), app + "serverSetting.ini");
    EXPECT_EQ(GetUpgradeDir(), app + "upgrade/");
    // Asking for these two only names them, while the log and QR code folders are created by the
    // call. Whoever writes here first has to make the folder.
    EXPECT_FALSE(QFileInfo::exists(app + "crashrpt"));
    EXPECT_FALSE(QFileInfo::exists(app + "upgrade"));
    EXPECT_EQ(GetCloudDnsStorePath(), "velmoqt/cloud.dns.store");
    EXPECT_EQ(GetTmpDnsStorePath(), "velmoqt/tmp.dns.store");
}

TEST_F(AppPathsTest, LogFolderIsMadeAgainAfterItWasDeleted)
{
    const QString logDir = GetLogDir();
    // The folder was already made once by GetLogDir, so the next call must look at the disk again
    // and not rely on having created it before.
    ASSERT_TRUE(QDir(logDir).removeRecursively());
    EXPECT_EQ(GetLogFilePath(), logDir + "Client.log");
    EXPECT_TRUE(QFileInfo(logDir).isDir());
}

TEST_F(AppPathsTest, ClientFoldersAreForTheOwnerOnlyWhateverTheUmask)
{
    // Qt reports the owner's bits twice, as owner and as current user, when the process owns the
    // file, so both sets are needed for an exact match.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                           QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    // With a mask of 0 nothing is withheld from new folders, so the private modes must come from
    // the functions themselves. The mask belongs to the whole process and is put back before the
    // checks.
    const mode_t oldMask = ::umask(0);
    const QString app = GetAppDataDir();
    const QString log = GetLogDir();
    const QString qrcode = GetQrcodeTmpDir();
    // An existing folder is tightened; a new tree below it is made private level by level.
    ASSERT_TRUE(QFile::setPermissions(log, ownerOnly | QFileDevice::ReadOther | QFileDevice::ExeOther));
    // The folder now has mode 0705 and must return to 0700.
    EXPECT_TRUE(MakePrivateDir(log));
    EXPECT_TRUE(MakePrivateDir(app + "user/db/deep"));
    ::umask(0277); // even a mask that takes the owner's own bits
    // Under this mask a plain mkdir gives 0777 without 0277, that is 0500. An ordinary user could
    // not create "side" in such a "common", so each new level must get its mode before the next is
    // made.
    EXPECT_TRUE(MakePrivateDir(app + "user/common/side"));
    ::umask(oldMask);

    for (const QString& dir : {app, log, qrcode, app + "user", app + "user/db", app + "user/db/deep",
                               app + "user/common", app + "user/common/side"}) {
        EXPECT_EQ(QFileInfo(dir).permissions(), ownerOnly) << dir.toStdString();
    }
    // The documents folder is the user's own and keeps its mode.
    EXPECT_NE(QFileInfo(m_docs.Documents()).permissions(), ownerOnly);
    EXPECT_FALSE(MakePrivateDir(QString()));
    QFile file(app + "file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(MakePrivateDir(app + "file"));
    // Files get 0600, without the execute bit that folders need. The file must already exist: a
    // missing one is refused, not created.
    EXPECT_TRUE(MakePrivateFile(app + "file"));
    EXPECT_EQ(QFileInfo(app + "file").permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_FALSE(MakePrivateFile(app + "missing"));
}

TEST_F(AppPathsTest, XdgDocumentsSettingIsHonoured)
{
    // Opening a file for writing does not create its parent folders, so .config has to exist
    // first.
    QDir().mkpath(m_docs.Root() + "/.config");
    QFile dirs(m_docs.Root() + "/.config/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    dirs.close();
    EXPECT_EQ(GetAppDataDir(), m_docs.Root() + "/Dokumente/velmoqt/");
}

TEST_F(AppPathsTest, PerUserPathsNeedACompleteKey)
{
    const QString app = m_docs.AppData();
    // The key joins the three parts with "-" and is empty when a text part is empty or the gid is
    // 0. A negative gid counts as set, hence the double dash in "60001--3-bob". Slashes and
    // backslashes are percent-encoded, and "%" itself becomes "%25", so an encoded name cannot be
    // confused with a literal one.
    const struct {
        QString buin;
        qint64 gid;
        QString account;
        QString key;
    } cases[] = {
        {"60001", 5000000001, "alice", "60001-5000000001-alice"},
        {"60001", 0, "alice", ""},
        {"", 7, "alice", ""},
        {"60001", 7, "", ""},
        {"60001", -3, "bob", "60001--3-bob"},
        // Outside text never leaves the data folder.
        {"60001", 7, "../../etc", "60001-7-..%2F..%2Fetc"},
        {"6/0", 7, "a\\b%", "6%2F0-7-a%5Cb%25"},
    };
    for (const auto& c : cases) {
        SetCurrentUserKey(c.buin, c.gid, c.account);
        EXPECT_EQ(GetCurrentUserKey(), c.key) << c.account.toStdString();
        // Without a key every per-user path is empty and does not fall back to a shared folder, so
        // callers must check for that.
        if (c.key.isEmpty()) {
            EXPECT_EQ(GetUserDataDir(), "");
            EXPECT_EQ(GetCurrentUserCloudDnsStorePath(), "");
            EXPECT_EQ(GetUserCloudDnsStorePath(c.buin, c.gid, c.account), "");
            EXPECT_EQ(GetUserAvatarDir(c.buin, c.gid, c.account), "");
            EXPECT_EQ(GetUserDnsStorePath(c.buin, c.gid, c.account), "");
            continue;
        }
        EXPECT_EQ(GetUserDataDir(), app + c.key);
        EXPECT_EQ(GetCurrentUserCloudDnsStorePath(), "velmoqt/" + c.key + "/cloud.dns.store");
        EXPECT_EQ(GetUserCloudDnsStorePath(c.buin, c.gid, c.account), "velmoqt/" + c.key + "/cloud.dns.store");
        EXPECT_EQ(GetUserAvatarDir(c.buin, c.gid, c.account), app + c.key + "/avatar/");
        EXPECT_TRUE(GetUserDnsStorePath(c.buin, c.gid, c.account).startsWith(app + c.key + "/"));
        EXPECT_TRUE(GetUserDnsStorePath(c.buin, c.gid, c.account).endsWith(".dns.store"));
        // The file lies directly in the user's folder, even for "6/0", whose slash would otherwise
        // add a level to the file name.
        EXPECT_EQ(QFileInfo(GetUserDnsStorePath(c.buin, c.gid, c.account)).absolutePath(),
                  QDir(app + c.key).absolutePath());
    }
    // The current user is still the last one of the table, so this shows that the arguments decide
    // the path, not the current key.
    EXPECT_EQ(GetUserDnsStorePath("60001", 7, "bob"), app + "60001-7-bob/60001.dns.store");
}

TEST_F(AppPathsTest, CrashUploadUrlComesFromTheInstalledResolver)
{
    EXPECT_EQ(GetCrashUploadUrl(), "");

    std::string asked;
    SetRestUrlResolver([&](const std::string& path) {
        asked = path;
        return QStringLiteral("https://im.example.com") + QString::fromStdString(path);
    });
    EXPECT_EQ(GetCrashUploadUrl(), "https://im.example.com/v3/api/zrview/crash/upload");
    EXPECT_EQ(asked, "/v3/api/zrview/crash/upload");

    // Replaces the first resolver. An empty answer is passed on as it is, which looks the same to
    // the caller as having no resolver.
    SetRestUrlResolver([](const std::string&) { return QString(); });
    EXPECT_EQ(GetCrashUploadUrl(), "");
}

} // namespace
