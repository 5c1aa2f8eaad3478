/*
 * Checks how server replies become codes and messages, and how outgoing words are filtered.
 * ParseReplyStatus reads a raw body into a reply object, CheckHttpResult turns such a reply into
 * an ErrInfo, and ParseRespStatus fills an ErrInfo straight from a JSON object. The codes separate
 * a reply without a code from one whose code is malformed, so neither can pass as success. The
 * sensitive word settings are shared by the process, so their fixture sets and restores them
 * around each test.
 */
#include "api_error.h"
#include "reply_check.h"
#include "resp_status.h"
#include "sensitive_words.h"

#include <QJsonDocument>
#include <QThread>

#include "test_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// Login errors and general errors are looked up separately: login code 2 has no text and gives an
// empty string, while general code 0 gives "Unknown error".
TEST(CApiError, Texts)
{
    CApiError* errors = CApiError::GetInstance();
    EXPECT_EQ(errors, CApiError::GetInstance());
    EXPECT_EQ(errors->GetLoginErrorText(2), QString());
    EXPECT_EQ(errors->GetLoginErrorText(102), QStringLiteral("Connection has been reset"));
    EXPECT_EQ(errors->GetErrorText(0), QStringLiteral("Unknown error"));
    EXPECT_EQ(errors->GetErrorText(-2), QStringLiteral("Unable to parse the returned data, please try again later"));
}

TEST(ParseReplyStatus, Cases)
{
    struct Case {
        const char* body;
        int code;
        const char* message;
    };
    // A "status" object takes the place of the top level for both code and message, so "no" is
    // returned and "top" ignored. A body without any code gives -1, and a code of the wrong type
    // gives -3.
    const std::vector<Case> cases = {
        {R"({"code":5,"message":"busy"})", 5, "busy"},
        {R"({"status":{"code":0},"code":7})", 0, ""}, // "status" wins
        {R"({"status":{"code":3,"message":"no"},"message":"top"})", 3, "no"},
        {R"({"status":{}})", -1, ""},
        {R"({"data":1})", -1, ""},
        {R"([1,2])", -1, ""},
        {"not json", -1, ""},
        // A code that is not a whole number is a malformed reply, never a success.
        {R"({"status":{"code":"7"}})", -3, ""},
        {R"({"status":{"code":"0"}})", -3, ""},
        {R"({"status":{"code":0.5}})", -3, ""},
    };
    for (const auto& c : cases) {
        const CCipherHttpRsp reply = ParseReplyStatus(QString::fromUtf8(c.body));
        EXPECT_EQ(reply.code, c.code) << c.body;
        EXPECT_EQ(reply.statusCode, c.code) << c.body;
        EXPECT_EQ(reply.message, QString::fromUtf8(c.message)) << c.body;
        // The raw body is kept even when it could not be parsed.
        EXPECT_EQ(reply.text, QString::fromUtf8(c.body)) << c.body;
        // For an array or for text that is not JSON, object() returns an empty object, so the
        // reply's json must be empty too.
        EXPECT_EQ(reply.json, QJsonDocument::fromJson(c.body).object()) << c.body;
    }
    EXPECT_TRUE(ParseReplyStatus(QStringLiteral(R"({"status":{"code":0}})")).IsSuccess());
}

TEST(CheckHttpResult, Cases)
{
    // Starts with values no check produces, so the lines below can tell that a success leaves the
    // error untouched.
    ErrInfo error{99, QStringLiteral("kept")};
    EXPECT_TRUE(CheckHttpResult(CCipherHttpRsp(), error));
    EXPECT_EQ(error.code, 99);
    EXPECT_EQ(error.message, QStringLiteral("kept"));

    // The message names the reply's own code, so the cause is not lost.
    EXPECT_FALSE(CheckHttpResult(CCipherHttpRsp(5, QStringLiteral("x")), error));
    EXPECT_EQ(error.code, -2);
    EXPECT_EQ(error.message, QStringLiteral("Network error, code: 5"));

    // Only statusCode is set and code keeps its default, which leads to -3 and not to the -2 of a
    // reply with its own error code.
    CCipherHttpRsp notJson;
    notJson.statusCode = 12;
    EXPECT_FALSE(CheckHttpResult(notJson, error));
    EXPECT_EQ(error.code, -3);
    EXPECT_EQ(error.message, QStringLiteral("Not json response error"));

    // Gives the same message as above under another code, so callers can tell the two apart only
    // by the code.
    SetReplyParseError(error);
    EXPECT_EQ(error.code, -5);
    EXPECT_EQ(error.message, QStringLiteral("Not json response error"));
}

