#pragma once

// A chat record (messages forwarded together) in a message list: a 320 x 100 white card with the
// title and up to three digest lines; a click asks for the record's window. Main thread.

#include "msg_base_item.h"

class CClickableLabel;
class CSysMsgTextSummaryWidget;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

class CMsgRecord : public CMsgFormItem {
    Q_OBJECT

public:
    static constexpr const char* kLeftId = "CMsgRecordLeft";
    static constexpr int kTitleWidth = 265;

    CMsgRecord(QWidget* parent, const QString& reuseIdentifier);

    QSize UpdateSize(QSize viewSize) override { return viewSize; }
    void SetNameVisible(bool visible) override;

    // Elided in the middle, so that both ends stay visible; plain text.
    void SetTitle(const QString& title);
    void SetSummary(const CMsgInfo& msg);

    [[nodiscard]] QLabel* TitleLabel() const { return m_titleLabel; }
    [[nodiscard]] QWidget* Card() const { return m_bubble; }
    [[nodiscard]] CSysMsgTextSummaryWidget* Summary() const { return m_summaryWidget; }

signals:
    void onShowMsgListRecordDetailWnd(CMsgInfo msg);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _setCardGrey(bool grey);

    bool m_left = false;
    QLabel* m_titleLabel = nullptr;
    CSysMsgTextSummaryWidget* m_summaryWidget = nullptr;
    QWidget* m_bubble = nullptr;
    QVBoxLayout* m_cardLayout = nullptr;
};
