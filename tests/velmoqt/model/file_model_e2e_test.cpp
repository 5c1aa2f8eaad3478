// The file model on the real data managers (the session store in a temporary folder) against the
// fake enterprise, signed in as alice (gid 55): message downloads with every answer the server
// can give, pictures, uploads, cancels, a folder zipped and sent, the net disk and the web pages'
// transfers.

#include "file_http_callback.h"
#include "file_model_test_support.h"

#include "client_utils/file_helpers.h"
#include "client_utils/session_id.h"
#include "data/content_segments.h"
#include "file_data_mgr.h"
#include "platform/device_identity.h"
#include "session_data_mgr.h"
#include "setting_data_mgr.h"
#include "signed_in_enterprise.h"
#include "sqlcipher_loader.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>

namespace {

using velmo::file_model_test::FileModelContext;
using velmo::file_model_test::Settle;
using velmo::file_model_test::WriteFile;
using velmo::net_test::SignedInEnterprise;

// One server is shared by all tests and filled in through the pointers main hands over. While it
// is null, SetUp skips the test and gives g_startFailure as the reason.
SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;

const QString kDbPassword = QStringLiteral("file_model_e2e_key");
const QString kPlanId = QStringLiteral("file-plan-000000000001");
const QByteArray kPlanText = "Q3 plan: ship the client.\n\n";

std::string Json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Drives a real CFileModel and watches its signals with spies, while the fake server is steered
// through its control paths. The server is shared, but the folder, the stores and the model are
// made anew for each test.
class FileModelE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (g_server == nullptr) {
            GTEST_SKIP() << "fake server: " << g_startFailure;
        }
        ASSERT_TRUE(m_dir.isValid());
        // What an earlier test configured or requested would otherwise leak into this one. The
        // tests compare absolute request counts, such as exactly one upload, so they need to start
        // from a clean server.
        g_server->Control("/control/enterprise/reset");
        g_server->Control("/control/config/reset");
        g_server->Control("/control/reset");
        m_context->MakeFolders();
        ClientUtils::SetAppContext(m_context);
        m_context->session = std::make_shared<CSessionDataMgr>();
        ASSERT_TRUE(m_context->session->Init(55, m_context->GetDbDir(), kDbPassword));
        m_context->setting = std::make_shared<CSettingDataMgr>();
        m_context->setting->Init(55);
        m_context->files = std::make_shared<CFileDataMgr>();
        m_context->files->Init();
        // The stores are filled in before the context is handed to the model side, so that the
        // model's Init and the login signal below find a session store, settings and a file
        // manager.
        SetModelContext(m_context);

        m_model = model_tasks::MakeSharedQObject<CFileModel>();
        // Replaces the model's sleep with one that returns at once, so pauses taken through it
        // cost the tests no time. The growing pause between failed pictures does not go through
        // it; that one is measured by the clock.
        m_model->SetSleep([](int) {});
        m_model->Init();
        emit CModelHub::Instance()->onLoginSucc(55);
    }
    void TearDown() override
    {
        // The model has to be gone before the stores are shut down and reset, because its
        // transfers work on them.
        velmo::model_test::ReleaseAndWait(m_model);
        // TearDown also runs when SetUp skipped the test or failed early, and then there may be no
        // session to shut down.
        if (m_context->session) {
            m_context->session->Shutdown();
        }
        m_context->session.reset();
        m_context->setting.reset();
        m_context->files.reset();
        SetModelContext(nullptr);
        ClientUtils::SetAppContext(nullptr);
    }

    void Config(const QJsonObject& config) { g_server->Control("/control/config", Json(config)); }
    // The path answers with this status (and message) instead of its own success.
    void Script(const QString& path, int status, const QString& message = QStringLiteral("scripted"))
    {
        Config({{"path_replies", QJsonObject{{path, QJsonObject{{"status", status}, {"message", message}}}}}});
    }
    // Builds a file message from 56 in a group session, with a new message id on each call, the
    // first being 1001. An empty name leaves the path empty too, for tests that set their own path
    // or want none.
    CMsgInfo FileMsg(const QString& reqId, int msgType, const QString& fileId, const QString& name)
    {
        CMsgInfo msg;
        msg.reqId = reqId;
        msg.sessionId = QStringLiteral("g-engineering");
        msg.sessType = 1;
        msg.msgId = 1000 + (++m_msgIds);
        msg.sender = 56;
        msg.msgType = msgType;
        msg.fileInfo.compress = 0;
        msg.fileInfo.fileId = fileId;
        msg.fileInfo.fileName = name;
        // The length of kPlanText in bytes. Tests that use a file of another size and depend on it
        // set the size themselves.
        msg.fileInfo.fileSize = 27;
        msg.fileInfo.filePath = name.isEmpty() ? QString() : m_context->GetRecvFilePath() + "/" + name;
        return msg;
    }
    // Waits for the end state of a message transfer and returns the states it went through.
    std::vector<int> States(QSignalSpy& spy, int count)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return spy.size() >= count; }, 20000));
        std::vector<int> states;
        for (const auto& args : spy) {
            // In a row of onFileChanged, index 4 is the local path, 5 the state, 6 the request id
            // and 7 the size. All rows received so far are returned, not just count of them, so a
            // surplus signal that is already in makes the comparison fail.
            states.push_back(args[5].toInt());
        }
        return states;
    }

    QTemporaryDir m_dir;
    // Must stay below m_dir, since its initialiser reads the path of that folder and members are
    // initialised in the order of declaration.
    std::shared_ptr<FileModelContext> m_context = std::make_shared<FileModelContext>(m_dir.path());
    std::shared_ptr<CFileModel> m_model;
    int m_msgIds = 0;
};

