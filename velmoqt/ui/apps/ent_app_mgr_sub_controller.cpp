#include "ent_app_mgr_sub_controller.h"

#include "ui/shared/tip_wnd.h"

#include "ui/web/notify_web_page.h"
#include "web_app_support.h"
#include "web_view_containter.h"

#include "client_utils/gui/link_helpers.h"
#include "model/app_model.h"
#include "model/file_http_callback.h"
#include "model/file_model.h"
#include "model/workspace_model.h"

#include "page_calls.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>

const QString CEntAppMgrSubController::kWorkbench = QStringLiteral("sysWorkbench");
const QString CEntAppMgrSubController::kWorkSpacePage = QStringLiteral("sysWorkSpacePage");
const QString CEntAppMgrSubController::kRemoteAppId = QStringLiteral("sysAppRemoteId");
const QString CEntAppMgrSubController::kNetdisk = QStringLiteral("sysNetdisk");
const QString CEntAppMgrSubController::kDocAssistant = QStringLiteral("sysDocAssistant");

CEntAppMgrSubController::CEntAppMgrSubController()
    : CEntAppMgrSubController(Models{AppModel::GetInstance()->GetWorkspaceModel(),
                                     AppModel::GetInstance()->GetSessionModel(),
                                     AppModel::GetInstance()->GetOrgModel(), AppModel::GetInstance()->GetFileModel()})
{
}

CEntAppMgrSubController::CEntAppMgrSubController(const Models& models)
    : m_workspaceModel(models.workspace),
      m_sessionModel(models.session),
      m_orgModel(models.org),
      m_fileModel(models.file)
{
    if (m_workspaceModel) {
        connect(m_workspaceModel.get(), &CWorkspaceModel::onUpdateEntAppsUnreadCount, this,
                &CEntAppMgrSubController::_onUpdateEntAppsUnreadCount);
        connect(m_workspaceModel.get(), &CWorkspaceModel::onEntAppInfoChangeSucc, this,
                &CEntAppMgrSubController::_onEntAppInfoChangeSucc);
        connect(m_workspaceModel.get(), &CWorkspaceModel::onPopWndNotice, this,
                [this](EntAppWebpageWndInfo info, bool onTop) { _onPopWndNotice(info, onTop); });
        // Notices show over the main window: a notice the browser did not take is told there.
        connect(m_workspaceModel.get(), &CWorkspaceModel::onPopNoticeNotOpened, this, [this](int handOff) {
            ClientUtils::TellHandOff(static_cast<ClientUtils::HandOff>(handOff), _mainWidget());
        });
    }
    if (m_fileModel) {
        using C = CEntAppMgrSubController;
        CFileModel* file = m_fileModel.get();
        connect(file->GetHttpCallback(), &CHttpCallback::onProgress, this,
                [this](QString reqId, QString fileId, int percent, QString speed, QString left, bool, int) {
                    _onDownloadProgress(reqId, fileId, percent, speed, left);
                    _onUploadProgress(reqId, fileId, percent, speed, left);
                });
        connect(file, &CFileModel::onDownloadFileProxySucc, this, &C::_onDownloadFileProxyDone);
        connect(file, &CFileModel::onDownloadFileProxyFail, this, &C::_onDownloadFileProxyFail);
        connect(file, &CFileModel::onDownloadNetDiskFileFail, this, &C::_onDownloadNetDiskFileFail);
        connect(file, &CFileModel::onPreUploadFileProxySucc, this, &C::_onPreUploadFileProxyDone);
        connect(file, &CFileModel::onUploadFileProxySucc, this, &C::_onUploadFileProxyDone);
        connect(file, &CFileModel::onUploadFileProxyFail, this, &C::_onUploadFileProxyFail);
    }
    BrowserWndCtr* browsers = WebBrowserInstance::GetInstance();
    connect(browsers, &BrowserWndCtr::needAskBackWndClose, this, &CEntAppMgrSubController::_onNeedAskBackWndClose);
    connect(browsers, &BrowserWndCtr::activeWindowClose, this, &CEntAppMgrSubController::_onActiveWindowClose);
    m_entAppChannelObj.m_text = QStringLiteral("new in CEntAppMgrSubController");
    // App pages call the client only from the enterprise's addresses, judged at every call.
    WebAppSupport::InstallBrowserRules();
    // App pages in the browser windows trust what the client's own pages trust.
    WebPage::SetCertificateRule([](const QWebEngineCertificateError& error) {
        return error.isOverridable()
            && NotifyWebPage::ChainTrustedBy(error.certificateChain(), error.url().host(), NotifyWebPage::CaBundlePath());
    });
}

