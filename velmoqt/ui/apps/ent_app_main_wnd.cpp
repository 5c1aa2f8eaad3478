/*
 * Forwards the enterprise-app manager's calls to the main window through a weak pointer: once that
 * window is destroyed, the switch and badge calls do nothing and the getters return null.
 */
#include "ent_app_main_wnd.h"

#include "ui/main_window/main_wnd.h"

void CEntAppMainWnd::SwitchToWorkspaceTab()
{
    if (m_window) {
        m_window->SwitchToWorkspaceTab();
    }
}

void CEntAppMainWnd::SetEntAppUnreadTotal(int total)
{
    if (m_window) {
        m_window->SetEntAppsUnreadCount(total);
    }
}

BrowserWindow* CEntAppMainWnd::WorkbenchBrowser() const
{
    return m_window ? m_window->WorkbenchBrowser() : nullptr;
}

BrowserWindow* CEntAppMainWnd::DocBrowser() const
{
    return m_window ? m_window->DocBrowser() : nullptr;
}

QWidget* CEntAppMainWnd::Widget() const
{
    return m_window;
}
