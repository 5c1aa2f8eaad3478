/*
 * Runs the HTTP request class end to end against a local HTTPS fake server: JSON replies, headers,
 * posts, uploads, downloads, cancelling, timeouts, certificate checks and connection reuse. One
 * server process serves the whole suite, and the tests steer it and read its counters through its
 * control paths. Those counters outlive a test, so a test that counts requests resets them first.
 * The last test stands apart from the fixture and checks that the server ends when its test
 * process aborts.
 */
#include "core/crypto_util.h"
#include "core/curl_handle_pool.h"
#include "core/gzip_file.h"
#include "core/http_request.h"
#include "core/http_resp.h"
#include "core/outside_json.h"
#include "core_test_platform.h"
#include "fake_server.h"
#include "test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using zr::HttpRequest;

class HttpRequestE2e : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_server = new velmo::test::FakeServer;
        // The result is kept rather than asserted here, so that SetUp can fail each test with the
        // server's own error output.
        s_started = s_server->Start(QStringLiteral("https_server.py"));
    }

    static void TearDownTestSuite()
    {
        delete s_server;
        // Cleared so that no pointer to the deleted server stays behind; a repeated suite run
        // makes a new one.
        s_server = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(s_started) << s_server->StandardError().toStdString(); }

    // The port is looked up by name, which lets a test reach another listener such as the one with
    // the misnamed certificate.
    static std::string Url(const std::string& pathAndQuery, const QString& port = QStringLiteral("https"))
    {
        return "https://127.0.0.1:" + std::to_string(s_server->Port(port)) + pathAndQuery;
    }

    static std::string CaFile() { return s_server->CaFile().toStdString(); }

    // A request trusting the test CA.
    static std::unique_ptr<HttpRequest> Request(const std::string& pathAndQuery, int32_t kind = HttpRequest::kGet)
    {
        auto request = std::make_unique<HttpRequest>(Url(pathAndQuery), kind);
        request->SetCaPath(CaFile());
        return request;
    }

    // A body that is not a JSON object gives an empty object, and values read from it come out as
    // 0 or empty. A check for zero can therefore pass on a failed reply as well.
    static QJsonObject Json(const std::shared_ptr<zr::HttpRespImpl>& resp)
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(resp->Body())).object();
    }

    // Fetched with the same request class and handle pool as the traffic being measured, so a
    // broken client would show here too.
    static QJsonObject Stats()
    {
        return Json(Request("/control/stats")->Perform()).value("stats").toObject();
    }

    // A path that has no entry in the counters reads as 0.
    static int Requests(const QJsonObject& stats, const char* path)
    {
        return stats.value("requests").toObject().value(path).toInt();
    }

    static void ResetStats() { Request("/control/reset")->Perform(); }

    static std::string Md5Hex(const std::string& bytes) { return zr::HexEncode(zr::Md5(bytes.data(), bytes.size())); }

    static inline velmo::test::FakeServer* s_server = nullptr;
    static inline bool s_started = false;
};

TEST_F(HttpRequestE2e, GetsAJsonEnvelope)
{
    const auto resp = Request("/v3/api/status?code=0&message=fine&prompt=p")->Perform();
    // Three results are kept apart: ResultCode tells whether the transfer worked, HttpCode is the
    // server's HTTP status and StatusCode comes from the JSON envelope. The envelope's "fine"
    // therefore does not replace the transfer's "succ".
    EXPECT_EQ(resp->ResultCode(), 0) << resp->ResultMessage();
    EXPECT_EQ(resp->ResultMessage(), "succ");
    EXPECT_EQ(resp->HttpCode(), 200);
    EXPECT_TRUE(resp->IsHttpOk());
    EXPECT_TRUE(resp->IsJson());
    EXPECT_EQ(resp->ParseStatus(), 0);
    EXPECT_TRUE(resp->IsStatusOk());
    EXPECT_EQ(resp->StatusMessage(), "fine");
    EXPECT_EQ(Json(resp).value("prompt").toString(), "p");
    EXPECT_EQ(resp->Header("content-length"), std::to_string(resp->Body().size()));

    const auto refused = Request("/v3/api/status?code=3001&message=expired")->Perform();
    EXPECT_EQ(refused->StatusCode(), 3001);
    EXPECT_FALSE(refused->IsStatusOk());
}

