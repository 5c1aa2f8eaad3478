/*
 * Checks how a Linux machine is identified, how its distribution is named and where its documents
 * folder lies. The machine id tests write small files and pass their paths in order of preference,
 * and the os-release tests parse text given in place. The documents folder takes no argument: it
 * follows HOME and XDG_CONFIG_HOME, which are set for the whole process.
 */
#include "native/system/documents_dir.h"
#include "native/system/machine_id.h"
#include "native/system/os_release.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    // The file is closed when the function returns, so its content is on disk before a caller
    // passes the path on.
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

TEST(MachineId, DerivedGuidIsStableAndHidesTheRawId)
{
    QTemporaryDir dir;
    const QString first = WriteFile(dir, "a", "3d1219c7c4c5404aaa1f6d2a48adfda4\n");
    const QString other = WriteFile(dir, "b", "00000000000000000000000000000001\n");

    const QString guid = velmo::native::MachineGuidFromFiles({first});
    // The form of a random (version 4) GUID: the third group starts with 4 and the fourth with 8,
    // 9, a or b.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(guid)
                    .hasMatch())
        << guid.toStdString();
    EXPECT_EQ(guid, velmo::native::MachineGuidFromFiles({first}));
    // The dashes go first, so that a raw id merely split into groups would be found as well.
    EXPECT_FALSE(QString(guid).remove('-').contains("3d1219c7"));
    EXPECT_NE(guid, velmo::native::MachineGuidFromFiles({other}));
}

TEST(MachineId, UnusableFilesFallThroughToTheNext)
{
    QTemporaryDir dir;
    const QString good = WriteFile(dir, "good", "3D1219C7C4C5404AAA1F6D2A48ADFDA4");
    const QString cases[] = {
        dir.filePath("missing"),
        WriteFile(dir, "empty", ""),
        WriteFile(dir, "short", "3d1219c7"),
        WriteFile(dir, "nothex", "zz1219c7c4c5404aaa1f6d2a48adfdzz"),
        WriteFile(dir, "zeros", "00000000000000000000000000000000"),
    };
    // The good file alone sets the expected value; each unusable one has to give nothing by itself
    // and leave that value unchanged when it comes first.
    const QString expected = velmo::native::MachineGuidFromFiles({good});
    ASSERT_FALSE(expected.isEmpty());
    for (const QString& unusable : cases) {
        EXPECT_EQ(velmo::native::MachineGuidFromFiles({unusable}), "") << unusable.toStdString();
        EXPECT_EQ(velmo::native::MachineGuidFromFiles({unusable, good}), expected) << unusable.toStdString();
    }
}

TEST(OsRelease, ParsesQuotedAndPlainValues)
{
    const auto release = velmo::native::ParseOsRelease("# comment\n"
                                                       "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                                                       "NAME=\"Debian GNU/Linux\"\n"
                                                       "VERSION_ID='12'\n"
                                                       "ID=debian\n"
                                                       "broken line\n");
    EXPECT_EQ(release.id, "debian");
    EXPECT_EQ(release.versionId, "12");
    EXPECT_EQ(release.prettyName, "Debian GNU/Linux 12 (bookworm)");
    // The id and the version are joined without a space, debian and 12; with neither there, the
    // text falls back to linux.
    EXPECT_EQ(velmo::native::OsVersionText(release), "debian12");
    EXPECT_EQ(velmo::native::OsVersionText(velmo::native::ParseOsRelease("")), "linux");
    EXPECT_EQ(velmo::native::ParseOsRelease("PRETTY_NAME=\"say \\\"hi\\\"\"").prettyName, "say \"hi\"");
    EXPECT_EQ(velmo::native::OsName(), "linux");
}

TEST(DocumentsDir, FollowsHomeAndTheXdgSetting)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(".config").toLocal8Bit());
    EXPECT_EQ(velmo::native::DocumentsDir(), home.path() + "/Documents");

    QDir().mkpath(home.filePath(".config"));
    // Written after the first call in the same process, so the setting has to be read anew on each
    // call.
    WriteFile(home, ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    EXPECT_EQ(velmo::native::DocumentsDir(), home.path() + "/Papers");
}

} // namespace
