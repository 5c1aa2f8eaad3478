// The application object: start-up, the controllers it makes and registers, the main window's wiring,
// translations, the away check and messages from a second start. The chat's side is in
// application_chat.cpp, the contacts' in application_contacts.cpp, quitting in application_quit.cpp.

#include "application.h"

#include "ui/shared/application_update.h"
#include "ui/dialogs/broad_and_sys_msg_controller.h"
#include "client_utils/session_id.h"
#include "ui/apps/custom_menu_opt_controller.h"
#include "ui/chat/at_user_controller.h"
#include "ui/apps/ent_app_mgr_sub_controller.h"
#include "ui/chat/controller/im_controller.h"
#include "ui/dialogs/info_wnd_controller.h"
#include "ui/main_window/main_wnd_controller.h"
#include "ui/tray/mini_sess_controller.h"
#include "ui/tray/notifaction_controller.h"
#include "ui/pickers/org_select_user_controller.h"
#include "ui/contacts/org_controller.h"
#include "ui/contacts/recent_sess_controller.h"
#include "ui/contacts/search_controller.h"
#include "ui/contacts/workspace_controller.h"
#include "ui/dialogs/setting_controller.h"
#include "ui/tray/tray_controller.h"
#include "ui/login/web_login_controller.h"
#include "ui/apps/web_meeting_controller.h"
#include "ui/apps/web_wnd_controller.h"
#include "ui/login/web_engine_setup.h"
#include "ui/login/web_login_wnd.h"
#include "ui/chat/at_user_wnd.h"
#include "ui/chat/im_wnd.h"
#include "ui/main_window/main_wnd.h"
#include "ui/main_window/main_wnd_special_msg_page.h"
#include "ui/message_list/items/img_view_controller.h"
#include "ui/tray/mini_sess_wnd.h"
#include "ui/shared/avatar_loader.h"
#include "ui/shared/small_widgets.h"
#include "ui/shared/update_diplomat.h"

#include "client_utils/gui/link_helpers.h"
#include "custom_message_box.h"
#include "client_utils/run_guard.h"
#include "client_utils/user_lookup.h"
#include "data/net/session_service_records.h"
#include "core/log_message.h"
#include "model/app_model.h"
#include "model/file_model.h"
#include "org_data_mgr.h"
#include "setting_data_mgr.h"
#include "model/login_info.h"
#include "model/login_model.h"
#include "model/model_meta_types.h"
#include "model/session_model.h"
#include "platform/localization.h"
#include "platform/log_stream_qt.h"
#include "sqlcipher_loader.h"

#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QDebug>
#include <QFile>
#include <QFileOpenEvent>
#include <QMetaType>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include "ui/shared/app_translations.h"
#include <QUrl>
#include <QUrlQuery>

#include <optional>

namespace {

// Set by the constructor and cleared at the end of the destructor. The model handlers set in Init
// go through it instead of capturing the object, so a call made when no application exists does
// nothing.
CApplication* g_application = nullptr;

const char kVersion[] = "242.8.9";
const char kSchemePrefix[] = "zurizov://";

// The text is empty both for an empty file and for one that can't be opened; a caller that must
// tell them apart passes ok.
QString ReadResourceText(const QString& path, bool* ok = nullptr)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok != nullptr) {
        *ok = opened;
    }
    return opened ? QString::fromUtf8(file.readAll()) : QString();
}

// Calls back as the watched window shows.
class ShowWatcher final : public QObject {
public:
    ShowWatcher(QObject* parent, std::function<void()> shown) : QObject(parent), m_shown(std::move(shown)) {}
    // The callback runs before the watched window handles its Show event. Returning false lets
    // that event and all others go on to the window; true would swallow them.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            m_shown();
        }
        return false;
    }

private:
    std::function<void()> m_shown;
};

} // namespace

// Returns false without touching user while there is no organisation data manager. On the main
// thread it settles for what is held locally, so false there may only mean that the user isn't
// known locally. Other threads make the full request, whose error details are dropped here.
bool CApplication::LookUpUser(qint64 gid, CUserInfo& user)
{
    const auto org = AppModel::GetInstance()->OrgDataMgr();
    if (!org) {
        return false;
    }
    // Views ask while they paint: the main thread never waits on the network.
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        return org->GetUserInfoFromLocal(gid, user);
    }
    ErrInfo error;
    return org->GetUserInfo(gid, user, error);
}

// An aborted start leaves the constructor early, before the away timer and the picture viewer's
// controller are made. Code that can run on such an object has to test for null, as the destructor
// and StartCheckStateTimer do.
CApplication::CApplication(int& argc, char** argv)
    : QtSingleApplication(QStringLiteral("velmo"), argc, argv), m_cursor([] { return QCursor::pos(); })
{
    g_application = this;
    if (_needToAbort(argc, argv)) {
        ZLOG_INFO << "NeedToAbort: true!!!";
        return;
    }
    setApplicationVersion(QString::fromLatin1(kVersion));
    m_awayTimer = new QTimer();
    connect(m_awayTimer, &QTimer::timeout, this, &CApplication::_onTimeToCheckState);
    // The picture viewer's previous and next buttons reach the session model through it.
    m_imgViewController = std::make_unique<CImgViewController>();
}

