// A received file's card against the fake enterprise through the real file model (signed in as
// alice, gid 55, the session store in a temporary folder): the download's progress fill, then the
// downloaded badge; a cancel mid-transfer leaves "Download failed" and the download button.

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "../web/fake_ring.h"
#include "ui/message_list/items/file_widget.h"
#include "ui/message_list/items/msg_audio.h"
#include "ui/message_list/items/msg_file.h"
#include "ui/shared/audio_player.h"
#include "ui/message_list/table_view/table_view.h"

#include "file_data_mgr.h"
#include "file_model_e2e_stores.h"
#include "file_model_test_support.h"
#include "model/file_http_callback.h"
#include "model/file_model.h"
#include "session_data_mgr.h"
#include "setting_data_mgr.h"
#include "signed_in_enterprise.h"
#include "sqlcipher_loader.h"

#include "data/store/session_store_proxy.h"
#include "platform/thread_pool.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace {

using velmo::file_model_test::FileModelContext;
using velmo::net_test::SignedInEnterprise;

SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;

class MsgFileE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (g_server == nullptr) {
            GTEST_SKIP() << "fake server: " << g_startFailure;
        }
        ASSERT_TRUE(m_dir.isValid());
        g_server->Control("/control/config/reset");
        g_server->Control("/control/reset");
        velmo::file_model_test::OpenStores(m_context, QStringLiteral("msg_file_e2e_key"));
        if (HasFatalFailure()) {
            return;
        }
        // The cards follow the process's file model.
        m_model = CFileModel::GetInstance();
        m_model->SetSleep([](int) {});
        m_model->Init();
        emit CModelHub::Instance()->onLoginSucc(55);

        m_list.SetListContext({1, 0, 0, 55});
        m_table.resize(700, 400);
        m_table.SetDelegate(&m_list);
        // What the chat controller does with the card's requests.
        QObject::connect(&m_list, &MsgListDelegate::onDownloadBtnClicked, m_model.get(),
                         [this](CMsgInfo& msg) { m_model->DownloadFile(msg, false, true); });
        QObject::connect(&m_list, &MsgListDelegate::onCancelBtnClicked, m_model.get(),
                         [this](CMsgInfo& msg, const QString& key, bool isSending) {
                             m_model->CancelFileTransfer(msg, key, isSending);
                         });
    }
    void TearDown() override
    {
        velmo::file_model_test::CloseStores(m_context);
        // The process's file model lets go of this test's stores now, with no context to take up:
        // the stores' fixed connection names would otherwise close the next test's database when
        // its sign-in swaps them out.
        emit CModelHub::Instance()->onLoginSucc(55);
    }

    void SlowFile(const QString& fileId, int size, int intervalMs)
    {
        const QJsonObject config{
            {"files", QJsonObject{{fileId, QJsonObject{{"size", size}, {"chunk", 32768}, {"interval_ms", intervalMs}}}}}};
        g_server->Control("/control/config", QJsonDocument(config).toJson(QJsonDocument::Compact).toStdString());
    }

    // A message from bob (56) in the engineering group; its request id is the id text.
    static CMsgInfo Received(qint64 msgId, int32_t type)
    {
        CMsgInfo msg;
        msg.msgId = static_cast<double>(msgId);
        msg.reqId = QString::number(msgId);
        msg.sessionId = QStringLiteral("g-engineering");
        msg.sessType = 1;
        msg.sender = 56;
        msg.sendState = 0;
        msg.sendTime = 1765000000000;
        msg.msgType = type;
        return msg;
    }

    // A received file in the list's only row; its request id is the id text, the key under which
    // both the download and its cancel go.
    CMsgFile* Card(qint64 msgId, const QString& fileId, int size)
    {
        CMsgInfo msg = Received(msgId, kMsgTypeFile);
        msg.fileInfo.compress = 0;
        msg.fileInfo.fileId = fileId;
        msg.fileInfo.fileName = QStringLiteral("slow %1.bin").arg(msgId);
        msg.fileInfo.fileSize = size;
        msg.fileInfo.fileState = kFileNone;
        msg.fileInfo.filePath = m_context->GetRecvFilePath() + QStringLiteral("/slow %1.bin").arg(msgId);
        m_list.SetMsgInfoList({msg}, false);
        m_table.ReloadData();
        return qobject_cast<CMsgFile*>(m_table.CellForIndexPath({0, 1}));
    }

    static QColor FillAt(CFileWidget* card, int x)
    {
        QImage image(card->size(), QImage::Format_ARGB32);
        card->render(&image);
        return image.pixelColor(x, 3);
    }

    QTemporaryDir m_dir;
    std::shared_ptr<FileModelContext> m_context = std::make_shared<FileModelContext>(m_dir.path());
    std::shared_ptr<CFileModel> m_model;
    MsgListDelegate m_list;
    CTableView m_table{nullptr};
};

