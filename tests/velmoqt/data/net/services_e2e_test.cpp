/*
 * Runs the upgrade, file, avatar, QR code and statistics services against a running test server,
 * and checks both what they return and which requests the server recorded. RunTestsSignedIn gets
 * the addresses of g_server and g_startFailure from main and has to set the first before a test
 * can run. The fixture resets the server before each test, which the exact request counts rely on.
 * Tests then bend the server's answers through /control/config.
 */
#include "avatar_service.h"
#include "client_cipher_http.h"
#include "file_service.h"
#include "qrcode_service.h"
#include "signed_in_enterprise.h"
#include "statisc_service.h"
#include "upgrade_service.h"

#include "data/msg_info.h"
#include "zr_gen/cipher_http_callback.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>

namespace {

using velmo::net_test::SignedInEnterprise;

SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;

// Turns the first progress report into a signal a test can wait for. The report and the wait
// happen on different threads, so m_seen is touched only under m_mutex. It is never set back, so a
// Wait that starts after the report returns at once.
class FirstProgress final : public zr_gen::CipherHttpCallback {
public:
    void OnProgress(const std::string&, const std::string&, double, double, double, double, bool, int32_t) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen = true;
        m_changed.notify_all();
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate is checked before sleeping and after each wake-up, so an early report is
        // not missed and a spurious wake-up does not count. Without a report the result is false
        // after 20 seconds.
        return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_seen; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_seen = false;
};

// A file that can't be opened reads as empty, so callers compare with a known content or size that
// is not zero.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString Md5(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The reqId is also the handle for CCipherHttp::CancelRequest. In the download test, type 3 with
// compress 0 goes to zrfile/download, and type 16 with compress 2 goes to download.original.image.
CMsgInfo FileMessage(const QString& reqId, int msgType, const QString& fileId, const QString& path, int compress)
{
    CMsgInfo msg;
    msg.reqId = reqId;
    msg.sessionId = QStringLiteral("g-engineering");
    msg.sessType = 1;
    msg.msgType = msgType;
    msg.fileInfo.fileId = fileId;
    msg.fileInfo.filePath = path;
    msg.fileInfo.compress = compress;
    return msg;
}

class ServicesE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test uses a null
        // g_server.
        ASSERT_NE(g_server, nullptr) << g_startFailure;
        g_server->Control("/control/config/reset");
        g_server->Control("/control/enterprise/reset");
        g_server->Control("/control/reset");
        ASSERT_TRUE(m_dir.isValid());
    }
    static QJsonArray Requests(const char* path) { return g_server->Requests(QString::fromLatin1(path)); }

    QTemporaryDir m_dir;
};

TEST_F(ServicesE2e, PostsCarryTheEnvelopeWithDistinctRequestIds)
{
    ServerInfo info;
    CServiceError error;
    ASSERT_TRUE(CUpgradeService().GetServerInfo(info, error)) << error.message.toStdString();
    EXPECT_EQ(info.type, "private");
    EXPECT_EQ(info.version, 30307);
    // Unlike GetServerInfo this call has a "req" member, and it gives a second request id to
    // compare with the first.
    EXPECT_EQ(CCipherHttp::Post("/v3/api/zrinfo/serverinfo", {{"a", 1}}, true).code, 0);

    const QJsonArray sent = Requests("/v3/api/zrinfo/serverinfo");
    ASSERT_EQ(sent.size(), 2);
    const QJsonObject first = sent[0].toObject().value("envelope").toObject();
    const QJsonObject second = sent[1].toObject().value("envelope").toObject();
    // The envelope holds "header" twice, which a QJsonObject can't represent because its keys are
    // unique. The order and the repetition are therefore checked on the list of member names.
    EXPECT_EQ(first.value("members").toArray(), (QJsonArray{"header", "header"}));
    EXPECT_EQ(second.value("members").toArray(), (QJsonArray{"header", "req", "header"}));
    const QJsonObject ours = first.value("headers").toArray()[0].toObject();
    EXPECT_EQ(ours.value("clientVersion").toInt(), 303007);
    EXPECT_FALSE(ours.value("token").toString().isEmpty());
    // The id must be a GUID in braces, with lowercase hex groups of 8, 4, 4, 4 and 12 digits; the
    // anchors allow nothing around it.
    const QRegularExpression braced("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$");
    EXPECT_TRUE(braced.match(ours.value("requestId").toString()).hasMatch());
    EXPECT_NE(ours.value("requestId"), second.value("headers").toArray()[0].toObject().value("requestId"));

    // A refusal with an HTTP error status is a failure whatever the body's code.
    g_server->Control("/control/config",
                      R"({"path_replies":{"/v3/api/zrinfo/serverinfo":{"status":0,"http":500}}})");
    error = {};
    EXPECT_FALSE(CUpgradeService().GetServerInfo(info, error));
    EXPECT_NE(error.code, 0);
}