// The controllers are released before the translators are removed, and g_application is cleared
// last, so Instance() still answers code that runs while the controllers go.
CApplication::~CApplication()
{
    if (m_runGuard != nullptr) {
        m_runGuard->release();
        delete m_runGuard;
    }
    if (m_awayTimer != nullptr) {
        m_awayTimer->deleteLater();
    }
    m_updateDiplomat.reset();
    m_imgViewController.reset();
    m_announcements.reset();
    m_receipts.reset();
    m_controllers.ReleaseAll();
    for (QTranslator* translator : qAsConst(m_translators)) {
        removeTranslator(translator);
        delete translator;
    }
    if (g_application == this) {
        g_application = nullptr;
    }
}

CApplication* CApplication::Instance()
{
    return g_application;
}

// Decides whether this process must end. With another instance running, a start without arguments
// sends "active" and one with an opensess link sends the link; both then abort. An ssologin start
// goes on without the guard. The remaining starts must win the guard, even when another instance
// was seen. m_needToAbort repeats each true result, as the constructor can't return it.
bool CApplication::_needToAbort(int argc, char** argv)
{
    m_runGuard = new RunGuard(applicationFilePath().toLower());
    const bool anotherRunning = m_runGuard->isAnotherRunning();
    // Kept for HandleStartupSchema, which treats it like a message from another process. Only the
    // first argument counts.
    m_startupArgument = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    ZLOG_INFO << "has isAnotherRunning: " << anotherRunning << " has schema: "
              << CWebLoginController::Redacted(m_startupArgument);

    // Two processes on one data folder would tear each other's databases and logs: a plain start
    // brings the running instance forward instead.
    if (anotherRunning && argc <= 1) {
        // ParseAnotherProcessMsg in the running instance compares with exactly this word, so both
        // ends must change together. The second argument is the longest wait for the other side,
        // in milliseconds.
        sendMessage(QStringLiteral("active"), 5000);
        m_needToAbort = true;
        return true;
    }
    if (anotherRunning && m_startupArgument.contains(QLatin1String("opensess"))) {
        sendMessage(m_startupArgument, 5000);
        m_needToAbort = true;
        return true;
    }
    // This return comes before the guard and before messageReceived is connected, so an ssologin
    // start can run beside an existing instance and doesn't react to messages from later starts.
    if (m_startupArgument.contains(QLatin1String("ssologin"))) {
        return false;
    }
    // The first try is made before the loop and counts as attempt one. With a limit of 3 there
    // would be three tries and two pauses. The pauses give a process that is on its way out time
    // to let the guard go.
    int attempts = 1;
    bool taken = m_runGuard->tryToRun();
    while (!taken && attempts < kGuardAttempts) {
        QThread::msleep(kGuardRetryPauseMs);
        taken = m_runGuard->tryToRun();
        ++attempts;
    }
    if (!taken) {
        ZLOG_WARNING << "try to get process guard failed, exit " << attempts;
        m_needToAbort = true;
        m_runGuard->release();
        return true;
    }
    QThread::msleep(10);
    ZLOG_INFO << "instance guard taken";
    // Takes the id: later starts reach this process from here on.
    if (isRunning()) {
        ZLOG_WARNING << "another process holds the instance channel";
    }
    connect(this, &QtSingleApplication::messageReceived, this, &CApplication::_onAnotherProccessMsg);
    return false;
}

// The order of the steps matters. Translators come first so that text made later is translated,
// the model and its handlers are set before a controller starts, and the web engine is prepared
// before the login controller. Only that controller starts here; the others wait for
// _startAfterLoginWnd.
void CApplication::Init()
{
    _initTranslator();
    velmo::sqlcipher::RegisterPluginPath();
    AppModel* model = AppModel::GetInstance();
    model->Init();
    model->SetStartupSchemaHandler([] {
        if (CApplication* app = CApplication::Instance()) {
            app->HandleStartupSchema();
        }
    });
    // A fresh avatar file replaces the cached pictures and scaled copies of the old one.
    model->SetAvatarRefreshedHandler([](const QString& keyId) { AvatarLoader::RemoveAvatarCache(keyId); });
    // Names by gid (the member menu's "@", remote-help requests, document owners, forward targets).
    ClientUtils::SetUserInfoLookup(&CApplication::LookUpUser);
    // Every controller hears of the sign-in: they are all made and started by then.
    model->SetSignedInHandler([] {
        if (CApplication* app = CApplication::Instance()) {
            // A sign-in may come before the page reports its first screen, or between two turns of
            // _startNextController. The first call makes the controllers if that hasn't happened
            // yet, the second starts what is left at once. Both return early when their work is
            // done, so a repeated sign-in repeats nothing.
            app->_startAfterLoginWnd();
            app->_finishStart();
        }
    });
    bool opened = false;
    const QString common = ReadResourceText(QStringLiteral(":/qss/common.qss"), &opened);
    if (opened) {
        // Added to the sheet already in place, so earlier rules stay; the common ones come later
        // and win where both are equally specific.
        setStyleSheet(styleSheet() + common);
    }
    _registerMetaTypes();
    ZLOG_INFO << "Init " << kVersion;
    // The web engine's flags before any view, whichever window makes the first one.
    PrepareWebEngine();
    // Links in message boxes leave through the one hand-off to the desktop.
    CCustomMessageBox::setLinkOpener([](const QUrl& url, QWidget* box) { ClientUtils::OpenOutside(url, box); });
    _registerControllers();
    // The login window first; the other controllers, their windows and the update check come once
    // its page shows its first screen or a sign-in is asked for (after a while if the page never
    // comes up).
    m_controllers.Start(ControllerSlot::Login);
    if (const auto login = GetLoginController()) {
        login->SetPageUpHandler([this] { _startAfterLoginWnd(); });
    }
    // Three ways lead to _startAfterLoginWnd: the page, a sign-in and this timer. m_restStarted
    // lets the first through and turns the others into no-ops.
    QTimer::singleShot(kRestStartFallbackMs, this, [this] { _startAfterLoginWnd(); });
}

