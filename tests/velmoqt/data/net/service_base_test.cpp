/*
 * Checks how the service base turns a reply into success or a CServiceError, from a bare status
 * object up to a whole HTTP reply. The replies are built in memory and go through
 * CCipherHttp::ReplyOfPost, so no server takes part. The final code tells which step failed: -2
 * for an HTTP error, -3 for a missing or malformed status, otherwise the server's own number.
 */
#include "client_cipher_http.h"
#include "net_test_env.h"
#include "reply_check.h"
#include "reply_test_helpers.h"
#include "service_base.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using velmo::net_test::LogCapture;
using velmo::net_test::MakeReply;

CCipherHttpRsp Posted(const char* body, int http = 200)
{
    return CCipherHttp::ReplyOfPost(MakeReply(0, http, "application/json", body));
}

QJsonObject StatusReply(int code, const QString& message)
{
    return {{"status", QJsonObject{{"code", code}, {"message", message}}}};
}

TEST(ServiceBase, StatusTableAcceptsThreeCodesAndFixesSomeTexts)
{
    // The verdict and the text are separate: 1007 fails but keeps the server's "a", while 1101
    // fails and gets a fixed text. Only the last two codes are unknown to the table and logged;
    // 9999 has no text and becomes "Network error", 9998 keeps "odd".
    const struct {
        int code;
        const char* serverText;
        bool ok;
        const char* message;
        bool logged;
    } cases[] = {
        {0, "", true, "", false},
        {4, "not changed", true, "not changed", false},
        {1001, "m", true, "m", false},
        {2, "token is invalid", false, "token is invalid", false},
        {1007, "a", false, "a", false},
        {1014, "b", false, "b", false},
        {1015, "c", false, "c", false},
        {1101, "server words", false, "Voice/video chat session already exists", false},
        {1201, "x", false, "Server SMS gateway not start", false},
        {6000, "x", false, "Network error", false},
        {6001, "x", false, "Enterprise application list has not changed", false},
        {6002, "x", false, "Key not found", false},
        {9999, "", false, "Network error", true},
        {9998, "odd", false, "odd", true},
    };
    CServiceBase base;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A new capture for each row, so that the count of "ErrCode:" lines belongs to this code
        // alone.
        const auto log = LogCapture::Install();
        CServiceError error{c.code, c.serverText};
        EXPECT_EQ(base._handleStatusCode(StatusReply(c.code, c.serverText), error), c.ok);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, QString(c.message));
        EXPECT_EQ(log->Count("ErrCode:"), c.logged ? 1 : 0);
        if (c.logged) {
            EXPECT_TRUE(log->Contains("ErrCode:" + std::to_string(c.code) + " ErrMsg:" + c.message));
        }
    }
}

TEST(ServiceBase, ChecksOfWholeReplies)
{
    CServiceBase base;
    CServiceError error;
    // 1001 passes the table but not the strict check.
    EXPECT_FALSE(base._checkRsp(Posted(R"({"status":{"code":1001,"message":"m"}})"), error));
    EXPECT_NE(error.code, 0);
    // The error object is reused, so it is cleared first; a code left by the check before could
    // otherwise satisfy the next one.
    error = {};
    EXPECT_TRUE(base._checkRsp(Posted(R"({"status":{"code":0,"message":""}})"), error));

    // No "status": fails even with a top-level code 0, and never with code 0.
    error = {};
    EXPECT_FALSE(base._parseStatus(QJsonObject{{"code", 0}}, error));
    EXPECT_FALSE(base._checkRsp(Posted(R"({"code":0})"), error));
    error = {};
    EXPECT_FALSE(base._handleRsp(Posted(R"({"code":0})"), error, nullptr));
    EXPECT_EQ(error.code, -3);

    // "status" without "code": false, the message kept.
    error = {};
    EXPECT_FALSE(base._parseStatus(QJsonObject{{"status", QJsonObject{{"message", "why"}}}}, error));
    // The code stays 0 although the call failed, so a caller has to go by the return value here.
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.message, "why");

    // A handler decides whatever the code; the table is not consulted.
    error = {};
    int calls = 0;
    EXPECT_TRUE(base._handleRsp(Posted(R"({"status":{"code":1015,"message":"m"}})"), error, [&] {
        ++calls;
        return true;
    }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(error.code, 1015);

    // An HTTP error status fails before the body is read.
    error = {};
    // The body reports code 0 and the handler would accept it, so only the 500 can cause the
    // failure.
    EXPECT_FALSE(base._handleRsp(Posted(R"({"status":{"code":0,"message":"ok"}})", 500), error, [] { return true; }));
    EXPECT_EQ(error.code, -2);
}

// A status code the server sent as a text ("1007") or a fraction reads as a malformed reply, never
// as 0: a refusal must not turn into a success.
TEST(ServiceBase, AStatusCodeThatIsNotAWholeNumberIsAMalformedReply)
{
    CServiceBase base;
    // The raw strings keep their inner quotes: the first two entries become JSON strings, the
    // others a fraction, a bool, null and an array.
    for (const char* code : {R"("1007")", R"("0")", "0.5", "true", "null", "[0]"}) {
        SCOPED_TRACE(code);
        const QString body = QStringLiteral(R"({"status":{"code":%1,"message":"m"},"result":{}})").arg(code);
        CServiceError error;
        const QByteArray bytes = body.toUtf8();
        EXPECT_FALSE(base._checkRsp(Posted(bytes.constData()), error));
        EXPECT_EQ(error.code, -3);
        error = {};
        EXPECT_FALSE(base._handleRsp(Posted(bytes.constData()), error, nullptr));
        EXPECT_EQ(error.code, -3);
        error = {};
        EXPECT_FALSE(base._handleRsp(Posted(bytes.constData()), error, [] { return true; }))
            << "not even a handler sees it";
        error = {};
        EXPECT_FALSE(base._parseStatus(QJsonDocument::fromJson(body.toUtf8()).object(), error));
        EXPECT_EQ(error.code, -3);
        error = {};
        // True means here that the error was filled in from the body, not that the request
        // succeeded.
        EXPECT_TRUE(base._parseErrorCode(body, error));
        EXPECT_EQ(error.code, -3);
        EXPECT_FALSE(ParseReplyStatus(body).IsSuccess());
    }
}

TEST(ServiceBase, ErrorCodeOfABody)
{
    const auto log = LogCapture::Install();
    CServiceBase base;
    CServiceError error;
    EXPECT_TRUE(base._parseErrorCode(R"({"status":{"code":7,"message":"m"}})", error));
    EXPECT_EQ(error.code, 7);
    // A code at the top level is accepted here, whereas _parseStatus insists on the "status"
    // object.
    EXPECT_TRUE(base._parseErrorCode(R"({"code":8,"message":"n"})", error));
    EXPECT_EQ(error.code, 8);
    EXPECT_EQ(error.message, "n");
    EXPECT_FALSE(base._parseErrorCode("secret-token-text", error));
    EXPECT_TRUE(log->Contains("parse json error:"));
    // The log may say that parsing failed, but must not repeat the body, which can hold a token.
    EXPECT_FALSE(log->Contains("secret-token-text"));
}

} // namespace
