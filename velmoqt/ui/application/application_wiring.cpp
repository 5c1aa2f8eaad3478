// The program's wiring check: each controller and view names the hooks it is left without, and
// the application gathers them with the start-up signals that nobody receives. Nothing here
// changes what the program does; the program's own test reads it after sign-in.

#include "application.h"

#include "ui/chat/at_user_controller.h"
#include "ui/dialogs/broad_and_sys_msg_controller.h"
#include "ui/apps/custom_menu_opt_controller.h"
#include "ui/apps/ent_app_mgr_sub_controller.h"
#include "hook_list.h"
#include "ui/chat/controller/im_controller.h"
#include "ui/dialogs/info_wnd_controller.h"
#include "ui/main_window/main_wnd_controller.h"
#include "ui/tray/notifaction_controller.h"
#include "ui/contacts/org_controller.h"
#include "ui/contacts/recent_sess_controller.h"
#include "ui/contacts/search_controller.h"
#include "ui/dialogs/setting_controller.h"
#include "ui/tray/tray_controller.h"
#include "ui/apps/web_wnd_controller.h"
#include "ui/contacts/workspace_controller.h"
#include "ui/chat/im_wnd.h"
#include "ui/main_window/main_wnd.h"
#include "ui/contacts/org_tree_view.h"
#include "ui/shared/remind_banner.h"
#include "ui/message_list/items/img_view_controller.h"
#include "ui/contacts/search/main_search_list_view.h"

#include "model/app_model.h"
#include "model/file_model.h"

#include <QMetaMethod>

namespace {

template <class Hooks>
QStringList Checked(const HookList& list, const char* owner)
{
    static_assert(sizeof(Hooks) % sizeof(std::function<void()>) == 0, "a hook set holds only std::function");
    QStringList unset = list.Unset();
    if (list.Count() != HookCount<Hooks>()) {
        unset << QString::fromLatin1(owner) + QStringLiteral(".<a hook not listed in UnsetHooks>");
    }
    return unset;
}

// QObject::receivers is protected: reached through a class of our own, as Qt's own tools do.
struct ReceiverCount : QObject {
    static int Of(const QObject* sender, const QMetaMethod& signal)
    {
        using Getter = int (QObject::*)(const char*) const;
        const Getter getter = &ReceiverCount::receivers;
        const QByteArray name = QByteArray::number(QSIGNAL_CODE) + signal.methodSignature();
        return (sender->*getter)(name.constData());
    }
};

} // namespace

QStringList CMainWndController::UnsetHooks() const
{
    HookList list(QStringLiteral("CMainWndController"));
    list.Own("now", m_hooks.now)
        .Own("logout", m_hooks.logout)
        .Own("switchAccount", m_hooks.switchAccount)
        .Own("loginGid", m_hooks.loginGid)
        .Own("userState", m_hooks.userState)
        .Own("setMyState", m_hooks.setMyState)
        .Own("groupMemberLimit", m_hooks.groupMemberLimit)
        .Need("openMemberPicker", m_hooks.openMemberPicker)
        .Need("selectedSessId", m_hooks.selectedSessId)
        .Own("openSess", m_hooks.openSess)
        .Own("availableGeometry", m_hooks.availableGeometry)
        .Own("screenGeometry", m_hooks.screenGeometry)
        .Own("savedRect", m_hooks.savedRect)
        .Own("saveRect", m_hooks.saveRect)
        .Need("refreshFavGroups", m_hooks.refreshFavGroups)
        .Own("workspaceController", m_hooks.workspaceController)
        .Own("waterMarkText", m_hooks.waterMarkText)
        .Own("waterMarkDir", m_hooks.waterMarkDir)
        .Own("hotKeys", m_hooks.hotKeys)
        .Need("moveSearchWnd", m_hooks.moveSearchWnd)
        .Need("showGlobalSearchEnter", m_hooks.showGlobalSearchEnter);
    QStringList unset = Checked<Hooks>(list, "CMainWndController");
    if (m_mainWnd) {
        unset << m_mainWnd->UnsetHooks();
    }
    if (m_entAppMgr) {
        unset << m_entAppMgr->UnsetHooks();
    }
    return unset;
}

