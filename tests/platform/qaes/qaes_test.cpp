/*
 * Checks the AES class in CBC mode against published vectors, then its handling of lengths and
 * padding. Inputs go through encode and decode with the key and IV passed on each call, so one
 * object serves many keys. Decoding leaves the padding in place and a separate call takes it off,
 * which is why the round trips chain the two. A wrong length gives an empty result, not an error.
 */
#include "qaesencryption.h"

#include <gtest/gtest.h>

namespace {

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// One vector, with its bytes as hex text. The cipher covers only the blocks of the plain text,
// without the padding block that encode adds.
struct KnownAnswer
{
    const char* name;
    QAESEncryption::Aes level;
    const char* key;
    const char* iv;
    const char* plain;
    const char* cipher;
};

// FIPS-197 appendix C (one block; CBC with a zero IV is the bare cipher on one block) and
// NIST SP 800-38A F.2.1, F.2.3, F.2.5 (CBC, four blocks).
const KnownAnswer kVectors[] = {
    {"FIPS-197 C.1", QAESEncryption::AES_128, "000102030405060708090a0b0c0d0e0f", "00000000000000000000000000000000",
     "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"FIPS-197 C.2", QAESEncryption::AES_192, "000102030405060708090a0b0c0d0e0f1011121314151617",
     "00000000000000000000000000000000", "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"FIPS-197 C.3", QAESEncryption::AES_256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00000000000000000000000000000000", "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    {"SP 800-38A CBC-AES128", QAESEncryption::AES_128, "2b7e151628aed2a6abf7158809cf4f3c",
     "000102030405060708090a0b0c0d0e0f",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b273bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"SP 800-38A CBC-AES192", QAESEncryption::AES_192, "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
     "000102030405060708090a0b0c0d0e0f",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
     "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
    {"SP 800-38A CBC-AES256", QAESEncryption::AES_256, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "000102030405060708090a0b0c0d0e0f",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

} // namespace

TEST(QAESEncryption, KnownAnswers)
{
    for (const KnownAnswer& v : kVectors) {
        const QByteArray key = Hex(v.key), iv = Hex(v.iv), plain = Hex(v.plain), cipher = Hex(v.cipher);
        QAESEncryption aes(v.level, QAESEncryption::CBC, QAESEncryption::PKCS7);

        // Block-aligned input still gets a whole block of padding after the known blocks.
        const QByteArray encoded = aes.encode(plain, key, iv);
        // One block of 16 bytes becomes 32, and the four-block vectors grow from 64 to 80.
        EXPECT_EQ(encoded.size(), plain.size() + 16) << v.name;
        // In CBC a block depends only on those before it, so the padding at the end leaves the
        // known blocks as they are and the front can be compared.
        EXPECT_EQ(encoded.left(cipher.size()).toHex(), cipher.toHex()) << v.name;

        // The published cipher holds no padding, and decode does not look for any, so the plain
        // text comes back whole.
        EXPECT_EQ(aes.decode(cipher, key, iv).toHex(), plain.toHex()) << v.name;
        EXPECT_EQ(aes.removePadding(aes.decode(encoded, key, iv)), plain) << v.name;
        // The static form has to agree with the object's decode.
        EXPECT_EQ(QAESEncryption::Decrypt(v.level, QAESEncryption::CBC, cipher, key, iv).toHex(), plain.toHex()) << v.name;
    }
}

TEST(QAESEncryption, RoundTripsEveryLengthAroundABlock)
{
    const QByteArray key = "0123456789ABCDEF";
    QAESEncryption aes(QAESEncryption::AES_128, QAESEncryption::CBC, QAESEncryption::PKCS7);
    for (int length : {0, 1, 15, 16, 17, 31, 32, 100}) {
        const QByteArray plain(length, 'x');
        // The 16 bytes of the key serve as the IV too, as both have the length AES-128 needs.
        const QByteArray encoded = QAESEncryption::Crypt(QAESEncryption::AES_128, QAESEncryption::CBC, plain, key, key);
        // Whole division plus one block: 15 gives 16, while 16 gives 32 and the empty text gives
        // 16, because at least one byte of padding is always added.
        EXPECT_EQ(encoded.size(), (length / 16 + 1) * 16) << length;
        EXPECT_EQ(aes.removePadding(aes.decode(encoded, key, key)), plain) << length;
    }
}

TEST(QAESEncryption, KeyAndIvLengths)
{
    const QByteArray plain = "13800138000";
    const QByteArray key32 = "0123456789abcdef0123456789abcdef";
    const QByteArray iv = key32.left(16);
    QAESEncryption aes(QAESEncryption::AES_256, QAESEncryption::CBC);

    // Longer keys and IVs: only the leading bytes count, as with the exact lengths.
    const QByteArray exact = aes.encode(plain, key32, iv);
    // Of the 36 bytes of key and the 20 of IV only the first 32 and 16 may count, or the result
    // would differ.
    EXPECT_EQ(aes.encode(plain, key32 + "tail", iv + "tail"), exact);

    // Too short: nothing is read past the end, the result is empty.
    EXPECT_TRUE(aes.encode(plain, key32.left(31), iv).isEmpty());
    // Sixteen bytes would do for AES-128, but the level was fixed when the object was made, and
    // AES-256 needs 32.
    EXPECT_TRUE(aes.decode(exact, key32.left(16), iv).isEmpty());
    EXPECT_TRUE(aes.encode(plain, key32, QByteArray()).isEmpty());
    EXPECT_TRUE(aes.decode(exact, key32, iv.left(15)).isEmpty());
    // Cipher text that is not whole blocks (a truncated Base64 field, say).
    EXPECT_TRUE(aes.decode(exact.left(exact.size() - 1), key32, iv).isEmpty());
}

// The last byte tells how many bytes to take off, and each of those has to hold the same number.
// In the first case 0x0d is 13, and 16 - 13 leaves the three letters. In the seventh the 5 is more
// than the three bytes there are, and in the last the 4 fails on the 3 among the final four.
TEST(QAESEncryption, RemovePaddingRejectsBrokenPadding)
{
    struct Case
    {
        // Built with + and a single character where the end is a zero byte, since a zero inside a
        // plain literal would end the text there.
        QByteArray input;
        QByteArray expected;
    };
    const Case cases[] = {
        {QByteArray("abc") + QByteArray(13, '\x0d'), "abc"},
        {QByteArray(16, '\x10'), ""},
        {QByteArray("abcdefghijklmno") + '\x01', "abcdefghijklmno"},
        {QByteArray(), QByteArray()},
        {QByteArray("abcdefghijklmno") + '\x00', QByteArray()},          // zero is no PKCS#7 length
        {QByteArray(15, 'a') + '\x11', QByteArray()},                    // longer than a block
        {QByteArray("ab") + '\x05', QByteArray()},                       // longer than the text
        {QByteArray(12, 'a') + QByteArray("\x04\x04\x03\x04", 4), QByteArray()}, // inconsistent bytes
    };
    for (const Case& c : cases) {
        // A null and an empty QByteArray compare equal, so a full block of padding, which leaves
        // nothing, and a rejected input look the same here. A caller cannot tell them apart by
        // comparing either.
        EXPECT_EQ(QAESEncryption::RemovePadding(c.input), c.expected) << c.input.toHex().constData();
    }
}
