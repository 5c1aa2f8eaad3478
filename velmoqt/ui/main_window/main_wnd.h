#pragma once

// The main window folder (ui/main_window/): the window, its form, left panel and tab buttons,
// its controller and its broadcast and system message page.

// The client's main window: the blue tool column (own avatar and presence, the tab buttons and the
// menu button), and a stack of four pages: the main page (the left panel beside the chat area or
// the contact pages) and the workbench, online-document and todo pages, each an embedded browser
// window. It is a view: the main window controller drives it and listens to its signals; what it
// needs from above (the away timer, signing out, the user card) comes through Hooks. Main thread.

#include "custom_window.h"

#include "data/display_user_info_attr.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class HookReport;
class BrowserWindow;
class WebView;
class EntAppChannelObj;
class CDbClickBtn;
class CDialog;
class CFavoriteSessionsListView;
class CMainSearchLineEdit;
class CMenu;
class COrgTreeView;
class CRecentSessListView;
class CSessionInfo;
class CSignLineEdit;
class CWinTitlebar;
class QAbstractButton;
class QAction;
class QLabel;
class QPushButton;
class QVBoxLayout;
struct GroupAnnouncementInfo;
struct IMShowInfo;

namespace Ui {
struct CMainWnd;
}

class CIMWnd;
class CTableView;
class MsgListDelegate;

class CMainWnd : public CCustomWindow {
    Q_OBJECT

public:
    // What the window asks of the layers above it; each may be left empty.
    struct Hooks {
        std::function<void()> startCheckStateTimer;
        std::function<void()> signOut;
        std::function<void(qint64 gid, QPoint pos)> showUserInfoTip;
        std::function<void()> hideUserInfoTip;
        // Whether the user card is the active window (a deactivation then keeps it).
        std::function<bool()> isUserInfoTipActive;
        // The name of the enterprise-app manager's channel owner ("sysDocAssistant", "sysTodos").
        std::function<void(const QString&)> setEntAppOwnerName;
        // The text of the enterprise configuration key "clientPanelApps"; runs on a worker.
        std::function<QString()> readPanelApps;
        std::function<qint64()> ownGid;
        // Moves the member-mention pop-up beside the chat input while the window moves (the pop-up's
        // controller knows whether it is shown and where).
        std::function<void()> followMentionPopup;
    };

    // The Document switch of "clientPanelApps": the first entry whose appId is exactly
    // "sysDocAssistant"; none when no entry matches.
    struct PanelDocSwitch {
        bool enabled = false;
        bool shown = false;
    };
    static std::optional<PanelDocSwitch> ParsePanelApps(const QString& json);

    explicit CMainWnd(QWidget* parent = nullptr);
    ~CMainWnd() override;

    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    [[nodiscard]] const Hooks& GetHooks() const { return m_hooks; }
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;

    // --- showing and tabs
    void ShowMainWnd(const QPoint& pos);
    void ToggleMaximized();
    void ShowDefaultPage();
    void ShowChatsPage();
    void SwitchToChatsTab();
    void SwitchToWorkspaceTab();
    [[nodiscard]] bool IsIMWndShown() const;
    [[nodiscard]] bool IsContactsTab() const;
    [[nodiscard]] int CurrentTab() const { return m_currentTab; }

    // --- views handed to the controllers
    [[nodiscard]] CIMWnd* GetIMWnd() const;
    [[nodiscard]] CRecentSessListView* GetSessListView() const { return m_sessListView; }
    [[nodiscard]] COrgTreeView* GetOrgTreeView() const { return m_orgTreeView; }
    [[nodiscard]] CFavoriteSessionsListView* GetGroundListView() const;
    [[nodiscard]] COrgTreeView* GetFrequentTreeView() const;
    [[nodiscard]] CTableView* GetAppMsgList() const;
    // The system-message list's delegate; the window owns it.
    [[nodiscard]] std::shared_ptr<MsgListDelegate> GetAppMsgListDelegate() const { return m_appMsgListDelegate; }
    [[nodiscard]] QString GetSearchText() const;
    [[nodiscard]] CMainSearchLineEdit* GetSearchLineEdit() const;
    void ClearSearchText();
    [[nodiscard]] QPoint GetSearchEditGlobalPos() const;
    [[nodiscard]] CDialog* LeftPanel() const;
    [[nodiscard]] Ui::CMainWnd* Form() const { return ui; }

    void SetEntAppsUnreadCount(int count);
    void SetEntName(const QString& name) { m_entName = name; }
    void SetWaterMark(const QString& path);
    void OnLoginSucc();

