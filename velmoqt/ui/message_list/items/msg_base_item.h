#pragma once

// The base of every message cell: its copy of the message, the send-state label (sending
// animation, failed mark that resends on click), the receipt button of own messages, the avatar
// and the multi-select check box. Each item builds its own left (received) or right (own) form and
// answers the widget getters; the base works on whatever they give, null included. Items learn
// what they need of their list (session type, name rule, upload limit) from its delegate. Main
// thread.

#include "ui/message_list/table_view/table_view_cell.h"

#include "data/msg_info.h"

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QPoint>
#include <QString>

#include <vector>

class MsgListDelegate;
class QAbstractButton;
class QCheckBox;
class QMovie;
class QTextEdit;
struct MsgListContext;

// Registers the list's images and style sheets (once; main thread).
void EnsureMsgListResources();

// The sender's name above a message (rich text, SetNameAndTime). Its size hints are the same for
// the same name in the same font and box, and are kept across labels: a reused cell given another
// row's name would otherwise lay the name's document out over and over only to size its row.
class CNameLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    struct Hints {
        QSize hint;
        QSize minimum;
    };
    // Everything the label's own hints are computed from.
    struct Inputs {
        QString text;
        QFont font;
        QMargins margins;
        int format = 0;
        int indent = 0;
        int margin = 0;
        int alignment = 0;
        int frameWidth = 0;
        bool wordWrap = false;
        bool operator==(const Inputs& other) const;
    };
    friend uint qHash(const Inputs& inputs, uint seed);
    [[nodiscard]] Hints _hints() const;
    [[nodiscard]] Inputs _inputs() const;

    // The hints last given and what they were for: a layout asks for them many times between two
    // texts, and the shared cache hashes the whole text.
    mutable Inputs m_last;
    mutable Hints m_lastHints;
    mutable bool m_hasLast = false;
};

class IMsgBaseItem : public CTableViewCell {
    Q_OBJECT

public:
    static constexpr const char* kSendingMovie = ":/im_wnd/20000_005_s16.gif";
    static constexpr const char* kFailedStyle = "border-image: url(:/im_wnd/20000_002_2x.png) 0 0 32 0;";
    static constexpr int kAvatarSize = 32;

    IMsgBaseItem(QWidget* parent, const QString& reuseIdentifier);
    ~IMsgBaseItem() override;

    [[nodiscard]] virtual QString GetReqId() = 0;
    virtual void SetReqId(const QString& /*reqId*/) {}
    virtual QSize UpdateSize(QSize viewSize) = 0;
    virtual void SetSenderId(qint64 /*gid*/) {}
    [[nodiscard]] virtual QString GetTimeText() { return m_timeText; }
    [[nodiscard]] virtual QString GetSenderName() { return m_senderName; }
    [[nodiscard]] virtual bool IsTextItem() { return false; }
    [[nodiscard]] virtual QString GetPlainText() { return {}; }
    [[nodiscard]] virtual bool HasSelection() { return false; }
    virtual void SetTimeText(const QString& text) { m_timeText = text; }
    virtual void SetSenderName(const QString& name) { m_senderName = name; }
    virtual void ClearSelection() {}
    virtual void SetMultiSelectVisible(bool visible);
    virtual void SetChecked(bool checked);
    // The sender's name and suffix are plain text: escaped before they enter the name templates.
    virtual void SetNameAndTime(const QString& name, const QString& suffix);
    virtual void SetAvatar(const QString& path);
    virtual void SetAvatarVisible(bool visible) = 0;
    virtual void SetNameVisible(bool visible) = 0;
    [[nodiscard]] virtual bool IsAvatarVisible() = 0;
    [[nodiscard]] virtual bool IsNameVisible() = 0;
    virtual void SetPlainText(QString /*text*/) {}
    virtual void SetAuxText(const QString& /*text*/) {}
    virtual void StartLoadingAnimation(bool /*unused*/) {}
    [[nodiscard]] virtual QString GetSelectedText() { return {}; }
    [[nodiscard]] virtual bool IsAllTextSelected() { return false; }
    [[nodiscard]] virtual QTextEdit* GetTextEdit() { return nullptr; }
    [[nodiscard]] virtual QLabel* GetStateLabel() = 0;
    [[nodiscard]] virtual QLabel* GetAvatarLabel() = 0;
    [[nodiscard]] virtual QWidget* GetMultiSelectWidget() { return nullptr; }
    QCheckBox* GetCheckBox() override { return nullptr; }
    [[nodiscard]] virtual QAbstractButton* GetReceiptButton() { return nullptr; }
    [[nodiscard]] virtual QLabel* GetNameLabel() { return nullptr; }
    virtual void UpdateSendState();
    virtual void HideSendState();
    virtual void ShowSendFailed();
    virtual void UpdateReceiptButton(int unreadCount);
    virtual void SetSendFailed(bool failed) { m_sendFailed = failed; }

    [[nodiscard]] qint64 GetMsgId() const { return m_msgId; }
    void SetMsgId(qint64 msgId) { m_msgId = msgId; }
    [[nodiscard]] CMsgInfo* GetMsgInfo() { return &m_msgInfo; }
    void SetMsgInfo(const CMsgInfo& msg);
    void UpdateAvatar(const QString& sessionId, qint64 gid);
    void InitItemConnections();
    // An item measured off screen for a list it is no cell of: it reads that list's context.
    void SetListView(QWidget* list) { m_listView = list; }
    [[nodiscard]] bool IsSelf() const { return m_isSelf; }
    [[nodiscard]] bool IsSendFailed() const { return m_sendFailed; }