TEST_F(FileModelE2e, AMessageFileIsDownloadedWithProgressAndItsSize)
{
    // 600000 bytes in chunks of 32768 make 19 chunks, and at 40 ms each the transfer takes about
    // 760 ms. That is longer than the 500 ms between progress signals, so at least one arrives
    // before the final 100.
    Config({{"files", QJsonObject{{"slow-file-000000000001",
                                    QJsonObject{{"size", 600000}, {"chunk", 32768}, {"interval_ms", 40}}}}}});
    QSignalSpy changed(m_model.get(), &CFileModel::onFileChanged);
    QSignalSpy progress(m_model->GetHttpCallback(), &CHttpCallback::onProgress);
    CMsgInfo msg = FileMsg("{d-1}", 3, "slow-file-000000000001", "slow.bin");
    msg.fileInfo.fileSize = 600000;
    m_model->DownloadFile(msg, false, true);
    EXPECT_EQ(States(changed, 2), (std::vector<int>{kFileRecving, kFileSucc}));
    EXPECT_EQ(changed[1][7].toLongLong(), 600000) << "success carries the size";
    EXPECT_EQ(QFileInfo(msg.fileInfo.filePath).size(), 600000);
    // Waited for separately, because the progress signal comes from the callback object and need
    // not have arrived when the model reports success.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !progress.isEmpty() && progress.last()[2].toInt() == 100; }, 5000));
    EXPECT_GE(progress.size(), 2) << "progress in between, thinned to one per 500 ms";
}

TEST_F(FileModelE2e, EveryDownloadAnswerEndsInItsStateAndSignal)
{
    struct Case {
        const char* what;
        int status; // 0: the server's own answer
        int msgType;
        QString fileId;
        std::vector<int> states; // onFileChanged
        bool forbidden;
        bool videoMissing;
    };
    const QString download = QStringLiteral("/v3/api/zrfile/download");
    // Rows with status 0 rely on what the server itself knows, so an unknown file id ends as
    // expired. The forbidden row stops at kFileRecving in onFileChanged because its end is told by
    // onSvrForbiddenDownload instead. A missing video raises both the expired state and its own
    // signal.
    const Case cases[] = {
        {"a file", 0, 3, kPlanId, {kFileRecving, kFileSucc}, false, false},
        {"code 4", 4, 3, kPlanId, {kFileRecving, kFileRecvFailed}, false, false},
        {"code 42", 42, 3, kPlanId, {kFileRecving, kFileRecvFailed}, false, false},
        {"no such file", 0, 3, "file-gone-00000000001", {kFileRecving, kFileExpired}, false, false},
        {"forbidden", int(kFileSvrForbidden), 3, kPlanId, {kFileRecving}, true, false},
        {"any other code fails, never stays downloading", 7, 3, kPlanId, {kFileRecving, kFileRecvFailed}, false, false},
        {"a voice message is silent", 0, 4, kPlanId, {}, false, false},
        {"a missing video", 0, 13, "video-gone-0000000001", {kFileRecving, kFileExpired}, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_server->Control("/control/config/reset");
        if (c.status != 0) {
            Script(download, c.status);
        }
        QSignalSpy changed(m_model.get(), &CFileModel::onFileChanged);
        QSignalSpy forbidden(m_model.get(), &CFileModel::onSvrForbiddenDownload);
        QSignalSpy videoMissing(m_model.get(), &CFileModel::onDownloadVideoNotExist);
        // The request id and the file name change with n, so no case runs into the transfer or the
        // saved file of an earlier one.
        m_model->DownloadFile(FileMsg(QStringLiteral("{codes-%1}").arg(n), c.msgType, c.fileId,
                                      QStringLiteral("codes-%1.bin").arg(n)),
                              true, false);
        ++n;
        // A marker download behind it on the same queue: everything before it has ended.
        QSignalSpy marker(m_model.get(), &CFileModel::onFileChanged);
        // The voice row gives no signal to wait for, and a surplus signal could come late in any
        // row. Waiting for the marker covers both without a fixed delay.
        m_model->DownloadFile(FileMsg("{marker}", 3, "", ""), false, false);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (const auto& args : marker) {
                if (args[6].toString() == "{marker}") {
                    return true;
                }
            }
            return false;
        }, 20000));
        std::vector<int> states;
        for (const auto& args : changed) {
            // Both spies listen to the same signal, so the marker's rows land in this one too and
            // have to be left out before the states are compared.
            if (args[6].toString() != "{marker}") {
                states.push_back(args[5].toInt());
            }
        }
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(forbidden.size(), c.forbidden ? 1 : 0);
        if (c.forbidden) {
            EXPECT_EQ(forbidden[0][5].toInt(), kFileRecvFailedNoRetry);
        }
        EXPECT_EQ(videoMissing.size(), c.videoMissing ? 1 : 0);
    }
}

