#pragma once
// The main window's application-message page as the broadcast and system message controller
// sees it: a real list and delegate, and an unread count of its own.
#include "ui/dialogs/broad_and_sys_msg_controller.h"
#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/table_view/table_view.h"

class FakePage final : public ISpecialMsgPage {
public:
    FakePage() { list.SetDelegate(&delegate); }
    [[nodiscard]] CTableView* List() const override { return &list; }
    [[nodiscard]] MsgListDelegate* Delegate() const override { return &delegate; }
    void SetSpecialSessInfo(const QString& sessId, const QString& title) override
    {
        shownSess = sessId;
        shownTitle = title;
    }
    void SetUnreadCount(int count) override { unread = count; }
    [[nodiscard]] int GetUnreadCount() const override { return unread; }
    [[nodiscard]] QWidget* Window() const override { return nullptr; }

    mutable MsgListDelegate delegate;
    mutable CTableView list{nullptr};
    QString shownSess;
    QString shownTitle;
    int unread = 0;
};

