#include "browser.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHash>
#include <QMetaMethod>
#include <QTabBar>
#include <QUuid>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineProfile>

namespace {

using TextSignal = void (EntAppChannelObj::*)(const QString&);
using ByValueSignal = void (EntAppChannelObj::*)(QString);

struct EventEntry {
    const char* name;
    TextSignal text = nullptr;
    ByValueSignal byValue = nullptr;
};

// The page-side names; each is its signal's name.
const std::vector<EventEntry>& eventTable()
{
    static const std::vector<EventEntry> table = {
        {"onWebReady", nullptr, &EntAppChannelObj::onWebReady},
        {"onEntAppMgrJsOpenSess", nullptr, &EntAppChannelObj::onEntAppMgrJsOpenSess},
        {"onUIJsOpenUserChooser", nullptr, &EntAppChannelObj::onUIJsOpenUserChooser},
        {"onUIJsGetUserAvatar", &EntAppChannelObj::onUIJsGetUserAvatar},
        {"onUIJSStartUploadFileReq", &EntAppChannelObj::onUIJSStartUploadFileReq},
        {"onUIJSStartUploadFolderReq", &EntAppChannelObj::onUIJSStartUploadFolderReq},
        {"onUIJSStartUploadAttached", &EntAppChannelObj::onUIJSStartUploadAttached},
        {"onUIJSStartDownloadFileReq", &EntAppChannelObj::onUIJSStartDownloadFileReq},
        {"onUIJSStartBatchDownloadFileReq", &EntAppChannelObj::onUIJSStartBatchDownloadFileReq},
        {"onUIJSNetdiskShareReq", &EntAppChannelObj::onUIJSNetdiskShareReq},
        {"onUIStartForwardDocument", &EntAppChannelObj::onUIStartForwardDocument},
        {"onUIForwardDocumentDone", &EntAppChannelObj::onUIForwardDocumentDone},
        {"onUIJSOpenFileReq", &EntAppChannelObj::onUIJSOpenFileReq},
        {"onUIJSCancelDownloadFileReq", &EntAppChannelObj::onUIJSCancelDownloadFileReq},
        {"onUIJSCancelUploadFileReq", &EntAppChannelObj::onUIJSCancelUploadFileReq},
        {"onUIJsDeleteFileReq", &EntAppChannelObj::onUIJsDeleteFileReq},
        {"onJSGetIdentifyToken", nullptr, &EntAppChannelObj::onJSGetIdentifyToken},
        {"onUIJSGetClientVersion", &EntAppChannelObj::onUIJSGetClientVersion},
        {"onUIJSSetVMNeedAskBack", &EntAppChannelObj::onUIJSSetVMNeedAskBack},
        {"onUIJSVmCloseWebWindow", &EntAppChannelObj::onUIJSVmCloseWebWindow},
        {"onUiJsGetFileDownloadState", &EntAppChannelObj::onUiJsGetFileDownloadState},
        {"openUrlWithPelkin", &EntAppChannelObj::openUrlWithPelkin},
        {"onUIJSStartUploadFileToUrlReq", &EntAppChannelObj::onUIJSStartUploadFileToUrlReq},
        {"onUIJSCancelUploadFileToUrlReq", &EntAppChannelObj::onUIJSCancelUploadFileToUrlReq},
        {"onUIJSReadyForAddTodo", &EntAppChannelObj::onUIJSReadyForAddTodo},
        {"onUIJSAddTodoSucc", &EntAppChannelObj::onUIJSAddTodoSucc},
        {"onPostCustomCloseBrowser", &EntAppChannelObj::onPostCustomCloseBrowser},
        {"onPostCustomMenuRetry", &EntAppChannelObj::onPostCustomMenuRetry},
        {"onUIJSNetDiskTranslateReq", &EntAppChannelObj::onUIJSNetDiskTranslateReq},
        {"onUIJSCloseWindow", &EntAppChannelObj::onUIJSCloseWindow},
        {"onUIJSShowMessageBox", &EntAppChannelObj::onUIJSShowMessageBox},
        {"onJSOpenForgotPwd", &EntAppChannelObj::onJSOpenForgotPwd},
        {"onGoBackToLoginTab", &EntAppChannelObj::onGoBackToLoginTab},
    };
    return table;
}

WebPage::CertificateRule& certificateRule()
{
    static WebPage::CertificateRule rule;
    return rule;
}

QString& avatarPath()
{
    static QString path;
    return path;
}

} // namespace

