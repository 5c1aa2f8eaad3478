// The main window controller's global-search window and the password-change window.

#include "main_wnd_controller.h"

#include "browser.h"
#include "ui/chat/controller/im_controller.h"
#include "ui/application/application.h"
#include "main_wnd.h"
#include "ui/history/web_view.h"
#include "ui/apps/web_view_containter.h"

#include "client_utils/file_text_helpers.h"
#include "client_utils/gui/widget_helpers.h"
#include "model/file_model.h"
#include "model/file_names.h"
#include "model/session_model.h"
#include "model/setting_model.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>

namespace {

// Runs the advanced-search window and the password-change window. The search page's signals carry
// keywords to the session model, and the found results go back into the page as JSON-driven calls.
// Requests to fetch or stop a file arrive as JSON text; the session model turns them into
// messages, which then go to the file model. One search window is held in m_globalSearchWnd and
// reused until it closes, while each password-change window lives on its own and ends in a
// sign-out when its page asks.
constexpr int kRaiseDelayMs = 100;

// {"sessionId", "msgId"} of a global-search request; text that does not parse gives ("", 0).
std::pair<QString, qint64> GlobalSearchKey(const QString& json)
{
    // The id goes through QVariant so that a number and a string of digits both work: 42 and "42"
    // each give 42. A missing msgId gives 0.
    const QJsonObject key = QJsonDocument::fromJson(json.toUtf8()).object();
    return {key.value(QStringLiteral("sessionId")).toString(), key.value(QStringLiteral("msgId")).toVariant().toLongLong()};
}

} // namespace

void CMainWndController::_onOpenGlobalSearchView()
{
    // The window is built and connected once. Later requests skip to the delayed raise below, so
    // no signal is connected twice and a keyword is not searched twice.
    if (!m_globalSearchWnd) {
        auto* wnd = new CWebView(nullptr);
        m_globalSearchWnd = wnd;
        wnd->setWindowTitle(tr("advanced search"));
        wnd->setMinimumSize(800, 550);
        wnd->GetWebView()->page()->load(QUrl(QStringLiteral("qrc:/historymsg/global_search.html")));
        wnd->setFixedSize(800, 546);
        // The handlers take a guarded pointer, as the page can finish loading after the window has
        // closed.
        QPointer<CWebView> guard(wnd);
        connect(wnd->GetWebView()->page(), &QWebEnginePage::loadFinished, this, [this, guard](bool ok) {
            if (!ok || !guard) {
                return;
            }
            guard->SetPageLanguage();
            if (m_mainWnd) {
                ClientUtils::MoveToParentCenter(guard, m_mainWnd.get());
            }
        });
        connect(wnd, &CWebView::onSearchGlobalKeyword, this, [this](const QString& keyword) {
            if (m_sessionModel) {
                m_sessionModel->SearchGlobalByKeyWord(keyword, true);
            }
        });
        // A chosen record is shown in the chat, so the main window comes forward first and the
        // chat controller then finds the message from the same JSON text.
        connect(wnd, &CWebView::onOpenMsgRecordWnd, this, [this](const QString& json) {
            if (m_mainWnd) {
                m_mainWnd->show();
                m_mainWnd->raise();
            }
            CApplication* app = CApplication::Instance();
            if (const auto im = app ? app->GetIMController() : nullptr) {
                im->LocateMsg(json);
            }
        });
        connect(wnd, &CWebView::onGsDownloadFile, this, &CMainWndController::_onGsDownloadFile);
        connect(wnd, &CWebView::onGsCancelDownload, this, &CMainWndController::_onGsCancelDownload);
        if (m_sessionModel) {
            // The window is the receiver here, so the connection ends with it although the model
            // lives on.
            connect(m_sessionModel.get(), &CSessionModel::onGetGlobalSearchSucc, wnd, &CWebView::UpdateGlobalResults);
        }
        connect(wnd, &CWebView::onCloseWnd, this, [this, guard] {
            if (!guard) {
                return;
            }
            // Deletion is deferred because the signal comes from the window itself. The member is
            // cleared at once, so a request made before the deletion runs builds a new window.
            guard->ResetPage();
            guard->deleteLater();
            m_globalSearchWnd = nullptr;
        });
    }
    // A second request brings the open window forward with the search box's current text.
    QPointer<CWebView> guard(m_globalSearchWnd);
    // The raise waits 100 ms, in which the window may close; the guard then ends the call. The
    // search text is read when the timer fires, not when the request was made.
    QTimer::singleShot(kRaiseDelayMs, this, [this, guard] {
        if (!guard) {
            return;
        }
        guard->raise();
        guard->activateWindow();
        guard->show();
        guard->SetGlobalSearchKeyword(m_mainWnd ? m_mainWnd->GetSearchText() : QString());
    });
}