QStringList CMainWnd::UnsetHooks() const
{
    HookList list(QStringLiteral("CMainWnd"));
    list.Need("startCheckStateTimer", m_hooks.startCheckStateTimer)
        .Need("signOut", m_hooks.signOut)
        .Need("showUserInfoTip", m_hooks.showUserInfoTip)
        .Need("hideUserInfoTip", m_hooks.hideUserInfoTip)
        .Need("isUserInfoTipActive", m_hooks.isUserInfoTipActive)
        .Need("setEntAppOwnerName", m_hooks.setEntAppOwnerName)
        .Need("readPanelApps", m_hooks.readPanelApps)
        .Need("ownGid", m_hooks.ownGid)
        .Need("followMentionPopup", m_hooks.followMentionPopup);
    QStringList unset = Checked<Hooks>(list, "CMainWnd");
    if (const CIMWnd* chat = GetIMWnd()) {
        unset << chat->UnsetHooks();
    }
    if (!m_orgTreeView || !m_orgTreeView->HasStateSource()) {
        unset << QStringLiteral("COrgTreeView(organisation).stateSource");
    }
    const COrgTreeView* frequent = GetFrequentTreeView();
    if (!frequent || !frequent->HasStateSource()) {
        unset << QStringLiteral("COrgTreeView(frequent).stateSource");
    }
    return unset;
}

QStringList CIMWnd::UnsetHooks() const
{
    HookList list(QStringLiteral("CIMWnd"));
    list.Need("mainWndHider", m_hideMainWnd)
        .Need("mainWndRaiser", m_raiseMainWnd)
        .Own("uploadLimitSource", m_uploadLimit)
        .Need("shakeTarget", m_shakeTarget);
    return list.Unset();
}

QStringList CEntAppMgrSubController::UnsetHooks() const
{
    HookList list(QStringLiteral("CEntAppMgrSubController"));
    list.Own("runScript", m_hooks.runScript)
        .Own("openUrl", m_hooks.openUrl)
        .Own("userName", m_hooks.userName)
        .Own("userGid", m_hooks.userGid)
        .Own("fullUrl", m_hooks.fullUrl)
        .Own("startRemoteAssistance", m_hooks.startRemoteAssistance)
        .Own("webWndController", m_hooks.webWndController)
        .Own("langLocaleName", m_hooks.langLocaleName)
        .Own("clientVersion", m_hooks.clientVersion)
        .Own("askQuestion", m_hooks.askQuestion)
        .Own("chooseFiles", m_hooks.chooseFiles)
        .Own("showWarning", m_hooks.showWarning)
        .Own("showInFolder", m_hooks.showInFolder)
        .Own("schedule", m_hooks.schedule)
        .Own("recvFileDir", m_hooks.recvFileDir)
        .Own("chooseUsers", m_hooks.chooseUsers)
        .Need("startDocumentForward", m_hooks.startDocumentForward)
        .Need("documentForwardDone", m_hooks.documentForwardDone)
        .Need("netdiskShare", m_hooks.netdiskShare);
    return Checked<Hooks>(list, "CEntAppMgrSubController");
}

QStringList CIMController::UnsetHooks() const
{
    HookList hooks(QStringLiteral("CIMController"));
    hooks.Need("imWnd", m_hooks.imWnd)
        .Need("showMainWnd", m_hooks.showMainWnd)
        .Need("showChatsPage", m_hooks.showChatsPage)
        .Need("showDefaultPage", m_hooks.showDefaultPage)
        .Need("todoUrl", m_hooks.todoUrl)
        .Need("mainWnd", m_hooks.mainWnd)
        .Need("showReceiptDetail", m_hooks.showReceiptDetail)
        .Need("openEntApp", m_hooks.openEntApp)
        .Need("removeRecentSess", m_hooks.removeRecentSess);
    HookList menus(QStringLiteral("CIMController.menu"));
    menus.Need("busyCustomMenuTitle", m_menuHooks.busyCustomMenuTitle)
        .Need("tipOnBusyCustomMenuWnd", m_menuHooks.tipOnBusyCustomMenuWnd)
        .Need("openCustomMenu", m_menuHooks.openCustomMenu)
        .Own("fileAction", m_menuHooks.fileAction)
        .Own("isMuted", m_menuHooks.isMuted)
        .Own("isMuteExempt", m_menuHooks.isMuteExempt);
    HookList forward(QStringLiteral("CIMController.forward"));
    forward.Own("pickTargets", m_forwardHooks.pickTargets).Own("send", m_forwardHooks.send);
    HookList links(QStringLiteral("CIMController.link"));
    links.Own("openAppContent", m_linkHooks.openAppContent)
        .Own("openMailApp", m_linkHooks.openMailApp)
        .Own("openGroupFiles", m_linkHooks.openGroupFiles)
        .Own("waterMarkPath", m_linkHooks.waterMarkPath)
        .Own("serverVersion", m_linkHooks.serverVersion)
        .Own("askOpenFolder", m_linkHooks.askOpenFolder);
    HookList others(QStringLiteral("CIMController"));
    others.Need("customMenuOpt", m_customMenuOpt).Need("userCardHook", m_showUserCard);
    return Checked<Hooks>(hooks, "CIMController") + Checked<MenuHooks>(menus, "CIMController.menu") +
           Checked<ForwardHooks>(forward, "CIMController.forward") + Checked<LinkHooks>(links, "CIMController.link") +
           others.Unset();
}