TEST_F(FileModelE2e, APictureIsTriedThreeTimesAndANameFromOutsideStaysInTheImageFolder)
{
    const QString image = QStringLiteral("/v3/api/zrfile/download.original.image");
    Script(image, 7);
    QSignalSpy changed(m_model.get(), &CFileModel::onFileChanged);
    CMsgInfo msg = FileMsg("{img-1}", 16, "image-logo-00000000001", "");
    // The folders in the name are dropped and the file id is put in front, so the picture ends up
    // as image-logo-00000000001_escape.png inside the image folder.
    msg.fileInfo.fileName = "../../escape.png";
    msg.fileInfo.compress = 2;
    msg.SetHasImage(true);
    m_model->DownloadImg(msg, true);
    // For a picture the receiving state is set on the caller's message during the call and is not
    // signalled. That is why row 0 of the spy is already the end state, unlike with files.
    EXPECT_EQ(msg.fileInfo.fileState, kFileRecving);
    ASSERT_TRUE(changed.wait(20000));
    EXPECT_EQ(changed[0][5].toInt(), kFileRecvFailed);
    // The tries are hidden from the caller: the server sees kImageTries requests, while the spy
    // gets a single failure after the last one.
    EXPECT_EQ(g_server->Requests(image).size(), CFileModel::kImageTries);

    g_server->Control("/control/config/reset");
    CMsgInfo again = msg;
    // Asked for as the user (true), so the pause that follows the failure above does not hold this
    // request back.
    m_model->DownloadImg(again, true);
    ASSERT_TRUE(changed.wait(20000));
    EXPECT_EQ(changed[1][5].toInt(), kFileSucc);
    const QString kept = m_context->GetImageDir() + "/image-logo-00000000001_escape.png";
    EXPECT_EQ(changed[1][4].toString(), kept);
    EXPECT_EQ(QFileInfo(kept).size(), 40000);

    // A news card's picture.
    QSignalSpy news(m_model.get(), &CFileModel::onDownloadNewsImgSucc);
    NewsItem item;
    item.mediaId = "image-logo-00000000001";
    // For a news picture this field is the local path the download is written to.
    item.extraText = m_context->GetImageDir() + "/news.png";
    // 0 means not called yet, 1 success and 2 failure, so a callback that never ran is told apart
    // from one that reported a failure. It is read right after the signal, so the callback must
    // have run by then.
    std::atomic<int> newsDone{0};
    m_model->DownloadNewsImg("{news-1}", item, [&](bool ok) { newsDone = ok ? 1 : 2; });
    ASSERT_TRUE(news.wait(20000));
    EXPECT_EQ(newsDone.load(), 1);
    EXPECT_EQ(QFileInfo(item.extraText).size(), 40000);

    QSignalSpy missing(m_model.get(), &CFileModel::onDownloadImgNotExist);
    CMsgInfo gone = FileMsg("{img-2}", 16, "image-gone-0000000001", "");
    gone.fileInfo.fileName = "gone.png";
    gone.SetHasImage(true);
    m_model->DownloadImg(gone, true);
    ASSERT_TRUE(changed.wait(20000));
    EXPECT_EQ(changed[2][5].toInt(), kFileExpired);
    EXPECT_EQ(missing.size(), 1);
}