void CApplication::_startAfterLoginWnd()
{
    if (m_restStarted || m_quitting) {
        return;
    }
    m_restStarted = true;
    ZLOG_INFO << "Application Init _checkUpdate";
    CheckUpdate(QStringLiteral("background"), this);
    // The controllers are made before the rest are started, because the start functions reach for
    // each other: the settings' one asks for the main window's controller, the tray's for the mini
    // session one. Making and starting them one by one could leave such a lookup empty-handed.
    m_controllers.CreateAll();
    ZLOG_INFO << "controllers made: " << m_controllers.MadeClassNames().join(QLatin1Char(' '));
    // One controller a turn of the event loop: the core's sign-in takes its steps on this thread,
    // and the login page's input comes here too; neither waits for all of them at once.
    _startNextController();
}

// Starts one controller and books the next turn with a zero timer, so waiting events get in
// between. When StartNext finds nothing more to start, _finishStart closes the sequence. If a
// sign-in has finished the work meanwhile, the booked call sees m_restDone and stops.
void CApplication::_startNextController()
{
    if (m_restDone || m_quitting) {
        return;
    }
    if (m_controllers.StartNext()) {
        QTimer::singleShot(0, this, [this] { _startNextController(); });
        return;
    }
    _finishStart();
}

// Reached from the end of the one-by-one chain or straight from the sign-in handler; m_restDone
// keeps the second arrival out. The m_restStarted test refuses a call that comes before the
// controllers are made.
void CApplication::_finishStart()
{
    if (!m_restStarted || m_restDone || m_quitting) {
        return;
    }
    m_controllers.StartAll();
    m_restDone = true;
    // Must run only once, after the starts: a second run would connect the same signals again, and
    // each unread update would be delivered twice.
    _feedUnreadList();
    m_updateDiplomat.reset(new CUpdateDiplomat());
}