TEST_F(HttpRequestE2e, SendsUserAgentAndHeadersInNameOrder)
{
    auto request = Request("/v3/api/echo");
    // X-B is added before X-A but must be sent after it, and the second X-A value replaces the
    // first instead of sending the header twice.
    request->AddHeader("X-B", "1");
    request->AddHeader("X-A", "old");
    request->AddHeader("X-A", "new");
    const QJsonArray headers = Json(request->Perform()).value("echo").toObject().value("headers").toArray();
    QStringList sent;
    QString userAgent;
    // The server echoes the headers as an array of name and value pairs, which keeps their order
    // and any duplicates; a JSON object would lose both.
    for (const auto& header : headers) {
        const QString name = header.toArray().at(0).toString();
        if (name.startsWith("X-")) {
            sent << name + "=" + header.toArray().at(1).toString();
        }
        if (name == "User-Agent") {
            userAgent = header.toArray().at(1).toString();
        }
    }
    EXPECT_EQ(sent, (QStringList{"X-A=new", "X-B=1"}));
    EXPECT_EQ(userAgent, "velmoqt/libcurl API 1.0");
}

TEST_F(HttpRequestE2e, PostsEveryByteOfTheBody)
{
    // The first body is 12 bytes with a zero after the seventh, so a length taken with strlen
    // would send 7. The empty one must still go out as a POST.
    const std::vector<std::string> bodies = {std::string("{\"a\":1}\0tail", 12), "PostFile", ""};
    for (const auto& body : bodies) {
        const QJsonObject echo = Json(Request("/v3/api/echo", HttpRequest::kPost)->Perform(body)).value("echo").toObject();
        EXPECT_EQ(echo.value("method").toString(), "POST") << body;
        EXPECT_EQ(echo.value("body_len").toInt(), static_cast<int>(body.size())) << body;
        // Compared through Base64, which carries the zero byte through the JSON reply unharmed.
        EXPECT_EQ(QByteArray::fromBase64(echo.value("body_b64").toString().toLatin1()).toStdString(), body);
    }
    // A GET drops the body it is given instead of sending it or turning into a POST.
    const QJsonObject get = Json(Request("/v3/api/echo")->Perform("ignored")).value("echo").toObject();
    EXPECT_EQ(get.value("method").toString(), "GET");
    EXPECT_EQ(get.value("body_len").toInt(), 0);
}

TEST_F(HttpRequestE2e, NonJsonBodiesGoToTheWriteSink)
{
    std::string sunk;
    auto page = Request("/v3/api/text");
    page->SetWriteCallback([&sunk](const char* data, std::size_t length) { sunk.append(data, length); });
    const auto pageResp = page->Perform();
    EXPECT_EQ(sunk, "<html><body>plain page</body></html>");
    // Bytes given to the sink are not kept in the response as well, so a caller with a sink has to
    // read the page from there.
    EXPECT_EQ(pageResp->Body(), "");
    EXPECT_EQ(pageResp->ParseStatus(), 1);

    // The same kind of sink on a JSON reply must stay empty: the envelope is collected in the
    // response, where its status can be parsed.
    sunk.clear();
    int progressCalls = 0;
    auto json = Request("/v3/api/status?code=0");
    json->SetWriteCallback([&sunk](const char* data, std::size_t length) { sunk.append(data, length); });
    json->SetProgressCallback([&progressCalls](double, double downloadNow, double, double) {
        // Calls that come before any byte has been downloaded are left out of the count.
        progressCalls += downloadNow > 0 ? 1 : 0;
    });
    const auto jsonResp = json->Perform();
    EXPECT_EQ(sunk, "");
    EXPECT_TRUE(jsonResp->IsStatusOk());
    EXPECT_EQ(progressCalls, 0) << "a JSON reply's progress is not reported";
}

