/*
 * Checks the small helpers the client shares: values kept in an ini file, the lookup of helper
 * programs, random ids, and the request to the desktop's file manager. The ini tests go through
 * the getters and setters and also read and write the file directly, so the stored format is
 * pinned down too. The helper folder and the session bus registration are process-wide, so the
 * tests that change them put them back. The file manager is played by an object registered on the
 * real session bus, and that test is skipped where there is no bus.
 */
#include "ui/shared/application_helpers.h"

#include "shell_test_env.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class LastFolderIni : public ::testing::Test {
protected:
    void SetUp() override
    {
        velmo::shell_test::Documents();
        // Each test starts without the file, so values written by an earlier test cannot pass for
        // defaults.
        QFile::remove(getLastOpenFolderIniPath());
    }
};

TEST_F(LastFolderIni, LivesInTheAppDataFolderAndReadsDefaultsWhenEmpty)
{
    EXPECT_EQ(getLastOpenFolderIniPath(), velmo::shell_test::Documents().AppData() + "last_openfolder.ini");
    EXPECT_EQ(getLastOpenPath(), QString());
    EXPECT_EQ(getDefaultSavePath(), QString());
    EXPECT_FALSE(getDefaultAvatar());
    EXPECT_EQ(getMainWndRect(), QRect());
}

TEST_F(LastFolderIni, EachValueRoundTripsUnderTheDefaultGroup)
{
    setLastOpenPath("/home/u/图片");
    setDefaultSavePath("/home/u/Downloads");
    setDefaultAvatar(true);
    setMainWndRect(QRect(10, 20, 900, 600));
    EXPECT_EQ(getLastOpenPath(), "/home/u/图片");
    EXPECT_EQ(getDefaultSavePath(), "/home/u/Downloads");
    EXPECT_TRUE(getDefaultAvatar());
    EXPECT_EQ(getMainWndRect(), QRect(10, 20, 900, 600));

    // Other programs may read this file, so the group name and the 1 for true are checked in the
    // raw text and not only through the getter.
    QFile file(getLastOpenFolderIniPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("[default]\n")) << text.constData();
    EXPECT_TRUE(text.contains("\nDefaultAvatar=1\n")) << text.constData();
    file.close();

    setDefaultAvatar(false);
    EXPECT_FALSE(getDefaultAvatar());
    // Another process (or an older client) may have written any number.
    QFile::remove(getLastOpenFolderIniPath());
    // The QFile object only holds the path, so it can create the file anew after the removal. The
    // 2 written here must read as true, just like 1.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[default]\nDefaultAvatar=2\n");
    file.close();
    EXPECT_TRUE(getDefaultAvatar());
}

TEST(HelperPrograms, LieInTheConfiguredFolderOrBesideTheClient)
{
    // An empty folder selects the fallback beside the running program. The same call at the end
    // restores it for later tests.
    setHelperProgramDir({});
    EXPECT_EQ(getProcessPath("7z"), QCoreApplication::applicationDirPath() + "/7z");
    setHelperProgramDir("/opt/velmo helpers");
    EXPECT_EQ(getProcessPath("velmo-remote-assistance"), "/opt/velmo helpers/velmo-remote-assistance");
    setHelperProgramDir({});
}

TEST(RandomId, UsesTheAlphabetTheLengthAskedAndDoesNotRepeat)
{
    const QString alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int length : {0, 1, 16, 64}) {
        EXPECT_EQ(makeRandomId(length).size(), length);
    }
    QSet<QString> seen;
    QSet<QChar> used;
    // Many in the same second: no two names of pasted pictures may meet.
    for (int i = 0; i < 2000; ++i) {
        const QString id = makeRandomId(16);
        for (QChar c : id) {
            ASSERT_TRUE(alphabet.contains(c)) << id.toStdString();
            used.insert(c);
        }
        seen.insert(id);
    }
    // 2000 ids of 16 characters give 32000 draws from 36 symbols, nearly 900 for each, so a symbol
    // that never appears points to a faulty generator and not to chance.
    EXPECT_EQ(seen.size(), 2000);
    EXPECT_EQ(used.size(), alphabet.size());
}

// The desktop's file manager as the session bus offers it.
class FakeFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public slots:
    // Passes the D-Bus call on as a signal, which a QSignalSpy can record and wait for.
    void ShowItems(const QStringList& uris, const QString& startupId) { emit shown(uris, startupId); }

signals:
    void shown(QStringList uris, QString startupId);
};

TEST(OpenFolderAndSelect, AsksTheFileManagerToShowTheFile)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        GTEST_SKIP() << "no session bus";
    }
    FakeFileManager manager;
    // The object is registered before the name, so whoever sees the service finds the object
    // behind it.
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService("org.freedesktop.FileManager1"));
    QSignalSpy shown(&manager, &FakeFileManager::shown);

    openFolderAndSelect("/tmp/a folder/report #1.pdf");
    // A service of this very process is called at once; the real one answers later.
    ASSERT_TRUE(!shown.isEmpty() || shown.wait(5000));
    // The space must become %20 and the # must become %23; a bare # would start a URL fragment and
    // cut the file name short.
    EXPECT_EQ(shown[0][0].toStringList(), QStringList{"file:///tmp/a%20folder/report%20%231.pdf"});

    // The bus connection outlives this test while the manager is a local, so both registrations
    // are withdrawn.
    bus.unregisterService("org.freedesktop.FileManager1");
    bus.unregisterObject("/org/freedesktop/FileManager1");
}

} // namespace

#include "application_helpers_test.moc"
