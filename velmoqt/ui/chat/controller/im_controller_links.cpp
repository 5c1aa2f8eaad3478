// The chat controller's ways out of a chat: online-document cards and links, an app session's
// external links and mail, the group file space, the hidden poll window of a group and the
// chat window's watermark.

#include "im_controller.h"

#include "ui/apps/ent_app_mgr_sub_controller.h"
#include "ui/main_window/main_wnd_controller.h"
#include "ui/apps/web_wnd_controller.h"
#include "ui/application/application.h"
#include "ui/chat/im_wnd.h"
#include "ui/apps/web_view_containter.h"

#include "client_utils/gui/link_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/url_token.h"
#include "model/app_model.h"
#include "model/login_info.h"
#include "model/session_model.h"

#include "custom_message_box.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kDocAssistantApp = QStringLiteral("sysDocAssistant");
// Serves in _preloadVoteWnd both as the session recorded for the request and as the session asked
// for, so no real chat's id is involved.
const QString kPreloadSess = QStringLiteral("appPreload");

QJsonArray contentTexts(const CMsgInfo& msg)
{
    return msg.ContentObject().value(QStringLiteral("text")).toArray();
}

// Writes a log line whenever it answers true, so callers ask it last, once the click would
// otherwise have gone through.
bool stillSending(const CMsgInfo& msg)
{
    if (msg.fileInfo.fileState != kFileSending) {
        return false;
    }
    ZLOG_INFO << "msg.file.fileState is kFileSending, not support clicked.";
    return true;
}

} // namespace

// --- rules

QString CIMController::OnlineDocBtnUrl(const CMsgInfo& msg, const OnlineDocBtnInfoList& buttons, int n)
{
    // n counts buttons from 1: with two buttons, 1 and 2 pass, while 0 and 3 give an empty
    // address. The range is tested before the sending state, so a click on a missing button logs
    // nothing.
    if (n < 1 || static_cast<int>(buttons.size()) < n || stillSending(msg)) {
        return {};
    }
    const QJsonArray texts = contentTexts(msg);
    const QString& fileId = msg.fileInfo.fileId;
    // The file id must come from the message's file info or from the first entry of its "text"
    // array. With neither there is nothing to put into the button's address.
    if (texts.isEmpty() && fileId.isEmpty()) {
        return {};
    }
    const QString& url = buttons.at(static_cast<size_t>(n - 1)).url;
    // The message's own file id wins over the one in the content, and the content is read when the
    // first is empty. The check above guarantees that texts.first() exists by then.
    if (!fileId.isEmpty()) {
        return ReplaceFileIdPlaceholder(url, fileId);
    }
    return ReplaceFileIdPlaceholder(url, texts.first().toObject().value(QStringLiteral("fileId")).toString());
}

// Picks between two kinds of address. A message with a file id gets the preview address with that
// id filled in, or nothing while the file is still being sent. One without gets the "docUrl" of
// its first text entry unchanged, with no placeholder step.
QString CIMController::OnlineDocLinkUrl(const CMsgInfo& msg, const QString& previewUrl)
{
    const QJsonArray texts = contentTexts(msg);
    const QString& fileId = msg.fileInfo.fileId;
    if (texts.isEmpty() && fileId.isEmpty()) {
        return {};
    }
    if (!fileId.isEmpty()) {
        return stillSending(msg) ? QString() : ReplaceFileIdPlaceholder(previewUrl, fileId);
    }
    return texts.first().toObject().value(QStringLiteral("docUrl")).toString();
}

// Cuts at the last dash, so an app id may hold dashes itself: "crm-eu-1001" gives "crm-eu". An id
// without a dash gives an empty string, which callers pass on as the app id.
QString CIMController::AppIdOfAppSess(const QString& sessId)
{
    const int dash = sessId.lastIndexOf(QLatin1Char('-'));
    return dash < 0 ? QString() : sessId.left(dash);
}

void CIMController::_connectLinks()
{
    if (m_sessionModel) {
        _check(connect(m_sessionModel.get(), &CSessionModel::onOpenExternalLink, this,
                       &CIMController::_onOpenExternalUrl),
               "onOpenExternalLink");
    }
}