TEST(ParseRespStatus, Cases)
{
    struct Case {
        const char* name;
        const char* reply;
        bool result;
        int code;
        const char* message;
    };
    // The result is true only when the code is a whole number. Without a code the old 9 stays, and
    // a malformed one sets -3. Once "status" is an object the prompt replaces the old message; a
    // code, valid or not, then replaces it with the status message, which is empty if there is
    // none.
    const std::vector<Case> cases = {
        {"prompt without status", R"({"prompt":"p"})", false, 9, "old"},
        {"status without code keeps the prompt", R"({"prompt":"p","status":{"message":"m"}})", false, 9, "p"},
        {"code without message", R"({"prompt":"p","status":{"code":4}})", true, 4, ""},
        {"code and message", R"({"prompt":"p","status":{"code":0,"message":"ok"}})", true, 0, "ok"},
        {"code as text: malformed", R"({"status":{"code":"12","message":"m"}})", false, -3, "m"},
        {"code null: malformed", R"({"status":{"code":null,"message":"m"}})", false, -3, "m"},
        {"status not an object", R"({"status":3})", false, 9, "old"},
    };
    for (const auto& c : cases) {
        // A fresh error for each case, so that "old" and 9 in the results mean the call did not
        // write them.
        ErrInfo error{9, QStringLiteral("old")};
        const QJsonObject reply = QJsonDocument::fromJson(c.reply).object();
        EXPECT_EQ(ClientUtils::ParseRespStatus(reply, error), c.result) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name;
        EXPECT_EQ(error.message, QString::fromUtf8(c.message)) << c.name;
    }
}

class SensitiveWords : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSensitiveWordsOnOff(true);
        // Mode 1 masks the words found, mode 2 only reports them, and with any other mode, such as
        // the 3 below, the filter does nothing.
        SetSensitiveWordsInterceptMode(1);
        SetSensitiveWords({QStringLiteral("bad"), QStringLiteral("坏话")});
    }
    void TearDown() override
    {
        SetSensitiveWords({});
        SetSensitiveWordsOnOff(true);
        SetSensitiveWordsInterceptMode(1);
    }
};

TEST_F(SensitiveWords, MaskReportOrNothing)
{
    struct Case {
        const char* name;
        bool on;
        int mode;
        const char* text;
        bool found;
        const char* after;
    };
    // The mask is three stars whatever the word's length: the two characters of 坏话 become *** just
    // as the three of bad do. The result tells whether a word was found, not whether the text
    // changed.
    const std::vector<Case> cases = {
        {"mask every occurrence", true, 1, "bad, bad 坏话", true, "***, *** ***"},
        {"case-sensitive", true, 1, "Bad BAD", false, "Bad BAD"},
        {"report only", true, 2, "so bad", true, "so bad"},
        {"report nothing found", true, 2, "fine", false, "fine"},
        {"other mode", true, 3, "bad", false, "bad"},
        {"switched off", false, 1, "bad", false, "bad"},
        {"switched off, report mode", false, 2, "bad", false, "bad"},
    };
    for (const auto& c : cases) {
        SetSensitiveWordsOnOff(c.on);
        SetSensitiveWordsInterceptMode(c.mode);
        QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(FilterSensitiveWords(text), c.found) << c.name;
        EXPECT_EQ(text, QString::fromUtf8(c.after)) << c.name;
    }
    // The last case switched the filter off, and the getter must show it.
    EXPECT_FALSE(GetSensitiveWordsOnOff());
    SetSensitiveWordsInterceptMode(2);
    EXPECT_EQ(GetSensitiveWordsInterceptMode(), 2);
}

TEST_F(SensitiveWords, LaterWordsSeeEarlierReplacements)
{
    // Words are applied in list order to the text as it stands: abc becomes ***c through the first
    // word, and the second then matches that whole text and leaves ***.
    SetSensitiveWords({QStringLiteral("ab"), QStringLiteral("***c")});
    QString text = QStringLiteral("abc");
    EXPECT_TRUE(FilterSensitiveWords(text));
    EXPECT_EQ(text, QStringLiteral("***"));
}

TEST_F(SensitiveWords, EmptyListAndEmptyWords)
{
    // Both modes are run because finding a word and replacing it could treat an empty word
    // differently.
    for (int mode : {1, 2}) {
        SetSensitiveWordsInterceptMode(mode);
        SetSensitiveWords({});
        QString text = QStringLiteral("anything");
        EXPECT_FALSE(FilterSensitiveWords(text)) << mode;
        // An empty word from the server would match everywhere and mask between every letter.
        SetSensitiveWords({QString()});
        EXPECT_FALSE(FilterSensitiveWords(text)) << mode;
        EXPECT_EQ(text, QStringLiteral("anything")) << mode;
    }
}

TEST(CApiErrorInstance, OneInstanceAcrossThreads)
{
    std::atomic<CApiError*> seen[4] = {};
    std::vector<QThread*> threads;
    // Each slot is taken by reference to the array element, not to a loop copy, so it stays valid
    // after the loop has moved on and while the thread writes to it.
    for (auto& slot : seen) {
        threads.push_back(QThread::create([&slot] { slot = CApiError::GetInstance(); }));
        threads.back()->start();
    }
    for (QThread* thread : threads) {
        // A QThread must not be destroyed while it runs, and the slots may be read only after
        // every thread has stored its pointer.
        thread->wait();
        delete thread;
    }
    for (auto& slot : seen) {
        EXPECT_EQ(slot.load(), CApiError::GetInstance());
    }
}

} // namespace