// Each Register call here hands over a factory and a start function for its slot. The start
// function gets a plain QObject and casts it unchecked, so the type in the static_cast must be the
// one that slot's factory makes. Where a controller takes hooks or handlers, they are set before
// its Init.
void CApplication::_registerControllers()
{
    m_controllers.Register(
        ControllerSlot::Login, [] { return std::make_shared<CWebLoginController>(); },
        [this](QObject* controller) {
            auto* login = static_cast<CWebLoginController*>(controller);
            // Closing the login window ends the program the same way as every other quit.
            login->SetQuitHandler([this] {
                // The zero timer lets the call that reported the close return first; quitting
                // directly would run inside that call.
                QTimer::singleShot(0, this, [this] { PrepareQuitApp(false, false); });
            });
            login->Init(AppModel::GetInstance()->shared_from_this());
        });
    m_controllers.Register(
        ControllerSlot::IM, [] { return std::make_shared<CIMController>(); },
        [this](QObject* controller) { _startIMController(static_cast<CIMController*>(controller)); });
    m_controllers.Register(
        ControllerSlot::AtUser, [] { return std::make_shared<CAtUserController>(); },
        [this](QObject* controller) {
            auto* mentions = static_cast<CAtUserController*>(controller);
            mentions->Init();
            if (const auto popup = mentions->GetAtUserWnd()) {
                // The watcher is a child of the mention controller and goes with it. Each time the
                // popup shows, it notes where the chat input is, which followMentionPopup uses as
                // its starting point.
                popup->installEventFilter(new ShowWatcher(mentions, [this] { m_mentionInputAt = _chatInputAt(); }));
            }
        });
    m_controllers.Register(
        ControllerSlot::MainWnd, [] { return std::make_shared<CMainWndController>(); },
        [this](QObject* controller) {
            auto* main = static_cast<CMainWndController*>(controller);
            _installPickerBackend();
            CMainWndController::Hooks hooks;
            hooks.openMemberPicker = &CApplication::OpenMemberPicker;
            // Hooks like this one look the controller up at each call, so they don't keep it alive
            // or depend on the start order. Without a controller they give an empty value or do
            // nothing.
            hooks.selectedSessId = [this] {
                const auto recent = GetRecentSessController();
                return recent ? recent->GetSelectedSessId() : QString();
            };
            hooks.moveSearchWnd = [this](QPoint anchor) {
                if (const auto search = GetSearchController()) {
                    search->MoveSearchWnd(anchor);
                }
            };
            hooks.showGlobalSearchEnter = [this](QPoint anchor, bool show) {
                if (const auto search = GetSearchController()) {
                    search->ShowGlobalSearchEnter(anchor, show);
                }
            };
            hooks.refreshFavGroups = [this] {
                if (const auto workspace = GetWorkspaceController()) {
                    workspace->GetEntGroupSessList();
                }
            };
            main->SetHooks(hooks);
            main->Init();
            _wireMainWnd(main);
        });
    _registerContactsControllers();
    m_controllers.Register(
        ControllerSlot::Setting, [] { return std::make_shared<CSettingController>(); },
        [this](QObject* controller) {
            auto* setting = static_cast<CSettingController*>(controller);
            // Held weakly, so the settings hooks don't keep the main window's controller alive.
            // Unlike a getter call inside a hook, this is fixed when the start function runs: the
            // controller has to be made by then, or the hooks that lock it find nothing from then
            // on.
            const std::weak_ptr<CMainWndController> main = GetMainWndController();
            CSettingController::Hooks hooks;
            hooks.restart = [this](bool openForgotPwd) { Restart(openForgotPwd); };
            hooks.logout = [this](bool openForgotPwd) { Logout(openForgotPwd); };
            hooks.setAwayTime = [this](int minutes) { SetAwayTime(minutes); };
            hooks.screenShotHotKey = [main]() -> QHotkey* {
                const auto controller = main.lock();
                return controller ? controller->GetScreenShotHotKey().get() : nullptr;
            };
            hooks.activeWndHotKey = [main]() -> QHotkey* {
                const auto controller = main.lock();
                return controller ? controller->GetActiveWndHotKey().get() : nullptr;
            };
            // Goes from the controller to its window to the chat at each call, since each may be
            // missing. Null then comes back, and a change of the send key mode is dropped.
            const auto chatWnd = [main]() -> CIMWnd* {
                const auto controller = main.lock();
                return controller && controller->GetMainWnd() ? controller->GetMainWnd()->GetIMWnd() : nullptr;
            };
            hooks.chatWindow = [chatWnd]() -> QWidget* { return chatWnd(); };
            hooks.setSendKeyMode = [chatWnd](int mode) {
                if (CIMWnd* chat = chatWnd()) {
                    chat->SetSendKeyMode(mode);
                }
            };
            setting->SetHooks(std::move(hooks));
            setting->Init();
        });
    m_controllers.Register(
        ControllerSlot::InfoWnd, [] { return std::make_shared<CInfoWndController>(); },
        [this](QObject* controller) {
            auto* info = static_cast<CInfoWndController*>(controller);
            const std::weak_ptr<CMainWndController> main = GetMainWndController();
            CInfoWndController::Hooks hooks;
            hooks.openSettings = [this](int page) {
                if (const auto settings = GetSettingController()) {
                    settings->ShowSettingWnd(page);
                }
            };
            hooks.waterMarkPath = [main] {
                const auto controller = main.lock();
                return controller ? controller->GetWaterMarkPath() : QString();
            };
            hooks.addFavoriteUser = [this](qint64 gid) {
                if (const auto workspace = GetWorkspaceController()) {
                    workspace->AddFavoriteUser(gid);
                }
            };
            hooks.remFavoriteUser = [this](qint64 gid) {
                if (const auto workspace = GetWorkspaceController()) {
                    workspace->RemFavoriteUser(gid);
                }
            };
            hooks.openUserInfoMenuWnd = [this](const CustomMenuInfo& entry, const DisplayUserInfoAttr& attr,
                                               const QString& reqId) {
                if (const auto menus = GetCustomMenuOptController()) {
                    menus->OpenUserInfoMenuWnd(entry, attr, reqId);
                }
            };
            hooks.handleUserInfoCustomMenu = [this](const QString& reqId, const DisplayUserInfoAttr& attr,
                                                    const CustomMenuInfo& entry, const QString& account) {
                if (const auto menus = GetCustomMenuOptController()) {
                    menus->HandleUserInfoCustomMenu(reqId, attr, entry, account);
                }
            };
            info->SetHooks(std::move(hooks));
            info->Init();
            // With no main window at this moment both connections are skipped, and this function
            // doesn't make them later. The main window therefore has to exist before this
            // controller starts.
            if (const auto controller = main.lock(); controller && controller->GetMainWnd()) {
                CMainWnd* window = controller->GetMainWnd();
                QObject::connect(window, &CMainWnd::onUiShowUserInfoCustomMenu, info,
                                 &CInfoWndController::_onUiShowUserInfoCustomMenu);
                if (CIMWnd* chat = window->GetIMWnd()) {
                    QObject::connect(chat, &CIMWnd::onUiShowUserInfoCustomMenu, info,
                                     &CInfoWndController::_onUiShowUserInfoCustomMenu);
                }
            }
        });
    m_controllers.Register(
        ControllerSlot::BroadAndSysMsg, [] { return std::make_shared<CBroadAndSysMsgController>(); },
        [this](QObject* controller) {
            auto* notices = static_cast<CBroadAndSysMsgController*>(controller);
            CBroadAndSysMsgController::Hooks hooks;
            hooks.curSessId = [this] {
                const auto chat = GetIMController();
                return chat ? chat->GetCurSessId() : QString();
            };
            hooks.singleSignOn = _singleSignOn();
            notices->SetHooks(std::move(hooks));
            const auto main = GetMainWndController();
            const auto window = main ? main->GetMainWnd() : nullptr;
            // Without a main window the notices controller starts with a null page, and the
            // mark-all-read connection below is left out too.
            notices->Init(window ? std::make_shared<MainWndSpecialMsgPage>(window) : nullptr);
            if (window) {
                QObject::connect(window, &CMainWnd::onUiMarkAllMsgListHasRead, notices,
                                 &CBroadAndSysMsgController::_onUIMarkAllMsgHasReadClick);
            }
        });
    m_controllers.Register(
        ControllerSlot::Notifaction, [] { return std::make_shared<CNotifactionController>(); },
        [this](QObject* controller) {
            auto* notifaction = static_cast<CNotifactionController*>(controller);
            const std::weak_ptr<CMainWndController> main = GetMainWndController();
            const std::weak_ptr<CTrayController> tray = GetTrayController();
            CNotifactionController::Hooks hooks;
            const auto mainWnd = [main]() -> CMainWnd* {
                const auto controller = main.lock();
                return controller ? controller->GetMainWnd() : nullptr;
            };
            // A visible main window under an active dialog of this program doesn't count as in
            // front, because activeWindow() is then the dialog.
            hooks.mainWndInFront = [mainWnd] {
                CMainWnd* window = mainWnd();
                return window && window->isVisible() && !window->isMinimized() &&
                       QApplication::activeWindow() == window;
            };
            // The chat area lives in the main window, so the main window is the one to alert.
            hooks.alertWindow = [mainWnd]() -> QWidget* { return mainWnd(); };
            hooks.showMainWnd = [main] {
                if (const auto controller = main.lock()) {
                    controller->ShowMainWnd();
                }
            };
            // An empty rectangle stands for a missing tray controller or icon. The web windows'
            // trayRect hook follows the same rule.
            hooks.trayIconGeometry = [tray] {
                const auto controller = tray.lock();
                return controller && controller->GetTrayIcon() ? controller->GetTrayIcon()->geometry() : QRect();
            };
            // "Show detail" of a card opens the message as the application-message page does.
            hooks.viewSysMessage = [this](const CMsgInfo& msg) {
                if (const auto notices = GetBroadAndSysMsgController()) {
                    notices->_onOpenSysMessageWnd(msg);
                }
            };
            hooks.singleSignOn = _singleSignOn();
            notifaction->SetHooks(hooks);
            AppModel* model = AppModel::GetInstance();
            notifaction->Init(model->GetSessionModel(), model->GetStateModel(), model->GetSettingModel());
        });
    m_controllers.Register(
        ControllerSlot::Tray, [] { return std::make_shared<CTrayController>(); },
        [this](QObject* controller) {
            auto* tray = static_cast<CTrayController*>(controller);
            AppModel* model = AppModel::GetInstance();
            // Handed over before Init. The popup's controller has been made by CreateAll, but its
            // own start function may not have run, so only its existence can be relied on.
            tray->SetMiniSessController(GetMiniSessController());
            tray->SetExitHandler([this] { PrepareQuitApp(false, false); });
            tray->Init(model->GetSessionModel(), model->GetLoginModel().get());
        });
    m_controllers.Register(
        ControllerSlot::MiniSess, [] { return std::make_shared<CMiniSessController>(); },
        [](QObject* controller) {
            static_cast<CMiniSessController*>(controller)->Init(AppModel::GetInstance()->GetSessionModel());
        });
    _registerWebControllers();
}