TEST_F(FileModelE2e, TwoPicturesOfOneNameNeverShareALocalFileAndAFailedOneIsTriedAgainByItself)
{
    // A's download fails and leaves its path waiting; B, of the same name, arrives after it.
    const QString image = QStringLiteral("/v3/api/zrfile/download.original.image");
    Script(image, 7);
    QSignalSpy changed(m_model.get(), &CFileModel::onFileChanged);
    // Two different pictures that share the name clash.png. Their sizes differ, which is how the
    // last check tells whose content lies in a file.
    CMsgInfo a = FileMsg("{clash-a}", 16, "image-dot-000000000001", "");
    a.fileInfo.fileName = "clash.png";
    a.SetHasImage(true);
    m_model->DownloadImg(a, true);
    ASSERT_TRUE(changed.wait(20000));
    ASSERT_EQ(changed[0][5].toInt(), kFileRecvFailed);
    const QString aPath = changed[0][4].toString();

    g_server->Control("/control/config/reset");
    CMsgInfo b = FileMsg("{clash-b}", 16, "image-logo-00000000001", "");
    b.fileInfo.fileName = "clash.png";
    b.SetHasImage(true);
    m_model->DownloadImg(b, true);
    ASSERT_TRUE(changed.wait(20000));
    ASSERT_EQ(changed[1][5].toInt(), kFileSucc);
    // A's file does not exist on disk at this moment, so looking for existing files would not be
    // enough to keep B away from that path. The path has to stay reserved for A while its download
    // is still to be repeated.
    EXPECT_NE(changed[1][4].toString(), aPath);
    EXPECT_FALSE(QFileInfo::exists(aPath)) << "A's path shows nothing of B's picture";

    // A's next try comes by itself after its pause, and A gets its own picture.
    const auto aArrived = [&] {
        // B's success is in the same spy, so the request id has to be compared as well as the
        // state.
        for (const QList<QVariant>& row : changed) {
            if (row[6].toString() == "{clash-a}" && row[5].toInt() == kFileSucc) {
                return true;
            }
        }
        return false;
    };
    // The clock is not replaced in this test, so the first pause passes in real time. The other
    // ten seconds are slack for the download itself.
    ASSERT_TRUE(QTest::qWaitFor(aArrived, int(CFileModel::kImageBackoffFirstMs) + 10000));
    EXPECT_NE(QFileInfo(aPath).size(), QFileInfo(changed[1][4].toString()).size());
}

TEST_F(FileModelE2e, AFailingPictureWaitsAGrowingPauseUnlessTheUserAsks)
{
    // The list asks for a missing picture at every repaint: a failing one must not be fetched in a loop.
    const QString image = QStringLiteral("/v3/api/zrfile/download.original.image");
    Script(image, 7);
    std::atomic<qint64> now{1000};
    m_model->SetClock([&now] { return now.load(); });
    QSignalSpy changed(m_model.get(), &CFileModel::onFileChanged);
    CMsgInfo msg = FileMsg("{img-3}", 16, "image-logo-00000000001", "");
    msg.fileInfo.fileName = "paused.png";
    msg.SetHasImage(true);
    // Works on a copy, so each request starts from the same message state. DownloadImg marks the
    // message as receiving only when it starts a download, and the result tells whether it did.
    const auto ask = [&](bool user) {
        CMsgInfo copy = msg;
        m_model->DownloadImg(copy, user);
        return copy.fileInfo.fileState == kFileRecving;
    };
    // Waits for one more row than there is now, so a failure reported earlier cannot be taken for
    // the new one.
    const auto fails = [&] {
        const int before = changed.size();
        EXPECT_TRUE(QTest::qWaitFor([&] { return changed.size() > before; }, 20000));
        EXPECT_EQ(changed.last()[5].toInt(), kFileRecvFailed);
    };
    ASSERT_TRUE(ask(false));
    fails();
    const int tries = g_server->Requests(image).size();
    EXPECT_EQ(tries, CFileModel::kImageTries);

    struct Case {
        qint64 afterMs;
        bool user;
        bool tried;
    };
    // The pause doubles: 5 s after the first failure, 10 s after the second; a click never waits.
    const Case cases[] = {
        {0, false, false}, {4999, false, false}, {5000, false, true},      // second failure here
        {9999, false, false}, {0, true, true},                              // the user's click: third
        {19999, false, false}, {20000, false, true},
    };
    qint64 failedAt = now;
    int expected = tries;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.afterMs);
        now = failedAt + c.afterMs;
        EXPECT_EQ(ask(c.user), c.tried);
        if (c.tried) {
            fails();
            failedAt = now;
            expected += CFileModel::kImageTries;
        }
        // Checked after refused requests too: these must not reach the server at all, while a
        // granted one costs kImageTries requests.
        EXPECT_EQ(g_server->Requests(image).size(), expected);
    }

    // Once the server has it, the picture arrives and its pause is forgotten.
    g_server->Control("/control/config/reset");
    // Ten minutes is far beyond the 40 s that one more doubling would give after the fourth
    // failure, so a request without a click goes through.
    now = failedAt + 10 * 60 * 1000;
    ASSERT_TRUE(ask(false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.last()[5].toInt() == kFileSucc; }, 20000));
}

