// Requests of the app pages about the page and its window: ready, version, token, opening
// sessions, ask-back before closing, closing, pop-up notices and the outside browser.

#include "ent_app_mgr_sub_controller.h"
#include "web_wnd_controller.h"

#include "web_app_support.h"
#include "web_view_containter.h"

#include "client_utils/gui/link_helpers.h"
#include "custom_message_box.h"
#include "model/workspace_model.h"
#include "platform/app_info.h"
#include "platform/localization.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Text that does not parse, or whose top level is an array, gives an empty object, so callers
// treat bad input like a request with its keys missing.
QJsonObject readObject(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// The result goes into a script as a bare object argument, without quotes around it, as in
// onVMBackClickAndAskNeedPopPc({"windowId": "a1"}). Building it with QJsonDocument keeps quotes
// inside the id escaped.
QString windowIdJson(const QString& uuid)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("windowId"), uuid}}).toJson(QJsonDocument::Indented));
}

} // namespace

QString CEntAppMgrSubController::TokenJson(const QString& token)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("token"), token}}).toJson(QJsonDocument::Indented));
}

// Only the exact text "on" switches it on. "ON", a JSON true (toString() gives an empty string for
// it) and a missing key all mean off.
bool CEntAppMgrSubController::IsAskBackOn(const QString& json)
{
    return readObject(json).value(QStringLiteral("vmNeedAskBack")).toString() == QLatin1String("on");
}

void CEntAppMgrSubController::_onUIJsWebReady(QString)
{
    ZLOG_INFO << "Js Ready";
    const QString lang = m_hooks.langLocaleName ? m_hooks.langLocaleName() : CLocalization::GetLangLocaleName();
    // The reply goes to the channel object whose signal is being handled. sender() is valid only
    // while the slot runs from that signal, so it is read here and not in a later callback.
    _jsExecuteInChannelObjWnd(WebAppSupport::JsCall(QStringLiteral("setLanguage"), lang),
                              qobject_cast<EntAppChannelObj*>(sender()));
}

// For callers that hold a page and not a channel object. The address is checked at the moment of
// sending, since a page may have navigated since it was loaded.
void CEntAppMgrSubController::SendLanguage(QWebEnginePage* page)
{
    if (!page || !WebAppSupport::IsEnterpriseUrl(page->url())) {
        ZLOG_WARNING << "no language for a page outside the enterprise";
        return;
    }
    const QString lang = m_hooks.langLocaleName ? m_hooks.langLocaleName() : CLocalization::GetLangLocaleName();
    _runScript(page, WebAppSupport::JsCall(QStringLiteral("setLanguage"), lang));
}

void CEntAppMgrSubController::_onJSGetClientVersion(const QString&)
{
    const QString version = m_hooks.clientVersion ? m_hooks.clientVersion() : GetAppVersion();
    ZLOG_INFO << "client version:" << version;
    _jsExecuteInChannelObjWnd(WebAppSupport::JsCall(QStringLiteral("onGetClientVersion"), version),
                              qobject_cast<EntAppChannelObj*>(sender()));
}

void CEntAppMgrSubController::_onJSGetIdentifyToken(QString)
{
    if (!m_workspaceModel) {
        return;
    }
    // The document that asked, judged again by its origin when the token is there.
    const Requester target = RequesterOf(qobject_cast<EntAppChannelObj*>(sender()));
    // Refused before the token is fetched, so a page outside the enterprise does not even cause a
    // request for one.
    if (!target.IsValid() || !WebAppSupport::IsEnterpriseUrl(target.document.url)) {
        ZLOG_WARNING << "no identity token for a page outside the enterprise: " << WebAppSupport::LogForm(target.document.url);
        return;
    }
    // The answer may come after the controller is gone; the weak pointer turns it into a no-op
    // then. Failures are logged and the page gets no call, so it cannot tell them from a slow
    // answer.
    QPointer<CEntAppMgrSubController> self(this);
    m_workspaceModel->GetEntIdentifyToken()
        .then([self, target](const std::pair<bool, QString>& token) {
            if (!self) {
                return;
            }
            if (!token.first) {
                ZLOG_ERROR << "m_workspaceModel->GetEntIdentifyToken fail.";
                return;
            }
            self->_jsSecretToRequester(
                WebAppSupport::JsCallWithJson(QStringLiteral("onGetVmToken"), TokenJson(token.second)), target);
        })
        .fail([] { ZLOG_ERROR << "m_workspaceModel->GetEntIdentifyToken fail."; });
}

