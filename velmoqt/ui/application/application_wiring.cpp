// The program's wiring check: each part names the hooks it needs set (hook_list.h) and the
// application counts the receivers of the signals the program relies on. Nothing here changes
// what the program does; the program's own test reads it after sign-in and finds the hooks that
// nobody reports in the headers itself.

#include "application.h"

#include "ui/chat/at_user_controller.h"
#include "ui/dialogs/announcement_sub_controller.h"
#include "ui/dialogs/broad_and_sys_msg_controller.h"
#include "ui/dialogs/check_detail_sub_controller.h"
#include "ui/apps/custom_menu_opt_controller.h"
#include "ui/apps/ent_app_mgr_sub_controller.h"
#include "hook_list.h"
#include "ui/chat/controller/im_controller.h"
#include "ui/dialogs/info_wnd_controller.h"
#include "ui/dialogs/receipt_detail_sub_controller.h"
#include "ui/main_window/main_wnd_controller.h"
#include "ui/tray/mini_sess_controller.h"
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
#include "ui/shared/niuniuscreenshot.h"
#include "ui/shared/remind_banner.h"
#include "ui/message_list/items/img_view_controller.h"
#include "ui/contacts/search/main_search_line_edit.h"
#include "ui/contacts/search/main_search_list_view.h"
#include "ui/login/web_login_controller.h"
#include "model/model_hub.h"
#include "ui/pickers/forward_select_sess_controller.h"
#include "ui/pickers/picker_backend.h"

#include "client_utils/user_lookup.h"
#include "model/app_model.h"
#include "model/file_model.h"
#include "model/login_model.h"
#include "model/state_model.h"
#include "session_data_mgr.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaMethod>
#include <QTimer>

namespace {

// QObject::receivers is protected: reached through a class of our own, as Qt's own tools do.
struct ReceiverCount : QObject {
    // Gets the number from the sender's own receivers(), called through a member pointer. The
    // sender must not be null, which Count tests before calling.
    static int Of(const QObject* sender, const QMetaMethod& signal)
    {
        using Getter = int (QObject::*)(const char*) const;
        // The member has to be named through this class: C++ refuses &QObject::receivers from
        // outside, as it is protected. The resulting pointer still has the type of a QObject
        // member and so works on a sender of whatever class.
        const Getter getter = &ReceiverCount::receivers;
        // receivers() wants the text that the SIGNAL macro makes: a code digit, then the
        // signature. For QTimer::timeout this gives "2timeout()". Without the digit the text is
        // not taken for a signal.
        const QByteArray name = QByteArray::number(QSIGNAL_CODE) + signal.methodSignature();
        return (sender->*getter)(name.constData());
    }
};

// The signals the program relies on, each with the receivers it must have: one connection each.
class SignalTable {
public:
    // Adds one sender to the row of its signal. A second call for the same signal extends the list
    // of expected receivers and adds to the count, so that several senders can share a row. The
    // sender may be null; its expected receivers are still listed.
    template <class Sender, class Signal>
    void Count(const Sender* sender, Signal signal, const QStringList& receivers)
    {
        // Works from the member pointer, so a signal that is renamed or removed stops the build
        // instead of leaving a dead name in the table.
        const QMetaMethod method = QMetaMethod::fromSignal(signal);
        // The key carries the class that declares the signal, not the class of the sender. Signals
        // of the same name in two classes therefore get separate rows.
        const QString name =
            QString::fromLatin1(method.enclosingMetaObject()->className()) + QStringLiteral("::") + method.name();
        // A name not yet in the table gives an empty object, so the first call starts with no
        // expected receivers and a count of 0.
        QJsonObject entry = m_table.value(name).toObject();
        QJsonArray expected = entry.value(QLatin1String("expected")).toArray();
        for (const QString& receiver : receivers) {
            expected.append(receiver);
        }
        entry.insert(QStringLiteral("expected"), expected);
        // -1 means that there is no sender to ask, as opposed to 0, where the sender exists but
        // nobody is connected.
        const int counted = sender ? ReceiverCount::Of(sender, method) : -1;
        const int before = entry.value(QLatin1String("receivers")).toInt(0);
        // A missing sender marks the row for good. With 2 before and 1 counted the row becomes 3;
        // with 2 before and -1 counted it becomes -1; with -1 before and 4 counted it stays -1 and
        // does not turn into 3.
        entry.insert(QStringLiteral("receivers"), counted < 0 || before < 0 ? -1 : before + counted);
        // The entry is a copy of the row, so the changes count only once it is put back under its
        // name.
        m_table.insert(name, entry);
    }
    [[nodiscard]] QJsonObject Table() const { return m_table; }

private:
    // One row for each signal name: "expected" holds the receivers' labels, and "receivers" the
    // number counted, or -1.
    QJsonObject m_table;
};

} // namespace