TEST_F(HttpRequestE2e, UploadsMultipartFieldsFilesAndGzipParts)
{
    QTemporaryDir dir;
    const std::string plainPath = dir.filePath("report.txt").toStdString();
    std::string content;
    for (int i = 0; i < 200000; ++i) {
        content += static_cast<char>('a' + i % 23);
    }
    // The unnamed stream is destroyed at the end of this statement, which flushes the file before
    // it is compressed and uploaded below.
    std::ofstream(plainPath, std::ios::binary) << content;
    const std::string gzipPath = plainPath + ".gz";
    ASSERT_TRUE(zr::GzipCompressFile(plainPath, gzipPath));

    auto request = Request("/v3/api/upload", HttpRequest::kMultipart);
    ASSERT_TRUE(request->AddFormField("fileName", "report 1.txt"));
    // The name sent to the server is given separately from the path on disk, and has a space to
    // check that it arrives intact.
    ASSERT_TRUE(request->AddFilePart("file", plainPath, "report 1.txt", "text/plain"));
    ASSERT_TRUE(request->AddFilePart("zip", gzipPath, "report.gz", "application/x-gzip"));
    double uploadTotal = 0;
    double uploadNow = 0;
    // The callback's arguments are download total, download now, upload total and upload now; an
    // upload uses the last two.
    request->SetProgressCallback([&](double, double, double total, double now) {
        uploadTotal = total;
        uploadNow = now;
    });
    const auto resp = request->PostFile();
    ASSERT_EQ(resp->ResultCode(), 0) << resp->ResultMessage();
    ASSERT_TRUE(resp->IsStatusOk());
    // The total covers both files and the text between the parts, so it must be more than the
    // plain file alone.
    EXPECT_GT(uploadTotal, static_cast<double>(content.size()));
    EXPECT_EQ(uploadNow, uploadTotal);

    const QJsonArray parts = Json(resp).value("parts").toArray();
    // The parts arrive in the order in which they were added, and the checks below index them by
    // it.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].toObject().value("name").toString(), "fileName");
    EXPECT_EQ(parts[0].toObject().value("value").toString(), "report 1.txt");
    EXPECT_EQ(parts[1].toObject().value("filename").toString(), "report 1.txt");
    EXPECT_EQ(parts[1].toObject().value("content_type").toString(), "text/plain");
    EXPECT_EQ(parts[1].toObject().value("md5").toString().toStdString(), Md5Hex(content));
    EXPECT_EQ(parts[2].toObject().value("content_type").toString(), "application/x-gzip");
    // The server unpacks this part before hashing it, so the digest must equal that of the plain
    // file.
    EXPECT_EQ(parts[2].toObject().value("gunzip_md5").toString().toStdString(), Md5Hex(content));
}

TEST_F(HttpRequestE2e, DownloadsOctetStreamAndGzipFiles)
{
    QTemporaryDir dir;
    for (const std::string kind : {"octet", "gzip"}) {
        const std::string path = dir.filePath(QString::fromStdString(kind)).toStdString();
        std::ofstream file(path, std::ios::binary);
        auto request = Request("/v3/api/download?size=3000000&kind=" + kind + "&chunk=65536");
        request->SetWriteCallback(
            [&file](const char* data, std::size_t length) { file.write(data, static_cast<std::streamsize>(length)); });
        double downloadTotal = 0;
        double downloadNow = 0;
        request->SetProgressCallback([&](double total, double now, double, double) {
            downloadTotal = total;
            downloadNow = now;
        });
        const auto resp = request->Perform();
        // Closed before the file is read again by path; bytes still in the stream's buffer would
        // be missing from the digest.
        file.close();
        ASSERT_EQ(resp->ResultCode(), 0) << resp->ResultMessage();
        EXPECT_TRUE(resp->IsOctetStream());
        // Both values start at 0, so without this check the equality below would hold even if no
        // progress was ever reported.
        EXPECT_GT(downloadTotal, 0);
        EXPECT_EQ(downloadNow, downloadTotal);

        std::string received = path;
        // The request writes a gzip file to the sink still packed, and unpacking is left to the
        // caller. The digest header is compared with the unpacked bytes.
        if (kind == "gzip") {
            std::string error;
            received = path + ".out";
            ASSERT_TRUE(zr::GzipDecompressFile(path, received, error)) << error;
        }
        std::vector<uint8_t> digest;
        ASSERT_TRUE(zr::Md5File(received, digest));
        EXPECT_EQ(zr::HexEncode(digest), resp->Header("X-Content-Md5")) << kind;
    }
}