TEST_F(ServicesE2e, DownloadsPlainAndUnzippedFilesAndAJsonErrorBody)
{
    CFileService files;
    const QString plan = m_dir.filePath("plan.txt");
    const auto plain = files.DownloadFile(FileMessage("{req-1}", 3, "file-plan-000000000001", plan, 0), nullptr, false);
    ASSERT_EQ(plain.code, 0) << plain.message.toStdString();
    EXPECT_EQ(ReadAll(plan), QByteArray("Q3 plan: ship the client.\n\n"));
    EXPECT_EQ(Requests("/v3/api/zrfile/download").size(), 1);

    // Sent gzip-compressed (its "compress" is 2) and unpacked into the target.
    const QString logo = m_dir.filePath("logo.png");
    const auto image = files.DownloadFile(FileMessage("{req-2}", 16, "image-logo-00000000001", logo, 2), nullptr, false);
    ASSERT_EQ(image.code, 0) << image.message.toStdString();
    EXPECT_EQ(ReadAll(logo).size(), 40000);
    EXPECT_EQ(Requests("/v3/api/zrfile/download.original.image").size(), 1);

    const QString missing = m_dir.filePath("missing.bin");
    // The server answers with an error object instead of file data. Its code and text must reach
    // the caller, and the object must not end up on disk as the file.
    const auto refused = files.DownloadFile(FileMessage("{req-3}", 3, "no-such-file-000000001", missing, 0), nullptr, false);
    EXPECT_EQ(refused.code, 1000);
    EXPECT_EQ(refused.message, "file is not exist");
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(ServicesE2e, UploadsCompressedAfterASearchAndNotTwice)
{
    // The numbers 0 to 19999, each followed by a space, make 20 + 270 + 3600 + 45000 + 60000 =
    // 108890 bytes that vary and still compress.
    QByteArray content;
    for (int i = 0; i < 20000; ++i) {
        content += QByteArray::number(i) + ' ';
    }
    const QString source = m_dir.filePath("report.txt");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing flushes the buffered bytes, so the upload, which gets only the path, finds the whole
    // content.
    file.close();

    CFileService files;
    CServiceError error;
    const CMsgInfo msg = FileMessage("{up-1}", 3, "upload-report-0000001", source, 2);
    ASSERT_TRUE(files.UploadFile(msg, nullptr, source, error)) << error.message.toStdString();
    const QJsonArray uploads = Requests("/v3/api/zrfile/upload.file");
    ASSERT_EQ(uploads.size(), 1);
    QJsonObject filePart;
    QJsonObject fields;
    // Sorts the multipart form: the part with a filename is the file, the others are plain fields
    // kept by name.
    for (const auto& part : uploads[0].toObject().value("parts").toArray()) {
        const QJsonObject p = part.toObject();
        if (p.value("filename").isString()) {
            filePart = p;
        } else {
            fields.insert(p.value("name").toString(), p.value("value"));
        }
    }
    EXPECT_TRUE(filePart.value("gzip").toBool());
    // Comparing the hash of the unpacked data keeps the check independent of how gzip packed it.
    EXPECT_EQ(filePart.value("gunzip_md5").toString(), Md5(content));
    EXPECT_EQ(filePart.value("filename").toString(), "report.txt");
    EXPECT_EQ(fields.value("fileId").toString(), "upload-report-0000001");
    EXPECT_EQ(fields.value("bucketId").toString(), "g-engineering");
    // The working folder for uploads must hold no files once the call returns. A folder that does
    // not exist gives the same empty list.
    EXPECT_EQ(QDir(g_server->StorageDir() + "/core/velmoqt/multipart/upload").entryList(QDir::Files), QStringList());

    // Found by the search: no second transfer.
    EXPECT_TRUE(files.UploadFile(msg, nullptr, source, error));
    // Each of the two uploads searched first, so there are two searches but still one transfer.
    EXPECT_EQ(Requests("/v3/api/zrfile/search.file").size(), 2);
    EXPECT_EQ(Requests("/v3/api/zrfile/upload.file").size(), 1);

    g_server->Control("/control/config", R"({"space_full":true})");
    error = {};
    // This needs a new file id, since the search already finds the first one and the upload would
    // end there.
    EXPECT_FALSE(files.UploadFile(FileMessage("{up-2}", 3, "upload-other-00000001", source, 0), nullptr, source, error));
    EXPECT_EQ(error.code, 1101);
}

TEST_F(ServicesE2e, CancellingADownloadMidTransferLeavesNoTarget)
{
    // The file goes out in 4000000 / 32768, so 123 chunks, one every 20 ms. That is about 2.4
    // seconds, time enough to cancel in the middle.
    g_server->Control("/control/config",
                      R"({"files":{"slow-file-000000000001":{"size":4000000,"chunk":32768,"interval_ms":20}}})");
    const QString target = m_dir.filePath("slow.bin");
    auto progress = std::make_shared<FirstProgress>();
    const CMsgInfo msg = FileMessage("{slow-1}", 3, "slow-file-000000000001", target, 0);
    // The lambda holds references to msg and progress. The future is declared after them and so
    // destroyed first, and its destructor waits for the thread, even when an ASSERT leaves the
    // test early.
    auto pending = std::async(std::launch::async, [&] { return CFileService().DownloadFile(msg, progress, false); });
    // The first report proves that the transfer is under way; a cancel sent earlier might find no
    // request with this id.
    ASSERT_TRUE(progress->Wait());
    CCipherHttp::CancelRequest("{slow-1}");
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(15)), std::future_status::ready);
    EXPECT_NE(pending.get().code, 0);
    EXPECT_FALSE(QFile::exists(target));
    // The cancelled request must also have left the registry, not just have returned.
    EXPECT_EQ(CCipherHttp::RegisteredCount(), 0);
}

