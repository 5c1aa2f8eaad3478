#pragma once

// The apps folder (ui/apps/): the enterprise-app manager and its channel, the
// app web windows and their controllers.

// The enterprise-app manager: owns the one channel object through which the app-manager page and
// every app page in a browser window or tab talk to the client, pushes the app list and unread
// counts into the app-manager page, opens apps (tabs, windows, web windows, pop-ups, app
// sessions, the system browser, remote assistance), keeps the bookkeeping of open app windows and
// of the transfers pages asked for, and routes every script answer to the page that should get
// it. Made once by the main-window side; main thread.

#include "ui/shared/if_utils_singleton.h"

#include "browser.h"

#include "data/ent_app_info.h"
#include "data/ent_app_webpage_wnd_info.h"
#include "data/store/org_store_records.h"
#include "data/user_info.h"
#include "model/file_model_types.h"
#include "data/store/session_store_records.h"

#include <QMap>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QJsonObject>
#include <QList>
#include <QUrl>

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <vector>

class HookReport;
class CFileModel;
class COrgModel;
class CSessionModel;
class CWebViewContainter;
class CWorkspaceModel;
#include <QWebChannel>
class QWebEnginePage;
class WebWndController;

// What the manager needs of the main window; the main-window side implements it.
class IEntAppMainWnd {
public:
    virtual ~IEntAppMainWnd() = default;
    virtual void SwitchToWorkspaceTab() = 0;
    // The total shown as the badge of the Workspace tool button.
    virtual void SetEntAppUnreadTotal(int total) = 0;
    virtual BrowserWindow* WorkbenchBrowser() const = 0;
    virtual BrowserWindow* DocBrowser() const = 0;
    // The parent of windows that belong to the main window.
    virtual QWidget* Widget() const = 0;
};