EntAppChannelObj::EntAppChannelObj(QObject* parent) : QObject(parent) {}

void EntAppChannelObj::HandleJsEvent(const QString& name, const QString& json)
{
    for (const EventEntry& entry : eventTable()) {
        if (name == QLatin1String(entry.name)) {
            if (entry.text) {
                emit(this->*entry.text)(json);
            } else {
                emit(this->*entry.byValue)(json);
            }
            return;
        }
    }
    emit onJsEvent(name, json);
}

QStringList EntAppChannelObj::EventNames()
{
    QStringList names;
    for (const EventEntry& entry : eventTable()) {
        names << QString::fromLatin1(entry.name);
    }
    return names;
}

WebPage::WebPage(QObject* parent) : QWebEnginePage(parent) {}

WebPage::WebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

void WebPage::SetCertificateRule(CertificateRule rule)
{
    certificateRule() = std::move(rule);
}

bool WebPage::certificateError(const QWebEngineCertificateError& error)
{
    return certificateRule() && certificateRule()(error);
}

WebView::WebView(QWidget* parent) : QWebEngineView(parent)
{
    auto* page = new WebPage(this);
    WebBrowserInstance::GetInstance()->applyPageHook(page);
    setPage(page);
}

WebTab::WebTab(QWidget* parent)
    : QWidget(parent), m_view(new WebView(this)), m_uuid(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

void WebTab::closeTab()
{
    // The tab widget keeps its pages in an inner stack: the tab's parent is not the widget itself.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* tabs = qobject_cast<TabWidget*>(up)) {
            tabs->closeTab(tabs->indexOf(this));
            return;
        }
    }
}

bool WebTab::hasCloseHandler() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&WebTab::tabShouldBeClose));
}

TabWidget::TabWidget(QWidget* parent) : QTabWidget(parent)
{
    setDocumentMode(true);
    setTabsClosable(true);
    tabBar()->setVisible(false);
    connect(this, &QTabWidget::tabCloseRequested, this, &TabWidget::requestCloseTab);
}

WebTab* TabWidget::webTab(int index) const
{
    return qobject_cast<WebTab*>(widget(index));
}

int TabWidget::addWebTab(const QUrl& url, QWebChannel* channel, const QString& appId)
{
    auto* tab = new WebTab(this);
    tab->setAppId(appId);
    if (!channel) {
        if (auto* window = qobject_cast<BrowserWindow*>(parentWidget())) {
            channel = window->channel();
        }
    }
    if (channel) {
        tab->webView()->page()->setWebChannel(channel);
    }
    connect(tab->webView(), &QWebEngineView::titleChanged, this, [this, tab](const QString& title) {
        const int index = indexOf(tab);
        if (index >= 0) {
            setTabText(index, title);
        }
    });
    if (!url.isEmpty()) {
        tab->webView()->load(url);
    }
    const int index = addTab(tab, appId);
    _updateTabBar();
    return index;
}

void TabWidget::closeTab(int index)
{
    WebTab* tab = webTab(index);
    if (!tab) {
        return;
    }
    removeTab(index);
    tab->deleteLater();
    _updateTabBar();
}

WebTab* TabWidget::getWebTabWithUuid(const QString& uuid) const
{
    for (int i = 0; i < count(); ++i) {
        WebTab* tab = webTab(i);
        if (tab && tab->getTabUuid() == uuid) {
            return tab;
        }
    }
    return nullptr;
}

