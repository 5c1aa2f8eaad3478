/*
 * Checks the text comparison, Base64, hex, digest and AES helpers and the enterprise list walker
 * against fixed vectors and against the openssl command line tool. The tool serves as a second
 * implementation: what one side seals the other must open, so an error shared by our encrypt and
 * decrypt still shows. Many refusal cases preset the output to a marker and then look for it
 * again, because a helper that fails must leave the caller's value alone. The cases that call
 * RunOpenssl need an openssl program on the search path.
 */
#include "core/crypto_util.h"
#include "core/enterprise_list.h"
#include "core/string_util.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Takes integers because a string literal turned into a std::string would end at its first zero
// byte; Bytes({0, 0xff, 0}) gives three characters.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (const int v : values) {
        out += static_cast<char>(v);
    }
    return out;
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    return zr::HexEncode(bytes);
}

// Runs the openssl command line tool on input; the second value is false when it failed.
std::pair<std::string, bool> RunOpenssl(const QStringList& args, const std::string& input)
{
    // The input is queued first and the write channel closed after it, which gives the tool its
    // end of input. Without the close, a tool that reads standard input would wait for more until
    // the 30 second limit ran out.
    QProcess process;
    process.start(QStringLiteral("openssl"), args);
    process.write(input.data(), static_cast<qint64>(input.size()));
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(30000);
    const QByteArray out = process.readAllStandardOutput();
    // An exit code means something only after a normal exit, so a crashed or timed-out tool is
    // ruled out as well. The output keeps its zero bytes, which ciphertext may contain.
    return {out.toStdString(), finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0};
}

std::string KeyOfSize(std::size_t size)
{
    std::string key;
    for (std::size_t i = 0; i < size; ++i) {
        // Every byte lies between 0x30 and 0x6f, and the step of 7 shares no factor with 64, so no
        // byte repeats in a key of up to 64 bytes: i = 1 gives 0x37, i = 9 gives 0x6f and i = 10
        // wraps to 0x36.
        key += static_cast<char>(0x30 + (i * 7) % 64);
    }
    return key;
}

QString HexArg(const std::string& bytes)
{
    return QString::fromStdString(zr::HexEncode(bytes.data(), bytes.size()));
}

TEST(TextCompare, AsciiCaseOnly)
{
    EXPECT_TRUE(zr::EqualsNoCase("Content-Type", "content-TYPE"));
    // No trimming takes place: one trailing space makes the texts different.
    EXPECT_FALSE(zr::EqualsNoCase("Content-Type", "Content-Type "));
    EXPECT_TRUE(zr::EqualsNoCase("", ""));
    // Bytes outside ASCII compare as they are, whatever the process locale.
    EXPECT_FALSE(zr::EqualsNoCase("\xc3\xa9", "\xc3\x89"));
    EXPECT_TRUE(zr::StartsWithNoCase("HTTPS://host", "https://"));
    EXPECT_TRUE(zr::StartsWithNoCase("anything", ""));
    EXPECT_TRUE(zr::StartsWithNoCase("", ""));
    EXPECT_FALSE(zr::StartsWithNoCase("http", "https"));
    EXPECT_FALSE(zr::StartsWithNoCase("xhttps", "https"));
}

TEST(Base64, EncodesStandardAlphabetOnOneLine)
{
    // The last pair pins the standard alphabet: 0xfb 0xff splits into the six-bit values 62, 63
    // and 60, which are '+', '/' and '8', where the URL alphabet would give '-' and '_'.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},           {"a", "YQ=="},           {"ab", "YWI="},
        {"abc", "YWJj"},    {Bytes({0, 0xff, 0}), "AP8A"}, {Bytes({0xfb, 0xff}), "+/8="},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(zr::Base64Encode(plain.data(), static_cast<int32_t>(plain.size())), encoded) << encoded;
        // Success replaces the old content rather than adding to it, which the empty pair shows:
        // the marker must become an empty string.
        std::string decoded = "untouched";
        EXPECT_TRUE(zr::Base64Decode(encoded, decoded)) << encoded;
        EXPECT_EQ(decoded, plain) << encoded;
    }
    // 200 bytes encode to 67 groups of four, 268 characters, well past the line lengths at which
    // wrapping encoders break.
    const std::string longText(200, 'x');
    const std::string encoded = zr::Base64Encode(longText.data(), static_cast<int32_t>(longText.size()));
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
    EXPECT_EQ(zr::Base64Decode(encoded), longText);
}

