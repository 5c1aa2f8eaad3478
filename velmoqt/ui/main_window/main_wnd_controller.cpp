/*
 * Wires the main window to the models, the tray and the application, and carries the session from
 * sign-in to sign-out. Init creates the window, gives it its callbacks and connects the signals,
 * so it has to run before a sign-in is reported. _onLoginSucc then places and shows the window,
 * and _finishLoginSetUp does the slower work after the first paint. Later signals pass through
 * short slots that update the window or call a model. Many of these first try a callback in
 * m_hooks and use the real model or application when it is unset.
 */
#include "main_wnd_controller.h"
#include "ui/apps/ent_app_mgr_sub_controller.h"
#include "ui/chat/controller/im_controller.h"

#include "ui/dialogs/info_wnd_controller.h"
#include "ui/dialogs/setting_controller.h"
#include "ui/tray/tray_controller.h"

#include "browser.h"

#include "ui/application/application.h"
#include "ui/shared/application_helpers.h"
#include "ui/dialogs/about_wnd.h"
#include "ui/shared/application_update.h"
#include "ui/shared/avatar_loader.h"
#include "main_wnd.h"
#include "ui/contacts/search/main_search_line_edit.h"
#include "ui/shared/water_mark.h"
#include "ui/shared/first_paint.h"
#include "ui/shared/niuniuscreenshot.h"

#include "client_utils/gui/widget_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/url_token.h"
#include "model/app_model.h"
#include "model/avatar_model.h"
#include "model/login_info.h"
#include "model/login_model.h"
#include "model/model_hub.h"
#include "model/org_model.h"
#include "model/session_model.h"
#include "model/setting_model.h"
#include "model/state_model.h"
#include "model/workspace_model.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"
#include "qhotkey.h"

#include "custom_message_box.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <cstdio>

const char CMainWndController::kDefaultScreenShotKey[] = "Alt+2";

namespace {

// Application ids handed to AsyncGetCEntAppUrl to obtain the page addresses. The workbench id also
// becomes the object name of the first workbench web view.
constexpr char kAppTodos[] = "sysTodos";
constexpr char kAppWorkbench[] = "sysWorkbench";

} // namespace

// The timer is only configured here, not started. Being single-shot, each start gives at most one
// call of _onRefreshOrgTimeout, and starting it again while it runs begins the wait anew.
CMainWndController::CMainWndController()
{
    m_orgRefreshTimer = new QTimer(this);
    m_orgRefreshTimer->setInterval(kOrgRefreshTimeoutMs);
    m_orgRefreshTimer->setSingleShot(true);
    connect(m_orgRefreshTimer, &QTimer::timeout, this, &CMainWndController::_onRefreshOrgTimeout);
}

CMainWndController::~CMainWndController()
{
    // An entry whose data() is null does no harm, because deleting a null pointer does nothing.
    for (const auto& box : m_pwdNotices) {
        delete box.data();
    }
}

// A failed connection is counted and logged, and set-up carries on with the rest. The text in
// "what" is only a label for finding the failing row in the log; nothing depends on its value or
// order.
void CMainWndController::_check(bool connected, const char* what)
{
    if (!connected) {
        ++m_failedConnections;
        ZLOG_ERROR << "main window controller: connection failed:" << what;
    }
}

// Gathers the application's own models and passes them to the other overload, which does all the
// set-up. Callers that want different models can use that overload directly.
void CMainWndController::Init()
{
    AppModel* app = AppModel::GetInstance();
    Models models;
    models.workspace = app->GetWorkspaceModel();
    models.session = app->GetSessionModel();
    models.login = app->GetLoginModel();
    models.org = app->GetOrgModel();
    models.setting = app->GetSettingModel();
    models.state = app->GetStateModel();
    models.file = app->GetFileModel();
    Init(models);
}

