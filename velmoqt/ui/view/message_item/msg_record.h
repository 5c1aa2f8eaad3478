#pragma once

// A chat record (messages forwarded together) in a message list: a 320 x 100 white card with the
// title and up to three digest lines; a click asks for the record's window. Main thread.

#include "msg_base_item.h"

class CClickableLabel;
class CSysMsgTextSummaryWidget;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

class CMsgRecord : public IMsgBaseItem {
    Q_OBJECT

public:
    static constexpr const char* kLeftId = "CMsgRecordLeft";
    static constexpr int kTitleWidth = 265;

    CMsgRecord(QWidget* parent, const QString& reuseIdentifier);

    QString GetReqId() override { return m_reqId; }
    void SetReqId(const QString& reqId) override { m_reqId = reqId; }
    QSize UpdateSize(QSize viewSize) override { return viewSize; }
    void SetSenderId(qint64 gid) override;
    void SetAvatarVisible(bool visible) override;
    bool IsAvatarVisible() override;
    void SetNameVisible(bool visible) override;
    bool IsNameVisible() override;
    QLabel* GetStateLabel() override;
    QLabel* GetAvatarLabel() override;
    QWidget* GetMultiSelectWidget() override { return m_multiSelectWidget; }
    QCheckBox* GetCheckBox() override { return m_checkBox; }
    QAbstractButton* GetReceiptButton() override;
    QLabel* GetNameLabel() override { return m_nameLabel; }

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

    qint64 m_senderId = 0;
    QString m_reqId;
    bool m_left = false;
    CClickableLabel* m_avatarLabel = nullptr;
    CClickableLabel* m_stateLabel = nullptr;
    QCheckBox* m_checkBox = nullptr;
    QLabel* m_titleLabel = nullptr;
    CSysMsgTextSummaryWidget* m_summaryWidget = nullptr;
    QWidget* m_multiSelectWidget = nullptr;
    QLabel* m_nameLabel = nullptr;
    QWidget* m_bubble = nullptr;
    QVBoxLayout* m_cardLayout = nullptr;
    QPushButton* m_receiptButton = nullptr;
};