TEST(Base64, DropsLineFeedsAndRefusesAnythingElseNonCanonical)
{
    EXPECT_EQ(zr::Base64Decode("YW\nJj"), "abc");
    // A line feed is dropped at the end as well as in the middle, while the carriage return in the
    // list below is refused.
    EXPECT_EQ(zr::Base64Decode("YWJj\n"), "abc");
    // Each of these used to come back as success with zero bytes standing in for the rest.
    for (const std::string bad : {"YWJj\r", "YW Jj", "YWJ", "Y===", "YW=j", "@@@@", "YWJjYQ", "====", "YWJj===="}) {
        std::string out = "untouched";
        EXPECT_FALSE(zr::Base64Decode(bad, out)) << bad;
        EXPECT_EQ(out, "untouched") << bad;
        // The overload that returns the text gives an empty string on refusal, so a caller who
        // must tell bad input from encoded empty input needs the two-argument form.
        EXPECT_EQ(zr::Base64Decode(bad), "") << bad;
    }
}

TEST(Hex, LowerCaseBothWays)
{
    EXPECT_EQ(zr::HexEncode(Bytes({0x00, 0xab}).data(), 2), "00ab");
    EXPECT_EQ(zr::HexEncode(std::vector<uint8_t>{0x01, 0xfe}), "01fe");
    std::string out;
    ASSERT_TRUE(zr::HexDecode("00ab", out));
    EXPECT_EQ(out, Bytes({0x00, 0xab}));
    // out still holds the two bytes from the decode above, so this also shows that decoding
    // nothing clears it.
    ASSERT_TRUE(zr::HexDecode("", out));
    EXPECT_EQ(out, "");
    // Upper-case digits are refused as well as odd lengths, signs and letters past f.
    for (const std::string bad : {"00AB", "abc", "0g", "-1", "zz"}) {
        out = "untouched";
        EXPECT_FALSE(zr::HexDecode(bad, out)) << bad;
        EXPECT_EQ(out, "untouched") << bad;
    }
}

TEST(Digests, KnownVectors)
{
    EXPECT_EQ(Hex(zr::Md5("", 0)), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Hex(zr::Md5("abc", 3)), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Hex(zr::Sha1("abc", 3)), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Hex(zr::Sha1("", 0)), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // Md5Padded fills short input with zero bytes up to 16 before hashing: two letters and 14
    // zeros here.
    const std::string ab = std::string("ab") + std::string(14, '\0');
    EXPECT_EQ(zr::Md5Padded("ab", 2), zr::Md5(ab.data(), ab.size()));
    EXPECT_EQ(zr::Md5Padded("", 0), zr::Md5(std::string(16, '\0').data(), 16));
    // Input longer than 16 bytes is neither cut nor padded, so 17 bytes give the plain digest.
    const std::string seventeen(17, 'q');
    EXPECT_EQ(zr::Md5Padded(seventeen.data(), 17), zr::Md5(seventeen.data(), 17));
}

TEST(Digests, Md5FileReadsInChunks)
{
    const std::string path = ::testing::TempDir() + "md5file.bin";
    std::string content;
    // 3 MiB and 77 bytes, so that a reader using power-of-two chunks ends on a short one. The
    // shifted term moves the pattern on by one every 256 bytes, so neighbouring blocks of that
    // size differ.
    for (int i = 0; i < (3 << 20) + 77; ++i) {
        content += static_cast<char>(i * 31 + (i >> 8));
    }
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(content.data(), 1, content.size(), file);
        // Closing flushes the stdio buffer; the digest would otherwise miss the tail of the file.
        std::fclose(file);
    }
    std::vector<uint8_t> digest;
    ASSERT_TRUE(zr::Md5File(path, digest));
    EXPECT_EQ(digest, zr::Md5(content.data(), content.size()));
    // With -r the tool prints the digest before the file name, so the first 32 characters are the
    // digest in hex.
    const auto [cli, ok] = RunOpenssl({"dgst", "-md5", "-r", QString::fromStdString(path)}, "");
    ASSERT_TRUE(ok);
    EXPECT_EQ(cli.substr(0, 32), Hex(digest));

    std::vector<uint8_t> untouched{1, 2, 3};
    EXPECT_FALSE(zr::Md5File(path + ".missing", untouched));
    EXPECT_EQ(untouched, (std::vector<uint8_t>{1, 2, 3}));
    std::remove(path.c_str());
}