TEST_F(MsgFileE2e, TheCardFillsWithTheDownloadThenShowsTheBadge)
{
    const qint64 id = 4294967296LL * 3 + 101;
    SlowFile(QStringLiteral("slow-card-00000000001"), 900000, 40);
    CMsgFile* card = Card(id, QStringLiteral("slow-card-00000000001"), 900000);
    ASSERT_NE(card, nullptr);
    CFileWidget* widget = card->Form().fileWidget;
    ASSERT_TRUE(card->Form().downloadBtn->isVisibleTo(card));
    card->Form().downloadBtn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget->Progress() > 0 && widget->Progress() < 100; }, 20000));
    EXPECT_EQ(widget->State(), kFileRecving);
    EXPECT_TRUE(card->Form().cancelBtn->isVisibleTo(card));
    EXPECT_EQ(FillAt(widget, 2), QColor(204, 232, 255)) << "the progress fill";
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget->IsLocalReady(); }, 30000));
    EXPECT_EQ(widget->State(), kFileSucc);
    EXPECT_FALSE(card->Form().downloadBtn->isVisibleTo(card));
    EXPECT_FALSE(card->Form().cancelBtn->isVisibleTo(card));
    EXPECT_EQ(QFileInfo(card->FileMsg().fileInfo.filePath).size(), 900000);
    // The badge is painted.
    QImage image(widget->size(), QImage::Format_ARGB32);
    widget->render(&image);
    EXPECT_NE(image.pixelColor(46, 46), QColor(Qt::white));
}

TEST_F(MsgFileE2e, ACancelMidTransferShowsDownloadFailedAndTheDownloadButton)
{
    const qint64 id = 4294967296LL * 3 + 102;
    SlowFile(QStringLiteral("slow-card-00000000002"), 4000000, 20);
    CMsgFile* card = Card(id, QStringLiteral("slow-card-00000000002"), 4000000);
    ASSERT_NE(card, nullptr);
    CFileWidget* widget = card->Form().fileWidget;
    card->Form().downloadBtn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget->Progress() > 0; }, 20000));
    ASSERT_TRUE(card->Form().cancelBtn->isVisibleTo(card));
    card->Form().cancelBtn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget->State() == kFileRecvCancel; }, 20000));
    // A download queued behind it ends only after the cancelled one has: nothing turns it back.
    CMsgInfo after;
    after.reqId = QStringLiteral("{after}");
    after.msgType = kMsgTypeFile;
    bool afterEnded = false;
    QObject::connect(m_model.get(), &CFileModel::onFileChanged, card,
                     [&](QString, qint64, qint64, QString, QString, int, QString reqId) {
                         afterEnded = afterEnded || reqId == QStringLiteral("{after}");
                     });
    m_model->DownloadFile(after, false, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return afterEnded; }, 20000));
    QApplication::processEvents();
    EXPECT_EQ(widget->State(), kFileRecvCancel);
    EXPECT_EQ(CFileWidget::StateText(widget->State(), false, 0), QStringLiteral("Download failed"));
    EXPECT_TRUE(card->Form().downloadBtn->isVisibleTo(card));
    EXPECT_FALSE(card->Form().cancelBtn->isVisibleTo(card));
    EXPECT_FALSE(widget->IsLocalReady());
}