QStringList CRecentSessController::UnsetHooks() const
{
    HookList list(QStringLiteral("CRecentSessController"));
    list.Need("listView", m_hooks.listView)
        .Need("isIMWndShown", m_hooks.isIMWndShown)
        .Need("switchToChatsTab", m_hooks.switchToChatsTab)
        .Need("showDefaultPage", m_hooks.showDefaultPage)
        .Need("smsEnabled", m_hooks.smsEnabled)
        .Need("imController", m_hooks.imController)
        .Need("stopRemoteDesktop", m_hooks.stopRemoteDesktop)
        .Own("myGid", m_hooks.myGid)
        .Own("now", m_hooks.now)
        .Own("userInfo", m_hooks.userInfo)
        .Own("specialUnreadCount", m_hooks.specialUnreadCount)
        .Own("appInfo", m_hooks.appInfo)
        .Own("sessAvatar", m_hooks.sessAvatar)
        .Own("userStates", m_hooks.userStates)
        .Own("openSess", m_hooks.openSess)
        .Own("setSticky", m_hooks.setSticky)
        .Need("addFavoriteSess", m_hooks.addFavoriteSess)
        .Need("removeFavSess", m_hooks.removeFavSess)
        .Need("addFavoriteUser", m_hooks.addFavoriteUser)
        .Need("remFavoriteUser", m_hooks.remFavoriteUser)
        .Own("isCommonGroupSess", m_hooks.isCommonGroupSess)
        .Own("isFavoriteUser", m_hooks.isFavoriteUser)
        .Own("menuShown", m_hooks.menuShown);
    return Checked<Hooks>(list, "CRecentSessController");
}

QStringList COrgController::UnsetHooks() const
{
    HookList list(QStringLiteral("COrgController"));
    list.Need("frequentTreeView", m_hooks.frequentTreeView)
        .Need("isLoggedIn", m_hooks.isLoggedIn)
        .Own("orgId", m_hooks.orgId)
        .Own("myGid", m_hooks.myGid)
        .Own("nameDisplayMode", m_hooks.nameDisplayMode)
        .Need("entCfg", m_hooks.entCfg)
        .Own("userAvatar", m_hooks.userAvatar)
        .Need("smsEnabled", m_hooks.smsEnabled)
        .Need("imController", m_hooks.imController)
        .Need("workspaceController", m_hooks.workspaceController)
        .Own("childQuery", m_hooks.childQuery)
        .Own("rcaList", m_hooks.rcaList)
        .Own("rcaExpand", m_hooks.rcaExpand)
        .Own("isFavoriteDept", m_hooks.isFavoriteDept)
        .Own("isFavoriteUser", m_hooks.isFavoriteUser)
        .Own("isOnlineNotifyUser", m_hooks.isOnlineNotifyUser)
        .Own("menuShown", m_hooks.menuShown);
    return Checked<Hooks>(list, "COrgController");
}