// Besides its own hooks it names the two parts it owns, the window and the application manager,
// which have a ReportHooks of their own further down.
void CMainWndController::ReportHooks(HookReport& report) const
{
    // The names are plain strings beside the members, here and in the methods below. The compiler
    // does not notice when the two differ, so a renamed hook has to be changed in both places.
    report.Of(QStringLiteral("CMainWndController::Hooks"))
        .Need("openMemberPicker", m_hooks.openMemberPicker)
        .Need("selectedSessId", m_hooks.selectedSessId)
        .Need("refreshFavGroups", m_hooks.refreshFavGroups)
        .Need("moveSearchWnd", m_hooks.moveSearchWnd)
        .Need("showGlobalSearchEnter", m_hooks.showGlobalSearchEnter);
    report.Made(QStringLiteral("CMainWnd"), m_mainWnd);
    report.Made(QStringLiteral("CEntAppMgrSubController"), m_entAppMgr);
}

void CMainWnd::ReportHooks(HookReport& report) const
{
    report.Of(QStringLiteral("CMainWnd::Hooks"))
        .Need("startCheckStateTimer", m_hooks.startCheckStateTimer)
        .Need("signOut", m_hooks.signOut)
        .Need("showUserInfoTip", m_hooks.showUserInfoTip)
        .Need("hideUserInfoTip", m_hooks.hideUserInfoTip)
        .Need("isUserInfoTipActive", m_hooks.isUserInfoTipActive)
        .Need("setEntAppOwnerName", m_hooks.setEntAppOwnerName)
        .Need("readPanelApps", m_hooks.readPanelApps)
        .Need("ownGid", m_hooks.ownGid)
        .Need("followMentionPopup", m_hooks.followMentionPopup);
    const CIMWnd* chat = GetIMWnd();
    report.Made(QStringLiteral("CIMWnd"), chat);
    // Both trees are put into pointers of one and the same type, because the braced list in the
    // loop below can only deduce its element type when all its elements agree.
    const COrgTreeView* organisation = m_orgTreeView;
    const COrgTreeView* frequent = GetFrequentTreeView();
    for (const COrgTreeView* tree : {organisation, frequent}) {
        // The two trees go in under the same name, the organisation tree first and the frequent
        // one after it.
        report.Made(QStringLiteral("COrgTreeView"), tree);
    }
}

void COrgTreeView::ReportHooks(HookReport& report) const
{
    report.Of(QStringLiteral("COrgTreeView::StateSource"))
        .Need("queryStates", m_source.queryStates)
        .Need("sortRule", m_source.sortRule)
        .Need("isLoggedIn", m_source.isLoggedIn);
}

// These callbacks are members of the window itself and not of a Hooks struct, so the group bears
// the class name and the entries the members' names.
void CIMWnd::ReportHooks(HookReport& report) const
{
    report.Of(QStringLiteral("CIMWnd"))
        .Need("m_hideMainWnd", m_hideMainWnd)
        .Need("m_raiseMainWnd", m_raiseMainWnd)
        .Need("m_shakeTarget", m_shakeTarget);
    // The killer is asked for through a yes-or-no method, so it is reported by a full name and a
    // bool instead of as a member of the group above.
    report.Need(QStringLiteral("CIMWnd::SetProcessKiller"), HasProcessKiller());
}

void CEntAppMgrSubController::ReportHooks(HookReport& report) const
{
    report.Of(QStringLiteral("CEntAppMgrSubController::Hooks"))
        .Need("startDocumentForward", m_hooks.startDocumentForward)
        .Need("documentForwardDone", m_hooks.documentForwardDone)
        .Need("netdiskShare", m_hooks.netdiskShare);
}

