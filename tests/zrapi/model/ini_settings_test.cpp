/*
 * Checks IniSettings and QSettings against each other on the same INI file in a temporary folder.
 * One test sends awkward strings through both in both directions; the other checks that a write
 * leaves foreign groups and keys in place. Each IniSettings is a temporary built from the path for
 * one call, so a value can pass from one call to the next only through the file.
 */
#include "model/ini_settings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

using zr::IniSettings;

// Values whose escapes matter to QSettings: separators that need quotes, "@" that would start a
// variant, non-ASCII text (written as \x code units), a code point outside the BMP, escapes
// followed by hex digits, control characters and outer blanks.
const char* const kValues[] = {
    "/home/alice/files",
    "C:\\Users\\alice",
    "a;b,c=d",
    "@ByteArray(x)",
    "下载 folder",
    "emoji \xF0\x9F\x98\x80 face",
    "é1a",
    "tab\tline\nend",
    "  padded  ",
    "quote \" inside",
    "",
};

class IniSettingsTest : public ::testing::Test {
protected:
    // The folder "sub" does not exist at first, so in the first test SetValue has to create it
    // along with the file.
    std::string Path() const { return m_dir.filePath("sub/settings.ini").toStdString(); }
    QTemporaryDir m_dir;
};

TEST_F(IniSettingsTest, QtReadsWhatItWritesAndItReadsWhatQtWrites)
{
    for (const char* value : kValues) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(IniSettings(Path()).SetValue("path", "fileSaveAsDir", value));
        {
            // The block matters: QSettings writes pending changes at the latest in its destructor,
            // so the file holds "other" before IniSettings reads it.
            QSettings qt(QString::fromStdString(Path()), QSettings::IniFormat);
            EXPECT_EQ(qt.value("path/fileSaveAsDir").toString().toStdString(), value);
            qt.setValue("path/other", QString::fromUtf8(value));
        }
        std::string read;
        ASSERT_TRUE(IniSettings(Path()).Value("path", "other", read));
        EXPECT_EQ(read, value);
        ASSERT_TRUE(IniSettings(Path()).Value("path", "fileSaveAsDir", read));
        EXPECT_EQ(read, value);
    }
}

TEST_F(IniSettingsTest, KeepsTheFilesOtherGroupsAndKeys)
{
    {
        QSettings qt(QString::fromStdString(Path()), QSettings::IniFormat);
        // QSettings writes a group really named General as [%General], since [General] holds its
        // keys without a group.
        qt.setValue("General/size", 3);
        qt.setValue("path/recent", "r");
        qt.setValue("window/geometry", "10,20");
    }
    ASSERT_TRUE(IniSettings(Path()).SetValue("path", "fileSaveAsDir", "/data"));
    ASSERT_TRUE(IniSettings(Path()).SetValue("other", "key", "v"));
    QSettings qt(QString::fromStdString(Path()), QSettings::IniFormat);
    EXPECT_EQ(qt.value("General/size").toInt(), 3);
    EXPECT_EQ(qt.value("path/recent").toString(), "r");
    EXPECT_EQ(qt.value("path/fileSaveAsDir").toString(), "/data");
    EXPECT_EQ(qt.value("window/geometry").toString(), "10,20");
    EXPECT_EQ(qt.value("other/key").toString(), "v");
    // The preset text shows that a failed lookup, for an absent key or an absent file, leaves the
    // output as it was.
    std::string missing = "unchanged";
    EXPECT_FALSE(IniSettings(Path()).Value("path", "absent", missing));
    EXPECT_FALSE(IniSettings(m_dir.filePath("none.ini").toStdString()).Value("path", "fileSaveAsDir", missing));
    EXPECT_EQ(missing, "unchanged");
}

} // namespace