TEST_F(HttpRequestE2e, CancelEndsATransferMidWayAndIsNotRetried)
{
    ResetStats();
    // Asks for 50,000,000 bytes in chunks of 65536, about 763 of them. At 20 ms a chunk that is
    // some 15 seconds, ample time to cancel in the middle.
    auto request = Request("/v3/api/download?size=50000000&chunk=65536&interval_ms=20");
    std::mutex mutex;
    std::condition_variable started;
    bool receiving = false;
    std::size_t received = 0;
    // The canceller reads just the flag, so the flag alone is set under the lock; the byte count
    // is read after Perform has returned.
    request->SetWriteCallback([&](const char*, std::size_t length) {
        received += length;
        const std::lock_guard<std::mutex> lock(mutex);
        receiving = true;
        started.notify_one();
    });
    std::thread canceller([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a first chunk that arrives before this thread starts to wait, when
        // the notification itself would be lost.
        started.wait(lock, [&] { return receiving; });
        request->Cancel();
    });
    const auto resp = request->Perform();
    // Joined before the checks, because the thread holds references to this test's locals and to
    // the request.
    canceller.join();
    EXPECT_EQ(resp->CurlCode(), CURLE_ABORTED_BY_CALLBACK);
    EXPECT_GT(received, 0u);
    EXPECT_LT(received, 50000000u);

    const QJsonObject stats = Stats();
    // A count of one shows that the abort was not taken for a failure worth a second try, and the
    // next check that nothing was sent over plain HTTP instead.
    EXPECT_EQ(Requests(stats, "/v3/api/download"), 1);
    EXPECT_EQ(stats.value("plain_requests").toInt(), 0);

    auto early = Request("/v3/api/echo");
    // A cancel that comes before Perform still counts: Perform does not clear it on starting.
    early->Cancel();
    EXPECT_EQ(early->Perform()->CurlCode(), CURLE_ABORTED_BY_CALLBACK);
}

TEST_F(HttpRequestE2e, AStalledTransferTimesOut)
{
    // Built directly because Request() passes nothing beyond the address and kind to the
    // constructor, and this test needs the two arguments after them.
    HttpRequest request(Url("/v3/api/slow?stall=30"), HttpRequest::kGet, 0, 1);
    request.SetCaPath(CaFile());
    const auto resp = request.Perform();
    EXPECT_EQ(resp->CurlCode(), CURLE_OPERATION_TIMEDOUT);
    // When the transfer itself fails, ResultCode carries curl's code, whereas an HTTP error page
    // leaves it at 0.
    EXPECT_EQ(resp->ResultCode(), CURLE_OPERATION_TIMEDOUT);
    EXPECT_FALSE(resp->ResultMessage().empty());
}