// The window comes first because the connections below take its address. A model may be null: its
// connections are then skipped, and the slots that use it test it again. The signals are connected
// once per call, so calling this again would connect the same models a second time.
void CMainWndController::Init(const Models& models)
{
    m_mainWnd = std::make_shared<CMainWnd>(nullptr);
    m_workspaceModel = models.workspace;
    m_sessionModel = models.session;
    m_loginModel = models.login;
    m_orgModel = models.org;
    m_settingModel = models.setting;
    m_stateModel = models.state;

    CMainWnd::Hooks windowHooks;
    windowHooks.startCheckStateTimer = [] {
        if (auto* app = CApplication::Instance()) {
            app->StartCheckStateTimer();
        }
    };
    // "Sign out" ends the program; signing in as someone else is "Switch Account".
    windowHooks.signOut = [] {
        if (auto* app = CApplication::Instance()) {
            app->PrepareQuitApp(false, false);
        }
    };
    // Read at call time, not copied. The hook is installed before sign-in, and the window must see
    // the gid that _onLoginSucc stores later.
    windowHooks.ownGid = [this] { return m_myGid; };
    windowHooks.setEntAppOwnerName = [this](const QString& name) {
        if (m_entAppMgr) {
            m_entAppMgr->setObjectName(name);
        }
    };
    // The window receives its callbacks before any signal is connected, so no slot can run against
    // a window that lacks them.
    m_mainWnd->SetHooks(windowHooks);
    m_fileModel = models.file;
    _initEntAppMgr();

    _initUIConnections();
    _initModelConnections();
    if (m_settingModel) {
        const auto* settings = m_settingModel.get();
        _check(connect(settings, &CSettingModel::onLoadAllSettingsSucc, this, &CMainWndController::_onLoadAllSettingsDone),
               "onLoadAllSettingsSucc");
        _check(connect(settings, &CSettingModel::onUploadSelfAvatarSucc, this,
                       &CMainWndController::_onUploadSelfAvatarDone),
               "onUploadSelfAvatarSucc");
        _check(connect(settings, &CSettingModel::onUpdateSelfInfoSucc, this, &CMainWndController::_onUpdateSelfInfoDone),
               "onUpdateSelfInfoSucc");
    }
    if (m_orgModel) {
        const auto* org = m_orgModel.get();
        _check(connect(org, &COrgModel::onGetAppMgrIndexPathSucc, this, &CMainWndController::_onGetAppMgrIndexPathSucc),
               "onGetAppMgrIndexPathSucc");
        _check(connect(org, &COrgModel::onEntCommonCfgChanged, this, &CMainWndController::_onEntCommonCfgChanged),
               "onEntCommonCfgChanged");
    }
    if (auto* app = CApplication::Instance()) {
        // The application gets a weak pointer so that this callback does not keep the window
        // alive. Once the window is gone the callback returns a null rect.
        app->SetMainWndGeometrySource([weak = std::weak_ptr<CMainWnd>(m_mainWnd)] {
            const auto window = weak.lock();
            // A maximised window keeps the rect it restores to; its maximised state is kept apart.
            return !window ? QRect() : window->isMaximized() ? window->normalGeometry() : window->geometry();
        });
    }
}

