#include "browser.h"

#include <QCoreApplication>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineProfile>

WebView::WebView(QWidget* parent) : QWebEngineView(parent)
{
    WebBrowserInstance::GetInstance()->applyPageHook(page());
}

WebTab::WebTab(QWidget* parent) : QWidget(parent), m_view(new WebView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

TabWidget::TabWidget(QWidget* parent) : QTabWidget(parent)
{
    setDocumentMode(true);
    tabBar()->setVisible(false);
}

WebTab* TabWidget::webTab(int index) const
{
    return qobject_cast<WebTab*>(widget(index));
}

int TabWidget::addWebTab(const QUrl& url)
{
    auto* tab = new WebTab(this);
    if (!url.isEmpty()) {
        tab->webView()->load(url);
    }
    const int index = addTab(tab, QString());
    tabBar()->setVisible(count() > 1);
    return index;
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

BrowserWindow* BrowserWndCtr::createWindow(int /*type*/, const QUrl& url)
{
    return new BrowserWindow(url);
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