    // --- self panel, menus and the system-message page
    void SetSignature(const QString& text);
    void SetSmsRecordsVisible(bool visible);
    [[nodiscard]] bool IsSmsEnabled() const { return m_smsVisible; }
    void SetSysMsgUnreadCount(int count);
    [[nodiscard]] int GetSysMsgUnreadCount() const;
    void ShowSysMsgPage();
    void SetSysMsgPageTitle(const QString& sessId, const QString& title);
    void SetMyState(int state);
    void RefreshSelfAvatar();
    void OnAvatarChanged(const QString& sessionId, qint64 gid);
    [[nodiscard]] CMenu* SettingsMenu() const { return m_settingsMenu; }
    [[nodiscard]] CMenu* StateMenu() const { return m_stateMenu; }

    // --- contact pages
    void ShowUserInfoPage();
    void ShowSessInfoPage();
    void ShowDeptInfoPage();
    void SetUserBasicInfo(const IMShowInfo& info);
    void SetUserDetail(const QString& signature, const std::vector<DisplayUserInfoAttr>& lines);
    void SetUserHeadImg(const QString& path);
    void SetUserState(int state);
    void SetUserSendBtn(qint64 gid, bool fileTransfer);
    void UpdateFavUserState(const std::set<qint64>& favourites);
    void UpdateOnlineNotifyState(bool on);
    void SetSessInfo(const QString& sessId, const CSessionInfo& session);
    void UpdateFavSessState(const QStringList& favourites);
    void SetSessHeadImg(const QString& path);
    void SetSessAnnouncement(const GroupAnnouncementInfo& info);
    void SetDeptName(const QString& name);
    void SetDeptUserCount(int count);
    [[nodiscard]] QWidget* UserDetailWidget() const { return m_userDetail; }

    // --- embedded application pages
    void LoadOnlineDocPage(const QString& address);
    void LoadWorkbenchPage(const QString& address);
    void LoadTodoPage(const QString& address);
    // The to-do page's address once known; empty before. The page loads when it is first shown.
    [[nodiscard]] QString TodoAddress() const { return m_todoAddress; }
    void PlaceWorkbench(bool useBrowserWindow);
    void SetOnlineDocBtnVisible(bool visible);
    // Each browser window is made as it is first asked for: none is on the first screen.
    [[nodiscard]] BrowserWindow* DocBrowser() const;
    [[nodiscard]] BrowserWindow* TodoBrowser() const;
    [[nodiscard]] BrowserWindow* WorkbenchBrowser() const;
    // The enterprise apps' channel, given to the workbench and document windows (also those made later).
    void SetBrowserChannel(EntAppChannelObj* channel);
    [[nodiscard]] CCustomWindow* SeparatedWorkbench() const { return m_separatedWorkbench; }
    [[nodiscard]] bool IsOnlineDocEnabled() const { return m_onlineDocEnabled; }
    [[nodiscard]] bool IsWorkbenchTitleGood() const { return m_workbenchTitleGood; }

    // The chat area's history panel opened (historyChecked) or closed for a session of sessType.
    void OnShowSessHistory(bool historyChecked, int sessType);

signals:
    void onSearchEditTextChanged(QString text);
    void onUIOrgTabClick();
    void onFavoriteGroupTab();
    void onFreqTabSel(); // own: a relay of the panel's Common tab; its page shows without help
    void onOrgDropdown(QPoint pos);
    void onSetMySignFinished(QString sign);
    void onUICreateSessBtnClick();
    void onShowSearchWnd();
    void onShowGlobalSearchEnter(bool show);
    void onCloseSearchWnd(); // own: the search window follows the box's own focus; nothing else acts on it
    void onMainWndActive();
    void onUIInitWndDone();
    void onUIStateChanged(int32_t state);
    void onUISettingBtnClick();
    void onUICreateOrgBtnClick();
    void onUIInviteMemberBtnClick();
    void onUISwitchOrgBtnClick();
    void onUIOpenSMSRecordsBtnClick();
    void onOpenGlobalSearchView();
    void onUiShowAboutWnd();
    void onUISwitchAccount();
    void onMainUserImgClicked(QPoint pos);
    void onMainUserImgLeave(); // own: the avatar's leave; the card closes on its own
    void onSendMsgBtnClicked(int64_t gid);
    void onAddFavoriteUser(QString reqId, int64_t gid);
    void onRemFavoriteUser(QString reqId, int64_t gid);
    void onAddOnlineNotifyUser(QString reqId, int64_t gid);
    void onRemOnlineNotifyUser(QString reqId, int64_t gid);
    void onAddFavoriteSess(QString reqId, QString sessId);
    void onRemFavoriteSess(QString reqId, QString sessId);
    void onFavGroupListShowMenu(QPoint pos, QString sessId);
    void onSendMsgAction(QString sessId);
    void onSwitchChatsTab();
    void onMainWndLastShowPos(QPoint pos);
    void onUiMarkAllMsgListHasRead(QString sessId);
    void onUpdateSpecialMsgListHasReadSucc(QString reqId, QString sessId, std::vector<int64_t> msgIdList);
    void onUiSwitchToWorkSpaceTab(QString autoOpenAppId = QString());
    void onUiSwitchToOnlineDocTab();
    void onUiSwitchToDoTab();
    void onUiShowUserInfoCustomMenu(QPoint pos, DisplayUserInfoAttr attrItem, QWidget* lineEdit, QString peerAccount);

