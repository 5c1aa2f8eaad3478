/*
 * Runs the two HTTP clients against the fake HTTPS server and checks both ends: the reply the
 * client returns and the request the server recorded. Http builds clients that resolve REST paths
 * through the account cache, Redirect builds clients that find a server by name. The cases cover
 * envelopes and tokens, multipart uploads, downloads with unzipping, cancelling from another
 * thread, and the temporary files left in the storage folder.
 */
#include "core/gzip_file.h"
#include "core/http_resp.h"
#include "model/buin_dns_cache.h"
#include "model/cipher_http.h"
#include "model/dns_redirect_cache.h"
#include "model/redirect_http.h"
#include "model/url_resolver.h"
#include "enterprise_server.h"
#include "zr_gen/cipher_http_callback.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <future>
#include <mutex>
#include <regex>
#include <thread>

namespace {

using zr::test::EnterpriseServerTest;

// Counts progress reports and lets a test wait for the first one. Called on the transferring
// thread.
class ProgressProbe final : public zr_gen::CipherHttpCallback {
public:
    void OnProgress(const std::string& requestId, const std::string& tag, double, double, double, double, bool upload,
                    int32_t) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_reports;
        m_lastRequestId = requestId;
        m_lastTag = tag;
        // Sticky: one upload report marks the whole transfer as an upload, whatever is reported
        // after it.
        m_sawUpload = m_sawUpload || upload;
        m_changed.notify_all();
    }
    // The predicate checks the count, so a report that arrived before the wait began also
    // satisfies it. Returns false on timeout.
    bool WaitForReport(int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_reports > 0; });
    }
    int Reports()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }
    std::string Last()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastRequestId + " " + m_lastTag + (m_sawUpload ? " up" : " down");
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_reports = 0;
    std::string m_lastRequestId;
    std::string m_lastTag;
    bool m_sawUpload = false;
};