TEST_F(HttpRequestE2e, RefusesAnUntrustedOrMisnamedCertificateWithoutFallingBackToHttp)
{
    ResetStats();
    auto untrusted = std::make_unique<HttpRequest>(Url("/v3/api/echo"), HttpRequest::kPost);
    // A valid CA file, but not the one behind this server's certificate, so the chain check fails.
    untrusted->SetCaPath(s_server->OtherCaFile().toStdString());
    const auto refused = untrusted->Perform("{\"password\":\"secret\"}");
    EXPECT_EQ(refused->CurlCode(), CURLE_PEER_FAILED_VERIFICATION);
    // The handshake fails before any HTTP is exchanged, so there is no status and the password in
    // the body is not sent.
    EXPECT_EQ(refused->HttpCode(), 0);
    EXPECT_EQ(refused->Body(), "");

    // The CA is the right one here and the certificate's host name is not, so this fails on the
    // name check alone.
    HttpRequest misnamed(Url("/v3/api/echo", QStringLiteral("wrong_host")), HttpRequest::kGet);
    misnamed.SetCaPath(CaFile());
    EXPECT_EQ(misnamed.Perform()->CurlCode(), CURLE_PEER_FAILED_VERIFICATION);

    // Without a CA file of its own the request trusts the system's store, which knows no test CA.
    HttpRequest systemStore(Url("/v3/api/echo"), HttpRequest::kGet);
    // No particular code is expected, as what curl reports can depend on the machine's certificate
    // store.
    EXPECT_NE(systemStore.Perform()->CurlCode(), CURLE_OK);

    // Read through a request that trusts the server, on another path, so reading the counters does
    // not add to the echo count.
    const QJsonObject stats = Stats();
    EXPECT_EQ(stats.value("plain_requests").toInt(), 0);
    EXPECT_EQ(Requests(stats, "/v3/api/echo"), 0) << "no request reached the server";
}

TEST_F(HttpRequestE2e, ARefusedCertificateIsLoggedWithCurlsCodeAndText)
{
    // Installed for this test alone, to catch what the request logs.
    zr::test::ScopedPlatform platform(std::make_shared<zr::test::CoreTestPlatform>(""));
    HttpRequest untrusted(Url("/v3/api/echo?token=t0ken"), HttpRequest::kGet);
    untrusted.SetCaPath(s_server->OtherCaFile().toStdString());
    ASSERT_EQ(untrusted.Perform()->CurlCode(), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_TRUE(platform->log->Contains("server certificate refused, host:127.0.0.1"));
    // Taken from curl itself, because the wording can differ between libcurl versions; the number
    // 60 is fixed.
    const std::string curlText = curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_TRUE(platform->log->Contains("curl code:60 (" + curlText + ")"));
    EXPECT_FALSE(platform->log->Contains("t0ken")) << "the query is not logged";
}

TEST_F(HttpRequestE2e, AReplyBodyOverTheCapFailsTheRequest)
{
    const std::string hostile =
        R"({"hostile_reply":"huge","hostile_size":)" + std::to_string(zr::kMaxReplyBodyBytes) + "}";
    Request("/control/config", HttpRequest::kPost)->Perform(hostile);
    const auto oversized = Request("/v3/api/echo")->Perform();
    // The setting lives in the shared server, so it is undone before anything is checked;
    // otherwise later tests would get the huge reply as well.
    Request("/control/config/reset")->Perform();
    // This is curl's code for a write callback that takes fewer bytes than it was offered, which
    // ends the transfer instead of storing a shortened body.
    EXPECT_EQ(oversized->CurlCode(), CURLE_WRITE_ERROR);
    EXPECT_FALSE(oversized->IsStatusOk());
    EXPECT_LE(oversized->Body().size(), zr::kMaxReplyBodyBytes);
    // A fresh request must work again, so the failure does not stick to a pooled handle.
    EXPECT_EQ(Request("/v3/api/echo")->Perform()->CurlCode(), CURLE_OK);
}

TEST_F(HttpRequestE2e, FailuresAreReportedAndNotRetried)
{
    ResetStats();
    const auto closed = Request("/v3/api/fail?mode=close")->Perform();
    EXPECT_EQ(closed->CurlCode(), CURLE_GOT_NOTHING);
    EXPECT_EQ(closed->HttpCode(), 0);
    EXPECT_FALSE(closed->IsHttpOk());

    const auto error = Request("/v3/api/fail?mode=500")->Perform();
    // An error page is still a completed transfer, so the result code is 0 and the failure shows
    // in the HTTP and envelope codes.
    EXPECT_EQ(error->ResultCode(), 0);
    EXPECT_EQ(error->HttpCode(), 500);
    EXPECT_FALSE(error->IsHttpOk());
    EXPECT_EQ(error->StatusCode(), 500) << "the envelope of an error page is still read";

    const QJsonObject stats = Stats();
    // Two calls were made, so two requests mean that neither failure was tried again.
    EXPECT_EQ(Requests(stats, "/v3/api/fail"), 2);
    EXPECT_EQ(stats.value("plain_requests").toInt(), 0);
}

TEST_F(HttpRequestE2e, HttpGetTrustsThePlatformsCaFile)
{
    {
        // The block takes this platform out again before the one below is installed.
        zr::test::ScopedPlatform platform(std::make_shared<zr::test::CoreTestPlatform>("", CaFile()));
        // HttpGet is given no CA file, so success here means it came from the platform.
        const auto resp = zr::HttpGet(Url("/v3/api/status?code=0"), 5, 15);
        EXPECT_EQ(resp->ResultCode(), 0) << resp->ResultMessage();
        EXPECT_TRUE(resp->IsStatusOk());
    }
    zr::test::ScopedPlatform platform(
        std::make_shared<zr::test::CoreTestPlatform>("", s_server->OtherCaFile().toStdString()));
    // The same address fails once the platform names the other CA file, which shows that the file
    // is really used and not just a lenient check.
    EXPECT_EQ(zr::HttpGet(Url("/v3/api/status?code=0"), 5, 15)->CurlCode(), CURLE_PEER_FAILED_VERIFICATION);
}

TEST_F(HttpRequestE2e, PooledHandlesKeepTheirConnections)
{
    // One idle handle: earlier tests left others, each with connections of its own.
    zr::CUrlHandlePool::Instance()->Reset();
    // Opens the connection that the rest should reuse. The counters are reset after it, so its
    // handshake is not counted.
    Request("/v3/api/echo")->Perform();
    ResetStats();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Request("/v3/api/echo")->Perform()->HttpCode(), 200);
    }
    EXPECT_EQ(Stats().value("tls_connections").toInt(), 0) << "every request reused the first connection";
}