// Pages keep their own channels and relays; a relay whose manager is gone drops its page's calls.
CEntAppMgrSubController::~CEntAppMgrSubController() = default;

void CEntAppMgrSubController::_setPageChannel(QWebEnginePage* page)
{
    // Each page its own channel: the manager learns which page calls, and answers that page. A page
    // that shows a document outside the enterprise now holds it back until it shows one of it.
    QWebChannel* channel = EntAppChannelObj::BindPage(page, &m_entAppChannelObj);
    if (!m_webChannel) {
        m_webChannel = channel;
    }
}

void CEntAppMgrSubController::SetEntAppMgrUrl(const QString& url)
{
    m_entAppMgrUrl = url;
    // Only the library's own window: asking for it would create one.
    if (BrowserWindow* window = WebBrowserInstance::GetInstance()->existingWindow()) {
        window->loadAddress(QUrl(url));
    }
}

// --- binding the app-manager tab

void CEntAppMgrSubController::_initEntAppMgrWebTabConnectFunc(WebTab* tab, bool reInit, bool isWorkbench)
{
    if (!tab) {
        ZLOG_WARNING << "the init WebTab is nullptr";
        return;
    }
    m_entAppMgrWebTab = tab;
    m_isWorkbenchMode = isWorkbench;
    if (!m_webChannel) {
        _connectEntAppChannelObj(&m_entAppChannelObj);
        _setPageChannel(tab->webView()->page());
        _runEntAppMgrJs(QStringLiteral("InitChannelObj"), QString());
    }
    if (reInit) {
        _setPageChannel(tab->webView()->page());
        _runEntAppMgrJs(QStringLiteral("InitChannelObj"), QString());
    }
}

void CEntAppMgrSubController::_runEntAppMgrJs(const QString& function, const QString& argument)
{
    _runInAppMgrTab(WebAppSupport::JsCall(function, argument));
}

void CEntAppMgrSubController::_runInAppMgrTab(const QString& script)
{
    if (!m_entAppMgrWebTab || !m_entAppMgrWebTab->webView() || !m_entAppMgrWebTab->webView()->page()) {
        return;
    }
    QWebEnginePage* page = m_entAppMgrWebTab->webView()->page();
    // The app list, the unread counts and the channel's start are the enterprise's own page's.
    if (!WebAppSupport::IsEnterpriseUrl(page->url())) {
        // Before its first document the tab has nothing to run it in; worth a line only once it shows
        // a page of its own.
        if (!page->url().isEmpty() && page->url() != QUrl(QStringLiteral("about:blank"))) {
            ZLOG_WARNING << "not sent to the app-manager tab, its page is outside the enterprise: "
                         << WebAppSupport::LogForm(script) << " " << WebAppSupport::LogForm(page->url());
        }
        return;
    }
    _runScript(page, script);
}

// --- app list and unread counts

void CEntAppMgrSubController::LoadEntAppInfoList()
{
    if (!m_workspaceModel) {
        return;
    }
    QPointer<CEntAppMgrSubController> self(this);
    m_workspaceModel->GetEntAppInfoListStrToJs()
        .then([self](const QString& json) {
            if (self) {
                self->_onGetEntAppInfoListToJsDone(json);
            }
        })
        .fail([](const QString& error) { ZLOG_INFO << "GetEntAppInfoListStrToJs fail: " << error; })
        .fail([] { ZLOG_INFO << "GetEntAppInfoListStrToJs fail"; });
}

void CEntAppMgrSubController::_onGetEntAppInfoListToJsDone(QString jsonRsp)
{
    _runEntAppMgrJs(QStringLiteral("AppManageInit"), jsonRsp);
    if (m_isUnreadCountLoaded) {
        for (auto it = m_mapEntAppUnreadCount.cbegin(); it != m_mapEntAppUnreadCount.cend(); ++it) {
            _setAppUnreadCount(it.key(), it.value());
        }
    } else {
        _syncEntAppsUnreadCount();
        m_isUnreadCountLoaded = true;
    }
}

void CEntAppMgrSubController::SyncEntAppsUnreadCount()
{
    _syncEntAppsUnreadCount();
}