class HttpClientsE2e : public EnterpriseServerTest {
protected:
    // The uri may be a REST path or a complete URL. Each client gets its own resolver, but all
    // share m_cache, so a server list found by one can serve the next.
    std::shared_ptr<zr::CipherHttp> Http(const std::string& uri, const std::string& token = "test-http-token")
    {
        return std::make_shared<zr::CipherHttp>(uri, std::make_shared<zr::UrlResolver>(m_cache), token, CaFile(),
                                                StorageDir());
    }
    // Tests that pass an empty name give a complete URL instead of a path.
    std::shared_ptr<zr::RedirectHttp> Redirect(const std::string& name, const std::string& uri)
    {
        return std::make_shared<zr::RedirectHttp>(name, uri, "test-http-token", m_redirects, CaFile(), StorageDir());
    }
    // A folder that does not exist also gives an empty list, so an empty result means no files are
    // left, not that the folder was used.
    QStringList Temporaries(const char* folder) const
    {
        return QDir(QString::fromStdString(StorageDir() + "/velmoqt/multipart/" + folder)).entryList(QDir::Files);
    }
    // Returns the first part with that name, or an empty object whose values read as empty
    // strings.
    static QJsonObject Field(const QJsonArray& parts, const QString& name)
    {
        for (const auto& part : parts) {
            if (part.toObject().value("name").toString() == name) {
                return part.toObject();
            }
        }
        return {};
    }
    static QStringList Names(const QJsonArray& parts)
    {
        QStringList names;
        for (const auto& part : parts) {
            names << part.toObject().value("name").toString();
        }
        return names;
    }
    // Each header is a name and value pair. Names are compared without regard to case, the first
    // match wins, and value stays untouched when nothing matches.
    static bool HasHeader(const QJsonArray& headers, const QString& name, QString* value = nullptr)
    {
        for (const auto& header : headers) {
            if (header.toArray()[0].toString().compare(name, Qt::CaseInsensitive) == 0) {
                if (value) {
                    *value = header.toArray()[1].toString();
                }
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<zr::BuinDnsCache> m_cache = std::make_shared<zr::BuinDnsCache>(10001, 55, "alice");
    std::shared_ptr<zr::DnsRedirectCache> m_redirects = std::make_shared<zr::DnsRedirectCache>();
    // Kept apart from the storage folder, so a test's own files are never counted as leftovers.
    QTemporaryDir m_files;
};

TEST_F(HttpClientsE2e, PostsTheEnvelopeWithTheTokenAndTheServerChecksIt)
{
    auto http = Http("/v3/api/zrmsg/client.message.send?vm_random_sequence=1");
    const auto reply = http->PostWithReqId(R"({"header":{"token":"client"},"req":{"text":"hi"}})", "{req-1}");
    ASSERT_EQ(reply->ResultCode(), 0) << reply->ResultMessage();
    EXPECT_TRUE(reply->IsStatusOk()) << reply->Body();
    const QJsonObject sent = Requests("/v3/api/zrmsg/client.message.send")[0].toObject();
    EXPECT_EQ(sent.value("method").toString(), "POST");
    const std::string body = sent.value("body").toString().toStdString();
    // The caller's text stays as it was, its own header included, and the client appends a second
    // "header" member before the closing brace. The server has to use the last one, since the
    // first carries the token "client". The timestamp varies, so the pattern only asks for digits.
    EXPECT_TRUE(std::regex_match(
        body, std::regex(R"re(\{"header":\{"token":"client"\},"req":\{"text":"hi"\},"header":\{"requestId":"\{req-1\}","timestamp":\d+,"token":"test-http-token","clientVersion":24289\}\})re")))
        << body;
    QString agent;
    EXPECT_TRUE(HasHeader(sent.value("headers").toArray(), "User-Agent", &agent));
    EXPECT_EQ(agent, "velmoqt/libcurl API 1.0");

    // A refused token still comes back as HTTP 200. The refusal shows only as status 2 in the
    // body, so callers cannot rely on the HTTP code.
    for (const std::string token : {"wrong-token", ""}) {
        const auto refused = Http("/v3/api/zrmsg/client.message.send", token)->Post(R"({"req":{}})");
        EXPECT_EQ(refused->HttpCode(), 200);
        EXPECT_EQ(refused->StatusCode(), 2) << token;
        EXPECT_EQ(refused->StatusMessage(), "token is invalid");
    }
    const QJsonArray all = Requests("/v3/api/zrmsg/client.message.send");
    // The last request is the one with the empty token. Its appended header must leave the token
    // member out rather than send it empty.
    const QJsonObject lastHeader =
        all.last().toObject().value("envelope").toObject().value("headers").toArray().last().toObject();
    EXPECT_FALSE(lastHeader.contains("token"));
    EXPECT_EQ(Stats().value("plain_requests").toInt(), 0);
}

TEST_F(HttpClientsE2e, JwtPostsCarryTheTokenInTheAuthorizationHeader)
{
    // This client sends the body as it is, without an envelope, and the token stands in the
    // Authorization header with no scheme word before it.
    zr::CipherHttp jwt(Url("/v4/jwt/apps"), "test-jwt-token", CaFile());
    const auto reply = jwt.JwtPost("raw body, not an envelope");
    ASSERT_TRUE(reply->IsStatusOk()) << reply->Body();
    EXPECT_EQ(Json(reply->Body()).value("received").toObject().value("body").toString(), "raw body, not an envelope");
    QString authorization;
    EXPECT_TRUE(HasHeader(Requests("/v4/jwt/apps")[0].toObject().value("headers").toArray(), "Authorization",
                          &authorization));
    EXPECT_EQ(authorization, "test-jwt-token");
    EXPECT_EQ(zr::CipherHttp(Url("/v4/jwt/apps"), "stale", CaFile()).JwtPost("{}")->StatusCode(), 2);

    // The JWT itself comes from the JWT service for the account's http token.
    const auto token = Redirect("", Url("/v4/security/jwt.token.get"))->JwtPost("{}");
    EXPECT_EQ(Json(token->Body()).value("jwtToken").toString(), "test-jwt-token") << token->Body();
    // The redirect client's JwtPost, by contrast, does add an envelope header. No request id was
    // given, so it is present but empty.
    const QJsonObject header = Requests("/v4/security/jwt.token.get")[0]
                                   .toObject()
                                   .value("envelope")
                                   .toObject()
                                   .value("headers")
                                   .toArray()[0]
                                   .toObject();
    EXPECT_EQ(header.value("requestId").toString(), "");
}

TEST_F(HttpClientsE2e, UploadsTheFileWithAGzipPreviewAndLeavesNoTemporaries)
{
    std::string content(300000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        // The pattern repeats every 251 bytes, which does not line up with power-of-two buffers,
        // so swapped neighbouring blocks would change the MD5. For example, index 9 gives 279 %
        // 251 = 28.
        content[i] = static_cast<char>(i * 31 % 251);
    }
    const QString file = WriteFile(m_files, "photo.png", content);
    const QString preview = WriteFile(m_files, "preview.png", std::string(5000, 'p'));
    auto progress = std::make_shared<ProgressProbe>();
    auto http = Http("/v3/api/zrfile/file.upload");
    // The first two values come back in the progress reports. The transfer id is local: the
    // requestId part sent to the server is a different one, while file-id-1 is sent as fileId.
    http->ResetRequest("transfer-1", "file-id-1", progress);
    const auto reply = http->PostFileWithPreview(file.toStdString(), preview.toStdString(), "image/png");
    ASSERT_TRUE(reply->IsStatusOk()) << reply->Body();

    const QJsonObject json = Json(reply->Body());
    const QJsonArray parts = json.value("parts").toArray();
    // The order is compared too, and each id has to come before the file it belongs to.
    EXPECT_EQ(Names(parts), (QStringList{"requestId", "timestamp", "token", "fileDir", "folderId", "fileId", "file",
                                         "previewId", "preview"}));
    EXPECT_EQ(Field(parts, "fileId").value("value").toString(), "file-id-1");
    EXPECT_NE(Field(parts, "requestId").value("value").toString(), "transfer-1");
    EXPECT_EQ(Field(parts, "file").value("filename").toString(), "photo.png");
    EXPECT_EQ(Field(parts, "file").value("content_type").toString(), "image/png");
    EXPECT_EQ(Field(parts, "file").value("md5").toString().toStdString(), Md5Hex(content));
    // The preview id is the MD5 of the original preview, a dash and its size in bytes, so this one
    // ends in "-5000". The part itself travels gzipped, which is why its digest is checked after
    // unzipping.
    EXPECT_EQ(Field(parts, "previewId").value("value").toString().toStdString(),
              FileMd5Hex(preview) + "-5000");
    EXPECT_EQ(Field(parts, "preview").value("filename").toString(), "");
    EXPECT_EQ(Field(parts, "preview").value("content_type").toString(), "application/octet-stream");
    EXPECT_EQ(Field(parts, "preview").value("gunzip_md5").toString().toStdString(), FileMd5Hex(preview));
    const QJsonArray headers = json.value("headers").toArray();
    // libcurl can add an Expect header to large posts by itself, so its absence shows that the
    // client suppresses it.
    EXPECT_FALSE(HasHeader(headers, "Expect"));
    EXPECT_FALSE(HasHeader(headers, "File-Size"));
    QString encoding;
    EXPECT_TRUE(HasHeader(headers, "Accept-Encoding", &encoding));
    EXPECT_EQ(encoding, "gzip");
    // The zipped preview needs a file during the upload, and it must be gone once the call
    // returns.
    EXPECT_EQ(Temporaries("upload"), QStringList());
    EXPECT_GT(progress->Reports(), 0);
    EXPECT_EQ(progress->Last(), "transfer-1 file-id-1 up");

    // The given name replaces the file's own, also when it is not ASCII. A bucketId part appears
    // only when a bucket is given, whereas fileDir and folderId are sent in both uploads.
    // File-Size is added here but was missing above.
    const auto withOptions = Http("/v3/api/zrfile/file.upload")->PostFile(file.toStdString(), "image/png", "名字.png", true,
                                                                        "bucket-7", "/docs", "folder-9");
    const QJsonObject optionsJson = Json(withOptions->Body());
    const QJsonArray optionParts = optionsJson.value("parts").toArray();
    EXPECT_EQ(Names(optionParts), (QStringList{"requestId", "timestamp", "token", "fileDir", "folderId", "bucketId",
                                               "fileId", "file"}));
    EXPECT_EQ(Field(optionParts, "bucketId").value("value").toString(), "bucket-7");
    EXPECT_EQ(Field(optionParts, "file").value("filename").toString(), "名字.png");
    QString size;
    EXPECT_TRUE(HasHeader(optionsJson.value("headers").toArray(), "File-Size", &size));
    EXPECT_EQ(size, "300000");

    EXPECT_EQ(Http("/v3/api/zrfile/file.upload", "wrong")
                  ->PostFile(file.toStdString(), "image/png", "a.png", false, "", "", "")
                  ->StatusCode(),
              2);
}

TEST_F(HttpClientsE2e, DownloadsAreUnzippedOrCopiedToTheTargetAndTheirStreamsRemoved)
{
    // The ids matter as much as the sizes, because the client treats the upgrade id and the short
    // id differently from the rest.
    Configure(R"({"files":{
        "zipped-file-0000000000001":{"size":300000,"gzip":true},
        "plain-file-00000000000001":{"size":40000},
        "upgrade-download_2.0.1":{"size":20000,"gzip":true},
        "ab-12":{"size":3000},
        "empty-file-00000000000001":{"size":0}}})");
    const struct {
        const char* id;
        bool unzip;
        int32_t code;
        bool plainTarget;
    } cases[] = {
        {"zipped-file-0000000000001", true, 0, true},
        {"plain-file-00000000000001", false, 0, true},
        // Written as it arrives, never unzipped.
        {"upgrade-download_2.0.1", true, 0, false},
        // Short ids skip the status check and the unzip, but still reach the target.
        {"ab-12", false, 0, true},
        {"empty-file-00000000000001", false, zr::kHttpTempWriteFailed, false},
        {"unknown-file-000000000001", false, 1001, false},
    };
    // Every case uses its own target, so a file left by one cannot satisfy another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const QString target = m_files.filePath(QString("target-") + c.id);
        auto progress = std::make_shared<ProgressProbe>();
        auto http = Http("/v3/api/zrfile/file.download");
        http->ResetRequest("transfer-2", c.id, progress);
        const auto reply = http->DownFile(c.id, target.toStdString(), c.unzip);
        EXPECT_EQ(reply->ResultCode(), c.code) << reply->ResultMessage();
        if (c.code == 0) {
            const std::string plainMd5 = reply->Header("X-Content-Md5");
            // The server's digest is that of the unzipped content. It equals the target's digest
            // exactly when the target holds plain data, so the upgrade file, which stays gzipped,
            // must differ.
            EXPECT_EQ(FileMd5Hex(target) == plainMd5, c.plainTarget);
            EXPECT_TRUE(QFile::exists(target));
            EXPECT_GT(progress->Reports(), 0);
        } else {
            // An empty stream and a refused id must both fail without creating the target.
            EXPECT_FALSE(QFile::exists(target));
        }
        const QJsonObject sent = Requests("/v3/api/zrfile/file.download").last().toObject();
        // This client puts fileId at the top level beside the header, not inside a "req" object.
        EXPECT_EQ(sent.value("envelope").toObject().value("members").toArray(), (QJsonArray{"fileId", "header"}));
    }
    EXPECT_TRUE(m_platformObject->log->Contains("ErrorCode errMsg: file not found"));
    EXPECT_TRUE(m_platformObject->log->Contains("Temp zip file is 0b, fileName:/velmoqt/multipart/download/empty-file-"));
    EXPECT_EQ(Temporaries("tmp"), QStringList());
    // Only the empty stream and the refused download stay for the seven-day sweep.
    EXPECT_EQ(Temporaries("download").size(), 2) << Temporaries("download").join(' ').toStdString();
}