// Fills three groups, since the controller gets its callbacks by three ways: the Hooks struct, the
// MenuHooks struct and two single members.
void CIMController::ReportHooks(HookReport& report) const
{
    report.Of(QStringLiteral("CIMController::Hooks"))
        .Need("imWnd", m_hooks.imWnd)
        .Need("showMainWnd", m_hooks.showMainWnd)
        .Need("showChatsPage", m_hooks.showChatsPage)
        .Need("showDefaultPage", m_hooks.showDefaultPage)
        .Need("todoUrl", m_hooks.todoUrl)
        .Need("mainWnd", m_hooks.mainWnd)
        .Need("showReceiptDetail", m_hooks.showReceiptDetail)
        .Need("openEntApp", m_hooks.openEntApp)
        .Need("removeRecentSess", m_hooks.removeRecentSess)
        .Need("showAnnouncementDetail", m_hooks.showAnnouncementDetail);
    report.Of(QStringLiteral("CIMController::MenuHooks"))
        .Need("busyCustomMenuTitle", m_menuHooks.busyCustomMenuTitle)
        .Need("tipOnBusyCustomMenuWnd", m_menuHooks.tipOnBusyCustomMenuWnd)
        .Need("openCustomMenu", m_menuHooks.openCustomMenu);
    report.Of(QStringLiteral("CIMController")).Need("m_customMenuOpt", m_customMenuOpt).Need("m_showUserCard", m_showUserCard);
}

// Names the same eleven hooks that _registerContactsControllers assigns; a hook added there needs
// its line here. A hook counts by being set, not by what it returns: listView is set even while
// there is no window and it would answer null.
void CRecentSessController::ReportHooks(HookReport& report) const
{
    report.Of(QStringLiteral("CRecentSessController::Hooks"))
        .Need("listView", m_hooks.listView)
        .Need("isIMWndShown", m_hooks.isIMWndShown)
        .Need("switchToChatsTab", m_hooks.switchToChatsTab)
        .Need("showDefaultPage", m_hooks.showDefaultPage)
        .Need("smsEnabled", m_hooks.smsEnabled)
        .Need("imController", m_hooks.imController)
        .Need("stopRemoteDesktop", m_hooks.stopRemoteDesktop)
        .Need("addFavoriteSess", m_hooks.addFavoriteSess)
        .Need("removeFavSess", m_hooks.removeFavSess)
        .Need("addFavoriteUser", m_hooks.addFavoriteUser)
        .Need("remFavoriteUser", m_hooks.remFavoriteUser);
}

// The six hooks match those assigned in _registerOrgController. The signals that the same setup
// connects are not covered here but in _signalTable.
void COrgController::ReportHooks(HookReport& report) const
{
    report.Of(QStringLiteral("COrgController::Hooks"))
        .Need("frequentTreeView", m_hooks.frequentTreeView)
        .Need("isLoggedIn", m_hooks.isLoggedIn)
        .Need("entCfg", m_hooks.entCfg)
        .Need("smsEnabled", m_hooks.smsEnabled)
        .Need("imController", m_hooks.imController)
        .Need("workspaceController", m_hooks.workspaceController);
}

// The three hooks assigned in _registerWorkspaceController, under a group name of their own, so
// that frequentTreeView is not confused with the organisation controller's hook of that name.
void CWorkspaceController::ReportHooks(HookReport& report) const
{
    report.Of(QStringLiteral("CWorkspaceController::Hooks"))
        .Need("frequentTreeView", m_hooks.frequentTreeView)
        .Need("nameDisplayMode", m_hooks.nameDisplayMode)
        .Need("refreshWaterMark", m_hooks.refreshWaterMark);
}

// The six hooks assigned in _registerSearchController. The result list is reported as a part,
// because its own callback is given to it separately in that setup.
void CSearchController::ReportHooks(HookReport& report) const
{
    report.Of(QStringLiteral("CSearchController::Hooks"))
        .Need("searchText", m_hooks.searchText)
        .Need("clearSearchText", m_hooks.clearSearchText)
        .Need("nameDisplayMode", m_hooks.nameDisplayMode)
        .Need("openEntApp", m_hooks.openEntApp)
        .Need("openEntAppSess", m_hooks.openEntAppSess)
        .Need("showUserInfoTip", m_hooks.showUserInfoTip);
    report.Made(QStringLiteral("CMainSearchListView"), m_searchList);
}

