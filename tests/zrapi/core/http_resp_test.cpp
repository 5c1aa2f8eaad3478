/*
 * Exercises the HTTP layer without network traffic. Responses are fed header lines and body bytes
 * by hand and then queried, so each rule for splitting headers, judging the content type and
 * reading the status can be tried on exact input. Further tests assemble and escape URLs. The last
 * group runs a pool of curl handles on a clock that the test moves itself, so idle limits are
 * reached without waiting.
 */
#include "core/curl_handle.h"
#include "core/curl_handle_pool.h"
#include "core/http_request.h"
#include "core/http_resp.h"
#include "core/http_url.h"
#include "core/outside_json.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using zr::HttpRespImpl;

// The status line goes in first, as in a real reply. An empty contentType sends no Content-Type
// line at all, rather than one with an empty value.
std::shared_ptr<HttpRespImpl> Reply(const std::string& contentType, const std::string& body)
{
    auto resp = std::make_shared<HttpRespImpl>();
    const std::string status = "HTTP/1.1 200 OK\r\n";
    resp->OnHeaderLine(status.data(), status.size());
    if (!contentType.empty()) {
        const std::string line = "Content-Type: " + contentType + "\r\n";
        resp->OnHeaderLine(line.data(), line.size());
    }
    resp->AppendBody(body.data(), body.size());
    return resp;
}

TEST(OutsideJson, TooDeepTextIsAFailedParseNotACrash)
{
    // A parser that recurses once per bracket would exhaust the stack on 200000 of them, so the
    // depth has to be refused before that.
    const std::string hostile(200000, '[');
    const auto resp = Reply("application/json", hostile);
    EXPECT_NE(resp->ParseStatus(), 0);
    EXPECT_FALSE(resp->IsStatusOk());

    const std::string atLimit = std::string(zr::kMaxJsonDepth, '[') + std::string(zr::kMaxJsonDepth, ']');
    const std::string overLimit = "[" + atLimit + "]";
    // Brackets inside strings, escaped quotes included, are text, not nesting.
    const std::string inStrings = "{\"a\":\"\\\"" + std::string(1000, '[') + "\"}";
    const std::vector<std::pair<std::string, bool>> cases = {
        {atLimit, true}, {overLimit, false}, {inStrings, true}, {hostile, false}, {"{\"a\":[1,{\"b\":2}]}", true}};
    for (const auto& [text, parses] : cases) {
        rapidjson::Document doc;
        // Result and document must agree: a refusal for depth also has to leave a parse error in
        // doc for callers who check only that.
        EXPECT_EQ(zr::ParseOutsideJson(doc, text), parses) << text.substr(0, 40);
        EXPECT_EQ(doc.HasParseError(), !parses);
    }
}

TEST(SplitHeaderLine, Table)
{
    using Items = std::vector<std::string>;
    // A line yields a name and a value, or nothing. Colons before the name are skipped, the next
    // one splits, and later ones stay in the value. Spaces are dropped in front of the value but
    // kept behind it. A header without a value still gives two items.
    const std::vector<std::pair<std::string, Items>> cases = {
        {"Content-Type: application/json\r\n", {"Content-Type", "application/json"}},
        {"X-Bare-Lf: abc\n", {"X-Bare-Lf", "abc"}},
        {"X-No-End:value", {"X-No-End", "value"}},
        {"X-Spaces:   a b  \r\n", {"X-Spaces", "a b  "}},
        {"X-Empty:\r\n", {"X-Empty", ""}},
        {"X-Colon: a:b\r\n", {"X-Colon", "a:b"}},
        {"::Name: v\r\n", {"Name", "v"}},
        {"HTTP/1.1 200 OK\r\n", {}},
        {"\r\n", {}},
        {":::", {}},
        {"", {}},
    };
    for (const auto& [line, items] : cases) {
        EXPECT_EQ(zr::SplitHeaderLine(line), items) << line;
    }
}