void TabWidget::requestCloseTab(int index)
{
    WebTab* tab = webTab(index);
    if (!tab || !tab->canClose()) {
        return;
    }
    if (tab->isNeedAskBack()) {
        emit tab->tabBeCloseNeedAsk(this, tab, index);
        return;
    }
    if (tab->hasCloseHandler()) {
        emit tab->tabShouldBeClose(index);
        return;
    }
    closeTab(index);
}

void TabWidget::_updateTabBar()
{
    tabBar()->setVisible(count() > 1);
}

BrowserWindow::BrowserWindow(const QUrl& url, QWidget* parent) : QWidget(parent), m_tabs(new TabWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabs);
    m_tabs->addWebTab(url);
}

WebView* BrowserWindow::weView() const
{
    WebTab* tab = m_tabs->webTab(m_tabs->currentIndex());
    return tab ? tab->webView() : nullptr;
}

void BrowserWindow::loadAddress(const QUrl& url)
{
    if (WebView* view = weView()) {
        view->load(url);
    }
}

void BrowserWindow::setChannelObj(QObject* channelObj)
{
    if (!m_channel) {
        m_channel = new QWebChannel(this);
    }
    m_channel->registerObject(QStringLiteral("EntChannelObj"), channelObj);
    for (int i = 0; i < m_tabs->count(); ++i) {
        m_tabs->webTab(i)->webView()->page()->setWebChannel(m_channel);
    }
}

void BrowserWindow::closeEvent(QCloseEvent* event)
{
    if (m_needAskBack) {
        event->ignore();
        emit WebBrowserInstance::GetInstance()->needAskBackWndClose(this);
        return;
    }
    emit WebBrowserInstance::GetInstance()->activeWindowClose(this);
    QWidget::closeEvent(event);
}

BrowserWndCtr::BrowserWndCtr() = default;

BrowserWndCtr::~BrowserWndCtr()
{
    delete m_mainWindow.data();
}

BrowserWindow* BrowserWndCtr::getWindow()
{
    if (!m_mainWindow) {
        m_mainWindow = new BrowserWindow(QUrl());
    }
    return m_mainWindow;
}

BrowserWindow* BrowserWndCtr::getWindowByName(const QString& name) const
{
    if (name.isEmpty()) {
        return nullptr;
    }
    if (m_mainWindow && m_mainWindow->objectName() == name) {
        return m_mainWindow;
    }
    for (const QPointer<BrowserWindow>& window : m_windows) {
        if (window && window->objectName() == name) {
            return window;
        }
    }
    return nullptr;
}

int BrowserWndCtr::addNewTab(const QUrl& url, const QString& appId, QWebChannel* channel, const QString& windowName)
{
    BrowserWindow* window = windowName.isEmpty() ? getWindow() : getWindowByName(windowName);
    if (!window) {
        return -1;
    }
    const int index = window->tabWidget()->addWebTab(url, channel, appId);
    window->tabWidget()->setCurrentIndex(index);
    return index;
}

BrowserWindow* BrowserWndCtr::createWindow(int type, const QUrl& url)
{
    auto* window = new BrowserWindow(url);
    if (type == Qz::BW_NewWindow) {
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_windows.removeAll(QPointer<BrowserWindow>());
    m_windows.append(window);
    return window;
}

QWebEngineProfile* BrowserWndCtr::webProfile() const
{
    return QWebEngineProfile::defaultProfile();
}

void BrowserWndCtr::applyPageHook(QWebEnginePage* page) const
{
    if (m_pageHook && page) {
        m_pageHook(page);
    }
}

QString BrowserWndCtr::AvatarPath()
{
    return avatarPath();
}

void BrowserWndCtr::SetAvatarPath(const QString& path)
{
    avatarPath() = path;
}

BrowserWndCtr* WebBrowserInstance::GetInstance()
{
    // Its own main window goes with the application object, before the web engine's profile.
    static auto* instance = [] {
        auto* ctr = new BrowserWndCtr();
        qAddPostRoutine([] { delete WebBrowserInstance::GetInstance(); });
        return ctr;
    }();
    return instance;
}