void CEntAppMgrSubController::_syncEntAppsUnreadCount()
{
    if (!m_workspaceModel) {
        return;
    }
    QPointer<CEntAppMgrSubController> self(this);
    m_workspaceModel->SyncEntAppInfoData()
        .then([self](const QMap<QString, int>& counts) {
            if (self) {
                self->_onUpdateEntAppsUnreadCount(counts);
            }
        })
        .fail([] { ZLOG_INFO << "SyncEntAppInfoData fail"; });
}

void CEntAppMgrSubController::_onUpdateEntAppsUnreadCount(QMap<QString, int32_t> mapInfo)
{
    int total = 0;
    for (auto it = mapInfo.cbegin(); it != mapInfo.cend(); ++it) {
        const int32_t count = it.value() < 1 ? 0 : it.value();
        _setAppUnreadCount(it.key(), count);
        total += count;
    }
    m_mapEntAppUnreadCount = mapInfo;
    if (m_mainWnd) {
        m_mainWnd->SetEntAppUnreadTotal(total);
    }
}

void CEntAppMgrSubController::_setAppUnreadCount(const QString& appId, int32_t count)
{
    _runInAppMgrTab(WebAppSupport::JsCall(QStringLiteral("SetAppUnreadCount"), appId, count));
}

void CEntAppMgrSubController::_onEntAppMgrJsRefresh()
{
    LoadEntAppInfoList();
}

void CEntAppMgrSubController::_onEntAppInfoChangeSucc()
{
    LoadEntAppInfoList();
}

void CEntAppMgrSubController::_onNewAppNotice(QString, QString, int32_t, EntAppWebpageWndInfo) {}

// --- answer routing

BrowserWindow* CEntAppMgrSubController::_answerWindow() const
{
    BrowserWindow* window = nullptr;
    if (m_isWorkbenchMode) {
        window = m_mainWnd ? m_mainWnd->WorkbenchBrowser() : nullptr;
    } else {
        window = WebBrowserInstance::GetInstance()->existingWindow();
    }
    if (objectName().endsWith(kDocAssistant)) {
        window = m_mainWnd ? m_mainWnd->DocBrowser() : nullptr;
    }
    return window;
}

WebTab* CEntAppMgrSubController::_tabOf(QWebEnginePage* page)
{
    for (QObject* up = page; up; up = up->parent()) {
        if (auto* tab = qobject_cast<WebTab*>(up)) {
            return tab;
        }
    }
    return nullptr;
}

bool CEntAppMgrSubController::_callerIsNot(WebTab* tab) const
{
    QWebEnginePage* calling = m_entAppChannelObj.callingPage();
    return calling && _tabOf(calling) != tab;
}

CEntAppMgrSubController::Requester CEntAppMgrSubController::Requester::Of(QObject* target)
{
    Requester requester;
    if (QWebEnginePage* page = PageOf(target)) {
        requester.target = target;
        requester.document = PageDocument::Of(page);
    }
    return requester;
}

bool CEntAppMgrSubController::Requester::SameDocument(const Requester& other) const
{
    return document.page && document.page == other.document.page && document.number == other.document.number;
}

CEntAppMgrSubController::Requester CEntAppMgrSubController::RequesterOf(EntAppChannelObj* channelObj) const
{
    if (!channelObj) {
        return {};
    }
    if (channelObj == &m_entAppChannelObj) {
        const PageDocument calling = channelObj->callingDocument();
        if (calling.page) {
            WebTab* tab = _tabOf(calling.page);
            return tab && tab->webView() ? Requester{tab, calling} : Requester();
        }
        BrowserWindow* window = _answerWindow();
        return window ? Requester::Of(window->tabWidget()->webTab(window->tabWidget()->currentIndex())) : Requester();
    }
    auto* container = qobject_cast<CWebViewContainter*>(channelObj->parent());
    if (!container || !container->GetWebPage()) {
        return {};
    }
    const PageDocument calling = channelObj->callingDocument();
    return calling.page ? Requester{container, calling} : Requester::Of(container);
}

QWebEnginePage* CEntAppMgrSubController::PageOf(QObject* target)
{
    if (auto* tab = qobject_cast<WebTab*>(target)) {
        return tab->webView() ? tab->webView()->page() : nullptr;
    }
    if (auto* container = qobject_cast<CWebViewContainter*>(target)) {
        return container->GetWebPage();
    }
    return nullptr;
}