TEST(HttpResp, HeadersAreKeptRawAndFoundIgnoringCase)
{
    auto resp = std::make_shared<HttpRespImpl>();
    for (const std::string line : {"HTTP/1.1 200 OK\r\n", "content-type: Application/JSON;charset=UTF-8\r\n",
                                   "X-Twice: 1\r\n", "X-Twice: 2\r\n", "\r\n"}) {
        resp->OnHeaderLine(line.data(), line.size());
    }
    EXPECT_EQ(resp->Header("Content-Type"), "Application/JSON;charset=UTF-8");
    EXPECT_EQ(resp->Header("x-twice"), "2");
    EXPECT_EQ(resp->Header("Missing"), "");
    EXPECT_TRUE(resp->IsJson());
    EXPECT_FALSE(resp->IsOctetStream());
    EXPECT_EQ(resp->RawHeaders(), "HTTP/1.1 200 OK\r\ncontent-type: Application/JSON;charset=UTF-8\r\n"
                                  "X-Twice: 1\r\nX-Twice: 2\r\n\r\n");

    EXPECT_TRUE(Reply("APPLICATION/OCTET-STREAM", "")->IsOctetStream());
    // The binary type must be the whole value, so a parameter spoils the match, while the JSON
    // type is recognised with its charset attached.
    EXPECT_FALSE(Reply("application/octet-stream; name=x", "")->IsOctetStream());
    EXPECT_FALSE(Reply("", "{}")->IsJson());
}

TEST(HttpResp, StatusParseTable)
{
    // result is 0 when a status was read, 1 when the type is not JSON, 2 when the body does not
    // parse, and 3 when it parses but has no status object with a 32-bit integer code. Any failure
    // leaves code at -1 and the message empty.
    struct Case {
        const char* contentType;
        std::string body;
        int32_t result;
        int32_t code;
        const char* message;
    };
    // The type is judged before the body: good JSON sent as text/html gives 1. A message that is
    // not a string reads as empty without spoiling the code. 3000000000 is refused because int32_t
    // ends at 2147483647.
    const std::vector<Case> cases = {
        {"application/json;charset=UTF-8", R"({"status":{"code":0,"message":"ok"},"prompt":""})", 0, 0, "ok"},
        {"application/json", R"({"status":{"code":3001,"message":"expired"}})", 0, 3001, "expired"},
        {"application/json", R"({"status":{"code":-2}})", 0, -2, ""},
        {"application/json", R"({"status":{"code":5,"message":7}})", 0, 5, ""},
        {"text/html", R"({"status":{"code":0,"message":"ok"}})", 1, -1, ""},
        {"", R"({"status":{"code":0}})", 1, -1, ""},
        {"application/json", "", 2, -1, ""},
        {"application/json", "  \n", 2, -1, ""},
        {"application/json", R"({"status":{"code":0}} trailing)", 2, -1, ""},
        {"application/json", "[1,2]", 3, -1, ""},
        {"application/json", R"({"status":0})", 3, -1, ""},
        {"application/json", R"({"code":0,"message":"top level"})", 3, -1, ""},
        {"application/json", R"({"status":{"message":"no code"}})", 3, -1, ""},
        {"application/json", R"({"status":{"code":1.0}})", 3, -1, ""},
        {"application/json", R"({"status":{"code":3000000000}})", 3, -1, ""},
        {"application/json", R"({"status":{"code":"0"}})", 3, -1, ""},
    };
    for (const auto& c : cases) {
        auto resp = Reply(c.contentType, c.body);
        EXPECT_EQ(resp->ParseStatus(), c.result) << c.body;
        EXPECT_EQ(resp->StatusParseResult(), c.result) << c.body;
        EXPECT_EQ(resp->StatusCode(), c.code) << c.body;
        EXPECT_EQ(resp->StatusMessage(), c.message) << c.body;
        EXPECT_EQ(resp->IsStatusOk(), c.code == 0) << c.body;
    }
}

