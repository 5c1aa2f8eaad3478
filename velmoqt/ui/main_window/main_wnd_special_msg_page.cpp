/*
 * Forwards each call of the special message page to the main window, through which the list, its
 * delegate, the title and the unread count are reached; the page keeps nothing but a guarded
 * pointer to that window.
 */
#include "main_wnd_special_msg_page.h"

#include "main_wnd.h"

MainWndSpecialMsgPage::MainWndSpecialMsgPage(CMainWnd* window) : m_window(window) {}

CTableView* MainWndSpecialMsgPage::List() const { return m_window->GetAppMsgList(); }
MsgListDelegate* MainWndSpecialMsgPage::Delegate() const { return m_window->GetAppMsgListDelegate().get(); }

void MainWndSpecialMsgPage::SetSpecialSessInfo(const QString& sessId, const QString& title)
{
    m_window->SetSysMsgPageTitle(sessId, title);
}

void MainWndSpecialMsgPage::SetUnreadCount(int count) { m_window->SetSysMsgUnreadCount(count); }
int MainWndSpecialMsgPage::GetUnreadCount() const { return m_window->GetSysMsgUnreadCount(); }
QWidget* MainWndSpecialMsgPage::Window() const { return m_window; }