void CEntAppMgrSubController::_jsExecuteInChannelObjWnd(const QString& script, EntAppChannelObj* channelObj)
{
    _jsToRequester(script, RequesterOf(channelObj));
}

void CEntAppMgrSubController::_jsSecretToRequester(const QString& script, const Requester& requester)
{
    QWebEnginePage* page = PageOf(requester.target);
    const QUrl url = page ? page->url() : QUrl();
    if (!page || !WebAppSupport::IsEnterpriseUrl(url)) {
        ZLOG_WARNING << "no identity token for a page outside the enterprise: " << WebAppSupport::LogForm(url);
        return;
    }
    _jsToRequester(script, requester);
}

bool CEntAppMgrSubController::_jsToRequester(const QString& script, const Requester& requester)
{
    QWebEnginePage* page = PageOf(requester.target);
    if (!page || page != requester.document.page) {
        ZLOG_INFO << "answer dropped, the page that asked is gone: " << WebAppSupport::LogForm(script);
        return false;
    }
    if (!WebAppSupport::StillShows(requester.document, script)) {
        return false;
    }
    if (qobject_cast<WebTab*>(requester.target)) {
        _runScript(page, script);
        ZLOG_INFO << "BrowserWindow runJavaScript:" << WebAppSupport::LogForm(script);
    } else if (auto* container = qobject_cast<CWebViewContainter*>(requester.target)) {
        container->RunJavaScript(script);
        ZLOG_INFO << "CWebViewContainter runJavaScript:" << WebAppSupport::LogForm(script);
    }
    return true;
}

QWidget* CEntAppMgrSubController::_frontOf(const Requester& requester)
{
    if (auto* tab = qobject_cast<WebTab*>(requester.target)) {
        for (QWidget* up = tab->parentWidget(); up; up = up->parentWidget()) {
            if (auto* tabs = qobject_cast<TabWidget*>(up)) {
                tabs->setCurrentWidget(tab);
                break;
            }
        }
        QWidget* window = tab->window();
        window->raise();
        window->activateWindow();
        return window;
    }
    if (auto* container = qobject_cast<CWebViewContainter*>(requester.target)) {
        container->raise();
        container->activateWindow();
        return container;
    }
    return _mainWidget();
}

void CEntAppMgrSubController::_runScript(QWebEnginePage* page, const QString& script)
{
    if (m_hooks.runScript) {
        m_hooks.runScript(page, script);
        return;
    }
    PageCalls::Run(page, script);
}

void CEntAppMgrSubController::_onActiveWindowClose(BrowserWindow* window)
{
    if (!window || !window->tabWidget()) {
        return;
    }
    for (auto it = m_entAppWindows.begin(); it != m_entAppWindows.end(); ++it) {
        if (it->data() == window) {
            m_entAppWindows.erase(it);
            return;
        }
    }
}

// --- page transfers

QStringList CEntAppMgrSubController::GetReqIdListBySender(CWebViewContainter* window) const
{
    QStringList ids;
    for (const auto& [reqId, wnd] : m_mapReqIdToWebWnd) {
        if (wnd && wnd.data() == window) {
            ids << reqId;
        }
    }
    return ids;
}

void CEntAppMgrSubController::RemoveReqId(const QString& reqId)
{
    m_mapReqIdToWebWnd.erase(reqId);
    m_mapProxyFileReq.erase(reqId);
}

void CEntAppMgrSubController::CancelProxyFileReq(const QString& reqId)
{
    const auto it = m_mapProxyFileReq.find(reqId);
    if (it == m_mapProxyFileReq.end()) {
        return;
    }
    if (m_fileModel) {
        const ProxyLocalFileInfo& info = it->second.info;
        m_fileModel->CancelProxyFileFileOpt(reqId, info.fileId, info.filePath, info.bucketId);
    }
    m_mapProxyFileReq.erase(it);
    m_mapReqIdToWebWnd.erase(reqId);
}

void CEntAppMgrSubController::AddProxyFileReq(const QString& reqId, const ProxyFileReq& req, CWebViewContainter* window)
{
    m_mapProxyFileReq[reqId] = req;
    if (window) {
        m_mapReqIdToWebWnd[reqId] = window;
    }
}

// --- channel wiring

