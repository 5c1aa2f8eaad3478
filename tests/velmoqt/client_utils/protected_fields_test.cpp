/*
 * Checks the process-wide values behind protected data: the database password, the key for
 * encrypted server fields and the enterprise list. ServerForm builds fields as the server sends
 * them, and DecryptServerField must bring back the clear text, or empty text for broken input. The
 * tests change these shared values through setters or an ini file, so the fixture puts the
 * defaults back after each one.
 */
#include "protected_fields.h"
#include "qaesencryption.h"

#include <QTemporaryDir>

#include "test_helpers.h"

#include <gtest/gtest.h>

using namespace ClientUtils;

namespace {

// Sixteen bytes, the key length of AES-128. It must equal the key in force at start, since
// BuiltInDefaults decrypts without setting one.
const QByteArray kBuiltInKey("PQRN27MDZEAF4LUC");

// The server's form: Base64 of AES-128-CBC (key = IV), its last four characters in front.
QString ServerForm(const QString& clear, const QByteArray& key)
{
    const QString base64 = QString::fromLatin1(
        QAESEncryption::Crypt(QAESEncryption::AES_128, QAESEncryption::CBC, clear.toUtf8(), key, key).toBase64());
    // With the text ABCDEFGH the result is EFGHABCD.
    return base64.right(4) + base64.left(base64.size() - 4);
}

class ProtectedFields : public ::testing::Test {
protected:
    // Without this, a password or key loaded by one test would still be in force in the next.
    void TearDown() override
    {
        SetDbPassword(QStringLiteral("fake_velmo_dbsecret"));
        SetServerFieldKey(kBuiltInKey);
        SetRcaEntList({});
    }
};

TEST_F(ProtectedFields, BuiltInDefaults)
{
    EXPECT_EQ(GetDbPassword(), QStringLiteral("fake_velmo_dbsecret"));
    // The last text fills one AES block exactly, the edge case for padding, and the Chinese one
    // takes more bytes than it has characters.
    for (const QString& clear : {QStringLiteral("13800001234"), QStringLiteral("zhang.san@example.com"),
                                 QStringLiteral("张三"), QStringLiteral("exactly16bytes!!")}) {
        EXPECT_EQ(DecryptServerField(ServerForm(clear, kBuiltInKey)), clear) << clear.toStdString();
    }
    EXPECT_EQ(DecryptServerField(ServerForm(QString(), kBuiltInKey)), QString());
}

TEST_F(ProtectedFields, BrokenFieldsGiveEmptyText)
{
    // Four characters or fewer are not moved, and are no cipher text.
    EXPECT_EQ(DecryptServerField(QStringLiteral("abcd")), QString());
    EXPECT_EQ(DecryptServerField(QString()), QString());
    EXPECT_EQ(DecryptServerField(QStringLiteral("not base64 at all!")), QString());
    // Not moved back: the blocks are out of place and the padding breaks.
    const QString moved = ServerForm(QStringLiteral("13800001234"), kBuiltInKey);
    // The argument is plain Base64 again, so the function's own move of the first four characters
    // to the end puts it out of order.
    EXPECT_NE(DecryptServerField(moved.mid(4) + moved.left(4)), QStringLiteral("13800001234"));
}

TEST_F(ProtectedFields, SettingsReplaceTheBuiltInValues)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("security.ini"));
    WriteBytes(ini, "[security]\ndbPassword=other_secret\nserverFieldKey=ABCDEFGHIJKLMNOP\n");
    LoadSecuritySettings(ini);
    EXPECT_EQ(GetDbPassword(), QStringLiteral("other_secret"));
    const QByteArray otherKey("ABCDEFGHIJKLMNOP");
    EXPECT_EQ(DecryptServerField(ServerForm(QStringLiteral("13800001234"), otherKey)), QStringLiteral("13800001234"));

    SetServerFieldKey("short"); // refused: the key stays
    // Still decrypts with the key from the ini file, which shows that the refused key neither
    // replaced it nor brought back the built-in one.
    EXPECT_EQ(DecryptServerField(ServerForm(QStringLiteral("x"), otherKey)), QStringLiteral("x"));

    // Keys absent from the file leave the values as they are.
    WriteBytes(ini, "[security]\n");
    LoadSecuritySettings(ini);
    EXPECT_EQ(GetDbPassword(), QStringLiteral("other_secret"));
}

TEST_F(ProtectedFields, RcaEnterpriseList)
{
    EXPECT_FALSE(HasEntList());
    EXPECT_EQ(GetEntNameByBuin(7), QString());
    // The number 7 occurs twice with different names, and the lookup returns the first entry in
    // list order.
    SetRcaEntList({{7, 2, QStringLiteral("First"), true}, {8, 1, QStringLiteral("Other"), false},
                   {7, 3, QStringLiteral("Second"), true}});
    EXPECT_TRUE(HasEntList());
    EXPECT_EQ(GetEntNameByBuin(7), QStringLiteral("First"));
    EXPECT_EQ(GetEntNameByBuin(8), QStringLiteral("Other"));
    EXPECT_EQ(GetEntNameByBuin(9), QString());
    SetRcaEntList({});
    EXPECT_FALSE(HasEntList());
}

} // namespace