// The search setup hands this list its lookup only when ResultList() returns one, so the callback
// is checked on the list itself and not among the controller's hooks.
void CMainSearchListView::ReportHooks(HookReport& report) const
{
    report.Of(QStringLiteral("CMainSearchListView")).Need("m_lookup", m_lookup);
}

void CNotifactionController::ReportHooks(HookReport& report) const
{
    report.Of(QStringLiteral("CNotifactionController::Hooks"))
        .Need("mainWndInFront", m_hooks.mainWndInFront)
        .Need("alertWindow", m_hooks.alertWindow)
        .Need("showMainWnd", m_hooks.showMainWnd)
        .Need("trayIconGeometry", m_hooks.trayIconGeometry)
        .Need("viewSysMessage", m_hooks.viewSysMessage)
        .Need("singleSignOn", m_hooks.singleSignOn);
}

void CInfoWndController::ReportHooks(HookReport& report) const
{
    report.Of(QStringLiteral("CInfoWndController::Hooks"))
        .Need("addFavoriteUser", m_hooks.addFavoriteUser)
        .Need("remFavoriteUser", m_hooks.remFavoriteUser)
        .Need("openUserInfoMenuWnd", m_hooks.openUserInfoMenuWnd)
        .Need("handleUserInfoCustomMenu", m_hooks.handleUserInfoCustomMenu)
        .Need("openSettings", m_hooks.openSettings)
        .Need("waterMarkPath", m_hooks.waterMarkPath);
}

void CBroadAndSysMsgController::ReportHooks(HookReport& report) const
{
    report.Of(QStringLiteral("CBroadAndSysMsgController::Hooks"))
        .Need("curSessId", m_hooks.curSessId)
        .Need("singleSignOn", m_hooks.singleSignOn);
}

void CSettingController::ReportHooks(HookReport& report) const
{
    report.Of(QStringLiteral("CSettingController::Hooks"))
        .Need("restart", m_hooks.restart)
        .Need("logout", m_hooks.logout)
        .Need("setAwayTime", m_hooks.setAwayTime)
        .Need("screenShotHotKey", m_hooks.screenShotHotKey)
        .Need("activeWndHotKey", m_hooks.activeWndHotKey)
        .Need("setSendKeyMode", m_hooks.setSendKeyMode)
        .Need("chatWindow", m_hooks.chatWindow);
}

void WebWndController::ReportHooks(HookReport& report) const
{
    report.Of(QStringLiteral("WebWndController::Hooks")).Need("trayRect", m_hooks.trayRect);
}

// Adds no entry, though WiringReport still names the controller itself under its slot.
void CCustomMenuOptController::ReportHooks(HookReport& /*report*/) const
{
    // Every hook of the custom menus is the controller's own.
}

// Mixes two members for the windows with one for the choice; all three are single members, so the
// group is the class and not a Hooks struct.
void CAtUserController::ReportHooks(HookReport& report) const
{
    report.Of(QStringLiteral("CAtUserController"))
        .Need("m_imWnd", m_imWnd)
        .Need("m_mainWnd", m_mainWnd)
        .Need("m_chooseHook", m_chooseHook);
}

void CTrayController::ReportHooks(HookReport& report) const
{
    report.Of(QStringLiteral("CTrayController")).Need("m_exit", m_exit);
}

void CWebLoginController::ReportHooks(HookReport& report) const
{
    // Either of the two satisfies the check for m_pageUp: with the callback empty but m_pageUpRan
    // true, it still counts as set. It is missing only when the callback is empty and the flag is
    // false.
    report.Of(QStringLiteral("CWebLoginController")).Need("m_quit", m_quit).Need("m_pageUp", m_pageUp || m_pageUpRan);
}

void CReceiptDetailSubController::ReportHooks(HookReport& report) const
{
    report.Of(QStringLiteral("CReceiptDetailSubController::Hooks"))
        .Need("chatWindow", m_hooks.chatWindow)
        .Need("activateMainWindow", m_hooks.activateMainWindow)
        .Need("nameDisplayMode", m_hooks.nameDisplayMode)
        .Need("selfGid", m_hooks.selfGid);
}

void CAnnouncementSubController::ReportHooks(HookReport& report) const
{
    report.Of(QStringLiteral("CAnnouncementSubController::Hooks"))
        .Need("handleSetAnnouncement", m_hooks.handleSetAnnouncement)
        .Need("mainWindow", m_hooks.mainWindow);
    // The detail controller is no slot of the application, so its owner passes the report on to
    // it. The pointer is used directly and must be set by the time a report is made.
    m_checkDetail->ReportHooks(report);
}

