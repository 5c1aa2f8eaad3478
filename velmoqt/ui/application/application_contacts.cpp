// The contacts side of the application object: the recent-session list, the organisation tree,
// favourites and the quick search, each registered in its slot with what it asks of the main window.

#include "application.h"

#include "ui/apps/ent_app_mgr_sub_controller.h"
#include "ui/chat/controller/im_controller.h"
#include "ui/dialogs/info_wnd_controller.h"
#include "ui/main_window/main_wnd_controller.h"
#include "ui/contacts/org_controller.h"
#include "ui/contacts/recent_sess_controller.h"
#include "ui/contacts/search_controller.h"
#include "ui/contacts/workspace_controller.h"
#include "ui/main_window/main_wnd.h"
#include "ui/contacts/org_tree_state_source.h"
#include "ui/contacts/org_tree_view.h"
#include "ui/contacts/search/main_search_line_edit.h"
#include "ui/contacts/search/main_search_list_view.h"

#include "model/app_model.h"
#include "model/state_model.h"
#include "setting_data_mgr.h"

#include <QPointer>

// Registers the four contacts controllers in their slots, each with a factory and a setup
// callback. Each setup fills a Hooks struct, hands it over with SetHooks, runs Init and then makes
// the signal connections. The hooks find the main window, the IM controller and the workspace
// controller only when called, through a weak_ptr, a QPointer or a getter on the application. A
// target that is gone therefore gives a null, a false, a default or a request silently dropped.
// Connections to the main window or its controller are made only if these exist when the setup
// runs.
void CApplication::_registerContactsControllers()
{
    _registerWorkspaceController();
    _registerSearchController();
    _registerOrgController();
    m_controllers.Register(
        ControllerSlot::RecentSess, [] { return std::make_shared<CRecentSessController>(); },
        [this](QObject* controller) {
            // The slot hands the controller over as a plain QObject. The static_cast is right only
            // because the factory beside it makes this very type, so the two must be changed
            // together.
            auto* recent = static_cast<CRecentSessController*>(controller);
            // Held weakly: a shared_ptr captured in the hooks would keep the main window's
            // controller alive for as long as the hooks exist.
            const std::weak_ptr<CMainWndController> main = GetMainWndController();
            // Looks the window up anew on each call, so a window made after this setup is found
            // too. The lock ends with the return, so callers use the pointer at once and do not
            // keep it.
            const auto mainWnd = [main]() -> CMainWnd* {
                const auto controller = main.lock();
                return controller ? controller->GetMainWnd() : nullptr;
            };
            CRecentSessController::Hooks hooks;
            hooks.listView = [mainWnd]() -> CRecentSessListView* {
                CMainWnd* window = mainWnd();
                return window ? window->GetSessListView() : nullptr;
            };
            hooks.isIMWndShown = [mainWnd] {
                CMainWnd* window = mainWnd();
                return window && window->IsIMWndShown();
            };
            hooks.switchToChatsTab = [mainWnd] {
                if (CMainWnd* window = mainWnd()) {
                    window->SwitchToChatsTab();
                }
            };
            hooks.showDefaultPage = [main] {
                if (const auto controller = main.lock()) {
                    controller->ShowDefaultPage();
                }
            };
            hooks.smsEnabled = [mainWnd] {
                CMainWnd* window = mainWnd();
                return window && window->IsSmsEnabled();
            };
            // Asked at call time, so the IM controller need not exist yet when this setup runs.
            hooks.imController = [this] { return GetIMController(); };
            // The session id is dropped: StopRemoteDesktopHelpers takes none, so the call is the
            // same whichever session asked for it.
            hooks.stopRemoteDesktop = [this](const QString& /*sessId*/) {
                if (const auto im = GetIMController()) {
                    im->StopRemoteDesktopHelpers();
                }
            };
            // Shared by the four favourite hooks below. Each looks the workspace controller up at
            // the moment of the change, and without one the change goes nowhere.
            const auto workspace = [this] { return GetWorkspaceController(); };
            hooks.addFavoriteSess = [workspace](const QString& id) {
                if (const auto w = workspace()) {
                    w->AddFavoriteSess(id);
                }
            };
            hooks.removeFavSess = [workspace](const QString& id) {
                if (const auto w = workspace()) {
                    w->RemoveFavSess(id);
                }
            };
            hooks.addFavoriteUser = [workspace](qint64 gid) {
                if (const auto w = workspace()) {
                    w->AddFavoriteUser(gid);
                }
            };
            hooks.remFavoriteUser = [workspace](qint64 gid) {
                if (const auto w = workspace()) {
                    w->RemFavoriteUser(gid);
                }
            };
            // The hooks go in before Init, so that anything Init asks through them is already
            // answered.
            recent->SetHooks(hooks);
            recent->Init();
            if (const auto mainController = main.lock()) {
                // Unlike the hooks, this is settled once: without a main window controller at this
                // point, neither connection of this block is made later.
                connect(mainController.get(), &CMainWndController::onUIInitWndDone, recent,
                        &CRecentSessController::_onMainWndInitDone);
                // The controller is both sender and context object, so the connection goes when it
                // is destroyed. The window is looked up for each signal, and without one the total
                // is not passed on.
                connect(recent, &CRecentSessController::onTotalUnreadCountChange, recent, [mainWnd](int total) {
                    if (CMainWnd* window = mainWnd()) {
                        window->_onTotalUnreadCountChange(total);
                    }
                });
            }
        });
}