void CMainWndController::_onGsDownloadFile(const QString& json)
{
    const auto [sessId, msgId] = GlobalSearchKey(json);
    if (!m_sessionModel || !m_fileModel || !m_settingModel) {
        return;
    }
    // The folder is read now and the file model held weakly, so the later answer needs neither the
    // controller nor a living file model.
    const QString folder = m_settingModel->GetRecvFilePath();
    const std::weak_ptr<CFileModel> files = m_fileModel;
    m_sessionModel->GetDownloadFileMsgInfo(sessId, msgId).then([files, folder](const std::vector<CMsgInfo>& msgs) {
        const auto fileModel = files.lock();
        if (!fileModel) {
            return;
        }
        // Each message is copied because its path may be filled in. A message that already has a
        // path keeps it; one without gets a unique name in the receive folder.
        for (CMsgInfo msg : msgs) {
            if (msg.fileInfo.filePath.isEmpty()) {
                // Only the base name of a sender's file name, so the file stays in the receive folder.
                ClientUtils::MakeUniqueFilePath(file_names::PathInFolder(folder, msg.fileInfo.fileName),
                                                msg.fileInfo.filePath);
            }
            fileModel->DownloadFile(msg, false, true);
        }
    });
}

void CMainWndController::_onGsCancelDownload(const QString& json)
{
    const auto [sessId, msgId] = GlobalSearchKey(json);
    if (!m_sessionModel || !m_fileModel) {
        return;
    }
    // Held weakly as in the download: if the file model has gone by the time the messages arrive,
    // there is no transfer left to stop.
    const std::weak_ptr<CFileModel> files = m_fileModel;
    m_sessionModel->GetDownloadFileMsgInfo(sessId, msgId).then([files](const std::vector<CMsgInfo>& msgs) {
        if (const auto fileModel = files.lock()) {
            for (const CMsgInfo& msg : msgs) {
                fileModel->CancelFileTransfer(msg, msg.reqId, true);
            }
        }
    });
}

void CMainWndController::_openChangePwdWnd(const QString& address)
{
    QWidget* parent = m_mainWnd ? m_mainWnd.get() : nullptr;
    auto* wnd = new CWebViewContainter(parent);
    wnd->setWindowFlags((wnd->windowFlags() & ~Qt::WindowTitleHint) | Qt::Tool);
    wnd->setWindowTitle(tr("Change password"));
    wnd->resize(320, 400);
    wnd->setTitleBarVisible(false);
    wnd->setCloseButtonVisible(false);
    wnd->setMinimizeButtonVisible(false);
    wnd->setMaximizeButtonVisible(false);
    wnd->setIconVisible(false);
    if (parent) {
        ClientUtils::MoveToParentCenter(wnd, parent);
    }
    wnd->LoadUrl(QUrl(address));
    // Both of the page's requests end in a restart of the client.
    connect(wnd->GetChannelObj(), &EntAppChannelObj::onGoBackToLoginTab, this, [this] { _logout(false); });
    connect(wnd->GetChannelObj(), &EntAppChannelObj::onJSOpenForgotPwd, this, [this] { _logout(true); });
    // Nothing keeps a pointer to it: it goes when it closes.
    wnd->setAttribute(Qt::WA_DeleteOnClose);
    // Modality has to be set before show(), since Qt does not apply it to a window already
    // visible.
    wnd->setAttribute(Qt::WA_ShowModal);
    wnd->show();
    ZLOG_INFO << "password-change window shown, window:" << wnd->winId();
}