void CIMController::_openWeb(const QUrl& url)
{
    // The one hand-off: web addresses only, and it tells the user itself why one did not open.
    ClientUtils::OpenOutside(url, m_imWnd.data());
}

// Takes local addresses alone and drops the rest silently. It asks nothing itself:
// _onOpenExternalUrl puts the question to the user before calling it.
void CIMController::_openLocal(const QUrl& url)
{
    if (!url.isLocalFile()) {
        return;
    }
    if (!ClientUtils::OpenDesktopServicesUrl(url)) {
        _showTipWnd(tr("No program on this computer could open it"), QStringLiteral(":/common_res/10000_001.png"), 3000);
    }
}

void CIMController::_onOpenExternalUrl(QUrl url)
{
    // The web route is tried first. What remains must be an existing folder on this computer, so a
    // link to a local file is refused and no program is started for it.
    if (RouteOfLink(url.toString()) == LinkRoute::Browser) {
        _openWeb(url);
        return;
    }
    if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isDir()) {
        // Logs the scheme and not the whole address, which keeps the path a message carried out of
        // the log.
        ZLOG_WARNING << "a message's link neither web nor a folder was not opened, scheme:" << url.scheme();
        return;
    }
    // The folder is named by a message's sender: shown only when the user agrees.
    const QString path = QDir::toNativeSeparators(url.toLocalFile());
    bool open = false;
    // An installed hook replaces the dialog and its answer is final.
    if (m_linkHooks.askOpenFolder) {
        open = m_linkHooks.askOpenFolder(path);
    } else {
        // The question waits for the user while other events run, so the controller can be
        // destroyed meanwhile. Without the check on self, _openLocal would then run on a deleted
        // object.
        const QPointer<CIMController> self(this);
        const QPointer<QWidget> parent = _mainWnd();
        // No is the default button, and any answer other than Yes leaves the folder closed.
        open = CCustomMessageBox::showQuestion(parent, tr("Tip"), tr("Open the folder \"%1\"?").arg(path),
                                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
        if (!self) {
            return;
        }
    }
    if (open) {
        _openLocal(url);
    }
}

// --- online documents

void CIMController::_openAppContent(const QString& appId, const QString& url, int openWay)
{
    if (m_linkHooks.openAppContent) {
        m_linkHooks.openAppContent(appId, url, openWay);
        return;
    }
    // The manager gives the token only to the enterprise's own https hosts.
    if (const auto apps = CEntAppMgrSubController::GetInstance()) {
        apps->OpenEntAppSessContent(appId, url, QString::number(openWay));
    }
}

// Shared by the three button slots. A non-empty address proves that n passed the range check in
// OnlineDocBtnUrl, so indexing the same list with n - 1 below cannot run out of bounds.
void CIMController::_onOnlineDocMsgBtnClicked(const CMsgInfo& msg, int n)
{
    const QString url = OnlineDocBtnUrl(msg, m_onlineDocBtnList, n);
    if (url.isEmpty()) {
        return;
    }
    _openAppContent(kDocAssistantApp, url, m_onlineDocBtnList.at(static_cast<size_t>(n - 1)).openWay);
}

void CIMController::_onOnlineDocMsgFirstBtnClicked(CMsgInfo msg)
{
    _onOnlineDocMsgBtnClicked(msg, 1);
}

void CIMController::_onOnlineDocMsgSecondBtnClicked(CMsgInfo msg)
{
    _onOnlineDocMsgBtnClicked(msg, 2);
}

void CIMController::_onOnlineDocMsgThirdBtnClicked(CMsgInfo msg)
{
    _onOnlineDocMsgBtnClicked(msg, 3);
}

void CIMController::_onOpenOnlineDocLink(CMsgInfo msg)
{
    const QString url = OnlineDocLinkUrl(msg, m_docPreviewUrl);
    if (!url.isEmpty()) {
        // A link has no button entry to take an open way from, so it passes the fixed value 1.
        _openAppContent(kDocAssistantApp, url, 1);
    }
}

// --- application sessions

