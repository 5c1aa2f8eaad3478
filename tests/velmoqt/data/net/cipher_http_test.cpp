/*
 * Checks how CCipherHttp wraps a request, turns a raw reply into a code and message, and handles
 * tokens, compression and cancelling. The envelope and reply tests call static functions with
 * prepared values. The CipherHttpLocal tests run against a temporary data folder and a captured
 * log, and their calls end before a request goes out, so no server is needed. The last test covers
 * the size limit of the gzip reader.
 */
#include "client_cipher_http.h"
#include "net_test_env.h"
#include "reply_test_helpers.h"

#include "core/gzip_file.h"
#include "zr_gen/cipher_http_callback.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

namespace {

using velmo::net_test::LogCapture;
using velmo::net_test::MakeReply;
using velmo::net_test::TestServiceContext;

const char kJson[] = "application/json;charset=UTF-8";
const char kOctets[] = "application/octet-stream";

TEST(CipherHttpEnvelope, WrapsUnderReqOrSpreadsBesideTheHeader)
{
    const QJsonObject header{{"token", "tok"}, {"requestId", "{id}"}, {"clientVersion", 303007}, {"timestamp", 1700000000}};
    // The caller's own "header" member must lose to the generated one, otherwise a request body
    // could replace the token.
    const QJsonObject flat = CCipherHttp::BuildEnvelope({{"a", 1}, {"header", "theirs"}}, false, "tok", "{id}", 1700000000);
    EXPECT_EQ(flat, (QJsonObject{{"a", 1}, {"header", header}}));
    // With wrapping on, the body moves under "req" and the header stays beside it.
    const QJsonObject wrapped = CCipherHttp::BuildEnvelope({{"a", 1}}, true, "tok", "{id}", 1700000000);
    EXPECT_EQ(wrapped, (QJsonObject{{"req", QJsonObject{{"a", 1}}}, {"header", header}}));
}

TEST(CipherHttpReplies, PostRepliesFailOnTransportAndHttpErrorsWhateverTheBodySays)
{
    // With HTTP 200 the body decides, and a body that is not JSON gives -1. A transport or HTTP
    // error gives -2, unless the body brings a non-zero code of its own: status 500 with code 0
    // becomes -2, while status 503 with code 503 keeps 503 and the text "down".
    const struct {
        const char* name;
        int result;
        int http;
        const char* type;
        const char* body;
        int code;
        const char* message;
    } cases[] = {
        {"success", 0, 200, kJson, R"({"status":{"code":0,"message":""}})", 0, ""},
        {"server refusal", 0, 200, kJson, R"({"status":{"code":1002,"message":"no"}})", 1002, "no"},
        {"top-level code", 0, 200, kJson, R"({"code":5,"message":"x"})", 5, "x"},
        {"not JSON", 0, 200, "text/html", "<html/>", -1, ""},
        {"transport failure", 28, 0, "", "", -2, "network error, result code: 28 transfer failed"},
        {"HTTP 500 with a success body", 0, 500, kJson, R"({"status":{"code":0,"message":"ok"}})", -2, "HTTP status 500"},
        {"HTTP 404 page", 0, 404, "text/html", "<html/>", -2, "HTTP status 404"},
        {"HTTP 503 with its own code", 0, 503, kJson, R"({"status":{"code":503,"message":"down"}})", 503, "down"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CCipherHttpRsp reply = CCipherHttp::ReplyOfPost(MakeReply(c.result, c.http, c.type, c.body));
        EXPECT_EQ(reply.code, c.code);
        EXPECT_EQ(reply.statusCode, c.code);
        EXPECT_EQ(reply.message, QString(c.message));
        EXPECT_EQ(reply.IsSuccess(), c.code == 0);
    }
    // A page that is not JSON keeps its raw text, so the caller can still look at what came back.
    const CCipherHttpRsp page = CCipherHttp::ReplyOfPost(MakeReply(0, 200, "text/html", "<html/>"));
    EXPECT_EQ(page.text, "<html/>");
    EXPECT_TRUE(page.json.isEmpty());
    // No reply object at all counts as a transport failure, the same -2.
    EXPECT_EQ(CCipherHttp::ReplyOfPost(nullptr).code, -2);
}

TEST(CipherHttpReplies, TransferRepliesNeverPassAnErrorStatusOrAJsonBodyInPlaceOfTheFile)
{
    // Unlike a post, a transfer passes its result code through: 42 stays 42. The same JSON body
    // with code 0 is a success for an upload and -2 for a download, where file bytes were
    // expected.
    const struct {
        const char* name;
        int result;
        int http;
        const char* type;
        const char* body;
        bool download;
        int code;
    } cases[] = {
        {"file bytes", 0, 200, kOctets, "", true, 0},
        {"upload accepted", 0, 200, kJson, R"({"status":{"code":0},"fileId":"f"})", false, 0},
        {"cancelled", 42, 200, kOctets, "", true, 42},
        {"refused upload", 0, 200, kJson, R"({"status":{"code":1101,"message":"full"}})", false, 1101},
        {"JSON in place of the file", 0, 200, kJson, R"({"status":{"code":0}})", true, -2},
        {"HTTP 500 octets", 0, 500, kOctets, "", true, -2},
        {"HTTP 500 upload", 0, 500, kJson, R"({"status":{"code":0}})", false, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CCipherHttp::ReplyOfTransfer(MakeReply(c.result, c.http, c.type, c.body), c.download).code, c.code);
    }
}

// Keeps the last argument of each progress call and ignores the paths and amounts.
class CountingProgress final : public zr_gen::CipherHttpCallback {
public:
    void OnProgress(const std::string&, const std::string&, double, double, double, double, bool, int32_t kind) override
    {
        kinds.push_back(kind);
    }
    std::vector<int32_t> kinds;
};

// Gives each test its own data folder, log capture and service context. No api is set in the
// context, so there is no token to send with.
class CipherHttpLocal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works without its
        // folder.
        ASSERT_TRUE(m_dir.isValid());
        m_log = LogCapture::Install();
        auto context = std::make_shared<TestServiceContext>();
        context->coreDataDir = m_dir.filePath("core");
        SetServiceContext(context);
    }
    // Runs before the members are destroyed, so the context no longer names the folder when
    // QTemporaryDir deletes it.
    void TearDown() override { SetServiceContext(nullptr); }