void CCheckDetailSubController::ReportHooks(HookReport& report) const
{
    report.Of(QStringLiteral("CCheckDetailSubController::Hooks")).Need("chatWindow", m_hooks.chatWindow);
}

void CSessionDataMgr::ReportHooks(HookReport& report) const
{
    // The callback is read under its mutex, which is held until the method returns. Nothing called
    // from here may therefore take the same mutex again.
    std::lock_guard<std::mutex> lock(m_avatarHookMutex);
    report.Of(QStringLiteral("CSessionDataMgr")).Need("m_avatarRefreshed", m_avatarRefreshed);
}

// Three of the handlers are read as members, the fourth through its accessor, yet all appear under
// the members' names. The session data manager is then named as a part of its own.
void AppModel::ReportHooks(HookReport& report) const
{
    report.Of(QStringLiteral("AppModel"))
        .Need("m_startupSchemaHandler", m_startupSchemaHandler)
        .Need("m_signedInHandler", m_signedInHandler)
        .Need("m_chatRefreshHandler", m_chatRefreshHandler)
        .Need("m_avatarRefreshedHandler", AvatarRefreshedHandler());
    const auto sessions = SessionDataMgr();
    report.Made(QStringLiteral("CSessionDataMgr"), sessions);
}

// Gathers the check in one object with two keys: "hooks", filled by the parts and the extra
// questions below, and "signals", the table of counted receivers. It only reads, and a controller
// that does not exist is still handed over, so that its absence can be recorded.
QJsonObject CApplication::WiringReport() const
{
    HookReport report;
    // Generic, so that each part reaches Made with its own type and not as a common base class.
    const auto add = [&report](const auto& part, const char* slot) {
        report.Made(QString::fromLatin1(slot), part);
    };
    add(GetLoginController(), "Login");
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
    add(GetTrayController(), "Tray");
    add(CAtUserController::GetInstance(), "AtUser");
    // These two are members of the application and not controllers fetched through a getter, so
    // they are passed as they are.
    add(m_receipts, "ReceiptDetail");
    add(m_announcements, "Announcement");
    add(AppModel::GetInstance(), "AppModel");
    // Only the existence of the picture viewer's controller is checked, hence the comparison with
    // nullptr.
    report.Need(QStringLiteral("CImgViewController (made)"), m_imgViewController != nullptr);
    report.Of(QStringLiteral("CApplication")).Need("m_mainWndGeometry", m_mainWndGeometry);
    // This hook and the two after it belong to a namespace or a class and not to an object, so
    // there is no part to ask. A Has function answers for each, and the entry bears the name of
    // the setter that must have been called.
    report.Need(QStringLiteral("ClientUtils::SetUserInfoLookup"), ClientUtils::HasUserInfoLookup());
    report.Need(QStringLiteral("CNiuNiuScreenshotInstance::SetMainWndRaiser"),
                CNiuNiuScreenshotInstance::HasMainWndRaiser());
    report.Need(QStringLiteral("CForwardSelectSessController::SetRecentSessSource"),
                CForwardSelectSessController::HasRecentSessSource());
    // The cast gives null both when no backend is installed and when the installed one is of
    // another class. Either way the next entry is reported as not set.
    const auto backend = std::dynamic_pointer_cast<CPickerBackend>(IPickerBackend::Get());
    report.Need(QStringLiteral("CPickerBackend (installed)"), backend != nullptr);
    // The backend's own two hooks are listed only when it is there. Without it, the entry above is
    // the only sign that they are missing.
    if (backend) {
        report.Of(QStringLiteral("CPickerBackend"))
            .Need("nameDisplayMode", backend->nameDisplayMode)
            .Need("mainWindow", backend->mainWindow);
    }

    QJsonObject hooks;
    // The begin and the end come from separate calls, so Hooks() has to hand out the same
    // container each time.
    for (auto it = report.Hooks().cbegin(); it != report.Hooks().cend(); ++it) {
        hooks.insert(it.key(), it.value());
    }
    return QJsonObject{{QStringLiteral("hooks"), hooks}, {QStringLiteral("signals"), _signalTable()}};
}

