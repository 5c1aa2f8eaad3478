// A file's card against the fake enterprise through the real file model (signed in as alice, gid
// 55, the session store in a temporary folder): the progress a large download or upload shows as
// it moves, read off the card several times, then the downloaded badge; a cancel mid-transfer says
// it was cancelled, not failed, and the transfer tried again ends whole.

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "../web/fake_ring.h"
#include "ui/message_list/items/file_widget.h"
#include "ui/message_list/items/msg_audio.h"
#include "ui/message_list/items/msg_file.h"
#include "client_utils/time_text.h"
#include "data/content_segments.h"
#include "ui/shared/audio_player.h"
#include "ui/shared/small_widgets.h"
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
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>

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

    // Reads what the card's progress line says while it runs (every few milliseconds, until done
    // says so): the distinct texts, in order.
    static QStringList ProgressTexts(CFileWidget* card, const std::function<bool()>& done, int timeoutMs = 60000)
    {
        QStringList seen;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            const QString text = card->ProgressText();
            if (!text.isEmpty() && (seen.isEmpty() || seen.last() != text)) {
                seen << text;
            }
        });
        look.start(10);
        EXPECT_TRUE(QTest::qWaitFor(done, timeoutMs));
        return seen;
    }

    // The readings of the bytes moving: a part done between 0 and 100 % and a rate.
    static QStringList MovingReadings(const QStringList& texts)
    {
        static const QRegularExpression moving(QStringLiteral("^([1-9]|[1-9][0-9])%  [0-9.]+[KMG]?B/s  \\d\\d:\\d\\d:\\d\\d$"));
        return texts.filter(moving);
    }

    static void ExpectGrowing(const QStringList& readings)
    {
        int last = 0;
        for (const QString& reading : readings) {
            const int percent = reading.section(QLatin1Char('%'), 0, 0).toInt();
            EXPECT_GE(percent, last) << reading.toStdString();
            last = percent;
        }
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

    CMsgInfo ReceivedFile(qint64 msgId, const QString& fileId, int size)
    {
        CMsgInfo msg = Received(msgId, kMsgTypeFile);
        // As the store reads a received file: no request id of its own.
        msg.reqId.clear();
        msg.fileInfo.compress = 0;
        msg.fileInfo.fileId = fileId;
        msg.fileInfo.fileName = QStringLiteral("slow %1.bin").arg(msgId);
        msg.fileInfo.fileSize = size;
        msg.fileInfo.fileState = kFileNone;
        msg.fileInfo.filePath = m_context->GetRecvFilePath() + QStringLiteral("/slow %1.bin").arg(msgId);
        return msg;
    }

    // A received file in the list's only row.
    CMsgFile* Card(qint64 msgId, const QString& fileId, int size)
    {
        m_list.SetMsgInfoList({ReceivedFile(msgId, fileId, size)}, false);
        m_table.ReloadData();
        return qobject_cast<CMsgFile*>(m_table.CellForIndexPath({0, 1}));
    }

    // A file of pseudo-random bytes (compression leaves it as large), for an upload.
    QString BigFile(const QString& name, int size, quint32 seed)
    {
        const QString path = m_dir.filePath(name);
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator generator(seed);
        generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
        return velmo::file_model_test::WriteFile(path, bytes) ? path : QString();
    }

    // The unsent file message of alice in the list's only row, as the chat controller stores it
    // before its upload.
    std::pair<CMsgInfo, CMsgFile*> UploadCard(const QString& reqId, const QString& path)
    {
        CMsgInfo msg;
        msg.reqId = reqId;
        msg.sessionId = QStringLiteral("g-engineering");
        msg.sessType = 1;
        msg.sender = 55;
        msg.sendState = 1;
        msg.sendTime = 1765000000000;
        msg.msgId = -1765000000000.0;
        msg.msgType = kMsgTypeFile;
        msg.content = QStringLiteral("{\"name\":\"%1\",\"size\":%2}").arg(QFileInfo(path).fileName()).arg(QFileInfo(path).size());
        msg.segments.push_back(std::make_shared<UIFileSegment>());
        msg.fileInfo.reqId = reqId;
        msg.fileInfo.fileName = QFileInfo(path).fileName();
        msg.fileInfo.filePath = path;
        msg.fileInfo.fileSize = QFileInfo(path).size();
        msg.fileInfo.fileState = kFileSending;
        m_list.SetMsgInfoList({msg}, false);
        m_table.ReloadData();
        return {msg, qobject_cast<CMsgFile*>(m_table.CellForIndexPath({0, 1}))};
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

TEST_F(MsgFileE2e, TheCardShowsALargeDownloadMoveThenTheBadge)
{
    const qint64 id = 4294967296LL * 3 + 101;
    // Eight megabytes over a slow line, beside another received file that waits.
    SlowFile(QStringLiteral("slow-card-00000000001"), 8000000, 12);
    const CMsgInfo waiting = ReceivedFile(id + 50, QStringLiteral("slow-card-00000000009"), 1000);
    m_list.SetMsgInfoList({ReceivedFile(id, QStringLiteral("slow-card-00000000001"), 8000000), waiting}, false);
    m_table.ReloadData();
    auto* card = qobject_cast<CMsgFile*>(m_table.CellForIndexPath({0, 1}));
    auto* other = qobject_cast<CMsgFile*>(m_table.CellForIndexPath({0, 2}));
    ASSERT_NE(card, nullptr);
    ASSERT_NE(other, nullptr);
    CFileWidget* widget = card->Form().fileWidget;
    ASSERT_TRUE(card->Form().downloadBtn->isVisibleTo(card));
    card->Form().downloadBtn->click();
    bool fillSeen = false;
    bool otherMoved = false;
    const QStringList texts = ProgressTexts(widget, [&] {
        fillSeen = fillSeen || (widget->Progress() > 0 && widget->Progress() < 100 &&
                                FillAt(widget, 2) == QColor(204, 232, 255) && card->Form().cancelBtn->isVisibleTo(card));
        otherMoved = otherMoved || other->Form().fileWidget->Progress() > 0;
        return widget->IsLocalReady();
    });
    // What the card said while the bytes came: the part done and the rate, at least three times.
    const QStringList moving = MovingReadings(texts);
    EXPECT_GE(moving.size(), 3) << texts.join(QStringLiteral(" | ")).toStdString();
    ExpectGrowing(moving);
    EXPECT_TRUE(fillSeen) << "the progress fill and the cancel button while it moved";
    EXPECT_FALSE(otherMoved) << "the other file's card shows no progress of this download";
    EXPECT_EQ(widget->State(), kFileSucc);
    EXPECT_FALSE(card->Form().downloadBtn->isVisibleTo(card));
    EXPECT_FALSE(card->Form().cancelBtn->isVisibleTo(card));
    EXPECT_EQ(QFileInfo(card->FileMsg().fileInfo.filePath).size(), 8000000);
    EXPECT_EQ(widget->accessibleDescription(), ClientUtils::FormatFileSize(8000000)) << "its size again, once done";
    // The badge is painted.
    QImage image(widget->size(), QImage::Format_ARGB32);
    widget->render(&image);
    EXPECT_NE(image.pixelColor(46, 46), QColor(Qt::white));
}

TEST_F(MsgFileE2e, ACancelledDownloadSaysSoAndATryAgainEndsWhole)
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
    EXPECT_EQ(CFileWidget::StateText(widget->State(), false, 0), QStringLiteral("Download cancelled"));
    EXPECT_TRUE(card->Form().downloadBtn->isVisibleTo(card));
    EXPECT_FALSE(card->Form().cancelBtn->isVisibleTo(card));
    EXPECT_FALSE(widget->IsLocalReady());
    EXPECT_LT(QFileInfo(card->FileMsg().fileInfo.filePath).size(), 4000000) << "the transfer stopped";

    // Tried again, it comes whole.
    SlowFile(QStringLiteral("slow-card-00000000002"), 4000000, 1);
    card->Form().downloadBtn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget->IsLocalReady(); }, 30000));
    EXPECT_EQ(QFileInfo(card->FileMsg().fileInfo.filePath).size(), 4000000);
}

