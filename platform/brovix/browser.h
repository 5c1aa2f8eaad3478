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

// One document of a page: the page, a number that changes whenever its main frame starts or commits
// another document (a change inside the document, a fragment or history.pushState, keeps it, unless
// another document is on its way: then every change of address may be that one's commit) and the
// document's address when it was taken. A request remembers the document that made it, so that the
// answer reaches that document or nothing.
struct PageDocument {
    QPointer<QWebEnginePage> page;
    quint64 number = 0;
    QUrl url;

    // The document the page shows now; empty (no page) for null.
    [[nodiscard]] static PageDocument Of(QWebEnginePage* page);
    // Whether the page still shows this document.
    [[nodiscard]] bool IsShown() const;
};

// The object the enterprise-app pages reach through the web channel. A page calls
// HandleJsEvent(name, json): a name from EventNames() emits the signal of that name with the
// JSON text; any other name is a window request and arrives as onJsEvent(name, json).
//
// An object that serves one page (setPage, or a relay made for the page) judges every call by that
// page's address at the moment of the call and drops the calls of a page the rule refuses. A relay
// hands its page's calls on to a shared object; while the shared object's signal is delivered,
// callingPage() names the page that called, so that the answer goes to that page only.
class EntAppChannelObj : public QObject {
    Q_OBJECT

public:
    using PageRule = std::function<bool(const QUrl&)>;

    explicit EntAppChannelObj(QObject* parent = nullptr);

    Q_INVOKABLE void HandleJsEvent(const QString& name, const QString& json);
    // The names that map to a signal of one text argument, in declaration order.
    static QStringList EventNames();

    // Which page addresses may call the client (process-wide; the client's own rule). Without a
    // rule every address may.
    static void SetPageRule(PageRule rule);
    [[nodiscard]] static bool PageMayCall(const QUrl& url);
    [[nodiscard]] static bool HasPageRule();

    // The one page whose calls this object serves.
    void setPage(QWebEnginePage* page);
    [[nodiscard]] QWebEnginePage* page() const { return m_page; }
    // During the delivery of a call: the page that made it and its document; null (empty) otherwise
    // and for calls that came from no page-bound object.
    [[nodiscard]] QWebEnginePage* callingPage() const { return m_calling.page; }
    [[nodiscard]] PageDocument callingDocument() const { return m_calling; }

    // Gives page a web channel of its own (a child of the page) on which a relay to target stands
    // under the name "EntChannelObj"; the page's calls reach target as calls of that page. The page
    // holds it only while its document is one the rule allows (WebPage::SetChannel).
    static QWebChannel* BindPage(QWebEnginePage* page, EntAppChannelObj* target);
    // The relay a page's channel holds, or null.
    [[nodiscard]] static EntAppChannelObj* RelayOf(QWebEnginePage* page);
    [[nodiscard]] EntAppChannelObj* relayTarget() const { return m_target; }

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

private:
    void _deliver(const QString& name, const QString& json, QWebEnginePage* from);

    QPointer<QWebEnginePage> m_page;
    QPointer<EntAppChannelObj> m_target;
    bool m_isRelay = false;
    PageDocument m_calling;
};

// A page for the client's own views. While it holds a web channel it follows the channel rule
// (EntAppChannelObj::PageMayCall): a navigation of its main frame to an address the rule refuses
// withdraws the channel before the new document runs (and a later one to an allowed address gives
// it back); a clicked link or a new window to such an address opens in the desktop's browser,
// a new window to an allowed address opens in this page. The desktop's browser opens only on an
// action of the user in the document that shows, and a page opens a window only on an action of the
// user in the frame that asks (the engine's pop-up rule), as browsers let pages open windows.
// It shows web documents only (MayShow).
//
// Every profile a client page uses sends at most the origin of a page to another origin, in the
// Referer header and in document.referrer, whatever the page's own referrer policy, and nothing
// from a page whose address holds a secret (BrovixSecrets); no request of its pages takes a secret
// to an origin it was not given to.
class WebPage : public QWebEnginePage {
    Q_OBJECT

public:
    using CertificateRule = std::function<bool(const QWebEngineCertificateError&)>;
    using Opener = std::function<void(const QUrl&)>;
    using DesktopOpener = std::function<bool(QWebEnginePage*, const QUrl&)>;
    using RefusalTeller = std::function<void(QWebEnginePage*, const QUrl&)>;