void CApplication::_registerWebControllers()
{
    m_controllers.Register(
        ControllerSlot::CustomMenuOpt, [] { return std::make_shared<CCustomMenuOptController>(); },
        [](QObject* controller) { static_cast<CCustomMenuOptController*>(controller)->Init(); });
    m_controllers.Register(
        ControllerSlot::WebMeeting, [] { return std::make_shared<WebMeetingController>(); },
        [](QObject* controller) { static_cast<WebMeetingController*>(controller)->Init(); });
    // This slot has no start function: the factory sets the hooks itself. The hook looks for the
    // tray at each call, so the tray needn't exist yet when the controller is made.
    m_controllers.Register(ControllerSlot::WebWnd, [this] {
        auto controller = std::make_shared<WebWndController>();
        WebWndController::Hooks hooks;
        hooks.trayRect = [this] {
            const auto tray = GetTrayController();
            return tray && tray->GetTrayIcon() ? tray->GetTrayIcon()->geometry() : QRect();
        };
        controller->SetHooks(hooks);
        return controller;
    });
}

// The typed getters, here and below, name a slot and the class its factory makes; the two must
// agree with the Register call. The callers in this file test the result for null before they
// dereference it.
std::shared_ptr<CCustomMenuOptController> CApplication::GetCustomMenuOptController() const
{
    return m_controllers.Get<CCustomMenuOptController>(ControllerSlot::CustomMenuOpt);
}

std::shared_ptr<WebWndController> CApplication::GetWebWndController() const
{
    return m_controllers.Get<WebWndController>(ControllerSlot::WebWnd);
}

std::shared_ptr<WebMeetingController> CApplication::GetWebMeetingController() const
{
    return m_controllers.Get<WebMeetingController>(ControllerSlot::WebMeeting);
}

void CApplication::OpenMemberPicker(qint64 myGid)
{
    // A new group with the user in it; OK creates the session.
    auto picker = std::make_shared<COrgSelectUserController>();
    picker->SetFixedUserGids({myGid});
    picker->ShowSelectWnd();
}