// Connects what the user does in the window, and what the tray and the application report, to
// slots of this class. The quoted numbers identify a row in the log if its connection fails, so
// keep them distinct.
void CMainWndController::_initUIConnections()
{
    CMainWnd* w = m_mainWnd.get();
    _check(connect(w, &CMainWnd::onSetMySignFinished, this, &CMainWndController::_onUISetMySignDone), "1");
    _check(connect(w, &CMainWnd::onUICreateSessBtnClick, this, &CMainWndController::_onUICreateSessBtnClick), "2");
    _check(connect(w, &CMainWnd::onUIStateChanged, this, &CMainWndController::_onUIStateChanged), "3");
    _check(connect(w, &CMainWnd::onShowSearchWnd, this, &CMainWndController::_onShowSearchWnd), "4");
    _check(connect(w, &CMainWnd::onShowGlobalSearchEnter, this, &CMainWndController::_onShowGlobalSearchWnd), "5");
    _check(connect(w, &CMainWnd::onUISettingBtnClick, this,
                   [] {
                       // The setting controller is looked up at each click rather than captured,
                       // so one that is created or replaced after Init is still found.
                       auto* app = CApplication::Instance();
                       if (const auto settings = app ? app->GetSettingController() : nullptr) {
                           settings->ShowSettingWnd(0);
                       }
                   }),
           "6");
    _check(connect(w, &CMainWnd::onUIOpenSMSRecordsBtnClick, this,
                   [this] {
                       if (m_sessionModel) {
                           m_sessionModel->GetSmsHistoryMsgInfoList(true);
                       }
                   }),
           "7");
    _check(connect(w, &CMainWnd::onMainUserImgClicked, this,
                   [this](QPoint pos) {
                       auto* app = CApplication::Instance();
                       if (const auto card = app ? app->GetInfoWndController() : nullptr) {
                           // The card is opened for the user's own gid, at the position the window
                           // sends with the signal.
                           card->ShowUserInfoTip(m_myGid, pos.x(), pos.y());
                       }
                   }),
           "8");
    _check(connect(w, &CMainWnd::onSendMsgBtnClicked, this, &CMainWndController::_onSendMsg), "9");
    _check(connect(w, &CMainWnd::onAddFavoriteUser, this, &CMainWndController::_onOrgUserInfoAddFavoriteUser), "10");
    _check(connect(w, &CMainWnd::onRemFavoriteUser, this, &CMainWndController::_onOrgUserInfoRemFavoriteUser), "11");
    _check(connect(w, &CMainWnd::onAddFavoriteSess, this, &CMainWndController::_onOrgSessTipAddFavoriteSess), "12");
    _check(connect(w, &CMainWnd::onRemFavoriteSess, this, &CMainWndController::_onOrgSessTipInfoRemFavoriteSess),
           "13");
    _check(connect(w, &CMainWnd::onAddOnlineNotifyUser, this, &CMainWndController::_onAddOnlineNotifyUser), "14");
    _check(connect(w, &CMainWnd::onRemOnlineNotifyUser, this, &CMainWndController::_onRemOnlineNotifyUser), "15");
    _check(connect(w, &CMainWnd::onSendMsgAction, this, &CMainWndController::_onSendMsgAction), "16");
    _check(connect(w, &CMainWnd::onSwitchChatsTab, this, &CMainWndController::_onSwitchChatsTab), "17");
    _check(connect(w, &CMainWnd::onMainWndLastShowPos, this, &CMainWndController::_onMainWndLastShowPos), "18");
    _check(connect(w, &CMainWnd::onMainWndActive, this, &CMainWndController::_onUIMainWndActive), "19");
    _check(connect(w, &CMainWnd::onUiSwitchToWorkSpaceTab, this, [this] { _onUiSwitchToWorkSpaceTab(); }), "20");
    _check(connect(w, &CMainWnd::onUiSwitchToOnlineDocTab, this, &CMainWndController::_onUiSwitchToOnlineDocTab), "21");
    _check(connect(w, &CMainWnd::onUiShowAboutWnd, this, &CMainWndController::_onUiShowAboutWnd), "22");
    _check(connect(w, &CMainWnd::onUISwitchAccount, this, &CMainWndController::_onSwitchAccount), "23");
    _check(connect(w, &CMainWnd::onFavoriteGroupTab, this, &CMainWndController::_onFavoriteGroupTab), "24");
    _check(connect(w, &CMainWnd::onOrgDropdown, this, &CMainWndController::_onRefreshOrg), "25");

    if (AppModel* app = AppModel::GetInstance()) {
        _check(connect(app, &AppModel::onEntNameChanged, this, &CMainWndController::_onEntNameChanged), "26");
        _check(connect(app, &AppModel::onSignNameChanged, this, &CMainWndController::_onSignNameChanged), "28");
    }
    if (const auto loader = AvatarLoader::GetInstance()) {
        _check(connect(loader.get(), &AvatarLoader::onAvatarChanged, this, &CMainWndController::_onAvatarChanged), "27");
    }
    if (m_loginModel) {
        _check(connect(m_loginModel.get(), &CLoginModel::onKickOut, this, &CMainWndController::_onKickOut), "29");
    }
    // Rows 30-34 and 36-38 belong to the organisation, favourites, chat and search controllers,
    // made when their slots are filled.
    if (auto* app = CApplication::Instance()) {
        // The tray controller is looked up once, here. It must exist by the time Init runs, or
        // tray clicks stay unconnected.
        if (const auto tray = app->GetTrayController()) {
            _check(connect(tray.get(), &CTrayController::onTrayClicked, this, &CMainWndController::_onTrayClicked), "35");
        }
        _check(connect(app, &CApplication::onSetStateAway, this, &CMainWndController::_onSetStateAway), "39");
        _check(connect(app, &CApplication::onAppActive, this, &CMainWndController::_onAppActive), "40");
    }
}

// The counterpart of _initUIConnections for what the models report. The labels continue its
// numbering.
void CMainWndController::_initModelConnections()
{
    if (m_stateModel) {
        _check(connect(m_stateModel.get(), &CStateModel::onMyStateChanged, this, &CMainWndController::_onMyStateChanged),
               "41");
        _check(connect(m_stateModel.get(), &CStateModel::onUserStateChanged, this,
                       &CMainWndController::_onUserStateChanged),
               "42");
    }
    if (m_loginModel) {
        _check(connect(m_loginModel.get(), &CLoginModel::onLoginSucc, this, &CMainWndController::_onLoginSucc), "43");
    }
    if (m_sessionModel) {
        _check(connect(m_sessionModel.get(), &CSessionModel::onSessFail, this, &CMainWndController::_onSessFail), "44");
        _check(connect(m_sessionModel.get(), &CSessionModel::onSendSMSArgsError, this,
                       [](const QString& text) {
                           // The server's words are shown as they are, never as markup.
                           CCustomMessageBox::showInformation(nullptr, tr("Tip"), text.toHtmlEscaped(), QMessageBox::Ok);
                       }),
               "45");
    }
    if (AppModel* app = AppModel::GetInstance()) {
        _check(connect(app, &AppModel::onNoticeSvrPush, this, &CMainWndController::_onNoticeSucc), "46");
    }
    if (m_orgModel) {
        _check(connect(m_orgModel.get(), &COrgModel::onSyncOrgFinished, this, &CMainWndController::_onRefreshOrgFinished),
               "47");
    }
}

// Milliseconds since the epoch, from the system clock unless a hook supplies another one. Code
// that measures time through this method can be driven with a chosen time.
qint64 CMainWndController::_now() const
{
    return m_hooks.now ? m_hooks.now() : QDateTime::currentMSecsSinceEpoch();
}

// --- window commands