TEST_F(MsgFileE2e, TheCardShowsALargeUploadMoveAndACancelledOneSaysSo)
{
    // A slow line: the server reads 64 KiB every 15 ms.
    g_server->Control("/control/config", R"({"upload_chunk": 65536, "upload_interval_ms": 15})");
    const QString path = BigFile(QStringLiteral("large upload.bin"), 24 << 20, 7);
    ASSERT_FALSE(path.isEmpty());
    auto [msg, card] = UploadCard(QStringLiteral("{large-upload-1}"), path);
    ASSERT_NE(card, nullptr);
    CFileWidget* widget = card->Form().fileWidget;
    std::optional<std::pair<bool, CMsgInfo>> settled;
    m_model->PromiseUploadFile(msg).then([&](const CMsgInfo& sent) { settled = std::make_pair(true, sent); },
                                         [&](const CMsgInfo& failed) { settled = std::make_pair(false, failed); });
    // The card follows the file model as in the chat: its states and its progress.
    const QStringList texts = ProgressTexts(widget, [&] { return settled.has_value(); }, 120000);
    ASSERT_TRUE(settled.has_value());
    EXPECT_TRUE(settled->first);
    const QStringList moving = MovingReadings(texts);
    EXPECT_GE(moving.size(), 3) << texts.join(QStringLiteral(" | ")).toStdString();
    ExpectGrowing(moving);
    // Not a folder: nothing on the way says so.
    EXPECT_TRUE(texts.filter(QStringLiteral("folder"), Qt::CaseInsensitive).isEmpty())
        << texts.join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget->State() == kFileSucc; }, 10000)) << widget->State();

    // Another one cancelled while it moves says it was cancelled, and stays so.
    auto [second, secondCard] = UploadCard(QStringLiteral("{large-upload-2}"), BigFile(QStringLiteral("second.bin"), 24 << 20, 8));
    ASSERT_NE(secondCard, nullptr);
    widget = secondCard->Form().fileWidget;
    settled.reset();
    m_model->PromiseUploadFile(second).then([&](const CMsgInfo& sent) { settled = std::make_pair(true, sent); },
                                            [&](const CMsgInfo& failed) { settled = std::make_pair(false, failed); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !MovingReadings({widget->ProgressText()}).isEmpty(); }, 60000))
        << widget->ProgressText().toStdString();
    ASSERT_TRUE(secondCard->Form().cancelBtn->isVisibleTo(secondCard));
    secondCard->Form().cancelBtn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled.has_value(); }, 30000));
    EXPECT_FALSE(settled->first);
    EXPECT_EQ(settled->second.fileInfo.fileState, kFileSendCancel) << "the promise says cancelled, not failed";
    QTest::qWait(300);
    EXPECT_EQ(widget->State(), kFileSendCancel);
    EXPECT_EQ(CFileWidget::StateText(widget->State(), false, 0), QStringLiteral("Upload cancelled"));
    EXPECT_TRUE(secondCard->Form().resendBtn->isVisibleTo(secondCard));

    // Sent again, it goes through.
    g_server->Control("/control/config/reset");
    settled.reset();
    m_model->PromiseUploadFile(second).then([&](const CMsgInfo& sent) { settled = std::make_pair(true, sent); },
                                            [&](const CMsgInfo& failed) { settled = std::make_pair(false, failed); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled.has_value(); }, 60000));
    EXPECT_TRUE(settled->first) << settled->second.fileInfo.fileState;
    EXPECT_TRUE(QTest::qWaitFor([&] { return widget->State() == kFileSucc; }, 10000)) << widget->State();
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
