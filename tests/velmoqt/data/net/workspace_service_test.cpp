/*
 * Feeds canned JSON replies and hand-made ciphertext to CWorkspaceService and checks what comes
 * out, with no server involved. One table drives the three ways of finishing a reply, each given
 * the same reader, and compares the answer, the error record, the caller's version and, for one
 * style, the log. The readers are then called directly on parsed objects. The last two tests cover
 * the signalling helpers: the key arrives first, and the relay data is deciphered with it.
 */
#include "client_cipher_http.h"
#include "net_test_env.h"
#include "reply_test_helpers.h"
#include "workspace_service.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <openssl/evp.h>

namespace {

using velmo::net_test::LogCapture;
using velmo::net_test::MakeReply;

// Result 0 is paired with HTTP status 200 and any other result with status 0, so a row with result
// 7 stands for a request that never got an HTTP answer.
CCipherHttpRsp Reply(int result, const char* body)
{
    return CCipherHttp::ReplyOfPost(MakeReply(result, result == 0 ? 200 : 0, "application/json", body));
}

// The trace text computes the letter as 'A' + style, so the enumerators must stay consecutive from
// 0.
enum Style { A, B, C };

TEST(WorkspaceStyles, EachStyleEndsAsItsTableSaysForEveryKindOfReply)
{
    const char* ok = R"({"status":{"code":0},"version":17})";
    const char* okWithoutVersion = R"({"status":{"code":0}})";
    // The version 99 in the two not-changed bodies is bait: had a style passed such a body to the
    // reader, the caller's version would end at 99 instead of 1.
    const char* notModified = R"({"status":{"code":304,"message":"nm"},"version":99})";
    const char* notChanged = R"({"status":{"code":4,"message":"nc"},"version":99})";
    const char* refused = R"({"status":{"code":1002,"message":"refused"}})";
    const char* notChangedText = "Query data not changed, errCode: -1";
    // The rows show where the styles part. When the reader finds no version, A and C set code -5
    // while B returns false with code 0. Status codes 304 and 4 both become -1, which B and C
    // answer with true and A with false. A refusal keeps the server's own code and message in all
    // three.
    const struct {
        Style style;
        int result;
        const char* body;
        bool answer;
        int code;
        const char* message;
        int64_t version;
    } cases[] = {
        {A, 0, ok, true, 0, "", 17},
        {B, 0, ok, true, 0, "", 17},
        {C, 0, ok, true, 0, "", 17},
        {A, 0, okWithoutVersion, false, -5, "", 1},
        {B, 0, okWithoutVersion, false, 0, "", 1},   // the reader's answer; the record untouched
        {C, 0, okWithoutVersion, false, -5, "", 1},
        {A, 0, notModified, false, -1, notChangedText, 1},
        {B, 0, notModified, true, -1, notChangedText, 1},
        {C, 0, notModified, true, -1, notChangedText, 1},
        {A, 0, notChanged, false, -1, notChangedText, 1},
        {B, 0, notChanged, true, -1, notChangedText, 1},
        {C, 0, notChanged, true, -1, notChangedText, 1},
        {A, 0, refused, false, 1002, "refused", 1},
        {B, 0, refused, false, 1002, "refused", 1},
        {C, 0, refused, false, 1002, "refused", 1},
        {A, 7, "", false, -2, "Network error, code: -2", 1},
        {B, 7, "", false, -2, "Network error, code: -2", 1},
        {C, 7, "", false, -2, "Network error, code: -2", 1},
    };
    CWorkspaceService service;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("style ") + char('A' + c.style) + " " + c.body);
        const auto log = LogCapture::Install();
        // Starts at 1, a value no body carries, so an untouched version can be told from one that
        // was read (17 or 99) or reset to 0.
        int64_t version = 1;
        // Holds the version by reference, so each case needs its own reader next to its own
        // variable.
        const auto read = [&version](const QJsonObject& json) { return CWorkspaceService::_parseVersion(json, version); };
        CServiceError error;
        const CCipherHttpRsp reply = Reply(c.result, c.body);
        const bool answer = c.style == A   ? service._styleA(reply, error, read)
                            : c.style == B ? service._styleB(reply, error, read)
                                           : service._styleC(reply, error, read);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, QString(c.message));
        EXPECT_EQ(version, c.version);
        // Reached by A's rows for 304 and 4. The capture is installed anew for each case, so the
        // count of 1 covers this case alone.
        if (c.style == A && c.code == -1) {
            // The second look at the rewritten code is what makes A fail.
            EXPECT_EQ(log->Count("errCode: -1, errCode: -1"), 1);
        }
    }
}