class CEntAppMgrSubController final : public QObject,
                                      public ifUtils::Singleton<CEntAppMgrSubController>,
                                      public std::enable_shared_from_this<CEntAppMgrSubController> {
    Q_OBJECT

public:
    // Any may be null (tests): what needs a missing one does nothing.
    struct Models {
        std::shared_ptr<CWorkspaceModel> workspace;
        std::shared_ptr<CSessionModel> session;
        std::shared_ptr<COrgModel> org;
        std::shared_ptr<CFileModel> file;
    };
    // The users and departments a page's member picker starts with.
    struct ChooserSets {
        std::set<qint64> selectedUsers;
        std::set<qint64> fixedUsers;
        std::set<int32_t> selectedDepts;
        std::set<int32_t> fixedDepts;
    };
    // What the manager asks of the program around it; each left empty takes the program's own part.
    struct Hooks {
        // Runs a script in a page (the page's own runJavaScript).
        // own: the page's own runJavaScript when empty; tests record it
        std::function<void(QWebEnginePage*, const QString&)> runScript;
        // Stands in for the desktop's handler, behind the client's judgement of the address
        // (ClientUtils::OpenOutside), and opens the local files pages ask for.
        // own: the desktop's handler when empty; tests record it
        std::function<bool(const QUrl&)> openUrl;
        // The signed-in user's name (Chinese name, else account) and gid.
        // own: the signed-in account's when empty
        std::function<QString()> userName;
        // own: the signed-in account's when empty
        std::function<qint64()> userGid;
        // The full address of a REST path on the account's server.
        // own: the core library's address when empty
        std::function<QString(const QString& path)> fullUrl;
        // Starts remote assistance with these arguments.
        // own: the remote-assistance start when empty; tests record it
        std::function<void(const QStringList&)> startRemoteAssistance;
        // own: the application's when empty
        std::function<std::shared_ptr<WebWndController>()> webWndController;
        // The UI language code in locale form and the client version.
        // own: the interface language when empty
        std::function<QString()> langLocaleName;
        // own: the application's version when empty
        std::function<QString()> clientVersion;
        // Asks (parent, title, text) whether to go on; true for OK.
        // own: a question box when empty; tests answer it
        std::function<bool(QWidget*, const QString&, const QString&)> askQuestion;
        // The client's file dialog (caption, filter, proposed name, QFileDialog::FileMode).
        // own: the client's file dialog when empty; tests answer it
        std::function<QList<QUrl>(const QString&, const QString&, const QString&, int)> chooseFiles;
        // A modal warning box (parent, title, text).
        // own: a warning box when empty; tests read it
        std::function<void(QWidget*, const QString&, const QString&)> showWarning;
        // Shows a file selected in its folder.
        // own: the desktop's file manager when empty; tests record it
        std::function<void(const QString&)> showInFolder;
        // Runs the step after the delay without blocking the event loop.
        // own: a timer when empty; tests step it
        std::function<void(int ms, std::function<void()>)> schedule;
        // Where downloads without a dialog go.
        // own: the settings' download folder when empty
        std::function<QString()> recvFileDir;
        // Runs the member picker with these fixed and selected users and departments (type 0:
        // users only); done gets the chosen users and departments.
        // own: the member picker when empty; tests answer it
        std::function<void(int type, const ChooserSets& sets,
                           std::function<void(const std::vector<qint64>&, const std::vector<int32_t>&)> done)>
            chooseUsers;
        // The chat controller's document forward and net-disk share, given the page's JSON.
        std::function<QString(const QString&)> startDocumentForward;
        std::function<void(const QString&)> documentForwardDone;
        std::function<void(const QString&)> netdiskShare;
    };

    // The document that asked (PageDocument) and the tab (WebTab) or web window (CWebViewContainter)
    // that shows it: its answers, questions and transfers belong to it, and an answer reaches it only
    // while the tab or window still shows that document.
    struct Requester {
        QPointer<QObject> target;
        PageDocument document;

        // The document a tab or web window shows now.
        [[nodiscard]] static Requester Of(QObject* target);
        [[nodiscard]] bool IsValid() const { return target && document.page; }
        // The same document of the same page.
        [[nodiscard]] bool SameDocument(const Requester& other) const;
    };

    // One transfer a page asked for, with the document that asked.
    struct ProxyFileReq {
        ProxyLocalFileInfo info;
        int32_t isUpload = 0;
        Requester requester;
    };

    // One file a page asked to download, as the page named it.
    struct DownloadFileItem {
        QString fileDir;
        QString fileName;
        QString fileId;
        bool operator==(const DownloadFileItem& o) const
        {
            return fileDir == o.fileDir && fileName == o.fileName && fileId == o.fileId;
        }
    };
    // One local file to upload: its path, its folder text for the net disk, its request id.
    struct UploadFileItem {
        QString filePath;
        QString fileDir;
        QString reqId;
    };

    static constexpr int kMaxUploadFiles = 100;
    static constexpr int kUploadGroup = 5;
    // The error code a page gets when its transfer was cancelled.
    static constexpr int kErrCancelled = 25004;

    // What opening an app does, decided from its record, id and address.
    enum class OpenAction {
        Nothing,
        NoUrl, // a web app without an address: logged
        SystemBrowser,
        PopWnd,
        AppSession,
        WorkbenchTab,
        RemoteAssistance,
        WebWindow,
        FixedWebWindow,
        BrowserWindow,
    };

    static const QString kWorkbench;
    static const QString kWorkSpacePage;
    static const QString kRemoteAppId;
    static const QString kNetdisk;
    static const QString kDocAssistant;

    CEntAppMgrSubController();
    explicit CEntAppMgrSubController(const Models& models);
    ~CEntAppMgrSubController() override;

    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;
    void SetMainWnd(std::shared_ptr<IEntAppMainWnd> mainWnd) { m_mainWnd = std::move(mainWnd); }

    [[nodiscard]] EntAppChannelObj* GetEntAppChannelObj() { return &m_entAppChannelObj; }
    void SetEntAppMgrUrl(const QString& url);
    [[nodiscard]] QString GetEntAppMgrUrl() const { return m_entAppMgrUrl; }
    void _initEntAppMgrWebTabConnectFunc(WebTab* tab, bool reInit, bool isWorkbench);
    void LoadEntAppInfoList();
    // Tells a page the interface language, when it shows a document of the enterprise.
    void SendLanguage(QWebEnginePage* page);
    void SyncEntAppsUnreadCount();
    [[nodiscard]] QStringList GetReqIdListBySender(CWebViewContainter* window) const;
    void RemoveReqId(const QString& reqId);
    void CancelProxyFileReq(const QString& reqId);
    // Forgets a transfer in both tables; its page has had its last answer.
    void EraseProxyFileReq(const QString& reqId);
    // Records a transfer that a page asked for; window: the web window that asked, if any.
    void AddProxyFileReq(const QString& reqId, const ProxyFileReq& req, CWebViewContainter* window = nullptr);
    [[nodiscard]] const std::map<QString, ProxyFileReq>& ProxyFileReqs() const { return m_mapProxyFileReq; }
    // Who asked through this channel object: the document whose call is being delivered (with its
    // tab), else the current tab of the chosen window, or the web window that owns the object.
    [[nodiscard]] Requester RequesterOf(EntAppChannelObj* channelObj) const;
    // The tab or web window of RequesterOf; null when none.
    [[nodiscard]] QObject* AnswerTarget(EntAppChannelObj* channelObj) const { return RequesterOf(channelObj).target; }
    // The page of such a target (a tab or web window); null for anything else.
    [[nodiscard]] static QWebEnginePage* PageOf(QObject* target);

    void ConnectEntAppChannelFileSignals(EntAppChannelObj* channelObj);

    // --- opening apps
    void OpenEntApp();
    // mayOpenOutside: false when a page asked without an action of the user; an app that opens in
    // the desktop's browser then does not open. where: the widget the action was taken in, where a
    // refused address is told (by default the main window).
    void OpenEntAppSess(const QString& appId, const QString& newAppJson, bool mayOpenOutside = true,
                        QWidget* where = nullptr);
    void OpenEntAppSessContent2(const QString& appId, const QString& params);
    void OpenEntAppSessContent(const QString& appId, const QString& url, const QString& unused = QString());
    void OpenEntAppTab(const QString& url, const QString& appId);
    void _openEntAppSess(const QString& appId, const QString& url, int openMode);
    void _openEntAppWindow(const QString& url);
    void _setPageChannel(QWebEnginePage* page);
    static bool _parseNewEntAppInfo(const QString& json, EntAppInfo& info);

    // --- rules, apart for tests
    static OpenAction DecideOpenEntAppSess(const EntAppInfo& app);
    // app: null when the app is not in the list.
    static OpenAction DecideOpenEntAppUrl(const QString& appId, const QString& url, const EntAppInfo* app, int openMode);
    static QStringList RemoteAssistanceArgs(const QString& userName, qint64 gid, const QStringList& signalArgs);
    // The JSON of onGetVmToken's argument.
    static QString TokenJson(const QString& token);
    static bool IsAskBackOn(const QString& json);
    // A page's member-picker request; type 0 when absent.
    static void _parseUserChooserReq(const QString& json, int& type, ChooserSets& sets);
    static QString _stripJsQuotes(const QString& text);
    static QString _makeSelectedUsersJson(const CUserInfoList& users, const std::map<qint64, CDeptInfoList>& depts);
    static QString _makeSelectedUsersAndDeptsJson(const CUserInfoList& users,
                                                  const std::map<qint64, CDeptInfoList>& depts,
                                                  const std::map<int32_t, QString>& deptNames);
    // {"avatars": {id: Base64 PNG}} for the ids with a picture in the folder.
    static QString _makeUserAvatarJson(const QString& avatarDir, const std::vector<qint64>& gids);
    // A page's download request: false when it could not be read (what was read stays).
    static bool _parseDownloadFileReq(const QString& json, int& svrType, int& optType,
                                      std::vector<DownloadFileItem>& items, bool& hasDir);
    // Local targets of one request, one per entry and each new: the names reduced to plain file
    // names, none existing yet nor given twice. folder: where they go; firstPath: a chosen target
    // for the first entry, if any.
    static QStringList DownloadTargets(const QString& folder, const std::vector<DownloadFileItem>& items,
                                       const QString& firstPath = QString());
    static QString _makeDownloadResultJson(const QString& fileId, const QString& path, int state, int errCode,
                                           int progress);
    static QString _makeUploadResultJson(const QString& reqId, const ProxyLocalFileInfo& info, qint64 fileSize,
                                         int state, int errCode, int progress, qint64 limit);
    // What a walk of chosen files and folders found; it stops once there are more files than the limit.
    struct UploadTree {
        std::vector<UploadFileItem> items;
        QSet<QString> dirs;
        qint64 total = 0;
        bool tooMany = false;
    };
    // Any thread.
    static UploadTree WalkUploadTree(const QList<QUrl>& urls, int limit);
    // Turns chosen files and folders into upload entries; answers the Base64 folder text for the
    // page, empty (and no entries) when there are more than kMaxUploadFiles.
    QString _parseUrlsToReqLists(const QList<QUrl>& urls, const QString& operationId,
                                 std::vector<UploadFileItem>& items);

    // --- state, for tests
    [[nodiscard]] WebTab* EntAppMgrWebTab() const { return m_entAppMgrWebTab; }
    [[nodiscard]] QWebChannel* WebChannel() const { return m_webChannel.data(); }
    [[nodiscard]] bool IsWorkbenchMode() const { return m_isWorkbenchMode; }
    [[nodiscard]] const std::vector<QPointer<BrowserWindow>>& EntAppWindows() const { return m_entAppWindows; }
    [[nodiscard]] QMap<QString, int32_t> UnreadCounts() const { return m_mapEntAppUnreadCount; }
    [[nodiscard]] int AskBackTabCount() const { return m_mapAskBackTabs.size(); }

public slots:
    void _onActiveWindowClose(BrowserWindow* window);
    void _onGetEntAppInfoListToJsDone(QString jsonRsp);
    void _onUpdateEntAppsUnreadCount(QMap<QString, int32_t> mapInfo);
    void _onEntAppMgrJsRefresh();
    void _onEntAppInfoChangeSucc();
    void _onNewAppNotice(QString appId, QString tip, int32_t count, EntAppWebpageWndInfo wndInfo);
    void _onPopWndNotice(EntAppWebpageWndInfo wndInfo, bool isShowOnTop = true);

public slots:
    // --- page file services
    void _onUIJSStartDownloadFileReq(const QString& json);
    void _onUIJSStartBatchDownloadFileReq(const QString& json);
    void _onUiJsGetFileDownloadStateReq(const QString& json);
    void _onUIJSCancelDownloadFileReq(const QString& json);
    void _onUIJsDeleteFileReq(const QString& json);
    void _onUIJSOpenFileReq(const QString& json);
    void _onUIJSStartUploadFileReq(const QString& json);
    void _onUIJSStartUploadFolderReq(const QString& json);
    void _onUIJSStartUploadAttachedReq(const QString& json);
    void _onUIJSCancelUploadFileReq(const QString& json);
    void _onUIJsOpenUserChooser(const QString& json);
    void _onUIJsGetUserAvatar(const QString& json);
    void _onUIStartDocumentForward(const QString& json);
    void _onUIDocumentForwardDone(const QString& json);
    void _onUIJSNetdiskShareReq(const QString& json);
    void _onDownloadProgress(QString reqId, QString fileId, int percent, QString speedSize, QString evaluateSpentTime);
    void _onDownloadFileProxyDone(QString reqId);
    void _onDownloadFileProxyFail(QString reqId, int32_t errCode);
    void _onDownloadNetDiskFileFail(QString reqId, int32_t errCode, QString errMsg);
    void _onPreUploadFileProxyDone(QString reqId, ProxyLocalFileInfo localFileInfo);
    void _onUploadProgress(QString reqId, QString fileId, int percent, QString speedSize, QString evaluateSpentTime);
    void _onUploadFileProxyDone(QString reqId, QString fileGuid);
    void _onUploadFileProxyFail(QString reqId, int32_t errCode, std::vector<QString> params);

private slots:
    void _onUIJsWebReady(QString json);
    void _onUiEntAppMgrJsOpenSess(QString json);
    void _onGetLoginExmailURLDone(QString url, qint64 code);
    void _onOpenPelkinWnd(const QString& json);
    void _onJSGetIdentifyToken(QString json);
    void _onJSGetClientVersion(const QString& json);
    void _onUIJSSetVMNeedAskBack(const QString& json);
    void _onNeedAskBackWndClose(BrowserWindow* window);
    void _onUIJSVmCloseWebWindow(const QString& json);
    void _onTabBeCloseNeedAsk(TabWidget* tabWidget, WebTab* tab, int index);

private:
    friend class EntAppMgrProbe;

    struct AskBackTab {
        QPointer<TabWidget> tabWidget;
        QPointer<WebTab> tab;
        int index = 0;
    };

    void _runEntAppMgrJs(const QString& function, const QString& argument);
    void _setAppUnreadCount(const QString& appId, int32_t count);
    void _syncEntAppsUnreadCount();
    void _jsExecuteInChannelObjWnd(const QString& script, EntAppChannelObj* channelObj);
    // An answer that carries the identity token: only a document of the enterprise gets it.
    void _jsSecretToRequester(const QString& script, const Requester& requester);
    // A script for the app-manager tab: only while it shows a document of the enterprise.
    void _runInAppMgrTab(const QString& script);
    // Brings the tab or window that asked to the front; the parent for a question about its request.
    QWidget* _frontOf(const Requester& requester);
    // The tab whose page this is, or null.
    [[nodiscard]] static WebTab* _tabOf(QWebEnginePage* page);
    // The page whose call is being handled when it is not the given tab's (a page acts on its own tab only).
    [[nodiscard]] bool _callerIsNot(WebTab* tab) const;
    void _connectEntAppChannelObj(EntAppChannelObj* channelObj);
    void _runScript(QWebEnginePage* page, const QString& script);
    // Hands an address to the desktop; a refusal is told over where (by default the main window).
    void _openUrl(const QUrl& url, QWidget* where = nullptr);
    // Says why an app or page the user asked for did not open, where the user acted.
    void _tell(const QString& text);
    void _onTypeElevenTabClose(QPointer<WebTab> tab);
    void _openEntAppRecord(const EntAppInfo& app, bool mayOpenOutside, QWidget* where = nullptr);
    void _openTypeElevenTab(const EntAppInfo& app, const QString& url);
    // A tab of the named window whose page calls through its own relay to the shared object.
    WebTab* _addChannelTab(BrowserWindow* window, const QString& name, const QString& url, const QString& appId);
    void _openWebWindow(const QString& url, const QString& title, bool connectFiles);
    void _openFixedWebWindow(const QString& url);
    void _startRemoteAssistance();
    [[nodiscard]] BrowserWindow* _answerWindow() const;
    [[nodiscard]] QString _workbenchWindowName() const;
    [[nodiscard]] QString _redirected(const QString& url) const;

    void _usersChosen(int type, const std::vector<qint64>& gids, const std::vector<int32_t>& deptIds,
                      const Requester& target);
    void _jsUserChooserResult(const QString& json, const Requester& target);
    QString m_avatarDir;

    // --- page file services (ent_app_mgr_files.cpp)
    // The document that sent the signal being handled, when it is the enterprise's (the one rule of
    // who may use the client's services); invalid otherwise.
    [[nodiscard]] Requester _fileRequester(const char* what);
    // As above, with the request's JSON object; invalid also when the JSON cannot be read.
    // strict: an unreadable JSON refuses the request; else the request goes on with no keys.
    [[nodiscard]] Requester _fileRequest(const char* what, const QString& json, QJsonObject& obj, bool strict = true);
    // Asks (parent, title, text) whether to go on; true for OK.
    bool _ask(QWidget* parent, const QString& title, const QString& text);
    // A question about files the page named, over its tab or window (the text names its origin);
    // false also when the page has moved on meanwhile.
    bool _askForRequester(const Requester& requester, const QString& title, const QString& text);
    void _startDownloads(const QString& json, const Requester& from);
    void _startDownload(const QString& path, const DownloadFileItem& item, int svrType, const Requester& from);
    void _uploadChosen(const QList<QUrl>& urls, const QJsonObject& req, const Requester& from);
    void _uploadFileLists(const std::vector<UploadFileItem>& items, const QString& bucketId, int svrType,
                          const QString& operationId, const Requester& requester);
    void _grantUploads(const QList<QUrl>& urls);
    QString _takeUploadTree(const UploadTree& tree, const QString& operationId, std::vector<UploadFileItem>& items);
    void _uploadOne(const UploadFileItem& item, const QString& bucketId, int svrType, const QString& operationId,
                    const Requester& requester);
    void _jsDownloadFileResult(const QString& json, const QString& reqId);
    void _jsUploadFileResult(const QString& json, const QString& reqId);
    void _jsTransferResult(const QString& script, const QString& reqId);
    // Runs the answer in the document that asked, or drops it (logged) when that document is gone.
    bool _jsToRequester(const QString& script, const Requester& requester);
    void _jsGetFileDownloadStateResultRsp(const std::vector<FileAttachmentInfo>& rows, const QString& reqId,
                                          const Requester& requester);
    [[nodiscard]] bool _getProxyFileReq(const QString& reqId, ProxyFileReq& req) const;
    void _warn(QWidget* parent, const QString& title, const QString& text);
    [[nodiscard]] QList<QUrl> _chooseFiles(const QString& caption, const QString& filter, const QString& name,
                                           int mode);
    [[nodiscard]] QWidget* _mainWidget() const;

    QString m_entAppMgrUrl;
    std::shared_ptr<CWorkspaceModel> m_workspaceModel;
    std::shared_ptr<CSessionModel> m_sessionModel;
    std::shared_ptr<COrgModel> m_orgModel;
    std::shared_ptr<CFileModel> m_fileModel;
    EntAppChannelObj m_entAppChannelObj;
    QPointer<QWebChannel> m_webChannel;
    QPointer<WebTab> m_entAppMgrWebTab;
    std::vector<QPointer<BrowserWindow>> m_entAppWindows;
    bool m_isWorkbenchMode = false;
    bool m_isUnreadCountLoaded = false;
    QMap<QString, int32_t> m_mapEntAppUnreadCount;
    QMap<QString, AskBackTab> m_mapAskBackTabs;
    std::map<QString, ProxyFileReq> m_mapProxyFileReq;
    std::map<QString, QPointer<CWebViewContainter>> m_mapReqIdToWebWnd;

    std::shared_ptr<IEntAppMainWnd> m_mainWnd;
    Hooks m_hooks;
};
