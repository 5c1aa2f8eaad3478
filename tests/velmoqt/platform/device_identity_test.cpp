/*
 * Checks the free functions that describe the machine, the application and files: device id,
 * server flag, version and clock texts, string conversion and file digests. WriteFile creates the
 * input files in a temporary folder. OneShotXxh128Hex hashes the same bytes in one library call,
 * which gives the file digest an independent value to match.
 */
#include "native/system/machine_id.h"
#include "platform/app_info.h"
#include "platform/device_identity.h"
#include "platform/file_digest.h"
#include "platform/string_conv.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <xxhash.h>

namespace {

QString WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
    return path;
}

QString OneShotXxh128Hex(const QByteArray& content)
{
    // The canonical form has a fixed byte order, so the hex text is the same on every processor.
    // Its 16 bytes give 32 hex digits.
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(content.constData(), static_cast<size_t>(content.size())));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(canonical.digest), 16).toHex());
}

TEST(DeviceIdentity, DeviceIdIsTheMachinesApplicationGuid)
{
    const std::string id = GetMachineDeviceId();
    EXPECT_EQ(id, velmo::native::MachineGuid().toStdString());
    EXPECT_EQ(id, GetMachineDeviceId());
    EXPECT_LE(id.size(), 54u);
}

TEST(DeviceIdentity, CustomServerFlagStartsAtOne)
{
    // Holds only while nothing earlier in the process has set the flag, which is why the test puts
    // it back to 1 at its end.
    EXPECT_EQ(GetCustomServerFlag(), 1);
    SetCustomServerFlag(0);
    EXPECT_EQ(GetCustomServerFlag(), 0);
    SetCustomServerFlag(1);
}

TEST(AppInfo, VersionAndClockTexts)
{
    EXPECT_EQ(GetAppVersion(), "242.8.9");
    EXPECT_EQ(GetDisplayVersion(), "2024.1.4");
    // The day may be padded with a space, as in "Jan  2 2024 13:04:05".
    EXPECT_TRUE(QRegularExpression(R"(^[A-Z][a-z]{2} [ 123]\d \d{4} \d\d:\d\d:\d\d$)").match(GetBuildDateTime()).hasMatch())
        << GetBuildDateTime().toStdString();
    // The clock moves on, so only the form is checked: eight digits for the date, and a time
    // between 000000 and 235959.
    EXPECT_TRUE(QRegularExpression(R"(^20\d{6}$)").match(GetCurrentDateString()).hasMatch());
    EXPECT_TRUE(QRegularExpression(R"(^([01]\d|2[0-3])[0-5]\d[0-5]\d$)").match(GetCurrentTimeString()).hasMatch());
}

TEST(StringConversion, Utf8BothWaysUpToTheFirstNul)
{
    EXPECT_EQ(StdStringToQString(""), "");
    EXPECT_EQ(QStringToStdString(QString()), "");
    EXPECT_EQ(StdStringToQString("\xe4\xbc\x9a\xe8\xaf\x9d"), QString::fromUtf8("会话"));
    EXPECT_EQ(QStringToStdString(QString::fromUtf8("会话")), "\xe4\xbc\x9a\xe8\xaf\x9d");
    // The explicit length of 5 keeps the NUL inside the input. Without it the constructor itself
    // would stop at "ab" and the conversion would have nothing to cut.
    EXPECT_EQ(StdStringToQString(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(QStringToStdString(QString::fromUtf8("ab\0cd", 5)), "ab");
}

TEST(FileDigest, Xxh128OfFileContent)
{
    QTemporaryDir dir;
    // A missing file gives an empty text while an empty file has a real digest, so a caller can
    // tell them apart.
    EXPECT_EQ(GetFileXxh128Hex(dir.filePath("missing")), "");
    // The XXH3 128-bit digest of no bytes.
    EXPECT_EQ(GetFileXxh128Hex(WriteFile(dir.filePath("empty"), "")), "99aa06d3014798d86001c324468d497f");

    QByteArray large(200000, '\0');
    for (int i = 0; i < large.size(); ++i) {
        // The cast keeps the low byte, so the content varies: i = 8 gives 255 and i = 9 gives 286
        // - 256 = 30.
        large[i] = static_cast<char>(i * 31 + 7);
    }
    const QString path = WriteFile(dir.filePath(QString::fromUtf8("图片 1.png")), large);
    const QString digest = GetFileXxh128Hex(path);
    EXPECT_EQ(digest, OneShotXxh128Hex(large));
    EXPECT_EQ(digest.size(), 32);
}

TEST(FileDigest, Utf8FOpen)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir.filePath(QString::fromUtf8("文件.txt")), "x");
    // The temporary byte array lives until the end of the full expression, so the pointer stays
    // valid during the call.
    FILE* file = Utf8FOpen(path.toUtf8().constData(), "rb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(Utf8FOpen(nullptr, "rb"), nullptr);
    EXPECT_EQ(Utf8FOpen(path.toUtf8().constData(), nullptr), nullptr);
    EXPECT_EQ(Utf8FOpen(dir.filePath("missing").toUtf8().constData(), "rb"), nullptr);
}

} // namespace
