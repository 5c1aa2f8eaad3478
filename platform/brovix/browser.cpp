#include "browser.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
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

EntAppChannelObj::PageRule& pageRule()
{
    static EntAppChannelObj::PageRule rule;
    return rule;
}

const char kRelayProperty[] = "brovixChannelRelay";

// Takes the address of the first navigation of a new-window request and goes.
class CatcherPage : public QWebEnginePage {
public:
    CatcherPage(QWebEngineProfile* profile, QObject* parent, WebPage::Opener take)
        : QWebEnginePage(profile, parent), m_take(std::move(take))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && m_take) {
            const WebPage::Opener take = std::move(m_take);
            m_take = nullptr;
            deleteLater();
            take(url);
        }
        return false;
    }

private:
    WebPage::Opener m_take;
};

} // namespace

EntAppChannelObj::EntAppChannelObj(QObject* parent) : QObject(parent) {}

void EntAppChannelObj::HandleJsEvent(const QString& name, const QString& json)
{
    if (m_page && !PageMayCall(m_page->url())) {
        qWarning("brovix: a call refused for a page the channel rule does not allow");
        return;
    }
    if (m_isRelay) {
        if (m_target) {
            m_target->_deliver(name, json, m_page);
        }
        return;
    }
    _deliver(name, json, m_page);
}

void EntAppChannelObj::_deliver(const QString& name, const QString& json, QWebEnginePage* from)
{
    // Restored afterwards: a slot may run a nested event loop in which another page calls.
    const QPointer<QWebEnginePage> outer = m_calling;
    const QPointer<EntAppChannelObj> self(this);
    m_calling = from;
    bool known = false;
    for (const EventEntry& entry : eventTable()) {
        if (name == QLatin1String(entry.name)) {
            if (entry.text) {
                emit(this->*entry.text)(json);
            } else {
                emit(this->*entry.byValue)(json);
            }
            known = true;
            break;
        }
    }
    if (!known && self) {
        emit onJsEvent(name, json);
    }
    if (self) {
        m_calling = outer;
    }
}

void EntAppChannelObj::SetPageRule(PageRule rule)
{
    pageRule() = std::move(rule);
}

bool EntAppChannelObj::PageMayCall(const QUrl& url)
{
    return !pageRule() || pageRule()(url);
}

bool EntAppChannelObj::HasPageRule()
{
    return static_cast<bool>(pageRule());
}

void EntAppChannelObj::setPage(QWebEnginePage* page)
{
    m_page = page;
}

QWebChannel* EntAppChannelObj::BindPage(QWebEnginePage* page, EntAppChannelObj* target)
{
    if (!page || !target) {
        return nullptr;
    }
    EntAppChannelObj* relay = RelayOf(page);
    if (!relay) {
        relay = new EntAppChannelObj(page);
        relay->m_isRelay = true;
        relay->m_page = page;
        relay->m_text = QStringLiteral("relay of ") + target->m_text;
        page->setProperty(kRelayProperty, QVariant::fromValue(static_cast<QObject*>(relay)));
    }
    relay->m_target = target;
    QWebChannel* current = page->webChannel();
    if (current && current->registeredObjects().value(QStringLiteral("EntChannelObj")) == relay) {
        return current;
    }
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("EntChannelObj"), relay);
    page->setWebChannel(channel);
    if (current && current->parent() == page) {
        current->deleteLater();
    }
    return channel;
}

EntAppChannelObj* EntAppChannelObj::RelayOf(QWebEnginePage* page)
{
    return page ? qobject_cast<EntAppChannelObj*>(page->property(kRelayProperty).value<QObject*>()) : nullptr;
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

void WebPage::OpenExternally(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        QDesktopServices::openUrl(url);
    }
}

bool WebPage::FollowChannelRule(QWebEnginePage* page, QPointer<QWebChannel>& withdrawn, const QUrl& url,
                                NavigationType type, bool isMainFrame)
{
    if (!isMainFrame || (!page->webChannel() && !withdrawn)) {
        return true;
    }
    if (type == NavigationTypeLinkClicked && !EntAppChannelObj::PageMayCall(url)) {
        OpenExternally(url);
        return false;
    }
    ApplyChannelRule(page, withdrawn, url);
    return true;
}

void WebPage::ApplyChannelRule(QWebEnginePage* page, QPointer<QWebChannel>& withdrawn, const QUrl& url)
{
    if (!page || (!page->webChannel() && !withdrawn)) {
        return;
    }
    if (EntAppChannelObj::PageMayCall(url)) {
        if (withdrawn && !page->webChannel()) {
            page->setWebChannel(withdrawn);
        }
        withdrawn.clear();
    } else if (page->webChannel()) {
        withdrawn = page->webChannel();
        page->setWebChannel(nullptr);
    }
}

void WebPage::PrepareLoad(QWebEnginePage* page, const QUrl& url)
{
    if (auto* own = qobject_cast<WebPage*>(page)) {
        ApplyChannelRule(own, own->m_withdrawn, url);
    }
}

QWebEnginePage* WebPage::NewWindowCatcher(QWebEngineProfile* profile, QObject* parent, Opener take)
{
    return new CatcherPage(profile, parent, std::move(take));
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    return FollowChannelRule(this, m_withdrawn, url, type, isMainFrame);
}

QWebEnginePage* WebPage::createWindow(WebWindowType)
{
    if (!webChannel() && !m_withdrawn) {
        return nullptr;
    }
    QPointer<WebPage> self(this);
    return NewWindowCatcher(profile(), this, [self](const QUrl& url) {
        if (!EntAppChannelObj::PageMayCall(url)) {
            OpenExternally(url);
        } else if (self) {
            self->load(url);
        }
    });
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
    if (channel) {
        tab->webView()->page()->setWebChannel(channel);
    } else if (auto* window = qobject_cast<BrowserWindow*>(parentWidget())) {
        if (window->channelObj()) {
            EntAppChannelObj::BindPage(tab->webView()->page(), window->channelObj());
        }
    }
    connect(tab->webView(), &QWebEngineView::titleChanged, this, [this, tab](const QString& title) {
        const int index = indexOf(tab);
        if (index >= 0) {
            setTabText(index, title);
        }
    });
    if (!url.isEmpty()) {
        WebPage::PrepareLoad(tab->webView()->page(), url);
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
        WebPage::PrepareLoad(view->page(), url);
        view->load(url);
    }
}

void BrowserWindow::setChannelObj(EntAppChannelObj* channelObj)
{
    m_channelObj = channelObj;
    for (int i = 0; i < m_tabs->count(); ++i) {
        EntAppChannelObj::BindPage(m_tabs->webTab(i)->webView()->page(), channelObj);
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
