/*
 * Covers the parts of the HTTP clients that can be decided without a server's answer: wrapping a
 * JSON body in a request envelope, refusing bad input with a result code, making request ids,
 * naming temporary files and filtering progress reports. The fixture supplies a temporary data
 * folder, a recording platform log and a fake DNS cache, and a client built on them reaches its
 * servers through a UrlResolver. Most checks pair the returned result code with the log line left
 * behind.
 */
#include "core/http_resp.h"
#include "model/cipher_http.h"
#include "model/dns_redirect_cache.h"
#include "model/redirect_http.h"
#include "model/request_ids.h"
#include "model/service_config.h"
#include "core/storage_names.h"
#include "model/transfer_progress.h"
#include "model/url_resolver.h"
#include "fake_dns_cache.h"
#include "model_test_platform.h"
#include "zr_gen/cipher_http_callback.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <regex>

namespace {

using zr::BuildRequestEnvelope;

// Records each progress report as "tag dlTotal/dl ulTotal/ul up".
class RecordingProgress final : public zr_gen::CipherHttpCallback {
public:
    // The entry really starts with the request id and ends with the code, as in "req tag 100/10
    // 0/0 down 0". The int casts cut off fractions, which keeps the expected texts short and
    // exact.
    void OnProgress(const std::string& requestId, const std::string& tag, double downloadTotal, double downloaded,
                    double uploadTotal, double uploaded, bool upload, int32_t code) override
    {
        reports.push_back(requestId + " " + tag + " " + std::to_string(int(downloadTotal)) + "/"
                          + std::to_string(int(downloaded)) + " " + std::to_string(int(uploadTotal)) + "/"
                          + std::to_string(int(uploaded)) + (upload ? " up" : " down") + " " + std::to_string(code));
    }
    std::vector<std::string> reports;
};

class CipherHttpTest : public ::testing::Test {
protected:
    CipherHttpTest() : m_platform(std::make_shared<zr::test::ModelTestPlatform>(m_dir.path().toStdString()))
    {
        zr::ServiceConfig::SetDiscovery("127.0.0.1", 1);
        // Only zrfile is given a server here; a path of another kind, such as zrnone, therefore
        // ends with kHttpNoFullUrl.
        m_cache->Serve("zrfile", "127.0.0.1", 1, "https");
    }

    // An empty dataDir means the fixture's temporary folder. Tests pass their own only to make the
    // creation of a working folder fail.
    std::shared_ptr<zr::CipherHttp> Http(const std::string& uri, const std::string& dataDir = {})
    {
        return std::make_shared<zr::CipherHttp>(uri, std::make_shared<zr::UrlResolver>(m_cache), "tok", "",
                                                dataDir.empty() ? m_dir.path().toStdString() : dataDir);
    }