TEST_F(FileModelE2e, CancellingADownloadMidTransferReportsTheCancelAndNothingAfter)
{
    // 4000000 bytes in chunks of 32768 at 20 ms each take about two and a half seconds, which
    // leaves time to cancel in the middle.
    Config({{"files", QJsonObject{{"slow-file-000000000002",
                                    QJsonObject{{"size", 4000000}, {"chunk", 32768}, {"interval_ms", 20}}}}}});
    QSignalSpy changed(m_model.get(), &CFileModel::onFileChanged);
    QSignalSpy progress(m_model->GetHttpCallback(), &CHttpCallback::onProgress);
    CMsgInfo msg = FileMsg("{cancel-1}", 3, "slow-file-000000000002", "cancelled.bin");
    m_model->DownloadFile(msg, false, true);
    // The first progress signal proves that data is flowing; a cancel sent earlier might only hit
    // a transfer that is still queued.
    ASSERT_TRUE(progress.wait(20000));
    // The caller chooses the state a cancel is reported with by setting it on the message, and the
    // second row of the spy carries it.
    msg.fileInfo.fileState = kFileRecvCancel;
    m_model->CancelFileTransfer(msg, msg.reqId, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.size() >= 2; }, 20000));
    EXPECT_EQ(changed[1][5].toInt(), kFileRecvCancel);
    // The next download on the queue shows that the cancelled one has ended.
    m_model->DownloadFile(FileMsg("{after}", 3, "", ""), false, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.last()[6].toString() == "{after}"; }, 20000));
    // The three rows are receiving, cancelled and the one row of the follow-up download, which has
    // no file id. A late failure of the cancelled transfer would be a fourth.
    EXPECT_EQ(changed.size(), 3) << "no failure after the cancel";
    EXPECT_FALSE(QFile::exists(msg.fileInfo.filePath));
}

TEST_F(FileModelE2e, UploadsHashTheFileAndARefusalForSpaceRejectsWith17)
{
    const QString source = m_dir.filePath("send/report.txt");
    ASSERT_TRUE(WriteFile(source, QByteArray(3000, 'r')));
    // The key is made from the file's MD5 and size and serves as its id on the server. The test
    // computes it separately, to compare it with the id in the message and in the JSON content.
    const QString key = ClientUtils::GetFileMd5SizeKey(source);
    CMsgInfo msg = FileMsg("{up-1}", 3, "", "");
    msg.content = R"({"name":"report.txt","size":3000})";
    msg.segments.push_back(std::make_shared<UIFileSegment>());
    msg.sendTime = 1700000000000;
    msg.fileInfo.filePath = source;
    msg.fileInfo.fileSize = 3000;

    QSignalSpy changed(m_model.get(), &CFileModel::onFileChanged);
    QSignalSpy progress(m_model->GetHttpCallback(), &CHttpCallback::onProgress);
    // Settle returns whether the promise was fulfilled, together with the message it carried. A
    // rejection carries a message too, whose file state gives the reason.
    const auto [ok, sent] = Settle(m_model->PromiseUploadFile(msg));
    ASSERT_TRUE(ok);
    EXPECT_EQ(sent.fileInfo.fileId, key);
    EXPECT_EQ(QJsonDocument::fromJson(sent.content.toUtf8()).object().value("id").toString(), key);
    // A message that has been sent carries its negated send time as id: sendTime 1700000000000
    // gives -1700000000000.
    EXPECT_EQ(sent.msgId, -1700000000000.0);
    EXPECT_EQ(States(changed, 2), (std::vector<int>{kFileSending, kFileSucc}));
    EXPECT_EQ(changed[1][7].toLongLong(), 3000);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress[0][6].toInt(), CHttpCallback::kProgressHash) << "hashing is announced first";
    EXPECT_EQ(g_server->Requests("/v3/api/zrfile/upload.file").size(), 1);

    Config({{"space_full", true}});
    // One more byte gives the file a new key. With the old content the server would already have
    // the file, and the upload would never get as far as the full space.
    ASSERT_TRUE(WriteFile(source, QByteArray(3001, 'r')));
    msg.reqId = "{up-2}";
    changed.clear();
    const auto [full, refused] = Settle(m_model->PromiseUploadFile(msg));
    EXPECT_FALSE(full);
    EXPECT_EQ(refused.fileInfo.fileState, kFileGroupSpaceFull) << "the promise says what the store holds";
    EXPECT_EQ(States(changed, 2), (std::vector<int>{kFileSending, kFileGroupSpaceFull}));

    msg.reqId = "{up-3}";
    // A file that cannot be read has no hash, so the promise is rejected with kFileInUse.
    msg.fileInfo.filePath = m_dir.filePath("send/missing.txt");
    const auto [unreadable, unhashed] = Settle(m_model->PromiseUploadFile(msg));
    EXPECT_FALSE(unreadable);
    EXPECT_EQ(unhashed.fileInfo.fileState, kFileInUse);
}

TEST_F(FileModelE2e, TwoUploadsOfTheSameContentRunOneAfterTheOther)
{
    const QString a = m_dir.filePath("twins/a.bin");
    const QString b = m_dir.filePath("twins/b.bin");
    ASSERT_TRUE(WriteFile(a, QByteArray(200000, 't')) && WriteFile(b, QByteArray(200000, 't')));
    CMsgInfo first = FileMsg("{twin-1}", 3, "", "");
    first.fileInfo.filePath = a;
    CMsgInfo second = FileMsg("{twin-2}", 3, "", "");
    second.fileInfo.filePath = b;
    // Both are started before either is waited for. If they ran side by side, both searches would
    // miss and the same content would be uploaded twice.
    auto one = m_model->PromiseUploadFile(first);
    auto two = m_model->PromiseUploadFile(second);
    EXPECT_TRUE(Settle(one).first);
    EXPECT_TRUE(Settle(two).first);
    // The second found the first's file on the server: it never ran beside it.
    EXPECT_EQ(g_server->Requests("/v3/api/zrfile/upload.file").size(), 1);
    EXPECT_EQ(g_server->Requests("/v3/api/zrfile/search.file").size(), 2);
}

