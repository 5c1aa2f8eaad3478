#pragma once

// Owns the main window and joins it to the models: the set-up after each sign-in (the window
// centred the first time, the saved place, the pages of the enterprise's apps), the kick-out,
// presence and the automatic away, the user's own data, the window commands, the contact pages,
// favourites and reminders, the organisation refresh, the password notices, the watermark and the
// two global hotkeys. The controllers of other parts are reached through the application's
// registry; a part that is not there is skipped and logged. One per process; main thread.

#include "ui/shared/if_utils_singleton.h"

#include "data/display_user_info_attr.h"
#include "model/session_header_info.h"

#include "zr_gen/notice_info.h"

#include <QStringList>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

class HookReport;
class BrowserWindow;
class CCustomMessageBox;
class CEntAppMgrSubController;
class CFileModel;
class CLoginModel;
class CMainSearchLineEdit;
class CMainWnd;
class COrgModel;
class CSessionModel;
class CAboutWnd;
class CWebView;
class CWorkspaceController;
class CSettingModel;
class CStateModel;
class CWorkspaceModel;
class QHotkey;
class QTimer;

class CMainWndController final : public QObject,
                                 public ifUtils::Singleton<CMainWndController>,
                                 public std::enable_shared_from_this<CMainWndController> {
    Q_OBJECT

public:
    static constexpr int32_t kStateOnline = 1;
    static constexpr int32_t kStateAway = 7;
    static constexpr qint64 kAnnounceRefetchMs = 300000;
    static constexpr qint64 kFavGroupRefreshMs = 5000;
    static constexpr int kOrgRefreshTimeoutMs = 10000;
    static const char kDefaultScreenShotKey[];

    // The models; any may be null (tests), and what needs a missing one is skipped.
    struct Models {
        std::shared_ptr<CWorkspaceModel> workspace;
        std::shared_ptr<CSessionModel> session;
        std::shared_ptr<CLoginModel> login;
        std::shared_ptr<COrgModel> org;
        std::shared_ptr<CSettingModel> setting;
        std::shared_ptr<CStateModel> state;
        std::shared_ptr<CFileModel> file;
    };
    // What the controller asks of the program around it; each left empty takes the program's own part.
    struct Hooks {
        // own: the wall clock when empty; tests set their own
        std::function<qint64()> now; // ms since the epoch
        // own: the application's sign-out when empty; tests record it
        std::function<void(bool openForgotPwd)> logout;
        // own: the application's switch when empty; tests record it
        std::function<void()> switchAccount;
        // own: the login record's gid when empty
        std::function<qint64()> loginGid;
        // own: the presence model when empty; tests set theirs
        std::function<int32_t(qint64 gid)> userState; // -1 unknown
        // own: the presence model when empty; tests record it
        std::function<void(int32_t state)> setMyState;
        // own: the organisation model's value when empty
        std::function<int32_t()> groupMemberLimit;
        // Opens the member picker for a new group with the user fixed in it.
        std::function<void(qint64 myGid)> openMemberPicker;
        // The session selected in the recent-session list.
        std::function<QString()> selectedSessId;
        // own: the session model when empty; tests record it
        std::function<void(const QString& reqId, const QString& sessId)> openSess;
        // The primary screen's available geometry and screen 0's geometry.
        // own: the primary screen's when empty; tests set theirs
        std::function<QRect()> availableGeometry;
        // own: screen 0's when empty; tests set theirs
        std::function<QRect()> screenGeometry;
        // own: the settings file when empty; tests set theirs
        std::function<QRect()> savedRect;
        // own: the settings file when empty; tests record it
        std::function<void(const QRect&)> saveRect;
        std::function<void()> refreshFavGroups;
        // Favourite users and sessions; the application's workspace controller when unset.
        // own: the application's when empty; tests give theirs
        std::function<std::shared_ptr<CWorkspaceController>()> workspaceController;
        // The text and login record behind the watermark: Chinese name and account.
        // own: the login record's name and account when empty
        std::function<QString()> waterMarkText;
        // Where the watermark image goes (the user's image folder by default).
        // own: the user's image folder when empty
        std::function<QString()> waterMarkDir;
        // The screenshot and show-window key sequences, where there is no settings model.
        // own: the settings model's keys when empty
        std::function<std::pair<QString, QString>()> hotKeys;
        // The search popup moved to, and the advanced-search tile shown at (or closed), the anchor
        // under the search box, in the main window's coordinates.
        std::function<void(QPoint anchor)> moveSearchWnd;
        std::function<void(QPoint anchor, bool show)> showGlobalSearchEnter;
        // Opens the password-change page at this address (the web-pages part's window).
    };

    CMainWndController();
    ~CMainWndController() override;

    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;
    // Creates the main window and makes the connections, with the application model's models.
    void Init();
    void Init(const Models& models);

    void ShowMainWnd();
    bool CloseMainWnd();
    void HideMainWnd();
    void ShowAndRaiseMainWnd();
    bool ActivateMainWnd();
    [[nodiscard]] bool IsLoginDone() const { return m_loginDone; }
    void ShowDefaultPage();
    [[nodiscard]] QString GetWaterMarkPath() const;
    [[nodiscard]] std::shared_ptr<QHotkey> GetScreenShotHotKey() const { return m_screenShotHotKey; }
    [[nodiscard]] std::shared_ptr<QHotkey> GetActiveWndHotKey() const { return m_activeWndHotKey; }
    void ClearSearchText();
    [[nodiscard]] CMainSearchLineEdit* GetSearchLineEdit() const;
    void SetSysMsgPageTitle(const QString& sessId, const QString& title);
    [[nodiscard]] CMainWnd* GetMainWnd() const { return m_mainWnd.get(); }
    // The enterprise-app manager, made with the window.
    [[nodiscard]] std::shared_ptr<CEntAppMgrSubController> GetEntAppMgr() const { return m_entAppMgr; }

    // --- rules, apart for tests
    // The kick-out notice's text; the server's message itself is never shown.
    static QString KickOutText(int32_t reason, const QString& message);
    // Group creation is refused only for a member limit of 1 or 2 (-1 and 0 set none).
    static bool GroupCreationAllowed(int32_t memberLimit);
    // Where the window first shows: centred on the screen, each half truncated, never above or left
    // of the screen's corner.
    static QPoint CentredPos(const QRect& screen, const QSize& window);
    // A saved rectangle is used only when it is not empty and lies wholly in the available area.
    static bool SavedRectUsable(const QRect& saved, const QRect& available);
    // What a notice push asks: the Document button shown or hidden, or the password notice.
    struct NoticeAsk {
        std::optional<bool> docButtonVisible;
        std::optional<int> pwdExpiresInDays;
    };
    static NoticeAsk ReadNotice(const QByteArray& content);
    // The password notice's text and whether it may be closed.
    static QString PwdNoticeText(int days);
    // Connections that did not stand (each is logged); none are expected.
    [[nodiscard]] int FailedConnections() const { return m_failedConnections; }
    [[nodiscard]] bool IsOrgRefreshing() const { return m_orgRefreshing; }
    [[nodiscard]] bool IsShowingWaterMark() const { return m_showWaterMark; }
    [[nodiscard]] bool IsWorkbenchLoaded() const { return m_workbenchLoaded; }
    // The password notices open now.
    [[nodiscard]] QList<QPointer<CCustomMessageBox>> PwdNotices() const;
    [[nodiscard]] CAboutWnd* GetAboutWnd() const;

signals:
    void onUIInitWndDone();
    void onUIOrgTabClick();
    void onWaterMarkShowChange();
    void onOutsideNetDownloadFile();

private slots:
    void _onLoginSucc(qint64 gid);
    void _onUISetMySignDone(QString str);
    void _onEntNameChanged(QString name);
    void _onSignNameChanged(QString sign);
    void _onAvatarChanged(QString id, qint64 gid);
    void _onUICreateSessBtnClick();
    void _onKickOut(qint64 gid, int32_t reason, QString message);
    void _onUIStateChanged(int32_t state);
    void _onUIMainWndActive();
    void _onMyStateChanged(int32_t state);
    void _onUserStateChanged(std::set<qint64> gidList);
    void _onSwitchChatsTab();
    void _onLoadAllSettingsDone(std::vector<std::tuple<QString, QString>> settings);
    void _onSendMsg(qint64 gid);
    void _onOrgUserInfoAddFavoriteUser(QString reqId, qint64 gid);
    void _onOrgUserInfoRemFavoriteUser(QString reqId, qint64 gid);
    void _onOrgSessTipAddFavoriteSess(QString reqId, QString sessId);
    void _onOrgSessTipInfoRemFavoriteSess(QString reqId, QString sessId);
    void _onAddOnlineNotifyUser(QString reqId, qint64 gid);
    void _onRemOnlineNotifyUser(QString reqId, qint64 gid);
    void _onSendMsgAction(QString sessId);
    void _onSessFail(QString reqId, QString errTip);
    void _onSetStateAway();
    void _onAppActive();
    void _onUploadSelfAvatarDone(QString filePath);
    void _onUpdateSelfInfoDone(DisplayUserInfoAttrList userAttrList);
    void _onRefreshOrg(QPoint pos);
    void _onRefreshOrgFinished(int result);
    void _onRefreshOrgTimeout();

public slots:
    void _onTrayClicked(QString shouldOpenSessId);
    void _onScreenShot();
    void _onOpenGlobalSearchView();
    void _onShowSearchWnd();
    void _onShowGlobalSearchWnd(bool isVisable = true);
    void _onSwitchAccount();
    // The chat controller's system and broadcast sessions open the main window's message page.
    void _onOpenSystemMessageWnd();
    void _onOpenBroadcastMessageWnd();
    // The organisation tree's and the favourites' rows show their pages here.
    void _onShowUserInfoTab(qint64 gid);
    void _onShowSessInfoTab(QString sessId);
    void _onShowDeptInfoTab(QString deptName);
    void _onShowDeptNestUserCount(int32_t nestUserCount);

private slots:
    void _onUiShowAboutWnd();
    void _onMainWndLastShowPos(QPoint pos);
    void _onUiSwitchToEntAppMgrTab(QString autoOpenAppId = QString());
    void _onUiSwitchToOnlineDocTab();
    void _onUiSwitchToWorkSpaceTab();
    void _onGetAppMgrIndexPathSucc(QString indexStr);
    void _onFavoriteGroupTab();
    void _onEntCommonCfgChanged();
    void _refreshSmsEntry();
    void _onNoticeSucc(zr_gen::NoticeInfo noticeInfo);

private:
    friend class MainWndControllerProbe;

    void _initUIConnections();
    void _initModelConnections();
    void _check(bool connected, const char* what);
    // The sign-in's set-up that the main window's first screen does not need.
    void _finishLoginSetUp(qint64 gid);
    void _createWaterMark();
    void _showPwdNotice(int days);
    void _showResetPwdForceWebWnd();
    void _replaceResetPwdTokenAndOpenWebWnd(const QString& appId, const QString& url);
    void _openChangePwdWnd(const QString& address);
    void _logout(bool openForgotPwd);
    [[nodiscard]] std::shared_ptr<CWorkspaceController> _workspaceController() const;
    // Global-search page requests: {"sessionId", "msgId"} of a file message to fetch or stop.
    void _onGsDownloadFile(const QString& json);
    void _onGsCancelDownload(const QString& json);
    void _initHotKey();
    void _showUserInfo(qint64 gid, const IMShowInfo& info, const std::vector<DisplayUserInfoAttr>& attrs,
                       const QString& sign);
    void _getOnlineNotifyState(qint64 gid);
    void _getFavoriteSess(const QString& sessId);
    void _replaceSelfAvatarFile(const QString& filePath);
    void _onWorkbenchUrl(bool ok, const QString& url);
    // main_wnd_controller_entapp.cpp
    void _initEntAppMgr();
    void _bindEntAppTab(BrowserWindow* window, bool reInit, bool isWorkbench);
    void _askUserCard(qint64 gid);
    void _openSess(const QString& reqId, const QString& sessId);
    void _setMyState(int32_t state);
    [[nodiscard]] qint64 _now() const;
    [[nodiscard]] QPoint _searchAnchor() const;

    std::shared_ptr<CMainWnd> m_mainWnd;
    std::shared_ptr<CEntAppMgrSubController> m_entAppMgr;
    std::shared_ptr<CWorkspaceModel> m_workspaceModel;
    std::shared_ptr<CSessionModel> m_sessionModel;
    std::shared_ptr<COrgModel> m_orgModel;
    std::shared_ptr<CLoginModel> m_loginModel;
    std::shared_ptr<CSettingModel> m_settingModel;
    std::shared_ptr<CStateModel> m_stateModel;
    std::shared_ptr<CFileModel> m_fileModel;
    QMap<QString, qint64> m_announceFetchTime;
    qint64 m_myGid = 0;
    qint64 m_shownUserGid = 0;
    bool m_loginDone = false;
    bool m_autoAway = false;
    QPoint m_lastShowPos;
    std::shared_ptr<QHotkey> m_screenShotHotKey;
    std::shared_ptr<QHotkey> m_activeWndHotKey;
    qint64 m_lastFavGroupRefresh = 0;
    QString m_waterMarkPath;
    QDateTime m_waterMarkCreated;
    QDateTime m_waterMarkModified;
    bool m_showWaterMark = true;
    bool m_workbenchLoaded = false;
    QString m_workbenchUrl;
    bool m_orgRefreshing = false;
    QTimer* m_orgRefreshTimer = nullptr;
    QList<QPointer<CCustomMessageBox>> m_pwdNotices;
    QPointer<CAboutWnd> m_aboutWnd;
    QPointer<CWebView> m_globalSearchWnd;
    QSet<const QObject*> m_appMgrLanguageViews;
    int m_failedConnections = 0;
    Hooks m_hooks;
};