TEST(HttpResp, ParsesOnce)
{
    auto resp = Reply("application/json", R"({"status":{"code":0}})");
    EXPECT_TRUE(resp->IsStatusOk());
    const std::string more = "garbage";
    // The body now ends in garbage, which a fresh parse would reject with result 2. Staying ok
    // shows that the first outcome is reused, so the body must be complete before the status is
    // asked for.
    resp->AppendBody(more.data(), more.size());
    EXPECT_TRUE(resp->IsStatusOk());
}

TEST(HttpResp, CodesAndTexts)
{
    HttpRespImpl resp;
    EXPECT_EQ(resp.ResultCode(), 0);
    EXPECT_EQ(resp.HttpCode(), 0);
    EXPECT_FALSE(resp.IsHttpOk());
    resp.SetHttpCode(204);
    EXPECT_FALSE(resp.IsHttpOk());
    resp.SetHttpCode(200);
    EXPECT_TRUE(resp.IsHttpOk());

    resp.SetResultCode(7);
    EXPECT_EQ(resp.ResultMessage(), "file does not exist");
    resp.SetResultCode(14);
    EXPECT_EQ(resp.ResultMessage(), "not in use");
    for (const int32_t code : {15, -1}) {
        resp.SetResultCode(code);
        EXPECT_EQ(resp.ResultMessage(), "") << code;
    }
    resp.SetResultMessage("server said no");
    EXPECT_EQ(resp.ResultMessage(), "server said no");

    // A transfer failure says what libcurl saw, not the text of the library's own code 7.
    resp.SetCurlResult(CURLE_COULDNT_CONNECT, "Failed to connect to host");
    EXPECT_EQ(resp.ResultCode(), 7);
    EXPECT_EQ(resp.CurlCode(), 7);
    EXPECT_EQ(resp.ResultMessage(), curl_easy_strerror(CURLE_COULDNT_CONNECT));
    EXPECT_EQ(resp.ErrorInfo(), "Failed to connect to host");
    // Success has its own text here; curl_easy_strerror would say "No error".
    resp.SetCurlResult(0, "");
    EXPECT_EQ(resp.ResultMessage(), "succ");

    const std::string body("a\0b", 3);
    resp.AppendBody(body.data(), body.size());
    EXPECT_EQ(resp.Body(), body);
    EXPECT_EQ(resp.BodyBytes(), (std::vector<uint8_t>{'a', 0, 'b'}));
}

TEST(HttpUrl, BuildsCanonicalUrls)
{
    // The address is shortened and bracketed, 443 is left out and the path gains its slash.
    // Queries are sorted by key, so a comes before b although it was added later.
    zr::HttpUrl v6(true, "fe80:0:0:0:0:0:0:1", 443, "api");
    v6.AddQuery("b", "x y");
    v6.AddQuery("a", "1");
    EXPECT_EQ(v6.Build(), "https://[fe80::1]/api?a=1&b=x%20y");

    zr::HttpUrl port(true, "fe80:0:0:0:0:0:0:1", 8443, "/api");
    EXPECT_EQ(port.Build(), "https://[fe80::1]:8443/api");

    EXPECT_EQ(zr::HttpUrl(false, "example.com", 443, "").Build(), "http://example.com/");
    EXPECT_EQ(zr::HttpUrl(true, "10.0.0.1", 80, "/v3/api/x").Build(), "https://10.0.0.1/v3/api/x");

    zr::HttpUrl query(false, "h", 8080, "p");
    query.AddQuery("k", "first");
    // Adding a key again replaces its value. Escaping & and = keeps the value from being read as
    // further parameters.
    query.AddQuery("k", "a/b&c=d~._-");
    EXPECT_EQ(query.Build(), "http://h:8080/p?k=a%2Fb%26c%3Dd~._-");
}