// A running process, or one that ended and waits to be reaped.
bool IsRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    // The line reads like "4321 (name) S 1". The name may itself hold spaces and brackets, so the
    // search is for the last closing bracket, and the state letter stands two places after it.
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    // State Z is a process that has ended but has not been reaped, and it counts as no longer
    // running. An empty line has no bracket and counts the same.
    return end >= 0 && line.mid(end + 2, 1) != "Z";
}

TEST(FakeServerLife, AServerEndsWithATestProcessThatAborts)
{
    QProcess orphaner;
    orphaner.start(velmo::test::BuildPath("FAKE_SERVER_ORPHAN"), QStringList());
    ASSERT_TRUE(orphaner.waitForFinished(30000));
    const qint64 pid = orphaner.readAllStandardOutput().trimmed().toLongLong();
    // Text that is not a number converts to 0 and stops the test here. That matters for the kill
    // below, since process id 0 would signal this test's whole process group.
    ASSERT_GT(pid, 0) << orphaner.readAllStandardError().toStdString();
    // Confirms that the helper aborted; after a normal return its server object's destructor would
    // have run and the test would prove nothing.
    EXPECT_EQ(orphaner.exitStatus(), QProcess::CrashExit);
    // Polled for up to ten seconds, because the server ends on its own some time after the helper
    // is gone.
    const bool ended = QTest::qWaitFor([pid] { return !IsRunning(pid); }, 10000);
    // A failing run clears up after itself, so no stray server is left on the machine.
    if (!ended) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    EXPECT_TRUE(ended) << "the fake server outlived its test process";
}

} // namespace