void CEntAppMgrSubController::_connectEntAppChannelObj(EntAppChannelObj* channelObj)
{
    if (!channelObj) {
        return;
    }
    const auto unique = Qt::UniqueConnection;
    using C = CEntAppMgrSubController;
    using O = EntAppChannelObj;
    connect(channelObj, &O::onWebReady, this, &C::_onUIJsWebReady, unique);
    connect(channelObj, &O::onEntAppMgrJsOpenSess, this, &C::_onUiEntAppMgrJsOpenSess, unique);
    ConnectEntAppChannelFileSignals(channelObj);
    connect(channelObj, &O::onJSGetIdentifyToken, this, &C::_onJSGetIdentifyToken, unique);
    connect(channelObj, &O::onUIJSGetClientVersion, this, &C::_onJSGetClientVersion, unique);
    connect(channelObj, &O::onUIJSSetVMNeedAskBack, this, &C::_onUIJSSetVMNeedAskBack, unique);
    connect(channelObj, &O::onUIJSVmCloseWebWindow, this, &C::_onUIJSVmCloseWebWindow, unique);
}

void CEntAppMgrSubController::ConnectEntAppChannelFileSignals(EntAppChannelObj* channelObj)
{
    if (!channelObj) {
        return;
    }
    const auto unique = Qt::UniqueConnection;
    using C = CEntAppMgrSubController;
    using O = EntAppChannelObj;
    connect(channelObj, &O::openUrlWithPelkin, this, &C::_onOpenPelkinWnd, unique);
    connect(channelObj, &O::onUIJSStartDownloadFileReq, this, &C::_onUIJSStartDownloadFileReq, unique);
    connect(channelObj, &O::onUIJSStartBatchDownloadFileReq, this, &C::_onUIJSStartBatchDownloadFileReq, unique);
    connect(channelObj, &O::onUiJsGetFileDownloadState, this, &C::_onUiJsGetFileDownloadStateReq, unique);
    connect(channelObj, &O::onUIJSCancelDownloadFileReq, this, &C::_onUIJSCancelDownloadFileReq, unique);
    connect(channelObj, &O::onUIJsDeleteFileReq, this, &C::_onUIJsDeleteFileReq, unique);
    connect(channelObj, &O::onUIJSOpenFileReq, this, &C::_onUIJSOpenFileReq, unique);
    connect(channelObj, &O::onUIJSStartUploadFileReq, this, &C::_onUIJSStartUploadFileReq, unique);
    connect(channelObj, &O::onUIJSStartUploadFolderReq, this, &C::_onUIJSStartUploadFolderReq, unique);
    connect(channelObj, &O::onUIJSStartUploadAttached, this, &C::_onUIJSStartUploadAttachedReq, unique);
    connect(channelObj, &O::onUIJSCancelUploadFileReq, this, &C::_onUIJSCancelUploadFileReq, unique);
    connect(channelObj, &O::onUIJsOpenUserChooser, this, &C::_onUIJsOpenUserChooser, unique);
    connect(channelObj, &O::onUIJsGetUserAvatar, this, &C::_onUIJsGetUserAvatar, unique);
    connect(channelObj, &O::onUIStartForwardDocument, this, &C::_onUIStartDocumentForward, unique);
    connect(channelObj, &O::onUIForwardDocumentDone, this, &C::_onUIDocumentForwardDone, unique);
    connect(channelObj, &O::onUIJSNetdiskShareReq, this, &C::_onUIJSNetdiskShareReq, unique);
}

QString CEntAppMgrSubController::_workbenchWindowName() const
{
    return m_isWorkbenchMode ? kWorkbench : kWorkSpacePage;
}

void CEntAppMgrSubController::_openUrl(const QUrl& url, QWidget* where)
{
    ClientUtils::OpenOutside(url, where ? where : _mainWidget(), m_hooks.openUrl);
}

void CEntAppMgrSubController::_tell(const QString& text)
{
    ZLOG_INFO << "app manager tells the user: " << text;
    QWidget* over = m_mainWnd ? m_mainWnd->Widget() : nullptr;
    // Over the main window where the user acted; a box when it is out of sight (the tray, a card).
    if (over && over->isVisible() && !over->isMinimized()) {
        ShowToast(over, text, QStringLiteral(":/common_res/10000_001.png"));
        return;
    }
    _warn(nullptr, tr("Tip"), text);
}