TEST_F(FileModelE2e, AFolderIsZippedAtTheLimitAndSentRefusedOneByteOver)
{
    if (QStandardPaths::findExecutable("7z").isEmpty()) {
        GTEST_SKIP() << "7z (p7zip-full) is not installed";
    }
    m_model->SetZipProgram(QStandardPaths::findExecutable("7z"));
    m_context->setting->GetEntComCfgLimitFromNet();
    EntComCfgItem item;
    ASSERT_TRUE(m_context->setting->GetEntComCfgItem(CSettingDataMgr::kItemFileSize, item));
    const qint64 limit = item.value;
    // 20 shifted left by 20 bits is 20971520 bytes, the 20M of the warning text. The limit itself
    // is still allowed, and one byte more is refused.
    ASSERT_EQ(limit, 20LL << 20);
    FileModelTestAccess access{*m_model};
    EXPECT_TRUE(access.CheckUploadFileSize(limit, false));
    QSignalSpy warn(m_model.get(), &CFileModel::onShowFileModelWarn);
    EXPECT_FALSE(access.CheckUploadFileSize(limit + 1, true));
    ASSERT_EQ(warn.size(), 1);
    EXPECT_EQ(warn[0][0].toString(), "Failed to send. The maximum transmission limit is 20M");

    const QString folder = m_dir.filePath("photos");
    ASSERT_TRUE(WriteFile(folder + "/a.txt", "alpha") && WriteFile(folder + "/sub/b.txt", "beta"));
    CMsgInfo msg = FileMsg("{folder-1}", 3, "", "");
    msg.content = R"({"name":"photos"})";
    msg.segments.push_back(std::make_shared<UIFileSegment>());
    msg.fileInfo.isFolder = true;
    msg.fileInfo.folderPath = folder;
    // For a folder message, downloading means packing the folder: the message that comes back has
    // the path of the finished archive, ready for the upload.
    const auto [zipped, archived] = Settle(m_model->PromiseDownloadFile(msg));
    ASSERT_TRUE(zipped);
    CMsgInfo upload = archived;
    // The archive's size is known only once it is written, so it is filled in here before the
    // upload.
    upload.fileInfo.fileSize = QFileInfo(archived.fileInfo.filePath).size();
    const auto [sent, onServer] = Settle(m_model->PromiseUploadFile(upload));
    ASSERT_TRUE(sent);
    EXPECT_EQ(QJsonDocument::fromJson(onServer.content.toUtf8()).object().value("name").toString(), "photos.zip");
    const QJsonArray uploads = g_server->Requests("/v3/api/zrfile/upload.file");
    ASSERT_EQ(uploads.size(), 1);
    bool archiveSent = false;
    for (const auto& part : uploads[0].toObject().value("parts").toArray()) {
        // The upload is a multipart request, and one of its parts must carry the archive's name;
        // the others are of no interest here.
        archiveSent |= part.toObject().value("filename").toString() == "photos.zip";
    }
    EXPECT_TRUE(archiveSent);

    ASSERT_TRUE(velmo::file_model_test::WriteSparseFile(folder + "/big.bin", limit));
    QSignalSpy changed(m_model.get(), &CFileModel::onFileChanged);
    msg.reqId = "{folder-2}";
    const auto [tooLarge, refused] = Settle(m_model->PromiseDownloadFile(msg));
    EXPECT_FALSE(tooLarge);
    EXPECT_EQ(refused.fileInfo.fileState, kFileOverLimit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }, 5000));
    // a.txt has 5 bytes and sub/b.txt has 4, so with big.bin the folder comes to limit + 9. The
    // size of the folder's contents counts, subfolders included, not that of a packed archive.
    EXPECT_EQ(changed[0][7].toLongLong(), limit + 9) << "the measured size";
}