// The returned function looks for the chat controller only when a link is opened, so it can be
// handed out before that controller is started. Without one the link is ignored. It captures the
// application, which must outlive it.
std::function<void(int32_t, const QString&, int32_t)> CApplication::_singleSignOn()
{
    // Single-sign-on links of cards and notices open as the chat's own links do.
    return [this](int32_t openMode, const QString& url, int32_t application) {
        if (const auto chat = GetIMController()) {
            chat->_onUIMsgLinkSingleSignOn(openMode, url, application);
        }
    };
}

// Starts from a copy of the window's current hooks, changes only those named below and sets them
// all again. Starting from an empty set would wipe out the ones the controller installed. It needs
// the main window, so it is called after the controller's Init.
void CApplication::_wireMainWnd(CMainWndController* main)
{
    CMainWnd* window = main ? main->GetMainWnd() : nullptr;
    if (window == nullptr) {
        return;
    }
    // The window's own hooks come from its controller; these reach the other controllers.
    CMainWnd::Hooks hooks = window->GetHooks();
    hooks.showUserInfoTip = [this](qint64 gid, QPoint pos) {
        if (const auto cards = GetInfoWndController()) {
            cards->ShowUserInfoTip(gid, pos.x(), pos.y());
        }
    };
    hooks.hideUserInfoTip = [this] {
        if (const auto cards = GetInfoWndController()) {
            cards->HideUserInfoTip();
        }
    };
    hooks.isUserInfoTipActive = [this] {
        const auto cards = GetInfoWndController();
        return cards && cards->IsUserInfoTipActive();
    };
    hooks.readPanelApps = [] {
        const auto settings = AppModel::GetInstance()->SettingDataMgr();
        if (!settings) {
            return QString();
        }
        qint64 version = 0;
        ErrInfo error;
        return settings->GetEntCommonCfgSingle(QStringLiteral("clientPanelApps"), version, error);
    };
    // The mention popup moves as far as the chat input moved since it opened (its start taken
    // as it shows): it stays by the caret it opened at, wherever that was.
    hooks.followMentionPopup = [this] {
        const auto mentions = CAtUserController::GetInstance();
        const std::optional<QPoint> now = _chatInputAt();
        // Both positions of the input must be known and the popup visible. m_mentionInputAt stays
        // unchanged on this path, so a move missed here is still counted by the next call that
        // gets through.
        if (!now || !m_mentionInputAt || !mentions || !mentions->IsAtUserWndVisible() || !mentions->GetAtUserWnd()) {
            return;
        }
        // Adds the input's movement to the popup's place. If the input was at (100,500) and is now
        // at (130,480), the popup goes from (110,300) to (140,280). The new input position then
        // becomes the start; without that update the next call would add the same (30,-20) again.
        mentions->MoveAtUserWnd(mentions->GetAtUserWnd()->pos() + *now - *m_mentionInputAt);
        m_mentionInputAt = now;
    };
    window->SetHooks(std::move(hooks));
}

void CApplication::_feedUnreadList()
{
    // The tray and the popup show the unread sessions as the recent-session list counts them.
    const auto recent = GetRecentSessController();
    if (!recent) {
        return;
    }
    if (const auto tray = GetTrayController()) {
        // Plain pointers are enough: Qt drops a connection when either end is destroyed.
        connect(recent.get(), &CRecentSessController::onRefreshUnreadList, tray.get(),
                &CTrayController::_onRefreshUnreadList);
    }
    if (const auto popup = GetMiniSessController()) {
        connect(recent.get(), &CRecentSessController::onRefreshUnreadList, popup.get(),
                &CMiniSessController::_onRefreshUnreadList);
    }
}

std::shared_ptr<CWebLoginController> CApplication::GetLoginController() const
{
    return m_controllers.Get<CWebLoginController>(ControllerSlot::Login);
}

std::shared_ptr<CTrayController> CApplication::GetTrayController() const
{
    return m_controllers.Get<CTrayController>(ControllerSlot::Tray);
}

std::shared_ptr<CMiniSessController> CApplication::GetMiniSessController() const
{
    return m_controllers.Get<CMiniSessController>(ControllerSlot::MiniSess);
}

std::shared_ptr<CRecentSessController> CApplication::GetRecentSessController() const
{
    return m_controllers.Get<CRecentSessController>(ControllerSlot::RecentSess);
}

std::shared_ptr<CWorkspaceController> CApplication::GetWorkspaceController() const
{
    return m_controllers.Get<CWorkspaceController>(ControllerSlot::Workspace);
}

std::shared_ptr<CSearchController> CApplication::GetSearchController() const
{
    return m_controllers.Get<CSearchController>(ControllerSlot::Search);
}

std::shared_ptr<COrgController> CApplication::GetOrgController() const
{
    return m_controllers.Get<COrgController>(ControllerSlot::Org);
}

std::shared_ptr<CIMController> CApplication::GetIMController() const
{
    return m_controllers.Get<CIMController>(ControllerSlot::IM);
}

std::shared_ptr<CMainWndController> CApplication::GetMainWndController() const
{
    return m_controllers.Get<CMainWndController>(ControllerSlot::MainWnd);
}