void CMainWndController::ShowMainWnd()
{
    // The position is the one last received through onMainWndLastShowPos; the window itself
    // decides how to use it.
    if (m_mainWnd) {
        m_mainWnd->ShowMainWnd(m_lastShowPos);
    }
}

// With no window there is nothing to close, so that counts as success. Otherwise the result is
// false when the window refuses its close event.
bool CMainWndController::CloseMainWnd()
{
    return m_mainWnd ? m_mainWnd->close() : true;
}

void CMainWndController::HideMainWnd()
{
    if (m_mainWnd) {
        m_mainWnd->hide();
    }
}

void CMainWndController::ShowAndRaiseMainWnd()
{
    if (m_mainWnd) {
        m_mainWnd->show();
        m_mainWnd->raise();
    }
}

// Refused until _onLoginSucc has set m_loginDone, so a request to come forward cannot show the
// main window before sign-in. The result tells the caller whether the window was brought up.
bool CMainWndController::ActivateMainWnd()
{
    if (!m_mainWnd || !m_loginDone) {
        return false;
    }
    // Clears just the minimised flag and keeps the others, so a window that was maximised before
    // it was minimised comes back maximised.
    m_mainWnd->setWindowState(m_mainWnd->windowState() & ~Qt::WindowMinimized);
    m_mainWnd->raise();
    m_mainWnd->activateWindow();
    m_mainWnd->show();
    return true;
}

void CMainWndController::ShowDefaultPage()
{
    if (m_mainWnd) {
        m_mainWnd->ShowDefaultPage();
    }
}

void CMainWndController::ClearSearchText()
{
    if (m_mainWnd) {
        m_mainWnd->ClearSearchText();
    }
}

CMainSearchLineEdit* CMainWndController::GetSearchLineEdit() const
{
    return m_mainWnd ? m_mainWnd->GetSearchLineEdit() : nullptr;
}

void CMainWndController::SetSysMsgPageTitle(const QString& sessId, const QString& title)
{
    if (m_mainWnd) {
        m_mainWnd->SetSysMsgPageTitle(sessId, title);
    }
}

// --- rules

QString CMainWndController::KickOutText(int32_t reason, const QString& message)
{
    // The two known reasons are tested before the message, so for them the message has no effect
    // on the text.
    if (reason == -1) {
        return tr("Current account has been signed in other device, password might leak if it's not operating by "
                  "yourself. modify password immediately (error code: %1)")
            .arg(reason);
    }
    if (reason == 2) {
        return tr("The login password has been changed, please log in again.");
    }
    // For other reasons the message is tested only for being empty. Reason 5 with no message gives
    // "Kicked out. (error code: 5)"; reason 5 with a message gives the general sentence, without
    // the message or the code.
    if (message.isEmpty()) {
        return tr("Kicked out. (error code: %1)").arg(reason);
    }
    return tr("You've been kicked off the line.");
}

// Just the limits 1 and 2 forbid creating groups. Other values pass, including 0 and the -1 that
// _onUICreateSessBtnClick uses when it has no organisation model to ask.
bool CMainWndController::GroupCreationAllowed(int32_t memberLimit)
{
    return memberLimit != 1 && memberLimit != 2;
}

// The result is an offset from the screen's top-left corner, not a desktop position, so the caller
// adds screen.topLeft(). A 1000x700 window on a 1920x1080 screen gives (460, 190); a window 1200
// high on that screen gives a y of 0 instead of -60.
QPoint CMainWndController::CentredPos(const QRect& screen, const QSize& window)
{
    // A window larger than the screen keeps its title bar on it, where it can be moved and closed.
    return {std::max(0, (screen.width() - window.width()) / 2), std::max(0, (screen.height() - window.height()) / 2)};
}

// The whole rect must lie inside the available area; overlapping it is not enough. With 1920x1080
// available from (0, 0), an 800x600 rect saved at (1500, 100) is rejected because it runs past the
// right edge. A rect without width or height, as when nothing was saved, is rejected too.
bool CMainWndController::SavedRectUsable(const QRect& saved, const QRect& available)
{
    return !saved.size().isEmpty() && available.contains(saved);
}

// --- login set-up

