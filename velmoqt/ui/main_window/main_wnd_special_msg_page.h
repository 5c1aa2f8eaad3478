#pragma once

// The main window's page of application messages as the broadcast and system message controller
// sees it. Main thread.

#include "ui/dialogs/broad_and_sys_msg_controller.h"

#include <QPointer>

class CMainWnd;

class MainWndSpecialMsgPage final : public ISpecialMsgPage {
public:
    // The main window outlives the page (both live until the controllers go).
    explicit MainWndSpecialMsgPage(CMainWnd* window);

    [[nodiscard]] CTableView* List() const override;
    [[nodiscard]] MsgListDelegate* Delegate() const override;
    void SetSpecialSessInfo(const QString& sessId, const QString& title) override;
    void SetUnreadCount(int count) override;
    [[nodiscard]] int GetUnreadCount() const override;
    [[nodiscard]] QWidget* Window() const override;

private:
    QPointer<CMainWnd> m_window;
};