TEST_F(FileModelE2e, NetDiskItemsOpenDownloadOrWarnAndSavingReportsTheServersText)
{
    Config({{"files", QJsonObject{{"disk-item-000000000002", QJsonObject{{"size", 1234}}}}}});
    QSignalSpy changed(m_model.get(), &CFileModel::onFileChanged);
    QSignalSpy opened(m_model.get(), &CFileModel::onOpenExternalLink);
    CMsgInfo msg = FileMsg("{disk-1}", kMsgTypeNetDisk, "", "");
    // The leading "../" is dropped, and the file is saved as shared.txt directly in the receive
    // folder.
    msg.fileInfo.fileName = "../shared.txt";
    m_model->RequestNetDiskLink("disk-item-000000000002", msg);
    EXPECT_EQ(States(changed, 2), (std::vector<int>{kFileRecving, kFileSucc}));
    const QString target = m_context->GetRecvFilePath() + "/shared.txt";
    EXPECT_EQ(changed[1][4].toString(), target);
    EXPECT_EQ(QFileInfo(target).size(), 1234);

    // Now that the message points to an existing local file, the same request opens that file
    // instead of downloading it again.
    msg.fileInfo.filePath = target;
    m_model->RequestNetDiskLink("disk-item-000000000002", msg);
    ASSERT_TRUE(opened.wait(10000));
    EXPECT_EQ(opened[0][0].toUrl(), QUrl::fromLocalFile(target));

    QSignalSpy notAllowed(m_model.get(), &CFileModel::onNotHavePermissionToAccess);
    // The message still points to the downloaded file, but having a local copy does not replace
    // the permission: the server's refusal decides and its text is shown.
    m_model->RequestNetDiskLink("disk-item-000000000003", msg);
    ASSERT_TRUE(notAllowed.wait(10000));
    EXPECT_EQ(notAllowed[0][0].toString(), "You do not have file view permissions");

    QSignalSpy folderOpened(m_model.get(), &CFileModel::onOpenNetDiskFolder);
    CMsgInfo folder = msg;
    folder.fileInfo.isFolder = true;
    // The same item id as for the file above; the isFolder flag on the message alone turns the
    // answer into opening a net disk folder.
    m_model->RequestNetDiskLink("disk-item-000000000002", folder);
    ASSERT_TRUE(folderOpened.wait(10000));
    EXPECT_EQ(folderOpened[0][0].toString(), CFileModel::NetDiskFolderParam("disk-item-000000000002"));

    QSignalSpy missing(m_model.get(), &CFileModel::onShowNetDiskFileNotExists);
    m_model->RequestNetDiskLink("disk-item-gone", msg);
    ASSERT_TRUE(missing.wait(10000));
    EXPECT_EQ(missing[0][0].toString(), "The network disk file has been deleted by the owner and cannot be downloaded");

    struct Save {
        int status;
        bool ok;
        QString text;
    };
    const Save saves[] = {
        {0, true, "Successfully Save to Velmo Drive"},
        {1101, false, "Insufficient space capacity"},
        {2, false, "Missing or incorrect parameters"},
        {1104, false, "Failed to Save to Velmo drive"},
    };
    for (const Save& save : saves) {
        // Clears the status of the previous row, so that a row with status 0 gets the server's own
        // success.
        g_server->Control("/control/config/reset");
        if (save.status != 0) {
            Script("/v3/api/vmnetdisk/file.moveto.netdisk", save.status);
        }
        std::atomic<int> done{0};
        QString text;
        m_model->MoveToNetDisk("g-engineering", kPlanId, "plan.txt", [&](bool ok, const QString& t) {
            // The text is stored before done, because the waiting loop reads the text as soon as
            // done is no longer 0.
            text = t;
            done = ok ? 1 : 2;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done != 0; }, 10000));
        EXPECT_EQ(done == 1, save.ok) << save.status;
        EXPECT_EQ(text, save.text) << save.status;
    }
}

