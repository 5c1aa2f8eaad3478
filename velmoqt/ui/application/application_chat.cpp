// The chat side of the application object: the chat controller's start with what it asks of the
// main window, the chat's dialogs (read receipts, announcements), the pickers' backend and where the
// chat's input stands for the mention list.

#include "application.h"

#include "ui/apps/web_view_containter.h"
#include "ui/chat/at_user_controller.h"
#include "ui/chat/controller/im_controller.h"
#include "ui/chat/im_wnd.h"
#include "ui/chat/widgets/input_textedit.h"
#include "ui/contacts/recent_sess_controller.h"
#include "ui/dialogs/announcement_sub_controller.h"
#include "ui/dialogs/check_detail_sub_controller.h"
#include "ui/dialogs/receipt_detail_sub_controller.h"
#include "ui/main_window/main_wnd.h"
#include "ui/main_window/main_wnd_controller.h"
#include "ui/pickers/forward_select_sess_controller.h"
#include "ui/pickers/picker_backend.h"
#include "ui/shared/niuniuscreenshot.h"

#include "client_utils/gui/link_helpers.h"
#include "client_utils/session_id.h"
#include "model/app_model.h"
#include "model/file_model.h"
#include "model/login_model.h"
#include "model/session_model.h"

#include <QPointer>
#include <QUrl>

// Each link of the chain can be missing: the main window's controller, its window, the chat
// window, the input. Any gap ends in nullopt rather than a made-up point, since (0, 0) is a valid
// screen position.
std::optional<QPoint> CApplication::_chatInputAt() const
{
    const auto main = GetMainWndController();
    CIMWnd* chat = main && main->GetMainWnd() ? main->GetMainWnd()->GetIMWnd() : nullptr;
    QWidget* input = chat ? chat->GetInputEdit() : nullptr;
    // mapToGlobal turns the input's own top-left corner into screen coordinates. With the window's
    // client area at (100, 200) and the input at (10, 400) inside it, the result is (110, 600).
    return input ? std::optional<QPoint>(input->mapToGlobal(QPoint(0, 0))) : std::nullopt;
}

// The callbacks look the controllers up on every call instead of holding them, so this can run
// before those controllers exist. Until then they answer with the default name mode, no window and
// an empty session list.
void CApplication::_installPickerBackend()
{
    // The pickers read the chat controller's name mode and centre over the main window.
    auto backend = std::make_shared<CPickerBackend>();
    backend->nameDisplayMode = [this] {
        const auto im = GetIMController();
        return im ? im->GetNameDisplayMode() : CIMController::kDefaultNameDisplayMode;
    };
    backend->mainWindow = [this]() -> QWidget* {
        const auto main = GetMainWndController();
        return main ? main->GetMainWnd() : nullptr;
    };
    IPickerBackend::Set(backend);
    // The forward picker lists the recent sessions as the session list shows them.
    CForwardSelectSessController::SetRecentSessSource([this] {
        const auto recent = GetRecentSessController();
        return recent ? recent->GetRecentSessItemList() : QVector<SessionItemInfo>();
    });
}

