#pragma once

// The browser component's windows over Qt WebEngine: a controller with one main tabbed window and
// the browser windows it creates, each a tab widget of web tabs. Main thread.

#include <QPointer>
#include <QTabWidget>
#include <QUrl>
#include <QWebEngineView>
#include <QWidget>

#include <functional>

class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;

namespace Qz {
enum BrowserWindowType { BW_FirstAppWindow = 0, BW_OtherRestoredWindow = 1, BW_NewWindow = 2 };
}

class WebView : public QWebEngineView {
    Q_OBJECT

public:
    explicit WebView(QWidget* parent = nullptr);
};

class WebTab : public QWidget {
    Q_OBJECT

public:
    explicit WebTab(QWidget* parent = nullptr);
    [[nodiscard]] WebView* webView() const { return m_view; }

private:
    WebView* m_view;
};

class TabWidget : public QTabWidget {
    Q_OBJECT

public:
    explicit TabWidget(QWidget* parent = nullptr);
    // Null when there is no tab at index.
    [[nodiscard]] WebTab* webTab(int index) const;
    int addWebTab(const QUrl& url);
};

class BrowserWindow : public QWidget {
    Q_OBJECT

public:
    explicit BrowserWindow(const QUrl& url, QWidget* parent = nullptr);

    [[nodiscard]] TabWidget* tabWidget() const { return m_tabs; }
    // The current tab's view; the window always has one tab.
    [[nodiscard]] WebView* weView() const;
    void loadAddress(const QUrl& url);
    // The object the window's pages call through the web channel, under the name "EntChannelObj".
    void setChannelObj(QObject* channelObj);
    [[nodiscard]] int tabCount() const { return m_tabs->count(); }

private:
    TabWidget* m_tabs;
    QWebChannel* m_channel = nullptr;
};

class BrowserWndCtr : public QObject {
    Q_OBJECT

public:
    BrowserWndCtr();
    ~BrowserWndCtr() override;

    // The library's own tabbed window, created on first use.
    [[nodiscard]] BrowserWindow* getWindow();
    [[nodiscard]] BrowserWindow* createWindow(int type, const QUrl& url);
    [[nodiscard]] QWebEngineProfile* webProfile() const;
    // Runs on every new page, before it loads anything: the client decides there what a page may do
    // (clipboard access, for one). The engine's defaults stand where no hook is set.
    void setNewPageHook(std::function<void(QWebEnginePage*)> hook) { m_pageHook = std::move(hook); }
    void applyPageHook(QWebEnginePage* page) const;

private:
    QPointer<BrowserWindow> m_mainWindow;
    std::function<void(QWebEnginePage*)> m_pageHook;
};

class WebBrowserInstance final {
public:
    WebBrowserInstance() = delete;
    // The one controller, never null; lives until the program ends.
    static BrowserWndCtr* GetInstance();
};