TEST(Aes, KeyBits)
{
    // Sizes between the three valid ones give 0 and are not rounded down: 20 bytes do not count as
    // a 128-bit key.
    for (const auto& [size, bits] : std::vector<std::pair<std::size_t, int32_t>>{
             {0, 0}, {15, 0}, {16, 128}, {20, 0}, {24, 192}, {32, 256}, {33, 0}}) {
        EXPECT_EQ(zr::AesKeyBits(KeyOfSize(size)), bits) << size;
    }
}

TEST(Aes, MatchesTheOpensslToolBothWays)
{
    // The lengths sit on both sides of the 16-byte block edge, where padding goes from one byte to
    // a whole block.
    const std::vector<std::string> plains = {"", "x", std::string(15, 'a'), std::string(16, 'b'),
                                             std::string(17, 'c'), Bytes({0, 1, 0, 2}) + std::string(100, 'z')};
    for (const std::size_t keySize : {16, 24, 32}) {
        const std::string key = KeyOfSize(keySize);
        const QString cipher = QStringLiteral("-aes-%1-cbc").arg(keySize * 8);
        for (const auto& plain : plains) {
            std::string sealed;
            ASSERT_TRUE(zr::AesEncrypt(plain, key, sealed));
            // The sealed form is a 16-byte IV followed by the padded ciphertext. Padding adds at
            // least one byte, so 15 bytes seal to 16 + 16 = 32, while 16 bytes need a second block
            // and seal to 48.
            ASSERT_EQ(sealed.size(), 16 + (plain.size() / 16 + 1) * 16);
            const auto [cliPlain, decryptedOk] = RunOpenssl(
                {"enc", "-d", cipher, "-K", HexArg(key), "-iv", HexArg(sealed.substr(0, 16))}, sealed.substr(16));
            ASSERT_TRUE(decryptedOk);
            EXPECT_EQ(cliPlain, plain);

            // For the other direction the same frame is put together by hand: a chosen IV, then
            // the tool's ciphertext, which carries no IV of its own.
            const std::string iv = KeyOfSize(16);
            const auto [cliSealed, encryptedOk] =
                RunOpenssl({"enc", "-e", cipher, "-K", HexArg(key), "-iv", HexArg(iv)}, plain);
            ASSERT_TRUE(encryptedOk);
            std::string opened;
            ASSERT_TRUE(zr::AesDecrypt(iv + cliSealed, key, opened));
            EXPECT_EQ(opened, plain);
        }
    }
}