QStringList CWorkspaceController::UnsetHooks() const
{
    HookList list(QStringLiteral("CWorkspaceController"));
    list.Need("frequentTreeView", m_hooks.frequentTreeView)
        .Own("myGid", m_hooks.myGid)
        .Need("nameDisplayMode", m_hooks.nameDisplayMode)
        .Need("refreshWaterMark", m_hooks.refreshWaterMark)
        .Own("openSess", m_hooks.openSess)
        .Own("createSingleSess", m_hooks.createSingleSess);
    return Checked<Hooks>(list, "CWorkspaceController");
}

QStringList CSearchController::UnsetHooks() const
{
    HookList list(QStringLiteral("CSearchController"));
    list.Own("search", m_hooks.search)
        .Need("searchText", m_hooks.searchText)
        .Need("clearSearchText", m_hooks.clearSearchText)
        .Own("myGid", m_hooks.myGid)
        .Need("nameDisplayMode", m_hooks.nameDisplayMode)
        .Own("userAvatar", m_hooks.userAvatar)
        .Own("sessAvatar", m_hooks.sessAvatar)
        .Own("openSingle", m_hooks.openSingle)
        .Own("openSess", m_hooks.openSess)
        .Need("openEntApp", m_hooks.openEntApp)
        .Need("openEntAppSess", m_hooks.openEntAppSess)
        .Need("showUserInfoTip", m_hooks.showUserInfoTip);
    QStringList unset = Checked<Hooks>(list, "CSearchController");
    if (!m_searchList || !m_searchList->HasDimissionLookup()) {
        unset << QStringLiteral("CMainSearchListView.dimissionLookup");
    }
    return unset;
}

QStringList CNotifactionController::UnsetHooks() const
{
    HookList list(QStringLiteral("CNotifactionController"));
    list.Need("mainWndInFront", m_hooks.mainWndInFront)
        .Need("alertWindow", m_hooks.alertWindow)
        .Need("showMainWnd", m_hooks.showMainWnd)
        .Own("openSess", m_hooks.openSess)
        .Need("trayIconGeometry", m_hooks.trayIconGeometry)
        .Need("viewSysMessage", m_hooks.viewSysMessage)
        .Need("singleSignOn", m_hooks.singleSignOn)
        .Own("userDataDir", m_hooks.userDataDir)
        .Own("ownGid", m_hooks.ownGid)
        .Own("settings", m_hooks.settings)
        .Own("playSound", m_hooks.playSound)
        .Own("popupAvatar", m_hooks.popupAvatar);
    return Checked<Hooks>(list, "CNotifactionController");
}

QStringList CInfoWndController::UnsetHooks() const
{
    HookList list(QStringLiteral("CInfoWndController"));
    list.Need("addFavoriteUser", m_hooks.addFavoriteUser)
        .Need("remFavoriteUser", m_hooks.remFavoriteUser)
        .Need("openUserInfoMenuWnd", m_hooks.openUserInfoMenuWnd)
        .Need("handleUserInfoCustomMenu", m_hooks.handleUserInfoCustomMenu)
        .Need("openSettings", m_hooks.openSettings)
        .Need("waterMarkPath", m_hooks.waterMarkPath)
        .Own("screenAt", m_hooks.screenAt)
        .Own("runMenu", m_hooks.runMenu)
        .Own("selfGid", m_hooks.selfGid);
    return Checked<Hooks>(list, "CInfoWndController");
}

QStringList CBroadAndSysMsgController::UnsetHooks() const
{
    HookList list(QStringLiteral("CBroadAndSysMsgController"));
    list.Need("curSessId", m_hooks.curSessId)
        .Need("singleSignOn", m_hooks.singleSignOn)
        .Own("selfGid", m_hooks.selfGid);
    return Checked<Hooks>(list, "CBroadAndSysMsgController");
}

QStringList CSettingController::UnsetHooks() const
{
    HookList list(QStringLiteral("CSettingController"));
    list.Need("restart", m_hooks.restart)
        .Need("logout", m_hooks.logout)
        .Need("setAwayTime", m_hooks.setAwayTime)
        .Need("screenShotHotKey", m_hooks.screenShotHotKey)
        .Need("activeWndHotKey", m_hooks.activeWndHotKey)
        .Need("setSendKeyMode", m_hooks.setSendKeyMode)
        .Need("chatWindow", m_hooks.chatWindow)
        .Own("runWindow", m_hooks.runWindow)
        .Own("runPicker", m_hooks.runPicker)
        .Own("today", m_hooks.today)
        .Own("report", m_hooks.report);
    return Checked<Hooks>(list, "CSettingController");
}