void CApplication::_registerWorkspaceController()
{
    m_controllers.Register(
        ControllerSlot::Workspace, [] { return std::make_shared<CWorkspaceController>(); },
        [this](QObject* controller) {
            auto* workspace = static_cast<CWorkspaceController*>(controller);
            const auto main = GetMainWndController();
            CMainWnd* window = main ? main->GetMainWnd() : nullptr;
            // Becomes null by itself when the window is destroyed, which the hooks test before
            // each use. It is fixed here, so a window made after this setup is not seen by them.
            const QPointer<CMainWnd> guard = window;
            const std::weak_ptr<CMainWndController> weakMain = main;
            CWorkspaceController::Hooks hooks;
            hooks.frequentTreeView = [guard]() -> COrgTreeView* {
                return guard ? guard->GetFrequentTreeView() : nullptr;
            };
            // The mode belongs to the IM controller. Without one the names fall back to that
            // class's default mode rather than to a value chosen here.
            hooks.nameDisplayMode = [this] {
                const auto im = GetIMController();
                return im ? im->GetNameDisplayMode() : CIMController::kDefaultNameDisplayMode;
            };
            hooks.refreshWaterMark = [guard, weakMain] {
                const auto controller = weakMain.lock();
                // Both are needed: the controller knows the path of the picture and the window
                // shows it. With either one gone the mark stays as it is.
                if (guard && controller) {
                    guard->SetWaterMark(controller->GetWaterMarkPath());
                }
            };
            workspace->SetHooks(hooks);
            // Init runs even without a window and is then given a null list view.
            workspace->Init(window != nullptr ? window->GetGroundListView() : nullptr);
            if (window != nullptr) {
                // The organisation controller is connected to this same signal in its own setup,
                // so one click on the tab reaches both.
                connect(window, &CMainWnd::onUIOrgTabClick, workspace, &CWorkspaceController::_onUIFreqTabClick);
            }
            if (main) {
                connect(workspace, &CWorkspaceController::onShowUserInfoTab, main.get(),
                        &CMainWndController::_onShowUserInfoTab);
                connect(workspace, &CWorkspaceController::onShowSessInfoTab, main.get(),
                        &CMainWndController::_onShowSessInfoTab);
            }
        });
}