TEST(HttpUrl, SchemesAndEscaping)
{
    for (const char* https : {"https://h", "Https://h", "WSS://h", "wss://h"}) {
        EXPECT_TRUE(zr::IsHttpsUrl(https)) << https;
    }
    for (const char* plain : {"http://h", "ws://h", "", "htt"}) {
        EXPECT_FALSE(zr::IsHttpsUrl(plain)) << plain;
    }
    const zr::CUrlHandle handle;
    // Six bytes with a zero inside: the length must come from the string, not from a terminator.
    // The last byte is escaped without being valid UTF-8.
    EXPECT_EQ(zr::UrlEscape(handle.Easy(), std::string("a b\0/\xe4", 6)), "a%20b%00%2F%E4");
    EXPECT_EQ(zr::UrlEscape(handle.Easy(), ""), "");
}

// The pool reads the time from m_now through the lambda. m_now is declared first so that it has
// its value before the pool is built.
class HandlePoolTest : public ::testing::Test {
protected:
    int64_t m_now = 1'000'000;
    zr::CUrlHandlePool m_pool{[this] { return m_now; }};
};

TEST_F(HandlePoolTest, ReusesRecentHandlesOldestFirst)
{
    auto first = m_pool.GetHandle();
    auto second = m_pool.GetHandle();
    ASSERT_NE(first, second);
    const auto* firstRaw = first.get();
    const auto* secondRaw = second.get();
    m_pool.ReturnHandle(std::move(first));
    m_now += 10;
    m_pool.ReturnHandle(std::move(second));
    // The first handle has now been idle for 10 + kMaxIdleMs - 11, one millisecond under the
    // limit, and the second for kMaxIdleMs - 11.
    m_now += zr::CUrlHandlePool::kMaxIdleMs - 11;
    EXPECT_EQ(m_pool.GetHandle().get(), firstRaw);
    EXPECT_EQ(m_pool.GetHandle().get(), secondRaw);
}

TEST_F(HandlePoolTest, DropsHandlesIdleForFiveMinutes)
{
    std::weak_ptr<zr::CUrlHandle> old;
    {
        auto handle = m_pool.GetHandle();
        old = handle;
        m_pool.ReturnHandle(std::move(handle));
    }
    // Exactly kMaxIdleMs is already too long; one millisecond less is still reused.
    m_now += zr::CUrlHandlePool::kMaxIdleMs;
    const auto fresh = m_pool.GetHandle();
    EXPECT_TRUE(old.expired()) << "the stale handle is destroyed, not kept";
    EXPECT_EQ(m_pool.IdleCount(), 0u);

    // A return stamped in the future (clock set back) counts as recent.
    auto handle = m_pool.GetHandle();
    const auto* raw = handle.get();
    m_pool.ReturnHandle(std::move(handle));
    // The idle time is now -60000, which must be compared as a signed number to stay below the
    // limit.
    m_now -= 60000;
    EXPECT_EQ(m_pool.GetHandle().get(), raw);
}

TEST_F(HandlePoolTest, ResetDropsEverythingIdle)
{
    auto handle = m_pool.GetHandle();
    const std::weak_ptr<zr::CUrlHandle> weak = handle;
    m_pool.ReturnHandle(std::move(handle));
    m_pool.Reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(m_pool.IdleCount(), 0u);
}

TEST_F(HandlePoolTest, ReturnedHandlesComeBackWithoutHeadersOrForm)
{
    auto handle = m_pool.GetHandle();
    ASSERT_NE(handle->Easy(), nullptr);
    ASSERT_TRUE(handle->AppendHeaderLine("X-A: 1"));
    ASSERT_TRUE(handle->AddFormField("field", "value"));
    ASSERT_NE(handle->HeaderList(), nullptr);
    ASSERT_NE(handle->Form(), nullptr);
    m_pool.ReturnHandle(std::move(handle));
    // The clock has not moved, so this is the handle just returned. Leftover headers or form
    // fields would go out with the next request.
    const auto again = m_pool.GetHandle();
    EXPECT_EQ(again->HeaderList(), nullptr);
    EXPECT_EQ(again->Form(), nullptr);
}

} // namespace