    // How long after a press, key or touch in a page's view the page may open one window outside.
    static constexpr int kUserActionMs = 5000;

    explicit WebPage(QObject* parent = nullptr);
    WebPage(QWebEngineProfile* profile, QObject* parent);

    // Decides for every page whether a certificate the engine does not trust may pass (the
    // client's own rule); without one, none passes.
    static void SetCertificateRule(CertificateRule rule);
    // The client's one way to the desktop, which judges the address and tells the user what it
    // refused (process-wide); without one nothing leaves.
    static void SetDesktopOpener(DesktopOpener opener);
    // Hands an address of page to the desktop opener, once per action of the user in the document
    // the page shows; false (and a warning) otherwise.
    static bool OpenExternally(QWebEnginePage* page, const QUrl& url);
    // Whether the user pressed, typed or touched in the page's view a moment ago, in the document it
    // shows now, and that action has not opened anything outside yet; taking it uses it up. A
    // navigation of the page ends the action: the next document did not receive it.
    static bool TakeUserAction(QWebEnginePage* page);
    // The same for a document that asked (a call through the channel): false once the page shows
    // another one.
    static bool TakeUserAction(const PageDocument& document);

    // Counts page's documents (PageDocument) and watches the user's input in its view; idempotent.
    // The client's own pages do it at construction. It guards the page's profile (GuardProfile) and
    // lets the page's frames open windows only on an action of the user in the frame itself.
    static void TrackDocuments(QWebEnginePage* page);
    // Keeps the profile's requests to other origins free of the referring page's path and query;
    // idempotent.
    static void GuardProfile(QWebEngineProfile* profile);
    // A main-frame navigation to url the page accepted (a redirect's too): the next document is on
    // its way. A document whose address holds a secret gives no referrer to other origins.
    static void NoteNavigation(QWebEnginePage* page, const QUrl& url);
    // Whether a navigation may show url in page: a main frame shows http and https documents, an
    // empty page, the program's own resources (qrc) and the content the client gives it
    // (AllowOwnContent),
    // never a local file, a data: address or another scheme; a frame never a local file. What the
    // client or the user asked for and is refused is told (SetRefusalTeller); the page's own tries
    // are only logged.
    static bool MayShow(QWebEnginePage* page, const QUrl& url, NavigationType type, bool isMainFrame);
    // The content the client is about to give page itself (setHtml, setContent: they go through a
    // data: address) may show, once.
    static void AllowOwnContent(QWebEnginePage* page);
    // Tells the user over the page's view that an address was not shown (process-wide; the
    // client's own); without one, a refusal is only logged.
    static void SetRefusalTeller(RefusalTeller teller);

    // The navigation rule of a page that holds (or held) a channel, shared with the client's own
    // pages: true when the navigation may go on in the page.
    static bool FollowChannelRule(QWebEnginePage* page, const QUrl& url, NavigationType type, bool isMainFrame);
    // Takes the channel away from a page about to show url, or gives it back. The engine prepares
    // the frame of a load the client starts before it asks about the navigation: such loads decide
    // here, before they start.
    static void ApplyChannelRule(QWebEnginePage* page, const QUrl& url);
    // A javascript: address would run in the document the page shows: refused (and told) here,
    // false; the caller then loads nothing.
    [[nodiscard]] static bool PrepareLoad(QWebEnginePage* page, const QUrl& url);
    // Gives page this channel, held back (withdrawn) while the document the page shows now is one
    // the rule refuses: a channel never reaches a document that may not have it.
    static void SetChannel(QWebEnginePage* page, QWebChannel* channel);
    // The page's channel, also while withdrawn; null when it has none.
    [[nodiscard]] static QWebChannel* ChannelOf(QWebEnginePage* page);
    // A page that takes the first address of a new-window request and hands it to take; it goes
    // away after that (or with parent).
    static QWebEnginePage* NewWindowCatcher(QWebEngineProfile* profile, QObject* parent, Opener take);

protected:
    bool certificateError(const QWebEngineCertificateError& error) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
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
    // The object the window's pages call through the web channel, under the name "EntChannelObj":
    // each tab's page, also of tabs added later without a channel of their own, gets a channel of
    // its own with a relay to it (EntAppChannelObj::BindPage).
    void setChannelObj(EntAppChannelObj* channelObj);
    [[nodiscard]] EntAppChannelObj* channelObj() const { return m_channelObj; }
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
    QPointer<EntAppChannelObj> m_channelObj;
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