QStringList WebWndController::UnsetHooks() const
{
    HookList list(QStringLiteral("WebWndController"));
    list.Own("workspaceModel", m_hooks.workspaceModel)
        .Own("fileModel", m_hooks.fileModel)
        .Own("entAppMgr", m_hooks.entAppMgr)
        .Need("trayRect", m_hooks.trayRect)
        .Own("screenRect", m_hooks.screenRect)
        .Own("availableRect", m_hooks.availableRect)
        .Own("makeTimer", m_hooks.makeTimer)
        .Own("askQuestion", m_hooks.askQuestion)
        .Own("cancelRequest", m_hooks.cancelRequest)
        .Own("nowMs", m_hooks.nowMs)
        .Own("moveToNetDisk", m_hooks.moveToNetDisk);
    return Checked<Hooks>(list, "WebWndController");
}

QStringList CCustomMenuOptController::UnsetHooks() const
{
    HookList list(QStringLiteral("CCustomMenuOptController"));
    list.Own("getAppUrl", m_hooks.getAppUrl)
        .Own("getToken", m_hooks.getToken)
        .Own("buin", m_hooks.buin)
        .Own("customMenuDir", m_hooks.customMenuDir)
        .Own("showError", m_hooks.showError);
    return Checked<Hooks>(list, "CCustomMenuOptController");
}

QStringList CAtUserController::UnsetHooks() const
{
    HookList list(QStringLiteral("CAtUserController"));
    list.Need("imWnd", m_imWnd).Need("mainWnd", m_mainWnd).Own("userSource", m_userSource).Need("chooseHook", m_chooseHook);
    return list.Unset();
}

QStringList CApplication::UnsetHooks() const
{
    QStringList unset;
    const auto add = [&unset](const auto& controller, const char* slot) {
        if (controller) {
            unset << controller->UnsetHooks();
        } else {
            unset << QString::fromLatin1(slot) + QStringLiteral(" (no controller)");
        }
    };
    add(GetMainWndController(), "MainWnd");
    add(GetIMController(), "IM");
    add(GetRecentSessController(), "RecentSess");
    add(GetOrgController(), "Org");
    add(GetWorkspaceController(), "Workspace");
    add(GetSearchController(), "Search");
    add(GetNotifactionController(), "Notifaction");
    add(GetInfoWndController(), "InfoWnd");
    add(GetBroadAndSysMsgController(), "BroadAndSysMsg");
    add(GetSettingController(), "Setting");
    add(GetWebWndController(), "WebWnd");
    add(GetCustomMenuOptController(), "CustomMenuOpt");
    add(CAtUserController::GetInstance(), "AtUser");
    if (!m_imgViewController) {
        unset << QStringLiteral("CImgViewController (not made)");
    }
    return unset;
}

