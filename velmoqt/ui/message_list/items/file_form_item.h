#pragma once

// What the file and poll items share: the file-message form of their side, the widget getters
// over it, the avatar menu and the row toggle of a card click in multi-select mode. Main thread.

#include "file_msg_forms.h"
#include "msg_base_item.h"

class CFileFormItem : public IMsgBaseItem {
    Q_OBJECT

public:
    // left: the received form; otherwise the own one (isSelf).
    CFileFormItem(QWidget* parent, const QString& reuseIdentifier, bool left);

    QString GetReqId() override { return m_reqId; }
    void SetReqId(const QString& reqId) override { m_reqId = reqId; }
    void SetSenderId(qint64 gid) override { m_senderGid = gid; }
    void SetTimeText(const QString& text) override;
    QSize UpdateSize(QSize viewSize) override;
    void SetAvatarVisible(bool visible) override;
    bool IsAvatarVisible() override;
    void SetNameVisible(bool visible) override;
    bool IsNameVisible() override;
    QLabel* GetStateLabel() override;
    QLabel* GetAvatarLabel() override;
    QWidget* GetMultiSelectWidget() override { return m_form.multiSelectWidget; }
    QCheckBox* GetCheckBox() override { return m_form.checkBox; }
    QAbstractButton* GetReceiptButton() override;
    QLabel* GetNameLabel() override { return m_form.nameLabel; }

    [[nodiscard]] const FileMsgForm& Form() const { return m_form; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Drags the message's local file (an own folder: the folder) out of the program; only the
    // file's own formats travel, nothing of the clipboard.
    void _startFileDrag(const CMsgInfo& fileMsg);
    // The shared-file card (net disk, online document) laid out for name: the name elided in the
    // middle to 228 pixels in a group (bubble 303) or 270 (bubble 345); tooltip holds %1 for the
    // full name when it had to be cut; hideNameLine drops a received item's name and time line.
    void _layoutSharedCard(const QString& name, bool group, int cardHeight, const QString& tooltip, bool hideNameLine);
    // The card's state from the file facts; true when nothing more is to show (a complete local
    // copy, or a transfer with its cancel button). exists: whether the local file is there.
    bool _showSharedCardState(const LocalFileInfo& file, bool& exists);
    // Ctrl+C on the card: the local file to the clipboard, or (missing) true to refresh the buttons.
    [[nodiscard]] static bool _copyKeyNeedsRefresh(QEvent* event, const QString& path);
    // The card's left release in multi-select mode toggles the row; the card still sees it.
    bool eventFilter(QObject* watched, QEvent* event) override;

    qint64 m_senderGid = 0;
    QString m_reqId;
    FileMsgForm m_form;
};