TEST(WorkspaceReaders, ListsWatchListAndSignaturesReadWhatIsThere)
{
    // Nonzero on purpose: only then does the reset to 0 show.
    int64_t version = 5;
    QVector<int> depts;
    EXPECT_TRUE(CWorkspaceService::_parseFavoriteDepts(QJsonDocument::fromJson(R"({"depts":[3,"4"]})").object(),
                                                       version, depts));
    EXPECT_EQ(version, 0) << "a list without a version resets it";
    EXPECT_EQ(depts, (QVector<int>{3, 4}));

    std::set<qint64> gids;
    version = 8;
    // Here "rsp" is an array rather than an object, which the reader refuses. The set and the
    // version are reused by the next call, so the checks below also show that the refused reply
    // left nothing behind.
    EXPECT_FALSE(CWorkspaceService::_parseWatchUsers(QJsonDocument::fromJson(R"({"rsp":[1]})").object(), version, gids));
    EXPECT_TRUE(CWorkspaceService::_parseWatchUsers(
        QJsonDocument::fromJson(R"({"rsp":{"gids":[2000000055,"56"]}})").object(), version, gids));
    EXPECT_EQ(version, 8);
    EXPECT_EQ(gids, (std::set<qint64>{2000000055, 56}));

    // The list starts with one default entry, and afterwards holds only gid 56: old content is
    // dropped, and neither the bare 3 nor the entry without a value adds anything. The answer is
    // false although one signature was read, so false does not mean an empty list.
    std::list<UserSignInfo> signs{UserSignInfo{}};
    EXPECT_FALSE(CWorkspaceService::_parseUserSignList(
        QJsonDocument::fromJson(R"({"itemList":[{"gid":56,"value":"hi","version":2},3,{"gid":57}]})").object(), signs));
    ASSERT_EQ(signs.size(), 1U);
    EXPECT_EQ(signs.front().gid, 56);
    EXPECT_EQ(signs.front().sign, "hi");
    EXPECT_EQ(signs.front().version, 2);
}

// The key must hold 32 bytes, since AES-256 reads that many through the bare pointer. The IV is
// read from the same pointer, so it equals the key's first 16 bytes, and deciphering has to use
// the same pair.
QByteArray EncryptAes256Cbc(const QByteArray& plain, const QByteArray& key)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // CBC padding adds between 1 and 16 bytes, so 16 extra always suffice. The 5 bytes of "[1,2]"
    // become one block of 16 in a buffer of 21, which is cut to the real length at the end.
    QByteArray out(plain.size() + 16, '\0');
    int written = 0;
    int last = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                       reinterpret_cast<const unsigned char*>(key.constData()));
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &written,
                      reinterpret_cast<const unsigned char*>(plain.constData()), plain.size());
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + written, &last);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(written + last);
    return out;
}

// The server's form of a Base64 text: its last four characters moved to the front.
QString Rotated(const QByteArray& bytes)
{
    const QString text = QString::fromLatin1(bytes.toBase64());
    // The 32-byte key encodes to 44 characters ending in one "=", so after the move that "=" is
    // the fourth character.
    return text.right(4) + text.left(text.size() - 4);
}

TEST(WorkspaceSignal, RelayDataDecipherUnderTheServersKey)
{
    const QByteArray key("Kq3vW8zP1mN5xR7tY2uB4cD6eF9gH0jL");
    ASSERT_EQ(key.size(), 32);
    const QByteArray relay(R"({"turnServerAddr":"turn:3478","turnPassword":"pw"})");

    const QByteArray received = CWorkspaceService::SignalKeyOfId(Rotated(key));
    EXPECT_EQ(received, key);
    QJsonDocument plain;
    ASSERT_TRUE(CWorkspaceService::DecryptSignalData(Rotated(EncryptAes256Cbc(relay, key)), key, plain));
    EXPECT_EQ(plain.object().value("turnPassword").toString(), "pw");

    // Success only means that the text deciphered to JSON; a caller that needs an object must
    // still test for one.
    ASSERT_TRUE(CWorkspaceService::DecryptSignalData(Rotated(EncryptAes256Cbc("[1,2]", key)), key, plain));
    EXPECT_TRUE(plain.isArray()) << "deciphered but no object: the operation appends nothing";

    QByteArray otherKey = key;
    otherKey[0] = 'k';
    // A wrong key usually fails at the padding or the JSON, but bytes can come out well-formed by
    // chance. The check therefore rules out an object, not every true answer.
    EXPECT_FALSE(CWorkspaceService::DecryptSignalData(Rotated(EncryptAes256Cbc(relay, key)), otherKey, plain) &&
                 plain.isObject());
    EXPECT_TRUE(CWorkspaceService::SignalKeyOfId(Rotated(key.left(16))).isEmpty()) << "AES-256 keys only";
    EXPECT_TRUE(CWorkspaceService::SignalKeyOfId(Rotated(key + "x")).isEmpty());
}

// The port is reported only if the URL spells it out: the second address gets no default 443
// added.
TEST(WorkspaceSignal, TheSignallingServerIsTheHostAndPortOfItsUrl)
{
    EXPECT_EQ(CWorkspaceService::SignalServerAuthority(
                  "https://signal.acme.example:8443/v3/api/zrdns/server.list?buin=1&server=rasignal"),
              "signal.acme.example:8443");
    EXPECT_EQ(CWorkspaceService::SignalServerAuthority("https://signal.acme.example/v3/api/x?y=1"),
              "signal.acme.example");
    EXPECT_EQ(CWorkspaceService::SignalServerAuthority(""), "");
}

} // namespace