void CApplication::_registerSearchController()
{
    m_controllers.Register(
        ControllerSlot::Search, [] { return std::make_shared<CSearchController>(); },
        [this](QObject* controller) {
            auto* search = static_cast<CSearchController*>(controller);
            const auto main = GetMainWndController();
            CMainWnd* window = main ? main->GetMainWnd() : nullptr;
            const QPointer<CMainWnd> guard = window;
            const std::weak_ptr<CMainWndController> weakMain = main;
            CSearchController::Hooks hooks;
            hooks.searchText = [guard] { return guard ? guard->GetSearchText() : QString(); };
            // Goes through the main window's controller, whereas the text itself is read from the
            // window directly.
            hooks.clearSearchText = [weakMain] {
                if (const auto controller = weakMain.lock()) {
                    controller->ClearSearchText();
                }
            };
            hooks.nameDisplayMode = [this] {
                const auto im = GetIMController();
                return im ? im->GetNameDisplayMode() : CIMController::kDefaultNameDisplayMode;
            };
            // Returned as a shared_ptr, so the manager stays alive for the length of the call made
            // on it, even though the lock on its owner has already ended.
            const auto entAppMgr = [weakMain]() -> std::shared_ptr<CEntAppMgrSubController> {
                const auto controller = weakMain.lock();
                return controller ? controller->GetEntAppMgr() : nullptr;
            };
            hooks.openEntApp = [entAppMgr] {
                if (const auto manager = entAppMgr()) {
                    manager->OpenEntApp();
                }
            };
            hooks.openEntAppSess = [entAppMgr](const QString& appId, const QString& params) {
                if (const auto manager = entAppMgr()) {
                    manager->OpenEntAppSess(appId, params);
                }
            };
            // The flag telling whether the request came from the search is ignored, so the tip is
            // placed by the given point alone.
            hooks.showUserInfoTip = [this](qint64 gid, QPoint pos, bool /*fromSearch*/) {
                if (const auto cards = GetInfoWndController()) {
                    cards->ShowUserInfoTip(gid, pos.x(), pos.y());
                }
            };
            search->SetHooks(hooks);
            // Init gets the whole window here, not one view of it. The result list is asked for
            // only after this call.
            search->Init(window);
            // The quick search tags colleagues who left by their record in the organisation store.
            if (CMainSearchListView* results = search->ResultList()) {
                // False means that the user is not known, and the caller's flag is then left as it
                // was. True means that the flag now holds the answer. The lambda captures nothing,
                // so it may outlive this controller.
                results->SetDimissionLookup([](qint64 gid, bool& dimission) {
                    CUserInfo user;
                    if (!LookUpUser(gid, user)) {
                        return false;
                    }
                    dimission = user.HasLeft();
                    return true;
                });
            }
            if (main) {
                connect(search, &CSearchController::onOpenGlobalSearchView, main.get(),
                        &CMainWndController::_onOpenGlobalSearchView);
            }
            if (window != nullptr) {
                connect(window, &CMainWnd::onSearchEditTextChanged, search,
                        &CSearchController::_onUISearchEditTextChange);
                // The window may have no search box. The key presses are then not connected, and
                // the wiring report shows -1 for that signal.
                if (CMainSearchLineEdit* box = window->GetSearchLineEdit()) {
                    connect(box, &CMainSearchLineEdit::onLineEditKeyPress, search,
                            &CSearchController::_onLineEditKeyPress);
                }
            }
        });
}

void CApplication::_registerOrgController()
{
    m_controllers.Register(
        ControllerSlot::Org, [] { return std::make_shared<COrgController>(); },
        [this](QObject* controller) {
            auto* org = static_cast<COrgController*>(controller);
            const auto main = GetMainWndController();
            CMainWnd* window = main ? main->GetMainWnd() : nullptr;
            const QPointer<CMainWnd> guard = window;
            COrgController::Hooks hooks;
            hooks.frequentTreeView = [guard]() -> COrgTreeView* {
                return guard ? guard->GetFrequentTreeView() : nullptr;
            };
            hooks.smsEnabled = [guard] { return guard && guard->IsSmsEnabled(); };
            const std::weak_ptr<CMainWndController> weakMain = main;
            // Used twice: as a hook of the organisation controller and, further down, for the
            // presence of the frequent tree. It answers false once the main window's controller is
            // gone.
            hooks.isLoggedIn = [weakMain] {
                const auto controller = weakMain.lock();
                return controller && controller->IsLoginDone();
            };
            hooks.imController = [this] { return GetIMController(); };
            hooks.workspaceController = [this] { return GetWorkspaceController(); };
            // Reads the settings at each call, so a changed value is seen. Without a settings
            // manager the answer is an empty string.
            hooks.entCfg = [](int number) {
                const auto settings = AppModel::GetInstance()->SettingDataMgr();
                return settings ? settings->GetEntComCfgString(number) : QString();
            };
            // Passed without std::move, because hooks.isLoggedIn is still read below for the
            // frequent tree.
            org->SetHooks(hooks);
            org->Init(window != nullptr ? window->GetOrgTreeView() : nullptr);
            // The frequent tree's users under a Common department show their presence too, and
            // follow its changes as the organisation tree's do.
            if (COrgTreeView* frequent = window != nullptr ? window->GetFrequentTreeView() : nullptr) {
                AppModel* model = AppModel::GetInstance();
                // Only the frequent tree is started here; the organisation tree goes to the
                // controller through Init above.
                StartOrgTreePresence(frequent, model->GetStateModel(), model->GetSettingModel(), hooks.isLoggedIn);
            }
            if (window != nullptr) {
                connect(window, &CMainWnd::onUIOrgTabClick, org, &COrgController::_onUIOrgTabClick);
            }
            if (main) {
                connect(org, &COrgController::onShowUserInfoTab, main.get(), &CMainWndController::_onShowUserInfoTab);
                connect(org, &COrgController::onShowDeptInfoTab, main.get(), &CMainWndController::_onShowDeptInfoTab);
                connect(org, &COrgController::onShowDeptNestUserCount, main.get(),
                        &CMainWndController::_onShowDeptNestUserCount);
            }
        });
}