void CMainWndController::_onLoginSucc(qint64 gid)
{
    // Stored before the settings are loaded, so code that runs during the loading already sees the
    // new user. The value may be replaced a few lines below.
    m_myGid = gid;
    if (m_settingModel) {
        m_settingModel->LoadLocalSettings();
        // The chat controller loads all settings at sign-in; until it exists this one does, so
        // that the hotkeys and the away time are set.
        auto* app = CApplication::Instance();
        // The result arrives in _onLoadAllSettingsDone, which sets the hotkeys and the away time.
        // When the chat controller exists, the load is left to it and is not started twice.
        if (app && !app->Controllers().Get(ControllerSlot::IM)) {
            m_settingModel->LoadAllSettings();
        }
    }
    // The gid from the hook or the login info takes precedence over the one in the signal. The
    // rest of the class works with m_myGid, while _finishLoginSetUp still receives the signal's
    // value.
    if (m_hooks.loginGid) {
        m_myGid = m_hooks.loginGid();
    } else if (AppModel* app = AppModel::GetInstance()) {
        m_myGid = app->GetLoginInfo().gid;
    }
    // Runs for the first sign-in only, since m_loginDone stays set afterwards. A later sign-in on
    // this controller goes straight to the saved rect.
    if (!m_mainWnd->isVisible() && !m_loginDone) {
        const QRect screen = m_hooks.screenGeometry ? m_hooks.screenGeometry()
                                                    : QGuiApplication::screens().value(0)->geometry();
        // Moved before it is shown, so that it does not appear elsewhere and then jump. CentredPos
        // works from (0, 0), and the screen's corner is added for screens that start somewhere
        // else on the desktop.
        m_mainWnd->move(screen.topLeft() + CentredPos(screen, m_mainWnd->size()));
        // From here on ActivateMainWnd accepts requests.
        m_loginDone = true;
        m_mainWnd->show();
        // The first keys a newcomer types search the organisation and the chats.
        m_mainWnd->GetSearchLineEdit()->setFocus(Qt::OtherFocusReason);
        const QRect shown = m_mainWnd->geometry();
        ZLOG_INFO << "main window shown at:" << shown.x() << "," << shown.y() << " size:" << shown.width() << "x"
                  << shown.height() << " screen:" << screen.width() << "x" << screen.height();
    }
    // The saved rect is checked against the screens attached now. If one has been removed since,
    // the rect may lie outside them, and the window then keeps the place it already has.
    const QRect saved = m_hooks.savedRect ? m_hooks.savedRect() : getMainWndRect();
    const QRect available = m_hooks.availableGeometry ? m_hooks.availableGeometry()
                                                      : QGuiApplication::primaryScreen()->availableVirtualGeometry();
    if (SavedRectUsable(saved, available)) {
        ZLOG_INFO << "login succ restore main window pos " << saved.x() << "," << saved.y() << " " << saved.width()
                  << "x" << saved.height();
        m_mainWnd->resize(saved.size());
        m_mainWnd->move(saved.topLeft());
    }
    // Maximised after the saved rect is applied, so that leaving the maximised state returns the
    // window to that rect.
    if (getMainWndMaximized()) {
        m_mainWnd->showMaximized();
    }
    // The recent sessions are read on a worker: asked for now, they come as soon as the window can show them.
    emit onUIInitWndDone();

    // The rest waits for the window's first screen: the document tab's page starts a web engine
    // renderer, the watermark is a screen-sized image, and the pages below load in web views.
    std::weak_ptr<CMainWndController> weak = weak_from_this();
    // The callback holds the controller weakly and does nothing if it has gone before the first
    // paint. weak_from_this() needs a controller owned by a std::shared_ptr; with any other
    // ownership the pointer is empty and the set-up would never run.
    RunAfterFirstPaint(m_mainWnd.get(), [weak, gid] {
        if (const auto self = weak.lock()) {
            self->_finishLoginSetUp(gid);
        }
    });
}

// Runs once the window has painted. The answers about the password and the page addresses come
// through callbacks, so each captures a weak pointer and tests it before touching a member. Keep
// that test first in any callback added here: "this" alone does not show whether the controller
// still exists.
void CMainWndController::_finishLoginSetUp(qint64 gid)
{
    m_mainWnd->OnLoginSucc();
    _createWaterMark();

    std::weak_ptr<CMainWndController> weak = weak_from_this();
    if (m_settingModel) {
        // Falls back to 0 when there is no application model; the request is sent all the same.
        const qint64 buin = AppModel::GetInstance() ? AppModel::GetInstance()->GetBuin() : 0;
        m_settingModel->GetModifyPwdSwitch(QString::number(buin), gid, [weak, this, gid](bool mustChange) {
            if (!weak.lock()) {
                return;
            }
            if (mustChange) {
                _showResetPwdForceWebWnd();
            } else {
                ZLOG_INFO << "the user gid:" << gid << " not need to change passwd";
            }
        });
    }
    _refreshSmsEntry();
    if (m_workspaceModel) {
        m_workspaceModel->AsyncGetCEntAppUrl(QString::fromLatin1(kAppTodos), [weak, this](bool ok, const QString& url) {
            if (!weak.lock()) {
                return;
            }
            if (!ok) {
                ZLOG_ERROR << "GetCEntAppUrl fail, appId:" << kAppTodos;
            } else if (!url.isEmpty()) {
                // The log receives the address without its query, so whatever the query carries
                // stays out of the log. The page is loaded with the full address.
                ZLOG_INFO << "todo page:" << QUrl(url).adjusted(QUrl::RemoveQuery).toString();
                m_mainWnd->LoadTodoPage(url);
            } else {
                ZLOG_INFO << "EntAppUrl todos is empty.";
            }
        });
    }
    BrowserWindow* workbench = m_mainWnd->WorkbenchBrowser();
    if (!workbench) {
        return;
    }
    // With one tab or none the workbench address is requested and _onWorkbenchUrl loads it. With
    // more, the user already has pages open, so every tab is reloaded in place: three tabs mean
    // three reloads and no new address request.
    if (workbench->tabCount() <= 1) {
        if (m_workspaceModel) {
            m_workspaceModel->AsyncGetCEntAppUrl(QString::fromLatin1(kAppWorkbench),
                                                 [weak, this](bool ok, const QString& url) {
                                                     if (weak.lock()) {
                                                         _onWorkbenchUrl(ok, url);
                                                     }
                                                 });
        }
    } else {
        for (int i = 0; i < workbench->tabCount(); ++i) {
            if (WebTab* tab = workbench->tabWidget()->webTab(i)) {
                tab->webView()->reload();
            }
        }
    }
}