TEST_F(FileModelE2e, WebPagesTransfersAnswerWithTheirCodes)
{
    Config({{"files", QJsonObject{{"disk-file-0000000001-13", QJsonObject{{"size", 13}}}}}});
    QSignalSpy downloaded(m_model.get(), &CFileModel::onDownloadFileProxySucc);
    QSignalSpy failed(m_model.get(), &CFileModel::onDownloadFileProxyFail);
    QSignalSpy refusedByDisk(m_model.get(), &CFileModel::onDownloadNetDiskFileFail);
    ProxyLocalFileInfo info;
    info.svrType = 2;
    info.bucketId = "sysdisk";
    info.fileId = "disk-file-0000000001-13";
    info.filePath = m_dir.filePath("web/got.txt");
    QDir().mkpath(m_dir.filePath("web"));
    m_model->DownloadFileProxy("{p-1}", info);
    ASSERT_TRUE(downloaded.wait(20000));
    EXPECT_EQ(QFileInfo(info.filePath).size(), 13);

    const QString netdisk = "/v3/api/vmnetdisk/netdisk.file.download";
    // The code 1014 alone does not settle which signal is raised. With the text starting
    // "zrnetdiskd:1014" it goes to onDownloadNetDiskFileFail, and with another text to the general
    // failure signal, which still carries the code.
    Script(netdisk, 1014, "zrnetdiskd:1014 refused");
    m_model->DownloadFileProxy("{p-2}", info);
    ASSERT_TRUE(refusedByDisk.wait(20000));
    EXPECT_EQ(refusedByDisk[0][1].toInt(), 1014);
    Script(netdisk, 1014, "another 1014");
    m_model->DownloadFileProxy("{p-3}", info);
    ASSERT_TRUE(failed.wait(20000));
    EXPECT_EQ(failed[0][1].toInt(), 1014);

    // Uploads: the limit (20 MiB) with and without a server of the user's own, then a picked file.
    g_server->Control("/control/config/reset");
    m_context->setting->GetEntComCfgLimitFromNet();
    const QString big = m_dir.filePath("web/big.bin");
    ASSERT_TRUE(velmo::file_model_test::WriteSparseFile(big, (20LL << 20) + 1));
    // The folder is granted before any upload from it; big.bin and got.txt, the files offered
    // below, both lie in it.
    m_model->GrantUpload(m_dir.filePath("web"));
    QSignalSpy preFailed(m_model.get(), &CFileModel::onUploadFileProxyFail);
    QSignalSpy preOk(m_model.get(), &CFileModel::onPreUploadFileProxySucc);
    ProxyLocalFileInfo upload;
    upload.svrType = 2;
    upload.bucketId = "sysdisk";
    upload.filePath = big;
    // The same file that is one byte too large is refused with 1108 when the custom server flag is
    // set and with 1109 when it is not. Either way the limit comes along as text. The loop ends
    // with 0, so the rest of the test runs with the flag off.
    for (const int custom : {1, 0}) {
        SetCustomServerFlag(custom);
        m_model->PreUploadFileProxy("{big}", upload, 1);
        ASSERT_TRUE(preFailed.wait(10000));
        EXPECT_EQ(preFailed.last()[1].toInt(), custom == 1 ? 1108 : 1109);
        EXPECT_EQ(preFailed.last()[2].value<std::vector<QString>>(), std::vector<QString>{"20971520"});
    }
    // With 0 as the last argument the size is not checked, so even the file that was just refused
    // passes the first step.
    m_model->PreUploadFileProxy("{big-unchecked}", upload, 0);
    ASSERT_TRUE(preOk.wait(10000));

    upload.filePath = m_dir.filePath("web/got.txt");
    m_model->PreUploadFileProxy("{up}", upload, 1);
    ASSERT_TRUE(preOk.wait(10000));
    QSignalSpy uploaded(m_model.get(), &CFileModel::onUploadFileProxySucc);
    // The second step takes the file info that the first one returned. It is read from the last
    // row, since the first row belongs to the unchecked big file.
    m_model->UploadFileProxy("{up}", preOk.last()[1].value<ProxyLocalFileInfo>());
    ASSERT_TRUE(uploaded.wait(20000));
    EXPECT_FALSE(uploaded[0][1].toString().isEmpty()) << "the server's file guid";
    EXPECT_EQ(g_server->Requests("/v3/api/vmnetdisk/netdisk.file.upload").size(), 1);

    // Remembered transfers.
    m_model->SetProxyFileInfo({"disk-file-0000000001-13", info.filePath, 0});
    std::atomic<bool> read{false};
    std::vector<FileAttachmentInfo> records;
    m_model->GetProxyFileInfo({"disk-file-0000000001-13"}, [&](bool ok, const std::vector<FileAttachmentInfo>& got) {
        records = got;
        // Set after the records are stored, and true only on success, so a failed read shows up as
        // a timeout of the wait below.
        read = ok;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.load(); }, 10000));
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].path, info.filePath);
}

TEST_F(FileModelE2e, ACustomMenuFileGoesOnlyToTheEnterpriseAndIsRemovedAfterwards)
{
    const QString staged = m_context->GetCustomMenuUploadDir() + "/menu.bin";
    ASSERT_TRUE(WriteFile(staged, "menu data"));
    QSignalSpy done(m_model.get(), &CFileModel::onUploadFileToUrlDone);
    m_model->UploadFileToUrl("{menu-1}", "menu-upload-0000000001", staged, "/v3/api/zrfile/upload.file");
    ASSERT_TRUE(done.wait(20000));
    // The staged file is already gone when the signal arrives, so a caller must not count on it
    // after the upload. The request count below shows that the upload really reached the server.
    EXPECT_FALSE(QFile::exists(staged));
    const QJsonArray uploads = g_server->Requests("/v3/api/zrfile/upload.file");
    ASSERT_EQ(uploads.size(), 1);

    const QString server = QString::fromStdString(g_server->Url("/v3/api/zrfile/upload.file"));
    // Has to be written again, because the first upload removed it.
    ASSERT_TRUE(WriteFile(staged, "menu data"));
    m_model->UploadFileToUrl("{menu-2}", "menu-upload-0000000002", staged, server);
    ASSERT_TRUE(done.wait(20000)) << "a full address on the enterprise's own server";
}

} // namespace

int main(int argc, char** argv)
{
    // The application object comes first, as the spies and timed waits in the tests need a Qt
    // event loop.
    QCoreApplication app(argc, argv);
    // Has to happen before a test opens the session store, so that Qt can find the SQLCipher
    // driver.
    velmo::sqlcipher::RegisterPluginPath();
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