    // The list this item lives in, and what its owner told the list.
    [[nodiscard]] MsgListDelegate* ListDelegate() const;
    [[nodiscard]] MsgListContext ListContext() const;
    [[nodiscard]] qint64 OwnGid();

signals:
    void onResendMsg(CMsgInfo msg);
    void onMsgSelectStateChange(CMsgInfo msg, int state);
    void onVoteWidgetClick(CMsgInfo msg);
    void onDeleteFailedMsg(CMsgInfo msg);
    void onRevokeSelfMsg(CMsgInfo msg);
    void onDeleteLocalMsgList(QString sessId, std::vector<qreal> msgIdList, std::vector<QString> reqIdList);
    void onForwardOneMsg(CMsgInfo msg);
    void onUIReDownloadFile(CMsgInfo msgInfo);
    void onUICopy();
    void onUserImgClicked(int64_t gid, QPoint globalPos);
    void onMultiSelectAction(QPoint pos);
    void onShowMsgContextMenu(CMsgInfo msg, int contextMenuType, QWidget* msgWidget, QPoint pos);
    void onShowMsgContextMenu(CMsgInfo msg, int contextMenuType, QWidget* msgWidget);
    void onShowMsgContextMenu(CMsgInfo msg, int contextMenuType);
    void onShowMsgFileWidgetContextMenu(CMsgInfo msg, int fileState, QWidget* msgWidget);
    void onShowMsgFileWidgetContextMenu(CMsgInfo msg, int fileState);
    void onUiShowAppLinkWidgetContextMenu(CMsgInfo msg, QWidget* msgWidget);
    void onUiShowAppLinkWidgetContextMenu(CMsgInfo msg);
    void onAvatarMenu(int64_t gid);
    void onRelpyMsgClicked(CMsgInfo msg);
    void onUIRelpyBtnClicked(CMsgInfo msg);
    void onReceiptDetailBtnClicked(CMsgInfo msg);
    void onUIMsgLinkSingleSignOn(int32_t openMode, QString url, int32_t application);
    void onUIJumpToAppLinkUrl(QString sessId, QString appLinkOrUrl);
    void onUiJumpToMpNewsLinkUrl(QString sessId, QString appLinkOrUrl);
    void onUIJumpToEntMailUrl(QString sessId);
    void onUIExlinkClick(QString sessId, QString params);

protected slots:
    void _onUIResendMsg();
    void _onUserImgClicked();
    void _onReceiptDetialBtnClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    // The failed mark on the state label; setFlag: also SetSendFailed(true).
    void _showFailedMark(QLabel* label, bool setFlag);
    void _showSendingMark(QLabel* label);
    // A click on a child that swallows presses (a card) toggles the row in multi-select mode.
    void _toggleRowFromChild();

    bool m_isSelf = false;
    CMsgInfo m_msgInfo;

private:
    void _onCheckStateChanged(int state);

    bool m_sendFailed = false;
    QWidget* m_listView = nullptr;
    QString m_timeText;
    QString m_senderName;
    qint64 m_msgId = 0;
    QMovie* m_sendingMovie = nullptr;
    qint64 m_ownGid = 0;
    bool m_checkBoxConnected = false;
};

// A row without avatar, name, check box or send state (notices, the history tip).
class CMsgBareItem : public IMsgBaseItem {
    Q_OBJECT

public:
    using IMsgBaseItem::IMsgBaseItem;

    QString GetReqId() override { return {}; }
    void SetAvatarVisible(bool /*visible*/) override {}
    void SetNameVisible(bool /*visible*/) override {}
    bool IsAvatarVisible() override { return false; }
    bool IsNameVisible() override { return false; }
    QLabel* GetStateLabel() override { return nullptr; }
    QLabel* GetAvatarLabel() override { return nullptr; }
};

// An item whose form gives the usual widgets: the getters answer from the pointers the item's
// form fills in (null where the form has none).
class CMsgFormItem : public IMsgBaseItem {
    Q_OBJECT

public:
    using IMsgBaseItem::IMsgBaseItem;

    QString GetReqId() override { return m_reqId; }
    void SetReqId(const QString& reqId) override { m_reqId = reqId; }
    void SetSenderId(qint64 gid) override { m_senderGid = gid; }
    void SetAvatarVisible(bool visible) override;
    bool IsAvatarVisible() override;
    void SetNameVisible(bool visible) override;
    bool IsNameVisible() override;
    QLabel* GetStateLabel() override { return m_stateLabel; }
    QLabel* GetAvatarLabel() override { return m_avatarLabel; }
    QWidget* GetMultiSelectWidget() override { return m_multiSelectWidget; }
    QCheckBox* GetCheckBox() override { return m_checkBox; }
    QAbstractButton* GetReceiptButton() override { return m_receiptButton; }
    QLabel* GetNameLabel() override { return m_nameLabel; }

protected:
    qint64 m_senderGid = -1;
    QString m_reqId;
    QLabel* m_avatarLabel = nullptr;
    QLabel* m_stateLabel = nullptr;
    QWidget* m_multiSelectWidget = nullptr;
    QCheckBox* m_checkBox = nullptr;
    QAbstractButton* m_receiptButton = nullptr;
    QLabel* m_nameLabel = nullptr;
};