// Binds the chat controller to the rest of the program and then starts it. The main window's
// controller has to be registered before this runs: the weak pointer below is taken once, and if
// it is empty then, the hooks built on it stay without effect for good. It is meant to run once
// per controller, because a second run would repeat the connections and each signal would reach
// its slot twice.
void CApplication::_startIMController(CIMController* im)
{
    // Held weakly because the hooks are handed to other objects; a strong pointer in them would
    // keep the main window's controller alive for as long as they are.
    const std::weak_ptr<CMainWndController> main = GetMainWndController();
    // Resolves the window anew on each call, so a hook never keeps a window pointer from an
    // earlier call. Callers must expect null.
    const auto mainWnd = [main]() -> CMainWnd* {
        const auto controller = main.lock();
        return controller ? controller->GetMainWnd() : nullptr;
    };
    CIMController::Hooks hooks;
    hooks.imWnd = [mainWnd]() -> CIMWnd* {
        CMainWnd* window = mainWnd();
        return window ? window->GetIMWnd() : nullptr;
    };
    hooks.mainWnd = [mainWnd]() -> QWidget* { return mainWnd(); };
    hooks.showMainWnd = [main] {
        if (const auto controller = main.lock()) {
            controller->ShowMainWnd();
        }
    };
    hooks.showChatsPage = [mainWnd] {
        if (CMainWnd* window = mainWnd()) {
            window->ShowChatsPage();
        }
    };
    hooks.showDefaultPage = [main] {
        if (const auto controller = main.lock()) {
            controller->ShowDefaultPage();
        }
    };
    hooks.todoUrl = [mainWnd] {
        CMainWnd* window = mainWnd();
        return window ? window->TodoAddress() : QString();
    };
    // A dissolved group leaves the list with its badge.
    hooks.removeRecentSess = [this](const QString& sessId) {
        if (const auto recent = GetRecentSessController()) {
            recent->RemoveSessFromList(sessId);
        }
    };
    _makeChatDialogs(im);
    // m_receipts is read when the hook is called, not when it is built, hence the check. The
    // announcement hook below works the same way.
    hooks.showReceiptDetail = [this](qint64 msgId, const QString& sessId) {
        if (m_receipts) {
            m_receipts->ShowReceiptDetail(msgId, sessId);
        }
    };
    hooks.showAnnouncementDetail = [this](bool editable, const GroupAnnouncementInfo& info, bool toEdit,
                                          bool deletable) {
        if (m_announcements) {
            m_announcements->ShowAnnouncementDetail(editable, info, toEdit, deletable);
        }
    };
    // An app by id with its parameters: an app session's external link, a net-disk folder.
    hooks.openEntApp = [main](const QString& appId, const QString& param) {
        const auto controller = main.lock();
        if (const auto apps = controller ? controller->GetEntAppMgr() : nullptr) {
            apps->OpenEntAppSessContent2(appId, param);
        }
    };
    // All fields of hooks are filled by this point; a new hook belongs above this line.
    im->SetHooks(hooks);
    // The lock keeps the controller alive while the connections are made. Afterwards Qt drops them
    // by itself when either end is destroyed.
    if (const auto controller = main.lock()) {
        connect(controller.get(), &CMainWndController::onWaterMarkShowChange, im, &CIMController::_onWaterMarkShow);
        // A system or broadcast session shows the main window's system-message page, not the chat.
        connect(im, &CIMController::onOpenSystemMessageWnd, controller.get(),
                &CMainWndController::_onOpenSystemMessageWnd);
        connect(im, &CIMController::onOpenBroadcastMessageWnd, controller.get(),
                &CMainWndController::_onOpenBroadcastMessageWnd);
    }
    // A downloaded net-disk file the user asked for opens in its program.
    if (const auto files = AppModel::GetInstance()->GetFileModel()) {
        connect(files.get(), &CFileModel::onOpenExternalLink, im, [](const QUrl& url) {
            if (url.isLocalFile()) {
                ClientUtils::OpenDesktopServicesUrl(url);
            } else {
                ZLOG_WARNING << "net-disk link that is not a local file was not opened, scheme:" << url.scheme();
            }
        });
    }
    // The enterprise's custom message-menu entries run through the custom-menu controller.
    CIMController::MenuHooks menuHooks;
    // The same request id goes to both calls, which ties the window opened first to the handling
    // that follows. The caller supplies the id here.
    menuHooks.openCustomMenu = [this](const CustomMenuInfo& item, const CMsgInfoList& msgs, const QString& reqId) {
        if (const auto menus = GetCustomMenuOptController()) {
            menus->OpenCustomMenuWebWnd(item, msgs, reqId);
            menus->HandleCustomMenu(reqId, msgs, item);
        }
    };
    // An empty string means that no menu window is active; an active window without a title reads
    // the same to the caller.
    menuHooks.busyCustomMenuTitle = [this] {
        const auto menus = GetCustomMenuOptController();
        QWidget* busy = menus ? menus->GetActiveMenuWnd() : nullptr;
        return busy ? busy->windowTitle() : QString();
    };
    menuHooks.tipOnBusyCustomMenuWnd = [this](const QString& text) {
        const auto menus = GetCustomMenuOptController();
        // qobject_cast passes null through, so a missing controller, no active window and a window
        // of another class all end here without a tip.
        if (auto* busy = qobject_cast<CWebViewContainter*>(menus ? menus->GetActiveMenuWnd() : nullptr)) {
            busy->ShowCenterTip(text, QString(), 2000, 40);
        }
    };
    im->SetMenuHooks(std::move(menuHooks));
    im->SetCustomMenuOpt([this](const CustomMenuInfo& item, const QString& sessId) {
        if (const auto menus = GetCustomMenuOptController()) {
            // No caller supplies an id for a top button, so each use makes a fresh one and shares
            // it between the two calls.
            const QString reqId = ClientUtils::CreateUuid();
            menus->OpenTopButtonMenuWnd(item, sessId, reqId);
            menus->HandleTopButtonMenu(reqId, sessId, item);
        }
    });
    im->SetUserCardHook([this](qint64 gid, QPoint pos) {
        if (const auto cards = GetInfoWndController()) {
            cards->ShowUserInfoTip(gid, pos.x(), pos.y());
        }
    });
    // Unlike the hooks above, this block is not looked up again later. If the main window or its
    // chat window does not exist at this moment, the shake target, the hider, the raisers and the
    // mention popup are left unset.
    if (CMainWnd* window = mainWnd()) {
        if (CIMWnd* chat = window->GetIMWnd()) {
            chat->SetShakeTarget([mainWnd]() -> QWidget* { return mainWnd(); });
            chat->SetProcessKiller(&CApplication::KillProcessByName);
            chat->SetMainWndHider([main] {
                if (const auto controller = main.lock()) {
                    controller->HideMainWnd();
                }
            });
            // Raising the window goes through the tray-click slot, with an empty string as its
            // argument. The chat window and the screenshot tool share this one callable.
            const auto raise = [main] {
                if (const auto controller = main.lock()) {
                    controller->_onTrayClicked(QString());
                }
            };
            chat->SetMainWndRaiser(raise);
            // A capture that hid the window, or one by hot key, brings it back when it ends.
            CNiuNiuScreenshotInstance::SetMainWndRaiser(raise);
            // The mention popup serves this chat window; a picked member becomes a mention in its input.
            if (const auto mentions = CAtUserController::GetInstance()) {
                mentions->SetIMWnd(chat);
                mentions->SetMainWnd(window);
                // shared_from_this needs im to be owned by a shared_ptr already, otherwise it
                // throws. The weak copy lets the popup's hook outlive the chat controller and then
                // do nothing.
                const std::weak_ptr<CIMController> chatController = im->shared_from_this();
                mentions->SetChooseHook(
                    [chatController](const QString& sessId, const ParticipantItemInfo& row, const QString& filter) {
                        if (const auto controller = chatController.lock()) {
                            controller->InsertAtParticipant(sessId, row, filter);
                        }
                    });
            }
        }
    }
    // Pictures pasted into the input of an earlier run are no longer referenced.
    if (const auto login = AppModel::GetInstance()->GetLoginModel()) {
        // The directory is asked for when the login succeeds, not when the connection is made, and
        // the cleaning repeats on each later login in the same run.
        connect(login.get(), &CLoginModel::onLoginSucc, this,
                [] { CInputTextEdit::CleanImageTempDir(AppModel::GetInstance()->GetImageTempDir()); });
    }
    // The recent-session list's reloads of a session's newest page reach the chat window here.
    const std::weak_ptr<CIMController> weakIm = im->shared_from_this();
    // The handler is stored in the application model, so it holds the chat controller weakly; a
    // refresh that arrives after the controller has gone is dropped.
    AppModel::GetInstance()->SetChatRefreshHandler([weakIm](const CSessionInfo& session) {
        if (const auto controller = weakIm.lock()) {
            controller->GetLastMsgList(session, false, false, QString());
        }
    });
    // Comes last so that the hooks, connections and dialogs are all in place before the controller
    // starts working.
    im->Init();
}