TEST_F(ServicesE2e, AvatarsAreListedAndFetchedIntoTheAvatarFolder)
{
    auto avatars = CAvatarService::GetInstance();
    CServiceError error;
    std::vector<std::pair<QString, qint64>> list;
    // Three ids are asked for and two come back: 57 is left out without failing the call.
    ASSERT_TRUE(avatars->GetAvatarFileIdList({55, 56, 57}, list, error));
    ASSERT_EQ(list.size(), 2U);
    EXPECT_EQ(list[0], std::make_pair(QString("avatar-alice-000000001"), qint64(55)));
    EXPECT_EQ(list[1].second, 56);

    QString sessionAvatar;
    ASSERT_TRUE(avatars->DownloadSessionAvatar("g-engineering", sessionAvatar, error));
    EXPECT_EQ(sessionAvatar, "avatar-group-engineering-01");
    CAvatarInfo info;
    // This takes the file id that DownloadSessionAvatar has just delivered, so the two calls can't
    // be swapped. The picture is stored under the bare session id.
    ASSERT_TRUE(avatars->DownloadAvatar("g-engineering", sessionAvatar, info));
    EXPECT_EQ(info.isSmall, 1);
    EXPECT_EQ(info.filePath, g_server->Context()->avatarDir + "/g-engineering");
    EXPECT_EQ(ReadAll(info.filePath).size(), 2800);
    // The same info is filled again; the key 55 and 3000 bytes instead of 2800 show that it now
    // describes the large picture.
    ASSERT_TRUE(avatars->DownloadAvatarLarge(55, "avatar-alice-000000001", info));
    EXPECT_EQ(info.keyId, "55");
    EXPECT_EQ(ReadAll(info.filePath).size(), 3000);
    EXPECT_TRUE(avatars->GetAvatarSwitch(error));

    g_server->Control("/control/config",
                      R"({"path_replies":{"/v3/api/zrinfo/get.avatar.switch":{"status":1001,"message":"busy"}}})");
    error = {};
    EXPECT_FALSE(avatars->GetAvatarSwitch(error));
    EXPECT_EQ(error.code, 1001);
}