    // The controller connects these by function pointer, so they are public.
public slots:
    void _onLoginStatusChanged(QAction* action);
    void _onChatsTab();
    void _onChatsDbClicked();
    void _onContactsTab();
    void _onOnlineDocTab();
    void _onOnTodoTab();
    void _onWorkspaceTab();
    void _setMainCurrentIndex(int index);
    void _onIconActivated(QSystemTrayIcon::ActivationReason reason);
    void _onShowSmall();
    void _onMainWndClose();
    // A text the user typed into the search box (the focus judged as it changed), passed on.
    void _onSearchTextChanged(QString text);
    void _onTotalUnreadCountChange(int totalReadCount);
    void _onOrgUserInfoSendMsg();
    void _onFavBtnClicked();
    void _onOnlineBtnClicked();
    void _onShowGroupSessContextMenu(QPoint pos);
    void _onSessTipInfoSendBtnClicked();
    void _onSessFavBtnClicked();
    void _onSeparateEntAppBrowser();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _initWidgets();
    void _initConnections();
    // Brings the window back inside its screen's work area when a screen shrinks or goes.
    void _keepOnScreen();
    void _initBrowserPages();
    void _loadTodoPage();
    // Loads the page of the stack's shown widget when its address waits for it.
    void _loadShownPage();
    [[nodiscard]] WebView* _workbenchView() const;
    void _initTitleBars();
    void _connectTitleBar(CWinTitlebar* bar);
    void _buildStateMenu();
    void _buildSettingsMenu();
    void _setTabChecks(int tab);
    void _switchFilter(CWinTitlebar* removed, CWinTitlebar* installed);
    void _setFavBtnState(bool on, QAbstractButton* button = nullptr);
    void _setOnlineBtnState(bool on);
    void _onWorkbenchLoadFinished();
    void _startOnlineDocSwitch();
    void _applyPanelDocSwitch(const PanelDocSwitch& docSwitch);
    void _hideUserInfoTip() const;

    Ui::CMainWnd* ui;
    Hooks m_hooks;
    std::shared_ptr<MsgListDelegate> m_appMsgListDelegate;
    CDialog* m_dialog = nullptr;
    CWinTitlebar* m_mainTitleBar = nullptr;
    CWinTitlebar* m_appTitleBar = nullptr;
    CWinTitlebar* m_docTitleBar = nullptr;
    CWinTitlebar* m_todoTitleBar = nullptr;
    QVBoxLayout* m_appPageLayout = nullptr;
    QVBoxLayout* m_docPageLayout = nullptr;
    QVBoxLayout* m_todoPageLayout = nullptr;
    bool m_docPageLoaded = false;
    bool m_workbenchPageLoaded = false;
    bool m_workbenchTitleGood = false;
    QPointer<CCustomWindow> m_separatedWorkbench;
    mutable BrowserWindow* m_docBrowser = nullptr;
    mutable BrowserWindow* m_todoBrowser = nullptr;
    mutable BrowserWindow* m_workbenchBrowser = nullptr;
    QPointer<EntAppChannelObj> m_browserChannel;
    bool m_todoPageLoaded = false;
    // Addresses known at sign-in whose pages wait to be first shown: no web renderer at rest.
    bool m_docLoadWaiting = false;
    bool m_workbenchLoadWaiting = false;
    bool m_workbenchShownLoaded = false;
    QString m_docAddress;
    QPointer<QWidget> m_browserMainWindow;
    CMenu* m_settingsMenu = nullptr;
    COrgTreeView* m_orgTreeView = nullptr;
    CRecentSessListView* m_sessListView = nullptr;
    CSignLineEdit* m_signEdit = nullptr;
    QPushButton* m_stateBtn = nullptr;
    CMenu* m_stateMenu = nullptr;
    int32_t m_currentTab = 0;
    QLabel* m_menuRedDot = nullptr;
    QWidget* m_userDetail = nullptr;
    int32_t m_totalUnreadCount = 0;
    QString m_entName;
    QString m_todoAddress;
    QString m_workbenchAddress;
    QString m_onlineText;
    QString m_leaveText;
    QString m_offlineText;
    bool m_onlineDocEnabled = false;
    bool m_mouseHeld = false;
    bool m_smsVisible = true;
    bool m_avatarConnected = false;
    QPoint m_restorePoint;
};