    // Declaration order matters: m_platform is constructed from the path of m_dir, so m_dir must
    // come first. Destruction runs in reverse, which keeps the folder until the platform is gone.
    QTemporaryDir m_dir;
    zr::test::ScopedModelPlatform m_platform;
    std::shared_ptr<zr::test::FakeDnsCache> m_cache = std::make_shared<zr::test::FakeDnsCache>();
};

TEST_F(CipherHttpTest, TheEnvelopeAppendsTheHeaderInItsOrderWithTheTokenOnlyWhenSet)
{
    // Clock readings on both sides of the calls bound the timestamp, so the check also holds when
    // a second passes in between.
    const int64_t before = zr::NowSeconds();
    const std::string withToken = BuildRequestEnvelope(R"({"req":{"b":1,"a":[true,null,"x"]}})", "tok", "{id}", 24289);
    const std::string withoutToken = BuildRequestEnvelope(R"({"req":{}})", "", "", 7);
    const int64_t after = zr::NowSeconds();

    std::smatch match;
    // The pattern expects "b" before "a", as in the input: a body parsed and written back with
    // sorted keys would fail. Only the timestamp is left open and captured.
    ASSERT_TRUE(std::regex_match(
        withToken, match,
        std::regex(R"re(\{"req":\{"b":1,"a":\[true,null,"x"\]\},"header":\{"requestId":"\{id\}","timestamp":(\d+),"token":"tok","clientVersion":24289\}\})re")))
        << withToken;
    EXPECT_GE(std::stoll(match[1]), before);
    EXPECT_LE(std::stoll(match[1]), after);
    EXPECT_TRUE(std::regex_match(
        withoutToken, std::regex(R"re(\{"req":\{\},"header":\{"requestId":"","timestamp":\d+,"clientVersion":7\}\})re")))
        << withoutToken;

    // The client's own header stays first; the core library's follows it.
    const std::string twice = BuildRequestEnvelope(R"({"header":{"token":"client"},"req":{}})", "tok", "r", 1);
    // Position 0 means the text begins with this prefix; the remainder holds a changing timestamp
    // and is not compared.
    EXPECT_EQ(twice.find(R"({"header":{"token":"client"},"req":{},"header":{"requestId":"r",)"), 0u) << twice;

    // "[1,2]" and "42" are valid JSON but not objects, so there is nowhere to append a header.
    // They give the same empty string as broken text.
    for (const char* bad : {"", "not json", "[1,2]", "42", "{\"a\":"}) {
        EXPECT_EQ(BuildRequestEnvelope(bad, "tok", "r", 1), "") << bad;
    }
}

TEST_F(CipherHttpTest, LocalFailuresEndWithTheirResultCodesBeforeAnyRequest)
{
    // A real file lets the later upload cases get past the check of the main file, so that they
    // fail on the preview or on the folder instead.
    const QString existing = m_dir.filePath("file.bin");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data");
    file.close();
    // Linux does not let even root create folders under /proc, so this path fails whichever user
    // runs the test.
    const std::string unwritable = "/proc/velmo-no-such-folder";
    // Each call is a lambda that runs in the loop below, while the locals it captures by reference
    // still exist. The codes separate similar refusals: a scheme in capitals counts as no full
    // URL, while lowercase http is recognised and then refused for not being https.
    const struct {
        const char* name;
        std::function<std::shared_ptr<zr_gen::HttpResp>()> call;
        int32_t code;
    } cases[] = {
        {"empty body", [&] { return Http("/v3/api/zrfile/x")->Post(""); }, zr::kHttpEmptyJsonBody},
        {"body not JSON", [&] { return Http("/v3/api/zrfile/x")->Post("{oops"); }, zr::kHttpEmptyJsonBody},
        {"no server for the kind", [&] { return Http("/v3/api/zrnone/x")->Post("{}"); }, zr::kHttpNoFullUrl},
        {"scheme in capitals", [&] { return Http("HTTPS://127.0.0.1:1/x")->Post("{}"); }, zr::kHttpNoFullUrl},
        {"plain http", [&] { return Http("http://127.0.0.1:1/x")->Post("{}"); }, zr::kHttpInvalidUrl},
        {"jwt over http", [&] { return zr::CipherHttp("http://127.0.0.1:1/x", "jwt", "").JwtPost("{}"); },
         zr::kHttpInvalidUrl},
        {"upload of no path",
         [&] { return Http("/v3/api/zrfile/file.upload")->PostFile("", "text/plain", "f", false, "", "", ""); },
         zr::kHttpEmptyFilePath},
        {"upload of a missing file",
         [&] { return Http("/v3/api/zrfile/file.upload")->PostFile("/no/such/file", "text/plain", "f", false, "", "", ""); },
         zr::kHttpFileMissing},
        {"preview missing",
         [&] { return Http("/v3/api/zrfile/file.upload")->PostFileWithPreview(existing.toStdString(), "/no/such", "x"); },
         zr::kHttpFileMissing},
        {"upload folder",
         [&] {
             return Http("/v3/api/zrfile/file.upload", unwritable)
                 ->PostFileWithPreview(existing.toStdString(), existing.toStdString(), "x");
         },
         zr::kHttpUploadDirFailed},
        {"download folder",
         [&] { return Http("/v3/api/zrfile/file.download", unwritable)->DownFile("id-1", "/tmp/x", false); },
         zr::kHttpDownloadDirFailed},
    };
    for (const auto& c : cases) {
        const auto response = c.call();
        EXPECT_EQ(response->ResultCode(), c.code) << c.name;
        // An HTTP code of 0 means that no server status was received, so the failure is a local
        // one.
        EXPECT_EQ(response->HttpCode(), 0) << c.name;
    }
    EXPECT_TRUE(m_platform->log->Contains("post empty body to server is not allowed for uri:/v3/api/zrfile/x"));
    EXPECT_TRUE(m_platform->log->Contains("url is NOT https:http://127.0.0.1:1/x"));
    EXPECT_TRUE(m_platform->log->Contains("otherFileParts file is empty:/no/such"));
    // None of the cases above ends with this code, so its message is read from a response built
    // directly.
    EXPECT_EQ(zr::MakeHttpResp(zr::kHttpFeedbackNeedsHttps)->ResultMessage(), "feedback data must be sent by https");
}

TEST_F(CipherHttpTest, RequestIdsAreNewForEveryPostAndKeptByResetRequest)
{
    auto http = Http("/v3/api/zrnone/x");
    // The kind has no server, so both posts fail, yet each of them still takes a new id.
    http->Post("{}");
    const std::string first = http->GetRequestId();
    http->Post("{}");
    EXPECT_NE(http->GetRequestId(), first);
    // This is the form of a random version 4 UUID in lowercase and braces: the third group starts
    // with 4, the fourth with 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(http->GetRequestId(),
                                 std::regex(R"(\{[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\})")))
        << http->GetRequestId();
    // The caller's id replaces the generated one unchanged and need not look like a UUID.
    http->ResetRequest("transfer-1", "file-1", nullptr);
    EXPECT_EQ(http->GetRequestId(), "transfer-1");
    // Nothing to cancel yet: a later transfer is not affected.
    http->Cancel();
}