    QStringList Copies() const
    {
        // entryList returns an empty list for a folder that does not exist, so this also works
        // before an upload has created it.
        return QDir(m_dir.filePath("core/velmoqt/multipart/upload")).entryList(QDir::Files);
    }

    QTemporaryDir m_dir;
    std::shared_ptr<LogCapture> m_log;
};

TEST_F(CipherHttpLocal, WithoutATokenNothingIsSent)
{
    const CCipherHttpRsp reply = CCipherHttp::Post("/v3/api/zrinfo/serverinfo", {}, false);
    EXPECT_EQ(reply.code, -1);
    EXPECT_EQ(reply.message, "CCipherHttp post failed, uri: /v3/api/zrinfo/serverinfo, http token is empty");
    EXPECT_TRUE(m_log->Contains("CCipherHttp <== /v3/api/zrinfo/serverinfo, token is empty"));
    // Cancelling a key that was never registered must do nothing, and the failed post must leave
    // no entry behind.
    CCipherHttp::CancelRequest("nobody");
    EXPECT_EQ(CCipherHttp::RegisteredCount(), 0);
}

TEST_F(CipherHttpLocal, AFailedCompressionSendsNothingAndLeavesNoCopy)
{
    const QString missing = m_dir.filePath("missing.bin");
    const CCipherHttpRsp reply = CCipherHttp::UploadFile("key-0", "/v3/api/zrfile/upload.file", "fid", missing,
                                                         nullptr, false, "", "", "", true);
    EXPECT_EQ(reply.code, -1);
    EXPECT_EQ(reply.message, "CCipherHttp compress file failed, path : " + missing);
    EXPECT_TRUE(m_log->Contains("failed to zip file:"));
    EXPECT_EQ(Copies(), QStringList());
}