void CEntAppMgrSubController::_onUiEntAppMgrJsOpenSess(QString json)
{
    const QJsonObject request = readObject(json);
    if (!request.contains(QStringLiteral("appId"))) {
        ZLOG_WARNING << "open ent sess not contain appid";
        return;
    }
    const QString appId = request.value(QStringLiteral("appId")).toString();
    // Like a browser's pop-up rule: a page opens the desktop's browser only on an action of the user.
    QWebEnginePage* calling = m_entAppChannelObj.callingPage();
    // Worked out before the app id is looked at, because both branches need it. A call without a
    // calling page passes; a call from a page passes only if a user action is found for its
    // document.
    const bool mayOpenOutside = !calling || WebPage::TakeUserAction(m_entAppChannelObj.callingDocument());
    // Weak, because the view may be closed before the server's answer arrives. It is null when no
    // page is calling.
    const QPointer<QWidget> where(calling ? calling->view() : nullptr);
    if (appId == QLatin1String("sysExmailAssistant")) {
        if (!m_workspaceModel) {
            return;
        }
        if (!mayOpenOutside) {
            ZLOG_WARNING << "the mail assistant does not open: the user did not act on the page";
            return;
        }
        QPointer<CEntAppMgrSubController> self(this);
        // An empty address means there is nothing to open, and the number that comes with it is
        // not used.
        m_workspaceModel->GetEntServerInfoWithToken().then([self, where](const std::pair<QString, int>& answer) {
            if (self && !answer.first.isEmpty()) {
                self->_openUrl(QUrl(answer.first), where);
            }
        });
        return;
    }
    OpenEntAppSess(appId, json, mayOpenOutside, where);
}

// An empty text stands for success. The four listed codes show their message even if an address
// came along; other codes open the address unless it is empty or the code is 1. So code 0 with an
// address opens a tab, while code 0 without one shows the general failure text.
void CEntAppMgrSubController::_onGetLoginExmailURLDone(QString url, qint64 code)
{
    QString text;
    switch (code) {
    case 3100:
        text = tr("Unable to open Email, The administrator did not configure the email");
        break;
    case 3101:
        text = tr("Unable to open Email, The administrator did not configure the email sign in secret");
        break;
    case 3102:
        text = tr("If you do not have access, please contact the Business Mailbox administrator");
        break;
    case 3103:
        text = tr("Unable to open Email, please check if Email address is correct");
        break;
    default:
        if (code == 1 || url.isEmpty()) {
            text = tr("Failed to get email address!");
        }
        break;
    }
    if (!text.isEmpty()) {
        CCustomMessageBox::showInformation(m_mainWnd ? m_mainWnd->Widget() : nullptr, tr("Tip"), text);
        return;
    }
    if (m_mainWnd) {
        m_mainWnd->SwitchToWorkspaceTab();
    }
    WebBrowserInstance::GetInstance()->addNewTab(QUrl(url), QString(), nullptr, QString());
}

// --- ask-back

void CEntAppMgrSubController::_onUIJSSetVMNeedAskBack(const QString& json)
{
    const QJsonObject request = readObject(json);
    const QString uuid = request.value(QStringLiteral("windowId")).toString();
    const bool on = IsAskBackOn(json);
    WebTab* tab = nullptr;
    BrowserWindow* window = nullptr;
    // The id is searched for in the app windows first, then in the document browser, then in the
    // workbench, and the first match wins. The owning window is remembered too, as its own flag
    // has to follow the tab's.
    for (const QPointer<BrowserWindow>& candidate : m_entAppWindows) {
        if (candidate && candidate->tabWidget()) {
            if (WebTab* found = candidate->tabWidget()->getWebTabWithUuid(uuid)) {
                tab = found;
                window = candidate;
                break;
            }
        }
    }
    // Does nothing once a tab is found, so the order of the two calls below is the order of
    // preference.
    const auto lookIn = [&](BrowserWindow* candidate) {
        if (!tab && candidate && candidate->tabWidget()) {
            if (WebTab* found = candidate->tabWidget()->getWebTabWithUuid(uuid)) {
                tab = found;
                window = candidate;
            }
        }
    };
    lookIn(m_mainWnd ? m_mainWnd->DocBrowser() : nullptr);
    lookIn(m_mainWnd ? m_mainWnd->WorkbenchBrowser() : nullptr);
    if (!tab) {
        return;
    }
    // The window id comes from the page's own request and could name another page's tab, so the
    // tab found must be the caller's.
    if (_callerIsNot(tab)) {
        ZLOG_WARNING << "ask-back refused: a page switches only its own tab";
        return;
    }
    connect(tab, &WebTab::tabBeCloseNeedAsk, this, &CEntAppMgrSubController::_onTabBeCloseNeedAsk);
    tab->setIsNeedAskBack(on);
    window->setIsNeedAskBack(on);
    // The window keeps the id for later: _onNeedAskBackWndClose sends it to the page, and
    // _onUIJSVmCloseWebWindow finds the window by it.
    window->setUuid(uuid);
}

