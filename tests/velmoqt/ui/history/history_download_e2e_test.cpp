// A history window's file downloading from the fake enterprise through the real file model (signed
// in as alice, gid 55, stores in a temporary folder): the page shows the progress, then the file
// as downloaded (Xvfb).
#include "file_model_e2e_stores.h"
#include "login_page_harness.h"
#include "model/file_model.h"
#include "ui/history/web_view.h"
#include "web_e2e_main.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <gtest/gtest.h>

namespace {

using velmo::file_model_test::FileModelContext;

using web_e2e::g_server;
using web_e2e::g_startFailure;
// The limit for each single wait, not for the whole test; a wait ends as soon as its condition
// holds.
constexpr int kWaitMs = 30000;

// The click in the page comes out as a signal of the view, and the test passes it on to the model.
// It connects nothing for the way back, so progress and completion have to reach the page without
// its help.
TEST(HistoryDownloadE2e, TheFilesTabShowsTheDownloadUntilItIsDone)
{
    if (g_server == nullptr) {
        GTEST_SKIP() << "fake server: " << g_startFailure;
    }
    QTemporaryDir dir;
    auto context = std::make_shared<FileModelContext>(dir.path());
    // The server is shared by the tests of this program, so its configuration and state are
    // cleared first.
    g_server->Control("/control/config/reset");
    g_server->Control("/control/reset");
    velmo::file_model_test::OpenStores(context, QStringLiteral("history_download_key"));
    // A fatal check inside OpenStores leaves only that function, so the test has to stop by
    // itself.
    if (HasFatalFailure()) {
        return;
    }
    std::shared_ptr<CFileModel> model = CFileModel::GetInstance();
    model->SetSleep([](int) {});
    model->Init();
    // A signal reaches only the connections that exist when it is emitted, so Init comes first.
    emit CModelHub::Instance()->onLoginSucc(55);

    const QString fileId = QStringLiteral("slow-history-0000000001");
    // In chunks of 32768 bytes this makes 46 chunks; at 40 ms each the download lasts about 1.8
    // seconds, long enough for the page to be seen halfway.
    const int size = 1500000;
    const QJsonObject config{{"files", QJsonObject{{fileId, QJsonObject{{"size", size}, {"chunk", 32768}, {"interval_ms", 40}}}}}};
    g_server->Control("/control/config", QJsonDocument(config).toJson(QJsonDocument::Compact).toStdString());

    CMsgInfo msg;
    // 12884902089 does not fit in 32 bits, but a double holds it exactly, so the casts to qint64
    // and the number in the page give the same id.
    msg.msgId = 4294967296.0 * 3 + 201;
    msg.reqId = QString::number(qint64(msg.msgId));
    msg.sessionId = QStringLiteral("g-engineering");
    msg.sessType = 1;
    msg.sender = 56;
    msg.sendState = 0;
    msg.sendTime = 1765000000000;
    msg.msgType = kMsgTypeFile;
    msg.fileInfo.compress = 0;
    msg.fileInfo.fileId = fileId;
    msg.fileInfo.fileName = QStringLiteral("quarter plan.pdf");
    msg.fileInfo.fileSize = size;
    msg.fileInfo.fileState = kFileNone;
    msg.fileInfo.filePath = context->GetRecvFilePath() + QStringLiteral("/quarter plan.pdf");

    {
        // The inner block destroys the view, and with it the connection whose lambda refers to the
        // locals above, before the stores are closed.
        CWebView view;
        view.setObjectName(QStringLiteral("HistoryMsgView"));
        // What the chat controller does with the page's download request.
        QObject::connect(&view, &CWebView::onDownloadFile, model.get(), [&](qlonglong msgId) {
            if (msgId == qint64(msg.msgId)) {
                model->DownloadFile(msg, false, true);
            }
        });
        view.resize(580, 700);
        view.show();
        // The spy is there before the load starts, so the finish cannot be missed.
        QSignalSpy loaded(view.GetWebView()->page(), &QWebEnginePage::loadFinished);
        view.GetWebView()->page()->load(QUrl("qrc:/historymsg/index.html"));
        ASSERT_TRUE(loaded.wait(kWaitMs));
        PageDriver page(view.GetWebView());
        // The page is given the same id and path as the message. The row begins with file state 3
        // and no progress; state 0 is what the last wait looks for.
        view.getJsonData(QJsonObject{
            {"files", QJsonArray{QJsonObject{{"id", fileId}, {"msgId", msg.msgId}, {"sessionId", msg.sessionId},
                                             {"name", msg.fileInfo.fileName}, {"size", size}, {"sender", 56},
                                             {"senderName", "Bob"}, {"sendTime", "2026-12-02T10:00:00"},
                                             {"fileState", 3}, {"isDownloading", false}, {"progress", 0},
                                             {"speedSize", ""}, {"filePath", msg.fileInfo.filePath}}}}});
        page.Click("#tab2");
        ASSERT_TRUE(page.WaitFor("document.querySelectorAll('#filePane .download').length === 1", kWaitMs));
        page.Click("#filePane .download");
        // Progress strictly between 0 and 100 can only be seen while the download runs, which is
        // why the file is served slowly.
        ASSERT_TRUE(page.WaitFor("vm.files[0].isDownloading && vm.files[0].progress > 0 && vm.files[0].progress < 100 && "
                                 "!!document.querySelector('#filePane .progress')",
                                 kWaitMs));
        ASSERT_TRUE(page.WaitFor("vm.files[0].fileState === 0 && !document.querySelector('#filePane .progress')", kWaitMs));
        EXPECT_EQ(QFileInfo(msg.fileInfo.filePath).size(), size);
        // The page may now open the file it was given.
        EXPECT_TRUE(view.IsKnownLocalFile(msg.fileInfo.filePath));
    }
    velmo::file_model_test::CloseStores(context);
}

} // namespace

int main(int argc, char** argv)
{
    web_e2e::Run(argc, argv);
}