// The application owns both dialogs' controllers, and their hooks reach the chat and the main
// window through weak pointers. That way the dialogs do not prolong the life of either. As in the
// caller, im must be owned by a shared_ptr and the main window's controller must already exist.
void CApplication::_makeChatDialogs(CIMController* im)
{
    const std::weak_ptr<CMainWndController> main = GetMainWndController();
    const auto mainWnd = [main]() -> QWidget* {
        const auto controller = main.lock();
        return controller ? controller->GetMainWnd() : nullptr;
    };
    // Null when the controller, the main window or the chat window is missing; the condition
    // groups as (controller && window) ? chat window : null.
    const auto chatWnd = [main]() -> QWidget* {
        const auto controller = main.lock();
        return controller && controller->GetMainWnd() ? controller->GetMainWnd()->GetIMWnd() : nullptr;
    };
    const std::weak_ptr<CIMController> weakChat = im->shared_from_this();
    AppModel* model = AppModel::GetInstance();

    m_receipts = std::make_shared<CReceiptDetailSubController>(model->GetSessionModel());
    CReceiptDetailSubController::Hooks receipts;
    receipts.chatWindow = chatWnd;
    receipts.activateMainWindow = [main] {
        if (const auto controller = main.lock()) {
            controller->ShowMainWnd();
        }
    };
    receipts.nameDisplayMode = [weakChat] {
        const auto chat = weakChat.lock();
        return chat ? chat->GetNameDisplayMode() : CIMController::kDefaultNameDisplayMode;
    };
    // Reads the login data on every call, so after another account has logged in the answer
    // follows it instead of the account present when the dialogs were made.
    receipts.selfGid = [] { return AppModel::GetInstance()->GetLoginInfo().gid; };
    m_receipts->SetHooks(std::move(receipts));

    m_announcements = std::make_shared<CAnnouncementSubController>(model->GetSessionModel(), model->GetWorkspaceModel());
    CAnnouncementSubController::Hooks announcements;
    // Carries the outcome of setting an announcement back to the chat controller, failures
    // included, since ok is passed on unchecked.
    announcements.handleSetAnnouncement = [weakChat](bool ok, const GroupAnnouncementInfo& stored, bool notifyAll) {
        if (const auto chat = weakChat.lock()) {
            chat->HandleSetAnnouncement(ok, stored, notifyAll);
        }
    };
    announcements.mainWindow = mainWnd;
    m_announcements->SetHooks(std::move(announcements));
    // The list of who confirmed an announcement lies over the chat it belongs to.
    CCheckDetailSubController::Hooks confirmations;
    // The confirmation list belongs to the announcement controller, so its hooks can be set only
    // once m_announcements has been made.
    confirmations.chatWindow = chatWnd;
    m_announcements->CheckDetail()->SetHooks(std::move(confirmations));
}