void CIMController::_onUIExlinkClick(QString sessId, QString params)
{
    const QString appId = AppIdOfAppSess(sessId);
    ZLOG_INFO << "sessId:" << sessId << ", appId:" << appId;
    // The hook comes before the app manager. When neither exists, the click has no effect beyond
    // the log line.
    if (m_hooks.openEntApp) {
        m_hooks.openEntApp(appId, params);
    } else if (const auto apps = CEntAppMgrSubController::GetInstance()) {
        apps->OpenEntAppSessContent2(appId, params);
    }
}

void CIMController::_onUIJumpToAppExtLinkUrl(QString sessId, QString url)
{
    // A card forwarded into a chat of people belongs to no app: it opens as the sender's link does.
    CSessionInfo sess;
    // The session counts as known when it is cached or when it is the non-empty current one. An
    // unknown id skips the branch for chats of people and is treated as an app session.
    const bool known = _getCacheSessInfo(sessId, sess) || (sessId == m_curSessInfo.sessionId && !sessId.isEmpty());
    // An empty id in sess means the cache lookup filled nothing, so the type comes from the
    // current session instead.
    const int type = sess.sessionId.isEmpty() ? m_curSessInfo.type : sess.type;
    if (known && (type == 0 || type == 1 || type == 10 || type == 11)) {
        ZLOG_INFO << "link card in a chat of people, sessId:" << sessId;
        if (url.trimmed().isEmpty()) {
            _showTipWnd(tr("The card has no address to open"), QStringLiteral(":/common_res/10000_001.png"), 3000);
            return;
        }
        _onOpenShareDrivePath(url);
        return;
    }
    const QString appId = AppIdOfAppSess(sessId);
    ZLOG_INFO << "sessId:" << sessId << ", appId:" << appId;
    _openAppContent(appId, url, 1);
}

void CIMController::_onUIJumpToEntMailUrl(QString sessId)
{
    // Checks the session id itself, so a call from another kind of session ends here whatever
    // raised it.
    if (!ClientUtils::IsExmailAssistantSessId(sessId)) {
        ZLOG_WARNING << "is not entmail sess";
        return;
    }
    if (m_linkHooks.openMailApp) {
        m_linkHooks.openMailApp();
    } else if (const auto apps = CEntAppMgrSubController::GetInstance()) {
        apps->OpenEntApp();
    }
}

// --- group files

void CIMController::_onUiGroupFilesBtnClicked(QString sessId)
{
    const qint32 version = m_linkHooks.serverVersion ? m_linkHooks.serverVersion()
                                                      : AppModel::GetInstance()->GetLoginInfo().serverVer;
    // The version is checked before either way of opening, so the hook is held to the same minimum
    // as the real window.
    if (version < kGroupFilesMinServerVersion) {
        ZLOG_INFO << "group files refused, server version:" << version;
        _showTipWnd(tr("Low server version, please upgrade"), QStringLiteral(":/common_res/10000_001.png"), 1500);
        return;
    }
    if (m_linkHooks.openGroupFiles) {
        m_linkHooks.openGroupFiles(sessId);
        return;
    }
    CApplication* app = CApplication::Instance();
    if (const auto windows = app ? app->GetWebWndController() : nullptr) {
        windows->ShowSessGroupFileSpace(sessId);
    }
}

// --- the poll preload and the watermark

void CIMController::_preloadVoteWnd()
{
    // An existing poll window ends the call, so the preload request goes out at most once for as
    // long as that window lives.
    if (!m_sessionModel || m_voteWnd) {
        return;
    }
    _ensureVoteWnd();
    const QString reqId = ClientUtils::CreateUuid();
    // Recorded before the request is sent, so the id can already be looked up whenever the answer
    // comes.
    m_reqSessIdMap[reqId] = kPreloadSess;
    m_sessionModel->GetChatExtVote(reqId, kPreloadSess, 0);
}

void CIMController::_onWaterMarkShow()
{
    CIMWnd* wnd = _imWnd();
    if (!wnd) {
        return;
    }
    // Stays empty when neither the hook nor the main window supplies a path, and the empty path is
    // still handed to the window.
    QString path;
    if (m_linkHooks.waterMarkPath) {
        path = m_linkHooks.waterMarkPath();
    } else if (CApplication* app = CApplication::Instance()) {
        if (const auto main = app->GetMainWndController()) {
            path = main->GetWaterMarkPath();
        }
    }
    wnd->SetWaterMark(path);
}