// Asks each sender how many receivers its signals have and sets that beside the labels expected.
// The labels are only text, as Qt gives a number and not the receivers' names. For
// CMainWnd::onUIOrgTabClick two labels stand against a count of 2; a count of 1 shows that one is
// missing but not which. Likewise, a connection made twice raises the count without a new label.
QJsonObject CApplication::_signalTable() const
{
    SignalTable table;
    const auto main = GetMainWndController();
    // Without a main window controller both the window and the chat window become null. Their rows
    // are still written, with -1 as the count.
    CMainWnd* window = main ? main->GetMainWnd() : nullptr;
    CIMWnd* chat = window ? window->GetIMWnd() : nullptr;
    const QString mainController = QStringLiteral("CMainWndController");
    // The main window's requests, each to its controller.
    table.Count(window, &CMainWnd::onSetMySignFinished, {mainController});
    // Each request in this block has a single receiver, so 1 is the count that fits. A 2 would
    // mean that one click is handled twice.
    table.Count(window, &CMainWnd::onUICreateSessBtnClick, {mainController});
    table.Count(window, &CMainWnd::onUIStateChanged, {mainController});
    table.Count(window, &CMainWnd::onShowSearchWnd, {mainController});
    table.Count(window, &CMainWnd::onShowGlobalSearchEnter, {mainController});
    table.Count(window, &CMainWnd::onUISettingBtnClick, {mainController});
    table.Count(window, &CMainWnd::onUIOpenSMSRecordsBtnClick, {mainController});
    table.Count(window, &CMainWnd::onMainUserImgClicked, {mainController});
    table.Count(window, &CMainWnd::onSendMsgBtnClicked, {mainController});
    table.Count(window, &CMainWnd::onAddFavoriteUser, {mainController});
    table.Count(window, &CMainWnd::onRemFavoriteUser, {mainController});
    table.Count(window, &CMainWnd::onAddFavoriteSess, {mainController});
    table.Count(window, &CMainWnd::onRemFavoriteSess, {mainController});
    table.Count(window, &CMainWnd::onAddOnlineNotifyUser, {mainController});
    table.Count(window, &CMainWnd::onRemOnlineNotifyUser, {mainController});
    table.Count(window, &CMainWnd::onSendMsgAction, {mainController});
    table.Count(window, &CMainWnd::onSwitchChatsTab, {mainController});
    table.Count(window, &CMainWnd::onMainWndLastShowPos, {mainController});
    table.Count(window, &CMainWnd::onMainWndActive, {mainController});
    table.Count(window, &CMainWnd::onUiSwitchToWorkSpaceTab, {mainController});
    table.Count(window, &CMainWnd::onUiSwitchToOnlineDocTab, {mainController});
    table.Count(window, &CMainWnd::onUiShowAboutWnd, {mainController});
    table.Count(window, &CMainWnd::onUISwitchAccount, {mainController});
    table.Count(window, &CMainWnd::onFavoriteGroupTab, {mainController});
    table.Count(window, &CMainWnd::onOrgDropdown, {mainController});
    // What the application connects at start-up.
    table.Count(window, &CMainWnd::onSearchEditTextChanged, {QStringLiteral("CSearchController")});
    // Two labels, because the workspace and the organisation setup each connect to this signal. A
    // full row counts 2.
    table.Count(window, &CMainWnd::onUIOrgTabClick,
                {QStringLiteral("CWorkspaceController"), QStringLiteral("COrgController")});
    table.Count(window, &CMainWnd::onUiMarkAllMsgListHasRead, {QStringLiteral("CBroadAndSysMsgController")});
    table.Count(window, &CMainWnd::onUiShowUserInfoCustomMenu, {QStringLiteral("CInfoWndController")});
    // Has the same signal name as the row above but another class, so it is counted by itself and
    // does not add to the main window's.
    table.Count(chat, &CIMWnd::onUiShowUserInfoCustomMenu, {QStringLiteral("CInfoWndController")});
    // The search box is reached through the window, so a missing window and a missing box both
    // come out as -1.
    table.Count(window ? window->GetSearchLineEdit() : nullptr, &CMainSearchLineEdit::onLineEditKeyPress,
                {QStringLiteral("CSearchController")});
    const auto im = GetIMController();
    // get() on an empty shared_ptr gives null, so a controller that does not exist needs no test
    // here and leads to -1.
    table.Count(im.get(), &CIMController::onOpenSystemMessageWnd, {mainController});
    table.Count(im.get(), &CIMController::onOpenBroadcastMessageWnd, {mainController});
    // This connection is made by the setup of the recent sessions and not by the main window's
    // side.
    table.Count(main.get(), &CMainWndController::onUIInitWndDone, {QStringLiteral("CRecentSessController")});
    table.Count(main.get(), &CMainWndController::onWaterMarkShowChange, {QStringLiteral("CIMController")});
    const auto org = GetOrgController();
    table.Count(org.get(), &COrgController::onShowUserInfoTab, {mainController});
    table.Count(org.get(), &COrgController::onShowDeptInfoTab, {mainController});
    table.Count(org.get(), &COrgController::onShowDeptNestUserCount, {mainController});
    const auto workspace = GetWorkspaceController();
    // Declared separately from the organisation controller's signal of the same name, so the two
    // stay apart although both end in the same slot.
    table.Count(workspace.get(), &CWorkspaceController::onShowUserInfoTab, {mainController});
    table.Count(workspace.get(), &CWorkspaceController::onShowSessInfoTab, {mainController});
    // What the getter returns lives until the end of the statement, which is as long as Count
    // needs the bare pointer.
    table.Count(GetTrayController().get(), &CTrayController::onTrayClicked, {mainController});
    table.Count(GetSearchController().get(), &CSearchController::onOpenGlobalSearchView, {mainController});
    const auto recent = GetRecentSessController();
    // The tray and the unread popup show the unread sessions as the list counts them.
    table.Count(recent.get(), &CRecentSessController::onRefreshUnreadList,
                {QStringLiteral("CTrayController"), QStringLiteral("CMiniSessController")});
    // The label names where the total ends up. The connection itself has the recent-session
    // controller as its context object, and a lambda there passes the number on to the window.
    table.Count(recent.get(), &CRecentSessController::onTotalUnreadCountChange, {QStringLiteral("CMainWnd")});
    table.Count(this, &CApplication::onSetStateAway, {mainController});
    table.Count(this, &CApplication::onAppActive, {mainController});
    // Counts the receivers of this one timer, although the row is called QTimer::timeout. Another
    // timer counted here would be added to the same row.
    table.Count(m_awayTimer, &QTimer::timeout, {QStringLiteral("CApplication")});
    // The sender is the application, but the signal is named through its base class, so the row
    // does not start with CApplication.
    table.Count(this, &QtSingleApplication::messageReceived, {QStringLiteral("CApplication")});
    AppModel* model = AppModel::GetInstance();
    // A file model that does not exist gives -1. The application model itself is used without a
    // test and has to exist.
    table.Count(model->GetFileModel().get(), &CFileModel::onOpenExternalLink, {QStringLiteral("CIMController")});
    // A kick-out stops the sends in flight; the next sign-in settles them.
    table.Count(CModelHub::Instance(), &CModelHub::onKickedOut, {QStringLiteral("CSessionModel")});
    // Five labels, so a full count is 5. The note in brackets tells which of the application's
    // tasks is meant.
    table.Count(model->GetLoginModel().get(), &CLoginModel::onLoginSucc,
                {QStringLiteral("CApplication (the input's pictures)"), mainController, QStringLiteral("CIMController"),
                 QStringLiteral("CWebLoginController"), QStringLiteral("CTrayController")});
    // Both organisation trees listen, so the class appears twice with the tree named in brackets.
    // Together with the main window's controller and the picker backend this makes 4.
    table.Count(model->GetStateModel().get(), &CStateModel::onUserStateChanged,
                {QStringLiteral("COrgTreeView (frequent)"), QStringLiteral("COrgTreeView (organisation)"), mainController,
                 QStringLiteral("CPickerBackend")});
    table.Count(chat, &CIMWnd::onRemoteDeskopOptMsg, {QStringLiteral("CIMController")});
    table.Count(chat, &CIMWnd::onShowGroupAnnouncementDetail, {QStringLiteral("CIMController")});
    // The banner has no getter used here: it is searched for by its type among all descendants of
    // the chat window. If there is no chat window or no banner in it, the row shows -1.
    table.Count(chat ? chat->findChild<CRemindBanner*>() : nullptr, &CRemindBanner::onClick,
                {QStringLiteral("CIMWnd")});
    return table.Table();
}