// Three outcomes: a failed request, an address, and a successful but empty answer. The first and
// last differ only in what is logged; both call PlaceWorkbench(true) and leave m_workbenchLoaded
// false. The page, the tab binding and the application list are handled only when there is an
// address.
void CMainWndController::_onWorkbenchUrl(bool ok, const QString& url)
{
    if (!ok) {
        ZLOG_ERROR << "GetCEntAppUrl fail, appId:" << kAppWorkbench;
        m_workbenchLoaded = false;
        m_mainWnd->PlaceWorkbench(true);
    } else if (!url.isEmpty()) {
        // The web view in the first tab is named before its page starts loading. A missing browser
        // or tab skips the naming but not the load.
        if (BrowserWindow* workbench = m_mainWnd->WorkbenchBrowser()) {
            if (WebTab* tab = workbench->tabWidget()->webTab(0)) {
                tab->webView()->setObjectName(QString::fromLatin1(kAppWorkbench));
            }
        }
        ZLOG_INFO << "workbench page:" << QUrl(url).adjusted(QUrl::RemoveQuery).toString();
        m_mainWnd->LoadWorkbenchPage(url);
        m_mainWnd->PlaceWorkbench(false);
        m_workbenchLoaded = true;
        m_workbenchUrl = url;
        _bindEntAppTab(m_mainWnd->WorkbenchBrowser(), true, true);
        if (m_entAppMgr) {
            m_entAppMgr->LoadEntAppInfoList();
        }
    } else {
        ZLOG_INFO << "EntAppUrl is empty.";
        m_mainWnd->PlaceWorkbench(true);
        m_workbenchLoaded = false;
    }
}

// --- kick-out and presence

void CMainWndController::_onKickOut(qint64 gid, int32_t reason, QString message)
{
    Q_UNUSED(gid)
    if (!m_mainWnd) {
        return;
    }
    // The server's message only influences which sentence is chosen and is not part of the text
    // shown. If KickOutText is ever changed to insert it, it has to be escaped first, as
    // _onSessFail does.
    const QString text = KickOutText(reason, message);
    ZLOG_INFO << "kick-out notice, reason:" << reason;
    // Placed over the main window by the box itself: a box the window manager alone places is
    // where Qt does not believe it is, and its buttons miss the clicks.
    CCustomMessageBox::showInformation(m_mainWnd->isVisible() ? m_mainWnd.get() : nullptr, tr("Tip"), text,
                                       QMessageBox::Ok);
    // The server has ended this session: the client signs out however the notice was closed.
    _logout(false);
}

// The one way out of a session in this class. The hook replaces the application's sign-out
// entirely; the two do not both run.
void CMainWndController::_logout(bool openForgotPwd)
{
    if (m_hooks.logout) {
        m_hooks.logout(openForgotPwd);
    } else if (auto* app = CApplication::Instance()) {
        app->Logout(openForgotPwd);
    }
}

// Used both for states the user picks and for automatic ones. It does not touch the window, whose
// display changes when the state model reports back through _onMyStateChanged.
void CMainWndController::_setMyState(int32_t state)
{
    if (m_hooks.setMyState) {
        m_hooks.setMyState(state);
    } else if (m_stateModel) {
        m_stateModel->SetMyState(state);
    }
}

void CMainWndController::_onUIStateChanged(int32_t state)
{
    // Away chosen by hand must last. Clearing the flag keeps _onAppActive from setting the user
    // online again at the next activity.
    if (state == kStateAway) {
        m_autoAway = false;
    }
    _setMyState(state);
}

void CMainWndController::_onSetStateAway()
{
    // Starts as -1 so that nothing happens when neither the hook nor the model can tell the state.
    int32_t state = -1;
    if (m_hooks.userState) {
        state = m_hooks.userState(m_myGid);
    } else if (m_stateModel) {
        state = m_stateModel->GetUserState(m_myGid);
    }
    // Only an online user is set away automatically; a different state chosen by the user is left
    // alone. The flag records that this away was not the user's choice, so _onAppActive may undo
    // it.
    if (state == kStateOnline) {
        m_autoAway = true;
        _setMyState(kStateAway);
    }
}

