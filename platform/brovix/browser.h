#pragma once

// The browser component's windows over Qt WebEngine: a controller with one main tabbed window and
// the browser windows it creates, each a tab widget of web tabs, and the object through which the
// enterprise-app pages call the client. Main thread.

#include <QList>
#include <QPointer>
#include <QTabWidget>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <functional>

class QCloseEvent;
class QWebChannel;
class QWebEngineProfile;
class BrowserWindow;
class TabWidget;

namespace Qz {
enum BrowserWindowType { BW_FirstAppWindow = 0, BW_OtherRestoredWindow = 1, BW_NewWindow = 2 };
}

// The object the enterprise-app pages reach through the web channel. A page calls
// HandleJsEvent(name, json): a name from EventNames() emits the signal of that name with the
// JSON text; any other name is a window request and arrives as onJsEvent(name, json).
class EntAppChannelObj : public QObject {
    Q_OBJECT

public:
    explicit EntAppChannelObj(QObject* parent = nullptr);

    Q_INVOKABLE void HandleJsEvent(const QString& name, const QString& json);
    // The names that map to a signal of one text argument, in declaration order.
    static QStringList EventNames();

    // Free for the owner: who made the object, for the log.
    QString m_text;

signals:
    void onWebReady(QString json);
    void onEntAppMgrJsOpenSess(QString json);
    void onUIJsOpenUserChooser(QString json);
    void onUIJsGetUserAvatar(const QString& json);
    void onUIJSStartUploadFileReq(const QString& json);
    void onUIJSStartUploadFolderReq(const QString& json);
    void onUIJSStartUploadAttached(const QString& json);
    void onUIJSStartDownloadFileReq(const QString& json);
    void onUIJSStartBatchDownloadFileReq(const QString& json);
    void onUIJSNetdiskShareReq(const QString& json);
    void onUIStartForwardDocument(const QString& json);
    void onUIForwardDocumentDone(const QString& json);
    void onUIJSOpenFileReq(const QString& json);
    void onUIJSCancelDownloadFileReq(const QString& json);
    void onUIJSCancelUploadFileReq(const QString& json);
    void onUIJsDeleteFileReq(const QString& json);
    void onJSGetIdentifyToken(QString json);
    void onUIJSGetClientVersion(const QString& json);
    void onUIJSSetVMNeedAskBack(const QString& json);
    void onUIJSVmCloseWebWindow(const QString& json);
    void onUiJsGetFileDownloadState(const QString& json);
    void openUrlWithPelkin(const QString& json);
    void onUIJSStartUploadFileToUrlReq(const QString& json);
    void onUIJSCancelUploadFileToUrlReq(const QString& json);
    void onUIJSReadyForAddTodo(const QString& json);
    void onUIJSAddTodoSucc(const QString& json);
    void onPostCustomCloseBrowser(const QString& json);
    void onPostCustomMenuRetry(const QString& json);
    void onUIJSNetDiskTranslateReq(const QString& json);
    void onUIJSCloseWindow(const QString& json);
    void onUIJSShowMessageBox(const QString& json);
    void onJSOpenForgotPwd(const QString& json);
    void onGoBackToLoginTab(const QString& json);
    void onJsEvent(const QString& eventId, const QString& json);
};

// A page for the client's own views.
class WebPage : public QWebEnginePage {
    Q_OBJECT

public:
    using CertificateRule = std::function<bool(const QWebEngineCertificateError&)>;

    explicit WebPage(QObject* parent = nullptr);
    WebPage(QWebEngineProfile* profile, QObject* parent);

    // Decides for every page whether a certificate the engine does not trust may pass (the
    // client's own rule); without one, none passes.
    static void SetCertificateRule(CertificateRule rule);

protected:
    bool certificateError(const QWebEngineCertificateError& error) override;
};

class WebView : public QWebEngineView {
    Q_OBJECT

public:
    // The view starts with a WebPage; page() gives whatever page it shows now.
    explicit WebView(QWidget* parent = nullptr);
};
using TabbedWebView = WebView;