TEST(Aes, FramingAndFailures)
{
    const std::string key = KeyOfSize(16);
    std::string first;
    std::string second;
    ASSERT_TRUE(zr::AesEncrypt(std::string(16, 'p'), key, first));
    ASSERT_TRUE(zr::AesEncrypt(std::string(16, 'p'), key, second));
    EXPECT_EQ(first.size(), 48u);
    // The leading IV differs between two calls with the same text and key, so equal plaintexts do
    // not show as equal messages.
    EXPECT_NE(first.substr(0, 16), second.substr(0, 16));

    std::string out = "untouched";
    EXPECT_FALSE(zr::AesEncrypt("plain", KeyOfSize(20), out));
    EXPECT_FALSE(zr::AesDecrypt(first, KeyOfSize(20), out));
    // An IV with no block after it is refused, and so is the next case, where 40 - 16 = 24 bytes
    // are not a whole number of blocks.
    EXPECT_FALSE(zr::AesDecrypt(first.substr(0, 16), key, out));
    EXPECT_FALSE(zr::AesDecrypt(first.substr(0, 40), key, out));
    EXPECT_EQ(out, "untouched");

    // Blocks whose last plaintext byte is no valid pad count, sealed without padding.
    const std::string iv(16, '\x01');
    // The pad counts are 0, then 17, which is more than a block, then 2 after a byte that is 1 and
    // not 2.
    for (const std::string& block : {std::string(15, 'a') + '\0', std::string(15, 'a') + '\x11',
                                     std::string(14, 'a') + "\x01\x02"}) {
        // With -nopad the tool seals the 16 bytes as they are. Normal padding would add a valid
        // block behind them and the bad count would pass as text.
        const auto [sealed, ok] =
            RunOpenssl({"enc", "-e", "-aes-128-cbc", "-nopad", "-K", HexArg(key), "-iv", HexArg(iv)}, block);
        ASSERT_TRUE(ok);
        EXPECT_FALSE(zr::AesDecrypt(iv + sealed, key, out));
        EXPECT_EQ(out, "untouched");
    }
}

TEST(Aes, Pkcs7Unpad)
{
    std::string out = "untouched";
    EXPECT_FALSE(zr::Pkcs7Unpad({}, out));
    EXPECT_FALSE(zr::Pkcs7Unpad({'a', 0}, out));
    EXPECT_FALSE(zr::Pkcs7Unpad({'a', 17}, out));
    // The count may not exceed the buffer: one byte cannot hold two bytes of padding. In the next
    // case the count fits, but the middle one of the last three bytes differs from it.
    EXPECT_FALSE(zr::Pkcs7Unpad({2}, out));
    EXPECT_FALSE(zr::Pkcs7Unpad({'a', 3, 2, 3}, out));
    EXPECT_EQ(out, "untouched");
    // The buffer need not be a multiple of 16 long; four bytes ending in 2, 2 lose just those two.
    ASSERT_TRUE(zr::Pkcs7Unpad({'a', 'b', 2, 2}, out));
    EXPECT_EQ(out, "ab");
    // A whole block of padding is what an empty plaintext is sealed with, so it must unpad to
    // nothing and succeed.
    ASSERT_TRUE(zr::Pkcs7Unpad(std::vector<uint8_t>(16, 16), out));
    EXPECT_EQ(out, "");
}

TEST(EnterpriseList, WalksArraysOnly)
{
    rapidjson::Document doc;
    doc.Parse("[1, 2, 3]");
    std::vector<int> seen;
    zr::DecodeEnterpriseList(doc, [&seen](const rapidjson::Value& item) { seen.push_back(item.GetInt()); });
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));

    // The walk does not go down into an object to find an array inside it, and an empty array
    // makes no call.
    for (const char* notWalked : {"[]", "{\"a\": [1]}", "\"text\"", "5", "null", "true"}) {
        doc.Parse(notWalked);
        int calls = 0;
        zr::DecodeEnterpriseList(doc, [&calls](const rapidjson::Value&) { ++calls; });
        EXPECT_EQ(calls, 0) << notWalked;
    }
}

TEST(EnterpriseList, ExceptionsReachTheCaller)
{
    rapidjson::Document doc;
    doc.Parse("[1, 2, 3]");
    // An empty callback is noticed when it is called for the first item, not on entry, which is
    // why the empty array at the end of this test does not throw.
    EXPECT_THROW(zr::DecodeEnterpriseList(doc, {}), std::bad_function_call);
    int calls = 0;
    EXPECT_THROW(zr::DecodeEnterpriseList(doc,
                                          [&calls](const rapidjson::Value&) {
                                              ++calls;
                                              throw std::runtime_error("stop");
                                          }),
                 std::runtime_error);
    // The first exception ends the walk, so the other two items are not visited.
    EXPECT_EQ(calls, 1);
    doc.Parse("[]");
    EXPECT_NO_THROW(zr::DecodeEnterpriseList(doc, {}));
}

} // namespace