// A file row whose file is gone records that in the store. The store's thread is held by a task of
// the test while the row is built: the row must come back while it is still held, and the fact
// lands once the store is free.
TEST_F(MsgFileE2e, AFileRowIsBuiltWhileTheStoreIsBusyAndItsFactLandsLater)
{
    const qint64 id = 4294967296LL * 3 + 301;
    CMsgInfo msg = Received(id, kMsgTypeFile);
    msg.fileInfo.sessionId = msg.sessionId;
    msg.fileInfo.msgId = msg.msgId;
    msg.fileInfo.reqId = msg.reqId;
    msg.fileInfo.fileId = QStringLiteral("gone-file-0000000001");
    msg.fileInfo.fileName = QStringLiteral("gone.bin");
    msg.fileInfo.fileSize = 1024;
    msg.fileInfo.fileState = kFileSucc;
    msg.fileInfo.filePath = m_context->GetRecvFilePath() + QStringLiteral("/gone.bin");
    const std::shared_ptr<CSessionStoreProxy> store = m_context->session->GetStoreProxy();
    ASSERT_TRUE(store->SaveHistoryMsgInfoList({msg}, true));

    auto release = std::make_shared<std::promise<void>>();
    auto held = std::make_shared<std::atomic<bool>>(true);
    std::shared_future<void> released = release->get_future().share();
    // Bounded: a row that waits for the store is let go after it, and the test reports it.
    (void)GetNamedThreadPool(CSessionStoreProxy::kQueueName)->enqueue([released, held] {
        released.wait_for(std::chrono::seconds(5));
        *held = false;
    });
    m_list.SetMsgInfoList({msg}, false);
    m_table.ReloadData();
    auto* card = qobject_cast<CMsgFile*>(m_table.CellForIndexPath({0, 1}));
    EXPECT_TRUE(*held) << "the row was built only once the store's thread was free";
    release->set_value();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->FileMsg().fileInfo.fileState, kFileLocalDeleted);

    // The posted write runs on the message queue; a read queued behind it sees it.
    auto read = std::make_shared<std::vector<CMsgInfo>>();
    ThreadPool* queue = GetNamedThreadPool(QString::fromLatin1(CSessionDataMgr::kMsgQueue));
    std::future<void> readDone = queue->enqueue(
        [store, read, id] { store->GetDownloadFileMsgInfo(QStringLiteral("g-engineering"), id, *read); });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return readDone.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
    ASSERT_EQ(read->size(), 1U);
    EXPECT_EQ(read->front().fileInfo.fileState, kFileLocalDeleted);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}

TEST_F(MsgFileE2e, AVoiceMessageFetchesItsRecordingAndPlaysItOnce)
{
    AudioPlayer::GetInstance()->SetBackend(std::make_unique<FakeRing>());
    // What the chat controller does with the file model's reports: the row follows, and is built again.
    QObject::connect(m_model.get(), &CFileModel::onFileChanged, &m_list,
                     [this](QString, qint64 msgId, qint64, QString, QString filePath, int state, QString, qint64) {
                         m_list.UpdateFileStateByMsgId(static_cast<double>(msgId), state, filePath);
                         m_table.ReloadRowAtIndexPath(m_list.IndexPathForMsgId(static_cast<double>(msgId)));
                     });
    const qint64 id = 4294967296LL * 3 + 201;
    CMsgInfo msg = Received(id, kMsgTypeVoice);
    msg.fileInfo.compress = 0;
    msg.fileInfo.fileId = QStringLiteral("voice-hello-000000001");
    msg.fileInfo.fileName = QStringLiteral("hello.wav");
    msg.fileInfo.fileState = kFileNone;
    msg.fileInfo.time = 3;
    QDir().mkpath(m_context->GetUserDataDir() + QStringLiteral("/audio")); // made at sign-in
    m_list.SetMsgInfoList({msg}, false);
    m_table.ReloadData();
    const QString expected = m_context->GetUserDataDir() + QStringLiteral("/audio/hello.wav");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(expected).size() == 844; }, 20000));
    // The row built again finds the recording where it was fetched to.
    m_table.ReloadData();
    auto* cell = qobject_cast<CMsgAudio*>(m_table.CellForIndexPath({0, 1}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetMsgInfo()->fileInfo.filePath, expected);
    QFile wav(expected);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    EXPECT_TRUE(wav.read(4) == "RIFF");
    QSignalSpy played(&m_list, &MsgListDelegate::onAudioMsgPlayed);
    emit cell->AudioButton()->clicked();
    EXPECT_TRUE(cell->AudioButton()->IsWaveMoving());
    EXPECT_EQ(AudioPlayer::GetInstance()->GetPlayingFile(), expected);
    emit cell->AudioButton()->clicked();
    EXPECT_FALSE(cell->AudioButton()->IsWaveMoving());
    EXPECT_EQ(played.count(), 1);
}
