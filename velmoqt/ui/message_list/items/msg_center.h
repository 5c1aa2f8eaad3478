#pragma once

// The centred notice row: a time divider (plain look), a recall notice with "Re-edit", or a vote
// notice with a button that opens the vote (grey bubble). Main thread.

#include "msg_base_item.h"

class QHBoxLayout;
class QPushButton;

class CMsgCenter : public CMsgBareItem {
    Q_OBJECT

public:
    static constexpr int kWrapWidth = 360;

    CMsgCenter(QWidget* parent, const QString& reuseIdentifier);

    [[nodiscard]] QAbstractButton* GetReEditButton();
    // Plain text, shown as it stands.
    void SetNoticeText(const QString& text);
    void SetNoticeBubble(const QString& text, bool withButton);

    QSize UpdateSize(QSize viewSize) override;

    [[nodiscard]] QWidget* CenterWidget() const { return m_centerWidget; }
    [[nodiscard]] QLabel* MessageLabel() const { return m_messageLabel; }
    [[nodiscard]] QHBoxLayout* CenterLayout() const { return m_centerLayout; }

signals:
    void onReEditMsg(CMsgInfo msg);
    void onUiVoteDetailClick(CMsgInfo msg);

private slots:
    void _onOptMsgBtnClicked();

private:
    QWidget* m_widget = nullptr;
    QWidget* m_centerWidget = nullptr;
    QHBoxLayout* m_centerLayout = nullptr;
    QLabel* m_messageLabel = nullptr;
    QPushButton* m_reeditBtn = nullptr;
};