std::shared_ptr<CSettingController> CApplication::GetSettingController() const
{
    return m_controllers.Get<CSettingController>(ControllerSlot::Setting);
}

std::shared_ptr<CInfoWndController> CApplication::GetInfoWndController() const
{
    return m_controllers.Get<CInfoWndController>(ControllerSlot::InfoWnd);
}

std::shared_ptr<CBroadAndSysMsgController> CApplication::GetBroadAndSysMsgController() const
{
    return m_controllers.Get<CBroadAndSysMsgController>(ControllerSlot::BroadAndSysMsg);
}

std::shared_ptr<CNotifactionController> CApplication::GetNotifactionController() const
{
    return m_controllers.Get<CNotifactionController>(ControllerSlot::Notifaction);
}

QString CApplication::TranslatorSuffix(const QString& langCode)
{
    return AppTranslations::Suffix(langCode);
}

// A translator that fails to load or install is logged and the loop goes on, so a missing file
// costs only its own texts. Qt asks the translators in reverse order of installation: where two
// files translate the same text, the one further down the table wins.
void CApplication::_initTranslator()
{
    const QString code = CLocalization::GetLangCode();
    ZLOG_INFO << "Set current language:" << code;
    struct Entry {
        const char* pattern;
        const char* loadFailed;
        const char* installFailed;
    };
    static const Entry kEntries[] = {
        {":/translations/app_%1.qm", "m_translator load failed", "install m_translator error"},
        {":/translations/common_%1.qm", "m_commonTranslator load failed", "install  m_commonTranslator error"},
        {":/translations/picvue_%1.qm", "m_imgViewTranslator load failed", "install  m_imgViewTranslator error"},
        {":/translations/screenshot_%1.qm", "m_screenshotTranslator load failed",
         "installTranslator install  m_screenshotTranslator error"},
        {":/translations/brovix_%1.qm", "m_brovixTranslator load failed",
         "installTranslator install  m_brovixTranslator error"},
        {":/translations/framix_%1.qm", "m_framixTranslator load failed", "install  m_framixTranslator error"},
        {":/translations/widgets_%1.qm", "m_widgetsTranslator load failed", "install  m_widgetsTranslator error"},
    };
    const QString suffix = TranslatorSuffix(code);
    for (const Entry& entry : kEntries) {
        auto* translator = new QTranslator();
        // Stored before loading, so the destructor frees it even when loading or installing fails.
        // With the suffix "en" the first row loads ":/translations/app_en.qm".
        m_translators.append(translator);
        if (!translator->load(QString::fromLatin1(entry.pattern).arg(suffix))) {
            ZLOG_INFO << entry.loadFailed;
            continue;
        }
        if (!installTranslator(translator)) {
            ZLOG_INFO << entry.installFailed;
        }
    }
}

// A checklist, not a registration: _registerMetaTypes looks these names up and warns of missing
// ones. A new type needs its own registration as well as an entry here.
const QStringList& CApplication::MetaTypeNames()
{
    static const QStringList names = {
        "CSessionInfo", "CSessionInfoList", "CMsgInfoList", "CUserInfoList", "IMShowInfo", "CUserInfo", "CMsgInfo",
        "SearchHotUserInfoList", "SearchShowSessionInfoList", "zr_gen::NoticeInfo", "zr_gen::PushSessionInfo",
        "zr_gen::TransmitInfo", "RecentSessShowInfo", "int32_t", "int64_t", "bool", "zr_gen::UserStateList",
        "CDeptInfoList", "LoginInfoList", "StickySessInfoList", "CGlobalTranslator", "CSmsMsgResult",
        "QMap<QString,bool>", "QMap<QString,int32_t>", "SessionItemInfo", "AppMenuInfoList",
        "RecentSessShowInfoList", "std::map<QString,CMsgInfoList>", "EventInfo", "RevokeMsgShowInfo",
        "MeetingCallTipInfo", "CustomMenuInfoList", "OnlineDocBtnInfoList",
        "std::vector<std::tuple<QString,QString>>", "MiniSessInfo"};
    return names;
}

void CApplication::_registerMetaTypes()
{
    // The models register their own types as they are made (AppModel::Init); these are the
    // shell's and the aliases.
    RegisterModelMetaTypes();
    qRegisterMetaType<int32_t>("int32_t");
    qRegisterMetaType<qint64>("int64_t");
    qRegisterMetaType<bool>("bool");
    qRegisterMetaType<CSmsMsgResult>("CSmsMsgResult");
    qRegisterMetaType<QMap<QString, int32_t>>("QMap<QString,int32_t>");
    qRegisterMetaType<std::vector<std::tuple<QString, QString>>>("std::vector<std::tuple<QString,QString>>");
    qRegisterMetaType<MiniSessInfo>("MiniSessInfo");
    // Qt can't queue a signal between threads when it carries an unregistered type, and that shows
    // only when the signal is sent. This check brings such a gap up at start; it only logs, so the
    // start goes on.
    for (const QString& name : MetaTypeNames()) {
        if (QMetaType::type(name.toLatin1().constData()) == QMetaType::UnknownType) {
            ZLOG_WARNING << "meta-type not registered:" << name;
        }
    }
}

// Does nothing after an aborted start, which made no timer. A call while the timer runs begins its
// interval again but leaves the tick count in m_awayTicker as it is.
void CApplication::StartCheckStateTimer()
{
    if (m_awayTimer != nullptr) {
        m_awayTimer->start(kAwayCheckIntervalMs);
    }
}