TEST_F(CipherHttpTest, RedirectClientsRefuseUnknownServersAndJwtOverHttp)
{
    auto redirects = std::make_shared<zr::DnsRedirectCache>();
    zr::RedirectHttp named("statisc", "/v3/api/statisc/report", "tok", redirects, "", m_dir.path().toStdString());
    EXPECT_EQ(named.Post("{}")->ResultCode(), zr::kHttpNoFullUrl);
    EXPECT_TRUE(m_platform->log->Contains("failed to get statisc server info for uri:/v3/api/statisc/report"));
    // The same client has no server either, so this code shows that the empty body is refused
    // before the missing server is reported.
    EXPECT_EQ(named.PostString("")->ResultCode(), zr::kHttpEmptyJsonBody);

    zr::ServiceConfig::SetVersionCheckHost("update.example");
    zr::RedirectHttp feedback("feedback", "https://update.example/v3/api/x/feedback.upload", "", redirects, "",
                              m_dir.path().toStdString());
    // A complete https URL does not replace the named server: when that cannot be found, the post
    // still ends with kHttpNoFullUrl.
    EXPECT_EQ(feedback.PostFile()->ResultCode(), zr::kHttpNoFullUrl);
    EXPECT_TRUE(m_platform->log->Contains("server info for uri:https://***/v3/api/x/feedback.upload"));
    // This searches the whole log, so the version check host must not appear in any line, not just
    // in the masked one above.
    EXPECT_FALSE(m_platform->log->Contains("update.example"));

    zr::RedirectHttp jwt("", "http://127.0.0.1:1/v4/security/jwt.token.get", "tok", redirects, "", "");
    // RedirectHttp has its own code for a jwt post over plain http; CipherHttp answers the same
    // mistake with kHttpInvalidUrl.
    EXPECT_EQ(jwt.JwtPost("{}")->ResultCode(), zr::kHttpFeedbackNeedsHttps);
}

TEST_F(CipherHttpTest, TemporaryNamesKeepPlainIdsAndHashEverythingElse)
{
    for (const std::string& plain : std::vector<std::string>{"abc-123", "{0a1b}_x.y", "upgrade-download_1.2.3"}) {
        EXPECT_EQ(zr::SafeFileIdName(plain), plain);
    }
    std::set<std::string> hashed;
    // The last entry is given its length of 5 so that the zero byte and the "x" after it stay in
    // the string.
    for (const std::string& risky : std::vector<std::string>{"../../etc/passwd", "a/b", "a\\b", ".hidden", "", "..", "名字", std::string(101, 'a'),
                                    std::string("nul\0x", 5)}) {
        const std::string name = zr::SafeFileIdName(risky);
        EXPECT_TRUE(std::regex_match(name, std::regex("[0-9a-f]{32}"))) << risky << " -> " << name;
        hashed.insert(name);
    }
    // Nine inputs must give nine names, so no two of them, not even the empty id and "..", may
    // share a file.
    EXPECT_EQ(hashed.size(), 9u);
    // This check judges a name and does not rewrite it. A space passes, while either kind of
    // slash, the dot names, a newline and 256 characters do not.
    EXPECT_TRUE(zr::IsSafePathComponent("10001-55-a b"));
    for (const std::string& bad : std::vector<std::string>{"", ".", "..", "a/b", "a\\b", "a\nb", std::string(256, 'x')}) {
        EXPECT_FALSE(zr::IsSafePathComponent(bad)) << bad;
    }
}

TEST_F(CipherHttpTest, ProgressIsReportedOncePerChangeInItsOwnDirection)
{
    auto receiver = std::make_shared<RecordingProgress>();
    zr::TransferProgress download(receiver, "req", "tag", false);
    // The expected list has no entry for this call: zeros alone are not yet a change.
    download(0, 0, 0, 0);
    download(100, 10, 0, 0);
    download(100, 10, 0, 0);
    // Only the upload figures move here, so a download stays silent. They still show up as 5/5 in
    // the next report, which the step from 10 to 60 sets off.
    download(100, 10, 5, 5);
    download(100, 60, 5, 5);
    download(100, 100, 5, 5);
    zr::TransferProgress upload(receiver, "req", "tag", true);
    // A total that becomes known counts as a change even with nothing sent yet, hence the "50/0"
    // entry. The 7/7 in the next call is the other direction and is held back until the upload
    // moves.
    upload(0, 0, 50, 0);
    upload(7, 7, 50, 0);
    upload(7, 7, 50, 50);
    EXPECT_EQ(receiver->reports, (std::vector<std::string>{
                                     "req tag 100/10 0/0 down 0",
                                     "req tag 100/60 5/5 down 0",
                                     "req tag 100/100 5/5 down 0",
                                     "req tag 0/0 50/0 up 0",
                                     "req tag 7/7 50/50 up 0",
                                 }));
    // Without a receiver the call must simply return; there is nothing else to check.
    zr::TransferProgress silent(nullptr, "req", "tag", false);
    silent(1, 1, 0, 0);
}

} // namespace
