#pragma once

// The main window as the enterprise-app manager sees it: its workspace tab and badge, its
// workbench and document-assistant browser windows. Main thread.

#include "ent_app_mgr_sub_controller.h"

#include <QPointer>

class CMainWnd;

class CEntAppMainWnd final : public IEntAppMainWnd {
public:
    explicit CEntAppMainWnd(CMainWnd* window) : m_window(window) {}

    void SwitchToWorkspaceTab() override;
    void SetEntAppUnreadTotal(int total) override;
    BrowserWindow* WorkbenchBrowser() const override;
    BrowserWindow* DocBrowser() const override;
    QWidget* Widget() const override;

private:
    QPointer<CMainWnd> m_window;
};