// Counts checks in a row that find the cursor at the same spot; a move sets the count back to
// zero. The limit is compared with ==, so Away comes once per still period: with awayMinutes 2 the
// 40th still check gives Away and the 41st gives Still again. Negative values and those above 99
// never give Away.
CApplication::AwayTicker::Result CApplication::AwayTicker::Tick(const QPoint& cursor, int awayMinutes)
{
    if (cursor != m_last) {
        m_ticks = 0;
        m_last = cursor;
        return Result::Active;
    }
    ++m_ticks;
    // 20 checks of 3 s make a minute; 0 minutes means the default of 5.
    const bool away = (awayMinutes >= 1 && awayMinutes <= 99 && m_ticks == awayMinutes * 20) ||
                      (awayMinutes == 0 && m_ticks == 100);
    return away ? Result::Away : Result::Still;
}

// Still sends nothing, so listeners hear of being away once per still period, but of activity at
// each check that finds the cursor moved.
void CApplication::_onTimeToCheckState()
{
    switch (m_awayTicker.Tick(m_cursor(), m_awayMinutes)) {
    case AwayTicker::Result::Active:
        emit onAppActive();
        break;
    case AwayTicker::Result::Away:
        emit onSetStateAway();
        break;
    case AwayTicker::Result::Still:
        break;
    }
}

// Takes the same path as a message from a later start, so a link given to a first start opens its
// session too. Without an argument the text is empty, the parser asks for nothing and the call has
// no effect.
void CApplication::HandleStartupSchema()
{
    _onAnotherProccessMsg(m_startupArgument);
}

CApplication::AnotherProcessRequest CApplication::ParseAnotherProcessMsg(const QString& message)
{
    AnotherProcessRequest request;
    if (message.startsWith(QLatin1String(kSchemePrefix)) && message.contains(QLatin1String("opensess"))) {
        request.raise = true;
        const QUrlQuery query(QUrl(message, QUrl::TolerantMode));
        const QString account = query.queryItemValue(QStringLiteral("account"), QUrl::FullyDecoded);
        if (!account.isEmpty()) {
            request.account = account;
            return request;
        }
        QString session = query.queryItemValue(QStringLiteral("session"), QUrl::FullyDecoded);
        // FullyDecoded takes off one layer of encoding, so braces encoded twice are still escaped:
        // "%257B7%257D" arrives here as "%7B7%7D" and becomes "{7}". Only the upper-case forms are
        // replaced.
        session.replace(QLatin1String("%7B"), QLatin1String("{")).replace(QLatin1String("%7D"), QLatin1String("}"));
        request.session = session;
        return request;
    }
    request.raise = message == QLatin1String("active");
    return request;
}

// ActivateMainWnd reports whether it brought its window up; the login window is tried only when it
// didn't.
void CApplication::_bringWindowForward()
{
    // The main window once signed in; before, the login window.
    if (const auto main = GetMainWndController(); main && main->ActivateMainWnd()) {
        return;
    }
    if (const auto login = GetLoginController()) {
        login->ActivateLoginWnd();
    }
}

void CApplication::_onAnotherProccessMsg(const QString& message)
{
    const AnotherProcessRequest request = ParseAnotherProcessMsg(message);
    if (!request.raise) {
        return;
    }
    ZLOG_INFO << "another start asks for the window, account:" << request.account << ", session:" << request.session;
    // Comes before the session model is fetched, so a window is raised even when there is no
    // model. The parser fills at most one of account and session; with neither, as for "active",
    // nothing more happens.
    _bringWindowForward();
    const std::shared_ptr<CSessionModel> sessions = AppModel::GetInstance()->GetSessionModel();
    if (!sessions) {
        return;
    }
    if (!request.account.isEmpty()) {
        sessions->OpenSessByAccount(request.account);
    } else if (!request.session.isEmpty()) {
        sessions->OpenSess(QString(), request.session);
    }
}

// Qt sends events through here before their receivers get them, so slow work added here would hold
// up the interface. Neither branch consumes the event: both fall through to the base class, which
// delivers it.
bool CApplication::notify(QObject* receiver, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        emit onAppActive();
    } else if (event->type() == QEvent::FileOpen) {
        // macOS hands over an opened link as a FileOpen event instead of a program argument. An
        // event without a URL is just delivered.
        const QUrl url = static_cast<QFileOpenEvent*>(event)->url();
        if (!url.isEmpty()) {
            ZLOG_INFO << "cmdPata:" << CWebLoginController::Redacted(url.toString());
            _startNewProcessForMac(url.toString());
        }
    }
    return QtSingleApplication::notify(receiver, event);
}

// Gives the link to a new process as its first argument, where _needToAbort reads it.
// startDetached lets that process outlive this one. exit(0) only asks the event loop to stop, so
// control returns to notify and the event is still delivered.
void CApplication::_startNewProcessForMac(const QString& url)
{
    const QString program = applicationDirPath() + QStringLiteral("/velmoqt");
    QProcess::startDetached(program, {url});
    ZLOG_INFO << "start process path: " << program << " with uri:" << CWebLoginController::Redacted(url);
    QCoreApplication::exit(0);
}