// The source is a FIFO: the compression blocks reading it until the test opens the other end, so
// the cancel lands while it runs.
TEST_F(CipherHttpLocal, CancellingDuringCompressionEndsTheUploadAtOnceAndTheCopyIsRemoved)
{
    const QString fifo = m_dir.filePath("source.fifo");
    // Opening a FIFO for reading blocks until a writer opens it, which gives a compression that
    // stays busy for as long as the test wants.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    auto progress = std::make_shared<CountingProgress>();
    // The async policy is required: a deferred call would not start until get, and the wait for
    // the copy would time out. The lambda captures by reference, which holds because the future is
    // declared after those locals and its destructor waits for the thread.
    auto upload = std::async(std::launch::async, [&] {
        // The file id contains slashes and dots on purpose; the copy must still appear directly in
        // the upload folder, where Copies looks.
        return CCipherHttp::UploadFile("key-1", "/v3/api/zrfile/upload.file", "../fid/1", fifo, progress, false, "",
                                       "", "", true);
    });
    // The compression opened its copy before it blocked on the source.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Copies().size() == 1; }, 5000));
    EXPECT_FALSE(Copies().first().contains("/"));

    CCipherHttp::CancelRequest("key-1");
    // No writer has opened the FIFO yet, so the compression is still blocked; the upload has to
    // return without waiting for it.
    ASSERT_EQ(upload.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    const CCipherHttpRsp reply = upload.get();
    EXPECT_EQ(reply.code, -1);
    EXPECT_EQ(reply.message, "CCipherHttp compress file failed, path : " + fifo);
    EXPECT_TRUE(m_log->Contains("User had Cancel upload file " + fifo.toStdString()));

    // Let the abandoned compression finish: it removes its copy.
    const int writer = ::open(fifo.toLocal8Bit().constData(), O_WRONLY);
    // The open succeeds once it meets the blocked reader. Closing without writing a byte gives the
    // reader end of file, and the compression can end.
    ASSERT_GE(writer, 0);
    ::close(writer);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Copies().isEmpty(); }, 5000)) << Copies().join(' ').toStdString();
}

// Compressed downloads are inflated with a cap, so a small stream cannot fill the disk.
TEST_F(CipherHttpLocal, InflatingStopsAtTheSizeCap)
{
    const QString plain = m_dir.filePath("zeros.bin");
    const QString packed = m_dir.filePath("zeros.gz");
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4 << 20, '\0'));
    // Closed first so that the buffered bytes are on disk before the file is compressed.
    file.close();
    ASSERT_TRUE(zr::GzipCompressFile(plain.toStdString(), packed.toStdString()));
    std::string why;
    // The 4194304 zeros shrink to a few kilobytes, and the limit here is 1048576 bytes, a quarter
    // of the real size.
    EXPECT_FALSE(zr::GzipDecompressFile(packed.toStdString(), m_dir.filePath("out1").toStdString(), why, 1 << 20));
    EXPECT_EQ(why, "inflated size exceeds the limit");
    // The output written before the stop must not pass the limit either.
    EXPECT_LE(QFileInfo(m_dir.filePath("out1")).size(), 1 << 20);
    // The limit is inclusive: a file of exactly 4194304 bytes passes with that limit. It also
    // shows that the packed file was sound and the limit alone caused the failure above.
    EXPECT_TRUE(zr::GzipDecompressFile(packed.toStdString(), m_dir.filePath("out2").toStdString(), why, 4 << 20));
    EXPECT_EQ(QFileInfo(m_dir.filePath("out2")).size(), 4 << 20);
}

} // namespace