TEST_F(ServicesE2e, QrCodeDataBeforeSignInCarriesNoToken)
{
    QString data;
    QString uuid;
    CServiceError error;
    ASSERT_TRUE(QrcodeService().GetQrcodeData(data, uuid, error)) << error.message.toStdString();
    const QJsonArray sent = Requests("/v3/api/zrinfo/qrcode.get");
    ASSERT_EQ(sent.size(), 1);
    // The uuid handed to the caller must be the one the server received, not a second one made up
    // locally.
    EXPECT_EQ(uuid, sent[0].toObject().value("qr_uuid").toString());
    EXPECT_TRUE(data.startsWith("iVBORw0KGgo"));
    const QJsonObject envelope = sent[0].toObject().value("envelope").toObject();
    EXPECT_EQ(envelope.value("members").toArray(), (QJsonArray{"clientType", "header", "header"}));
    const QJsonObject ours = envelope.value("headers").toArray()[0].toObject();
    // The comparison is exact and keys() is sorted, so a token or any other extra member would
    // fail it. Other requests in this run do carry a token.
    EXPECT_EQ(ours.keys(), (QStringList{"requestId", "timestamp"}));
}

TEST_F(ServicesE2e, VersionCheckReportIsRelayedOnlyWhenConfigured)
{
    auto report = std::make_shared<VMStatisc>();
    // With no address configured nothing is relayed and the report does not count as done, so the
    // same object can try again below.
    report->_report();
    EXPECT_FALSE(report->Done());
    EXPECT_EQ(Requests("/maker/version.check").size(), 0);

    g_server->Context()->versionCheckUrl = QString::fromStdString(g_server->Url("/maker/version.check"));
    report->_report();
    EXPECT_TRUE(report->Done());
    EXPECT_EQ(report->AllowState(), 1);
    const QJsonArray relayed = Requests("/maker/version.check");
    ASSERT_EQ(relayed.size(), 1);
    EXPECT_EQ(relayed[0].toObject().value("relayed").toString(), "{\"report\":\"velmo 3.3.7 at Acme Trading\"}");
    EXPECT_EQ(Requests("/v3/api/zrstatisc/version.check.4").size(), 1);
    report->_report();
    // Three calls of _report have left two requests here, so not each of them asked the server.
    EXPECT_EQ(Requests("/v3/api/zrstatisc/version.check.3").size(), 2);
    // SetUp resets only the server's side. This address lives in the client's context and would
    // stay set for later tests.
    g_server->Context()->versionCheckUrl.clear();

    EXPECT_TRUE(StatiscService()._postStatisData("custom"));
}

} // namespace

int main(int argc, char** argv)
{
    // Created before the server and the tests start, since Qt's event handling relies on an
    // application object.
    QCoreApplication app(argc, argv);
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