// Does not close an enterprise tab itself. It asks the page by script and records the tab as
// pending; the tab closes when the page answers through _onUIJSVmCloseWebWindow, and stays open if
// no answer comes.
void CEntAppMgrSubController::_onTabBeCloseNeedAsk(TabWidget* tabWidget, WebTab* tab, int index)
{
    if (!tabWidget || !tab) {
        return;
    }
    // The page that asked to be consulted has gone elsewhere: nothing is sent there, and the tab
    // closes as any other.
    if (!WebAppSupport::IsEnterpriseUrl(tab->webView()->url())) {
        ZLOG_WARNING << "ask-back dropped: the tab shows a page outside the enterprise";
        // The flag goes off before the close request, so the tab no longer counts as one that must
        // ask. The index is looked up anew, not taken from the parameter.
        tab->setIsNeedAskBack(false);
        tabWidget->requestCloseTab(tabWidget->indexOf(tab));
        return;
    }
    _runScript(tab->webView()->page(),
               QStringLiteral("onVMBackClickAndAskNeedPopPc(%1)").arg(windowIdJson(tab->getTabUuid())));
    ZLOG_INFO << "call onVMBackClickAndAskNeedPopPc in _onTabBeCloseNeedAsk";
    // Keyed by the tab's id, so a second close attempt before the page answers replaces the entry
    // instead of adding another.
    m_mapAskBackTabs.insert(tab->getTabUuid(), AskBackTab{tabWidget, tab, index});
}

// The same question for a whole window. Nothing is recorded as pending here: the answer finds the
// window by the id stored in it.
void CEntAppMgrSubController::_onNeedAskBackWndClose(BrowserWindow* window)
{
    if (!window || !window->weView()) {
        return;
    }
    if (!WebAppSupport::IsEnterpriseUrl(window->weView()->url())) {
        ZLOG_WARNING << "ask-back dropped: the window shows a page outside the enterprise";
        window->setIsNeedAskBack(false);
        window->close();
        return;
    }
    _runScript(window->weView()->page(),
               QStringLiteral("onVMBackClickAndAskNeedPopPc(%1)").arg(windowIdJson(window->getUuid())));
}

// The page's consent to close, or its own wish to. A pending tab with this id takes precedence;
// only without one is the id matched against the app windows.
void CEntAppMgrSubController::_onUIJSVmCloseWebWindow(const QString& json)
{
    const QString uuid = readObject(json).value(QStringLiteral("windowId")).toString();
    if (m_mapAskBackTabs.contains(uuid)) {
        // Only the tab that asked closes, found again by its own id: tabs may have moved since.
        WebTab* asked = m_mapAskBackTabs.value(uuid).tab;
        // The entry is only read at this point, so a refused call leaves it in place for the
        // rightful page. If the tab is already gone there is no caller to compare, and the lookup
        // below ends the request.
        if (asked && _callerIsNot(asked)) {
            ZLOG_WARNING << "close refused: a page closes only its own tab";
            return;
        }
        const AskBackTab pending = m_mapAskBackTabs.take(uuid);
        WebTab* tab = pending.tabWidget ? pending.tabWidget->getWebTabWithUuid(uuid) : nullptr;
        if (!tab) {
            ZLOG_ERROR << "tabWidget == nullptr";
            return;
        }
        ZLOG_INFO << "call tab->setIsNeedAskBack(false); in _onUIJSVmCloseWebWindow";
        tab->setIsNeedAskBack(false);
        // The index is taken at the time of closing: a tab that asked at index 3 sits at 2 once a
        // tab to its left has closed, and the old number would hit its neighbour.
        pending.tabWidget->closeTab(pending.tabWidget->indexOf(tab));
        return;
    }
    for (const QPointer<BrowserWindow>& window : m_entAppWindows) {
        if (window && window->tabWidget() && window->getUuid() == uuid) {
            QWebEnginePage* calling = m_entAppChannelObj.callingPage();
            // A calling page must sit in a tab of the very window it wants closed. A call without
            // a calling page skips this test.
            if (calling && (!_tabOf(calling) || _tabOf(calling)->window() != window)) {
                ZLOG_WARNING << "close refused: a page closes only its own window";
                return;
            }
            // Cleared before close(), so that the window is not held back to ask the page again.
            window->setIsNeedAskBack(false);
            window->close();
            return;
        }
    }
}

// --- pop-ups and the outside browser

void CEntAppMgrSubController::_onPopWndNotice(EntAppWebpageWndInfo wndInfo, bool isShowOnTop)
{
    ZLOG_INFO << "appId:" << wndInfo.appId << ", noticeId:" << wndInfo.noticeId
              << ", URL:" << WebAppSupport::LogForm(QUrl(wndInfo.url));
    const std::shared_ptr<WebWndController> controller =
        m_hooks.webWndController ? m_hooks.webWndController() : WebWndController::GetInstance();
    if (!controller) {
        return;
    }
    // The app id is not carried over, only logged above; from here on the notice is known by its
    // notice id.
    WebPopWndInfo info;
    info.position = wndInfo.position;
    info.width = wndInfo.width;
    info.height = wndInfo.height;
    info.durationSec = static_cast<int>(wndInfo.duration);
    info.id = wndInfo.noticeId;
    info.title = wndInfo.title;
    info.url = wndInfo.url;
    controller->ShowPopWnd(info, isShowOnTop);
}

void CEntAppMgrSubController::_onOpenPelkinWnd(const QString& json)
{
    // The sender is a web window's channel object that the window goes on using: it stays.
    WebAppSupport::StartPelkinForPage(json, BrowserWndCtr::AvatarPath());
}