TEST_F(HttpClientsE2e, ACancelledDownloadLeavesNothingAndANewRequestCompletes)
{
    // 4000000 bytes in chunks of 32768 make 123 chunks. At 20 ms each the transfer lasts over two
    // seconds, which leaves time to cancel it midway.
    Configure(R"({"files":{"slow-file-00000000001":{"size":4000000,"chunk":32768,"interval_ms":20}}})");
    const QString target = m_files.filePath("slow.bin");
    auto progress = std::make_shared<ProgressProbe>();
    auto http = Http("/v3/api/zrfile/file.download");
    http->ResetRequest("transfer-3", "slow-file-00000000001", progress);
    // The lambda refers to locals of this test. That holds even if the next ASSERT returns early,
    // because a future from std::async waits for its task when destroyed, and it goes before the
    // older locals.
    auto pending = std::async(std::launch::async, [&] { return http->DownFile("slow-file-00000000001", target.toStdString(), false); });
    // Cancelling before the transfer has begun would test something else, so the first report is
    // awaited.
    ASSERT_TRUE(progress->WaitForReport(30000));
    http->Cancel();
    const auto cancelled = pending.get();
    EXPECT_NE(cancelled->ResultCode(), 0);
    // The status line had arrived before the cancel, so the HTTP code still reads 200. Only the
    // result code shows that the download is incomplete.
    EXPECT_EQ(cancelled->HttpCode(), 200);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(Temporaries("download"), QStringList());

    Configure(R"({"files":{"slow-file-00000000001":{"size":4000000,"chunk":262144}}})");
    auto again = Http("/v3/api/zrfile/file.download");
    // A second client asks for the same id and target, which shows that the cancelled one left
    // nothing in the way. It also runs without a progress callback.
    again->ResetRequest("transfer-4", "slow-file-00000000001", nullptr);
    const auto done = again->DownFile("slow-file-00000000001", target.toStdString(), false);
    ASSERT_EQ(done->ResultCode(), 0) << done->ResultMessage();
    EXPECT_EQ(FileMd5Hex(target), done->Header("X-Content-Md5"));
    EXPECT_EQ(Temporaries("download"), QStringList());
}

