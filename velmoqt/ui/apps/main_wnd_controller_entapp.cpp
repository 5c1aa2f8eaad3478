// The main window's side of the enterprise-app manager: made with the window, it shares its channel
// object with the workbench and document windows and is bound to the tab the user looks at.

#include "ui/main_window/main_wnd_controller.h"

#include "ent_app_main_wnd.h"
#include "ent_app_mgr_sub_controller.h"

#include "browser.h"
#include "ui/chat/controller/im_controller.h"
#include "ui/application/application.h"
#include "ui/main_window/main_wnd.h"
#include "ui/application/page_clipboard.h"

void CMainWndController::_initEntAppMgr()
{
    m_entAppMgr = std::make_shared<CEntAppMgrSubController>(
        CEntAppMgrSubController::Models{m_workspaceModel, m_sessionModel, m_orgModel, m_fileModel});
    m_entAppMgr->SetMainWnd(std::make_shared<CEntAppMainWnd>(m_mainWnd.get()));
    // The browser component's pages read and write the clipboard only where the client's own may.
    WebBrowserInstance::GetInstance()->setNewPageHook(&FollowPageClipboardRule);
    // Pages forward documents and share net-disk files through the chat controller.
    const auto chat = [] {
        CApplication* app = CApplication::Instance();
        return app ? app->GetIMController() : nullptr;
    };
    CEntAppMgrSubController::Hooks hooks;
    hooks.startDocumentForward = [chat](const QString& request) {
        const auto im = chat();
        return im ? im->StartDocumentForward(request) : QString();
    };
    hooks.documentForwardDone = [chat](const QString& request) {
        if (const auto im = chat()) {
            im->DocumentForwardDone(request);
        }
    };
    hooks.netdiskShare = [chat](const QString& request) {
        if (const auto im = chat()) {
            im->ShareNetdiskFileToSessions(request);
        }
    };
    m_entAppMgr->SetHooks(std::move(hooks));
    m_mainWnd->SetBrowserChannel(m_entAppMgr->GetEntAppChannelObj());
}

void CMainWndController::_bindEntAppTab(BrowserWindow* window, bool reInit, bool isWorkbench)
{
    if (m_entAppMgr && window) {
        m_entAppMgr->_initEntAppMgrWebTabConnectFunc(window->tabWidget()->webTab(0), reInit, isWorkbench);
    }
}