class WebTab : public QWidget {
    Q_OBJECT

public:
    explicit WebTab(QWidget* parent = nullptr);
    [[nodiscard]] WebView* webView() const { return m_view; }
    // Removes the tab from its tab widget.
    void closeTab();
    // A uuid given at creation; pages name their tab by it.
    [[nodiscard]] QString getTabUuid() const { return m_uuid; }
    void setIsNeedAskBack(bool ask) { m_needAskBack = ask; }
    [[nodiscard]] bool isNeedAskBack() const { return m_needAskBack; }
    // False: the user cannot close the tab.
    void setWebTabCanCloseInstance(bool canClose) { m_canClose = canClose; }
    [[nodiscard]] bool canClose() const { return m_canClose; }
    [[nodiscard]] QString appId() const { return m_appId; }
    void setAppId(const QString& appId) { m_appId = appId; }
    // Whether the client takes the closing of this tab upon itself (tabShouldBeClose is connected).
    [[nodiscard]] bool hasCloseHandler() const;

signals:
    // The user closes the tab; it stays until the client calls closeTab.
    void tabShouldBeClose(int index);
    // The user closes a tab whose page asked to be consulted first.
    void tabBeCloseNeedAsk(TabWidget* tabWidget, WebTab* tab, int index);

private:
    WebView* m_view;
    QString m_uuid;
    QString m_appId;
    bool m_needAskBack = false;
    bool m_canClose = true;
};

class TabWidget : public QTabWidget {
    Q_OBJECT

public:
    explicit TabWidget(QWidget* parent = nullptr);
    // Null when there is no tab at index.
    [[nodiscard]] WebTab* webTab(int index) const;
    // The new tab's index; its page uses channel when one is given, before it loads.
    int addWebTab(const QUrl& url, QWebChannel* channel = nullptr, const QString& appId = QString());
    // Removes and deletes the tab at index; an index without a tab does nothing.
    void closeTab(int index);
    [[nodiscard]] WebTab* getWebTabWithUuid(const QString& uuid) const;

    // What a click on a tab's close button does (also for tests): a tab that may not be closed
    // stays, a tab that asks first emits tabBeCloseNeedAsk, a tab whose closing the client
    // handles emits tabShouldBeClose, any other closes.
    void requestCloseTab(int index);

private:
    void _updateTabBar();
};

class BrowserWindow : public QWidget {
    Q_OBJECT

public:
    explicit BrowserWindow(const QUrl& url, QWidget* parent = nullptr);

    [[nodiscard]] TabWidget* tabWidget() const { return m_tabs; }
    // The current tab's view; null when the window has no tab.
    [[nodiscard]] WebView* weView() const;
    void loadAddress(const QUrl& url);
    // The object the window's pages call through the web channel, under the name "EntChannelObj";
    // tabs added later without a channel of their own use it too.
    void setChannelObj(QObject* channelObj);
    [[nodiscard]] QWebChannel* channel() const { return m_channel; }
    [[nodiscard]] int tabCount() const { return m_tabs->count(); }
    void setUuid(const QString& uuid) { m_uuid = uuid; }
    [[nodiscard]] QString getUuid() const { return m_uuid; }
    // True: a close of the window is only reported (needAskBackWndClose); the page decides.
    void setIsNeedAskBack(bool ask) { m_needAskBack = ask; }
    [[nodiscard]] bool isNeedAskBack() const { return m_needAskBack; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TabWidget* m_tabs;
    QWebChannel* m_channel = nullptr;
    QString m_uuid;
    bool m_needAskBack = false;
};

class BrowserWndCtr : public QObject {
    Q_OBJECT

public:
    BrowserWndCtr();
    ~BrowserWndCtr() override;

    // The library's own tabbed window, created on first use.
    [[nodiscard]] BrowserWindow* getWindow();
    // The main window when it has been created, else null.
    [[nodiscard]] BrowserWindow* existingWindow() const { return m_mainWindow; }
    // The window of this object name among the library's windows, or null.
    [[nodiscard]] BrowserWindow* getWindowByName(const QString& name) const;
    // A tab loading url in the named window (the main window when name is empty); its index in
    // that window's tab widget, or -1 when there is no such window.
    int addNewTab(const QUrl& url, const QString& appId, QWebChannel* channel, const QString& windowName);
    // Type 2 is a top-level window deleted when it closes.
    [[nodiscard]] BrowserWindow* createWindow(int type, const QUrl& url);
    [[nodiscard]] QWebEngineProfile* webProfile() const;
    // Runs on every new page, before it loads anything: the client decides there what a page may do
    // (clipboard access, for one). The engine's defaults stand where no hook is set.
    void setNewPageHook(std::function<void(QWebEnginePage*)> hook) { m_pageHook = std::move(hook); }
    void applyPageHook(QWebEnginePage* page) const;

    static QString AvatarPath();
    static void SetAvatarPath(const QString& path);

signals:
    void activeWindowClose(BrowserWindow* window);
    void needAskBackWndClose(BrowserWindow* window);

private:
    QPointer<BrowserWindow> m_mainWindow;
    QList<QPointer<BrowserWindow>> m_windows;
    std::function<void(QWebEnginePage*)> m_pageHook;
};

class WebBrowserInstance final {
public:
    WebBrowserInstance() = delete;
    // The one controller, never null; lives until the program ends.
    static BrowserWndCtr* GetInstance();
};