TEST_F(HttpClientsE2e, CancellingAPostEndsItWithAFailureCode)
{
    auto http = Http(Url("/v3/api/slow?stall=20"));
    auto pending = std::async(std::launch::async, [&] { return http->Post("{}"); });
    // Waits until the server has recorded the request, so that Cancel meets a post already in
    // flight.
    ASSERT_TRUE(QTest::qWaitFor([] { return Requests("/v3/api/slow").size() == 1; }, 20000));
    http->Cancel();
    // The bounded wait reports a post that ignores Cancel as a failure before get() would block on
    // it.
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(15)), std::future_status::ready);
    EXPECT_NE(pending.get()->ResultCode(), 0);
}

TEST_F(HttpClientsE2e, RedirectClientsPostUploadAndDownloadOnTheirNamedServers)
{
    // Adds a named server announced as http, on the same port as the real one, to show that the
    // announced proto decides and not what the port would accept.
    Configure(R"({"redirects":{"plainsvc":{"host":"127.0.0.1","port":)" + std::to_string(Port())
              + R"(,"proto":"http"}},"files":{"helper-1":{"size":70000,"gzip":true}}})");
    EXPECT_TRUE(Redirect("statisc", "/v3/api/statisc/report")->PostWithReqId(R"({"req":{"n":1}})", "r-1")->IsStatusOk());
    const QJsonObject report = Requests("/v3/api/statisc/report")[0].toObject();
    EXPECT_EQ(report.value("envelope").toObject().value("headers").toArray()[0].toObject().value("requestId").toString(),
              "r-1");

    const auto plain = Redirect("plainsvc", "/v3/api/plainsvc/report")->Post("{}");
    // The refusal comes from the client before anything is sent, which the plain request count of
    // 0 below confirms.
    EXPECT_EQ(plain->ResultCode(), zr::kHttpFeedbackNeedsHttps);
    EXPECT_TRUE(m_platformObject->log->Contains("url is NOT https:http://127.0.0.1:" + std::to_string(Port())));
    EXPECT_EQ(Stats().value("plain_requests").toInt(), 0);

    // PostString sends the bytes without an envelope, so the echoed body has to match exactly once
    // decoded.
    const auto raw = Redirect("", Url("/v3/api/echo"))->PostString("version=1");
    const QJsonObject echo = Json(raw->Body()).value("echo").toObject();
    EXPECT_EQ(QByteArray::fromBase64(echo.value("body_b64").toString().toUtf8()), "version=1");
    EXPECT_EQ(Json(Redirect("", Url("/v3/api/echo"))->Get()->Body()).value("echo").toObject().value("method").toString(),
              "GET");

    const QString log1 = WriteFile(m_files, "client.log", std::string(20000, 'l'));
    const QString log2 = WriteFile(m_files, "crash.dmp", std::string(9000, 'd'));
    auto feedback = Redirect("feedback", "/v3/api/feedback/feedback.upload");
    // Parameters and files are added in reverse order on purpose. The parts come out sorted by
    // name, parameters before files, with each file's id just ahead of it.
    feedback->AddParam("b", "2");
    feedback->AddParam("a", "1");
    feedback->AddFile("zlog", log1.toStdString());
    feedback->AddFile("dump", log2.toStdString());
    const auto uploaded = feedback->PostFile();
    ASSERT_TRUE(uploaded->IsStatusOk()) << uploaded->Body();
    const QJsonArray parts = Json(uploaded->Body()).value("parts").toArray();
    EXPECT_EQ(Names(parts), (QStringList{"requestId", "a", "b", "dumpId", "dump", "zlogId", "zlog"}));
    EXPECT_EQ(Field(parts, "zlog").value("gunzip_md5").toString().toStdString(), FileMd5Hex(log1));
    // The id here is the MD5 of the part as it was sent, unlike the preview id of an upload, which
    // is made from the original file.
    EXPECT_EQ(Field(parts, "dumpId").value("value").toString(), Field(parts, "dump").value("md5").toString());
    EXPECT_EQ(Temporaries("feedback"), QStringList());

    const QString helper = m_files.filePath("helper.bin");
    auto download = Redirect("statisc", "/v3/api/statisc/helper.download");
    // Extra parameters join fileId inside "req", and the header follows, as the check of the
    // body's beginning requires.
    download->AddParam("os", "linux");
    const auto fetched = download->DownFile("helper-1", helper.toStdString());
    ASSERT_EQ(fetched->ResultCode(), 0) << fetched->ResultMessage();
    // helper-1 is served gzipped, so matching the server's digest means the file was unzipped
    // without the caller asking for it.
    EXPECT_EQ(FileMd5Hex(helper), fetched->Header("X-Content-Md5"));
    const QJsonObject sent = Requests("/v3/api/statisc/helper.download")[0].toObject();
    EXPECT_TRUE(sent.value("body").toString().startsWith(R"({"req":{"fileId":"helper-1","os":"linux"},"header":{)"))
        << sent.value("body").toString().toStdString();
    // An unknown id shows up in the reply's status code, and this refused download leaves no
    // temporary file either.
    EXPECT_EQ(Redirect("statisc", "/v3/api/statisc/helper.download")->DownFile("nope", helper.toStdString())->StatusCode(),
              1001);
    EXPECT_EQ(Temporaries("helper_download"), QStringList());
}

} // namespace