void CMainWndController::_onAppActive()
{
    // Acts only after an automatic away, and clears the flag so that further activity does not
    // send the online state again.
    if (m_autoAway) {
        _setMyState(kStateOnline);
        m_autoAway = false;
    }
}

void CMainWndController::_onMyStateChanged(int32_t state)
{
    m_mainWnd->SetMyState(state);
}

// --- own data

void CMainWndController::_onEntNameChanged(QString name)
{
    m_mainWnd->SetEntName(name);
}

void CMainWndController::_onSignNameChanged(QString sign)
{
    m_mainWnd->SetSignature(sign);
}

void CMainWndController::_onUISetMySignDone(QString str)
{
    if (m_workspaceModel) {
        (void)m_workspaceModel->SetUserSign(str);
    }
}

void CMainWndController::_onAvatarChanged(QString id, qint64 gid)
{
    m_mainWnd->OnAvatarChanged(id, gid);
}

void CMainWndController::_onUploadSelfAvatarDone(QString filePath)
{
    // The file is replaced before either view refreshes, so both read the new picture. If the
    // replacement fails they still refresh and show whatever avatar is on disk.
    if (filePath.isEmpty()) {
        return;
    }
    _replaceSelfAvatarFile(filePath);
    m_mainWnd->RefreshSelfAvatar();
    if (const auto settings = CApplication::Instance() ? CApplication::Instance()->GetSettingController() : nullptr) {
        settings->RefreshSelfAvatar();
    }
}

// Puts the uploaded picture in place of the stored avatar file. On failure the old avatar stays
// and the uploaded file is kept; the uploaded file is removed only after the rename has succeeded.
void CMainWndController::_replaceSelfAvatarFile(const QString& filePath)
{
    // The cached image is dropped first, since otherwise the refresh that follows could go on
    // showing the old picture.
    AvatarLoader::RemoveAvatarCache(m_myGid);
    const auto avatars = AppModel::GetInstance() ? AppModel::GetInstance()->GetAvatarModel() : nullptr;
    const QString avatarPath = avatars ? avatars->GetSingleAvatar(m_myGid, false) : QString();
    if (!QFile::exists(filePath)) {
        // Keep the avatar there is rather than lose it.
        ZLOG_WARNING << "file not exist, filePath:" << filePath;
        return;
    }
    if (avatarPath.isEmpty()) {
        return;
    }
    // Copied beside the target, then renamed over it in one step.
    const QString staging = avatarPath + QStringLiteral(".new");
    // QFile::copy does not overwrite an existing file, so a staging file left by an interrupted
    // attempt would make this one fail.
    QFile::remove(staging);
    // The staging file shares the avatar's directory because a rename cannot cross file systems,
    // while filePath may be on another one. std::rename replaces an existing target on POSIX
    // systems, whereas QFile::rename refuses to. It returns 0 on success.
    if (!QFile::copy(filePath, staging) || std::rename(QFile::encodeName(staging).constData(),
                                                     QFile::encodeName(avatarPath).constData()) != 0) {
        QFile::remove(staging);
        ZLOG_WARNING << "rename orig:" << filePath << " to:" << avatarPath << " failed";
        return;
    }
    QFile::remove(filePath);
    ZLOG_INFO << "rename orig:" << filePath << " to:" << avatarPath;
}

void CMainWndController::_onUpdateSelfInfoDone(DisplayUserInfoAttrList userAttrList)
{
    for (const auto& line : userAttrList) {
        // The label is compared with translated text, so the list has to be built with the same
        // translation of "Sex:". An id that is not a number converts to 0 and does not match. One
        // match is enough, and the loop ends there.
        if (line.label == tr("Sex:") && line.id.toInt() == 15) {
            m_mainWnd->RefreshSelfAvatar();
            return;
        }
    }
}

// --- other window commands

void CMainWndController::_openSess(const QString& reqId, const QString& sessId)
{
    if (m_hooks.openSess) {
        m_hooks.openSess(reqId, sessId);
    } else if (m_sessionModel) {
        m_sessionModel->OpenSess(reqId, sessId);
    }
}

void CMainWndController::_onSendMsg(qint64 gid)
{
    if (m_sessionModel) {
        // A new id is created for each request, so two clicks on the same contact are two separate
        // requests.
        m_sessionModel->PrepareCreateSingleSess(ClientUtils::CreateUuid(), m_myGid, gid);
    }
}

void CMainWndController::_onSendMsgAction(QString sessId)
{
    _openSess(ClientUtils::CreateUuid(), sessId);
}