QStringList CApplication::SignalsWithoutReceivers() const
{
    QStringList missing;
    const auto check = [&missing](const QObject* sender, const QMetaMethod& signal, const QString& owner) {
        if (sender == nullptr) {
            missing << owner + QStringLiteral(" (missing)");
        } else if (ReceiverCount::Of(sender, signal) == 0) {
            missing << owner + QLatin1Char('.') + QString::fromLatin1(signal.name());
        }
    };
    // The main window's requests that the start-up connects, by name.
    const auto byName = [&check](const QObject* sender, const QMetaObject& meta, const QString& owner,
                                 const QStringList& names) {
        for (const QString& name : names) {
            QMetaMethod found;
            for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
                if (meta.method(i).methodType() == QMetaMethod::Signal && meta.method(i).name() == name.toLatin1()) {
                    found = meta.method(i);
                }
            }
            if (!found.isValid()) {
                check(nullptr, found, owner + QLatin1Char('.') + name);
            } else {
                check(sender, found, owner);
            }
        }
    };
    const auto main = GetMainWndController();
    CMainWnd* window = main ? main->GetMainWnd() : nullptr;
    byName(window, CMainWnd::staticMetaObject, QStringLiteral("CMainWnd"),
           {QStringLiteral("onSetMySignFinished"), QStringLiteral("onUICreateSessBtnClick"),
            QStringLiteral("onUIStateChanged"), QStringLiteral("onShowSearchWnd"),
            QStringLiteral("onShowGlobalSearchEnter"), QStringLiteral("onUISettingBtnClick"),
            QStringLiteral("onUIOpenSMSRecordsBtnClick"), QStringLiteral("onMainUserImgClicked"),
            QStringLiteral("onSendMsgBtnClicked"), QStringLiteral("onAddFavoriteUser"),
            QStringLiteral("onRemFavoriteUser"), QStringLiteral("onAddFavoriteSess"),
            QStringLiteral("onRemFavoriteSess"), QStringLiteral("onAddOnlineNotifyUser"),
            QStringLiteral("onRemOnlineNotifyUser"), QStringLiteral("onSendMsgAction"),
            QStringLiteral("onSwitchChatsTab"), QStringLiteral("onMainWndLastShowPos"),
            QStringLiteral("onMainWndActive"), QStringLiteral("onUiSwitchToWorkSpaceTab"),
            QStringLiteral("onUiSwitchToOnlineDocTab"), QStringLiteral("onUiShowAboutWnd"),
            QStringLiteral("onUISwitchAccount"), QStringLiteral("onFavoriteGroupTab"),
            QStringLiteral("onOrgDropdown"), QStringLiteral("onSearchEditTextChanged"),
            QStringLiteral("onUIOrgTabClick"), QStringLiteral("onUiMarkAllMsgListHasRead"),
            QStringLiteral("onUiShowUserInfoCustomMenu")});
    const auto signal = [](auto pointer) { return QMetaMethod::fromSignal(pointer); };
    const auto im = GetIMController();
    check(im.get(), signal(&CIMController::onOpenSystemMessageWnd), QStringLiteral("CIMController"));
    check(im.get(), signal(&CIMController::onOpenBroadcastMessageWnd), QStringLiteral("CIMController"));
    check(main.get(), signal(&CMainWndController::onUIInitWndDone), QStringLiteral("CMainWndController"));
    check(main.get(), signal(&CMainWndController::onWaterMarkShowChange), QStringLiteral("CMainWndController"));
    const auto org = GetOrgController();
    check(org.get(), signal(&COrgController::onShowUserInfoTab), QStringLiteral("COrgController"));
    check(org.get(), signal(&COrgController::onShowDeptInfoTab), QStringLiteral("COrgController"));
    check(org.get(), signal(&COrgController::onShowDeptNestUserCount), QStringLiteral("COrgController"));
    const auto workspace = GetWorkspaceController();
    check(workspace.get(), signal(&CWorkspaceController::onShowUserInfoTab), QStringLiteral("CWorkspaceController"));
    check(workspace.get(), signal(&CWorkspaceController::onShowSessInfoTab), QStringLiteral("CWorkspaceController"));
    const auto tray = GetTrayController();
    check(tray.get(), signal(&CTrayController::onTrayClicked), QStringLiteral("CTrayController"));
    const auto search = GetSearchController();
    check(search.get(), signal(&CSearchController::onOpenGlobalSearchView), QStringLiteral("CSearchController"));
    const auto recent = GetRecentSessController();
    check(recent.get(), signal(&CRecentSessController::onRefreshUnreadList), QStringLiteral("CRecentSessController"));
    check(recent.get(), signal(&CRecentSessController::onTotalUnreadCountChange),
          QStringLiteral("CRecentSessController"));
    check(this, signal(&CApplication::onSetStateAway), QStringLiteral("CApplication"));
    check(this, signal(&CApplication::onAppActive), QStringLiteral("CApplication"));
    const auto files = AppModel::GetInstance()->GetFileModel();
    check(files.get(), signal(&CFileModel::onOpenExternalLink), QStringLiteral("CFileModel"));
    if (CIMWnd* chat = window ? window->GetIMWnd() : nullptr) {
        check(chat, signal(&CIMWnd::onRemoteDeskopOptMsg), QStringLiteral("CIMWnd"));
        check(chat, signal(&CIMWnd::onShowGroupAnnouncementDetail), QStringLiteral("CIMWnd"));
        check(chat->findChild<CRemindBanner*>(), signal(&CRemindBanner::onClick), QStringLiteral("CRemindBanner"));
    } else {
        missing << QStringLiteral("CIMWnd (missing)");
    }
    return missing;
}