void CMainWndController::_onSessFail(QString reqId, QString errTip)
{
    Q_UNUSED(reqId)
    QWidget* over = m_mainWnd && m_mainWnd->isVisible() ? m_mainWnd.get() : nullptr;
    // The error text is escaped because the box could otherwise read it as markup. A hidden main
    // window is not used as the parent.
    CCustomMessageBox::showWarning(over, tr("Tip"), errTip.toHtmlEscaped(), QMessageBox::Ok, QMessageBox::NoButton);
}

void CMainWndController::_onUICreateSessBtnClick()
{
    // The limit comes from the hook, then from the organisation model, then defaults to -1, which
    // GroupCreationAllowed accepts. A missing model therefore does not block the button.
    const int32_t limit = m_hooks.groupMemberLimit ? m_hooks.groupMemberLimit()
                                                   : (m_orgModel ? m_orgModel->GetGroupMemberLimit() : -1);
    if (!GroupCreationAllowed(limit)) {
        CCustomMessageBox::showWarning(nullptr, tr("Tip"),
                                       tr("No permission to create groups, please contact the administrator."),
                                       QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    if (m_hooks.openMemberPicker) {
        m_hooks.openMemberPicker(m_myGid);
    } else {
        ZLOG_INFO << "create group: no member picker yet";
    }
}

CAboutWnd* CMainWndController::GetAboutWnd() const { return m_aboutWnd; }

void CMainWndController::_onUiShowAboutWnd()
{
    // One About window is reused for as long as it exists, so a second click brings it forward
    // instead of opening another.
    if (!m_aboutWnd) {
        m_aboutWnd = new CAboutWnd();
        connect(m_aboutWnd, &CAboutWnd::onCloseWnd, this, [this] {
            if (m_aboutWnd) {
                // Deleted later rather than at once, because the window is still inside its own
                // signal when this runs.
                m_aboutWnd->deleteLater();
            }
        });
    }
    // Set on every call, so a window that is already open also picks up a version found since it
    // was created.
    m_aboutWnd->SetNewVersionTipVisible(HasNewVersion());
    if (m_mainWnd) {
        ClientUtils::MoveToParentCenter(m_aboutWnd, m_mainWnd.get());
    }
    m_aboutWnd->show();
    m_aboutWnd->raise();
    m_aboutWnd->activateWindow();
}

void CMainWndController::_onUIMainWndActive()
{
    // What the chat area shows counts as read once the user is back on the window.
    auto* app = CApplication::Instance();
    if (const auto chat = app ? app->GetIMController() : nullptr) {
        chat->NotifyIMWndShow();
    }
}

void CMainWndController::_onSwitchAccount()
{
    if (m_mainWnd) {
        // A maximised window saves the rect it restores to, not the screen-filling one.
        // _onLoginSucc reads the saved rect at the next sign-in.
        const QRect rect = m_mainWnd->isMaximized() ? m_mainWnd->normalGeometry() : m_mainWnd->geometry();
        // A rect without width or height is not stored, so the last usable one survives.
        if (rect.width() != 0 && rect.height() != 0) {
            if (m_hooks.saveRect) {
                m_hooks.saveRect(rect);
            } else {
                setMainWndRect(rect);
            }
        }
    }
    // The rect is saved before this call, as the switch may end the session and the window with
    // it.
    if (m_hooks.switchAccount) {
        m_hooks.switchAccount();
    } else if (auto* app = CApplication::Instance()) {
        app->SwitchAccount();
    }
}

void CMainWndController::_onMainWndLastShowPos(QPoint pos)
{
    m_lastShowPos = pos;
}

void CMainWndController::_onTrayClicked(QString shouldOpenSessId)
{
    // Without the hook the selection counts as empty, so any session id sent by the tray is
    // opened. With it, the session already on display is not opened again, and an empty id just
    // brings the window forward.
    const QString selected = m_hooks.selectedSessId ? m_hooks.selectedSessId() : QString();
    // The window comes forward first: a session that cannot be opened must not leave it hidden,
    // with its error over nothing.
    ShowMainWnd();
    if (!shouldOpenSessId.isEmpty() && shouldOpenSessId != selected) {
        _openSess(QString(), shouldOpenSessId);
    }
}

void CMainWndController::_onLoadAllSettingsDone(std::vector<std::tuple<QString, QString>> settings)
{
    // The list in the signal is not needed: the loaded values are read back from the setting
    // model, as with the away time below.
    Q_UNUSED(settings)
    _initHotKey();
    // The chat window takes the saved send key and screenshot keys from the loaded settings.
    auto* app = CApplication::Instance();
    if (const auto chat = app ? app->GetIMController() : nullptr) {
        chat->_onSetScreenShotKeySequenceSucc();
    }
    // Happens at each completed load, so the unread counts are brought up to date together with
    // the settings.
    if (m_entAppMgr) {
        m_entAppMgr->SyncEntAppsUnreadCount();
    }
    // Needs both sides: the model holds the away time, and the application raises onSetStateAway,
    // which leads to _onSetStateAway.
    if (m_settingModel && app) {
        app->SetAwayTime(m_settingModel->GetAwayTime());
    }
}
